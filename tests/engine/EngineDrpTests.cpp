#include "engine/AudioEngine.h"
#include "engine/rack/LoadTracker.h"
#include "fx/EffectDescriptors.h"
#include "plugins/PluginHost.h"
#include "tests/io/DrpTimelineFixture.h"
#include "tests/support/DrpFixture.h"
#include "tests/support/TestPlugins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace kelv;
using namespace kelv::testplugins;

namespace
{
juce::File tempFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("drp-engine-" + juce::Uuid().toString());
    dir.createDirectory();
    return dir;
}

/** A one-second stereo sine WAV file. */
juce::File writeTone (const juce::File& file, double rate = 44100.0)
{
    juce::WavAudioFormat wav;
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 16, {}, 0));
    stream.release();
    juce::AudioBuffer<float> buffer (2, (int) rate);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate)),
            buffer.setSample (1, i, buffer.getSample (0, i));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

juce::File writeProject (const juce::File& folder, const test::DrpFile& project, const char* name = "song.drp")
{
    const auto file = folder.getChildFile (name);
    EXPECT_TRUE (test::writeDrpFile (file.getFullPathName().toStdString(), project));
    return file;
}

const LoadPhase* phaseNamed (const std::vector<LoadPhase>& phases, const std::string& name)
{
    for (const auto& p : phases)
        if (p.name == name)
            return &p;
    return nullptr;
}

test::DrpChannel wrappedChannel (int number, const std::string& name, const std::string& plugin)
{
    return { .number = number, .type = 2, .name = name, .pluginName = "Rurodi Wrapper",
             .pluginState = test::drWrapperState ({ .name = plugin, .format = 2 }) };
}

/** Three channels hosting the same plugin with the same (empty) state. */
test::DrpFile threeEqualPluginChannels()
{
    test::DrpFile project;
    for (int i = 0; i < 3; ++i)
        project.channels.push_back (wrappedChannel (i, "Sine " + std::to_string (i), "Test Sine"));
    return project;
}

