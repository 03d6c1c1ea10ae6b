#include "app/Translation.h"
#include "instruments/NoteEffectProcessor.h"
#include "ui/nfx/NfxBodies.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx::editor
{
namespace
{
const char* const rowNames[6] = { "Velocity", "Release", "Fine pitch", "Pan", "Mod X", "Mod Y" };
} // namespace

juce::String percentText (double n)
{
    char text[32];
    std::snprintf (text, sizeof text, "%g", n * 100.0);
    return juce::String (text) + "%";
}

juce::String signedPercentText (double n) { return (n > 0.0 ? "+" : "") + percentText (n); }

LevelScalerBody::LevelScalerBody()
    : settings (defaultLevelScaler()),
      center (intSpec (tr ("Center: the input level the curve turns around"), 0, 8192, 0, [] (double v) { return percentText (v / 8192.0); }),
              [this] { return column (0); }, [this] (double v) { set (0, v); }),
      multiply (intSpec (tr ("Multiply: the slope around the center (negative inverts)"), -16384, 16384, 8192,
                         [] (double v) { return juce::String::fromUTF8 ("\xc3\x97") + juce::String (v / 8192.0, 2); }),
                [this] { return column (1); }, [this] (double v) { set (1, v); }),
      offset (intSpec (tr ("Offset: moves every value up or down"), -8192, 8192, 0, [] (double v) { return signedPercentText (v / 8192.0); }),
              [this] { return column (2); }, [this] (double v) { set (2, v); }),
      tension (intSpec (tr ("Tension: bends the curve (positive rises fast, negative starts slow)"), -8192, 8192, 0,
                        [] (double v) { return signedPercentText (v / 8192.0); }),
               [this] { return column (3); }, [this] (double v) { set (3, v); }),
      humanize (intSpec (tr ("Humanize: a random amount for each note"), 0, 16384, 0, [] (double v) { return percentText (v / 16384.0); }),
                [this] { return column (4); }, [this] (double v) { set (4, v); }),
      persistence (intSpec (tr ("Event persistence: how long the notes played stay on the graph"), 1, 16384, 12288,
                            [] (double v) { return percentText (v / 16384.0); }),
                   [this] { return persistenceAmount; }, [this] (double v) { persistenceAmount = v; })
{
    center.label = tr ("Center");
    multiply.label = tr ("Multiply");
    offset.label = tr ("Offset");
    tension.label = tr ("Tension");
    humanize.label = tr ("Humanize");
    persistence.label = tr ("Persistence");

    humanizeModeBox.addItem (tr ("Subtract"), 1);
    humanizeModeBox.addItem (tr ("Spread"), 2);
    humanizeModeBox.addItem (tr ("Add"), 3);
    humanizeModeBox.onChange = [this] { set (5, humanizeModeBox.getSelectedId() - 1); };
    ui::setControlHint (humanizeModeBox, tr ("Humanize mode: the random part goes below the value, around it or above it"), false, false);

    resetButton.setButtonText (tr ("Reset"));
    ui::setControlHint (resetButton, tr ("Reset all controls of this property"), false, false);
    resetButton.onClick = [this] { change ([] (LevelScalerSettings& s) { resetLevelScalerProperty (s, s.selected); }); };

    startTimer (30);
    for (int k = 0; k < 6; ++k)
    {
        auto& b = rowButtons[k];
        b.setButtonText (tr (rowNames[k]));
        b.setClickingTogglesState (false);
        b.setColour (juce::TextButton::buttonOnColourId, theme::accentDeep);
        b.onClick = [this, k] { change ([k] (LevelScalerSettings& s) { s.selected = k; }); };
        addAndMakeVisible (b);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &center, &multiply, &offset, &tension, &humanize, &humanizeModeBox, &resetButton, &persistence })
        addAndMakeVisible (*c);
}

LevelScalerBody::~LevelScalerBody()
{
    stopTimer();
    std::shared_ptr<Instrument> keep;
    if (auto* ring = liveActivity (keep))
        ring->enabled.exchange (0);
}

double LevelScalerBody::column (int index) const
{
    const auto& p = settings.properties[(size_t) std::clamp (settings.selected, 0, 5)];
    const std::int32_t values[6] = { p.center, p.multiply, p.offset, p.tension, p.humanize, p.mode };
    return values[index];
}

