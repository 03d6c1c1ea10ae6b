#include "app/Translation.h"
#include "ui/nfx/NfxBodies.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::nfx::editor
{
namespace
{
// Ids of the bank's values this panel edits.
constexpr int idMode = 5, idProgram = 8, idChain = 11, idScaleRange = 14, idProgramChange = 15, idVelocity = 17, idSteps = 40, idGate = 41,
              idStep = 42, idLatch = 43, idMissingKeys = 44, idOutLow = 47, idOutHigh = 48, idOrder = 49, idFixedKey = 50, idOctave = 51,
              idQuantize = 52, idTranspose = 53, idSwing = 55, idRestart = 56, idScaleKey = 57, idScale = 58, idScaleMode = 59, idPageLock = 60,
              idPage = 61, idPolyOctaves = 65, idPolyKeys = 66, idMissingOctave = 67, idChannel = 69, idRandVel = 70, idRandGate = 71,
              idRandStart = 72, idSmartBend = 80, idInput = 81;

const char* const laneNames[6] = { "Note select", "Velocity", "Octave", "Gate", "Step type", "Scale step" };
constexpr int storageLanes[6] = { 3, 4, 1, 5, 2, 0 };
const juce::Colour laneColours[6] = { juce::Colour (0xffe5383b), juce::Colour (0xff59c27a), juce::Colour (0xffe8894a),
                                      juce::Colour (0xff4cb8d8), juce::Colour (0xff3fbf86), juce::Colour (0xffd9b443) };
constexpr float stepTypeBrightness[6] = { 0.4f, 1.0f, 0.4f, 1.0f, 0.4f, 0.4f };

juce::String padded (int n, int digits) { return juce::String (n).paddedLeft ('0', digits); }
juce::String percent (double v) { return juce::String ((int) v) + " %"; }
juce::String signedText (double v)
{
    const int n = (int) v;
    return (n > 0 ? "+" : "") + juce::String (n);
}
juce::String noteText (double v) { return juce::MidiMessage::getMidiNoteName (std::clamp ((int) v, 0, 127), true, true, 4); }

/** The bank every box's default comes from: the factory bank with its first program current. */
const SequencerSettings& defaultBank()
{
    static const SequencerSettings bank = []
    {
        SequencerSettings s;
        s.setValue (idProgram, 0);
        return s;
    }();
    return bank;
}

juce::String rowLabel (int lane, int row)
{
    static const char* const noteRows[7] = { "N5", "N4", "N3", "N2", "N1", "Root", "Fixed" };
    static const char* const gateRows[9] = { "32x", "16x", "8x", "4x", "2x", "1x", "1/2", "1/4", "1/8" };
    static const char* const typeRows[6] = { "Random", "Chord", "Tie", "Rest", "Note", "Off" };
    switch (lane)
    {
        case 0: return row == 5 ? tr ("Root") : row == 6 ? tr ("Fixed") : juce::String (noteRows[row]);
        case 2: return signedText (3 - row);
        case 3: return gateRows[row];
        case 4: return tr (typeRows[row]);
        default: return {};
    }
}
} // namespace

int SequencerBody::storageLane (int l) const { return storageLanes[std::clamp (l, 0, 5)]; }
bool SequencerBody::valueLane (int l) const { return l == 1 || l == 5 || (l == 3 && settings.value (idChannel) != 0); }
int SequencerBody::rowCount (int l) const { return l == 0 || l == 2 ? 7 : l == 3 ? 9 : l == 4 ? 6 : 0; }
int SequencerBody::laneHigh (int l) const { return l == 1 ? 127 : l == 5 ? 12 : 16; }
int SequencerBody::laneLow (int l) const
{
    const int range = settings.value (idScaleRange);
    return l == 5 && (range == 0 || range == 2) ? -12 : 0;
}

juce::String SequencerBody::stepText (int l, int step) const
{
    const auto& program = const_cast<SequencerSettings&> (settings).program();
    const int v = program.lanes[(size_t) storageLane (l)][(size_t) std::clamp (step, 0, 63)];
    switch (l)
    {
        case 0:
        {
            static const char* const names[7] = { "F", "R", "N1", "N2", "N3", "N4", "N5" };
            juce::StringArray parts;
            for (int b = 0; b < 7; ++b)
                if ((v >> b) & 1)
                    parts.add (names[b]);
            return parts.isEmpty() ? juce::String ("-") : parts.joinIntoString ("+");
        }
        case 2:
        {
            juce::StringArray parts;
            for (int b = 0; b < 7; ++b)
                if ((v >> b) & 1)
                    parts.add (b == 3 ? juce::String ("-") : signedText (b - 3));
            return parts.isEmpty() ? juce::String ("x") : parts.joinIntoString (",");
        }
        case 3:
        {
            if (settings.value (idChannel) != 0)
                return v == 0 ? juce::String ("-") : juce::String (v);
            static const char* const gates[9] = { "1/8", "1/4", "1/2", "-", "2x", "4x", "8x", "16x", "32x" };
            return gates[std::clamp (v, -3, 5) + 3];
        }
        case 4:
        {
            static const char* const types[6] = { "Off", "Nrm", "Rst", "Tie", "Chr", "Rnd" };
            return types[std::clamp (v, 0, 5)];
        }
        case 5: return v == 0 ? juce::String ("-") : signedText (v);
        default: return juce::String (v);
    }
}

void SequencerBody::toggle (juce::ToggleButton& button, const juce::String& label, int id, const juce::String& hint)
{
    button.setButtonText (label);
    button.onClick = [this, &button, id] { change ([id, on = button.getToggleState()] (SequencerSettings& s) { s.setValue (id, on ? 1 : 0); }); };
    ui::setControlHint (button, hint, false, false);
    addAndMakeVisible (button);
    toggles.push_back ({ &button, id });
}

void SequencerBody::combo (juce::ComboBox& b, const juce::String& label, int id, const juce::StringArray& items)
{
    b.setName (label);
    for (int i = 0; i < items.size(); ++i)
        b.addItem (items[i], i + 1);
    b.onChange = [this, &b, id]
    {
        const int index = b.getSelectedItemIndex();
        if (index >= 0)
            change ([id, index] (SequencerSettings& s) { s.setValue (id, index + SequencerSettings::minimum (id)); });
    };
    ui::setControlHint (b, label, false, false);
    addAndMakeVisible (b);
    combos.push_back ({ &b, id });
}

void SequencerBody::box (std::unique_ptr<Knob>& knob, const juce::String& label, int id, std::function<juce::String (double)> format)
{
    knob = std::make_unique<Knob> (intSpec (label, SequencerSettings::minimum (id), SequencerSettings::maximum (id), defaultBank().value (id), std::move (format)),
                                   [this, id] { return (double) settings.value (id); },
                                   [this, id] (double v) { change ([id, n = (int) std::lround (v)] (SequencerSettings& s) { s.setValue (id, n); }); });
    knob->label = label;
    knob->boxStyle = true;
    addAndMakeVisible (*knob);
    knobs.push_back (knob.get());
}

SequencerBody::SequencerBody()
{
    programButton.onClick = [this] { showProgramMenu(); };
    ui::setControlHint (programButton, tr ("The sequence (program) of the bank that plays; the bank keeps 128"), false, false);
    previousProgramButton.setButtonText ("<");
    nextProgramButton.setButtonText (">");
    randomButton.setButtonText ("?");
    shiftEarlierButton.setButtonText ("<<");
    shiftLaterButton.setButtonText (">>");
    previousProgramButton.onClick = [this] { stepProgram (-1); };
    nextProgramButton.onClick = [this] { stepProgram (1); };
    randomButton.onClick = [this] { randomProgram(); };
    ui::setControlHint (randomButton, tr ("A random sequence"), false, false);
    shiftEarlierButton.onClick = [this] { change ([] (SequencerSettings& s) { s.rotate (-1); }); };
    shiftLaterButton.onClick = [this] { change ([] (SequencerSettings& s) { s.rotate (1); }); };
    ui::setControlHint (shiftEarlierButton, tr ("Shift the pattern one step earlier"), false, false);
    ui::setControlHint (shiftLaterButton, tr ("Shift the pattern one step later"), false, false);
    for (auto* b : { &previousProgramButton, &nextProgramButton, &randomButton, &shiftEarlierButton, &shiftLaterButton })
        b->setWantsKeyboardFocus (false);
    for (auto* b : { &programButton, &previousProgramButton, &nextProgramButton, &randomButton, &shiftEarlierButton, &shiftLaterButton })
        addAndMakeVisible (*b);

    for (int j = 0; j < 4; ++j)
    {
        auto& b = pageButtons[j];
        b.setButtonText (juce::String (j + 1));
        b.setClickingTogglesState (false);
        b.setColour (juce::TextButton::buttonOnColourId, theme::accentDeep);
        b.onClick = [this, j] { change ([j] (SequencerSettings& s) { s.setValue (idPage, j); }); };
        ui::setControlHint (b, trArgs ("Steps {0} to {1}", { juce::String (16 * j + 1), juce::String (16 * j + 16) }), false, false);
        addAndMakeVisible (b);
    }

    toggle (pageLockToggle, tr ("Page lock"), idPageLock, tr ("Plays only the page shown"));
    toggle (latchToggle, tr ("Latch"), idLatch, tr ("Latch: the notes keep playing after the keys are released, until a new chord"));
    toggle (polyKeysToggle, tr ("Poly"), idPolyKeys, tr ("Several keys per step (else one)"));
    toggle (polyOctavesToggle, tr ("Poly"), idPolyOctaves, tr ("Several octaves per step (else one)"));
    toggle (channelToggle, tr ("Chan."), idChannel, tr ("The gate lane sets each step's output channel instead of its length"));

    combo (modeBox, tr ("Mode"), idMode,
           { tr ("Off"), tr ("On"), tr ("Thru"), tr ("On from 2 keys, else off"), tr ("On from 2 keys, else thru"), tr ("On from 3 keys, else off"),
             tr ("On from 3 keys, else thru") });
    combo (inputBox, tr ("Input"), idInput, { tr ("The held keys"), tr ("The fixed key") });
    juce::StringArray chains { tr ("None") };
    for (int n = 1; n <= 16; ++n)
        chains.add (trArgs ("Chain {0}", { juce::String (n) }));
    combo (chainBox, tr ("Chain"), idChain, chains);
    combo (programChangeBox, tr ("Program change"), idProgramChange, { tr ("Ignored"), tr ("Selects the sequence"), tr ("Passed on") });
    combo (orderBox, tr ("Order"), idOrder,
           { tr ("By pitch"), tr ("By pitch, descending"), tr ("As played"), tr ("As played, reversed"), tr ("By velocity"), tr ("By velocity, descending"),
             tr ("Chord, normalized"), tr ("Chord, as played") });
    combo (missingKeysBox, tr ("Missing keys"), idMissingKeys, { tr ("Not played"), tr ("Cyclic"), tr ("First key"), tr ("Last key"), tr ("Fixed key") });
    combo (missingOctaveBox, tr ("Missing octave"), idMissingOctave, { tr ("Same"), "-1", "+1" });
    combo (quantizeBox, tr ("Input quantize"), idQuantize, { tr ("None"), "1/16", "1/12", "1/8", "1/6", "1/4", "1/2", tr ("1 bar"), tr ("2 bars") });
    combo (stepBox, tr ("Step"), idStep, { "1/64", "1/48", "1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "1/4", "3/64", "3/32", "3/16", "3/8" });
    combo (restartBox, tr ("Restart on"), idRestart, { tr ("Beat"), tr ("Key"), tr ("First key"), tr ("Play") });
    combo (velocityBox, tr ("Velocity"), idVelocity, { tr ("From the lane"), tr ("From the keys"), tr ("Keys + lane") });
    combo (scaleKeyBox, tr ("Scale key"), idScaleKey, { tr ("Off"), tr ("Detect"), "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" });
    combo (scaleBox, tr ("Scale"), idScale,
           { tr ("Chromatic"), tr ("Detect"), tr ("Major"), tr ("Minor"), tr ("Harmonic minor"), tr ("Melodic minor"), tr ("Pentatonic major"),
             tr ("Pentatonic minor"), tr ("Pentatonic neutral"), tr ("Blues"), tr ("Dorian"), tr ("Phrygian"), tr ("Lydian"), tr ("Mixolydian"),
             tr ("Locrian") });
    combo (scaleModeBox, tr ("Scale mode"), idScaleMode, { tr ("All notes"), tr ("Scale steps only") });

    ui::setControlHint (chainBox, tr ("Chain: its sequences play one after the other, each for its length, then again"), false, false);
    ui::setControlHint (programChangeBox, tr ("An incoming MIDI program change: ignored, selects the sequence (0 = the first), or goes on to the instruments after it"), false, false);
    ui::setControlHint (modeBox, tr ("Mode: Thru passes the notes (transposed); the auto modes play only while enough keys are held"), false, false);
    ui::setControlHint (orderBox, tr ("Order: how the held keys are numbered N1, N2\xe2\x80\xa6"), false, false);
    ui::setControlHint (missingKeysBox, tr ("What the steps of a key that is not held play"), false, false);
    ui::setControlHint (restartBox, tr ("Where the sequence starts: on the song's beats, at each new key, at the first key, at play"), false, false);
    ui::setControlHint (scaleKeyBox, tr ("Scale key: Detect takes the held chord's root"), false, false);
    ui::setControlHint (scaleBox, tr ("Scale: the notes snap to it and the scale-step lane moves along it"), false, false);
    ui::setControlHint (quantizeBox, tr ("Input quantize: chord changes wait for this grid"), false, false);

    box (stepsKnob, tr ("Steps"), idSteps, {});
    box (gateKnob, tr ("Gate"), idGate, percent);
    box (swingKnob, tr ("Swing"), idSwing, signedText);
    box (fixedKeyKnob, tr ("Fixed key"), idFixedKey, noteText);
    box (smartBendKnob, tr ("Smart bend"), idSmartBend, signedText);
    box (transposeKnob, tr ("Transpose"), idTranspose, signedText);
    box (octaveKnob, tr ("Octave"), idOctave, signedText);
    box (randVelKnob, tr ("Rand. vel."), idRandVel, percent);
    box (randGateKnob, tr ("Rand. gate"), idRandGate, percent);
    box (randStartKnob, tr ("Rand. start"), idRandStart, percent);
    box (outLowKnob, tr ("Out low"), idOutLow, noteText);
    box (outHighKnob, tr ("Out high"), idOutHigh, noteText);

    for (int i = 0; i < 6; ++i)
    {
        auto& b = laneButtons[i];
        b.setButtonText (tr (laneNames[i]));
        b.setClickingTogglesState (false);
        b.setColour (juce::TextButton::buttonOnColourId, theme::accentDeep);
        b.onClick = [this, i] { selectLane (i); };
        ui::setControlHint (b, tr ("Edit this lane in the grid above"), false, false);
        addAndMakeVisible (b);
    }
    grid.owner = this;
    addAndMakeVisible (grid);
    for (int i = 0; i < 6; ++i)
    {
        laneRows[i].owner = this;
        laneRows[i].lane = i;
        addAndMakeVisible (laneRows[i]);
    }
}

void SequencerBody::change (std::function<void (SequencerSettings&)> f)
{
    if (! editPayload)
        return;
    editPayload ([f = std::move (f)] (std::vector<std::uint8_t>& payload)
    {
        auto s = decodeSequencer (payload).value_or (SequencerSettings());
        f (s);
        payload = encodeSequencer (s);
    });
}

void SequencerBody::setPayload (const std::vector<std::uint8_t>& payload)
{
    settings = decodeSequencer (payload).value_or (SequencerSettings());
    const int current = settings.currentProgram();
    programButton.setButtonText (padded (current, 3) + ". " + juce::String::fromUTF8 (settings.programName (current).c_str()));
    for (int i = 0; i < 4; ++i)
        pageButtons[i].setToggleState (settings.value (idPage) == i, juce::dontSendNotification);
    for (int i = 0; i < 6; ++i)
        laneButtons[i].setToggleState (i == lane, juce::dontSendNotification);
    for (auto& [button, id] : toggles)
        button->setToggleState (settings.value (id) != 0, juce::dontSendNotification);
    for (int j = 0; j < 16; ++j)
    {
        juce::String name;
        bool empty = true;
        if (j < (int) settings.chains.size())
        {
            const auto& chain = settings.chains[(size_t) j];
            name = juce::String::fromUTF8 (chain.name.data(), (int) strnlen (chain.name.data(), chain.name.size())).trim();
            empty = std::all_of (chain.sequence.begin(), chain.sequence.end(), [] (std::int8_t v) { return v < 0; });
        }
        if (name.isEmpty())
            name = trArgs ("Chain {0}", { juce::String (j + 1) });
        chainBox.changeItemText (j + 2, padded (j + 1, 2) + ". " + name + (empty ? " (" + tr ("empty") + ")" : juce::String()));
    }
    for (auto& [b, id] : combos)
        b->setSelectedItemIndex (settings.value (id) - SequencerSettings::minimum (id), juce::dontSendNotification);
    for (auto* k : knobs)
        k->repaint();
    grid.repaint();
    for (auto& r : laneRows)
        r.repaint();
    repaint();
}

void SequencerBody::stepProgram (int delta)
{
    change ([delta] (SequencerSettings& s)
    {
        const int n = std::max ((int) s.programs.size(), 1);
        s.setValue (idProgram, ((s.currentProgram() + delta) % n + n) % n);
    });
}

void SequencerBody::randomProgram()
{
    const int n = (int) settings.programs.size();
    if (n < 2)
        return;
    std::vector<int> candidates;
    const auto& first = settings.programs[0];
    for (int i = 1; i < n; ++i)
    {
        const auto& p = settings.programs[(size_t) i];
        if (p.lanes != first.lanes || p.values != first.values)
            candidates.push_back (i);
    }
    if (candidates.empty())
        return;
    const int pick = candidates[(size_t) juce::Random::getSystemRandom().nextInt ((int) candidates.size())];
    change ([pick] (SequencerSettings& s) { s.setValue (idProgram, pick); });
}

juce::PopupMenu SequencerBody::programMenu()
{
    juce::PopupMenu menu;
    const int n = (int) settings.programs.size(), current = settings.currentProgram();
    for (int g = 0; g < n; g += 16)
    {
        juce::PopupMenu group;
        for (int i = g; i < std::min (g + 16, n); ++i)
            group.addItem (padded (i, 3) + ". " + juce::String::fromUTF8 (settings.programName (i).c_str()), true, i == current,
                           [this, i] { change ([i] (SequencerSettings& s) { s.setValue (idProgram, i); }); });
        menu.addSubMenu (padded (g, 3) + "-" + padded (g | 15, 3), group, true, nullptr, current / 16 == g / 16);
    }
    return menu;
}

void SequencerBody::showProgramMenu()
{
    programMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&programButton));
}

void SequencerBody::selectLane (int l)
{
    lane = std::clamp (l, 0, 5);
    for (int i = 0; i < 6; ++i)
        laneButtons[i].setToggleState (i == lane, juce::dontSendNotification);
    grid.repaint();
    for (auto& r : laneRows)
        r.repaint();
}

void SequencerBody::storeStep (int step, int value)
{
    change ([k = storageLane (lane), step, value] (SequencerSettings& s) { s.program().lanes[(size_t) k][(size_t) step] = (std::int8_t) value; });
}

// ---- grid ----------------------------------------------------------------------------------------

int SequencerBody::Grid::stepAt (float x) const
{
    const int col = std::clamp ((16 * (int) x - 2240) / std::max (getWidth() - 140, 1), 0, 15);
    return col + 16 * std::clamp (owner->settings.value (idPage), 0, 3);
}

int SequencerBody::Grid::rowAt (float y, int rows) const
{
    return std::clamp ((rows * (int) y) / std::max (getHeight() - 18, 1), 0, rows - 1);
}

void SequencerBody::Grid::mouseDown (const juce::MouseEvent& e)
{
    lastStep = -1;
    const int l = owner->lane;
    if (! owner->valueLane (l))
    {
        pressRow = rowAt (e.position.y, owner->rowCount (l));
        const int v = const_cast<SequencerSettings&> (owner->settings).program().lanes[(size_t) owner->storageLane (l)][(size_t) stepAt (e.position.x)];
        setBits = (l == 0 || l == 2) ? ! (((v >> (6 - pressRow)) & 1) != 0) : ! (v == 5 - pressRow);
    }
    mouseDrag (e);
}

void SequencerBody::Grid::mouseDrag (const juce::MouseEvent& e)
{
    const int l = owner->lane;
    const int s = stepAt (e.position.x);
    const bool right = e.mods.isRightButtonDown();
    if (owner->valueLane (l))
    {
        int value;
        if (right)
            value = l == 1 ? 96 : 0;
        else
        {
            const int hi = owner->laneHigh (l), lo = owner->laneLow (l);
            value = std::clamp ((int) std::lround (hi - (hi - lo) * (double) e.position.y / std::max (getHeight() - 18, 1)), lo, hi);
        }
        owner->storeStep (s, value);
        return;
    }
    if (s == lastStep)
        return;
    lastStep = s;
    int value;
    if (l == 3 || l == 4)
        value = right ? (l == 3 ? 0 : 1) : 5 - pressRow;
    else if (right)
        value = l == 0 ? 0 : 8;
    else
    {
        const int bit = 1 << (6 - pressRow);
        if (owner->settings.value (l == 0 ? idPolyKeys : idPolyOctaves) != 0)
        {
            // Several rows per step: the pressed row's bit is set or cleared in the stored value.
            owner->change ([k = owner->storageLane (l), s, bit, set = setBits] (SequencerSettings& st)
            {
                auto& cell = st.program().lanes[(size_t) k][(size_t) s];
                cell = (std::int8_t) (set ? (cell | bit) : (cell & ~bit));
            });
            return;
        }
        value = bit;
    }
    owner->storeStep (s, value);
}

void SequencerBody::Grid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    const int d = wheel.deltaY > 0.0f ? 1 : -1;
    const int l = owner->lane, s = stepAt (e.position.x), k = owner->storageLane (l);
    if (l == 0 || l == 2)
        owner->change ([k, s, d] (SequencerSettings& st)
        {
            auto& cell = st.program().lanes[(size_t) k][(size_t) s];
            const int v = (std::uint8_t) cell;
            const int moved = d > 0 ? (v * 2) & 127 : v >> 1;
            if (moved != 0)
                cell = (std::int8_t) moved;
        });
    else
        owner->change ([k, s, d] (SequencerSettings& st) { st.setValue (128 + 64 * k + s, st.program().lanes[(size_t) k][(size_t) s] + d); });
}

