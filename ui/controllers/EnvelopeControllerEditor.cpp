#include "ui/controllers/EnvelopeControllerEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "instruments/Instrument.h"
#include "model/Song.h"
#include "ui/automation/TargetNames.h"
#include "ui/controllers/UnitSpec.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/Hints.h"

#include <cmath>
#include <sstream>

namespace kelv
{
namespace
{
constexpr int controllerKind = 8;
const juce::Colour panelColour (0xff1b1d22), textColour (0xffeceef2), secondaryText (0xffa1a6b0), meterBackground (0xff0e0f12),
    teal (0xff4cc9c0), darkAccent (0xff5c1f24), buttonColour (0xff2c2f37);

const char* pageNames[7] = { "Envelope", "LFO", "Keyboard mapping", "Velocity mapping", "Modulation X mapping", "Modulation Y mapping", "Random" };
const char* pageHelp[7] = {
    "The envelope starts on each note in the key range; ATT / DEC / REL stretch its parts, SUS moves the sustain level.",
    "The LFO restarts on each note (unless Global); the curve sets its amplitude over time. Speed, Tension, Skew and PW shape the wave.",
    "x = the note's key (C0 to B9): how each key moves the output.",
    "x = the note's velocity: how hard notes move the output.",
    "x = the Mod X knob plus the note's own Mod X.",
    "x = the Mod Y knob plus the note's own Mod Y.",
    "x = a random value drawn on each note.",
};

double lfoRate (int speed) { return (std::pow (10001.0, std::clamp (speed, 0, 65536) / 65536.0) - 1.0) / 625.0; }

ui::ValueSpec rangeSpec (const juce::String& name, double min, double max, double defaultValue, std::function<juce::String (double)> text)
{
    ui::ValueSpec spec;
    spec.name = name;
    spec.min = min;
    spec.max = max;
    spec.defaultValue = defaultValue;
    spec.interval = 1.0;
    spec.dragPixels = 150.0;
    spec.toText = std::move (text);
    return spec;
}

juce::String percentOf128 (double v) { return juce::String (juce::roundToInt (v / 1.28)) + "%"; }
juce::String factor (double v) { return juce::String (v / 128.0, 2) + "x"; }

ui::ValueSpec levelSpec (const juce::String& name, double defaultValue)
{
    ui::ValueSpec spec;
    spec.name = name;
    spec.min = -1.0;
    spec.max = 1.0;
    spec.defaultValue = defaultValue;
    spec.dragPixels = 150.0;
    spec.toText = [] (double v) { return juce::String (juce::roundToInt (v * 100.0)) + "%"; };
    return spec;
}

ControllerCurve envelopeCurve (const ControllerArticulator& a)
{
    ControllerCurve c;
    c.count = std::clamp (a.pointCount, 0, 64);
    c.times = a.times;
    c.values = a.values;
    c.tensions = a.tensions;
    c.sustainPoint = a.sustainPoint;
    return c;
}
} // namespace

EnvelopeControllerEditor::EnvelopeControllerEditor (AudioEngine& e, std::function<ChannelDef* (Song&)> finder, int channelIndex,
                                                    std::function<float (int)> outputReadout)
    : engine (e), channelOf (std::move (finder)), channel (channelIndex), readout (std::move (outputReadout))
{
    for (int i = 0; i < 8; ++i)
    {
        auto& b = outputButtons[(size_t) i];
        b.setButtonText (juce::String (i + 1));
        b.setClickingTogglesState (false);
        b.onClick = [this, i] { selectOutput (i); };
        ui::setControlHint (b, trArgs ("Output {0}: link it from any knob (right-click > Link to internal controller)", { juce::String (i + 1) }),
                            false, false);
        addAndMakeVisible (b);
    }
    for (int i = 0; i < 7; ++i)
        pageBox.addItem (tr (pageNames[i]), i + 1);
    pageBox.setSelectedItemIndex (0, juce::dontSendNotification);
    pageBox.onChange = [this] { selectPage (pageBox.getSelectedItemIndex()); };
    ui::setControlHint (pageBox, tr ("Which part of this output to edit: its envelope, its LFO or how the key, velocity, Mod X / Y and a random value per note shape it"),
                        false, false);
    addAndMakeVisible (pageBox);

    graph.getCurve = [this] { return shownCurve(); };
    graph.setCurve = [this] (const ControllerCurve& c) { storeCurve (c); };
    graph.getLiveValue = [this] { return liveValues[(size_t) output]; };
    graph.isActive = [this]
    {
        const auto a = selected();
        if (page == 0)
            return a.pointCount > 0 && a.envelopeOn;
        if (page == 1)
            return a.lfoOn;
        return a.maps[(size_t) (page - 2)].count > 0;
    };
    graph.getInactiveText = [this]
    {
        return tr (page == 0 ? "Envelope off: the output rests at its base"
                             : page == 1 ? "LFO off: turn it on below" : "Neutral: drag the line or double-click to shape this map");
    };
    graph.lfoValueAt = [this] (float x)
    {
        const auto a = selected();
        const float amplitude = a.lfoCurve.count > 0 ? curveValueAt (a.lfoCurve, x, -1.0, 1.0f) : 1.0f;
        return lfoShapeValue (a, (double) x * lfoRate (a.lfoSpeed) + lfoStartPhase (a)) * amplitude;
    };
    addAndMakeVisible (graph);

    modPad.getPosition = [this] { const auto s = currentState(); return juce::Point<float> (s.modX, s.modY); };
    modPad.setPosition = [this] (juce::Point<float> p) { editAll ([p] (EnvelopeControllerData& s) { s.modX = p.x; s.modY = p.y; }); };
    ui::setControlHint (modPad, tr ("Mod X / Mod Y: the inputs of the Modulation X / Y maps (each note adds its own Mod X / Y)"), false, false);
    addAndMakeVisible (modPad);

    const auto modTarget = [this] (int param) -> std::optional<AutomationTarget>
    {
        if (channel < 0)
            return std::nullopt;
        AutomationTarget t;
        t.type = AutomationTarget::channelParam;
        t.a = channel;
        t.b = 0;
        t.c = param;
        return t;
    };
    const auto makeKnob = [this] (ui::ValueSpec spec, std::function<double (const EnvelopeControllerData&, const ControllerArticulator&)> get,
                                  std::function<void (double)> set, const juce::String& caption)
    {
        auto knob = std::make_unique<ctlui::Knob> (&engine, std::move (spec), [this, get]
        {
            const auto s = currentState();
            return get (s, s.articulators[(size_t) output]);
        }, std::move (set));
        knob->label = caption;
        addAndMakeVisible (*knob);
        return knob;
    };
    const auto setOutput = [this] (std::function<void (ControllerArticulator&, double)> apply)
    { return [this, apply] (double v) { edit ([apply, v] (ControllerArticulator& a) { apply (a, v); }); }; };

    modXKnob = makeKnob (ctlui::unitSpec (tr ("Mod X"), 0.5, modTarget (88)), [] (auto& s, auto&) { return (double) s.modX; },
                         [this] (double v) { editAll ([v] (EnvelopeControllerData& s) { s.modX = (float) v; }); }, "X");
    modYKnob = makeKnob (ctlui::unitSpec (tr ("Mod Y"), 0.5, modTarget (89)), [] (auto& s, auto&) { return (double) s.modY; },
                         [this] (double v) { editAll ([v] (EnvelopeControllerData& s) { s.modY = (float) v; }); }, "Y");
    baseKnob = makeKnob (ctlui::unitSpec (tr ("Base"), 0.5, std::nullopt), [] (auto&, auto& a) { return (double) a.base; },
                         setOutput ([] (ControllerArticulator& a, double v) { a.base = (float) v; }), tr ("Base"));
    envAmountKnob = makeKnob (levelSpec (tr ("Envelope amount"), 1.0), [] (auto&, auto& a) { return (double) a.envelopeAmount; },
                              setOutput ([] (ControllerArticulator& a, double v) { a.envelopeAmount = (float) v; }), tr ("Env"));
    lfoAmountKnob = makeKnob (levelSpec (tr ("LFO amount"), 0.5), [] (auto&, auto& a) { return (double) a.lfoAmount; },
                              setOutput ([] (ControllerArticulator& a, double v) { a.lfoAmount = (float) v; }), tr ("LFO"));
    struct IntKnob
    {
        const char* caption;
        const char* name;
        double min, max, def;
        int ControllerArticulator::*field;
        bool percent;
    };
    const IntKnob stretch[4] = { { "Att", "Attack", 0, 256, 128, &ControllerArticulator::attack, false },
                                 { "Dec", "Decay", 0, 256, 128, &ControllerArticulator::decay, false },
                                 { "Sus", "Sustain", -128, 128, 0, &ControllerArticulator::sustain, true },
                                 { "Rel", "Release", 0, 256, 128, &ControllerArticulator::release, false } };
    for (int i = 0; i < 4; ++i)
    {
        const auto& k = stretch[i];
        stretchKnobs[(size_t) i] = makeKnob (rangeSpec (tr (k.name), k.min, k.max, k.def, k.percent ? percentOf128 : factor),
                                             [field = k.field] (auto&, auto& a) { return (double) (a.*field); },
                                             setOutput ([field = k.field] (ControllerArticulator& a, double v) { a.*field = juce::roundToInt (v); }),
                                             tr (k.caption));
    }
    lfoSpeedKnob = makeKnob (rangeSpec (tr ("LFO speed"), 0, 65536, 40000, [this] (double v)
    {
        const double period = 1.0 / std::max (lfoRate ((int) v), 0.000000001);
        const auto unit = selected().lfoInBeats ? tr (" beat") : juce::String (" s");
        if (period < 10.0)
            return juce::String (period, 2) + unit;
        std::ostringstream stream;
        stream << period;
        return juce::String (stream.str()) + unit;
    }), [] (auto&, auto& a) { return (double) a.lfoSpeed; }, setOutput ([] (ControllerArticulator& a, double v) { a.lfoSpeed = juce::roundToInt (v); }),
                             tr ("Speed"));
    const IntKnob shapes[3] = { { "Tension", "LFO tension", -128, 128, 0, &ControllerArticulator::lfoTension, true },
                                { "Skew", "LFO skew", -128, 128, 0, &ControllerArticulator::lfoSkew, true },
                                { "PW", "LFO pulse width", -128, 128, 0, &ControllerArticulator::lfoPulseWidth, true } };
    for (int i = 0; i < 3; ++i)
    {
        const auto& k = shapes[i];
        lfoShapeKnobs[(size_t) i] = makeKnob (rangeSpec (tr (k.name), k.min, k.max, k.def, percentOf128),
                                              [field = k.field] (auto&, auto& a) { return (double) (a.*field); },
                                              setOutput ([field = k.field] (ControllerArticulator& a, double v) { a.*field = juce::roundToInt (v); }),
                                              tr (k.caption));
    }

    onToggle.onClick = [this]
    {
        const bool on = onToggle.getToggleState();
        const int p = page;
        edit ([on, p] (ControllerArticulator& a) { (p == 1 ? a.lfoOn : a.envelopeOn) = on; });
    };
    bipolarToggle.setButtonText (tr ("Bipolar (centred on base)"));
    ui::setControlHint (bipolarToggle, tr ("DR's MODE: bipolar adds the envelope, LFO and maps around the base; unipolar multiplies them"), false, false);
    bipolarToggle.onClick = [this] { const bool on = bipolarToggle.getToggleState(); edit ([on] (ControllerArticulator& a) { a.bipolar = on; }); };
    beatsToggle.setButtonText (tr ("Time in beats"));
    beatsToggle.onClick = [this]
    {
        const bool on = beatsToggle.getToggleState();
        const int p = page;
        edit ([on, p] (ControllerArticulator& a) { (p == 1 ? a.lfoInBeats : a.envelopeInBeats) = on; });
    };
    globalToggle.setButtonText (tr ("Global (follows the song, not each note)"));
    globalToggle.onClick = [this] { const bool on = globalToggle.getToggleState(); edit ([on] (ControllerArticulator& a) { a.lfoGlobal = on; }); };
    continuousToggle.setButtonText (tr ("Continuous output"));
    ui::setControlHint (continuousToggle,
                        tr ("With no note playing, the outputs keep following the base and the Mod X / Y maps (DR's \"Smart\" presets)"), false, false);
    continuousToggle.onClick = [this]
    {
        const bool on = continuousToggle.getToggleState();
        editAll ([on] (EnvelopeControllerData& s) { s.continuousOutput = on; });
    };
    resetMapButton.setButtonText (tr ("Reset map"));
    resetMapButton.onClick = [this]
    {
        const int map = page - 2;
        if (map >= 0 && map < 5)
            edit ([map] (ControllerArticulator& a) { a.maps[(size_t) map] = ControllerCurve {}; });
    };
    for (auto* b : std::initializer_list<juce::Component*> { &onToggle, &bipolarToggle, &beatsToggle, &globalToggle, &continuousToggle, &resetMapButton })
        addAndMakeVisible (b);

    keyStrip.getRange = [this] { const auto a = selected(); return std::pair<int, int> (a.lowKey, a.highKey); };
    keyStrip.setRange = [this] (int low, int high) { edit ([low, high] (ControllerArticulator& a) { a.lowKey = low; a.highKey = high < 127 ? high : 256; }); };
    keyStrip.getHeldKeys = [this] { return engine.heldKeys(); };
    ui::setControlHint (keyStrip, tr ("The keys this output follows: click sets the lowest, right-click (or Shift+click) the highest"), false, false);
    addAndMakeVisible (keyStrip);

    for (auto* s : { &lowKeySlider, &highKeySlider })
    {
        s->setSliderStyle (juce::Slider::IncDecButtons);
        s->setRange (0.0, 127.0, 1.0);
        s->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 70, 22);
        addAndMakeVisible (*s);
    }
    lowKeySlider.textFromValueFunction = [] (double v) { return juce::MidiMessage::getMidiNoteName ((int) v, true, true, 4); };
    highKeySlider.textFromValueFunction = [] (double v)
    { return v >= 127.0 ? tr ("all above") : juce::MidiMessage::getMidiNoteName ((int) v, true, true, 4); };
    lowKeySlider.onValueChange = [this] { const int v = (int) lowKeySlider.getValue(); edit ([v] (ControllerArticulator& a) { a.lowKey = v; }); };
    highKeySlider.onValueChange = [this]
    {
        const int v = (int) highKeySlider.getValue();
        edit ([v] (ControllerArticulator& a) { a.highKey = v < 127 ? v : 256; });
    };

