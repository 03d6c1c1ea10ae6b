#include "ui/waverover/CurveView.h"

#include "app/Translation.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kelv::waverov
{
namespace
{
const juce::Colour volumeCurveColour { 0xff4cc9c0 };

struct SegmentItem
{
    int type;
    const char* text;
};
constexpr SegmentItem segmentItems[] = { { 1, "Linear" }, { 2, "Smooth (cosine)" }, { 3, "Bezier" }, { 4, "Sine" },
                                         { 5, "Ease in" }, { 6, "Tension" }, { 8, "Silence (zero)" } };
} // namespace

juce::Rectangle<float> CurveView::plotArea() const
{
    const auto b = getLocalBounds().toFloat();
    return { b.getX() + 8.0f, b.getY() + 8.0f, std::max (b.getWidth() - 16.0f, 0.0f), std::max (std::max (b.getHeight() - 22.0f, 0.0f) - 16.0f, 0.0f) };
}

juce::Rectangle<float> CurveView::mutesArea() const
{
    const auto b = getLocalBounds().toFloat();
    const float s = std::min (b.getHeight(), 20.0f);
    const float t = b.getY() + b.getHeight() - s;
    return { b.getX() + 8.0f, t + 2.0f, std::max (b.getWidth() - 16.0f, 0.0f), std::max (s - 4.0f, 0.0f) };
}

juce::Point<float> CurveView::toScreen (float x, float y) const
{
    const auto p = plotArea();
    return { p.getX() + p.getWidth() * x, p.getY() + p.getHeight() - p.getHeight() * y };
}

std::vector<CurvePoint>* CurveView::shownPoints() const
{
    auto* p = patch();
    if (p == nullptr)
        return nullptr;
    return showVolume ? &p->volumePoints : &p->positionPoints;
}

int CurveView::pointAt (juce::Point<float> position) const
{
    const auto* points = shownPoints();
    if (points == nullptr)
        return -1;
    int best = -1;
    float bestDistance = 7.0f;
    for (size_t i = 0; i < points->size(); ++i)
    {
        const float d = toScreen ((*points)[i].x, (*points)[i].y).getDistanceFrom (position);
        if (d < bestDistance)
        {
            best = (int) i;
            bestDistance = d;
        }
    }
    return best;
}

void CurveView::changed()
{
    if (auto* p = patch())
        p->rebuild();
    repaint();
    if (onChange)
        onChange();
}

void CurveView::mouseMove (const juce::MouseEvent& e)
{
    const int now = pointAt (e.position);
    if (now != hovered)
    {
        hovered = now;
        repaint();
    }
}

void CurveView::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

bool CurveView::editMutes (const juce::MouseEvent& e)
{
    const auto strip = mutesArea();
    const auto plot = plotArea();
    const float mx = e.position.x, my = e.position.y;
    if (! (plot.getX() <= mx && my >= strip.getY() && mx < plot.getRight() && my < strip.getBottom()))
        return false;
    auto& mutes = patch()->mutes;
    if (e.mods.isRightButtonDown())
    {
        int nearest = -1;
        float nearestDistance = 6.0f;
        for (size_t i = 0; i < mutes.size(); ++i)
        {
            const float d = std::abs (plot.getX() + plot.getWidth() * mutes[i].position - mx);
            if (d < nearestDistance)
            {
                nearest = (int) i;
                nearestDistance = d;
            }
        }
        if (nearest < 0)
            return true;
        mutes.erase (mutes.begin() + nearest);
    }
    else
    {
        const float p = std::clamp ((mx - plot.getX()) / std::max (plot.getWidth(), 1.0f), 0.0f, 1.0f);
        bool onBefore = true;
        float best = -1.0f;
        for (const auto& m : mutes)
            if (m.position <= p && m.position >= best)
            {
                best = m.position;
                onBefore = m.on != 0;
            }
        mutes.push_back ({ (std::uint8_t) (onBefore ? 0 : 1), p });
        std::stable_sort (mutes.begin(), mutes.end(), [] (const MuteSwitch& a, const MuteSwitch& b) { return a.position < b.position; });
    }
    changed();
    return true;
}

void CurveView::mouseDown (const juce::MouseEvent& e)
{
    if (patch() == nullptr || editMutes (e))
        return;
    const int index = pointAt (e.position);
    if (e.mods.isRightButtonDown())
    {
        if (index >= 0)
            pointMenu (index);
        return;
    }
    dragged = index;
}

void CurveView::mouseDrag (const juce::MouseEvent& e)
{
    auto* points = shownPoints();
    if (points == nullptr || dragged < 0 || dragged >= (int) points->size())
        return;
    const auto plot = plotArea();
    const float cx = std::clamp ((e.position.x - plot.getX()) / std::max (plot.getWidth(), 1.0f), 0.0f, 1.0f);
    const float cy = std::clamp ((plot.getBottom() - e.position.y) / std::max (plot.getHeight(), 1.0f), 0.0f, 1.0f);
    auto& point = (*points)[(size_t) dragged];
    point.y = cy;
    if (dragged == 0)
        point.x = 0.0f;
    else if (dragged == (int) points->size() - 1)
        point.x = 1.0f;
    else
        point.x = std::clamp (cx, (*points)[(size_t) dragged - 1].x, std::max ((*points)[(size_t) dragged - 1].x, (*points)[(size_t) dragged + 1].x));
    changed();
}

void CurveView::mouseUp (const juce::MouseEvent&) { dragged = -1; }

void CurveView::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* points = shownPoints();
    const auto plot = plotArea();
    const float mx = e.position.x, my = e.position.y;
    if (points == nullptr || ! (plot.getX() <= mx && mx < plot.getRight() && plot.getY() <= my && my < plot.getBottom()))
        return;
    const int index = pointAt (e.position);
    if (index >= 1 && index < (int) points->size() - 1)
    {
        points->erase (points->begin() + index);
        changed();
        return;
    }
    const float cx = std::clamp ((mx - plot.getX()) / std::max (plot.getWidth(), 1.0f), 0.0f, 1.0f);
    const float cy = std::clamp ((plot.getBottom() - my) / std::max (plot.getHeight(), 1.0f), 0.0f, 1.0f);
    const auto place = std::find_if (points->begin(), points->end(), [cx] (const CurvePoint& p) { return p.x > cx; });
    if (place == points->begin() || place == points->end())
        return;
    CurvePoint added (cx, cy);
    added.type = std::prev (place)->type;
    points->insert (place, added);
    changed();
}

