#include "ui/mainwindow/UiOptions.h"

#include "ui/keys/TypingLayouts.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv;

namespace
{
UiOptions readText (const char* text)
{
    UiOptions options;
    uioptions::read (options, juce::String::fromUTF8 (text));
    return options;
}
} // namespace

TEST (UiOptionsFile, EmptyTextKeepsEveryDefault)
{
    const UiOptions defaults;
    for (const char* text : { "", "\r\n\r\n", "nonsense\nmore=nonsense\n" })
        EXPECT_EQ (uioptions::write (readText (text)), uioptions::write (defaults)) << text;
    bool splash = false, sound = false;
    uioptions::readStartupOptions ("", splash, sound);
    EXPECT_TRUE (splash);
    EXPECT_TRUE (sound);
    EXPECT_EQ (uiOptionsFile().getFileName(), "ui-options.txt");
}

TEST (UiOptionsFile, ValuesAreClampedAndFallBackAsTheTableSays)
{
    EXPECT_EQ (readText ("typingOctave=9").typingOctave, 6);
    EXPECT_EQ (readText ("typingOctave=abc").typingOctave, 2);
    EXPECT_EQ (readText ("typingRoot=-3").typingRoot, 0);
    EXPECT_EQ (readText ("typingLayout=Major").typingLayout, 5);
    EXPECT_EQ (readText ("typingLayout=major").typingLayout, keys::defaultTypingLayout());
    EXPECT_FALSE (readText ("typingPiano").typingPiano) << "a key without \"=\" has an empty value";
    EXPECT_FALSE (readText ("askWhatToRecord=2").record.askWhatToRecord);
    EXPECT_TRUE (readText ("recordLoop=0\nrecordLoop=2").record.loopRecord);
    EXPECT_TRUE (readText ("recordPunchLoop=2").record.punchOnLoop);
    EXPECT_FALSE (readText ("recordLoop=0").record.loopRecord);
    EXPECT_FALSE (readText ("recordCompensateOutput=0").record.compensatePlayedNotes);

    EXPECT_EQ (readText ("metronomeSound=3").metronomeSound, 2) << "Beep";
    EXPECT_EQ (readText ("metronomeSound=3\nmetronomeSoundDr=4").metronomeSound, 4);
    EXPECT_EQ (readText ("metronomeSoundDr=4\nmetronomeSound=3").metronomeSound, 4);
    EXPECT_EQ (readText ("metronomeSound=9").metronomeSound, 1);
    EXPECT_EQ (readText ("metronomeSoundDr=7").metronomeSound, 1);

    const std::pair<const char*, int> minutes[] = { { "3", 2 }, { "4", 5 }, { "20", 15 }, { "45", 30 }, { "-5", 0 },
                                                    { "99999999999999999999", 30 } };
    for (const auto& [text, expected] : minutes)
        EXPECT_EQ (readText (("autosaveMinutes=" + std::string (text)).c_str()).autosaveMinutes, expected) << text;
    EXPECT_EQ (readText ("autosaveKeep=0").autosaveKeep, 1);
    EXPECT_EQ (readText ("autosaveKeep=250").autosaveKeep, 100);
    EXPECT_EQ (readText ("undoLevels=5").undoLevels, 10);
    EXPECT_EQ (readText ("undoLevels=5000").undoLevels, 1000);
    EXPECT_EQ (readText ("recordCatchWindow=100000").record.catchTicks, 960);
    EXPECT_DOUBLE_EQ (readText ("metronomeVolume=2").metronomeVolume, 1.25);
    EXPECT_DOUBLE_EQ (readText ("metronomeVolume=nan").metronomeVolume, 1.0);
    EXPECT_DOUBLE_EQ (readText ("metronomeVolume=inf").metronomeVolume, 1.0);
    EXPECT_DOUBLE_EQ (readText ("previewVolume=0.5").previewVolume, 0.5);
    EXPECT_EQ (readText ("mixerLayout= 5").mixerLayout, 5);
    EXPECT_EQ (readText ("mixerLayout=-1").mixerLayout, 3);
    EXPECT_EQ (readText ("mixerLayout=12").mixerLayout, 3);
    EXPECT_EQ (readText ("uiScale=120\r\nuiScale=200").toolbar.uiScale, 200) << "a later line wins";
    EXPECT_EQ (readText ("uiScale=10").toolbar.uiScale, 75);
    EXPECT_EQ (readText ("toolbarIcons=large").toolbar.iconSize, 2);
    EXPECT_EQ (readText ("toolbarIcons=huge").toolbar.iconSize, 1);
    EXPECT_FALSE (readText ("menuDensity=comfortable").compactMenus);
    EXPECT_TRUE (readText ("menuDensity=Comfortable").compactMenus);

    const auto groups = readText ("toolbarGroups=-meters,transport").toolbar;
    EXPECT_EQ (toolbarlayout::groupsText (groups), "-meters,output,transport,master,record,snap,windows,file");

    EXPECT_EQ (readText ("newInserts=abc").newProject.newInserts, 16);
    EXPECT_EQ (readText ("playlistTracks=0").newProject.playlistTracks, 1);
    EXPECT_EQ (readText ("newMasterChain=Clipper").newProject.newMasterChain, 2);
    EXPECT_EQ (readText ("newMasterChain=clipper").newProject.newMasterChain, 1);
}