    keysLabel.setText (tr ("Keys"), juce::dontSendNotification);
    keysLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (keysLabel);
    for (auto* l : { &linksLabel, &helpLabel })
    {
        l->setFont (juce::Font (11.0f));
        l->setColour (juce::Label::textColourId, secondaryText);
        l->setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (*l);
    }
    engine.addChangeListener (this);
    refresh();
    startTimerHz (30);
    setSize (760, 520);
}

EnvelopeControllerEditor::~EnvelopeControllerEditor()
{
    stopTimer();
    engine.removeChangeListener (this);
}

EnvelopeControllerData EnvelopeControllerEditor::currentState()
{
    auto* ch = channelOf ? channelOf (const_cast<Song&> (engine.getSong())) : nullptr;
    if (ch == nullptr)
        return {};
    return readEnvelopeControllerState (ch->controllerState).value_or (EnvelopeControllerData {});
}

ControllerArticulator EnvelopeControllerEditor::selected() { return currentState().articulators[(size_t) output]; }

void EnvelopeControllerEditor::editAll (std::function<void (EnvelopeControllerData&)> change)
{
    auto state = currentState();
    change (state);
    engine.edit ([finder = channelOf, blob = writeEnvelopeControllerState (state)] (Song& song)
    {
        auto* ch = finder ? finder (song) : nullptr;
        if (ch != nullptr && ch->instrument == controllerKind)
            ch->controllerState = blob;
    }, true);
}

