#include "app/Translation.h"
#include "ui/nfx/NfxBodies.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx::editor
{
namespace
{
const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
juce::String noteName (int n) { return noteNames[((n % 12) + 12) % 12]; }
int rounded (double v) { return (int) std::lround (v); }
bool blackClass (int p) { return p == 1 || p == 3 || p == 6 || p == 8 || p == 10; }
constexpr float gridLeft = 56.0f, gridTop = 68.0f;
} // namespace

KeyMapperBody::KeyMapperBody()
    : settings (defaultKeyMapper()),
      offset (intSpec (tr ("Offset (transpose)"), -12, 12, 0, [] (double v) { const int n = rounded (v); return (n > 0 ? "+" : "") + juce::String (n); }),
              [this] { return (double) settings.offset; }, [this] (double v) { change ([n = rounded (v)] (KeyMapperSettings& s) { s.offset = n; }); }),
      baseKey (intSpec (tr ("Base key: the note the rows and their octaves start on"), 0, 11, 0, [] (double v) { return noteName (rounded (v)); }),
               [this] { return (double) settings.baseKey; }, [this] (double v) { change ([n = rounded (v)] (KeyMapperSettings& s) { s.baseKey = n; }); }),
      slide (intSpec (tr ("Pitch slide: the new notes start at the played pitch and glide to their own (in steps)"), 0, 192, 0,
                      [] (double v) { const int n = rounded (v); return juce::String (n / 48) + ":" + juce::String (n % 48).paddedLeft ('0', 2); }),
             [this] { return (double) settings.slide; }, [this] (double v) { change ([n = rounded (v)] (KeyMapperSettings& s) { s.slide = n; }); })
{
    enableToggle.setButtonText (tr ("Enable"));
    enableToggle.onClick = [this] { change ([on = enableToggle.getToggleState()] (KeyMapperSettings& s) { s.enabled = on ? 1 : 0; }); };
    addAndMakeVisible (enableToggle);

    multimodeBox.addItem (tr ("All"), 1);
    multimodeBox.addItem (tr ("All (gain-compensated)"), 2);
    multimodeBox.addItem (tr ("Random"), 3);
    multimodeBox.addItem (tr ("Cycle up"), 4);
    multimodeBox.addItem (tr ("Cycle down"), 5);
    multimodeBox.onChange = [this] { change ([m = std::max (multimodeBox.getSelectedId() - 1, 0)] (KeyMapperSettings& s) { s.multimode = m; }); };
    ui::setControlHint (multimodeBox, tr ("Multimode: how an input mapped to several notes plays them"), false, false);
    addAndMakeVisible (multimodeBox);

    multimodeLabel.setText (tr ("Multimode"), juce::dontSendNotification);
    multimodeLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (multimodeLabel);

    offset.label = tr ("Offset");
    baseKey.label = tr ("Base key");
    slide.label = tr ("Pitch slide");
    for (auto* k : { &offset, &baseKey, &slide })
        addAndMakeVisible (*k);
}

void KeyMapperBody::change (std::function<void (KeyMapperSettings&)> f)
{
    editSettings<KeyMapperSettings> (*this, decodeKeyMapper, encodeKeyMapper, defaultKeyMapper, std::move (f));
}

void KeyMapperBody::setPayload (const std::vector<std::uint8_t>& payload)
{
    settings = decodeKeyMapper (payload).value_or (defaultKeyMapper());
    enableToggle.setToggleState (settings.enabled != 0, juce::dontSendNotification);
    multimodeBox.setSelectedId (settings.multimode <= 0 ? 1 : settings.multimode <= 3 ? settings.multimode + 1 : 5, juce::dontSendNotification);
    repaint();
    for (auto* k : { &offset, &baseKey, &slide })
        k->repaint();
}

juce::Rectangle<float> KeyMapperBody::grid() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    return { gridLeft, gridTop, std::max (std::max (w - gridLeft, 0.0f) - 8.0f, 0.0f), std::max (std::max (h - gridTop, 0.0f) - 20.0f, 0.0f) };
}

std::optional<KeyMapperBody::Cell> KeyMapperBody::cellAt (juce::Point<float> p) const
{
    const auto g = grid();
    if (! (p.x >= g.getX() && p.x < g.getRight() && p.y >= g.getY() && p.y < g.getBottom()))
        return std::nullopt;
    const float cw = g.getWidth() / 36.0f, ch = g.getHeight() / 12.0f;
    const int r = 11 - std::clamp ((int) ((p.y - g.getY()) / ch), 0, 11);
    const int c = (int) ((p.x - g.getX()) / cw);
    const int t = c <= 0 ? -12 : (c < 35 ? c - 12 : 23);
    return Cell { r, t };
}

void KeyMapperBody::mouseMove (const juce::MouseEvent& e)
{
    const auto cell = cellAt (e.position);
    if (! cell)
    {
        if (hoverValid)
        {
            hoverValid = false;
            repaint();
        }
        return;
    }
    if (hoverValid && cell->row == hoverRow && cell->target == hoverTarget)
        return;
    hoverRow = cell->row;
    hoverTarget = cell->target;
    hoverValid = true;
    const int interval = hoverTarget - hoverRow;
    const auto target = noteName (settings.baseKey + hoverTarget) + " (" + (interval > 0 ? "+" : "") + juce::String (interval) + ")";
    ui::setControlHint (*this,
                        trArgs ("{0} plays {1} - left-click: add / remove, right-click: only this note, middle-click or Alt+click: reset the row",
                                { noteName (settings.baseKey + hoverRow), target }),
                        false, false);
    repaint();
}