void SequencerBody::Grid::paint (juce::Graphics& g)
{
    auto& settings = const_cast<SequencerSettings&> (owner->settings);
    const int l = owner->lane, k = owner->storageLane (l);
    const float w = (float) getWidth(), h = (float) getHeight(), cellsHeight = h - 18.0f;
    const float cw = (w - 140.0f) / 16.0f;
    const int page = std::clamp (settings.value (idPage), 0, 3), steps = settings.value (idSteps);
    const auto& lanes = settings.program().lanes;
    const bool values = owner->valueLane (l);
    const auto colour = laneColours[l];

    g.setColour (theme::darkest);
    g.fillRoundedRectangle (138.0f, -2.0f, w - 140.0f + 4.0f, cellsHeight + 4.0f, 3.0f);
    const int rows = owner->rowCount (l);
    const float rowHeight = rows > 0 ? cellsHeight / (float) rows : cellsHeight;
    const int hi = owner->laneHigh (l), lo = owner->laneLow (l);
    const auto yOf = [&] (double v) { return (float) (cellsHeight * (hi - v) / std::max (hi - lo, 1)); };

    for (int o = 0; o < 16; ++o)
    {
        const int s = 16 * page + o;
        const float f = s >= steps ? 0.35f : 1.0f;
        const float x = 140.0f + o * cw;
        g.setFont (juce::Font (11.0f));
        g.setColour (o % 4 == 0 ? theme::text : theme::textDim);
        g.drawText (juce::String (s + 1), juce::Rectangle<float> (x, cellsHeight + 3.0f, cw, 14.0f), juce::Justification::centred, false);
        const auto shade = (o & 4) != 0 ? theme::controlFill : theme::controlHover;
        const int v = lanes[(size_t) k][(size_t) s];
        const int type = std::clamp ((int) lanes[2][(size_t) s], 0, 5);
        if (values)
        {
            g.setColour (shade.withMultipliedAlpha (0.6f * f));
            g.fillRect (x + 1.0f, 0.0f, cw - 2.0f, cellsHeight);
            const float zero = lo == 0 ? cellsHeight : yOf (0.0);
            float top = std::min (zero, yOf (v)), bottom = std::max (zero, yOf (v));
            if (bottom - top < 2.0f)
                top = zero - 1.0f, bottom = zero + 1.0f;
            g.setColour (colour.withMultipliedAlpha ((type == 0 || type == 2) ? 0.4f * f : f));
            g.fillRect (x + 1.0f, top, cw - 2.0f, bottom - top);
            g.setColour (juce::Colours::white.withAlpha (f));
            const float textTop = top > 16.0f ? top - 16.0f : top;
            g.drawText (owner->stepText (l, s), juce::Rectangle<float> (x, textTop, cw, 16.0f), juce::Justification::centred, false);
            continue;
        }
        for (int r = 0; r < rows; ++r)
        {
            const juce::Rectangle<float> cell (x + 1.0f, r * rowHeight + 1.0f, cw - 2.0f, rowHeight - 2.0f);
            g.setColour (shade.withMultipliedAlpha (f));
            g.fillRect (cell);
            const bool on = (l == 0 || l == 2) ? ((v >> (6 - r)) & 1) != 0 : v == 5 - r;
            if (! on)
                continue;
            g.setColour (colour.withMultipliedAlpha (f * (l == 0 ? stepTypeBrightness[type] : 1.0f)));
            g.fillRect (cell);
            if (cw > 24.0f)
            {
                g.setColour (juce::Colours::white.withAlpha (f));
                g.drawText (l == 0 ? rowLabel (0, r) : owner->stepText (0, s), cell, juce::Justification::centred, true);
            }
        }
    }
    g.setColour (theme::textDim);
    g.setFont (juce::Font (11.0f));
    if (values)
    {
        const int middle = (lo + (hi == 127 ? 126 : hi)) / 2;
        for (int v : { hi, middle, lo })
            g.drawText (juce::String (v), juce::Rectangle<float> (0.0f, yOf (v) - 7.0f, 132.0f, 14.0f), juce::Justification::centredRight, false);
    }
    else
        for (int r = 0; r < rows; ++r)
            g.drawText (rowLabel (l, r), juce::Rectangle<float> (0.0f, r * rowHeight, 132.0f, rowHeight), juce::Justification::centredRight, false);
}

