#include "ui/pitchedit/TonovoEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"
#include "fx/pitch/EditState.h"
#include "fx/pitch/PitchAnalysis.h"
#include "fx/pitch/PitchDetector.h"
#include "model/Song.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr std::uint32_t scaleMasks[] = { 0xFFF, 0xAB5, 0x5AD, 0x9AD, 0xAAD, 0x6AD, 0x6B5, 0x295, 0x4A9, 0x4E9 };
const char* const keyNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

const EffectSlot* slotIn (const Song& song, int insert, int slot)
{
    if (insert < 0 || slot < 0 || insert >= (int) song.mixer.size() || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return nullptr;
    return &song.mixer[(size_t) insert].effects[(size_t) slot];
}

bool editableKind (int kind) noexcept
{
    return kind == 63 || kind == 64;
}

int labelWidth (std::initializer_list<const BarSlider*> bars, int lowest, int highest)
{
    int widest = 0;
    for (const auto* bar : bars)
    {
        const auto border = bar->label.getBorderSize();
        widest = std::max (widest, bar->label.getFont().getStringWidth (bar->label.getText()) + border.getLeftAndRight() + 2);
    }
    return std::clamp (widest, lowest, highest);
}
} // namespace

void BarSlider::setup (TonovoEditor& editor, const juce::String& text, double min, double max, double step, double defaultValue,
                       const juce::String& tooltip)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (12.0f));
    label.setColour (juce::Label::textColourId, theme::textDim);
    label.setJustificationType (juce::Justification::centredLeft);
    slider.setRange (min, max, step);
    slider.setDoubleClickReturnValue (true, defaultValue);
    slider.setValue (defaultValue, juce::dontSendNotification);
    slider.setWantsKeyboardFocus (false);
    slider.setColour (juce::Slider::trackColourId, theme::accentDeep);
    slider.setColour (juce::Slider::textBoxOutlineColourId, theme::outline);
    label.setTooltip (tooltip);
    slider.setTooltip (tooltip);
    editor.addAndMakeVisible (label);
    editor.addAndMakeVisible (slider);
}

