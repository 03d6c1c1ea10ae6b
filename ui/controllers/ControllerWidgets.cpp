#include "ui/controllers/ControllerWidgets.h"

#include "app/Translation.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace kelv::ctlui
{
namespace
{
const juce::Colour background (0xff0e0f12), panel (0xff1b1d22), raised (0xff23262c), grid (0xff2a2d34), dimText (0xff60656f),
    secondaryText (0xffa1a6b0), text (0xffeceef2), accent (0xffe5383b), teal (0xff4cc9c0), whiteKeyColour (0xffd9dbe0),
    blackKeyColour (0xff17181c);

constexpr int maxPoints = 64;

juce::String noteName (int note)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

bool isBlack (int note)
{
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

float shape (float u, float bend) { return bend == 0.0f ? u : std::pow (u, std::exp2 (3.0f * bend)); }
} // namespace

float CurveGraph::timeSpan (const ControllerCurve& c) const
{
    if (axisMode != 0)
        return 1.0f;
    const float last = c.count > 0 ? c.times[(size_t) c.count - 1] : 1.0f;
    return std::max (std::ceil (1.25f * last), minSpan);
}

float CurveGraph::levelAt (float y) const { return juce::jlimit (0.0f, 1.0f, (plotBottom() - y) / plotHeight()); }

float CurveGraph::timeAt (float x, float span) const { return (x - plotLeft()) / plotWidth() * span; }

int CurveGraph::pointAt (juce::Point<float> p) const
{
    const auto c = curve();
    const float span = timeSpan (c);
    for (int i = 0; i < c.count; ++i)
        if (p.getDistanceFrom ({ xOf (c.times[(size_t) i], span), yOf (c.values[(size_t) i]) }) < 7.0f)
            return i;
    return -1;
}

int CurveGraph::addPointAt (juce::Point<float> p)
{
    auto c = curve();
    if (c.count >= maxPoints)
        return -1;
    const float upper = axisMode == 0 ? 1000000.0f : 1.0f;
    const float t = juce::jlimit (0.0f, upper, timeAt (p.x, timeSpan (c)));
    int index = c.count;
    for (int i = 0; i < c.count; ++i)
        if (c.times[(size_t) i] > t)
        {
            index = i;
            break;
        }
    for (int i = c.count; i > index; --i)
    {
        c.times[(size_t) i] = c.times[(size_t) i - 1];
        c.values[(size_t) i] = c.values[(size_t) i - 1];
        c.tensions[(size_t) i] = c.tensions[(size_t) i - 1];
    }
    c.times[(size_t) index] = (axisMode == 0 && c.count == 0) ? 0.0f : t;
    c.values[(size_t) index] = levelAt (p.y);
    c.tensions[(size_t) index] = 0.0f;
    ++c.count;
    if (c.sustainPoint >= index)
        ++c.sustainPoint;
    store (c);
    return index;
}

void CurveGraph::deletePoint (int index)
{
    auto c = curve();
    if (index < 0 || index >= c.count || c.count < 2)
        return;
    for (int i = index; i + 1 < c.count; ++i)
    {
        c.times[(size_t) i] = c.times[(size_t) i + 1];
        c.values[(size_t) i] = c.values[(size_t) i + 1];
        c.tensions[(size_t) i] = c.tensions[(size_t) i + 1];
    }
    --c.count;
    if (c.sustainPoint == index)
        c.sustainPoint = -1;
    else if (c.sustainPoint > index)
        --c.sustainPoint;
    if (axisMode == 0)
        c.times[0] = 0.0f;
    store (c);
}

juce::PopupMenu CurveGraph::makePointMenu (int index)
{
    juce::PopupMenu menu;
    const auto c = curve();
    const auto hint = tr ("Right-click or double-click adds a point, drag moves it, Alt+click deletes it, Alt+drag bends a segment");
    if (index < 0)
    {
        menu.addItem (hint, false, false, [] {});
        return menu;
    }
    juce::Component::SafePointer<CurveGraph> self (this);
    menu.addItem (tr ("Delete point"), c.count >= 2, false, [self, index] { if (self != nullptr) self->deletePoint (index); });
    if (sustainAllowed)
        menu.addItem (tr ("Sustain point (holds while the key is down)"), true, c.sustainPoint == index, [self, index]
        {
            if (self == nullptr)
                return;
            auto now = self->curve();
            now.sustainPoint = now.sustainPoint == index ? -1 : index;
            self->store (now);
        });
    menu.addItem (tr ("Straight line to the next point"), index + 1 < c.count, false, [self, index]
    {
        if (self == nullptr)
            return;
        auto now = self->curve();
        if (index >= 0 && index < maxPoints)
            now.tensions[(size_t) index] = 0.0f;
        self->store (now);
    });
    menu.addSeparator();
    menu.addItem (hint, false, false, [] {});
    return menu;
}

void CurveGraph::pointMenu (int index) { makePointMenu (index).showMenuAsync (juce::PopupMenu::Options()); }

void CurveGraph::mouseDown (const juce::MouseEvent& e)
{
    dragIndex = pointAt (e.position);
    if (e.mods.isRightButtonDown())
    {
        if (dragIndex < 0)
        {
            const int added = addPointAt (e.position);
            if (added >= 0)
                dragIndex = added;
            else
                pointMenu (-1);
        }
        else
        {
            pointMenu (dragIndex);
            dragIndex = -1;
        }
        return;
    }
    if (! e.mods.isAltDown())
        return;
    if (dragIndex >= 0)
    {
        deletePoint (dragIndex);
        dragIndex = -1;
        return;
    }
    const auto c = curve();
    const float span = timeSpan (c);
    bendIndex = -1;
    bendStartValue = 0.0f;
    bendStartY = e.position.y;
    for (int i = 0; i + 1 < c.count; ++i)
        if (xOf (c.times[(size_t) i], span) <= e.position.x && e.position.x < xOf (c.times[(size_t) i + 1], span))
        {
            bendIndex = i;
            bendStartValue = c.tensions[(size_t) i];
            break;
        }
}

void CurveGraph::mouseDrag (const juce::MouseEvent& e)
{
    auto c = curve();
    if (bendIndex >= 0 && bendIndex < c.count - 1)
    {
        c.tensions[(size_t) bendIndex] = juce::jlimit (-1.0f, 1.0f, bendStartValue + (e.position.y - bendStartY) / 120.0f);
        store (c);
        return;
    }
    if (dragIndex < 0 || dragIndex >= c.count)
        return;
    const int i = dragIndex;
    const float lower = i == 0 ? 0.0f : c.times[(size_t) i - 1];
    const float upper = i + 1 < c.count ? c.times[(size_t) i + 1] : (axisMode == 0 ? 1000000.0f : 1.0f);
    if (! (axisMode == 0 && i == 0))
        c.times[(size_t) i] = std::max (lower, std::min (upper, timeAt (e.position.x, timeSpan (c))));
    c.values[(size_t) i] = levelAt (e.position.y);
    store (c);
}

void CurveGraph::mouseUp (const juce::MouseEvent&)
{
    dragIndex = -1;
    bendIndex = -1;
}

void CurveGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (pointAt (e.position) < 0)
        addPointAt (e.position);
}

void CurveGraph::paint (juce::Graphics& g)
{
    const auto c = curve();
    const float span = timeSpan (c);
    const float left = plotLeft(), right = plotLeft() + plotWidth(), top = plotTop(), bottom = plotBottom(), h = plotHeight(), w = plotWidth();
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (grid);
    for (float f : { 0.25f, 0.5f, 0.75f })
        g.drawHorizontalLine ((int) (top + f * h), left, right);

    g.setFont (11.0f);
    const auto label = [&] (float x, const juce::String& t)
    {
        g.setColour (grid);
        g.drawVerticalLine ((int) x, top, bottom);
        g.setColour (dimText);
        g.drawText (t, juce::Rectangle<float> (x + 2.0f, bottom - 14.0f, 60.0f, 12.0f), juce::Justification::centredLeft, true);
    };
    if (axisMode == 0)
    {
        const float step = span <= 2.0f ? 0.25f : (span <= 8.0f ? 1.0f : 4.0f);
        const auto unit = timeInBeats ? tr (" beat") : juce::String (" s");
        for (float v = step; span - 0.0001f > step && v < span - 0.0001f; v += step)
            label (xOf (v, span), juce::String (v, step < 1.0f ? 2 : 0) + unit);
    }
    else if (axisMode == 1)
    {
        for (int note = 12; note <= 108; note += 12)
            label (left + (float) note / 120.0f * w, noteName (note));
    }
    else
        for (int p : { 25, 50, 75 })
            label (left + (float) p / 100.0f * w, juce::String (p) + "%");
    g.setColour (dimText);
    g.drawText ("1.0", juce::Rectangle<float> (left + 2.0f, top + 2.0f, 30.0f, 12.0f), juce::Justification::centredLeft);
    g.drawText ("0.5", juce::Rectangle<float> (left + 2.0f, yOf (0.5f) + 2.0f, 30.0f, 12.0f), juce::Justification::centredLeft);
    if (referenceLevel >= 0.0f)
    {
        const float dashes[] = { 4.0f, 4.0f };
        g.drawDashedLine (juce::Line<float> (left, yOf (referenceLevel), right, yOf (referenceLevel)), dashes, 2, 1.0f);
    }
    const bool active = isActive ? isActive() : true;
    if (lfoValueAt && drawLfo && axisMode == 0)
    {
        juce::Path wave;
        for (int i = 0; i <= 400; ++i)
        {
            const float t = (float) i * span / 400.0f;
            const float v = juce::jlimit (-1.0f, 1.0f, lfoValueAt (t));
            const juce::Point<float> p (xOf (t, span), bottom - (v * 0.5f + 0.5f) * h);
            if (i == 0)
                wave.startNewSubPath (p);
            else
                wave.lineTo (p);
        }
        g.setColour (accent.withAlpha (active ? 0.85f : 0.35f));
        g.strokePath (wave, juce::PathStrokeType (1.6f));
    }
    if (! active && getInactiveText)
    {
        g.setColour (dimText);
        g.drawText (getInactiveText(), juce::Rectangle<float> (left + 8.0f, top + 8.0f, std::max (w - 16.0f, 0.0f), std::max (h - 16.0f, 0.0f)),
                    juce::Justification::centredTop, true);
    }
    const auto stroke = active ? teal : secondaryText.withAlpha (0.7f);
    if (c.count > 0)
    {
        juce::Path path;
        const juce::Point<float> first (xOf (c.times[0], span), yOf (c.values[0]));
        if (axisMode != 0 && first.x > left)
        {
            path.startNewSubPath (left, first.y);
            path.lineTo (first);
        }
        else
            path.startNewSubPath (first);
        for (int i = 0; i + 1 < c.count; ++i)
        {
            const juce::Point<float> a (xOf (c.times[(size_t) i], span), yOf (c.values[(size_t) i]));
            const juce::Point<float> b (xOf (c.times[(size_t) i + 1], span), yOf (c.values[(size_t) i + 1]));
            for (int j = 1; j <= 24; ++j)
            {
                const float u = (float) j / 24.0f;
                path.lineTo (a.x + u * (b.x - a.x), a.y + shape (u, c.tensions[(size_t) i]) * (b.y - a.y));
            }
        }
        const juce::Point<float> last (xOf (c.times[(size_t) c.count - 1], span), yOf (c.values[(size_t) c.count - 1]));
        if (axisMode != 0)
            path.lineTo (right, last.y);
        g.setColour (stroke);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        if (axisMode == 0)
        {
            g.setColour (stroke.withMultipliedAlpha (0.55f));
            g.drawLine (last.x, last.y, right, last.y, 2.0f);
        }
        for (int i = 0; i < c.count; ++i)
        {
            const juce::Point<float> p (xOf (c.times[(size_t) i], span), yOf (c.values[(size_t) i]));
            g.setColour (i == c.sustainPoint ? accent : text);
            g.fillEllipse (p.x - 4.0f, p.y - 4.0f, 8.0f, 8.0f);
            if (i == c.sustainPoint)
            {
                g.setColour (accent.withAlpha (0.6f));
                g.drawVerticalLine ((int) p.x, top, bottom);
            }
        }
    }
    if (getLiveValue)
    {
        g.setColour (accent.withAlpha (0.7f));
        const float y = yOf (getLiveValue());
        g.drawLine ((float) getWidth() - 14.0f, y, (float) getWidth(), y, 1.0f);
    }
}

namespace
{
struct StripGeometry
{
    float kw, kh;
    explicit StripGeometry (const juce::Component& c)
        : kw ((float) c.getWidth() / 50.0f), kh (std::max ((float) c.getHeight() - 4.0f, 0.0f))
    {
    }
    /** White keys below a note of the shown range (notes 24 to 108). */
    static int whitesBelow (int note)
    {
        int n = 0;
        for (int k = 24; k < note; ++k)
            n += isBlack (k) ? 0 : 1;
        return n;
    }
    juce::Rectangle<float> blackKey (int note) const { return { (float) whitesBelow (note) * kw - 0.32f * kw, 0.0f, 0.64f * kw, 0.6f * kh }; }
    juce::Rectangle<float> whiteKey (int index) const { return { (float) index * kw + 0.5f, 0.0f, std::max (kw - 1.0f, 0.0f), kh }; }
    static int whiteNote (int index)
    {
        int note = 24;
        for (int seen = 0;; ++note)
            if (! isBlack (note) && seen++ == index)
                return note;
    }
};
} // namespace

int KeyStrip::keyAt (juce::Point<float> p) const
{
    const StripGeometry geo (*this);
    if (p.y < 0.6f * geo.kh)
        for (int note = 24; note <= 108; ++note)
            if (isBlack (note))
            {
                const auto r = geo.blackKey (note);
                if (p.x >= r.getX() && p.x < r.getRight())
                    return note;
            }
    const int index = geo.kw > 0.0f ? juce::jlimit (0, 49, (int) std::floor (p.x / geo.kw)) : 0;
    return StripGeometry::whiteNote (index);
}

void KeyStrip::mouseDown (const juce::MouseEvent& e)
{
    const int key = keyAt (e.position);
    const auto [low, high] = getRange ? getRange() : std::pair<int, int> { 0, 127 };
    if (setRange)
    {
        if (e.mods.isShiftDown() || e.mods.isRightButtonDown())
            setRange (low, std::max (key, low));
        else
            setRange (key, std::max (high, key));
    }
    repaint();
}

void KeyStrip::paint (juce::Graphics& g)
{
    const StripGeometry geo (*this);
    const auto [low, high] = getRange ? getRange() : std::pair<int, int> { 0, 127 };
    const auto held = getHeldKeys ? getHeldKeys() : std::vector<int>();
    const auto isHeld = [&held] (int note) { return std::find (held.begin(), held.end(), note) != held.end(); };
    const auto inRange = [low = low, high = high] (int note) { return note >= low && note <= std::min (high, 127); };
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setFont (11.0f);
    for (int i = 0; i < 50; ++i)
    {
        const int note = StripGeometry::whiteNote (i);
        auto colour = isHeld (note) ? accent : whiteKeyColour;
        if (! isHeld (note) && ! inRange (note))
            colour = colour.interpolatedWith (panel, 0.6f);
        g.setColour (colour);
        g.fillRect (geo.whiteKey (i));
        if (note % 12 == 0)
        {
            g.setColour (raised);
            g.drawText (noteName (note), juce::Rectangle<float> ((float) i * geo.kw + 1.0f, geo.kh - 12.0f, 30.0f, 12.0f),
                        juce::Justification::centredLeft, false);
        }
    }
    for (int note = 24; note <= 108; ++note)
        if (isBlack (note))
        {
            auto colour = isHeld (note) ? accent : blackKeyColour;
            if (! isHeld (note) && ! inRange (note))
                colour = colour.interpolatedWith (raised, 0.5f);
            g.setColour (colour);
            g.fillRect (geo.blackKey (note));
        }
    const int from = std::max (low, 24), to = std::min (high, 108);
    if (from <= to)
    {
        const auto keyLeft = [&geo] (int note) { return isBlack (note) ? geo.blackKey (note).getX() : (float) StripGeometry::whitesBelow (note) * geo.kw; };
        const auto keyRight = [&geo] (int note)
        { return isBlack (note) ? geo.blackKey (note).getRight() : (float) (StripGeometry::whitesBelow (note) + 1) * geo.kw; };
        g.setColour (accent);
        g.fillRect (keyLeft (from), (float) getHeight() - 3.0f, keyRight (to) - keyLeft (from), 3.0f);
    }
}

void ModPad::setFromMouse (const juce::MouseEvent& e)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float x = juce::jlimit (0.0f, 1.0f, (e.position.x - 6.0f) / std::max (w - 12.0f, 0.0f));
    const float y = juce::jlimit (0.0f, 1.0f, (h - 6.0f - e.position.y) / std::max (h - 12.0f, 0.0f));
    if (setPosition)
        setPosition ({ std::isfinite (x) ? x : 0.0f, std::isfinite (y) ? y : 0.0f });
    repaint();
}

void ModPad::mouseDoubleClick (const juce::MouseEvent&)
{
    if (setPosition)
        setPosition ({ 0.5f, 0.5f });
    repaint();
}

void ModPad::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (grid);
    g.drawHorizontalLine ((int) (h / 2.0f), 0.0f, w);
    g.drawVerticalLine ((int) (w / 2.0f), 0.0f, h);
    const auto p = getPosition ? getPosition() : juce::Point<float> (0.5f, 0.5f);
    g.setColour (accent);
    g.drawEllipse (6.0f + p.x * (w - 12.0f) - 5.0f, h - 6.0f - p.y * (h - 12.0f) - 5.0f, 10.0f, 10.0f, 2.0f);
}
} // namespace kelv::ctlui