void SequencerBody::LaneRow::mouseDown (const juce::MouseEvent&) { owner->selectLane (lane); }

void SequencerBody::LaneRow::paint (juce::Graphics& g)
{
    auto& settings = const_cast<SequencerSettings&> (owner->settings);
    const int page = std::clamp (settings.value (idPage), 0, 3), steps = settings.value (idSteps);
    const float cw = (float) getWidth() / 16.0f, h = (float) getHeight();
    g.setFont (juce::Font (11.0f));
    for (int o = 0; o < 16; ++o)
    {
        const int s = 16 * page + o;
        const float dim = s >= steps ? 0.3f : 1.0f;
        const juce::Rectangle<float> cell (o * cw + 1.0f, 1.0f, cw - 2.0f, h - 2.0f);
        g.setColour (laneColours[lane].withMultipliedAlpha ((lane == owner->lane ? 1.0f : 0.75f) * dim));
        g.fillRect (cell);
        g.setColour (juce::Colours::black.withAlpha (0.8f * dim));
        g.drawText (owner->stepText (lane, s), cell, juce::Justification::centred, true);
    }
}

// ---- body ----------------------------------------------------------------------------------------

void SequencerBody::paint (juce::Graphics& g)
{
    const int w = getWidth();
    static const char* const titles[4] = { "Mode", "Input", "Arpeggiator", "Output" };
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (theme::controlFill);
        g.fillRoundedRectangle ((float) (w - 354), (float) headingTop[i], 342.0f, (float) (headingTop[i + 1] - 4 - headingTop[i]), 4.0f);
        g.setColour (theme::accent);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (upperCaseText (tr (titles[i])), w - 348, headingTop[i] + 2, 200, 16, juce::Justification::centredLeft, true);
    }
    g.setFont (juce::Font (11.0f));
    g.setColour (theme::textDim);
    for (auto& [b, id] : combos)
        g.drawText (b->getName(), b->getX(), b->getY() - 15, b->getWidth(), 14, juce::Justification::centredLeft, true);
}

