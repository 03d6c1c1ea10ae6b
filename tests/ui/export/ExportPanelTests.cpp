#include "ui/export/ExportPanel.h"
#include "ui/export/ExportThread.h"
#include "app/platform/Folders.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;
using namespace kelv::exportopts;

namespace
{
/** Four bars at 120 BPM: eight seconds. */
Song fourBarSong (bool songMode)
{
    Song s;
    s.bpm = 120.0;
    s.mixer = makeMixerInserts (2);
    s.channels.emplace_back();
    Pattern p;
    Note n;
    n.length = 960;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    Clip c;
    c.length = 4 * s.barTicks();
    s.playlist.push_back (c);
    s.mode = songMode ? 1 : 0;
    return s;
}

void saveSettings (const Options& o)
{
    const auto file = platform::settingsFile ("export-settings.txt");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (toText (o));
}

void click (juce::Button& button)
{
    button.triggerClick();
    test::pumpMessages();
}
void choose (juce::ComboBox& combo, int index) { combo.setSelectedItemIndex (index, juce::sendNotificationSync); }
} // namespace

TEST (ExportPanel, OpeningFollowsTheSongModeAndTheForcedFormat)
{
    AudioEngine engine (false);
    engine.setSong (fourBarSong (false));
    Options saved;
    saved.range = 0;
    saved.format = ogg;
    saved.moreFormats = 1u << flac;
    saveSettings (saved);

    ExportPanel pattern (engine, {}, "Song", true, -1);
    EXPECT_EQ (pattern.getSettings().range, 1) << "a pattern-mode song opens on the current pattern";
    EXPECT_EQ (pattern.getSettings().format, ogg);
    EXPECT_TRUE (pattern.alsoSave (flac).getToggleState());

    ExportPanel forced (engine, {}, "Song", true, mp3);
    EXPECT_EQ (forced.getSettings().format, mp3);
    EXPECT_EQ (forced.getSettings().moreFormats, 0u);
    EXPECT_EQ (forced.formatSelector().selected(), mp3);

    // A saved playlist selection stays while the song has one.
    saved.range = 2;
    saveSettings (saved);
    auto song = fourBarSong (true);
    song.loopStart = 0;
    song.loopEnd = 3840;
    engine.setSong (std::move (song));
    ExportPanel selection (engine, {}, "Song", true, -1);
    EXPECT_EQ (selection.getSettings().range, 2);
    platform::settingsFile ("export-settings.txt").deleteFile();
}

TEST (ExportPanel, SwitchingTheFormatKeepsExtraFormatsApartFromTheMainOne)
{
    AudioEngine engine (false);
    engine.setSong (fourBarSong (true));
    ExportPanel panel (engine, {}, "Song", false, -1);
    ASSERT_EQ (panel.getSettings().format, wav);
    click (panel.alsoSave (mp3));
    click (panel.alsoSave (ogg));
    EXPECT_EQ (panel.getSettings().moreFormats, (1u << mp3) | (1u << ogg));

    click (panel.formatSelector().button (mp3));
    EXPECT_EQ (panel.getSettings().format, mp3);
    EXPECT_EQ (panel.getSettings().moreFormats, 1u << ogg) << "the main format is never also an extra one";
    EXPECT_FALSE (panel.alsoSave (wav).getToggleState());
    EXPECT_TRUE (panel.alsoSave (wav).isEnabled());
    EXPECT_TRUE (panel.alsoSave (mp3).getToggleState());
    EXPECT_FALSE (panel.alsoSave (mp3).isEnabled());
    EXPECT_TRUE (panel.comboFor ("Bitrate").isVisible());
    EXPECT_FALSE (panel.comboFor ("Bit depth").isVisible());

    click (panel.formatSelector().button (flac));
    EXPECT_FALSE (panel.comboFor ("Bit depth").isItemEnabled (3)) << "FLAC has no 32-bit float";
    EXPECT_TRUE (panel.comboFor ("Compression").isVisible());
    click (panel.formatSelector().button (wav));
    choose (panel.comboFor ("Bit depth"), 2);
    EXPECT_EQ (panel.getSettings().wavBits, 32);
    EXPECT_FALSE (panel.comboFor ("Dither").isEnabled());
}

