#include "ui/nfx/CurveEditor.h"

#include "app/Translation.h"
#include "ui/theme/Theme.h"

#include <cmath>

namespace kelv::nfx::editor
{
namespace
{
MapCurve::Point newPoint (double x, double y)
{
    MapCurve::Point p;
    p.x = x;
    p.y = y;
    return p;
}
} // namespace

double CurveEditor::effectiveRange() const noexcept
{
    if (range > 0.0)
        return range;
    if (curve.points.empty())
        return 1.25;
    return std::max (std::ceil (curve.points.back().x * 1.25 * 4.0) / 4.0, 1.0);
}

juce::Rectangle<float> CurveEditor::plotArea() const noexcept
{
    return { 2.0f, 2.0f, (float) std::max (getWidth() - 4, 0), (float) std::max (getHeight() - 4, 0) };
}

juce::Point<float> CurveEditor::toScreen (double x, double y) const noexcept
{
    const auto a = plotArea();
    return { a.getX() + (float) (x / effectiveRange()) * a.getWidth(), a.getBottom() - (float) y * a.getHeight() };
}

int CurveEditor::pointAt (juce::Point<float> position) const noexcept
{
    for (int i = (int) curve.points.size() - 1; i >= 0; --i)
        if (toScreen (curve.points[(size_t) i].x, curve.points[(size_t) i].y).getDistanceFrom (position) < 8.0f)
            return i;
    return -1;
}

int CurveEditor::addPointAt (juce::Point<float> position)
{
    const auto a = plotArea();
    if (a.getWidth() <= 0.0f || a.getHeight() <= 0.0f)
        return -1;
    const double px = effectiveRange() * (position.x - a.getX()) / a.getWidth();
    const double py = std::clamp ((double) (a.getBottom() - position.y) / a.getHeight(), 0.0, 1.0);
    auto& points = curve.points;
    const auto right = std::find_if (points.begin(), points.end(), [px] (const MapCurve::Point& p) { return p.x > px; });
    if (right == points.begin())
        return -1; // left of the first point, or no points at all
    const auto index = (int) (right - points.begin());
    points.insert (right, newPoint (px, py));
    changed();
    return index;
}

void CurveEditor::changed()
{
    repaint();
    if (onChange)
        onChange (curve);
}

void CurveEditor::mouseMove (const juce::MouseEvent& e)
{
    const int index = pointAt (e.position);
    if (index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void CurveEditor::mouseExit (const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void CurveEditor::mouseDown (const juce::MouseEvent& e)
{
    const int index = pointAt (e.position);
    const int n = (int) curve.points.size();
    const bool removable = index >= 1 && index < n - 1 && n >= 3;
    const bool right = e.mods.isRightButtonDown();
    if (right || (e.mods.isAltDown() && index >= 0))
    {
        if (removable)
        {
            curve.points.erase (curve.points.begin() + index);
            hoverIndex = -1;
            changed();
        }
        else if (right && index < 0)
        {
            dragIndex = addPointAt (e.position);
        }
        return;
    }
    if (index >= 0)
    {
        dragIndex = index;
        return;
    }
    if (n < 2)
        return;
    for (int i = 1; i < n; ++i)
    {
        const float from = toScreen (curve.points[(size_t) i - 1].x, 0).x, to = toScreen (curve.points[(size_t) i].x, 0).x;
        if (e.position.x < from || e.position.x >= to)
            continue;
        auto& end = curve.points[(size_t) i];
        if (e.mods.isAltDown())
        {
            end.tension = 0.0f;
            end.kept[2] = 2;
            changed();
        }
        else
        {
            bendIndex = i;
            bendStartTension = end.tension;
        }
        return;
    }
}

void CurveEditor::mouseDrag (const juce::MouseEvent& e)
{
    auto& points = curve.points;
    if (dragIndex >= 0 && dragIndex < (int) points.size())
    {
        const auto a = plotArea();
        auto& p = points[(size_t) dragIndex];
        double x = 0.0;
        if (dragIndex > 0)
        {
            const double px = a.getWidth() > 0 ? effectiveRange() * (e.position.x - a.getX()) / a.getWidth() : 0.0;
            const double upper = dragIndex + 1 < (int) points.size() ? points[(size_t) dragIndex + 1].x : (range > 0.0 ? range : 10000.0);
            x = std::clamp (px, points[(size_t) dragIndex - 1].x, std::max (upper, points[(size_t) dragIndex - 1].x));
        }
        double y = a.getHeight() > 0 ? std::clamp ((double) (a.getBottom() - e.position.y) / a.getHeight(), 0.0, 1.0) : p.y;
        if (e.mods.isShiftDown())
            y = std::round (y * 8.0) / 8.0;
        p.x = x;
        p.y = y;
        changed();
    }
    else if (bendIndex >= 1 && bendIndex < (int) points.size())
    {
        const int d = (int) std::lround (e.position.y - e.mouseDownPosition.y);
        auto& end = points[(size_t) bendIndex];
        const bool rising = end.y >= points[(size_t) bendIndex - 1].y;
        end.tension = std::clamp (bendStartTension + (rising ? d : -d) / 120.0f, -1.0f, 1.0f);
        end.kept[2] = end.tension == 0.0f ? 2 : (end.tension > 0.0f ? 1 : 255);
        changed();
    }
}

void CurveEditor::mouseUp (const juce::MouseEvent&)
{
    dragIndex = bendIndex = -1;
}

void CurveEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (pointAt (e.position) < 0)
        addPointAt (e.position);
}

juce::Path CurveEditor::sampledPath (const MapCurve& c) const
{
    juce::Path path;
    const auto a = plotArea();
    const int count = (int) a.getWidth() / 2;
    if (c.points.empty() || count < 1)
        return path;
    const double r = effectiveRange();
    for (int k = 0; k <= count; ++k)
    {
        const float x = a.getX() + (float) k * a.getWidth() / (float) count;
        const float y = a.getBottom() - (float) c.valueAt (k * r / count) * a.getHeight();
        if (k == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    return path;
}

void CurveEditor::paint (juce::Graphics& g)
{
    const auto a = plotArea();
    g.setColour (theme::darkest);
    g.fillRoundedRectangle (a, 4.0f);
    if (paintBackground)
        paintBackground (g, a, effectiveRange());
    if (midLine)
    {
        g.setColour (theme::outline);
        const float y = (float) (int) (a.getY() + a.getHeight() / 2);
        g.drawHorizontalLine ((int) y, a.getX(), a.getRight());
    }
    for (const auto& ghost : ghosts)
    {
        g.setColour (ghost.colour.withAlpha (0.35f));
        g.strokePath (sampledPath (ghost.curve), juce::PathStrokeType (1.2f));
    }
    auto path = sampledPath (curve);
    if (! path.isEmpty())
    {
        auto fill = path;
        fill.lineTo (a.getRight(), a.getBottom());
        fill.lineTo (a.getX(), a.getBottom());
        fill.closeSubPath();
        g.setColour (curveColour.withAlpha (0.12f));
        g.fillPath (fill);
        g.setColour (curveColour);
        g.strokePath (path, juce::PathStrokeType (2.2f));
    }
    for (int i = 0; i < (int) curve.points.size(); ++i)
    {
        const auto centre = toScreen (curve.points[(size_t) i].x, curve.points[(size_t) i].y);
        const float diameter = i == hoverIndex || i == dragIndex ? 11.0f : 8.0f;
        g.setColour (theme::darkest);
        g.fillEllipse (juce::Rectangle<float> (diameter + 2, diameter + 2).withCentre (centre));
        g.setColour (i == sustainIndex ? theme::amber : curveColour);
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    }
    if (sustainIndex >= 0 && sustainIndex < (int) curve.points.size())
    {
        const float sx = toScreen (curve.points[(size_t) sustainIndex].x, 0).x;
        g.setColour (theme::amber.withAlpha (0.6f));
        g.drawVerticalLine ((int) sx, a.getY(), a.getBottom());
        g.setFont (juce::Font (11.0f));
        g.drawText (tr ("sustain"), juce::Rectangle<float> (sx + 3, a.getY() + 2, 60, 14), juce::Justification::centredLeft, true);
    }
    g.setColour (theme::outline);
    g.drawRoundedRectangle (a, 4.0f, 1.0f);
}
} // namespace kelv::nfx::editor