void KeyMapperBody::mouseExit (const juce::MouseEvent&)
{
    hoverValid = false;
    repaint();
}

void KeyMapperBody::mouseDown (const juce::MouseEvent& e)
{
    const auto g = grid();
    const auto p = e.position;
    if (p.x < g.getX() && p.y >= g.getY() && p.y < g.getBottom() && g.getHeight() > 0.0f)
    {
        const int r = 11 - std::clamp ((int) ((p.y - g.getY()) / (g.getHeight() / 12.0f)), 0, 11);
        change ([r] (KeyMapperSettings& s) { s.rows[(size_t) r] = { (std::int16_t) r }; });
        return;
    }
    const auto cell = cellAt (p);
    if (! cell)
        return;
    const int r = cell->row, t = cell->target;
    if (e.mods.isAltDown() || e.mods.isMiddleButtonDown())
        change ([r] (KeyMapperSettings& s) { s.rows[(size_t) r] = { (std::int16_t) r }; });
    else if (e.mods.isRightButtonDown())
        change ([r, t] (KeyMapperSettings& s) { s.rows[(size_t) r] = { (std::int16_t) t }; });
    else
        change ([r, t] (KeyMapperSettings& s)
        {
            auto& row = s.rows[(size_t) r];
            const auto it = std::find (row.begin(), row.end(), (std::int16_t) t);
            if (it != row.end())
                row.erase (it);
            else
                row.push_back ((std::int16_t) t);
        });
}

void KeyMapperBody::paint (juce::Graphics& g)
{
    const auto area = grid();
    const float gx = area.getX(), gy = area.getY(), gw = area.getWidth(), gh = area.getHeight();
    const float cw = gw / 36.0f, ch = gh / 12.0f;
    g.setColour (theme::darkest);
    g.fillRect (area);
    for (int c = 0; c < 36; ++c)
    {
        const float x = gx + c * cw;
        const int p = ((c - 12) % 12 + 12) % 12;
        if (c >= 12 && c <= 23)
        {
            g.setColour (theme::boxFill);
            g.fillRect (x, gy, cw, gh);
        }
        if (blackClass (p))
        {
            g.setColour (theme::darkest.withAlpha (0.55f));
            g.fillRect (x, gy, cw, gh);
        }
        g.setColour (p == 0 ? theme::outline : theme::border);
        g.fillRect (x, gy, 1.0f, gh);
        if (p == 0)
        {
            g.setColour (theme::textDim);
            g.setFont (juce::Font (11.0f));
            const auto name = noteName (settings.baseKey) + (c == 0 ? " -1" : c == 24 ? " +1" : "");
            g.drawText (name, juce::Rectangle<float> (x + 2.0f, gy + gh + 2.0f, 40.0f, 14.0f), juce::Justification::centredLeft, true);
        }
    }
    for (int j = 0; j < 12; ++j)
    {
        const float y = gy + j * ch;
        const int r = 11 - j;
        g.setColour (theme::border);
        g.fillRect (gx, y, gw, 1.0f);
        g.setColour (blackClass (r) ? theme::controlHover : theme::controlOn);
        g.fillRoundedRectangle (5.0f, y + 1.5f, 46.0f, std::max (ch - 3.0f, 0.0f), 2.0f);
        g.setColour (theme::text);
        g.setFont (juce::Font (12.0f));
        g.drawText (noteName (settings.baseKey + r), juce::Rectangle<float> (10.0f, y, 36.0f, ch), juce::Justification::centredLeft, true);
        if (cw <= 0.0f || ch <= 0.0f)
            continue;
        g.setColour (theme::controlDown.withAlpha (0.55f));
        g.fillRect (gx + (r + 12) * cw + 0.35f * cw, y + 0.35f * ch, 0.3f * cw, 0.3f * ch);
        g.setColour (settings.enabled != 0 ? theme::accent : theme::textFaint);
        for (auto t : settings.rows[(size_t) r])
            if (t >= -12 && t <= 23)
                g.fillRoundedRectangle (gx + (t + 12) * cw + 1.5f, y + 1.5f, std::max (cw - 3.0f, 0.0f), std::max (ch - 3.0f, 0.0f), 2.5f);
    }
    g.setColour (theme::outline);
    g.drawRect (area, 1.0f);
    if (hoverValid)
    {
        g.setColour (theme::text.withAlpha (0.5f));
        g.drawRect (juce::Rectangle<float> (gx + (hoverTarget + 12) * cw, gy + (11 - hoverRow) * ch, cw, ch), 1.0f);
    }
}

void KeyMapperBody::resized()
{
    auto inner = getLocalBounds().reduced (8, 4);
    auto strip = inner.removeFromTop (std::min (inner.getHeight(), 60));
    const int h = strip.getHeight();
    enableToggle.setBounds (juce::Rectangle<int> (90, 24).withCentre (strip.removeFromLeft (std::min (strip.getWidth(), 90)).getCentre()));
    strip.removeFromLeft (std::min (strip.getWidth(), 8));
    for (auto* k : { &offset, &baseKey, &slide })
        k->setBounds (strip.removeFromLeft (std::min (strip.getWidth(), 64)));
    strip.removeFromLeft (std::min (strip.getWidth(), 16));
    auto column = strip.removeFromLeft (std::min (strip.getWidth(), 200));
    const int labelHeight = std::min (inner.getHeight() + h, 22);
    multimodeLabel.setBounds (column.removeFromTop (std::min (column.getHeight(), labelHeight)));
    multimodeBox.setBounds (column.removeFromTop (std::min (std::max (h - labelHeight, 0), 24)));
}
} // namespace kelv::nfx::editor