TEST (ExportPanel, TailChoicesAndControlsEditTheOptions)
{
    AudioEngine engine (false);
    engine.setSong (fourBarSong (true));
    for (const auto [saved, shown] : { std::pair { 20.0, 2 }, { 9.0, 1 }, { 45.0, 3 } })
    {
        Options o;
        o.maxTail = saved;
        saveSettings (o);
        ExportPanel panel (engine, {}, "Song", true, -1);
        EXPECT_EQ (panel.comboFor ("Longest tail").getSelectedItemIndex(), shown) << saved;
    }
    platform::settingsFile ("export-settings.txt").deleteFile();

    ExportPanel panel (engine, {}, "Song", false, -1);
    choose (panel.comboFor ("Tail"), 0);
    EXPECT_EQ (panel.getSettings().tail, 0);
    EXPECT_FALSE (panel.comboFor ("Longest tail").isEnabled());
    choose (panel.comboFor ("Play"), 3);
    EXPECT_EQ (panel.getSettings().loops, 4);
    choose (panel.comboFor ("Sample rate"), 1);
    EXPECT_EQ (panel.getSettings().sampleRate, 48000.0);
    choose (panel.comboFor ("Channels"), 3);
    EXPECT_EQ (panel.getSettings().channels, 3);
    click (panel.toggleFor ("Normalize (peak to 0 dB)"));
    EXPECT_TRUE (panel.getSettings().normalize);
    choose (panel.comboFor ("Files"), 1);
    EXPECT_EQ (panel.getSettings().stems, 1);
    EXPECT_TRUE (panel.toggleFor ("Also the full mix").isEnabled()) << panel.getSettings().stems;
}

TEST (ExportPanel, SummaryLines)
{
    const auto song = fourBarSong (true);
    Options o;
    auto line = exportSummaryLine1 (song, o, false);
    EXPECT_TRUE (line.startsWith ("Length: 4 bars")) << line;
    EXPECT_TRUE (line.contains ("Total time: 0:08 (+ tail up to 12 s)")) << line;
    EXPECT_TRUE (line.contains ("Disk space: ")) << line;
    EXPECT_FALSE (line.contains ("MP3 at"));

    o.tail = 2;
    o.format = mp3;
    o.sampleRate = 88200.0;
    line = exportSummaryLine1 (song, o, false);
    EXPECT_FALSE (line.contains ("tail up to"));
    EXPECT_TRUE (line.contains ("MP3 at 44100 Hz")) << line;
    o.sampleRate = 44100.0;
    EXPECT_FALSE (exportSummaryLine1 (song, o, false).contains ("MP3 at"));

    o.stems = 1;
    o.stemsMaster = true;
    line = exportSummaryLine1 (song, o, false);
    EXPECT_TRUE (line.contains ("1 file(s)")) << line; // the mix; no insert gets sound
    EXPECT_FALSE (line.contains ("Disk space"));

    auto muted = song;
    muted.mixer[0].muted = true;
    o.range = 2;
    EXPECT_EQ (exportSummaryLine2 (muted, o, true, false), "The Master insert is muted: the file will be silent");
    EXPECT_EQ (exportSummaryLine2 (song, o, false, false), "There is no Playlist selection: the whole song is rendered");
    o.range = 0;
    EXPECT_EQ (exportSummaryLine2 (song, o, true, false), "No audio device is open: a real-time export needs one");
    EXPECT_TRUE (exportSummaryLine2 (song, o, true, true).startsWith ("Real time (0:08)"));
    EXPECT_TRUE (exportSummaryLine2 (song, o, false, false).isEmpty());

    EXPECT_EQ (exportPeakText (0.0f), "-100.0");
    EXPECT_EQ (exportPeakText (1.0f), "0.0");
    EXPECT_EQ (exportPeakText (0.5f), "-6.0");
}