void registerTestPlugins (AudioEngine& engine)
{
    auto& host = engine.getPluginHost();
    host.formats.addFormat (new TestPluginFormat ("VST3"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Sine", "VST3"));
    host.knownPlugins.addType (TestPluginFormat::describe ("Test Gain", "VST3"));
}
} // namespace

TEST (DrpLoad, RootOfPaths)
{
    const std::pair<const char*, const char*> cases[] = {
        { "d:\\Samples\\kick.wav", "D:\\" },
        { "C:/x", "C:\\" },
        { "\\\\Server\\Share\\a.wav", "\\\\server\\share\\" },
        { "//NAS/Music", "\\\\nas\\music\\" },
        { "\\\\server", "" },
        { "\\\\?\\C:\\x", "" },
        { "/home/user/a.wav", "/home/" },
        { "/file", "/" },
        { "relative/path.wav", "" },
        { "", "" },
    };
    for (const auto& [path, root] : cases)
        EXPECT_EQ (loadtrace::rootOf (path), root) << path;
}

TEST (DrpLoad, FailuresLeaveTheSongAlone)
{
    AudioEngine engine (false);
    const auto before = engine.getSong();
    const auto folder = tempFolder();
    juce::String error;

    EXPECT_FALSE (engine.loadDrpFile (folder.getChildFile ("absent.drp"), error, {}, false));
    EXPECT_EQ (error, "could not read the file");

    const auto notDrp = folder.getChildFile ("notes.drp");
    notDrp.replaceWithText ("just some text, not a project");
    error.clear();
    EXPECT_FALSE (engine.loadDrpFile (notDrp, error, {}, false));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_NE (error, "could not read the file");
    EXPECT_TRUE (engine.getSong() == before);
    folder.deleteRecursively();
}

TEST (DrpLoad, SharedSampleDecodesOnceAndProjectPlays)
{
    const auto folder = tempFolder();
    const auto tone = writeTone (folder.getChildFile ("tone.wav"));
    test::DrpFile project;
    project.tempo = 120.0;
    project.channels.push_back ({ .number = 0, .type = 0, .name = "A", .samplePath = tone.getFullPathName().toStdString() });
    project.channels.push_back ({ .number = 1, .type = 0, .name = "B", .samplePath = tone.getFullPathName().toStdString() });
    const auto file = writeProject (folder, project);

    AudioEngine engine (false);
    LoadTracker::start ("test");
    AudioEngine::PreparedDrp prepared;
    AudioEngine::prepareDrpImport (file, {}, engine.getFormats(), prepared);
    ASSERT_TRUE (prepared.ok) << prepared.error;
    std::set<const SampleData*> distinct;
    for (const auto& s : prepared.samples)
        distinct.insert (s.get());
    EXPECT_EQ (distinct.size(), 1u);
    const auto phases = LoadTracker::phases();
    ASSERT_NE (phaseNamed (phases, "sample_decode"), nullptr);
    EXPECT_EQ (phaseNamed (phases, "sample_decode")->count, 1);
    ASSERT_NE (phaseNamed (phases, "samples_wall"), nullptr);
    EXPECT_EQ (phaseNamed (phases, "samples_wall")->count, 1);
    EXPECT_EQ (phaseNamed (phases, "stretch_wall"), nullptr);

    engine.edit ([] (Song& s) { s.bpm = 99.0; }, true);
    EXPECT_TRUE (engine.finishDrpImport (std::move (prepared), false));
    LoadTracker::finish();
    EXPECT_FALSE (engine.canUndo());
    EXPECT_EQ (engine.getSong().bpm, 120.0);
    ASSERT_EQ (engine.getSong().channels.size(), 2u);
    EXPECT_EQ (engine.getSong().channels[0].sample, tone.getFullPathName().toStdString());
    EXPECT_TRUE (engine.missingPluginRecords.empty());
    folder.deleteRecursively();
}

TEST (DrpLoad, NoSamplesStillRecordsTheSampleWall)
{
    const auto folder = tempFolder();
    test::DrpFile project;
    project.channels.push_back (wrappedChannel (0, "Lead", "Nowhere Synth"));
    const auto file = writeProject (folder, project);

    LoadTracker::start ("test");
    AudioEngine::PreparedDrp prepared;
    juce::AudioFormatManager formats;
    AudioEngine::prepareDrpImport (file, {}, formats, prepared);
    ASSERT_TRUE (prepared.ok) << prepared.error;
    const auto phases = LoadTracker::phases();
    LoadTracker::finish();
    ASSERT_NE (phaseNamed (phases, "samples_wall"), nullptr);
    EXPECT_EQ (phaseNamed (phases, "samples_wall")->count, 0);
    EXPECT_TRUE (prepared.samples.empty());
    folder.deleteRecursively();
}

TEST (DrpLoad, UnreachableRootIsProbedOnce)
{
    const auto folder = tempFolder();
    test::DrpFile project;
    for (int i = 0; i < 3; ++i)
        project.channels.push_back ({ .number = i, .type = 0, .name = "S" + std::to_string (i),
                                      .samplePath = "/kelv-absent-root/x" + std::to_string (i) + ".wav" });
    const auto file = writeProject (folder, project);

    LoadTracker::start ("test");
    AudioEngine::PreparedDrp prepared;
    juce::AudioFormatManager formats;
    AudioEngine::prepareDrpImport (file, {}, formats, prepared);
    const auto phases = LoadTracker::phases();
    LoadTracker::finish();
    ASSERT_TRUE (prepared.ok) << prepared.error;
    ASSERT_NE (phaseNamed (phases, "missing_roots"), nullptr);
    EXPECT_EQ (phaseNamed (phases, "missing_roots")->count, 1);
    // Later samples under the absent root are refused from the table, without a probe.
    ASSERT_NE (phaseNamed (phases, "probe_skipped"), nullptr);
    EXPECT_GE (phaseNamed (phases, "probe_skipped")->count, 2);
    EXPECT_GE (prepared.report.missingSamples, 1);
    folder.deleteRecursively();
}

TEST (DrpLoad, EqualPluginsAreRequestedWithRisingOccurrences)
{
    const auto folder = tempFolder();
    const auto file = writeProject (folder, threeEqualPluginChannels());
    AudioEngine engine (false);
    registerTestPlugins (engine);
    AudioEngine::PreparedDrp prepared;
    AudioEngine::prepareDrpImport (file, {}, engine.getFormats(), prepared);
    ASSERT_TRUE (prepared.ok) << prepared.error;
    const int before = instancesCreated.load();
    int steps = 0;
    while (engine.stepDrpImport (prepared))
        ++steps;
    EXPECT_EQ (prepared.pendingLoads.size(), 3u);
    EXPECT_EQ (steps, 2);
    EXPECT_EQ (instancesCreated.load() - before, 3);
    EXPECT_EQ (prepared.foundPlugins.size(), 1);
    EXPECT_FALSE (engine.stepDrpImport (prepared));

    ASSERT_TRUE (engine.finishDrpImport (std::move (prepared), false));
    EXPECT_TRUE (engine.drMissingPlugins.isEmpty());
    EXPECT_TRUE (engine.drOtherFormatPlugins.isEmpty());
    EXPECT_EQ (engine.drFoundPlugins.size(), 1);
    EXPECT_TRUE (engine.missingPluginRecords.empty());
    // The rack took the preloaded instances instead of creating new ones.
    EXPECT_EQ (instancesCreated.load() - before, 3);
    folder.deleteRecursively();
}

TEST (DrpLoad, DamagedProjectFilesAreReportedNotSwallowed)
{
    // A hosted plugin named with a lone 0xFF byte once overran a buffer in JUCE's case mapping
    // while the load warmed up plugin modules; and a file cut before its mixer loaded as a
    // smaller project without a word.
    const auto folder = tempFolder();
    test::DrpFile project;
    project.tempo = 4294967.0;
    project.channels.push_back (wrappedChannel (0, "Pad", "Ghost\xFFSynth"));
    project.inserts.push_back ({ .index = 2, .name = "Drums" });
    const auto file = writeProject (folder, project);

    AudioEngine engine (false);
    juce::String error;
    ASSERT_TRUE (engine.loadDrpFile (file, error, {}, false)) << error;
    EXPECT_EQ (engine.getSong().bpm, 999.0);
    ASSERT_EQ (engine.missingPluginRecords.size(), 1u);
    EXPECT_EQ (engine.missingPluginRecords[0].name, "Ghost\xEF\xBF\xBDSynth");
    EXPECT_TRUE (engine.drpImportReport.fileWarnings.empty());

    // The same file without its last 40 bytes (inside the mixer's events): refused or reported.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    for (const size_t cut : { bytes.getSize() - 40, (size_t) 22 })
    {
        const auto damaged = folder.getChildFile ("cut.drp");
        damaged.replaceWithData (bytes.getData(), cut);
        AudioEngine other (false);
        error.clear();
        if (other.loadDrpFile (damaged, error, {}, false))
        {
            ASSERT_EQ (other.drpImportReport.fileWarnings.size(), 1u) << cut;
            EXPECT_NE (other.drpImportReport.fileWarnings[0].find ("cut short"), std::string::npos);
        }
        else
        {
            EXPECT_TRUE (error.startsWith ("file truncated")) << error.toStdString();
        }
    }
    folder.deleteRecursively();
}

TEST (DrpLoad, MissingPluginRecordsNameTheirUsers)
{
    const auto folder = tempFolder();
    test::DrpFile project;
    project.channels.push_back (wrappedChannel (0, "Pad", "Ghost Synth"));
    project.channels.push_back (wrappedChannel (1, "Keys", "Ghost Synth"));
    project.channels.push_back (wrappedChannel (2, "Lead", "Lonely Synth"));
    project.inserts.push_back ({ .index = 3, .name = "",
                                 .slots = { { .index = 0, .pluginName = "Rurodi Wrapper",
                                              .state = test::drWrapperState ({ .name = "Ghost Synth", .format = 2 }) } } });
    const auto file = writeProject (folder, project);

    AudioEngine engine (false);
    juce::String error;
    ASSERT_TRUE (engine.loadDrpFile (file, error, {}, false)) << error;
    const auto& records = engine.missingPluginRecords;
    ASSERT_EQ (records.size(), 2u);
    EXPECT_EQ (records[0].name, "Ghost Synth");
    EXPECT_EQ (records[0].usedBy, (std::vector<std::string> { "Pad", "Keys", "Insert 3" }));
    EXPECT_EQ (records[0].outcome, "Nothing: the slot was left out of the mixer");
    EXPECT_EQ (records[1].name, "Lonely Synth");
    EXPECT_EQ (records[1].outcome, "Built-in synth (a preset chosen by the channel name)");
    EXPECT_EQ (engine.drMissingPlugins, juce::StringArray ({ "Ghost Synth", "Lonely Synth" }));
    folder.deleteRecursively();
}

TEST (DrpLoad, FinishGroupsSubstitutesOtherFormatsAndFailures)
{
    AudioEngine engine (false);
    AudioEngine::PreparedDrp prepared;
    prepared.ok = true;
    prepared.song.mixer.resize (6);
    auto substitute = [] (const char* name)
    {
        EffectSlot slot;
        slot.kind = (std::uint8_t) EffectKind::compressor;
        slot.substituteFor.name = name;
        slot.substituteFor.id = std::string ("vst3:") + name;
        return slot;
    };
    prepared.song.mixer[0].effects.push_back (substitute ("Big Comp"));
    prepared.song.mixer[3].effects.push_back (substitute ("Big Comp"));
    prepared.song.mixer[5].effects.push_back (substitute ("Big Comp"));
    prepared.song.mixer[5].effects.push_back (substitute ("Other Comp"));
    prepared.otherFormatPlugins.add ("Old Format Synth");

    ASSERT_TRUE (engine.finishDrpImport (std::move (prepared), true));
    const auto& records = engine.missingPluginRecords;
    ASSERT_EQ (records.size(), 3u);
    EXPECT_EQ (records[0].name, "Big Comp");
    EXPECT_EQ (records[0].usedBy, (std::vector<std::string> { "Master", "Insert 3", "Insert 5" }));
    EXPECT_EQ (records[0].replacement, describeNativeEffect (EffectKind::compressor).name);
    EXPECT_NE (records[0].outcome.find ("Tavlen substitute: {0}"), std::string::npos);
    EXPECT_NE (records[0].outcome.find ("\xe2\x80\xba"), std::string::npos);
    EXPECT_EQ (records[1].name, "Other Comp");
    EXPECT_EQ (records[1].usedBy, (std::vector<std::string> { "Insert 5" }));
    EXPECT_EQ (records[2].name, "Old Format Synth");
    EXPECT_EQ (records[2].outcome, "Its default settings: the project saved them for the other format (VST2/VST3)");

    // Installed as an edit: one undo brings the previous song back.
    EXPECT_EQ (engine.getSong().mixer.size(), 6u);
    engine.undo();
    EXPECT_NE (engine.getSong().mixer.size(), 6u);

    AudioEngine::PreparedDrp failed;
    EXPECT_FALSE (engine.finishDrpImport (std::move (failed), false));
    EXPECT_EQ (engine.missingPluginRecords.size(), 3u);
}

TEST (DrpLoad, OnlyTheFirstTenSlotsArePreloaded)
{
    AudioEngine engine (false);
    AudioEngine::PreparedDrp prepared;
    prepared.ok = true;
    prepared.song.mixer.resize (2);
    for (int i = 0; i < 12; ++i)
    {
        EffectSlot slot;
        slot.kind = (std::uint8_t) EffectKind::plugin;
        slot.plugin.id = "vst3:fx" + std::to_string (i);
        prepared.song.mixer[1].effects.push_back (slot);
    }
    engine.stepDrpImport (prepared);
    ASSERT_EQ (prepared.pendingLoads.size(), 10u);
    EXPECT_EQ (prepared.pendingLoads.back().id, "vst3:fx9");
}

TEST (DrpLoad, ReimportSkipsPluginsTheSongHoldsOneForOne)
{
    const auto folder = tempFolder();
    const auto file = writeProject (folder, threeEqualPluginChannels());
    AudioEngine engine (false);
    registerTestPlugins (engine);
    juce::String error;
    ASSERT_TRUE (engine.loadDrpFile (file, error, {}, false)) << error;
    // The song now holds three equal references; drop one so the re-import must load one.
    engine.edit ([] (Song& s) { s.channels.pop_back(); }, true);

    const int before = instancesCreated.load();
    ASSERT_TRUE (engine.loadDrpFile (file, error, {}, true)) << error;
    EXPECT_EQ (engine.getSong().channels.size(), 3u);
    EXPECT_TRUE (engine.canUndo());
    // Two live instances move over; the one new reference needs one new instance.
    EXPECT_EQ (instancesCreated.load() - before, 1);
    folder.deleteRecursively();
}

TEST (DrpLoad, EqualStretchJobsRenderOnce)
{
    const auto folder = tempFolder();
    const auto tone = writeTone (folder.getChildFile ("loop.wav"));
    const auto path = tone.getFullPathName().toStdString();
    test::DrpFile project;
    project.tempo = 120.0;
    // 384 stretch units are two beats: one second at 120 BPM stretched to itself.
    for (int i = 0; i < 2; ++i)
        project.channels.push_back ({ .number = i, .type = 0, .name = "Loop", .samplePath = path, .stretchTime = 384.0f, .stretchMode = 1 });
    project.channels.push_back ({ .number = 2, .type = 0, .name = "Slow", .samplePath = path, .stretchTime = 768.0f, .stretchMode = 1 });
    const auto file = writeProject (folder, project);

    LoadTracker::start ("test");
    AudioEngine::PreparedDrp prepared;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioEngine::prepareDrpImport (file, {}, formats, prepared);
    const auto phases = LoadTracker::phases();
    LoadTracker::finish();
    ASSERT_TRUE (prepared.ok) << prepared.error;
    ASSERT_NE (phaseNamed (phases, "stretch_wall"), nullptr);
    EXPECT_EQ (phaseNamed (phases, "stretch_wall")->count, 2);
    // The decoded sample and its two stretched renderings stay alive until the song is installed.
    std::set<const SampleData*> distinct;
    for (const auto& s : prepared.samples)
        distinct.insert (s.get());
    EXPECT_EQ (distinct.size(), 3u);
    folder.deleteRecursively();
}

TEST (DrpLoad, PatternClipsPlayWhereThePlaylistPutsThem)
{
    const auto folder = tempFolder();
    const auto tone = writeTone (folder.getChildFile ("tone.wav"));
    test::DrpEvents e;
    e.version ("24.2.99");
    e.dword (156, 120000);
    e.word (64, 0).byteEvent (21, 0).text (203, "Tone").text (196, tone.getFullPathName().toStdString());
    e.word (65, 1).data (224, test::drNotes ({ { .position = 0, .length = 96, .key = 60 } }));
    // one-beat clips on beats 0 and 4: at 120 BPM the tone starts at 0 s and at 2 s
    e.word (99, 0).data (233, test::drItems ({ { .position = 0, .length = 96, .number = 1 }, { .position = 384, .length = 96, .number = 1 } }));
    const auto bytes = e.bytes();
    const auto file = folder.getChildFile ("timeline.drp");
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    for (const double rate : { 44100.0, 48000.0 })
    {
        AudioEngine engine (false);
        juce::String error;
        ASSERT_TRUE (engine.loadDrpFile (file, error, {}, false)) << error;
        ASSERT_EQ (engine.getSong().mode, 1);
        std::vector<float> left;
        AudioEngine::RenderOptions options;
        options.seconds = 3.0;
        options.sampleRate = rate;
        options.warmUp = false;
        options.onBlock = [&] (const float* l, const float*, int n) { left.insert (left.end(), l, l + n); };
        engine.renderOffline (options);
        ASSERT_GE (left.size(), (size_t) (2.9 * rate));

        auto rms = [&] (double from, double to)
        {
            double sum = 0.0;
            const auto a = (size_t) (from * rate), b = (size_t) (to * rate);
            for (size_t i = a; i < b; ++i)
                sum += (double) left[i] * left[i];
            return std::sqrt (sum / (double) (b - a));
        };
        auto crossingsPerSecond = [&] (double from, double to)
        {
            int rising = 0;
            for (auto i = (size_t) (from * rate) + 1; i < (size_t) (to * rate); ++i)
                rising += left[i - 1] < 0.0f && left[i] >= 0.0f ? 1 : 0;
            return rising / (to - from);
        };
        SCOPED_TRACE (rate);
        EXPECT_GT (rms (0.05, 0.45), 0.05);
        EXPECT_NEAR (crossingsPerSecond (0.1, 0.4), 440.0, 10.0);
        EXPECT_LT (rms (1.3, 1.9), 1.0e-4); // between the clips
        EXPECT_GT (rms (2.05, 2.45), 0.05);
        EXPECT_NEAR (crossingsPerSecond (2.1, 2.4), 440.0, 10.0);
    }
    folder.deleteRecursively();
}