void EnvelopeControllerEditor::edit (std::function<void (ControllerArticulator&)> change)
{
    const int i = output;
    editAll ([i, change] (EnvelopeControllerData& s) { change (s.articulators[(size_t) i]); });
}

float EnvelopeControllerEditor::neutralLevel() { return selected().bipolar ? 0.5f : 1.0f; }

ControllerCurve EnvelopeControllerEditor::shownCurve()
{
    const auto a = selected();
    if (page == 0)
        return envelopeCurve (a);
    if (page == 1)
    {
        if (a.lfoCurve.count >= 1)
            return a.lfoCurve;
        ControllerCurve flat;
        flat.count = 1;
        flat.values[0] = 1.0f;
        return flat;
    }
    const auto& map = a.maps[(size_t) (page - 2)];
    if (map.count >= 1)
        return map;
    ControllerCurve neutral;
    neutral.count = 2;
    neutral.times[1] = 1.0f;
    neutral.values[0] = neutral.values[1] = neutralLevel();
    return neutral;
}

void EnvelopeControllerEditor::storeCurve (const ControllerCurve& c)
{
    const int p = page;
    const float neutral = neutralLevel();
    edit ([p, c, neutral] (ControllerArticulator& a)
    {
        if (p == 0)
        {
            a.pointCount = std::clamp (c.count, 0, 64);
            a.times = c.times;
            a.values = c.values;
            a.tensions = c.tensions;
            a.sustainPoint = c.sustainPoint;
            a.envelopeOn = true;
            if (a.attackEndPoint >= a.pointCount)
                a.attackEndPoint = -1;
            return;
        }
        if (p == 1)
        {
            a.lfoCurve = c;
            a.lfoOn = true;
            return;
        }
        auto& map = a.maps[(size_t) (p - 2)];
        bool flat = c.count <= 0;
        if (! flat)
        {
            flat = true;
            for (int i = 0; i < c.count; ++i)
                flat = flat && std::abs (c.values[(size_t) i] - neutral) <= 0.0001f;
        }
        map = flat ? ControllerCurve {} : c;
        map.sustainPoint = -1;
    });
}