TEST (ScreenExportPanel, PaintsItsControlsWithTheAccentedExportButton)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    AudioEngine engine (false);
    engine.setSong (fourBarSong (true));
    ExportPanel panel (engine, {}, "Song", false, flac);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    if (const char* out = std::getenv ("KELV_EXPORT_PANEL_SHOT"))
    {
        const juce::File shot (out);
        juce::FileOutputStream stream (shot);
        stream.setPosition (0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }
    EXPECT_EQ (image.getWidth(), 620);
    // The "Export..." button sits left of "Cancel" in the bottom strip, filled with the accent.
    const auto button = juce::Point<int> (620 - 16 - 96 - 8 - 64, panel.getHeight() - 12 - 16);
    const auto colour = image.getPixelAt (button.x, button.y);
    EXPECT_GT (colour.getRed(), colour.getGreen() + 60) << colour.toDisplayString (false);
    // The divider between the columns is drawn.
    EXPECT_NE (image.getPixelAt ((620 - 56) / 2 + 28, 100), image.getPixelAt ((620 - 56) / 2 + 24, 100));
}

#include "io/export/RenderFiles.h"
#include "ui/export/RenderToClips.h"

TEST (ScreenRenderToClips, QuickRenderOfTwoPatternsAddsTwoAudioChannelsInOneUndoStep)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";
    test::ignoreXErrors();
    AudioEngine engine (false);
    auto song = fourBarSong (true);
    song.patterns[0].name = "Beat";
    song.patterns.push_back (song.patterns[0]);
    song.patterns[1].name = "Beat";
    song.patterns.emplace_back(); // empty: ignored
    engine.setSong (std::move (song));
    const auto channelsBefore = engine.getSong().channels.size();

    renderPatternsAsAudioClips (engine, { 0, 1, 2 }, 1);
    for (int i = 0; i < 200000 && engine.getSong().channels.size() == channelsBefore; ++i)
    {
        test::pumpMessages (50);
        juce::Thread::sleep (2);
    }
    ASSERT_EQ (engine.getSong().channels.size(), channelsBefore + 2);
    EXPECT_TRUE (defaultRenderFolder().getChildFile ("Beat.wav").existsAsFile());
    EXPECT_TRUE (defaultRenderFolder().getChildFile ("Beat2.wav").existsAsFile());
    engine.undo();
    EXPECT_EQ (engine.getSong().channels.size(), channelsBefore) << "one undo step for the batch";
    // The notice about the empty pattern is the only window left.
    test::pumpMessages();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test::pumpMessages();
}

TEST (ExportPanel, TheMasterFormMastersAndRemembersThePreviousChoices)
{
    AudioEngine engine (false);
    engine.setSong (fourBarSong (true));
    Options saved;
    saved.stems = 2;
    saved.stemsMaster = true;
    saved.normalize = true;
    saveSettings (saved);

    ExportPanel panel (engine, {}, "Song (mastered)", true, -1);
    panel.enableMaster();
    EXPECT_TRUE (panel.getSettings().master);
    EXPECT_EQ (panel.getSettings().stems, 0);
    EXPECT_EQ (panel.loudnessCombo().getNumItems(), 5);
    EXPECT_EQ (panel.loudnessCombo().getText(), "-14 LUFS");
    EXPECT_FALSE (panel.comboFor ("Files").isVisible());
    EXPECT_FALSE (panel.toggleFor ("Normalize (peak to 0 dB)").isEnabled());

    panel.loudnessCombo().setSelectedId (9, juce::sendNotificationSync);
    EXPECT_EQ (panel.getSettings().masterLufs, -9.0);
    choose (panel.comboFor ("Channels"), 1);
    EXPECT_TRUE (panel.getSettings().master);
    EXPECT_FALSE (panel.getSettings().normalize);

    panel.saveRemembered();
    const auto text = platform::readTextFile (platform::settingsFile ("export-settings.txt")).toStdString();
    const auto remembered = fromText (text);
    EXPECT_EQ (remembered.stems, 2);
    EXPECT_TRUE (remembered.stemsMaster);
    EXPECT_TRUE (remembered.normalize);
    EXPECT_EQ (remembered.masterLufs, -9.0);
    EXPECT_EQ (remembered.channels, 1);
    EXPECT_NE (text.find ("\r\n"), std::string::npos);
    platform::settingsFile ("export-settings.txt").deleteFile();
}

