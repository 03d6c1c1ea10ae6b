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
const char* const partNames[5] = { "Velocity", "Pitch", "Pan", "Mod X", "Mod Y" };
const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

// The stored globals: enabled, the articulator, the part and the view the editor shows.
constexpr int enabledWord = 0, articulatorWord = 1, partWord = 2, viewWord = 3;

int currentArticulator (const EnvelopeSettings& s) { return std::clamp (s.globals[articulatorWord], 0, 15); }
int currentPartIndex (const EnvelopeSettings& s) { return std::clamp (s.globals[partWord], 0, 4); }
bool lfoView (const EnvelopeSettings& s) { return s.globals[viewWord] == 1; }
EnvelopeSettings::Property& partOf (EnvelopeSettings& s) { return s.articulators[(size_t) currentArticulator (s)].properties[(size_t) currentPartIndex (s)]; }

juce::String keyText (double v)
{
    const int n = (int) std::lround (v);
    if (n < 1)
        return "-";
    return juce::String (noteNames[(n - 1) % 12]) + juce::String ((n - 1) / 12 - 1);
}
} // namespace

MapCurve& EnvelopeBody::shownCurve (EnvelopeSettings& s)
{
    auto& part = partOf (s);
    return lfoView (s) ? part.curveB : part.curveA;
}

bool EnvelopeBody::partActive (const Part& p)
{
    if (p.curveB.kept[1] != 0)
        return true;
    if (p.curveA.kept[1] == 0)
        return false;
    if (std::abs (p.levels[0] - 0.5f) >= 1e-6f)
        return true;
    return std::any_of (p.curveA.points.begin(), p.curveA.points.end(), [] (const MapCurve::Point& q) { return std::abs (q.y - 0.5) >= 1e-6; });
}

bool EnvelopeBody::articulatorInUse (const Articulator& a)
{
    return std::any_of (a.properties.begin(), a.properties.end(), [] (const Part& p) { return partActive (p); });
}

const EnvelopeBody::Part& EnvelopeBody::currentPart() const
{
    return settings.articulators[(size_t) currentArticulator (settings)].properties[(size_t) currentPartIndex (settings)];
}

Knob EnvelopeBody::levelKnob (const juce::String& name, int min, int max, int defaultValue, int level)
{
    return Knob (intSpec (name, min, max, defaultValue, [] (double v) { char t[32]; std::snprintf (t, sizeof t, "%g", v / 2.56); return juce::String (t) + "%"; }),
                 [this, level] { return (double) std::lround (currentPart().levels[(size_t) level] * 256.0f); },
                 [this, level] (double v) { changePart ([level, v] (Part& p) { p.levels[(size_t) level] = (float) (v / 256.0); }); });
}

Knob EnvelopeBody::partKnob (const juce::String& name, int min, int max, int defaultValue, bool lfo, int index, std::function<juce::String (double)> text)
{
    return Knob (intSpec (name, min, max, defaultValue, std::move (text)),
                 [this, lfo, index] { return (double) (lfo ? currentPart().afterB[(size_t) index] : currentPart().afterA[(size_t) index]); },
                 [this, lfo, index] (double v)
                 {
                     changePart ([lfo, index, n = (std::int32_t) std::lround (v)] (Part& p) { (lfo ? p.afterB[(size_t) index] : p.afterA[(size_t) index]) = n; });
                 });
}