void EnvelopeControllerEditor::selectOutput (int index)
{
    output = std::clamp (index, 0, 7);
    refresh();
}

void EnvelopeControllerEditor::selectPage (int index)
{
    page = std::clamp (index, 0, 6);
    graph.axisMode = page == 2 ? 1 : (page >= 3 ? 2 : 0);
    graph.sustainAllowed = page < 2;
    refresh();
    resized();
}

void EnvelopeControllerEditor::refresh()
{
    const auto state = currentState();
    const auto& a = state.articulators[(size_t) output];
    for (int i = 0; i < 8; ++i)
        outputButtons[(size_t) i].setColour (juce::TextButton::buttonColourId, i == output ? darkAccent : buttonColour);
    onToggle.setButtonText (tr (page == 1 ? "LFO on" : "Envelope on"));
    onToggle.setToggleState (page == 1 ? a.lfoOn : a.envelopeOn, juce::dontSendNotification);
    onToggle.setVisible (page < 2);
    beatsToggle.setToggleState (page == 1 ? a.lfoInBeats : a.envelopeInBeats, juce::dontSendNotification);
    beatsToggle.setVisible (page < 2);
    globalToggle.setToggleState (a.lfoGlobal, juce::dontSendNotification);
    globalToggle.setVisible (page == 1);
    resetMapButton.setVisible (page >= 2);
    for (auto& k : stretchKnobs)
        k->setVisible (page == 0);
    lfoSpeedKnob->setVisible (page == 1);
    for (auto& k : lfoShapeKnobs)
        k->setVisible (page == 1);
    bipolarToggle.setToggleState (a.bipolar, juce::dontSendNotification);
    continuousToggle.setToggleState (state.continuousOutput, juce::dontSendNotification);
    lowKeySlider.setValue (std::clamp (a.lowKey, 0, 127), juce::dontSendNotification);
    highKeySlider.setValue (std::clamp (a.highKey, 0, 127), juce::dontSendNotification);
    graph.timeInBeats = page == 1 ? a.lfoInBeats : a.envelopeInBeats;
    if (page >= 2)
    {
        graph.referenceLevel = a.bipolar ? 0.5f : 1.0f;
        graph.drawLfo = false;
        graph.minSpan = 1.0f;
    }
    else
    {
        graph.referenceLevel = -1.0f;
        graph.drawLfo = page == 1;
        graph.minSpan = page == 0 ? 1.0f : (float) std::clamp (std::ceil (1.0 / std::max (lfoRate (a.lfoSpeed), 0.001)), 1.0, 16.0);
    }
    helpLabel.setText (tr (pageHelp[page]), juce::dontSendNotification);

    juce::String links;
    if (channel < 0)
        links = tr ("Cable this output to a parameter in the Patcher.");
    else
    {
        juce::StringArray names;
        for (const auto& automation : engine.getSong().automations)
            if (automation.source[3] == channel && automation.source[2] == output && automation.target.type != AutomationTarget::none)
                names.add (describeAutomationTarget (engine, automation.target));
        links = names.isEmpty() ? tr ("Not linked yet. Right-click a knob > Link to internal controller > this output.")
                                : tr ("Drives:") + "\n" + names.joinIntoString ("\n");
    }
    linksLabel.setText (links, juce::dontSendNotification);
    repaint();
    for (auto* c : std::initializer_list<juce::Component*> { &graph, &modPad, &keyStrip })
        c->repaint();
}