#include "ui/mainwindow/MainComponent.h"

TEST (ScreenExportPanel, TheMainWindowsExportActionsOpenTheirDialogs)
{
    KELV_NEEDS_DISPLAY();
    test::ignoreXErrors();
    AudioEngine engine (false);
    MainComponent main (engine, false);
    for (const auto& [action, title] : { std::pair { "file.export", "Export audio" }, { "file.exportMp3", "Export audio" }, { "file.exportMaster", "Master" } })
    {
        ASSERT_TRUE (main.runAction (action)) << action;
        test::pumpMessages();
        auto* dialog = test::openDialogNamed (title);
        ASSERT_NE (dialog, nullptr) << action;
        auto* panel = dynamic_cast<ExportPanel*> (dialog->getContentComponent());
        ASSERT_NE (panel, nullptr);
        if (std::string (action) == "file.exportMp3")
            EXPECT_EQ (panel->getSettings().format, mp3);
        if (std::string (action) == "file.exportMaster")
            EXPECT_TRUE (panel->getSettings().master);
        dialog->exitModalState (0);
        test::pumpMessages();
        EXPECT_EQ (test::openDialogNamed (title), nullptr) << "the dialog closes and deletes itself";
    }
}

TEST (ExportPanel, AListOfMixerInsertsExportsOneFilePerInsert)
{
    AudioEngine engine (false);
    auto song = fourBarSong (true);
    song.mixer = makeMixerInserts (3);
    song.mixer[1].name = "Drums";
    song.mixer[2].name = "Bass";
    engine.setSong (std::move (song));
    Options saved;
    saved.stems = 2;
    saveSettings (saved);

    ExportPanel withMaster (engine, {}, "Song", true, -1, {}, { 0, 2, 1 });
    EXPECT_EQ (withMaster.getSettings().stems, 1);
    EXPECT_TRUE (withMaster.getSettings().stemsMaster);
    EXPECT_FALSE (withMaster.comboFor ("Files").isEnabled());
    EXPECT_EQ (withMaster.tracksListText(), "1 Drums, 2 Bass");
    withMaster.saveRemembered();
    EXPECT_EQ (fromText (platform::readTextFile (platform::settingsFile ("export-settings.txt")).toStdString()).stems, 2)
        << "the stems choice loaded at opening is what is remembered";

    ExportPanel withoutMaster (engine, {}, "Song", true, -1, {}, { 2 });
    EXPECT_FALSE (withoutMaster.getSettings().stemsMaster);
    EXPECT_EQ (withoutMaster.tracksListText(), "2 Bass");
    EXPECT_TRUE (withoutMaster.summaryText (1).contains ("1 file(s)")) << withoutMaster.summaryText (1);
    EXPECT_TRUE (withMaster.summaryText (1).contains ("3 file(s)")) << withMaster.summaryText (1);
    platform::settingsFile ("export-settings.txt").deleteFile();
}

