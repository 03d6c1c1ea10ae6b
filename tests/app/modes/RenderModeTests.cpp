#include "app/RenderMode.h"
#include "app/platform/Folders.h"
#include "io/MidiFile.h"
#include "io/ProjectFile.h"
#include "model/Song.h"
#include "tests/support/DrpFixture.h"
#include "tests/support/SoundingSong.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
    struct Measured
    {
        double sampleRate = 0.0;
        juce::int64 length = 0;
        float peak = 0.0f;
        double rms = 0.0;
    };

    Measured measure (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        Measured m;
        if (reader == nullptr)
            return m;
        m.sampleRate = reader->sampleRate;
        m.length = reader->lengthInSamples;
        juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        m.peak = buffer.getMagnitude (0, buffer.getNumSamples());
        m.rms = buffer.getRMSLevel (0, 0, buffer.getNumSamples());
        return m;
    }
} // namespace

TEST (RenderMode, starterSongRendersToAnAudibleWavFile)
{
    const auto out = platform::settingsFile ("renders").getChildFile ("starter.wav");
    RenderRequest request;
    request.output = out;
    request.sampleRate = 48000.0;
    const auto result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_GT (result.seconds, 0.0);

    const auto m = measure (out);
    EXPECT_EQ (m.sampleRate, 48000.0);
    // The song's length plus its release tail.
    EXPECT_GE (m.length, (juce::int64) (result.seconds * 48000.0));
    EXPECT_GT (m.rms, 0.001) << "the starter song makes sound";
    EXPECT_LE (m.peak, 1.0f);
    EXPECT_FALSE (out.getSiblingFile ("starter.wav.part").exists());
}

TEST (RenderMode, projectFileLengthAndErrors)
{
    const auto folder = platform::settingsFile ("render-project");
    ASSERT_TRUE (folder.createDirectory());
    const auto project = folder.getChildFile ("song.kelv");
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (makeDefaultSong(), project, error)) << error;

    RenderRequest request;
    request.output = folder.getChildFile ("song.wav");
    request.project = project;
    request.seconds = 1.5;
    request.sampleRate = 44100.0;
    auto result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_EQ (result.seconds, 1.5);
    EXPECT_GE (measure (request.output).length, (juce::int64) (1.5 * 44100.0));

    // A project that cannot be read leaves an existing output alone.
    const auto before = request.output.getSize();
    request.project = folder.getChildFile ("missing.kelv");
    result = renderToFile (request);
    EXPECT_FALSE (result.ok);
    EXPECT_FALSE (result.message.isEmpty());
    EXPECT_EQ (request.output.getSize(), before);

    const auto broken = folder.getChildFile ("broken.kelv");
    ASSERT_TRUE (broken.replaceWithText ("{ not json"));
    request.project = broken;
    EXPECT_FALSE (renderToFile (request).ok);

    request.project = juce::File();
    request.output = juce::File();
    EXPECT_FALSE (renderToFile (request).ok);
}

TEST (RenderMode, theNextRenderOfATargetClearsThePartFileACrashedRenderLeft)
{
    test::TempFolder temp ("render-part");
    const auto project = temp["song.kelv"];
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (makeDefaultSong(), project, error)) << error;
    const auto part = temp["out.wav.part"];
    const auto neighbour = temp["other.wav.part"];
    ASSERT_TRUE (neighbour.replaceWithText ("another render's"));

    RenderRequest request;
    request.output = temp["out.wav"];
    request.seconds = 0.2;
    request.sampleRate = 44100.0;
    // A render that stops at the project still clears the leftover of its target ...
    ASSERT_TRUE (part.replaceWithText ("half a file"));
    request.project = temp["missing.kelv"];
    EXPECT_FALSE (renderToFile (request).ok);
    EXPECT_FALSE (part.exists());
    // ... and one that runs leaves only the finished file.
    ASSERT_TRUE (part.replaceWithText ("half a file"));
    request.project = project;
    ASSERT_TRUE (renderToFile (request).ok);
    EXPECT_FALSE (part.exists());
    EXPECT_GT (request.output.getSize(), 44);
    EXPECT_EQ (neighbour.loadFileAsString(), "another render's");
}

