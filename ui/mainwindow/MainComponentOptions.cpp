// The options file, the key map file and the session marker of the main window.
#include "ui/mainwindow/MainComponent.h"

#include "app/platform/Folders.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "engine/samples/WaveformDrawing.h"
#include "model/NewProjectTemplates.h"
#include "ui/mainwindow/UiSession.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Skin.h"

namespace kelv
{
UiOptions MainComponent::currentUiOptions()
{
    UiOptions o;
    o.typingPiano = typingPianoOn;
    o.typingOctave = typingOctave;
    o.typingRoot = typingRoot;
    o.typingLayout = typingLayout;
    const auto& view = viewOptions();
    o.keepEditorsOpen = view.keepEditorsOpen;
    o.selectFirstChannelOnPatternChange = view.selectFirstChannelOnPatternChange;
    o.muteRemovedSteps = view.muteRemovedSteps;
    o.alternateUndo = alternateUndo;
    o.editPatternsIn = view.editPatternsIn;
    o.splash = splashOn;
    o.startupSound = startupSoundOn;
    o.waveSpectral = ui::waveformSpectralOption();
    o.waveStereo = ui::waveformStereoOption();
    o.noteNames = view.noteNames;
    o.noteFlats = view.noteFlats;
    o.noteNamesEveryKey = view.noteNamesEveryKey;
    o.rackPlayheadColumn = view.rackPlayheadColumn;
    o.rackStepsChannelColour = view.rackStepsChannelColour;
    o.reducedEffects = skin::reducedEffects();
    o.artMotion = skin::artMotion();
    const int style = skin::pluginStyle();
    o.pluginStyle = style < 0 ? "Automatic" : skin::styleName (style);
    o.pluginStyleOverrides = skin::styleOverridesText().toStdString();
    const auto& globals = EditorGlobals::instance();
    o.rememberSeek = globals.rememberSeek;
    o.createVariants = globals.createVariants;
    o.pianoRollGridHighlights = view.pianoRollGridHighlights;
    o.pianoRollShowChordName = view.pianoRollShowChordName;
    o.stretchedClipsLoop = view.stretchedClipsLoop;
    o.followPlaylist = globals.followFor (EditorGlobals::playlistEditor);
    o.followPianoRoll = globals.followFor (EditorGlobals::pianoRollEditor);
    o.followChannelDeck = globals.followFor (EditorGlobals::channelDeckEditor);
    o.followAudioEditor = globals.followFor (EditorGlobals::audioEditor);
    o.scopeMode = view.scopeMode;
    o.toolbar = toolbarLayout;
    o.compactMenus = theme::compactMenus();
    o.autosaveMinutes = autosaveMinutes;
    o.autosaveKeep = autosaveKeep;
    o.askUnusedRecordings = askUnusedRecordings;
    o.undoLevels = (int) engine.getUndoLimit();
    const auto& transport = engine.getTransport();
    o.metronomeVolume = transport.metronomeVolume.load();
    o.metronomeSound = transport.metronomeSound.load();
    o.metronomeTrack = transport.metronomeTrack.load();
    o.playTruncatedOnTransport = transport.playTruncatedOnTransport.load();
    o.resetPluginsOnTransport = transport.resetPluginsOnTransport.load();
    o.previewVolume = engine.getBrowserPreviewGain();
    o.editorVolume = engine.getEditorPreviewGain();
    o.rackPianoRollView = channelDeck.pianoRollView;
    o.record = engine.getRecordSettings();
    o.recordQuantiseStarts = recordQuantiseStarts;
    o.mixerUsedOnly = view.mixerUsedOnly;
    o.mixerLayout = mixer.getStrips().layout;
    o.quantizeSongJumps = engine.getQuantizeSongJumps();
    o.newProject = newProjectOptions();
    return o;
}

void MainComponent::applyUiOptions (const UiOptions& o)
{
    typingPianoOn = o.typingPiano;
    typingOctave = o.typingOctave;
    typingRoot = o.typingRoot;
    typingLayout = o.typingLayout;
    auto& view = viewOptions();
    view.keepEditorsOpen = o.keepEditorsOpen;
    view.selectFirstChannelOnPatternChange = o.selectFirstChannelOnPatternChange;
    view.muteRemovedSteps = o.muteRemovedSteps;
    alternateUndo = o.alternateUndo;
    view.editPatternsIn = o.editPatternsIn;
    ui::setWaveformViewOptions (o.waveSpectral, o.waveStereo);
    view.noteNames = o.noteNames;
    view.noteFlats = o.noteFlats;
    view.noteNamesEveryKey = o.noteNamesEveryKey;
    view.rackPlayheadColumn = o.rackPlayheadColumn;
    view.rackStepsChannelColour = o.rackStepsChannelColour;
    skin::setReducedEffects (o.reducedEffects);
    skin::setArtMotion (o.artMotion);
    const auto style = juce::String (o.pluginStyle).trim();
    skin::setPluginStyle (style.isEmpty() || style.equalsIgnoreCase ("Automatic") ? -1 : skin::styleFromName (style));
    skin::setStyleOverridesText (o.pluginStyleOverrides);
    auto& globals = EditorGlobals::instance();
    globals.rememberSeek = o.rememberSeek;
    globals.createVariants = o.createVariants;
    view.pianoRollGridHighlights = o.pianoRollGridHighlights;
    view.pianoRollShowChordName = o.pianoRollShowChordName;
    view.stretchedClipsLoop = o.stretchedClipsLoop;
    globals.setFollow (false, o.followPlaylist, false);
    globals.setFollow (true, o.followPianoRoll, false);
    globals.setFollowFor (EditorGlobals::channelDeckEditor, o.followChannelDeck, false);
    globals.setFollowFor (EditorGlobals::audioEditor, o.followAudioEditor, false);
    view.scopeMode = o.scopeMode;
    toolbarLayout = o.toolbar;
    theme::setCompactMenus (o.compactMenus);
    autosaveMinutes = o.autosaveMinutes;
    autosaveKeep = o.autosaveKeep;
    askUnusedRecordings = o.askUnusedRecordings;
    engine.setUndoLimit (o.undoLevels);
    auto& transport = engine.getTransport();
    transport.metronomeVolume.store ((float) o.metronomeVolume);
    transport.metronomeSound.store (o.metronomeSound);
    transport.metronomeTrack.store (o.metronomeTrack);
    transport.playTruncatedOnTransport.store (o.playTruncatedOnTransport);
    transport.resetPluginsOnTransport.store (o.resetPluginsOnTransport);
    engine.setBrowserPreviewGain (o.previewVolume);
    engine.setEditorPreviewGain (o.editorVolume);
    if (channelDeck.pianoRollView != o.rackPianoRollView)
        channelDeck.setPianoRollView (o.rackPianoRollView);
    engine.setRecordSettings (o.record);
    recordQuantiseStarts = o.recordQuantiseStarts;
    applyRecordQuantize();
    view.mixerUsedOnly = o.mixerUsedOnly;
    view.mixerLayout = o.mixerLayout;
    mixer.getStrips().setLayout (o.mixerLayout);
    engine.setQuantizeSongJumps (o.quantizeSongJumps);
    newProjectOptions() = o.newProject;
}

void MainComponent::loadUiOptions()
{
    const auto file = uiOptionsFile();
    const auto text = platform::readTextFile (file);
    auto options = currentUiOptions();
    uioptions::read (options, text);
    applyUiOptions (options);
    uioptions::readStartupOptions (text, splashOn, startupSoundOn);
    browser.refreshPreviewVolume();
}

void MainComponent::saveUiOptions()
{
    if (! fullStart)
        return;
    // A failed write leaves the live values in force; the next change tries again.
    uioptions::writeFile (uiOptionsFile(), currentUiOptions());
}

//==============================================================================
void MainComponent::startSession()
{
    sessionLock.reset();
    juce::Component::SafePointer<MainComponent> self (this);
    uisession::Checks checks {
        [self] (juce::Time previousStart) {
            if (self != nullptr)
                self->checkPreviousSession (previousStart);
        },
        [self] {
            if (self != nullptr)
                self->checkInterruptedTakes();
        }
    };
    sessionLock = uisession::start (sessionMarker, std::move (checks), uisession::messageThreadScheduler(),
                                    juce::Time::currentTimeMillis());
}

void MainComponent::checkPreviousSession (juce::Time previousStart)
{
    juce::Logger::writeToLog ("The interface session started " + previousStart.toString (true, true)
                              + " did not close normally");
}

void MainComponent::checkInterruptedTakes()
{
    const auto journals = findInterruptedTakes (engine, { engine.getRecordingsFolder().getFullPathName() });
    if (journals.empty())
        return;
    juce::Logger::writeToLog (juce::String ((int) journals.size()) + " interrupted recording(s) wait to be recovered");
}

//==============================================================================
void MainComponent::loadKeyMap()
{
    keyMap.resetToDefaults();
    const auto file = dataFolder().getChildFile ("keys.json");
    if (file.existsAsFile())
    {
        std::vector<std::string> messages;
        if (! keyMap.read (platform::readTextFile (file).toStdString(), &messages))
            juce::Logger::writeToLog ("keys.json is not a JSON object; using the default keys");
        for (const auto& message : messages)
            juce::Logger::writeToLog ("keys.json: " + juce::String::fromUTF8 (message.c_str()));
    }

    auto keyText = [this] (const char* id) { return juce::String (keyMap.firstChordText (id)); };
    pianoRoll.refreshToolKeys (keyText);
    playlist.refreshToolKeys (keyText);
}

void MainComponent::keysChanged()
{
    loadKeyMap();
    updateControlHints();
    menuItemsChanged();
}

juce::String MainComponent::shortcutSuffix (const std::string& actionId) const
{
    const auto text = keyMap.firstChordText (actionId);
    return text.empty() ? juce::String() : "\t" + juce::String (text);
}
} // namespace kelv