TonovoEditor::TonovoEditor (AudioEngine& e, int insertIndex, int slotIndex)
    : editsFolder (juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Tavlen").getChildFile ("Edits")),
      engine (e), insert (insertIndex), slot (slotIndex)
{
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &loadButton, "Load sample..." }, { &analyseButton, "Analyse" },   { &cutButton, "Cut" },
        { &snapAllButton, "Snap all to notes" }, { &resetButton, "Reset edits" }, { &previewButton, "Preview" },
        { &saveWavButton, "Save as WAV..." }, { &scoreButton, "Score" },     { &lengthButton, "Length..." },
        { &snapButton, "Snap" },              { &sendButton, "Send to Playlist" },
    };
    for (auto [button, text] : buttons)
    {
        button->setButtonText (tr (text));
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
    cutButton.setClickingTogglesState (true);
    cutButton.setColour (juce::TextButton::buttonOnColourId, theme::accent);
    snapButton.setColour (juce::TextButton::buttonOnColourId, theme::accent);
    syncToggle.setButtonText (tr ("Play with the song"));
    addAndMakeVisible (syncToggle);
    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setColour (juce::Label::textColourId, theme::textDim);
    noteHeader.setFont (juce::Font (12.0f, juce::Font::bold));
    noteHeader.setColour (juce::Label::textColourId, theme::text);
    addAndMakeVisible (statusLabel);
    addAndMakeVisible (noteHeader);

    loadButton.setTooltip (tr ("Choose the audio file to edit (WAV, AIFF, FLAC, OGG, MP3)"));
    analyseButton.setTooltip (tr ("Find the notes of the sample again (discards the note edits)"));
    cutButton.setTooltip (tr ("Cut mode (C): click a note to slice it there; Ctrl+click a note to glue it to the one before"));
    scoreButton.setTooltip (tr ("The notes as a score: send them to a channel's piano roll, or save them as a MIDI file"));
    snapButton.setTooltip (tr ("Snap to grid: moved notes (Ctrl+drag) and warp markers land on the song's beat grid"));
    sendButton.setTooltip (tr ("Send to the Playlist as an audio clip"));
    syncToggle.setTooltip (tr ("Slave to host playback: while the song plays, the edited sample plays from the song's start"));

    loadButton.onClick = [this] { chooseSample(); };
    analyseButton.onClick = [this] { analyseAgain(); };
    cutButton.onClick = [this] { updateStatus(); };
    snapAllButton.onClick = [this] { snapAllToNotes(); };
    resetButton.onClick = [this] { resetEdits(); };
    previewButton.onClick = [this] { togglePreview(); };
    saveWavButton.onClick = [this] { saveWav(); };
    scoreButton.onClick = [this] { showScoreMenu(); };
    lengthButton.onClick = [this] { showLengthMenu(); };
    snapButton.onClick = [this] { showSnapMenu(); };
    sendButton.onClick = [this] { sendToPlaylist(); };
    syncToggle.onClick = [this] {
        const float value = syncToggle.getToggleState() ? 1.0f : 0.0f;
        editSlot ([value] (EffectSlot& s) { s.params[0] = value; });
    };

    centerSlider.setup (*this, tr ("Center"), 0, 100, 1, 0, tr ("Pulls the notes toward their semitone: 0 % as sung, 100 % exactly on it"));
    variationSlider.setup (*this, tr ("Variation"), 0, 100, 1, 100, tr ("The notes' vibrato and pitch drift: 100 % as sung, 0 % flat"));
    transitionSlider.setup (*this, tr ("Transition"), 0, 200, 1, 100,
                            tr ("How long the pitch takes to move from one note to the next (100 % = as analysed)"));
    for (auto* bar : { &centerSlider, &variationSlider, &transitionSlider })
        bar->slider.setTextValueSuffix (" %");
    const auto globalTargets = [this] {
        return selection.empty() ? std::vector<int> {} : std::vector<int> (selection.begin(), selection.end());
    };
    hookSlider (centerSlider, [this, globalTargets] (double v) { model.setCenter (v / 100.0, globalTargets()); });
    hookSlider (variationSlider, [this, globalTargets] (double v) { model.setVariation (v / 100.0, globalTargets()); });
    hookSlider (transitionSlider, [this, globalTargets] (double v) { model.setTransition (v / 100.0, globalTargets()); });

    for (int i = 0; i < 12; ++i)
        keyBox.addItem (keyNames[i], i + 1);
    const char* const scaleNames[] = { "Chromatic",     "Major",  "Minor",      "Harmonic minor",   "Melodic minor",
                                       "Dorian",        "Mixolydian", "Major pentatonic", "Minor pentatonic", "Blues" };
    for (int i = 0; i < 10; ++i)
        scaleBox.addItem (tr (scaleNames[i]), i + 1);
    keyBox.setSelectedId (1, juce::dontSendNotification);
    scaleBox.setSelectedId (1, juce::dontSendNotification);
    keyBox.setTooltip (tr ("The key of the scale the notes snap to"));
    scaleBox.setTooltip (tr ("Snap to scale: notes move only to the notes of this scale (Chromatic = every semitone)"));
    for (auto* box : { &keyBox, &scaleBox })
    {
        box->setWantsKeyboardFocus (false);
        addAndMakeVisible (*box);
    }

    struct NoteBar
    {
        BarSlider* bar;
        const char* text;
        double min, max, step, def;
        const char* suffix;
        const char* tip;
    };
    const NoteBar noteBars[] = {
        { &pitchSlider, "Pitch", -24, 24, 0.01, 0, " st", "The note's pitch change in semitones (Alt+drag a note does the same)" },
        { &formantSlider, "Formant", -12, 12, 0.1, 0, " st", "Moves the voice's formants (its apparent size, age or sex) without changing the pitch" },
        { &volumeSlider, "Volume", -24, 12, 0.1, 0, " dB", "The note's level in dB" },
        { &noteVariationSlider, "Variation", 0, 100, 1, 100, " %", "This note's vibrato and pitch drift: 100 % as sung, 0 % flat" },
        { &rampInSlider, "Ramp in", -12, 12, 0.05, 0, " st", "Starts the note this many semitones off and glides to it over the transition time" },
        { &rampOutSlider, "Ramp out", -12, 12, 0.05, 0, " st", "Glides the note's end this many semitones away over the transition time" },
        { &vibratoRateSlider, "Vibrato rate", 0, 12, 0.05, 0, " Hz", "An added vibrato's speed in Hz (0 = none)" },
        { &vibratoStartSlider, "Vibrato start", 0, 2, 0.01, 0, " st", "The added vibrato's depth at the note's start, in semitones" },
        { &vibratoEndSlider, "Vibrato end", 0, 2, 0.01, 0, " st", "The added vibrato's depth at the note's end, in semitones" },
        { &tremoloSlider, "Tremolo", 0, 100, 1, 0, " %", "A volume wobble in step with the added vibrato" },
    };
    for (const auto& b : noteBars)
    {
        b.bar->setup (*this, tr (b.text), b.min, b.max, b.step, b.def, tr (b.tip));
        b.bar->slider.setTextValueSuffix (b.suffix);
    }
    hookNoteSlider (pitchSlider, [] (tonovofx::Note& n, double v) { n.pitchOffset = v; });
    hookNoteSlider (formantSlider, [] (tonovofx::Note& n, double v) { n.formant = std::pow (2.0, v / 12.0); });
    hookNoteSlider (volumeSlider, [] (tonovofx::Note& n, double v) { n.volume = std::pow (10.0, v / 20.0); });
    hookNoteSlider (noteVariationSlider, [] (tonovofx::Note& n, double v) { n.variation = v / 100.0; });
    hookNoteSlider (rampInSlider, [] (tonovofx::Note& n, double v) { n.rampIn = v; });
    hookNoteSlider (rampOutSlider, [] (tonovofx::Note& n, double v) { n.rampOut = v; });
    hookNoteSlider (vibratoRateSlider, [] (tonovofx::Note& n, double v) { n.vibratoPeriod = v > 0.0 ? 1.0 / v : 0.0; });
    hookNoteSlider (vibratoStartSlider, [] (tonovofx::Note& n, double v) { n.vibratoStart = v; });
    hookNoteSlider (vibratoEndSlider, [] (tonovofx::Note& n, double v) { n.vibratoEnd = v; });
    hookNoteSlider (tremoloSlider, [] (tonovofx::Note& n, double v) { n.tremolo = v / 100.0; });

    setWantsKeyboardFocus (true);
    engine.addChangeListener (this);
    reloadFromSong();
    startTimerHz (30);
    setSize (1040, 520);
}

