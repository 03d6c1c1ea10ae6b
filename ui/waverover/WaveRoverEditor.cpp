#include "ui/waverover/WaveRoverEditor.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "engine/DoRodiveAccess.h"
#include "io/drp/DrPathVariables.h"
#include "model/Song.h"
#include "ui/theme/SkinPaint.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FileChoosers.h"
#include "ui/widgets/Hints.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
const waverov::Patch& defaultPatchOnce()
{
    static const waverov::Patch patch = waverov::makeDefaultPatch();
    return patch;
}

bool samePoints (const std::vector<waverov::CurvePoint>& a, const std::vector<waverov::CurvePoint>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].type != b[i].type)
            return false;
    return true;
}

/** Takes min(remaining, size) from the top of the area, never below zero. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int size) { return area.removeFromTop (std::clamp (size, 0, area.getHeight())); }
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int size) { return area.removeFromLeft (std::clamp (size, 0, area.getWidth())); }
juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int size) { return area.removeFromRight (std::clamp (size, 0, area.getWidth())); }
juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int size) { return area.removeFromBottom (std::clamp (size, 0, area.getHeight())); }
} // namespace

WaveRoverEditor::WaveRoverEditor (AudioEngine& engineToUse, Resolver resolverToUse, int indexIn)
    : engine (engineToUse), resolver (std::move (resolverToUse)), index (indexIn)
{
    state.key = 60;
    state.patches.assign (waverov::patchCount, waverov::Patch {});

    const auto addButton = [this] (juce::TextButton& button, const char* text, const char* hint, std::function<void()> action) {
        button.setButtonText (tr (text));
        button.setColour (juce::TextButton::buttonOnColourId, theme::accent);
        ui::setControlHint (button, tr (hint), false, false);
        button.onClick = std::move (action);
        addAndMakeVisible (button);
    };
    addButton (loadButton, "Load sample...", "The sample the curves travel through (or drop a sample here)", [this] { chooseSample(); });
    addButton (presetsButton, "Presets", "DO Rodive's Vora Zerezediv presets: the curves of this key", [this] { presetMenu(); });
    addButton (keyButton, "Key", "Copy or reset this key's patch", [this] { keyMenu(); });
    addButton (positionButton, "Position", "Edit the position curve: where the note is in the sample over its time", [this] {
        curveView.showVolume = false;
        curveView.repaint();
    });
    addButton (volumeButton, "Volume", "Edit the volume curve", [this] {
        curveView.showVolume = true;
        curveView.repaint();
    });
    for (auto* b : { &positionButton, &volumeButton })
    {
        b->setRadioGroupId (1);
        b->setClickingTogglesState (true);
    }
    positionButton.setToggleState (true, juce::dontSendNotification);

    speedModeBox.addItem (tr ("Tempo based spline"), 1);
    speedModeBox.addItem (tr ("Absolute speed based spline"), 2);
    ui::setControlHint (speedModeBox, tr ("Speed mode: the curve lasts a number of beats, or plays the sample at a speed factor"), false, false);
    speedModeBox.onChange = [this] { setSpeedMode (speedModeBox.getSelectedId()); };
    addAndMakeVisible (speedModeBox);

    sampleLabel.setFont (13.0f);
    sampleLabel.setColour (juce::Label::textColourId, theme::text);
    keyLabel.setFont (13.0f);
    keyLabel.setColour (juce::Label::textColourId, theme::accent);
    keyLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (sampleLabel);
    addAndMakeVisible (keyLabel);

    speedBeatsKnob = makeKnob ("Speed (beats the curve lasts)", "Speed", 0.125, 8.0, 4.0,
                               [] (double v) { return juce::String (v, 3) + " " + tr ("beats"); }, &waverov::Patch::speedBeats);
    speedFactorKnob = makeKnob ("Speed (factor of the sample's own speed)", "Speed", 0.25, 4.0, 1.0,
                                [] (double v) { return juce::String (v, 2) + "x"; }, &waverov::Patch::speedFactor);
    const auto ms = [] (double v) { return juce::String (v, 1) + " ms"; };
    const auto percent = [] (double v) { return juce::String (100.0 * v, 1) + "%"; };
    attackKnob = makeKnob ("Attack", "Attack", 1.0, 500.0, 1.0, ms, &waverov::Patch::attack);
    releaseKnob = makeKnob ("Release", "Release", 1.0, 1000.0, 1.0, ms, &waverov::Patch::release);
    startKnob = makeKnob ("Start (the sample's part the curve spans)", "Start", 0.0, 1.0, 0.0, percent, &waverov::Patch::start);
    endKnob = makeKnob ("End (the sample's part the curve spans)", "End", 0.0, 1.0, 1.0, percent, &waverov::Patch::end);

    curveView.getPatch = [this] { return &currentPatch(); };
    curveView.onChange = [this] { commit (true); };
    ui::setControlHint (curveView, tr ("Drag a point; double click adds or removes a point; right click: segment type"), false, false);
    addAndMakeVisible (curveView);

    keyStrip.getKey = [this] { return state.key; };
    keyStrip.isEdited = [this] (int key) { return isEdited (key); };
    keyStrip.onKey = [this] (int key) {
        state.key = key;
        commit (false);
    };
    ui::setControlHint (keyStrip, tr ("The key whose patch is shown: each key plays its own curves"), false, false);
    addAndMakeVisible (keyStrip);

    engine.addChangeListener (this);
    refresh();
    setSize (760, 470);
}

WaveRoverEditor::~WaveRoverEditor() { engine.removeChangeListener (this); }

std::unique_ptr<ctlui::Knob> WaveRoverEditor::makeKnob (const char* name, const char* label, double min, double max, double defaultValue,
                                                        std::function<juce::String (double)> toText, float waverov::Patch::*field)
{
    ui::ValueSpec spec;
    spec.name = tr (name);
    spec.min = min;
    spec.max = max;
    spec.defaultValue = defaultValue;
    spec.interval = 0.0;
    spec.dragPixels = 150.0;
    spec.wheelStep = 0.0;
    spec.toText = std::move (toText);
    auto knob = std::make_unique<ctlui::Knob> (
        &engine, spec, [this, field] { return (double) (currentPatch().*field); },
        [this, field] (double v) {
            auto& patch = currentPatch();
            patch.*field = (float) v;
            patch.rebuild();
            commit (true);
        });
    knob->label = tr (label);
    addAndMakeVisible (*knob);
    return knob;
}

waverov::Patch& WaveRoverEditor::currentPatch()
{
    if (state.patches.size() < (size_t) waverov::patchCount)
        state.patches.resize (waverov::patchCount);
    return state.patches[(size_t) std::clamp (state.key, 0, waverov::patchCount - 1)];
}

bool WaveRoverEditor::isEdited (int key) const
{
    if (key < 0 || key >= (int) state.patches.size())
        return false;
    const auto& p = state.patches[(size_t) key];
    const auto& d = defaultPatchOnce();
    const auto differs = [] (float a, float b) { return ! (a == b); };
    return ! p.name.empty() || ! samePoints (p.positionPoints, d.positionPoints) || ! samePoints (p.volumePoints, d.volumePoints)
           || differs (p.speedBeats, d.speedBeats) || differs (p.speedFactor, d.speedFactor) || differs (p.attack, d.attack)
           || differs (p.release, d.release) || differs (p.start, d.start) || differs (p.end, d.end) || p.speedMode != d.speedMode
           || p.mutes.size() != d.mutes.size();
}

void WaveRoverEditor::refresh()
{
    auto* channel = resolver (const_cast<Song&> (engine.getSong()));
    if (channel == nullptr)
        return;
    stateBytes = channel->pluginState;
    if (! waverov::readState (stateBytes, state))
        state = waverov::defaultState();
    samplePath = channel->sample;
    updateLabels();
}

void WaveRoverEditor::updateLabels()
{
    if (samplePath.empty())
        sampleLabel.setText (tr ("No sample: the channel is silent (load or drop one)"), juce::dontSendNotification);
    else
    {
        auto name = juce::String::fromUTF8 (samplePath.c_str());
        name = name.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
        sampleLabel.setText (name, juce::dontSendNotification);
    }
    auto& patch = currentPatch();
    auto keyText = tr ("Key") + " " + waverov::keyName (state.key);
    if (! patch.name.empty())
        keyText << " - " << juce::String::fromUTF8 (patch.name.c_str());
    keyLabel.setText (keyText, juce::dontSendNotification);
    const bool absolute = patch.speedMode == 1;
    speedModeBox.setSelectedId (absolute ? 2 : 1, juce::dontSendNotification);
    speedBeatsKnob->setVisible (! absolute);
    speedFactorKnob->setVisible (absolute);
    repaint();
    curveView.repaint();
    keyStrip.repaint();
}

void WaveRoverEditor::commit (bool undo)
{
    auto bytes = waverov::writeState (state);
    stateBytes = bytes;
    engine.edit (
        [resolve = resolver, bytes = std::move (bytes)] (Song& song) {
            if (auto* channel = resolve (song))
                channel->pluginState = bytes;
        },
        undo);
    updateLabels();
}

void WaveRoverEditor::setSample (const juce::String& path)
{
    const auto utf8 = path.toStdString();
    state.sample = utf8;
    samplePath = utf8;
    auto bytes = waverov::writeState (state);
    stateBytes = bytes;
    engine.edit (
        [resolve = resolver, bytes = std::move (bytes), utf8] (Song& song) {
            if (auto* channel = resolve (song))
            {
                channel->pluginState = bytes;
                channel->sample = utf8;
            }
        },
        true);
    updateLabels();
}

void WaveRoverEditor::chooseSample()
{
    ui::makeChooser (chooser, tr ("Load sample..."), juce::File(), "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    juce::WeakReference<WaveRoverEditor> self (this);
    ui::launchChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                       [self] (const juce::FileChooser& fc) {
                           const auto file = fc.getResult();
                           if (self != nullptr && file.existsAsFile())
                               self->setSample (file.getFullPathName());
                       });
}

bool WaveRoverEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    const auto extension = juce::File (files[0]).getFileExtension().toLowerCase().trimCharactersAtStart (".");
    return juce::StringArray { "wav", "aif", "aiff", "flac", "ogg", "mp3" }.contains (extension) && extension.isNotEmpty();
}

void WaveRoverEditor::filesDropped (const juce::StringArray& files, int, int)
{
    if (! files.isEmpty())
        setSample (files[0]);
}

void WaveRoverEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* channel = resolver (const_cast<Song&> (engine.getSong()));
    if (channel == nullptr || (channel->pluginState == stateBytes && channel->sample == samplePath))
        return;
    refresh();
}

void WaveRoverEditor::setSpeedMode (int id)
{
    auto& patch = currentPatch();
    patch.speedMode = id == 2 ? 1 : 0;
    patch.rebuild();
    commit (true);
}

void WaveRoverEditor::listPresets (const juce::File& folder)
{
    presetFiles.clear();
    if (folder != juce::File() && folder.isDirectory())
        presetFiles = folder.findChildFiles (juce::File::findFiles, false, "*.spln");
    std::sort (presetFiles.begin(), presetFiles.end(),
               [] (const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });
}

juce::PopupMenu WaveRoverEditor::makePresetMenu() const
{
    juce::PopupMenu menu;
    for (int i = 0; i < presetFiles.size(); ++i)
        menu.addItem (i + 1, presetFiles[i].getFileNameWithoutExtension());
    if (presetFiles.isEmpty())
        menu.addItem (-1, tr ("No presets found (DO Rodive is not installed)"), false);
    return menu;
}

void WaveRoverEditor::loadPreset (int id)
{
    if (id < 1 || id > presetFiles.size())
        return;
    const auto& file = presetFiles[id - 1];
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return;
    auto& patch = currentPatch();
    if (! waverov::readSplnPatch (static_cast<const std::uint8_t*> (data.getData()), data.getSize(), patch))
        return;
    patch.name = file.getFileNameWithoutExtension().toStdString();
    commit (true);
}

void WaveRoverEditor::presetMenu()
{
    const auto& access = doRodiveAccess();
    const natives::DrFolders folders { access.installFolder, access.installDataFolder, access.userDataFolder, access.homeFolder };
    const auto folder = expandDrPathVariables ("%DoRodiveFactoryData%\\Plugins\\Rurodi\\Generators\\Vora Zerezediv\\Presets", folders);
    listPresets (folder.empty() || ! juce::File::isAbsolutePath (folder) ? juce::File() : juce::File (folder));
    juce::WeakReference<WaveRoverEditor> self (this);
    makePresetMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetsButton), [self] (int id) {
        if (self != nullptr)
            self->loadPreset (id);
    });
}

juce::PopupMenu WaveRoverEditor::makeKeyMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, tr ("Copy this key's patch to all keys"));
    menu.addItem (2, tr ("Reset this key's patch"));
    return menu;
}

void WaveRoverEditor::applyKeyMenu (int id)
{
    if (id == 1)
    {
        const auto copy = currentPatch();
        for (auto& p : state.patches)
            p = copy;
    }
    else if (id == 2)
        currentPatch() = waverov::makeDefaultPatch();
    else
        return;
    commit (true);
}

void WaveRoverEditor::keyMenu()
{
    juce::WeakReference<WaveRoverEditor> self (this);
    makeKeyMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&keyButton), [self] (int id) {
        if (self != nullptr)
            self->applyKeyMenu (id);
    });
}

void WaveRoverEditor::paint (juce::Graphics& g)
{
    const skin::ScopedArt art (33);
    if (skin::style() == 4)
        skin::canvas (g, getLocalBounds().toFloat(), skin::artAccent (33));
    else
        g.fillAll (theme::boxFill);
}

void WaveRoverEditor::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto row1 = takeTop (area, 28);
    loadButton.setBounds (takeLeft (row1, 120));
    takeLeft (row1, 6);
    presetsButton.setBounds (takeLeft (row1, 90));
    takeLeft (row1, 6);
    keyButton.setBounds (takeLeft (row1, 60));
    takeLeft (row1, 8);
    keyLabel.setBounds (takeRight (row1, 150));
    sampleLabel.setBounds (row1);

    takeTop (area, 6);
    auto row2 = takeTop (area, 74);
    auto modeCell = takeLeft (row2, 210);
    speedModeBox.setBounds (modeCell.getX() + (modeCell.getWidth() - 210) / 2, modeCell.getY() + (modeCell.getHeight() - 26) / 2, 210, 26);
    takeLeft (row2, 10);
    for (auto* knob : { speedBeatsKnob.get(), attackKnob.get(), releaseKnob.get(), startKnob.get(), endKnob.get() })
        knob->setBounds (takeLeft (row2, 72));
    speedFactorKnob->setBounds (speedBeatsKnob->getBounds());

    takeTop (area, 6);
    keyStrip.setBounds (takeBottom (area, 44));
    takeBottom (area, 6);
    auto buttons = takeTop (area, 24);
    positionButton.setBounds (takeLeft (buttons, 100));
    takeLeft (buttons, 4);
    volumeButton.setBounds (takeLeft (buttons, 100));
    takeTop (area, 4);
    curveView.setBounds (area);
}

std::unique_ptr<juce::Component> makeWaveRoverEditorFor (AudioEngine& engine, WaveRoverEditor::Resolver resolver, int index)
{
    return std::make_unique<WaveRoverEditor> (engine, std::move (resolver), index);
}

std::unique_ptr<juce::Component> makeWaveRoverEditor (AudioEngine& engine, int channel)
{
    return makeWaveRoverEditorFor (
        engine,
        [channel] (Song& song) -> ChannelDef* {
            return channel >= 0 && channel < (int) song.channels.size() ? &song.channels[(size_t) channel] : nullptr;
        },
        channel);
}
} // namespace kelv
