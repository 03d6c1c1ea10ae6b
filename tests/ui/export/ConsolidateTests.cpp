#include "ui/export/RenderToClips.h"
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "io/export/ExportJob.h"
#include "io/export/RenderFiles.h"
#include "tests/ui/playlist/PlaylistFixture.h"
#include "tests/ui/widgets/WidgetTestSupport.h"
#include "ui/export/ExportPanel.h"
#include "ui/mainwindow/MainComponent.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
constexpr std::int64_t bar = 3840;

/** Two sine voices at 120 BPM: pattern 0 on track 0 at bars 2 and 4, pattern 1 on track 1 over
    the first four bars. */
Song twoTrackSong()
{
    Song s;
    s.bpm = 120.0;
    s.mode = 1;
    s.mixer = makeMixerInserts (3);
    for (auto& insert : s.mixer)
        insert.effects.clear();
    for (int c = 0; c < 2; ++c)
    {
        ChannelDef ch;
        ch.name = c == 0 ? "High" : "Low";
        ch.synthSettings.osc[0].wave = 0;
        ch.synthSettings.osc[0].level = 1.0f;
        ch.synthSettings.release = 0.02f;
        ch.volume = 0.5f;
        ch.mixer = c + 1;
        s.channels.push_back (ch);
        Pattern p;
        p.name = c == 0 ? "Lead" : "Bass";
        for (int k = 0; k < 4; ++k)
        {
            Note n;
            n.channel = c;
            n.key = c == 0 ? 69 + k : 45 + 2 * k;
            n.position = k * 960;
            n.length = 700;
            p.notes.push_back (n);
        }
        p.length = bar;
        s.patterns.push_back (p);
    }
    s.playlistTracks.resize (2);
    s.playlistTracks[0].name = "Melody";
    s.playlist = { playlisttest::patternClip (1, 1, 0, 4 * bar), playlisttest::patternClip (0, 0, bar, bar),
                   playlisttest::patternClip (0, 0, 3 * bar, bar) };
    std::stable_sort (s.playlist.begin(), s.playlist.end(), [] (const Clip& a, const Clip& b) { return a.start < b.start; });
    return s;
}

void saveClipRenderSettings (double rate)
{
    exportopts::Options o;
    o.wavBits = 32;
    o.dither = 0;
    o.tail = 0;
    o.sampleRate = rate;
    const auto file = platform::settingsFile ("clip-render-settings.txt");
    file.getParentDirectory().createDirectory();
    file.replaceWithText (exportopts::toText (o));
}

/** The whole song rendered offline as 32-bit float, cut at its end. */
std::vector<float> renderLeft (const Song& song, double rate)
{
    exportopts::Options o;
    o.wavBits = 32;
    o.dither = 0;
    o.tail = 0;
    o.range = 0;
    o.sampleRate = rate;
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("consolidate", ".wav");
    ExportJob job (song, o, file);
    juce::String error;
    if (! job.run ({}, error))
        return {};
    juce::AudioFormatManager formats;
    registerDecodingFormats (formats);
    std::vector<float> left;
    if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file)); reader != nullptr)
    {
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    }
    file.deleteFile();
    return left;
}


/** Presses Render in the open clip-render dialog and waits until the song has a new channel. */
bool renderThroughTheDialog (AudioEngine& engine)
{
    test::pumpMessages();
    auto* dialog = test::openDialogNamed ("Render to audio clip");
    auto* panel = dialog != nullptr ? dynamic_cast<ExportPanel*> (dialog->getContentComponent()) : nullptr;
    if (panel == nullptr)
        return false;
    const auto channels = engine.getSong().channels.size();
    panel->renderClips();
    for (int i = 0; i < 100000 && engine.getSong().channels.size() == channels; ++i)
    {
        test::pumpMessages (50);
        juce::Thread::sleep (2);
    }
    return engine.getSong().channels.size() == channels + 1;
}

void expectSameSound (const std::vector<float>& a, const std::vector<float>& b, float tolerance = 1e-5f)
{
    ASSERT_FALSE (a.empty());
    ASSERT_EQ (a.size(), b.size());
    float worst = 0.0f, loudest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        worst = std::max (worst, std::abs (a[i] - b[i]));
        loudest = std::max (loudest, std::abs (a[i]));
    }
    EXPECT_GT (loudest, 0.1f);
    EXPECT_LT (worst, tolerance);
}
} // namespace