TonovoEditor::~TonovoEditor()
{
    engine.removeChangeListener (this);
    if (previewing)
        engine.playPreview ({}, false, 0.8f, false);
}

//==============================================================================
bool TonovoEditor::slotUsable() const
{
    const auto* s = slotIn (engine.getSong(), insert, slot);
    return s != nullptr && editableKind (s->kind);
}

void TonovoEditor::editSlot (std::function<void (EffectSlot&)> change)
{
    engine.edit ([in = insert, sl = slot, change] (Song& song) {
        if (in < 0 || sl < 0 || in >= (int) song.mixer.size() || sl >= (int) song.mixer[(size_t) in].effects.size())
            return;
        auto& s = song.mixer[(size_t) in].effects[(size_t) sl];
        if (editableKind (s.kind))
            change (s);
    }, true);
}

void TonovoEditor::warn (const juce::String& title, const juce::String& text) const
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, text);
}

void TonovoEditor::buildPeaksAndCurve()
{
    const auto frames = sample->frames();
    const float* l = sample->channelData (0);
    const float* r = sample->isStereo() ? sample->channelData (1) : nullptr;
    for (std::int64_t b = 0; b < frames && l != nullptr; b += 256)
    {
        float m = 0.0f;
        for (std::int64_t i = b, e = std::min (frames, b + 256); i < e; ++i)
            m = std::max ({ m, std::abs (l[i]), r != nullptr ? std::abs (r[i]) : 0.0f });
        peaks.push_back (m);
    }
    if (kind != 63 || l == nullptr || frames <= 0)
        return;
    std::vector<float> mono (l, l + frames);
    if (r != nullptr)
        for (std::int64_t i = 0; i < frames; ++i)
            mono[(size_t) i] = 0.5f * (l[i] + r[i]);
    hop = std::max (64, (int) std::lround (sample->sampleRate * 256.0 / 44100.0));
    const auto track = pitch::detectPitchTrack (mono.data(), (int) frames, sample->sampleRate, hop, 60.0, 1000.0, 0.15f);
    pitchCurve.reserve (track.size());
    for (const auto& f : track)
        pitchCurve.push_back (f.frequency > 0.0 ? pitch::frequencyToNote (f.frequency, 440.0) : -1.0);
}