void LevelScalerBody::change (std::function<void (LevelScalerSettings&)> f)
{
    editSettings<LevelScalerSettings> (*this, decodeLevelScaler, encodeLevelScaler, defaultLevelScaler, std::move (f));
}

void LevelScalerBody::set (int index, double value)
{
    change ([index, v = (std::int32_t) std::lround (value)] (LevelScalerSettings& s)
    {
        auto& p = s.properties[(size_t) std::clamp (s.selected, 0, 5)];
        std::int32_t* fields[6] = { &p.center, &p.multiply, &p.offset, &p.tension, &p.humanize, &p.mode };
        *fields[index] = v;
    });
}

void LevelScalerBody::setPayload (const std::vector<std::uint8_t>& payload)
{
    settings = decodeLevelScaler (payload).value_or (defaultLevelScaler());
    for (int k = 0; k < 6; ++k)
        rowButtons[k].setToggleState (k == settings.selected, juce::dontSendNotification);
    const int mode = (int) column (5);
    humanizeModeBox.setSelectedId (mode < 0 ? 1 : mode <= 2 ? mode + 1 : 3, juce::dontSendNotification);
    for (auto* k : { &center, &multiply, &offset, &tension, &humanize })
        k->repaint();
    repaint();
}

void LevelScalerBody::tick()
{
    if (isShowing())
    {
        std::shared_ptr<Instrument> keep;
        if (auto* ring = liveActivity (keep))
        {
            ring->enabled.exchange (1);
            ring->drain ([this] (const ActivityRing::Entry& e)
            {
                if (e.kind == settings.selected && events.size() < 256)
                    events.push_back ({ std::clamp (e.x, 0.0f, 1.0f), std::clamp (e.y, 0.0f, 1.0f), 0.0f, true });
            });
        }
    }
    if (events.empty())
        return;
    double k = std::pow (2.0, std::clamp ((16384.0 - persistenceAmount) / 16384.0, 0.015, 0.984)) - 1.0;
    if (settings.selected == 1)
        k *= 0.25;
    for (auto& e : events)
    {
        if (e.rising)
        {
            e.alpha += (1.0f - e.alpha) * 0.5f;
            e.rising = e.alpha < 0.97f;
        }
        else
            e.alpha -= e.alpha * (float) k;
    }
    events.erase (std::remove_if (events.begin(), events.end(), [] (const PlottedEvent& e) { return ! e.rising && e.alpha < 0.005f; }), events.end());
    repaint (graphArea.toNearestInt().expanded (6));
}

void LevelScalerBody::resized()
{
    const int left = 12, top = 6;
    const int w = std::max (getWidth() - 24, 0), h = std::max (getHeight() - 12, 0);
    const int tabHeight = std::min (h, 28);
    int x = left;
    for (auto& b : rowButtons)
    {
        const int slot = std::min (std::max (w - (x - left), 0), 92);
        b.setBounds (slot < 5 ? juce::Rectangle<int> (x, top, 0, tabHeight) : juce::Rectangle<int> (x + 2, top, slot - 4, tabHeight));
        x += slot;
    }
    const int gap = std::min (h - tabHeight, 8);
    const int y1 = top + tabHeight + gap;
    const int c = std::min (w, 230);
    int rest = h - tabHeight - gap;
    const int r1 = std::min (rest, 92);
    rest -= r1;
    const int c1 = std::min (w, 76), c2 = std::min (c - c1, 76);
    center.setBounds (left, y1, c1, r1);
    multiply.setBounds (left + c1, y1, c2, r1);
    offset.setBounds (left + c1 + c2, y1, std::min (c - c1 - c2, 76), r1);
    const int r2 = std::min (rest, 92);
    rest -= r2;
    const int y2 = y1 + r1;
    tension.setBounds (left, y2, c1, r2);
    humanize.setBounds (left + c1, y2, c2, r2);
    humanizeModeBox.setBounds (left + c1 + c2 + 2, y1 + r1 + 14, std::max (c - c1 - c2 - 4, 0), std::min (std::max (r2 - 28, 0), 26));
    const int gap3 = std::min (rest, 8);
    rest -= gap3;
    const int r3 = std::min (rest, 92);
    const int y3 = y2 + r2 + gap3;
    const int resetSlot = std::min (w, 100);
    resetButton.setBounds (juce::Rectangle<int> (100, 26).withCentre (juce::Rectangle<int> (left, y3, resetSlot, r3).getCentre()));
    const int gap4 = std::min (c - resetSlot, 10);
    persistence.setBounds (left + resetSlot + gap4, y3, std::max (std::min (c - resetSlot - gap4, 76), 0), r3);
    graphArea = juce::Rectangle<float> ((float) (left + c + 10), (float) y1, (float) std::max (w - c - 20, 0), (float) std::max (h - tabHeight - gap, 0));
}