TEST (UiOptionsFile, StartupOptionsAreOffOnlyForZero)
{
    struct Case
    {
        const char* text;
        bool splash, sound;
    };
    const Case cases[] = {
        { "splash=\nstartupSound=0", true, false },
        { "splash=no\r\nstartupSound= 0 ", true, false },
        { "splash=0\rstartupSound=1", false, true },
        { "splash", true, true },
    };
    for (const auto& c : cases)
    {
        bool splash = false, sound = false;
        uioptions::readStartupOptions (c.text, splash, sound);
        EXPECT_EQ (splash, c.splash) << c.text;
        EXPECT_EQ (sound, c.sound) << c.text;
    }
    EXPECT_TRUE (readText ("splash=0").splash) << "the main window's reader leaves the splash alone";
}

TEST (UiOptionsFile, WriteThenReadRestoresEveryValue)
{
    UiOptions changed;
    changed.typingPiano = false;
    changed.typingOctave = 6;
    changed.typingRoot = 11;
    changed.typingLayout = 30;
    changed.keepEditorsOpen = changed.selectFirstChannelOnPatternChange = changed.muteRemovedSteps = true;
    changed.alternateUndo = true;
    changed.editPatternsIn = 2;
    changed.waveSpectral = changed.waveStereo = true;
    changed.noteNames = 2;
    changed.noteFlats = true;
    changed.noteNamesEveryKey = changed.rackPlayheadColumn = changed.rackStepsChannelColour = false;
    changed.reducedEffects = true;
    changed.artMotion = false;
    changed.pluginStyle = "Neon";
    changed.pluginStyleOverrides = "45:Themed,1000:Vivid";
    changed.rememberSeek = true;
    changed.createVariants = changed.pianoRollGridHighlights = false;
    changed.pianoRollShowChordName = true;
    changed.stretchedClipsLoop = changed.followPlaylist = changed.followPianoRoll = false;
    changed.followChannelDeck = changed.followAudioEditor = false;
    changed.scopeMode = 2;
    changed.toolbar.groups[3].shown = false;
    std::swap (changed.toolbar.groups[0], changed.toolbar.groups[7]);
    changed.toolbar.iconSize = 0;
    changed.toolbar.uiScale = 175;
    changed.toolbar.separators = changed.toolbar.visible = false;
    changed.compactMenus = false;
    changed.autosaveMinutes = 30;
    changed.autosaveKeep = 55;
    changed.askUnusedRecordings = false;
    changed.undoLevels = 999;
    changed.metronomeVolume = 0.85;
    changed.metronomeSound = 4;
    changed.metronomeTrack = 500;
    changed.playTruncatedOnTransport = false;
    changed.resetPluginsOnTransport = true;
    changed.previewVolume = 0.25;
    changed.editorVolume = 1.25;
    changed.rackPianoRollView = true;
    auto& r = changed.record;
    r.askWhatToRecord = r.recordNotes = r.recordAudio = false;
    r.startsPlayback = r.disarmOnStop = r.disarmAfterRecording = r.unarmAfterRender = true;
    r.renderCreatesClips = false;
    r.noteEndMode = 1;
    r.recordToStepSequencer = r.recordingMarkers = true;
    r.recordAutomation = r.recordClips = false;
    r.quantizeAutomations = r.punchOnLoop = true;
    r.loopRecord = false;
    r.preRollBars = 8;
    r.postRollBars = 3;
    r.catchTicks = 960;
    r.compensatePlayedNotes = false;
    changed.recordQuantiseStarts = false;
    changed.mixerUsedOnly = true;
    changed.mixerLayout = 7;
    changed.quantizeSongJumps = 5;
    changed.newProject.newInserts = 100;
    changed.newProject.newMasterChain = 0;
    changed.newProject.newCleanMixer = true;
    changed.newProject.playlistTracks = 300;
    changed.newProject.newAutoCrossfades = false;

    const auto text = uioptions::write (changed);
    ASSERT_NE (text, uioptions::write (UiOptions {}));
    EXPECT_TRUE (text.startsWith ("typingPiano=0\ntypingOctave=6\n"));
    EXPECT_TRUE (text.contains ("\nmetronomeVolume=0.85\n"));
    EXPECT_TRUE (text.contains ("\nquantizeSongJumps=5\nnewInserts=100\n"));
    EXPECT_TRUE (text.endsWith ("newAutoCrossfades=0\n"));
    EXPECT_EQ (uioptions::write (readText (text.toRawUTF8())), text);

    // The file itself: CR LF everywhere, the last line too, and reading it back gives the same values.
    const auto file = juce::File::createTempFile ("txt");
    ASSERT_TRUE (uioptions::writeFile (file, changed));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto onDisk = bytes.toString();
    EXPECT_TRUE (onDisk.endsWith ("newAutoCrossfades=0\r\n"));
    EXPECT_FALSE (onDisk.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_EQ (uioptions::write (readText (onDisk.toRawUTF8())), text);
    file.deleteFile();
}

TEST (UiOptionsFile, DamagedTextNeverCrashes)
{
    UiOptions changed;
    changed.typingOctave = 5;
    const auto full = uioptions::write (changed).toStdString();
    std::mt19937 random (11);
    for (int round = 0; round < 300; ++round)
    {
        auto text = full.substr (0, random() % (full.size() + 1));
        for (int flips = (int) (random() % 6); flips > 0 && ! text.empty(); --flips)
            text[random() % text.size()] = (char) (random() % 256);
        UiOptions options;
        uioptions::read (options, juce::String::fromUTF8 (text.data(), (int) text.size()));
        EXPECT_GE (options.typingOctave, 2);
        EXPECT_LE (options.typingOctave, 6);
        EXPECT_GE (options.toolbar.uiScale, 75);
        EXPECT_EQ (options.toolbar.groups.size(), (size_t) toolbarlayout::groupCount);
        EXPECT_GE (options.metronomeVolume, 0.0);
        EXPECT_LE (options.metronomeVolume, 1.25);
    }
}