void TonovoEditor::reloadFromSong()
{
    const auto* s = slotIn (engine.getSong(), insert, slot);
    if (s == nullptr || ! editableKind (s->kind))
    {
        sample.reset();
        updateStatus();
        repaint();
        return;
    }
    kind = s->kind;
    syncToggle.setToggleState (s->params[0] >= 0.5f, juce::dontSendNotification);
    stateBytes = s->state;
    const auto path = juce::String::fromUTF8 (s->sample.c_str());
    if (path != samplePath || sample == nullptr)
    {
        samplePath = path;
        sample = path.isEmpty() ? nullptr : loadSample (engine.getFormats(), path);
        peaks.clear();
        pitchCurve.clear();
        zoom = 1.0;
        scrollStart = 0.0;
        if (sample != nullptr)
            buildPeaksAndCurve();
    }
    if (kind == 63)
    {
        if (sample == nullptr)
            model = {};
        else if (auto loaded = tonovofx::loadEditModel (stateBytes))
            model = std::move (*loaded);
        else
        {
            model = tonovofx::analyse (*sample);
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TonovoEditor> (this)] {
                if (safe != nullptr)
                    safe->commit();
            });
        }
    }
    else
    {
        auto loaded = tonovofx::loadWarpModel (stateBytes);
        warp.markers = loaded ? loaded->markers : std::vector<tonovofx::WarpMarker> {};
        warp.length = sample != nullptr ? sample->frames() : 0;
    }
    selectionChanged();
    updateStatus();
    repaint();
}

void TonovoEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto* s = slotIn (engine.getSong(), insert, slot);
    if (s != nullptr && editableKind (s->kind) && juce::String::fromUTF8 (s->sample.c_str()) == samplePath && s->state == stateBytes
        && s->kind == kind)
    {
        syncToggle.setToggleState (s->params[0] >= 0.5f, juce::dontSendNotification);
        return;
    }
    reloadFromSong();
}

void TonovoEditor::timerCallback()
{
    if (! previewing)
        return;
    if (engine.previewPosition() < 0.0)
    {
        if (++previewIdleTicks >= 16)
        {
            previewing = false;
            previewIdleTicks = 0;
            updateStatus();
        }
    }
    else
        previewIdleTicks = 0;
    repaint (plotArea());
}

bool TonovoEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return slotUsable() && files.size() == 1 && isAudioFile (juce::File (files[0]));
}

void TonovoEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
        useSample (juce::File (files[0]));
}

//==============================================================================
void TonovoEditor::commit()
{
    stateBytes = zizidar() ? tonovofx::encodeWarpState (warp) : tonovofx::encodeEditState (model);
    editSlot ([bytes = stateBytes] (EffectSlot& s) { s.state = bytes; });
    if (previewing)
        startPreview();
    updateStatus();
    repaint();
}

void TonovoEditor::hookSlider (BarSlider& bar, std::function<void (double)> apply)
{
    auto* s = &bar.slider;
    s->onValueChange = [this, s, apply] {
        if (syncingControls || sample == nullptr || zizidar())
            return;
        apply (s->getValue());
        if (s->isMouseButtonDown())
            repaint();
        else
            commit();
    };
    s->onDragEnd = [this] {
        if (! syncingControls)
            commit();
    };
}