TEST (RenderMode, wavFileHoldsTheEngineRenderOfTheSavedProject)
{
    test::TempFolder temp ("render-null");
    const auto song = test::makeSoundingSong (temp["samples"]);
    const auto project = temp["song.kelv"];
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (song, project, error)) << error;

    RenderRequest request;
    request.output = temp["song.wav"];
    request.project = project;
    request.sampleRate = 48000.0;
    const auto result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;

    // The same project opened and rendered by an engine with the options the mode uses.
    const auto opened = ProjectFile::load (project, error);
    ASSERT_TRUE (opened.has_value()) << error;
    AudioEngine engine (false);
    engine.setSong (Song (*opened));
    std::vector<float> expected;
    AudioEngine::RenderOptions options;
    options.seconds = result.seconds;
    options.sampleRate = 48000.0;
    options.tailSeconds = 2.0;
    options.onBlock = [&] (const float* l, const float* r, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            expected.push_back (l[i]);
            expected.push_back (r[i]);
        }
    };
    engine.renderOffline (options);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (request.output.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    ASSERT_EQ ((size_t) reader->lengthInSamples * 2, expected.size());
    juce::AudioBuffer<float> file (2, (int) reader->lengthInSamples);
    reader->read (&file, 0, (int) reader->lengthInSamples, 0, true, true);
    std::vector<float> written;
    for (int i = 0; i < file.getNumSamples(); ++i)
    {
        written.push_back (file.getSample (0, i));
        written.push_back (file.getSample (1, i));
    }
    // 24-bit words: equal within one step over the song. After it the export plays the release
    // of the last notes only, where a plain render of a pattern-mode song starts the pattern again.
    const auto songSamples = (size_t) (result.seconds * 48000.0) * 2;
    written.resize (songSamples);
    expected.resize (songSamples);
    EXPECT_EQ (test::firstDifference (written, expected, 1.0f / 8388608.0f), -1);
    EXPECT_GT (test::rms (written), 1e-2);
}

TEST (RenderMode, performanceModeSongLastsFromItsStartMarker)
{
    test::TempFolder temp ("render-performance");
    auto song = test::makeSoundingSong (temp["samples"]);
    const auto plain = song.secondsAt (song.lengthTicks());
    song.prepareForPerformance (4, 3840);
    song.performanceMode = true;
    ASSERT_GT (song.startMarkerTick(), 0);
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (song, temp["song.kelv"], error)) << error;

    RenderRequest request;
    request.output = temp["song.wav"];
    request.project = temp["song.kelv"];
    const auto result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_NEAR (result.seconds, plain, 1e-9) << "the sections before the start marker are not rendered";
}

TEST (RenderMode, missingSamplesAreNamedInTheResult)
{
    test::TempFolder temp ("render-missing");
    const auto song = test::makeSoundingSong (temp["samples"]);
    juce::String error;
    ASSERT_TRUE (ProjectFile::save (song, temp["song.kelv"], error)) << error;

    RenderRequest request;
    request.output = temp["song.wav"];
    request.project = temp["song.kelv"];
    request.seconds = 1.0;
    auto result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (result.missingSamples.isEmpty());
    EXPECT_FALSE (result.message.contains ("not heard"));

    ASSERT_TRUE (temp["samples/hit.wav"].deleteFile());
    result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;
    ASSERT_EQ (result.missingSamples.size(), 1);
    EXPECT_TRUE (result.missingSamples[0].endsWith ("hit.wav"));
    EXPECT_TRUE (result.message.contains ("1 missing sample(s) not heard")) << result.message;
    EXPECT_GT (measure (request.output).rms, 1e-3) << "the rest of the song plays";
}

