#include "ui/theme/OverviewBar.h"

#include "ui/theme/Theme.h"

namespace kelv
{
void OverviewBar::setView (std::int64_t newTotal, double newStart, double newVisible)
{
    const double t = (double) juce::jmax<std::int64_t> (1, newTotal);
    if (t == total && newStart == start && newVisible == visible)
        return;
    total = t;
    start = newStart;
    visible = newVisible;
    repaint();
}

double OverviewBar::pixelsPerTick() const
{
    return (double) getWidth() / juce::jmax (1.0, juce::jmax (total, start + visible));
}

juce::Rectangle<float> OverviewBar::windowRect() const
{
    const double f = pixelsPerTick();
    return { (float) (start * f), 0.0f, juce::jmax (4.0f, (float) (visible * f)), (float) getHeight() };
}

void OverviewBar::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (theme::darkest);
    g.fillRect (bounds);
    if (paintContent)
        paintContent (g, bounds, juce::jmax (total, start + visible));
    const auto window = windowRect();
    g.setColour (theme::text.withAlpha (0.08f));
    g.fillRect (window);
    g.setColour (theme::text.withAlpha (0.35f));
    g.drawRect (window, 1.0f);
}

void OverviewBar::mouseDown (const juce::MouseEvent& e)
{
    const auto window = windowRect();
    const float x = e.position.x;
    dragKind = std::abs (x - window.getX()) < 4.0f ? 2 : std::abs (x - window.getRight()) < 4.0f ? 3 : 1;
    if (dragKind == 1 && ! window.contains (e.position))
    {
        // A press beside the window centres it there.
        start = juce::jmax (0.0, x / pixelsPerTick() - visible * 0.5);
        if (onViewChanged)
            onViewChanged (start, visible);
    }
    pressStart = start;
    pressVisible = visible;
}

void OverviewBar::mouseDrag (const juce::MouseEvent& e)
{
    const double dt = e.getDistanceFromDragStartX() / juce::jmax (1.0e-9, pixelsPerTick());
    double s = pressStart, v = pressVisible;
    if (dragKind == 1)
        s = juce::jmax (0.0, pressStart + dt);
    else if (dragKind == 2)
    {
        s = juce::jlimit (0.0, pressStart + pressVisible - smallestVisible, pressStart + dt);
        v = pressStart + pressVisible - s;
    }
    else if (dragKind == 3)
        v = juce::jmax (smallestVisible, pressVisible + dt);
    if (onViewChanged)
        onViewChanged (s, v);
}

void OverviewBar::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onShowEverything)
        onShowEverything();
}
} // namespace kelv