void TonovoEditor::hookNoteSlider (BarSlider& bar, std::function<void (tonovofx::Note&, double)> apply)
{
    hookSlider (bar, [this, apply] (double v) {
        for (int i : selectedNotes())
            if (i >= 0 && i < (int) model.notes.size())
                apply (model.notes[(size_t) i], v);
        model.refresh();
    });
}

std::vector<int> TonovoEditor::selectedNotes() const
{
    std::vector<int> out (selection.begin(), selection.end());
    if (out.empty())
        for (int i = 0; i < (int) model.notes.size(); ++i)
            out.push_back (i);
    return out;
}

bool TonovoEditor::anySelectedOn() const
{
    for (int i : selection)
        if (i >= 0 && i < (int) model.notes.size() && model.notes[(size_t) i].on)
            return true;
    return false;
}

int TonovoEditor::snapKey() const
{
    return std::max (keyBox.getSelectedId(), 1) - 1;
}

std::uint32_t TonovoEditor::snapMask() const
{
    return scaleMasks[std::clamp (scaleBox.getSelectedId(), 1, 10) - 1];
}

void TonovoEditor::analyseAgain()
{
    if (sample == nullptr || zizidar())
        return;
    model = tonovofx::analyse (*sample);
    selection.clear();
    selectionChanged();
    commit();
}

void TonovoEditor::snapAllToNotes()
{
    model.snapToScale (snapKey(), snapMask(), {});
    commit();
}

namespace
{
void resetNote (tonovofx::Note& n)
{
    n.pitchOffset = 0.0;
    n.start = n.origStart;
    n.end = n.origEnd;
    n.on = true;
    n.variation = n.volume = n.formant = 1.0;
    n.vibratoPeriod = n.vibratoStart = n.vibratoEnd = n.tremolo = n.rampIn = n.rampOut = 0.0;
    n.transitionIn = n.baseTransitionIn;
    n.transitionOut = n.baseTransitionOut;
}

double medianVoicedPitch (void* context, std::int64_t from, std::int64_t to)
{
    const auto& [curve, hop] = *static_cast<std::pair<const std::vector<double>*, int>*> (context);
    std::vector<double> voiced;
    for (auto k = std::max<std::int64_t> (from / hop, 0), e = std::min<std::int64_t> (to / hop + 1, (std::int64_t) curve->size()); k < e; ++k)
        if ((*curve)[(size_t) k] > 0.0)
            voiced.push_back ((*curve)[(size_t) k]);
    if (voiced.empty())
        return 0.0;
    std::nth_element (voiced.begin(), voiced.begin() + (std::ptrdiff_t) (voiced.size() / 2), voiced.end());
    return voiced[voiced.size() / 2];
}
} // namespace

void TonovoEditor::resetEdits()
{
    if (zizidar())
        warp.markers.clear();
    else
    {
        for (auto& n : model.notes)
        {
            resetNote (n);
            n.stretch = 1.0;
            n.fadeInLength = n.fadeOutLength = 0.0;
            n.fadeInGain = n.fadeOutGain = 1.0;
        }
        model.formant = 1.0;
        model.center = 0.0;
        model.variation = 1.0;
        model.transition = 1.0;
        model.refresh();
    }
    commit();
}

bool TonovoEditor::sliceNoteAt (int note, float x)
{
    const auto at = (std::int64_t) std::llround (xToTime (x));
    std::pair<const std::vector<double>*, int> context { &pitchCurve, hop };
    if (! model.splitNote (note, at, medianVoicedPitch, &context))
        return false;
    selection = { note + 1 };
    selectionChanged();
    commit();
    return true;
}

