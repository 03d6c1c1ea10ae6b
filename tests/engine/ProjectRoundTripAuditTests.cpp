// A song that sounds the same after every road out to disk and back: project files, project
// packages, MIDI files, DO Rodive projects. Each test renders before and after and compares
// the samples, because faults between the file and the engine do not show in the records.
#include "io/MidiFile.h"
#include "io/MidiImport.h"
#include "io/PlaylistNotes.h"
#include "io/ProjectFile.h"
#include "io/ProjectPackage.h"
#include "plugins/PluginHost.h"
#include "tests/support/DrpFixture.h"
#include "tests/support/SoundingSong.h"
#include "tests/support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kelv;
using namespace kelv::test;

namespace
{
/** The first line where two documents differ, with its neighbours; empty when they are equal. */
std::string firstDifferentLine (const juce::String& a, const juce::String& b)
{
    const auto la = juce::StringArray::fromLines (a), lb = juce::StringArray::fromLines (b);
    for (int i = 0; i < std::max (la.size(), lb.size()); ++i)
        if (la[i] != lb[i])
            return (juce::String (i) + ": " + la[i - 1] + " | " + la[i] + "  <>  " + lb[i]).toStdString();
    return {};
}

/** Saves the song as a project file beside its samples and opens it again as the program does. */
std::optional<Song> saveAndOpen (const Song& song, const juce::File& project, juce::String& error)
{
    if (! ProjectFile::save (song, project, error))
        return std::nullopt;
    return ProjectFile::load (project, error);
}

/** The sounding song with the less common parts on top: altered audio clips, a tempo
    automation, pattern event lanes, initial values, a signature marker, a muted playlist track,
    a sampler with zones, pattern blocks in the other arrangement. */
Song makeWiderSong (const juce::File& samples)
{
    auto s = makeSoundingSong (samples);
    const auto hit = samples.getChildFile ("hit.wav").getFullPathName().toStdString();

    Clip altered;
    altered.kind = Clip::audioClip;
    altered.channel = 1;
    altered.track = 4;
    altered.start = 5760;
    altered.length = 960;
    altered.pitch = 5.0f;
    altered.reversed = true;
    altered.offset = 120;
    altered.fadeIn = 60;
    altered.pan = -0.5f;
    s.playlist.push_back (altered);

    Automation tempo;
    tempo.name = "Tempo";
    tempo.target = { AutomationTarget::tempo, 0, 0, 0 };
    tempo.points = { { 0, 0.5f, 0.0f }, { 7680, 0.6f, 0.0f } };
    s.automations.push_back (tempo);
    Clip tempoClip;
    tempoClip.kind = Clip::automationClip;
    tempoClip.automation = 1;
    tempoClip.track = 5;
    tempoClip.length = 7680;
    s.playlist.push_back (tempoClip);

    PatternEvents pan;
    pan.target = { AutomationTarget::channelPan, 0, 0, 0 };
    pan.points = { { 0, 0.2f }, { 960, 0.8f }, { 1920, 0.5f } };
    s.patterns[0].events.push_back (pan);

    InitialValue start;
    start.target = { AutomationTarget::mixerPan, 2, 0, 0 };
    start.value = 0.3f;
    s.initialValues.push_back (start);

    ChannelDef zoned;
    zoned.name = "Zones";
    zoned.instrument = 5;
    zoned.mixer = 5;
    zoned.sample = hit;
    SampleZone low;
    low.sample = hit;
    low.rootKey = 48;
    low.highKey = 59;
    SampleZone high = low;
    high.rootKey = 72;
    high.lowKey = 60;
    high.highKey = 127;
    high.tune = 0.25f;
    zoned.zones = { low, high };
    s.channels.push_back (zoned);
    for (int i = 0; i < 4; ++i)
        s.patterns[1].notes.push_back (note (i * 960 + 480, 240, 3, 50 + 8 * i));
    s.patterns[1].sortNotes();

    s.playlistTracks.resize (7); // the file keeps tracks up to the last one that is not default
    s.playlistTracks[6].muted = true;
    s.playlist.push_back (patternClip (0, 6, 0, 7680));

    s.arrangements[1].markers.push_back (Marker { 5760, "Three", 3, 4, 0 });
    // A skip marker: playback jumps over the bar after it.
    s.arrangements[1].markers.insert (s.arrangements[1].markers.begin() + 1, Marker { 1920, "Skip", 0, 4, 2 });
    s.arrangements[0].blocks = { { 0, 3840 }, { 1, 0 } };
    s.patternBlocks = false;
    s.assignEntityIds();
    return s;
}

constexpr double songSeconds = 4.0;

void registerTestPlugins (AudioEngine& engine)
{
    auto& host = engine.getPluginHost();
    host.formats.addFormat (new testplugins::TestPluginFormat ("VST3"));
    host.knownPlugins.addType (testplugins::TestPluginFormat::describe ("Test Sine", "VST3"));
    host.knownPlugins.addType (testplugins::TestPluginFormat::describe ("Test Gain", "VST3"));
}

/** A DO Rodive project with samples on disk, a wrapped plugin instrument, a wrapped effect and
    named inserts. */
test::DrpFile drpProject (const juce::File& samples)
{
    writeTone (samples.getChildFile ("kick.wav"), 110.0, 0.4);
    writeTone (samples.getChildFile ("loop.wav"), 330.0, 1.5, 2);
    // The hosted gain's own state, four bytes that are not a VST3 state as DO Rodive stores it.
    test::DrpBytes quarter (4);
    const float q = 0.25f;
    std::memcpy (quarter.data(), &q, 4);
    test::DrpFile project;
    project.tempo = 128.0;
    project.channels.push_back ({ .number = 0, .type = 0, .name = "Kick",
                                  .samplePath = samples.getChildFile ("kick.wav").getFullPathName().toStdString(), .insert = 1 });
    project.channels.push_back ({ .number = 1, .type = 4, .name = "Loop",
                                  .samplePath = samples.getChildFile ("loop.wav").getFullPathName().toStdString(), .insert = 2,
                                  .stretchTime = 192.0f * 4.0f, .stretchMode = 1 });
    project.channels.push_back ({ .number = 2, .type = 2, .name = "Sine", .pluginName = "Rurodi Wrapper",
                                  .pluginState = test::drWrapperState ({ .name = "Test Sine", .format = 2 }), .insert = 3 });
    project.inserts.push_back ({ .index = 1, .name = "Drums",
                                 .slots = { { .index = 0, .pluginName = "Rurodi Wrapper",
                                              .state = test::drWrapperState ({ .name = "Test Gain", .format = 2, .state = quarter }) } } });
    project.inserts.push_back ({ .index = 3, .name = "Synth" });
    return project;
}
} // namespace

