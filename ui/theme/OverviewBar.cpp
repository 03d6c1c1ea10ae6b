#include "ui/theme/OverviewBar.h"

#include "ui/theme/Theme.h"

namespace kelv
{
void OverviewBar::setView (std::int64_t newTotal, double newStart, double newVisible)
{
    const double t = (double) std::max<std::int64_t> (newTotal, 1);
    if (t == total && newStart == start && newVisible == visible)
        return;
    total = t;
    start = newStart;
    visible = newVisible;
    repaint();
}

void OverviewBar::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (theme::darkest);
    g.fillRect (area);
    if (paintContent)
        paintContent (g, area, total);
    const float k = area.getWidth() / (float) total;
    const auto frame = juce::Rectangle<float> ((float) start * k, 0.0f, juce::jmax (2.0f, (float) visible * k), area.getHeight());
    g.setColour (theme::text.withAlpha (0.08f));
    g.fillRect (frame);
    g.setColour (theme::text.withAlpha (0.45f));
    g.drawRect (frame, 1.0f);
}

double OverviewBar::tickAt (float x) const
{
    return getWidth() > 0 ? (double) x / getWidth() * total : 0.0;
}

void OverviewBar::mouseDown (const juce::MouseEvent& e)
{
    const double t = tickAt ((float) e.x);
    if (t < start || t > start + visible)
    {
        start = juce::jmax (0.0, t - visible / 2.0);
        if (onViewChanged)
            onViewChanged (start, visible);
    }
    pressStart = start;
}

void OverviewBar::mouseDrag (const juce::MouseEvent& e)
{
    const double moved = tickAt ((float) e.getDistanceFromDragStartX());
    if (onViewChanged)
        onViewChanged (juce::jmax (0.0, pressStart + moved), visible);
}

void OverviewBar::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onShowAll)
        onShowAll();
}
} // namespace kelv