EnvelopeBody::EnvelopeBody()
    : settings (defaultEnvelope()),
      low (intSpec (tr ("Low key: the lowest note this articulator works on"), 0, 132, 0, keyText),
           [this] { return (double) settings.articulators[(size_t) currentArticulator (settings)].lowKey; },
           [this] (double v) { changeArticulator ([n = (int) std::lround (v)] (Articulator& a) { a.lowKey = n; a.highKey = std::max (a.highKey, a.lowKey); }); }),
      high (intSpec (tr ("High key: the highest note this articulator works on"), 0, 132, 132, keyText),
            [this] { return (double) settings.articulators[(size_t) currentArticulator (settings)].highKey; },
            [this] (double v) { changeArticulator ([n = (int) std::lround (v)] (Articulator& a) { a.highKey = n; a.lowKey = std::min (a.lowKey, a.highKey); }); }),
      baseLevel (levelKnob (tr ("Base level"), 0, 256, 128, 0)),
      envelopeLevel (levelKnob (tr ("Envelope level"), -256, 256, 256, 1)),
      lfoLevel (levelKnob (tr ("LFO level"), -256, 256, 256, 2)),
      attack (partKnob (tr ("Attack: scales the time up to the decay point"), 0, 256, 128, false, 0)),
      decay (partKnob (tr ("Decay: scales the time up to the sustain point"), 0, 256, 128, false, 1)),
      sustain (partKnob (tr ("Sustain: raises or lowers the sustain level"), -256, 256, 0, false, 2)),
      release (partKnob (tr ("Release: scales the time after the sustain point"), 0, 256, 128, false, 3)),
      speed (partKnob (tr ("LFO speed"), 0, 65536, 40898, true, 0,
                       [] (double v)
                       {
                           const double hz = (std::pow (10001.0, v / 65536.0) - 1.0) / 625.0;
                           return juce::String (hz, hz < 1.0 ? 2 : 1);
                       })),
      lfoTension (partKnob (tr ("LFO tension"), -128, 128, 0, true, 1)),
      skew (partKnob (tr ("LFO skew"), -128, 128, 0, true, 2)),
      pulseWidth (partKnob (tr ("LFO pulse width"), -128, 128, 0, true, 3))
{
    for (int i = 0; i < 16; ++i)
    {
        auto& b = articulatorButtons[i];
        b.setButtonText (juce::String (i + 1));
        b.setLookAndFeel (&narrowLook);
        b.setClickingTogglesState (false);
        b.setColour (juce::TextButton::buttonOnColourId, theme::accent);
        ui::setControlHint (b, trArgs ("Articulator {0}", { juce::String (i + 1) }), false, false);
        b.onClick = [this, i] { change ([i] (EnvelopeSettings& s) { s.globals[articulatorWord] = i; }); };
    }
    for (int i = 0; i < 5; ++i)
    {
        auto& b = partButtons[i];
        b.setButtonText (tr (partNames[i]));
        b.setClickingTogglesState (false);
        b.setColour (juce::TextButton::buttonOnColourId, theme::accentDeep);
        b.onClick = [this, i] { change ([i] (EnvelopeSettings& s) { s.globals[partWord] = i; }); };
    }
    envelopeButton.setButtonText (tr ("Envelope"));
    lfoButton.setButtonText (tr ("LFO"));
    for (auto* b : { &envelopeButton, &lfoButton })
    {
        b->setClickingTogglesState (false);
        b->setColour (juce::TextButton::buttonOnColourId, theme::accentDeep);
    }
    envelopeButton.onClick = [this] { change ([] (EnvelopeSettings& s) { s.globals[viewWord] = 0; }); };
    lfoButton.onClick = [this] { change ([] (EnvelopeSettings& s) { s.globals[viewWord] = 1; }); };

    for (int n = 1; n <= 16; ++n)
        colourBox.addItem (trArgs ("Colour {0}", { juce::String (n) }), n);
    ui::setControlHint (colourBox, tr ("The note colour this articulator works on (the MIDI channel)"), false, false);
    colourBox.onChange = [this] { changeArticulator ([c = std::max (colourBox.getSelectedId() - 1, 0)] (Articulator& a) { a.colour = c; }); };

    enableToggle.setButtonText (tr ("Enable"));
    ui::setControlHint (enableToggle, tr ("Off: the notes pass unchanged"), false, false);
    enableToggle.onClick = [this] { change ([on = enableToggle.getToggleState()] (EnvelopeSettings& s) { s.globals[enabledWord] = on ? 1 : 0; }); };
    onToggle.onClick = [this]
    {
        change ([on = onToggle.getToggleState()] (EnvelopeSettings& s) { shownCurve (s).kept[1] = on ? -1 : 0; });
    };
    tempoToggle.setButtonText (tr ("Tempo"));
    ui::setControlHint (tempoToggle, tr ("Tempo: the time in beats (else in seconds)"), false, false);
    tempoToggle.onClick = [this]
    {
        change ([on = tempoToggle.getToggleState()] (EnvelopeSettings& s)
        {
            auto& word = shownCurve (s).kept[0];
            word = on ? (word | 1) : (word & ~1);
        });
    };

    low.label = tr ("Low");
    high.label = tr ("High");
    baseLevel.label = tr ("Base");
    envelopeLevel.label = tr ("Env");
    lfoLevel.label = tr ("LFO");
    attack.label = tr ("Attack");
    decay.label = tr ("Decay");
    sustain.label = tr ("Sustain");
    release.label = tr ("Release");
    speed.label = tr ("Speed");
    lfoTension.label = tr ("Tension");
    skew.label = tr ("Skew");
    pulseWidth.label = tr ("Pulse width");

    curveEditor.range = 0.0;
    curveEditor.curveColour = theme::accent;
    curveEditor.onChange = [this] (const MapCurve& edited)
    {
        change ([points = edited.points] (EnvelopeSettings& s)
        {
            auto& curve = shownCurve (s);
            curve.points = points;
            const int count = (int) points.size();
            for (int w = 2; w <= 4; ++w)
                if (curve.kept[(size_t) w] >= count)
                    curve.kept[(size_t) w] = count - 1;
        });
    };

    for (auto& b : articulatorButtons)
        addAndMakeVisible (b);
    for (auto& b : partButtons)
        addAndMakeVisible (b);
    for (auto* c : std::initializer_list<juce::Component*> { &envelopeButton, &lfoButton, &colourBox, &enableToggle, &onToggle, &tempoToggle, &low, &high,
                                                             &baseLevel, &envelopeLevel, &lfoLevel, &attack, &decay, &sustain, &release, &speed,
                                                             &lfoTension, &skew, &pulseWidth, &curveEditor })
        addAndMakeVisible (*c);
}