void EnvelopeControllerEditor::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

void EnvelopeControllerEditor::timerCallback()
{
    for (int k = 0; k < 8; ++k)
        liveValues[(size_t) k] = readout ? readout (k) : 0.0f;
    repaint (0, 0, getWidth(), 130);
    graph.repaint();
    const auto held = engine.heldKeys();
    if (held != shownHeldKeys)
    {
        shownHeldKeys = held;
        keyStrip.repaint();
    }
}

void EnvelopeControllerEditor::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);
    g.setColour (textColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (tr ("Envelope Controller"), 14, 8, 220, 22, juce::Justification::centredLeft);
    g.setColour (secondaryText);
    g.setFont (juce::Font (11.0f));
    g.drawText (tr ("Each note on this channel starts the envelopes; output k drives the knobs linked to it"), 230, 8, getWidth() - 244, 22,
                juce::Justification::centredRight);
    for (int i = 0; i < 8; ++i)
    {
        const auto b = outputButtons[(size_t) i].getBounds().toFloat();
        g.setColour (meterBackground);
        g.fillRect (b.getX() + 4.0f, b.getBottom() + 3.0f, b.getWidth() - 8.0f, 3.0f);
        g.setColour (teal);
        g.fillRect (b.getX() + 4.0f, b.getBottom() + 3.0f, std::max (std::clamp (liveValues[(size_t) i], 0.0f, 1.0f) * (b.getWidth() - 8.0f), 0.0f), 3.0f);
    }
}