juce::PopupMenu TonovoEditor::buildNoteMenu (int note, float x)
{
    juce::PopupMenu menu;
    if (note < 0 || note >= (int) model.notes.size())
        return menu;
    const bool wasOn = model.notes[(size_t) note].on;
    juce::Component::SafePointer<TonovoEditor> safe (this);
    const auto onTargets = [safe] (std::function<void (tonovofx::Note&)> fn) {
        return [safe, fn] {
            if (safe == nullptr)
                return;
            auto& m = safe->model;
            for (int i : safe->selectedNotes())
                if (i >= 0 && i < (int) m.notes.size())
                    fn (m.notes[(size_t) i]);
            m.refresh();
            safe->commit();
        };
    };
    menu.addItem (tr ("Snap to the nearest note"), onTargets ([key = snapKey(), mask = snapMask()] (tonovofx::Note& n) {
                      if (n.pitch > 0.0)
                          n.pitchOffset = tonovofx::nearestScalePitch (n.pitch + n.pitchOffset, key, mask) - n.pitch;
                  }));
    menu.addItem (tr ("Reset this note"), onTargets (resetNote));
    menu.addItem (wasOn ? tr ("Mute") : tr ("Unmute"), onTargets ([wasOn] (tonovofx::Note& n) { n.on = ! wasOn; }));
    menu.addItem (tr ("Slice here"), ! zizidar(), false, [safe, note, x] {
        if (safe != nullptr)
            safe->sliceNoteAt (note, x);
    });
    menu.addItem (tr ("Glue to the note before"), note > 0, false, [safe, note] {
        if (safe != nullptr && safe->model.glueNote (note))
        {
            safe->selection = { note - 1 };
            safe->selectionChanged();
            safe->commit();
        }
    });
    juce::PopupMenu volume;
    const double level = 20.0 * std::log10 (std::max (model.notes[(size_t) note].volume, 0.000001));
    for (double db : { 6.0, 3.0, 0.0, -3.0, -6.0, -12.0 })
    {
        const auto text = (db > 0.0 ? "+" : "") + juce::String ((int) db) + " dB";
        volume.addItem (text, true, std::abs (level - db) <= 0.1,
                        onTargets ([gain = std::pow (10.0, db / 20.0)] (tonovofx::Note& n) { n.volume = gain; }));
    }
    menu.addSubMenu (tr ("Volume"), volume);
    return menu;
}

void TonovoEditor::showNoteMenu (int note)
{
    const auto x = getMouseXYRelative().toFloat().x;
    buildNoteMenu (note, x).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

juce::PopupMenu TonovoEditor::buildSnapMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Snap to grid"));
    const std::pair<const char*, int> items[] = { { "Beat", 1 },     { "1/2 beat", 2 }, { "1/3 beat", 3 }, { "1/4 beat", 4 },
                                                  { "1/6 beat", 6 }, { "1/8 beat", 8 }, { "Off", 0 } };
    juce::Component::SafePointer<TonovoEditor> safe (this);
    for (auto [text, value] : items)
        menu.addItem (tr (text), true, value == snapDivision, [safe, value = value] {
            if (safe == nullptr)
                return;
            safe->snapDivision = value;
            safe->snapButton.setToggleState (value > 0, juce::dontSendNotification);
        });
    return menu;
}

void TonovoEditor::showSnapMenu()
{
    buildSnapMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&snapButton));
}

//==============================================================================
void TonovoEditor::selectionChanged()
{
    for (auto it = selection.begin(); it != selection.end();)
        it = (*it < 0 || *it >= (int) model.notes.size()) ? selection.erase (it) : std::next (it);
    updateNoteHeader();
    repaint();
}

void TonovoEditor::updateStatus()
{
    const bool tonovo = ! zizidar();
    const bool usable = slotUsable();
    const bool ready = usable && sample != nullptr;
    for (auto* b : { &analyseButton, &cutButton, &snapAllButton, &scoreButton })
        b->setVisible (tonovo);
    lengthButton.setVisible (! tonovo);
    for (auto* b : { &analyseButton, &cutButton, &snapAllButton, &resetButton, &previewButton, &saveWavButton, &scoreButton,
                     &lengthButton, &sendButton })
        b->setEnabled (ready);
    loadButton.setEnabled (usable);
    syncToggle.setEnabled (usable);
    previewButton.setButtonText (previewing ? tr ("Stop") : tr ("Preview"));
    juce::String status;
    if (sample != nullptr)
    {
        status = juce::File (samplePath).getFileName() + juce::String::fromUTF8 ("  \xc2\xb7  ")
                 + juce::String ((double) sample->frames() / sample->sampleRate, 2) + juce::String::fromUTF8 (" s  \xc2\xb7  ");
        if (! tonovo)
            status += trArgs ("{0} warp markers. Double-click: add a marker, drag it to move that point, right-click: remove",
                              { juce::String ((int) warp.markers.size()) });
        else if (cutButton.getToggleState())
            status += trArgs ("{0} notes. Cut mode: click a note to slice it, Ctrl+click to glue it to the one before (C: leave)",
                              { juce::String ((int) model.notes.size()) });
        else
            status += trArgs ("{0} notes. Drag: pitch (Alt: free), Ctrl+drag: time, Shift+click / drag on empty space: select, "
                              "ruler: set pitch, right-click: menu",
                              { juce::String ((int) model.notes.size()) });
    }
    statusLabel.setText (status, juce::dontSendNotification);
    updateNoteHeader();
    resized();
}