EnvelopeBody::~EnvelopeBody()
{
    for (auto& b : articulatorButtons)
        b.setLookAndFeel (nullptr);
}

void EnvelopeBody::change (std::function<void (EnvelopeSettings&)> f)
{
    editSettings<EnvelopeSettings> (*this, decodeEnvelope, encodeEnvelope, defaultEnvelope, std::move (f));
}

void EnvelopeBody::changeArticulator (std::function<void (Articulator&)> f)
{
    change ([f = std::move (f)] (EnvelopeSettings& s) { f (s.articulators[(size_t) currentArticulator (s)]); });
}

void EnvelopeBody::changePart (std::function<void (Part&)> f)
{
    change ([f = std::move (f)] (EnvelopeSettings& s) { f (partOf (s)); });
}

void EnvelopeBody::setPayload (const std::vector<std::uint8_t>& payload)
{
    settings = decodeEnvelope (payload).value_or (defaultEnvelope());
    const int articulator = currentArticulator (settings), part = currentPartIndex (settings);
    const bool lfo = lfoView (settings);
    for (int i = 0; i < 16; ++i)
    {
        articulatorButtons[i].setColour (juce::TextButton::textColourOffId, articulatorInUse (settings.articulators[(size_t) i]) ? theme::text : theme::textFaint);
        articulatorButtons[i].setToggleState (i == articulator, juce::dontSendNotification);
    }
    const auto& current = settings.articulators[(size_t) articulator];
    for (int i = 0; i < 5; ++i)
    {
        partButtons[i].setToggleState (i == part, juce::dontSendNotification);
        partButtons[i].setColour (juce::TextButton::textColourOffId, partActive (current.properties[(size_t) i]) ? theme::accent : theme::text);
    }
    envelopeButton.setToggleState (! lfo, juce::dontSendNotification);
    lfoButton.setToggleState (lfo, juce::dontSendNotification);
    colourBox.setSelectedId (current.colour + 1, juce::dontSendNotification);
    enableToggle.setToggleState (settings.globals[enabledWord] != 0, juce::dontSendNotification);
    const auto& shown = shownCurve (settings);
    onToggle.setButtonText (lfo ? tr ("LFO on") : tr ("Envelope on"));
    onToggle.setToggleState (shown.kept[1] != 0, juce::dontSendNotification);
    tempoToggle.setToggleState ((shown.kept[0] & 1) != 0, juce::dontSendNotification);
    for (auto* k : { &attack, &decay, &sustain, &release })
        k->setVisible (! lfo);
    for (auto* k : { &speed, &lfoTension, &skew, &pulseWidth })
        k->setVisible (lfo);
    curveEditor.midLine = lfo || part != 0;
    curveEditor.sustainIndex = shown.kept[4];
    if (curveEditor.dragIndex < 0 && curveEditor.bendIndex < 0)
        curveEditor.curve = shown;
    curveEditor.repaint();
    for (auto* k : { &low, &high, &baseLevel, &envelopeLevel, &lfoLevel, &attack, &decay, &sustain, &release, &speed, &lfoTension, &skew, &pulseWidth })
        k->repaint();
    repaint();
}

