#include "ui/controllers/VoltageEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <cmath>

namespace kelv
{
namespace
{
    constexpr int clockRates[] = { 2, 4, 8, 12, 16, 24, 32, 48, 64, 96 };

    std::int32_t rawOf (double v) { return (std::int32_t) std::clamp ((double) std::nearbyint (v * 65536.0), 0.0, 65536.0); }
} // namespace

VoltageEditor::VoltageEditor (AudioEngine& e, std::function<ChannelDef* (Song&)> find, int channel)
    : engine (e), lookup (std::move (find))
{
    on.setButtonText (tr ("On"));
    on.setClickingTogglesState (true);
    on.setColour (juce::TextButton::buttonOnColourId, theme::accent);
    on.onClick = [this] { edit ([v = on.getToggleState()] (voltage::Settings& s) { s.enabled = v; }); };
    ui::setControlHint (on, tr ("Sends the voltages (off: silence, DR's default for a new one)"), false, false);
    addAndMakeVisible (on);

    range.addItem (juce::String::fromUTF8 ("\xc2\xb1" "10 V"), 1);
    range.addItem (juce::String::fromUTF8 ("\xc2\xb1" "5 V"), 2);
    range.addItem (juce::String::fromUTF8 ("0\xe2\x80\xa6" "10 V"), 3);
    range.onChange = [this] { edit ([i = range.getSelectedItemIndex()] (voltage::Settings& s) { s.range = std::clamp (i, 0, 2); }); };
    ui::setControlHint (range, tr ("Voltage range of the interface: full scale (1.0) is 10 V"), false, false);
    addAndMakeVisible (range);

    standard.addItemList ({ "1 V/oct", "1.2 V/oct" }, 1);
    standard.onChange = [this] { edit ([i = standard.getSelectedItemIndex()] (voltage::Settings& s) { s.pitchStandard = i > 0 ? 1 : 0; }); };
    ui::setControlHint (standard, tr ("Pitch standard of the modules: volts per octave (0 V = C5)"), false, false);
    addAndMakeVisible (standard);

    for (int n : clockRates)
        clock.addItem (trArgs ("Clock {0} PPQ", { juce::String (n) }), n);
    clock.onChange = [this] { edit ([id = clock.getSelectedId()] (voltage::Settings& s) { s.clockPpq = id < 2 ? 1 : id; }); };
    ui::setControlHint (clock, tr ("Clock pulses per quarter note (while the song plays)"), false, false);
    addAndMakeVisible (clock);

    ui::ValueSpec pulseSpec;
    pulseSpec.name = tr ("Pulse length");
    pulseSpec.min = 1.0;
    pulseSpec.max = 500.0;
    pulseSpec.defaultValue = 15.0;
    pulseSpec.interval = 1.0;
    pulseSpec.toText = [] (double v) { return juce::String ((int) std::lround (v)) + " smp"; };
    pulse = std::make_unique<ctlui::Knob> (
        &engine, pulseSpec, [this] { return (double) settings().pulseLength; },
        [this] (double v) { edit ([n = (int) std::nearbyint (v)] (voltage::Settings& s) { s.pulseLength = std::clamp (n, 1, 500); }); });
    pulse->label = tr ("Pulse");
    addAndMakeVisible (*pulse);

    for (int k = 0; k < 8; ++k)
    {
        auto& r = rows[(size_t) k];
        for (int src = 0; src <= 9; ++src)
            r.source.addItem (tr (voltage::sourceName (src)), src + 1);
        r.source.onChange = [this, k, &r]
        { edit ([k, id = r.source.getSelectedId()] (voltage::Settings& s) { s.source[(size_t) k] = (std::uint8_t) std::clamp (id - 1, 0, 9); }); };
        addAndMakeVisible (r.source);

        auto makeSpec = [&] (const char* text, double defaultValue, int parameter)
        {
            ui::ValueSpec spec;
            spec.name = trArgs (text, { voltage::outputName (k) });
            spec.defaultValue = defaultValue;
            if (channel >= 0)
            {
                AutomationTarget t;
                t.type = AutomationTarget::channelParam;
                t.a = channel;
                t.c = parameter;
                spec.target = t;
            }
            return spec;
        };
        auto offsetSpec = makeSpec ("{0} offset", 0.5, k);
        offsetSpec.toText = [this, k] (double v)
        {
            auto s = settings();
            s.offset[(size_t) k] = rawOf (v);
            return juce::String (voltage::offsetValue (s, k) * 10.0f, 2) + " V";
        };
        r.offset = std::make_unique<ctlui::Knob> (
            &engine, offsetSpec, [this, k] { return settings().offset[(size_t) k] / 65536.0; },
            [this, k] (double v) { edit ([k, raw = rawOf (v)] (voltage::Settings& s) { s.offset[(size_t) k] = raw; }); });
        r.offset->label = tr ("Offset");
        addAndMakeVisible (*r.offset);

        auto scaleSpec = makeSpec ("{0} scale", 1.0, 8 + k);
        scaleSpec.toText = [] (double v) { return juce::String::fromUTF8 ("\xc3\x97") + juce::String (2.0 * v - 1.0, 2); };
        r.scale = std::make_unique<ctlui::Knob> (
            &engine, scaleSpec, [this, k] { return settings().scale[(size_t) k] / 65536.0; },
            [this, k] (double v) { edit ([k, raw = rawOf (v)] (voltage::Settings& s) { s.scale[(size_t) k] = raw; }); });
        r.scale->label = tr ("Scale");
        addAndMakeVisible (*r.scale);

        r.polarity.setClickingTogglesState (true);
        r.polarity.onClick = [this, k, &r] { edit ([k, v = r.polarity.getToggleState()] (voltage::Settings& s) { s.unipolar[(size_t) k] = v; }); };
        ui::setControlHint (r.polarity, tr ("Polarity of the offset: bipolar (\xe2\x88\x92" "10\xe2\x80\xa6" "10 V) or unipolar (0\xe2\x80\xa6" "10 V)"), false, false);
        addAndMakeVisible (r.polarity);
    }

    for (int p = 0; p < 3; ++p)
    {
        auto& box = inserts[(size_t) p];
        box.addItem (tr ("Off"), 1);
        for (int n = 1; n <= 125; ++n)
            box.addItem (trArgs ("Insert {0}", { juce::String (n) }), n + 1);
        box.onChange = [this, p, &box] { edit ([p, id = box.getSelectedId()] (voltage::Settings& s) { s.insert[(size_t) p] = std::max (id - 1, 0); }); };
        ui::setControlHint (box, tr ("The mixer insert this pair of outputs is added to"), false, false);
        addAndMakeVisible (box);
    }

    engine.addChangeListener (this);
    refresh();
    setSize (620, 624);
}

VoltageEditor::~VoltageEditor()
{
    engine.removeChangeListener (this);
}

voltage::Settings VoltageEditor::settings() const
{
    if (const auto* channel = lookup (const_cast<Song&> (engine.getSong())))
        if (auto s = voltage::decodeSettings (channel->pluginState))
            return *s;
    return {};
}

void VoltageEditor::edit (std::function<void (voltage::Settings&)> change)
{
    engine.edit ([find = lookup, change = std::move (change)] (Song& song)
                 {
                     auto* channel = find (song);
                     if (channel == nullptr)
                         return;
                     auto s = voltage::decodeSettings (channel->pluginState).value_or (voltage::Settings {});
                     change (s);
                     channel->pluginState = voltage::encodeSettings (s);
                 },
                 true);
}

void VoltageEditor::refresh()
{
    const auto s = settings();
    on.setToggleState (s.enabled, juce::dontSendNotification);
    range.setSelectedItemIndex (s.range, juce::dontSendNotification);
    standard.setSelectedItemIndex (s.pitchStandard, juce::dontSendNotification);
    if (std::find (std::begin (clockRates), std::end (clockRates), s.clockPpq) != std::end (clockRates))
        clock.setSelectedId (s.clockPpq, juce::dontSendNotification);
    else
        clock.setText (trArgs ("Clock {0} PPQ", { juce::String (s.clockPpq) }), juce::dontSendNotification);
    for (int k = 0; k < 8; ++k)
    {
        auto& r = rows[(size_t) k];
        r.source.setSelectedId (s.source[(size_t) k] + 1, juce::dontSendNotification);
        r.polarity.setToggleState (s.unipolar[(size_t) k], juce::dontSendNotification);
        r.polarity.setButtonText (s.unipolar[(size_t) k] ? tr ("Unipolar") : tr ("Bipolar"));
        r.offset->repaint();
        r.scale->repaint();
    }
    for (int p = 0; p < 3; ++p)
        inserts[(size_t) p].setSelectedId (s.insert[(size_t) p] + 1, juce::dontSendNotification);
    pulse->repaint();
}

void VoltageEditor::paint (juce::Graphics& g)
{
    const auto palette = theme::paletteSnapshot();
    g.fillAll (palette[1]);
    g.setColour (theme::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (tr ("Voltage Controller"), 14, 8, 240, 22, juce::Justification::centredLeft, true);
    g.setColour (theme::textDim);
    g.setFont (11.0f);
    g.drawText (tr ("Its notes as control voltages for modular gear (a DC-coupled audio interface)"), 230, 8, getWidth() - 244, 22,
                juce::Justification::centredRight, true);
    for (int p = 0; p < 4; ++p)
    {
        const juce::Rectangle<float> panel (10.0f, 104.0f + 128.0f * (float) p, (float) getWidth() - 20.0f, 124.0f);
        g.setColour (p % 2 == 0 ? palette[2] : palette[3]);
        g.fillRoundedRectangle (panel, 4.0f);
        g.setColour (theme::text);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (p == 0 ? tr ("Main") : trArgs ("Out {0}", { juce::String (p + 1) }), panel.withWidth (60.0f), juce::Justification::centred);
    }
    g.setFont (11.0f);
    g.setColour (theme::textDim);
    for (int k = 0; k < 8; ++k)
        g.drawText (k % 2 == 0 ? "L" : "R", 70, 104 + 64 * k, 20, 60, juce::Justification::centred);
}

void VoltageEditor::resized()
{
    // Header: each control takes what is left of its nominal width, centred in it.
    int x = 14;
    auto place = [&] (juce::Component& c, int nominal, int y, int height, int gapAfter)
    {
        const int w = std::max (0, std::min (nominal, getWidth() - x));
        c.setBounds (x + (nominal - w) / 2, y, w, height);
        x += nominal + gapAfter;
    };
    place (on, 60, 61, 26, 10);
    place (range, 100, 61, 26, 8);
    place (standard, 100, 61, 26, 8);
    place (clock, 130, 61, 26, 8);
    place (*pulse, 60, 44, 60, 0);
    for (int k = 0; k < 8; ++k)
    {
        auto& r = rows[(size_t) k];
        r.source.setBounds (96, 123 + 64 * k, 110, 22);
        r.offset->setBounds (216, 104 + 64 * k, 70, 60);
        r.scale->setBounds (286, 104 + 64 * k, 70, 60);
        r.polarity.setBounds (366, 123 + 64 * k, 70, 22);
    }
    for (int p = 0; p < 3; ++p)
        inserts[(size_t) p].setBounds (446, 155 + 64 * (2 + 2 * p), 120, 22);
}

std::unique_ptr<juce::Component> makeVoltageControllerEditor (AudioEngine& engine, int channel)
{
    auto find = [channel] (Song& song) -> ChannelDef*
    {
        if (channel < 0 || channel >= (int) song.channels.size() || song.channels[(size_t) channel].instrument != 45)
            return nullptr;
        return &song.channels[(size_t) channel];
    };
    return std::make_unique<VoltageEditor> (engine, find, channel);
}

std::unique_ptr<juce::Component> makeVoltageControllerEditorFor (AudioEngine& engine, std::function<ChannelDef* (Song&)> lookup)
{
    return std::make_unique<VoltageEditor> (engine, std::move (lookup), -1);
}
} // namespace kelv