void LevelScalerBody::paint (juce::Graphics& g)
{
    const auto area = graphArea;
    const float gx = area.getX(), gy = area.getY(), gw = area.getWidth(), gh = area.getHeight();
    if (gw <= 0.0f || gh <= 0.0f)
        return;
    const int r = std::clamp (settings.selected, 0, 5);
    const double lo = r > 1 ? -1.0 : 0.0, span = 1.0 - lo;
    const auto yOf = [&] (double v) { return gy + gh - gh * (float) ((v - lo) / span); };

    g.setColour (theme::darkest);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (theme::border);
    for (int i = 1; i <= 7; ++i)
    {
        g.fillRect (gx + gw * (float) i / 8.0f, gy, 1.0f, gh);
        g.fillRect (gx, gy + gh * (float) i / 8.0f, gw, 1.0f);
    }
    g.setColour (theme::textFaint);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (rowButtons[r].getButtonText(), juce::Rectangle<float> (gx + 12.0f, gy + 8.0f, std::max (gw - 24.0f, 0.0f), std::max (gh - 16.0f, 0.0f)),
                juce::Justification::topLeft, true);
    g.setColour (theme::outline);
    g.drawLine (gx, gy + gh, gx + gw, gy, 1.0f);

    juce::Path middle, low, high;
    for (int i = 0; i <= 160; ++i)
    {
        const double x = lo + span * i / 160.0;
        const float sx = gx + gw * (float) i / 160.0f;
        const auto point = [&] (juce::Path& p, double random)
        {
            const float y = yOf (levelScale (settings, r, x, lo, 1.0, random));
            if (i == 0)
                p.startNewSubPath (sx, y);
            else
                p.lineTo (sx, y);
        };
        point (middle, 0.5);
        point (low, 0.0);
        point (high, 1.0);
    }
    if (settings.properties[(size_t) r].humanize > 0)
    {
        juce::Path band;
        for (int i = 0; i <= 160; ++i)
        {
            const double x = lo + span * i / 160.0;
            const float sx = gx + gw * (float) i / 160.0f, y = yOf (levelScale (settings, r, x, lo, 1.0, 1.0));
            if (i == 0)
                band.startNewSubPath (sx, y);
            else
                band.lineTo (sx, y);
        }
        for (int i = 160; i >= 0; --i)
            band.lineTo (gx + gw * (float) i / 160.0f, yOf (levelScale (settings, r, lo + span * i / 160.0, lo, 1.0, 0.0)));
        band.closeSubPath();
        g.setColour (theme::accent.withAlpha (0.16f));
        g.fillPath (band);
        g.setColour (theme::accent.withAlpha (0.45f));
        g.strokePath (high, juce::PathStrokeType (1.0f));
        g.strokePath (low, juce::PathStrokeType (1.0f));
    }
    g.setColour (theme::accent);
    g.strokePath (middle, juce::PathStrokeType (2.2f));

    for (const auto& e : events)
    {
        const float x = gx + e.input * gw, yo = gy + gh - gh * e.output;
        g.setColour (theme::text.withAlpha (0.55f * e.alpha));
        g.drawLine (x, yOf (0.0), x, yo, 1.2f);
        g.setColour (theme::amber.withAlpha (e.alpha));
        g.fillEllipse (x - 3.5f, yo - 3.5f, 7.0f, 7.0f);
    }
    g.setColour (theme::outline);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    g.setColour (theme::textDim);
    g.setFont (juce::Font (11.0f));
    g.drawText (tr ("in"), juce::Rectangle<float> (gx + 6.0f, gy + gh - 16.0f, std::max (gw - 12.0f, 0.0f), 16.0f), juce::Justification::centredRight, true);
    g.drawText (tr ("out"), juce::Rectangle<float> (gx + 6.0f, gy + 4.0f, std::max (gw - 12.0f, 0.0f), 14.0f), juce::Justification::centredRight, true);
}
} // namespace kelv::nfx::editor