void EnvelopeBody::paint (juce::Graphics& g)
{
    const auto& shown = shownCurve (settings);
    g.setColour (theme::textDim);
    g.setFont (juce::Font (11.0f));
    const auto area = curveEditor.getBounds();
    g.drawText (trArgs ("Time in {0}. Drag a point, right-click or double-click to add one, right-click it to remove it, drag a segment to bend it.",
                        { (shown.kept[0] & 1) != 0 ? tr ("beats") : tr ("seconds") }),
                juce::Rectangle<int> (area.getX(), area.getBottom() + 2, area.getWidth(), 14), juce::Justification::centredLeft, true);
}

void EnvelopeBody::resized()
{
    auto r = getLocalBounds().reduced (12, 6);
    const int left = r.getX();
    auto row1 = r.removeFromTop (std::min (r.getHeight(), 30));
    for (auto& b : articulatorButtons)
        b.setBounds (row1.removeFromLeft (std::min (row1.getWidth(), 28)).reduced (1, 0));
    row1.removeFromLeft (std::min (row1.getWidth(), 14));
    for (auto& b : partButtons)
        b.setBounds (row1.removeFromLeft (std::min (row1.getWidth(), 72)).reduced (1, 0));

    r.removeFromTop (std::min (r.getHeight(), 8));
    auto row2 = r.removeFromTop (std::min (r.getHeight(), 70));
    // The switch sits at the right of this row: the first row is full with the numbers and parts.
    enableToggle.setBounds (row2.removeFromRight (std::min (row2.getWidth(), 90)).withHeight (std::min (row2.getHeight(), 26)));
    colourBox.setBounds (row2.removeFromLeft (std::min (row2.getWidth(), 130)).withHeight (std::min (row2.getHeight(), 26)));
    for (auto* k : { &low, &high })
        k->setBounds (row2.removeFromLeft (std::min (row2.getWidth(), 62)));
    row2.removeFromLeft (std::min (row2.getWidth(), 14));
    for (auto* k : { &baseLevel, &envelopeLevel, &lfoLevel })
        k->setBounds (row2.removeFromLeft (std::min (row2.getWidth(), 62)));

    r.removeFromTop (std::min (r.getHeight(), 8));
    auto row3 = r.removeFromTop (std::min (r.getHeight(), 28));
    for (auto* b : { &envelopeButton, &lfoButton })
        b->setBounds (row3.removeFromLeft (std::min (row3.getWidth(), 100)).reduced (1, 0));
    row3.removeFromLeft (std::min (row3.getWidth(), 14));
    onToggle.setBounds (row3.removeFromLeft (std::min (row3.getWidth(), 140)));
    tempoToggle.setBounds (row3.removeFromLeft (std::min (row3.getWidth(), 90)));

    r.removeFromTop (std::min (r.getHeight(), 6));
    const auto knobRow = r.removeFromBottom (std::min (r.getHeight(), 70));
    Knob* envelopeKnobs[4] = { &attack, &decay, &sustain, &release };
    Knob* lfoKnobs[4] = { &speed, &lfoTension, &skew, &pulseWidth };
    for (int i = 0; i < 4; ++i)
    {
        const juce::Rectangle<int> place (left + 66 * i, knobRow.getY(), 62, knobRow.getHeight());
        envelopeKnobs[i]->setBounds (place);
        lfoKnobs[i]->setBounds (place);
    }
    curveEditor.setBounds (r.withTrimmedBottom (std::min (r.getHeight(), 22)));
}
} // namespace kelv::nfx::editor