void EnvelopeControllerEditor::resized()
{
    juce::Rectangle<int> area (14, 40, std::max (getWidth() - 28, 0), std::max (getHeight() - 54, 0));
    const int x0 = area.getX(), y0 = area.getY(), fullHeight = area.getHeight();
    auto top = area.removeFromTop (std::min (area.getHeight(), 96));
    modPad.setBounds (top.removeFromLeft (std::min (top.getWidth(), 96)).reduced (2));
    auto knobColumn = top.removeFromLeft (52);
    modXKnob->setBounds (knobColumn.removeFromTop (std::min (fullHeight, 48)));
    modYKnob->setBounds (knobColumn);
    top.removeFromLeft (8);
    auto block = top.removeFromLeft (136);
    for (int i = 0; i < 8; ++i)
        outputButtons[(size_t) i].setBounds (block.getX() + 34 * (i % 4), y0 + (i < 4 ? 0 : 42), 32, 30);
    top.removeFromLeft (10);
    auto amounts = top.removeFromLeft (174);
    for (auto* k : { baseKnob.get(), envAmountKnob.get(), lfoAmountKnob.get() })
        k->setBounds (amounts.removeFromLeft (58));
    top.removeFromLeft (10);
    bipolarToggle.setBounds (top.removeFromTop (24));
    continuousToggle.setBounds (top.removeFromTop (24));
    top.removeFromTop (6);
    pageBox.setBounds (top.removeFromTop (26).withWidth (std::min (top.getWidth(), 220)));
    area.removeFromTop (6);
    keyStrip.setBounds (area.removeFromTop (30));
    area.removeFromTop (6);

    auto bottom = area.removeFromBottom (std::min (area.getHeight(), 78));
    auto column = area.removeFromRight (std::min (area.getWidth(), 170));
    column.removeFromLeft (12);
    keysLabel.setBounds (column.removeFromTop (18));
    lowKeySlider.setBounds (column.removeFromTop (26));
    highKeySlider.setBounds (column.removeFromTop (26));
    column.removeFromTop (8);
    linksLabel.setBounds (column);
    graph.setBounds (area.withX (x0));

    bottom.removeFromTop (6);
    auto toggles = bottom.removeFromLeft (std::min (bottom.getWidth(), 190));
    resetMapButton.setBounds (toggles.getX(), toggles.getY(), 120, 26);
    onToggle.setBounds (toggles.removeFromTop (24));
    beatsToggle.setBounds (toggles.removeFromTop (24));
    globalToggle.setBounds (toggles.removeFromTop (24));
    auto knobs = bottom.removeFromLeft (std::min (bottom.getWidth(), 256));
    for (int i = 0; i < 4; ++i)
    {
        const auto slot = knobs.removeFromLeft (std::min (knobs.getWidth(), 64));
        stretchKnobs[(size_t) i]->setBounds (slot);
        (i == 0 ? lfoSpeedKnob : lfoShapeKnobs[(size_t) i - 1])->setBounds (slot);
    }
    bottom.removeFromLeft (10);
    helpLabel.setBounds (bottom);
}

std::unique_ptr<juce::Component> makeEnvelopeControllerEditor (AudioEngine& engine, int channel)
{
    auto finder = [channel] (Song& song) -> ChannelDef*
    { return channel >= 0 && channel < (int) song.channels.size() ? &song.channels[(size_t) channel] : nullptr; };
    auto output = [&engine, channel] (int i)
    {
        const auto inst = engine.channelInstrument (channel);
        return inst != nullptr ? inst->readout (i) : 0.0f;
    };
    return std::make_unique<EnvelopeControllerEditor> (engine, std::move (finder), channel, std::move (output));
}
} // namespace kelv