void SequencerBody::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    const int a = std::max (0, W - 24), p = std::min (a, 336), gw = a - p - std::min (a - p, 14);
    const int bar = std::min (std::max (0, H - 8), 28);

    juce::Rectangle<int> top (x + 12, y + 4, gw, bar);
    previousProgramButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), 24)));
    programButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), 250)));
    nextProgramButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), 24)));
    top.removeFromLeft (std::min (top.getWidth(), 4));
    randomButton.setBounds (top.removeFromLeft (std::min (top.getWidth(), 28)));
    top.removeFromLeft (std::min (top.getWidth(), 10));
    latchToggle.setBounds (top.removeFromLeft (std::min (top.getWidth(), 70)));
    shiftLaterButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 28)));
    shiftEarlierButton.setBounds (top.removeFromRight (std::min (top.getWidth(), 28)));
    top.removeFromRight (std::min (top.getWidth(), 8));
    pageLockToggle.setBounds (top.removeFromRight (std::min (top.getWidth(), 96)));
    for (int j = 3; j >= 0; --j)
        pageButtons[j].setBounds (top.removeFromRight (std::min (top.getWidth(), 28)).reduced (1, 0));

    // Lane rows at the bottom of the grid side.
    juce::Rectangle<int> side (x + 12, y + 4 + bar, gw, std::max (0, H - 4 - (y + 4 + bar)));
    auto rowsArea = side.removeFromBottom (std::min (side.getHeight(), 144));
    const int labelWidth = std::min (gw, 140);
    juce::ToggleButton* options[6] = { &polyKeysToggle, nullptr, &polyOctavesToggle, &channelToggle, nullptr, nullptr };
    for (int i = 0; i < 6; ++i)
    {
        auto strip = rowsArea.removeFromTop (std::min (rowsArea.getHeight(), 24));
        const int stripTop = strip.getY() + 1, stripHeight = std::max (0, strip.getHeight() - 2);
        const int buttonWidth = std::max (0, std::min (labelWidth - 4, 74));
        laneButtons[i].setBounds (x + 12, stripTop, buttonWidth, stripHeight);
        if (options[i] != nullptr)
        {
            const int optionWidth = labelWidth - 82;
            options[i]->setBounds (x + 12 + buttonWidth + 2, stripTop, optionWidth >= 5 ? optionWidth : 0, stripHeight);
        }
        laneRows[i].setBounds (x + 12 + labelWidth, stripTop, std::max (0, gw - labelWidth), stripHeight);
    }
    side.removeFromTop (std::min (side.getHeight(), 8));
    side.removeFromBottom (std::min (side.getHeight(), 8));
    grid.setBounds (side);

    // The settings panel: three columns, rows 40 px apart, four sections.
    const int panelX = x + W - 346;
    const auto place = [&] (int column, int rowTop, juce::Component* c)
    {
        if (auto* b = dynamic_cast<juce::ComboBox*> (c))
            b->setBounds (panelX + 112 * column, rowTop + 15, 106, 22);
        else
            c->setBounds (panelX + 112 * column, rowTop, 106, 37);
    };
    const std::vector<std::vector<std::vector<juce::Component*>>> sections = {
        { { &modeBox, &inputBox, &velocityBox }, { &chainBox, &programChangeBox } },
        { { &orderBox, &missingKeysBox, &missingOctaveBox }, { &quantizeBox, smartBendKnob.get(), fixedKeyKnob.get() } },
        { { stepsKnob.get(), &stepBox, gateKnob.get() }, { swingKnob.get(), &restartBox, &scaleModeBox }, { &scaleKeyBox, &scaleBox } },
        { { transposeKnob.get(), octaveKnob.get(), randVelKnob.get() }, { randGateKnob.get(), randStartKnob.get(), outLowKnob.get() }, { outHighKnob.get() } },
    };
    int titleTop = y + 4;
    for (size_t si = 0; si < sections.size(); ++si)
    {
        headingTop[si] = titleTop;
        int rowTop = titleTop + 20, lastRow = rowTop;
        for (const auto& row : sections[si])
        {
            for (size_t c = 0; c < row.size(); ++c)
                place ((int) c, rowTop, row[c]);
            lastRow = rowTop;
            rowTop += 40;
        }
        titleTop = lastRow + 44;
    }
    headingTop[4] = titleTop;
}
} // namespace kelv::nfx::editor