void TonovoEditor::updateNoteHeader()
{
    const bool was = syncingControls;
    syncingControls = true;
    const bool tonovo = ! zizidar();
    const bool withSample = tonovo && sample != nullptr;
    for (auto* bar : { &centerSlider, &variationSlider, &transitionSlider })
    {
        bar->label.setVisible (tonovo);
        bar->slider.setVisible (tonovo);
    }
    keyBox.setVisible (tonovo);
    scaleBox.setVisible (tonovo);
    noteHeader.setVisible (withSample);
    BarSlider* noteBars[] = { &pitchSlider,  &formantSlider,     &volumeSlider,       &noteVariationSlider, &rampInSlider,
                              &rampOutSlider, &vibratoRateSlider, &vibratoStartSlider, &vibratoEndSlider,    &tremoloSlider };
    for (auto* bar : noteBars)
    {
        bar->label.setVisible (withSample);
        bar->slider.setVisible (withSample);
        bar->label.setEnabled (withSample && ! selection.empty());
        bar->slider.setEnabled (withSample && ! selection.empty());
    }
    centerSlider.slider.setValue (model.center * 100.0, juce::dontSendNotification);
    variationSlider.slider.setValue (model.variation * 100.0, juce::dontSendNotification);
    transitionSlider.slider.setValue (model.transition * 100.0, juce::dontSendNotification);
    if (selection.empty())
        noteHeader.setText (tr ("Note: select one or more notes"), juce::dontSendNotification);
    else if (selection.size() == 1)
        noteHeader.setText (trArgs ("Note {0}", { juce::String (*selection.begin() + 1) }), juce::dontSendNotification);
    else
        noteHeader.setText (trArgs ("{0} notes selected", { juce::String ((int) selection.size()) }), juce::dontSendNotification);
    const auto first = std::find_if (selection.begin(), selection.end(), [this] (int i) { return i >= 0 && i < (int) model.notes.size(); });
    if (withSample && first != selection.end())
    {
        const auto& n = model.notes[(size_t) *first];
        const auto set = [] (BarSlider& b, double v) { b.slider.setValue (v, juce::dontSendNotification); };
        set (pitchSlider, n.pitchOffset);
        set (formantSlider, 12.0 * std::log2 (std::max (n.formant, 0.000001)));
        set (volumeSlider, 20.0 * std::log10 (std::max (n.volume, 0.000001)));
        set (noteVariationSlider, n.variation * 100.0);
        set (rampInSlider, n.rampIn);
        set (rampOutSlider, n.rampOut);
        set (vibratoRateSlider, n.vibratoPeriod > 0.0 ? 1.0 / n.vibratoPeriod : 0.0);
        set (vibratoStartSlider, n.vibratoStart);
        set (vibratoEndSlider, n.vibratoEnd);
        set (tremoloSlider, n.tremolo * 100.0);
    }
    syncingControls = was;
}