juce::PopupMenu CurveView::makePointMenu (int index) const
{
    juce::PopupMenu menu;
    const auto* points = shownPoints();
    if (points == nullptr || index < 0 || index >= (int) points->size())
        return menu;
    const auto& point = (*points)[(size_t) index];
    juce::PopupMenu segment;
    for (const auto& item : segmentItems)
        segment.addItem (100 + item.type, tr (item.text), true, point.type == (std::uint32_t) item.type);
    menu.addSubMenu (tr ("Segment type"), segment);
    juce::PopupMenu tension;
    for (int k = 1; k <= 9; ++k)
        tension.addItem (200 + k, juce::String ((double) k / 10.0, 1), true, std::abs (point.tension - (float) k / 10.0f) < 0.0001f);
    menu.addSubMenu (tr ("Tension"), tension, point.type == (std::uint32_t) SegmentType::tension);
    menu.addSeparator();
    menu.addItem (1, tr ("Delete point"), index > 0 && index < (int) points->size() - 1);
    return menu;
}

void CurveView::applyPointMenu (int index, int result)
{
    auto* points = shownPoints();
    if (result == 0 || points == nullptr || index < 0 || index >= (int) points->size())
        return;
    if (result == 1)
        points->erase (points->begin() + index);
    else if (result >= 200)
        (*points)[(size_t) index].tension = (float) (result - 200) / 10.0f;
    else if (result >= 100)
        (*points)[(size_t) index].type = (std::uint32_t) (result - 100);
    else
        return;
    changed();
}

void CurveView::pointMenu (int index)
{
    juce::Component::SafePointer<CurveView> self (this);
    makePointMenu (index).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(), [self, index] (int result) {
        if (self != nullptr)
            self->applyPointMenu (index, result);
    });
}

void CurveView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    {
        const skin::ScopedArt art (33);
        if (skin::style() == 4)
            skin::screen (g, bounds, 4.0f, juce::Colours::transparentBlack);
        else
            g.fillAll (theme::darkest);
    }
    auto* p = patch();
    if (p == nullptr)
        return;
    const auto plot = plotArea();
    g.setColour (theme::border);
    for (int k = 1; k <= 7; ++k)
    {
        const float x = plot.getX() + plot.getWidth() * (float) k / 8.0f;
        g.drawLine (x, plot.getY(), x, plot.getBottom());
    }
    for (int k = 1; k <= 3; ++k)
    {
        const float y = plot.getY() + plot.getHeight() * (float) k / 4.0f;
        g.drawLine (plot.getX(), y, plot.getRight(), y);
    }

    const auto& table = showVolume ? p->volumeTable : p->positionTable;
    const int n = std::min (showVolume ? p->volumeLength : p->positionLength, (int) table.size());
    if (n >= 2)
    {
        juce::Path curve;
        for (int i = 0; i < n; ++i)
        {
            const auto at = toScreen ((float) i / (float) (n - 1), table[(size_t) i]);
            if (i == 0)
                curve.startNewSubPath (at);
            else
                curve.lineTo (at);
        }
        g.setColour (showVolume ? volumeCurveColour : theme::accent);
        g.strokePath (curve, juce::PathStrokeType (1.6f));
    }
    const auto& points = showVolume ? p->volumePoints : p->positionPoints;
    for (size_t i = 0; i < points.size(); ++i)
    {
        g.setColour ((int) i == hovered || (int) i == dragged ? theme::text : theme::valueLight);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (toScreen (points[i].x, points[i].y)));
    }

    const auto strip = mutesArea();
    g.setColour (theme::controlFill);
    g.fillRect (strip);
    auto mutes = p->mutes;
    std::stable_sort (mutes.begin(), mutes.end(), [] (const MuteSwitch& a, const MuteSwitch& b) { return a.position < b.position; });
    const auto screenX = [&plot] (float position) { return plot.getX() + plot.getWidth() * std::clamp (position, 0.0f, 1.0f); };
    for (size_t i = 0; i < mutes.size(); ++i)
    {
        const float from = screenX (mutes[i].position);
        const float to = i + 1 < mutes.size() ? screenX (mutes[i + 1].position) : plot.getRight();
        if (mutes[i].on == 0)
        {
            g.setColour (theme::accentDeep);
            g.fillRect (juce::Rectangle<float> (from, strip.getY(), std::max (to - from, 0.0f), strip.getHeight()));
        }
    }
    g.setColour (theme::textDim);
    for (const auto& m : mutes)
        g.drawVerticalLine ((int) screenX (m.position), strip.getY(), strip.getBottom());
    g.setFont (11.0f);
    g.drawText (tr ("Mutes (click: switch, right click: remove)"),
                juce::Rectangle<float> (plot.getX() + 6.0f, strip.getY(), std::max (plot.getWidth() - 12.0f, 0.0f), strip.getHeight()),
                juce::Justification::centredLeft, true);
    g.setColour (theme::border);
    g.drawRect (bounds, 1.0f);
}
} // namespace kelv::waverov