TEST (ScreenConsolidate, AConsolidatedTrackSoundsAsTheLiveTrackDid)
{
    KELV_NEEDS_DISPLAY();
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        saveClipRenderSettings (rate);
        AudioEngine engine (false);
        engine.setSong (twoTrackSong());
        const auto live = renderLeft (engine.getSong(), rate);
        PlaylistComponent playlist (engine);

        // "From song start": the file starts at tick 0, four bars of the melody track.
        ASSERT_TRUE (playlisttest::chooseMenuItem (playlist.buildTrackMenu (0), { "Consolidate track", "From song start" }));
        ASSERT_TRUE (renderThroughTheDialog (engine));
        const auto& song = engine.getSong();
        const auto& made = song.channels.back();
        EXPECT_EQ (made.name, "Melody (consolidated)");
        EXPECT_TRUE (juce::File (made.sample).getParentDirectory() == defaultRenderFolder());
        const auto audio = std::find_if (song.playlist.begin(), song.playlist.end(), [] (const Clip& c) { return c.kind == Clip::audioClip; });
        ASSERT_NE (audio, song.playlist.end());
        EXPECT_EQ (audio->track, 0);
        EXPECT_EQ (audio->start, 0);
        EXPECT_EQ (audio->length, 4 * bar);
        for (const auto& c : song.playlist)
            if (c.kind == Clip::patternClip)
                EXPECT_EQ (c.muted, c.pattern == 0) << "the consolidated clips are muted, the other track plays on";
        EXPECT_TRUE (song.playlistTracks[1].grouped);

        expectSameSound (live, renderLeft (song, rate));
        engine.undo();
        EXPECT_EQ (engine.getSong().channels.size(), 2u);
        juce::File (made.sample).deleteFile();

        // A time selection through the middle of both melody clips: only their inside is muted.
        engine.edit ([] (Song& s) {
            s.loopStart = bar + bar / 2;
            s.loopEnd = 3 * bar + bar / 2;
        }, false);
        std::vector<int> melody;
        for (int i = 0; i < (int) engine.getSong().playlist.size(); ++i)
            if (engine.getSong().playlist[(size_t) i].pattern == 0)
                melody.push_back (i);
        consolidatePlaylistSelection (engine, melody, false);
        ASSERT_TRUE (renderThroughTheDialog (engine));
        const auto& cut = engine.getSong();
        int mutedParts = 0, playingParts = 0;
        for (const auto& c : cut.playlist)
            if (c.kind == Clip::patternClip && c.pattern == 0)
                (c.muted ? mutedParts : playingParts) += 1;
        EXPECT_EQ (mutedParts, 2);
        EXPECT_EQ (playingParts, 2);
        EXPECT_EQ (cut.channels.back().name, "Lead (consolidated)");
        // A render that starts mid-song places its notes from its own first sample, so their
        // sub-sample positions round apart from the whole song's by a hair (about -100 dBFS).
        expectSameSound (live, renderLeft (cut, rate), 5e-5f);
        juce::File (cut.channels.back().sample).deleteFile();
    }
    platform::settingsFile ("clip-render-settings.txt").deleteFile();
}

TEST (ScreenConsolidate, NothingToConsolidateWarnsWithoutADialog)
{
    KELV_NEEDS_DISPLAY();
    AudioEngine engine (false);
    auto song = twoTrackSong();
    for (auto& c : song.playlist)
        c.muted = c.track == 0;
    song.patterns[1].events.push_back ({ AutomationTarget { AutomationTarget::tempo }, { { 0, 0.5f } } });
    engine.setSong (std::move (song));
    const std::tuple<std::function<void()>, const char*> cases[] = {
        { [&] { consolidatePlaylistTrack (engine, 0, false); }, "Track is empty" },
        { [&] { consolidatePlaylistSelection (engine, { 0, 1, 2 }, false); }, "Can't consolidate" },
        { [&] { consolidatePlaylistSelection (engine, {}, true); }, "Nothing selected" },
    };
    for (const auto& [run, title] : cases)
    {
        run();
        test::pumpMessages();
        auto* modal = juce::ModalComponentManager::getInstance();
        ASSERT_EQ (modal->getNumModalComponents(), 1) << title;
        EXPECT_EQ (modal->getModalComponent (0)->getName(), title);
        EXPECT_EQ (test::openDialogNamed ("Render to audio clip"), nullptr);
        modal->cancelAllModalComponents();
        test::pumpMessages();
    }
    EXPECT_EQ (engine.getSong().channels.size(), 2u);
}

TEST (Consolidate, TheTrackMenuOffersItForTracksWithClips)
{
    AudioEngine engine (false);
    engine.setSong (twoTrackSong());
    PlaylistComponent playlist (engine);
    for (const auto& [track, enabled] : { std::pair { 0, true }, { 5, false } })
    {
        const auto menu = playlist.buildTrackMenu (track);
        const auto* sub = playlisttest::menuItemAt (menu, { "Consolidate track" });
        ASSERT_NE (sub, nullptr);
        EXPECT_EQ (sub->isEnabled, enabled);
        for (const char* entry : { "From track start", "From song start" })
        {
            const auto* item = playlisttest::menuItemAt (menu, { "Consolidate track", entry });
            ASSERT_NE (item, nullptr) << entry;
            EXPECT_EQ (item->isEnabled, enabled) << entry;
        }
    }
}

TEST (ScreenConsolidate, TheMainWindowsActionsConsolidateThePlaylistSelection)
{
    KELV_NEEDS_DISPLAY();
    AudioEngine engine (false);
    MainComponent main (engine, false);
    engine.setSong (twoTrackSong());
    for (const char* action : { "tools.consolidateSelection", "tools.consolidateSelectionSongStart" })
    {
        ASSERT_TRUE (main.runAction (action)) << action;
        test::pumpMessages();
        auto* modal = juce::ModalComponentManager::getInstance();
        ASSERT_EQ (modal->getNumModalComponents(), 1) << action;
        EXPECT_EQ (modal->getModalComponent (0)->getName(), "Nothing selected") << "no clip is selected";
        modal->cancelAllModalComponents();
        test::pumpMessages();
    }
}