TEST (ExportPanel, HardwareInsertsAreCountedInsidePatchersUnlessAPatcherIsOff)
{
    auto hardware = [] (bool on)
    {
        PatchNode node;
        node.effect.kind = 106;
        node.effect.on = on;
        return node;
    };
    PatchNode inner;
    inner.effect.kind = 91;
    inner.effect.patcher.nodes = { hardware (true), hardware (false) };
    PatcherDoc doc;
    doc.nodes = { hardware (true), inner };

    int count = 0;
    countPatcherHardwareInserts (doc, true, count);
    EXPECT_EQ (count, 2);
    count = 0;
    countPatcherHardwareInserts (doc, false, count);
    EXPECT_EQ (count, 0);
    doc.nodes[1].effect.on = false; // an effect patcher that is off hides what is inside it
    count = 0;
    countPatcherHardwareInserts (doc, true, count);
    EXPECT_EQ (count, 1);

    Song song = fourBarSong (true);
    EffectSlot patcherSlot;
    patcherSlot.kind = 91;
    patcherSlot.patcher = doc;
    song.mixer[1].effects.push_back (patcherSlot);
    song.mixer[2].effects.push_back (hardware (true).effect);
    song.channels[0].instrument = 41;
    song.channels[0].patcher = doc;
    EXPECT_EQ (countHardwareInserts (song), 1 + 1 + 1);
}

TEST (ScreenRenderToClips, FreezingAnInsertBringsItBackAsAudioInOneUndoStep)
{
    KELV_NEEDS_DISPLAY();
    test::ignoreXErrors();
    AudioEngine engine (false);
    auto song = fourBarSong (true);
    song.mixer[1].name = "Lead";
    song.channels[0].mixer = 1;
    engine.setSong (std::move (song));
    const auto inserts = engine.getSong().mixer.size();

    bounceInsertToAudio (engine, 0); // the master cannot be frozen
    bounceInsertToAudio (engine, 99);
    test::pumpMessages();
    EXPECT_FALSE (engine.canUndo());

    bounceInsertToAudio (engine, 1);
    for (int i = 0; i < 200000 && engine.getSong().mixer.size() == inserts; ++i)
    {
        test::pumpMessages (50);
        juce::Thread::sleep (2);
    }
    ASSERT_EQ (engine.getSong().mixer.size(), inserts + 1);
    EXPECT_TRUE (engine.getSong().mixer[1].muted);
    const auto file = defaultRenderFolder().getChildFile ("Lead.wav");
    ASSERT_TRUE (file.existsAsFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    engine.undo();
    EXPECT_EQ (engine.getSong().mixer.size(), inserts);
    EXPECT_FALSE (engine.getSong().mixer[1].muted);
    file.deleteFile();
}

#include "ui/export/TrackExportThread.h"

TEST (ScreenRenderToClips, PlaylistTrackExportWritesEachTrackAndNamesTheSkippedOnes)
{
    KELV_NEEDS_DISPLAY();
    test::ignoreXErrors();
    auto song = fourBarSong (true);
    song.playlistTracks.resize (3);
    song.playlistTracks[0].name = "Beat";
    Clip second = song.playlist[0];
    second.track = 1;
    song.playlist.push_back (second);
    Clip muted = song.playlist[0];
    muted.track = 2;
    muted.muted = true;
    song.playlist.push_back (muted);

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tracks", "");
    folder.createDirectory();
    int skipped = 0;
    auto targets = playlistTrackTargets (song, folder, "Demo", 0, false, skipped);
    ASSERT_EQ (targets.size(), 2u);
    EXPECT_EQ (skipped, 1);
    Options o;
    o.tail = 0;
    (new TrackExportThread (std::move (targets), o, skipped, folder))->launchThread();
    auto noticeShown = []
    {
        auto* modal = juce::ModalComponentManager::getInstance();
        auto* alert = modal->getNumModalComponents() == 1 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)) : nullptr;
        return alert != nullptr && alert->getName() != "Exporting playlist tracks...";
    };
    for (int i = 0; i < 100000 && ! noticeShown(); ++i)
    {
        test::pumpMessages (50);
        juce::Thread::sleep (2);
    }
    test::pumpMessages();
    if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
    {
        EXPECT_EQ (alert->getName(), "Tracks skipped");
    }
    EXPECT_TRUE (folder.getChildFile ("Demo - Beat.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Demo - Track 2.wav").existsAsFile());
    // The progress window is gone; the "Tracks skipped" notice stays.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test::pumpMessages();
    folder.deleteRecursively();
}