TEST (ProjectRoundTripAudit, SavedProjectPlaysTheSameInAFreshEngine)
{
    TempFolder temp ("saved");
    const auto original = makeSoundingSong (temp["samples"]);
    const auto before = render (original, songSeconds);
    ASSERT_GT (rms (before), 1e-2) << "the song is silent";

    juce::String error;
    const auto reopened = saveAndOpen (original, temp["song.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    const auto after = render (*reopened, songSeconds);
    EXPECT_EQ (firstDifference (before, after), -1);

    // Saving the reopened song again gives the same text: nothing drifts from save to save.
    EXPECT_EQ (firstDifferentLine (ProjectFile::toJson (*reopened), ProjectFile::toJson (original)), "");
}

TEST (ProjectRoundTripAudit, WiderSongPlaysTheSameAfterSaveAndOpen)
{
    TempFolder temp ("wider");
    const auto original = makeWiderSong (temp["samples"]);
    const auto before = render (original, songSeconds);
    juce::String error;
    const auto reopened = saveAndOpen (original, temp["wider.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    EXPECT_EQ (firstDifferentLine (ProjectFile::toJson (*reopened), ProjectFile::toJson (original)), "");
    EXPECT_TRUE (*reopened == original);
    EXPECT_EQ (firstDifference (before, render (*reopened, songSeconds)), -1);

    // The other arrangement, switched to, plays the same as well.
    auto other = original;
    other.switchArrangement (0);
    auto otherReopened = *reopened;
    otherReopened.switchArrangement (0);
    EXPECT_EQ (firstDifference (render (other, songSeconds), render (otherReopened, songSeconds)), -1);
}

TEST (ProjectRoundTripAudit, EveryPartOfTheSongSounds)
{
    // Guards the null tests above against a part that is silent on both sides.
    TempFolder temp ("parts");
    const auto original = makeSoundingSong (temp["samples"]);
    const auto full = render (original, songSeconds);
    for (int insert = 1; insert <= 4; ++insert)
    {
        auto muted = original;
        muted.mixer[(size_t) insert].muted = true;
        EXPECT_NE (firstDifference (full, render (muted, songSeconds), 1e-4f), -1) << "insert " << insert << " is silent";
    }
    auto noAutomation = original;
    noAutomation.playlist.pop_back();
    EXPECT_NE (firstDifference (full, render (noAutomation, songSeconds), 1e-4f), -1) << "the automation clip does nothing";
}

TEST (ProjectRoundTripAudit, PerformanceModeProjectPlaysTheSame)
{
    TempFolder temp ("performance");
    auto song = makeSoundingSong (temp["samples"]);
    song.prepareForPerformance (2, 3840);
    song.performanceMode = true;
    song.playlistTracks.resize (4);
    song.playlistTracks[0].performance.trackMode = 1;
    song.playlistTracks[1].performance.triggerSync = 2;
    ASSERT_GT (song.startMarkerTick(), 0);
    const auto before = render (song, songSeconds);
    ASSERT_GT (rms (before), 1e-2);

    juce::String error;
    const auto reopened = saveAndOpen (song, temp["performance.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    EXPECT_EQ (reopened->startMarkerTick(), song.startMarkerTick());
    EXPECT_EQ (reopened->clipsAtStartMarker(), song.clipsAtStartMarker());
    EXPECT_EQ (firstDifference (before, render (*reopened, songSeconds)), -1);
}

TEST (ProjectRoundTripAudit, UnpackedPackagePlaysTheSameFromAnotherFolder)
{
  for (const bool wider : { false, true })
  {
    TempFolder temp ("package");
    const auto original = wider ? makeWiderSong (temp["samples"]) : makeSoundingSong (temp["samples"]);
    const auto before = render (original, songSeconds);

    ProjectPackage::Result result;
    juce::String error;
    const auto package = temp["song.zip"];
    ASSERT_TRUE (ProjectPackage::write (original, "Song", package, result, error)) << error;
    EXPECT_EQ (result.sampleCount, 2);
    EXPECT_TRUE (result.missing.isEmpty()) << result.missing.joinIntoString (", ").toStdString();

    // The samples leave their first place, so only the package's copies can be heard.
    ASSERT_TRUE (temp["samples"].moveFileTo (temp["gone"]));
    const auto project = ProjectPackage::unpack (package, temp["unpacked"], error);
    ASSERT_TRUE (project.existsAsFile()) << error;
    const auto opened = ProjectFile::load (project, error);
    ASSERT_TRUE (opened.has_value()) << error;
    for (const auto& c : opened->channels)
    {
        if (! c.sample.empty())
        {
            EXPECT_TRUE (juce::File (c.sample).isAChildOf (project.getParentDirectory())) << c.sample;
        }
    }
    EXPECT_EQ (firstDifference (before, render (*opened, songSeconds)), -1) << (wider ? "wider song" : "song");
  }
}

TEST (ProjectRoundTripAudit, MovedProjectFindsItsSamplesBesideIt)
{
    TempFolder temp ("moved");
    const auto original = makeSoundingSong (temp["first/samples"]);
    const auto before = render (original, songSeconds);
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (original, temp["first/song.kelv"], error)) << error;
    ASSERT_TRUE (temp["first"].moveFileTo (temp["second"]));

    const auto opened = ProjectFile::load (temp["second/song.kelv"], error);
    ASSERT_TRUE (opened.has_value()) << error;
    EXPECT_EQ (firstDifference (before, render (*opened, songSeconds)), -1);
}

TEST (ProjectRoundTripAudit, ProjectNamingMissingSamplesOpensAndPlaysTheRest)
{
    TempFolder temp ("missing");
    const auto original = makeSoundingSong (temp["samples"]);
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (original, temp["song.kelv"], error)) << error;
    ASSERT_TRUE (temp["samples"].deleteRecursively());

    const auto opened = ProjectFile::load (temp["song.kelv"], error);
    ASSERT_TRUE (opened.has_value()) << error;
    // The references stay as the user made them, so the samples can be found again later.
    EXPECT_EQ (opened->channels[1].sample, original.channels[1].sample);
    EXPECT_EQ (opened->channels[2].sample, original.channels[2].sample);
    const auto out = render (*opened, songSeconds);
    EXPECT_GT (rms (out), 1e-3) << "the synth still plays";

    // A package of it names the missing files and still carries the project.
    ProjectPackage::Result result;
    ASSERT_TRUE (ProjectPackage::write (*opened, "Song", temp["song.zip"], result, error)) << error;
    EXPECT_EQ (result.sampleCount, 0);
    EXPECT_EQ (result.missing.size(), 2);
}

TEST (ProjectRoundTripAudit, PackageWithAMissingSampleEntryStillOpens)
{
    TempFolder temp ("damaged-package");
    const auto original = makeSoundingSong (temp["samples"]);
    ProjectPackage::Result result;
    juce::String error;
    ASSERT_TRUE (ProjectPackage::write (original, "Song", temp["song.zip"], result, error)) << error;

    // The same archive without its first sample.
    juce::ZipFile zip (temp["song.zip"]);
    juce::ZipFile::Builder builder;
    int dropped = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        if (name.startsWith ("samples/") && dropped++ == 0)
            continue;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        in->readIntoMemoryBlock (bytes);
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 0, name, juce::Time::getCurrentTime());
    }
    {
        juce::FileOutputStream out (temp["damaged.zip"]);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    ASSERT_TRUE (temp["samples"].deleteRecursively());

    const auto project = ProjectPackage::unpack (temp["damaged.zip"], temp["unpacked"], error);
    ASSERT_TRUE (project.existsAsFile()) << error;
    const auto opened = ProjectFile::load (project, error);
    ASSERT_TRUE (opened.has_value()) << error;
    EXPECT_GT (rms (render (*opened, songSeconds)), 1e-3);
}

TEST (ProjectRoundTripAudit, TruncatedProjectGivesAnErrorAndLeavesNothingHalfRead)
{
    TempFolder temp ("truncated");
    const auto text = ProjectFile::toJson (makeSoundingSong (temp["samples"]));
    const auto bytes = text.getNumBytesAsUTF8();
    for (const double part : { 0.0, 0.1, 0.5, 0.9, 0.999 })
    {
        const auto cut = juce::String::fromUTF8 (text.toRawUTF8(), (int) ((double) bytes * part));
        const auto file = temp["cut.kelv"];
        ASSERT_TRUE (file.replaceWithText (cut));
        juce::String error;
        const auto song = ProjectFile::load (file, error);
        EXPECT_FALSE (song.has_value()) << part;
        EXPECT_FALSE (error.isEmpty()) << part;
    }
}

TEST (ProjectRoundTripAudit, MidiExportAndImportKeepTheNotesTheSongPlays)
{
    TempFolder temp ("midi");
    const auto original = makeSoundingSong (temp["samples"]);
    juce::String error;
    const auto file = temp["song.mid"];
    ASSERT_TRUE (exportSongAsMidi (original, file, error)) << error;
    const auto imported = importMidiFileAsSong (file, error);
    ASSERT_TRUE (imported.has_value()) << error;

    // Tempo travels as whole microseconds a quarter note.
    EXPECT_NEAR (imported->bpm, original.bpm, 1e-3);
    EXPECT_EQ (imported->beatsPerBar, original.beatsPerBar);
    ASSERT_EQ (imported->channels.size(), 2u);
    EXPECT_EQ (imported->channels[0].name, "Lead");
    EXPECT_EQ (imported->channels[1].name, "Hit");
    ASSERT_EQ (imported->patterns.size(), 1u);

    // What the playlist plays: the lead twice from bar 1, the hits once from beat 3.
    std::vector<std::tuple<int, std::int64_t, std::int64_t, int, int>> expected, got;
    for (int k = 0; k < 2; ++k)
        for (const auto& n : original.patterns[0].notes)
            expected.emplace_back (0, n.position + k * 3840, n.length, n.key, (int) std::nearbyint (n.velocity * 127.0f));
    for (const auto& n : original.patterns[1].notes)
        expected.emplace_back (1, n.position + 1920, n.length, n.key, (int) std::nearbyint (n.velocity * 127.0f));
    for (const auto& n : imported->patterns[0].notes)
        got.emplace_back (n.channel, n.position, n.length, n.key, (int) std::nearbyint (n.velocity * 127.0f));
    std::sort (expected.begin(), expected.end());
    std::sort (got.begin(), got.end());
    EXPECT_EQ (got, expected);
}

TEST (ProjectRoundTripAudit, DrpImportSavedAndReopenedIsTheSameSong)
{
    TempFolder temp ("drp");
    const auto drp = temp["song.drp"];
    ASSERT_TRUE (test::writeDrpFile (drp.getFullPathName().toStdString(), drpProject (temp["samples"])));

    AudioEngine imported (false);
    registerTestPlugins (imported);
    juce::String error;
    ASSERT_TRUE (imported.loadDrpFile (drp, error, {}, false)) << error;
    // Notes for every channel, so that the comparison below hears all of them.
    imported.edit ([] (Song& s)
                   {
                       s.patterns.resize (1);
                       for (int c = 0; c < (int) s.channels.size(); ++c)
                           for (int i = 0; i < 4; ++i)
                               s.patterns[0].notes.push_back (note (i * 960 + c * 120, 480, c, 57 + 5 * c + i));
                       s.patterns[0].sortNotes();
                       s.mode = 0;
                   },
                   true);
    imported.capturePluginStates();
    const auto song = imported.getSong();
    ASSERT_GE (song.channels.size(), 3u);
    EXPECT_EQ (song.channels[2].instrument, 7);
    ASSERT_GE (song.mixer.size(), 4u);
    ASSERT_FALSE (song.mixer[1].effects.empty());
    // A state that cannot be carried over is reported, and the plugin starts from its defaults.
    EXPECT_TRUE (imported.drOtherFormatPlugins.contains ("Test Gain"));

    ASSERT_TRUE (ProjectFile::save (song, temp["song.kelv"], error)) << error;
    const auto reopened = ProjectFile::load (temp["song.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    EXPECT_EQ (firstDifferentLine (ProjectFile::toJson (*reopened), ProjectFile::toJson (song)), "");
    EXPECT_TRUE (*reopened == song);

    auto renderIn = [] (AudioEngine& engine)
    {
        std::vector<float> out;
        AudioEngine::RenderOptions options;
        options.seconds = 2.0;
        options.warmUp = false;
        options.onBlock = [&] (const float* l, const float* r, int n)
        {
            for (int i = 0; i < n; ++i)
                out.insert (out.end(), { l[i], r[i] });
        };
        engine.renderOffline (options);
        return out;
    };
    const auto before = renderIn (imported);
    EXPECT_GT (rms (before), 1e-2);
    AudioEngine fresh (false);
    registerTestPlugins (fresh);
    fresh.setSong (Song (*reopened));
    EXPECT_TRUE (fresh.getPluginHost().loadFailures().isEmpty());
    EXPECT_EQ (firstDifference (before, renderIn (fresh)), -1);
}

TEST (ProjectRoundTripAudit, DrpWithBytesAfterItsEventsLoadsWholeOrNotAtAll)
{
    // Whole events after the last one are read like any other; bytes that end inside an event
    // refuse the project with the reader's message, and the song in the engine stays as it was.
    TempFolder temp ("drp-garbage");
    const auto bytes = test::drpBytes (drpProject (temp["samples"]));
    juce::Random random (42);
    std::vector<std::pair<test::DrpBytes, bool>> tails = {
        { { 10, 1, 11, 0 }, true },         // two unknown byte events
        { { 200, 3, 'a', 'b', 'c' }, true }, // an unknown data event
        { { 0x41 }, false },                 // a word event without its value
        { { 200, 0x85 }, false },            // a data event shorter than its length
    };
    for (const int extra : { 1, 3, 7, 64, 1000 })
    {
        test::DrpBytes tail;
        for (int i = 0; i < extra; ++i)
            tail.push_back ((std::uint8_t) random.nextInt (256));
        tails.push_back ({ tail, false });
    }
    for (const auto& [tail, whole] : tails)
    {
        auto damaged = bytes;
        damaged.insert (damaged.end(), tail.begin(), tail.end());
        const auto file = temp["damaged.drp"];
        ASSERT_TRUE (file.replaceWithData (damaged.data(), damaged.size()));

        AudioEngine engine (false);
        registerTestPlugins (engine);
        const auto before = engine.getSong();
        juce::String error;
        if (! engine.loadDrpFile (file, error, {}, false))
        {
            EXPECT_FALSE (whole) << error;
            EXPECT_TRUE (error.startsWith ("file truncated at offset ") || error.startsWith ("invalid size varint")) << error;
            EXPECT_TRUE (engine.getSong() == before);
            continue;
        }
        const auto& song = engine.getSong();
        ASSERT_GE (song.channels.size(), 3u);
        EXPECT_EQ (song.channels[0].name, "Kick");
        EXPECT_EQ (song.channels[2].instrument, 7);
        EXPECT_EQ (song.mixer[1].name, "Drums");
        EXPECT_FALSE (song.mixer[1].effects.empty());
    }
}

TEST (ProjectRoundTripAudit, MidiExportLeavesOutClipsTheSongDoesNotPlay)
{
    TempFolder temp ("midi-muted");
    auto song = makeSoundingSong (temp["samples"]);
    song.playlistTracks.resize (8);
    song.playlistTracks[7].muted = true;
    song.playlist.push_back (patternClip (1, 7, 0, 3840));
    juce::String error;
    ASSERT_TRUE (exportSongAsMidi (song, temp["a.mid"], error)) << error;
    ASSERT_TRUE (exportSongAsMidi (makeSoundingSong (temp["samples"]), temp["b.mid"], error)) << error;
    const auto withMutedTrack = importMidiFileAsSong (temp["a.mid"], error);
    const auto without = importMidiFileAsSong (temp["b.mid"], error);
    ASSERT_TRUE (withMutedTrack.has_value() && without.has_value()) << error;
    EXPECT_EQ (withMutedTrack->patterns[0].notes, without->patterns[0].notes);

    // In performance mode the launchable clips before the start marker are not the song.
    song.prepareForPerformance (2, 3840);
    song.performanceMode = true;
    const auto start = song.startMarkerTick();
    song.playlist.push_back (patternClip (0, 0, 0, 3840));
    ASSERT_TRUE (exportSongAsMidi (song, temp["c.mid"], error)) << error;
    const auto performance = importMidiFileAsSong (temp["c.mid"], error);
    ASSERT_TRUE (performance.has_value()) << error;
    ASSERT_EQ (performance->patterns[0].notes.size(), without->patterns[0].notes.size());
    for (size_t i = 0; i < without->patterns[0].notes.size(); ++i)
        EXPECT_EQ (performance->patterns[0].notes[i].position, without->patterns[0].notes[i].position + start);
}

TEST (ProjectRoundTripAudit, PackageKeepsSamplesOfTheSameNameApart)
{
    // Two different samples named alike in different folders, names with spaces and accents:
    // each reference must still play its own sound after the package is unpacked elsewhere.
    TempFolder temp ("package-names");
    auto song = makeSoundingSong (temp["samples"]);
    const auto first = temp["kit one/Tön Hit.wav"];
    const auto second = temp["kit two/tön hit.wav"];
    writeTone (first, 180.0, 0.5);
    writeTone (second, 520.0, 0.5);
    song.channels[1].sample = first.getFullPathName().toStdString();
    auto other = song.channels[1];
    other.name = "Other";
    other.sample = second.getFullPathName().toStdString();
    other.mixer = 5;
    song.channels.push_back (other);
    for (int i = 0; i < 4; ++i)
        song.patterns[1].notes.push_back (note (i * 960 + 480, 240, 3, 64));
    song.patterns[1].sortNotes();
    const auto before = render (song, songSeconds);

    ProjectPackage::Result result;
    juce::String error;
    ASSERT_TRUE (ProjectPackage::write (song, "Names", temp["names.zip"], result, error)) << error;
    EXPECT_EQ (result.sampleCount, 3);
    for (const auto* folder : { "kit one", "kit two", "samples" })
        ASSERT_TRUE (temp[folder].deleteRecursively());
    const auto project = ProjectPackage::unpack (temp["names.zip"], temp["unpacked"], error);
    ASSERT_TRUE (project.existsAsFile()) << error;
    const auto opened = ProjectFile::load (project, error);
    ASSERT_TRUE (opened.has_value()) << error;
    EXPECT_NE (opened->channels[1].sample, opened->channels[3].sample);
    EXPECT_EQ (firstDifference (before, render (*opened, songSeconds)), -1);
}

TEST (ProjectRoundTripAudit, UnroundedValuesSurviveTheFile)
{
    // Knobs turned by hand hold values that are not round in any base. Fields the file keeps as
    // they are must come back as the very same floats; fields it rounds (note velocity, pan and
    // fine pitch, slot mix, send levels, automation values) may move once, by less than the
    // rounding step, and never again.
    TempFolder temp ("values");
    auto song = makeSoundingSong (temp["samples"]);
    juce::Random random (7);
    auto odd = [&] (float low, float high) { return low + (high - low) * random.nextFloat(); };
    for (auto& insert : song.mixer)
    {
        insert.volume = odd (0.5f, 0.9f);
        insert.pan = odd (-0.3f, 0.3f);
        for (auto& slot : insert.effects)
            for (int p = 0; p < 8; ++p)
                slot.params[(size_t) p] = std::clamp (slot.params[(size_t) p] + odd (-0.05f, 0.05f), 0.0f, 1.0f);
    }
    for (auto& c : song.channels)
    {
        c.volume = odd (0.5f, 0.9f);
        c.pan = odd (-0.5f, 0.5f);
        c.samplerSettings.pitch = odd (-2.0f, 2.0f);
        c.synthSettings.cutoff = odd (1000.0f, 5000.0f);
        c.synthSettings.osc[1].cents = odd (-20.0f, 20.0f);
    }
    song.bpm = 137.123456789;
    song.masterPitch = odd (-1.0f, 1.0f);

    juce::String error;
    const auto exact = saveAndOpen (song, temp["exact.kelv"], error);
    ASSERT_TRUE (exact.has_value()) << error;
    EXPECT_TRUE (*exact == song);
    EXPECT_EQ (firstDifference (render (song, songSeconds), render (*exact, songSeconds)), -1);

    for (auto& p : song.patterns)
        for (auto& n : p.notes)
        {
            n.velocity = odd (0.3f, 1.0f);
            n.finePitch = odd (-40.0f, 40.0f);
            n.pan = odd (-0.5f, 0.5f);
        }
    for (auto& insert : song.mixer)
    {
        for (auto& slot : insert.effects)
            slot.mix = odd (0.6f, 1.0f);
        for (auto& send : insert.sends)
            send.level = odd (0.3f, 0.9f);
    }
    for (auto& point : song.automations[0].points)
        point.value = odd (0.2f, 0.9f);

    const auto once = saveAndOpen (song, temp["once.kelv"], error);
    ASSERT_TRUE (once.has_value()) << error;
    for (size_t p = 0; p < song.patterns.size(); ++p)
        for (size_t i = 0; i < song.patterns[p].notes.size(); ++i)
        {
            const auto &a = song.patterns[p].notes[i], &b = once->patterns[p].notes[i];
            EXPECT_NEAR (a.velocity, b.velocity, 0.0005f);
            EXPECT_NEAR (a.pan, b.pan, 0.0005f);
            EXPECT_NEAR (a.finePitch, b.finePitch, 0.05f);
        }
    EXPECT_NEAR (song.mixer[2].sends[0].level, once->mixer[2].sends[0].level, 0.00005f);
    const auto twice = saveAndOpen (*once, temp["twice.kelv"], error);
    ASSERT_TRUE (twice.has_value()) << error;
    EXPECT_TRUE (*twice == *once);
    EXPECT_EQ (firstDifference (render (*once, songSeconds), render (*twice, songSeconds)), -1);
}

TEST (ProjectRoundTripAudit, DrpImportWithMissingPartsSavesWhatItKnows)
{
    // A plugin that is not installed, a sample that is not there, a disabled channel and an old
    // version's texts: the report names what is missing, the channel keeps the plugin's name,
    // and the project saved from the import opens as the same song.
    TempFolder temp ("drp-missing");
    auto project = drpProject (temp["samples"]);
    project.version = "11.4.0";
    project.channels.push_back ({ .number = 3, .type = 2, .name = "Gone", .pluginName = "Rurodi Wrapper",
                                  .pluginState = test::drWrapperState ({ .name = "Nowhere Synth", .format = 2 }), .insert = 4 });
    project.channels.push_back ({ .number = 4, .type = 0, .name = "Lost", .samplePath = "/kelv-absent/lost.wav", .insert = 5,
                                  .enabled = false });
    const auto drp = temp["old.drp"];
    ASSERT_TRUE (test::writeDrpFile (drp.getFullPathName().toStdString(), project));

    AudioEngine engine (false);
    registerTestPlugins (engine);
    juce::String error;
    ASSERT_TRUE (engine.loadDrpFile (drp, error, {}, false)) << error;
    EXPECT_TRUE (engine.drMissingPlugins.contains ("Nowhere Synth"));
    EXPECT_EQ (engine.drpImportReport.missingSamples, 1);
    const auto song = engine.getSong();
    ASSERT_EQ (song.channels.size(), 5u);
    EXPECT_EQ (song.channels[3].plugin.name, "Nowhere Synth");
    EXPECT_EQ (song.channels[3].instrument, 4) << "a missing plugin instrument still plays something";
    EXPECT_TRUE (song.channels[4].muted);

    ASSERT_TRUE (ProjectFile::save (song, temp["old.kelv"], error)) << error;
    const auto reopened = ProjectFile::load (temp["old.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    EXPECT_EQ (firstDifferentLine (ProjectFile::toJson (*reopened), ProjectFile::toJson (song)), "");
    EXPECT_TRUE (*reopened == song);
}

TEST (ProjectRoundTripAudit, DamagedProjectTextNeverCrashesTheEngine)
{
    // Random bytes changed in a real project: either a clear error, or a song the engine builds
    // and plays without faulting.
    TempFolder temp ("fuzz");
    const auto text = ProjectFile::toJson (makeWiderSong (temp["samples"]));
    const auto bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::Random random (2024);
    int opened = 0;
    for (int round = 0; round < 120; ++round)
    {
        auto damaged = bytes;
        auto* data = static_cast<char*> (damaged.getData());
        // Mostly numbers changed into other numbers, which keeps the text JSON and reaches the
        // engine with indexes, lengths and values nobody checked; now and then any byte at all.
        const bool anyByte = round % 4 == 0;
        for (int k = 1 + random.nextInt (6); k > 0;)
        {
            const auto at = (size_t) random.nextInt ((int) damaged.getSize());
            if (anyByte)
                data[at] = (char) random.nextInt (256);
            else if (juce::CharacterFunctions::isDigit (data[at]))
                data[at] = (char) ('0' + random.nextInt (10));
            else
                continue;
            --k;
        }
        juce::String error;
        const auto song = ProjectFile::parse (juce::String::fromUTF8 (data, (int) damaged.getSize()), error);
        if (! song)
        {
            EXPECT_FALSE (error.isEmpty());
            continue;
        }
        ++opened;
        const auto out = render (*song, 0.25);
        for (const float x : out)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f);
    }
    EXPECT_GT (opened, 10);
}

TEST (ProjectRoundTripAudit, MidiImportWindowBringsBackTheExportedSong)
{
    // The import window's road: a new project per track, with the time signature.
    TempFolder temp ("midi-window");
    auto original = makeSoundingSong (temp["samples"]);
    original.beatsPerBar = 3;
    juce::String error;
    ASSERT_TRUE (exportSongAsMidi (original, temp["song.mid"], error)) << error;

    midiimport::Options options;
    options.newProject = true;
    options.perTrack = true;
    options.timeSignature = true;
    Song song;
    ASSERT_TRUE (midiimport::importIntoSong (song, temp["song.mid"], options, error)) << error;
    EXPECT_EQ (song.beatsPerBar, 3);
    EXPECT_NEAR (song.bpm, original.bpm, 1e-3);
    ASSERT_EQ (song.channels.size(), 2u);
    ASSERT_FALSE (song.patterns.empty());
    std::vector<std::tuple<std::string, std::int64_t, std::int64_t, int, int>> expected, got;
    for (const auto& n : collectPlaylistNotes (original))
        expected.emplace_back (original.channels[(size_t) n.channel].name, n.position, n.length, n.key,
                               (int) std::nearbyint (n.velocity * 127.0f));
    for (const auto& n : song.patterns.back().notes)
        got.emplace_back (song.channels[(size_t) n.channel].name, n.position, n.length, n.key,
                          (int) std::nearbyint (n.velocity * 127.0f));
    std::sort (expected.begin(), expected.end());
    std::sort (got.begin(), got.end());
    EXPECT_EQ (got, expected);
}

TEST (ProjectRoundTripAudit, OpeningIntoARunningEngineSoundsLikeAFreshOne)
{
    // The program opens projects into the engine it already has: nothing of the song before
    // (voices, settings, loaded samples of the same path) may colour the one opened. Each render
    // runs until its tail has died away: effect tails cut off by a render's end do ring on into
    // the next render of the same engine (left to the engine's owner).
    TempFolder temp ("reopen");
    auto song = makeSoundingSong (temp["samples"]);
    song.mixer[3].effects.push_back (initEffectSlot (EffectKind::reverb));
    juce::String error;
    const auto reopened = saveAndOpen (song, temp["song.kelv"], error);
    ASSERT_TRUE (reopened.has_value()) << error;
    const auto fresh = render (*reopened, songSeconds);

    AudioEngine engine (false);
    auto renderHere = [&engine]
    {
        engine.setPosition (0.0); // a render goes on from where the transport stands
        std::vector<float> out;
        AudioEngine::RenderOptions options;
        options.seconds = songSeconds;
        options.tailSeconds = 20.0;
        options.onBlock = [&] (const float* l, const float* r, int n)
        {
            for (int i = 0; i < n; ++i)
                out.insert (out.end(), { l[i], r[i] });
        };
        engine.renderOffline (options);
        out.resize ((size_t) (songSeconds * 44100.0) * 2);
        return out;
    };
    auto other = makeSoundingSong (temp["other"]);
    other.mixer[1].effects.push_back (initEffectSlot (EffectKind::reverb));
    engine.setSong (std::move (other));
    renderHere();
    engine.setSong (Song (*reopened));
    EXPECT_EQ (firstDifference (fresh, renderHere()), -1);
    // And the same project opened again over itself.
    const auto again = ProjectFile::load (temp["song.kelv"], error);
    ASSERT_TRUE (again.has_value()) << error;
    engine.setSong (Song (*again));
    EXPECT_EQ (firstDifference (fresh, renderHere()), -1);
}

// A song with a tempo automation, rendered a second time in the engine that rendered it before,
// starts as it did the first time: a render leaves the engine as it found it.
TEST (ProjectRoundTripAudit, TempoAutomationStartsAfreshInAUsedEngine)
{
    TempFolder temp ("reopen-tempo");
    const auto song = makeWiderSong (temp["samples"]);
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (song, temp["song.kelv"], error)) << error;
    AudioEngine engine (false);
    auto openAndRender = [&] (bool open)
    {
        if (open)
            engine.setSong (std::move (*ProjectFile::load (temp["song.kelv"], error)));
        engine.setPosition (0.0);
        std::vector<float> out;
        AudioEngine::RenderOptions options;
        options.seconds = songSeconds;
        options.tailSeconds = 20.0; // no effect tail is left over
        options.onBlock = [&] (const float* l, const float* r, int n)
        {
            for (int i = 0; i < n; ++i)
                out.insert (out.end(), { l[i], r[i] });
        };
        engine.renderOffline (options);
        return out;
    };
    const auto first = openAndRender (true);
    EXPECT_EQ (firstDifference (first, openAndRender (true)), -1);
    // Rendered again as it stands, without opening it anew.
    EXPECT_EQ (firstDifference (first, openAndRender (false)), -1);
}