TEST (RenderMode, damagedProjectsGiveAnErrorAndNoFile)
{
    test::TempFolder temp ("render-damaged");
    const auto text = ProjectFile::toJson (test::makeSoundingSong (temp["samples"]));
    const std::pair<const char*, juce::String> cases[] = {
        { "truncated", text.substring (0, text.length() / 2) },
        { "empty", {} },
        { "not a project", "{ \"format\": \"something-else\", \"version\": 1 }" },
        { "too new", text.replace ("\"version\": 1", "\"version\": 2") },
        { "binary", juce::String::fromUTF8 ("\x01\x02\xff\xfe") },
    };
    for (const auto& [name, content] : cases)
    {
        const auto project = temp[juce::String (name) + ".kelv"];
        ASSERT_TRUE (project.replaceWithText (content));
        RenderRequest request;
        request.project = project;
        request.output = temp[juce::String (name) + ".wav"];
        const auto result = renderToFile (request);
        EXPECT_FALSE (result.ok) << name;
        EXPECT_FALSE (result.message.isEmpty()) << name;
        EXPECT_FALSE (request.output.exists()) << name;
        EXPECT_FALSE (request.output.getSiblingFile (request.output.getFileName() + ".part").exists()) << name;
    }
}
} // namespace kelv

namespace kelv
{
TEST (RenderMode, midiFilesAndDrpProjectsRenderAsTheProgramOpensThem)
{
    test::TempFolder temp ("render-kinds");

    // A MIDI file opens as a new song with a synth channel: a bar at its tempo, and sound.
    Song tune;
    tune.bpm = 100.0;
    tune.channels.resize (1);
    tune.patterns.resize (1);
    Note note;
    note.position = 0;
    note.length = 960;
    note.key = 69;
    note.velocity = 0.8f;
    tune.patterns[0].notes.push_back (note);
    juce::String error;
    ASSERT_TRUE (exportPatternAsMidi (tune, 0, temp["tune.mid"], error)) << error;

    RenderRequest request;
    request.output = temp["tune.wav"];
    request.project = temp["tune.mid"];
    auto result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_NEAR (result.seconds, 4 * 60.0 / 100.0, 1e-9);
    EXPECT_GT (measure (request.output).rms, 1e-3);

    test::DrpFile drp;
    drp.tempo = 97.0;
    drp.channels.push_back ({ .number = 0, .type = 0, .name = "Kick" });
    ASSERT_TRUE (test::writeDrpFile (temp["song.drp"].getFullPathName().toStdString(), drp));
    request.output = temp["song.wav"];
    request.project = temp["song.drp"];
    result = renderToFile (request);
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_NEAR (result.seconds, 4 * 60.0 / 97.0, 1e-6);

    // What it does not open is named, and nothing is written.
    const std::pair<juce::File, juce::String> refused[] = {
        { temp["tune.wav"], " is not a project" },
        { temp.folder, " is a folder" },
        { temp["absent.drp"], "could not find " },
    };
    for (const auto& [project, what] : refused)
    {
        request.output = temp["refused.wav"];
        request.project = project;
        result = renderToFile (request);
        EXPECT_FALSE (result.ok) << project.getFullPathName();
        EXPECT_TRUE (result.message.contains (project.getFullPathName())) << result.message;
        EXPECT_TRUE (result.message.contains (what)) << result.message;
        EXPECT_FALSE (request.output.exists());
    }

    // A render never writes over the project it renders.
    request.project = temp["tune.mid"];
    request.output = temp["tune.mid"];
    const auto before = request.project.getSize();
    result = renderToFile (request);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.message.contains ("would replace the project")) << result.message;
    EXPECT_EQ (request.project.getSize(), before);

    request.output = temp["refused.wav"];
    request.project = juce::File();
    for (const auto seconds : { std::nan (""), HUGE_VAL })
    {
        request.seconds = seconds;
        EXPECT_FALSE (renderToFile (request).ok);
    }
    request.seconds = 1.0;
    request.sampleRate = std::nan ("");
    EXPECT_FALSE (renderToFile (request).ok);
    EXPECT_FALSE (request.output.exists());
}
} // namespace kelv
