// A project file may hold any number a text editor can type. These tests open projects with
// positions and lengths far beyond anything a song could use, render them and measure that the
// ordinary part still plays; under the sanitizer build any overflow on the way fails the test.
#include "engine/AudioEngine.h"
#include "io/JsonReader.h"
#include "io/ProjectFile.h"
#include "model/TickRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kelv;

namespace
{
/** A synth channel playing one A for a beat at the song's start, from a pattern and a clip. */
Song plainSong()
{
    Song s;
    s.bpm = 120.0;
    s.mixer = makeMixerInserts (2);
    ChannelDef synth;
    synth.instrument = 4;
    synth.mixer = 1;
    s.channels.push_back (synth);
    Pattern p;
    Note n;
    n.position = 0;
    n.length = 960;
    n.key = 69;
    p.notes.push_back (n);
    s.patterns.push_back (p);
    Clip c;
    c.pattern = 0;
    c.track = 0;
    c.start = 0;
    c.length = 3840;
    s.playlist.push_back (c);
    return s;
}

juce::var numberVar (const char* literal)
{
    juce::var v;
    EXPECT_TRUE (json::parse (literal, v).wasOk()) << literal;
    return v;
}

/** The plain song's document with notes, clips, pattern lengths and loops of extreme size added. */
juce::String extremeDocument (bool songMode, double bpm = 120.0)
{
    juce::var root;
    EXPECT_TRUE (json::parse (ProjectFile::toJson (plainSong()), root).wasOk());
    const auto huge = numberVar ("1e300"), hugest = numberVar ("1e308"), int64Max = numberVar ("9223372036854775807");
    const auto int64Min = numberVar ("-9223372036854775808");
    auto* pattern = root["patterns"][0].getDynamicObject();
    auto* notes = pattern->getProperty ("notes").getArray();
    for (const auto& [position, length] : { std::pair { huge, huge }, { int64Max, int64Max }, { int64Min, int64Max }, { juce::var (0), hugest } })
        notes->add (juce::Array<juce::var> { position, length, 0, 60, 0.5 });

    auto* clips = root["playlist"].getArray();
    clips->add (juce::Array<juce::var> { 0, 2147483647, hugest, hugest, hugest, 0, -1, hugest, hugest, 1.0 });
    clips->add (juce::Array<juce::var> { 0, 3, int64Max, int64Max, 0, 0, -1 });
    clips->add (juce::Array<juce::var> { 0, 4, 0, int64Max, int64Max, 0, -1 });

    auto* second = new juce::DynamicObject();
    second->setProperty ("length", int64Max);
    second->setProperty ("notes", juce::Array<juce::var> { juce::Array<juce::var> { int64Max, 1, 0, 62, 0.5 } });
    root["patterns"].getArray()->add (juce::var (second));
    clips->add (juce::Array<juce::var> { 1, 5, huge, 960, 0, 0, -1 });

    root.getDynamicObject()->setProperty ("mode", songMode ? "song" : "pattern");
    root.getDynamicObject()->setProperty ("bpm", bpm);
    if (songMode)
        root.getDynamicObject()->setProperty ("loop", juce::Array<juce::var> { 0, hugest });
    return juce::JSON::toString (root);
}

Song openExtreme (bool songMode, double bpm = 120.0)
{
    juce::String error;
    auto song = ProjectFile::parse (extremeDocument (songMode, bpm), error);
    EXPECT_TRUE (song.has_value()) << error;
    return song ? *song : Song {};
}

double rmsOf (const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min (to, s.size());
    for (size_t i = from; i < to; ++i)
        sum += (double) s[i] * s[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}
} // namespace

TEST (ExtremeProject, NumbersBeyondAnySongAreClampedWhereTheyAreRead)
{
    const auto song = openExtreme (true);
    ASSERT_EQ (song.patterns.size(), 2u);
    for (const auto& p : song.patterns)
    {
        EXPECT_LE (p.length, maxTicks);
        for (const auto& n : p.notes)
        {
            EXPECT_LE (std::abs (n.position), maxTicks);
            EXPECT_GE (n.length, 1);
            EXPECT_LE (n.length, maxTicks);
        }
    }
    ASSERT_EQ (song.playlist.size(), 5u);
    for (const auto& c : song.playlist)
    {
        EXPECT_GE (c.track, 0);
        EXPECT_LE (c.track, 499);
        for (const auto v : { c.start, c.length, c.offset, c.fadeIn, c.fadeOut })
        {
            EXPECT_GE (v, 0);
            EXPECT_LE (v, maxTicks);
        }
    }
    EXPECT_LE (song.loopEnd, maxTicks);

    // What the model derives from them stays in range too.
    for (const auto& p : song.patterns)
        EXPECT_GT (p.lengthTicks (song.beatsPerBar), 0);
    EXPECT_GT (song.lengthTicks(), 0);
    EXPECT_TRUE (std::isfinite (song.secondsAt (song.lengthTicks())));
}

TEST (ExtremeProject, RendersItsOrdinaryPartAtEveryRateAndTempo)
{
    for (const bool songMode : { false, true })
        for (const double bpm : { 10.0, 120.0, 999.0 })
            for (const double rate : { 44100.0, 48000.0, 96000.0 })
            {
                SCOPED_TRACE (juce::String (songMode ? "song" : "pattern") + " mode at " + juce::String (bpm) + " BPM, " + juce::String (rate));
                AudioEngine engine (false);
                engine.setSong (openExtreme (songMode, bpm));
                engine.getTransport().position.store (0.0);
                std::vector<float> left;
                AudioEngine::RenderOptions o;
                o.seconds = 1.0;
                o.sampleRate = rate;
                o.warmUp = false;
                o.onBlock = [&] (const float* l, const float*, int n) { left.insert (left.end(), l, l + n); };
                engine.renderOffline (o);
                ASSERT_GE (left.size(), (size_t) rate);
                for (const float v : left)
                    ASSERT_TRUE (std::isfinite (v));
                // The A of the first beat sounds; the notes placed out of reach do not.
                EXPECT_GT (rmsOf (left, 0, (size_t) (0.05 * rate)), 0.01);
            }
}

TEST (ExtremeProject, PlaysOnFromTheFarEndOfItsRange)
{
    // The song position placed where the clamped clips and notes lie.
    for (const bool songMode : { false, true })
        for (const double start : { (double) maxTicks - 960.0, (double) maxTicks, 2.0 * (double) maxTicks })
        {
            SCOPED_TRACE (juce::String (songMode ? "song" : "pattern") + " mode from " + juce::String (start));
            AudioEngine engine (false);
            engine.setSong (openExtreme (songMode, 999.0));
            engine.getTransport().position.store (start);
            std::vector<float> left;
            AudioEngine::RenderOptions o;
            o.seconds = 0.5;
            o.sampleRate = 48000.0;
            o.warmUp = false;
            o.onBlock = [&] (const float* l, const float*, int n) { left.insert (left.end(), l, l + n); };
            engine.renderOffline (o);
            ASSERT_GE (left.size(), (size_t) 24000);
            for (const float v : left)
                ASSERT_TRUE (std::isfinite (v));
        }
}