void TonovoEditor::resized()
{
    const auto b = getLocalBounds();
    const int X = b.getX(), Y = b.getY(), W = b.getWidth(), H = b.getHeight();
    const int innerW = std::max (W - 16, 0), innerH = std::max (H - 16, 0);
    const int r1 = std::min (innerH, 26);
    int x = X + 8, rem = innerW;
    for (auto* button : { &loadButton, &analyseButton, &cutButton, &snapAllButton, &lengthButton, &resetButton, &previewButton,
                          &saveWavButton, &sendButton, &scoreButton, &snapButton })
    {
        if (! button->isVisible())
            continue;
        const int best = button->getBestWidthForHeight (26);
        const int w = std::min (best < 47 ? 60 : best + 14, rem);
        button->setBounds (x, Y + 8, w, r1);
        rem -= w;
        const int gap = std::min (rem, 4);
        x += w + gap;
        rem -= gap;
    }
    const int toggleW = std::min (rem, 170);
    syncToggle.setBounds (x + rem - toggleW, Y + 8, toggleW, r1);
    const int gap1 = std::min (innerH - r1, 4);
    int top = Y + 8 + r1 + gap1;
    int hRem = innerH - r1 - gap1;
    BarSlider* globals[] = { &centerSlider, &variationSlider, &transitionSlider };
    BarSlider* noteBars[] = { &pitchSlider,  &formantSlider,     &volumeSlider,       &noteVariationSlider, &rampInSlider,
                              &rampOutSlider, &vibratoRateSlider, &vibratoStartSlider, &vibratoEndSlider,    &tremoloSlider };
    if (! zizidar())
    {
        const int r2 = std::min (hRem, 24);
        const int lw = labelWidth ({ globals[0], globals[1], globals[2] }, 64, 120);
        const int u = (innerW - 260) / 3;
        int gx = X + 8, rest = innerW;
        for (int i = 0; i < 3; ++i)
        {
            if (i > 0)
            {
                const int a = std::min (rest, 8);
                gx += a;
                rest -= a;
            }
            const int v = std::max (std::min ({ u, rest, 230 }), 0);
            const int l = std::min (v, lw);
            globals[i]->label.setBounds (gx, top, l, r2);
            globals[i]->slider.setBounds (gx + l, top, v - l, r2);
            gx += v;
            rest -= v;
        }
        for (int i = 0; i < 2; ++i)
        {
            const int a = std::min (rest, 8);
            gx += a;
            rest -= a;
        }
        const int kw = std::min (rest, 64);
        keyBox.setBounds (gx, top, kw, r2);
        gx += kw;
        rest -= kw;
        const int a = std::min (rest, 4);
        gx += a;
        rest -= a;
        scaleBox.setBounds (gx, top, std::min (rest, 160), r2);
        hRem -= r2;
        const int gap2 = std::min (hRem, 4);
        hRem -= gap2;
        top += r2 + gap2;
    }
    else
    {
        for (auto* bar : globals)
        {
            bar->label.setBounds ({});
            bar->slider.setBounds ({});
        }
        keyBox.setBounds ({});
        scaleBox.setBounds ({});
    }
    const int statusH = std::min (hRem, 18);
    statusLabel.setBounds (X + 8, top + hRem - statusH, innerW, statusH);
    if (! zizidar())
    {
        const int outer = std::min (innerW, 250);
        const int x0 = X + 8 + innerW - outer + 6, y0 = Y + 72;
        const int cw = std::max (outer - 12, 0), ch = std::max (H - 108, 0);
        noteHeader.setBounds (x0, y0, cw, std::min (ch, 20));
        int left = ch - std::min (ch, 20);
        int y = y0 + std::min (ch, 20);
        const int la = std::min (cw, labelWidth ({ noteBars[0], noteBars[1], noteBars[2], noteBars[3], noteBars[4], noteBars[5],
                                                   noteBars[6], noteBars[7], noteBars[8], noteBars[9] },
                                                 92, 130));
        for (auto* bar : noteBars)
        {
            const int rowH = std::min (left, 22);
            bar->label.setBounds (x0, y, la, rowH);
            bar->slider.setBounds (x0 + la, y, cw - la, rowH);
            left -= rowH;
            y += rowH;
            const int g = std::min (left, 3);
            left -= g;
            y += g;
        }
    }
    else
    {
        noteHeader.setBounds ({});
        for (auto* bar : noteBars)
        {
            bar->label.setBounds ({});
            bar->slider.setBounds ({});
        }
    }
}
} // namespace kelv
