#include "io/export/AutoSamplerPlan.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kelv;

TEST (AutoSamplerPlan, DefaultsAt130BpmGiveTwelveZonesOfFourKeys)
{
    const auto plan = planSamples ({}, 130.0);
    ASSERT_EQ (plan.entries.size(), 12u);
    EXPECT_EQ (plan.holdTicks, 4160);
    EXPECT_EQ (plan.slotTicks, 12480);
    for (size_t i = 0; i < 12; ++i)
    {
        const auto& e = plan.entries[i];
        EXPECT_EQ (e.rootKey, 38 + 4 * (int) i);
        EXPECT_EQ (e.lowKey, 36 + 4 * (int) i);
        EXPECT_EQ (e.highKey, 39 + 4 * (int) i);
        EXPECT_EQ (e.velocity, 127);
        EXPECT_EQ (e.lowVelocity, 0);
        EXPECT_EQ (e.highVelocity, 127);
        EXPECT_EQ (e.tick, 12480 * (std::int64_t) i);
    }
    const auto song = makeSamplingSong ([] {
        Song s;
        s.channels.resize (2);
        return s;
    }(), 1, plan, {});
    EXPECT_EQ (song.patterns.back().length, 149760);
}

TEST (AutoSamplerPlan, LayersZonesAndShortTimes)
{
    AutoSamplerSettings s;
    s.lowNote = 60;
    s.highNote = 60;
    s.velocityLayers = 3;
    auto plan = planSamples (s, 130.0);
    ASSERT_EQ (plan.entries.size(), 3u);
    const int velocities[] = { 42, 85, 127 }, lows[] = { 0, 43, 86 }, highs[] = { 42, 85, 127 };
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ (plan.entries[(size_t) k].velocity, velocities[k]);
        EXPECT_EQ (plan.entries[(size_t) k].lowVelocity, lows[k]);
        EXPECT_EQ (plan.entries[(size_t) k].highVelocity, highs[k]);
    }

    // highNote below lowNote: one zone; an oversized root offset stops at the zone's last key.
    s = {};
    s.lowNote = 70;
    s.highNote = 10;
    s.rootOffset = 9;
    plan = planSamples (s, 130.0);
    ASSERT_EQ (plan.entries.size(), 1u);
    EXPECT_EQ (plan.entries[0].rootKey, 70);
    EXPECT_EQ (clampAutoSamplerSettings (s).rootOffset, 3);

    // A last zone shorter than keysPerZone limits its root to its highest key.
    s = {};
    s.lowNote = 60;
    s.highNote = 64;
    s.rootOffset = 3;
    plan = planSamples (s, 130.0);
    ASSERT_EQ (plan.entries.size(), 2u);
    EXPECT_EQ (plan.entries[1].lowKey, 64);
    EXPECT_EQ (plan.entries[1].rootKey, 64);

    s = {};
    s.releaseSeconds = 0.05;
    s.maxSecondsAfterRelease = 0.05;
    plan = planSamples (s, 130.0);
    EXPECT_EQ (plan.holdTicks, 104);
    EXPECT_EQ (plan.slotTicks, 240);

    EXPECT_EQ (planSamples ({}, 3.0).bpm, 10.0);
    EXPECT_EQ (planSamples ({}, std::nan ("")).bpm, 10.0);

    s.releaseSeconds = std::nan ("");
    s.velocityLayers = 99;
    s.maxVelocity = -5;
    const auto clamped = clampAutoSamplerSettings (s);
    EXPECT_EQ (clamped.releaseSeconds, 0.05);
    EXPECT_EQ (clamped.velocityLayers, 16);
    EXPECT_EQ (clamped.maxVelocity, 1);
}

TEST (AutoSamplerPlan, SamplingSongHearsOnlyTheSource)
{
    Song s;
    s.bpm = 95.0;
    s.swing = 0.4f;
    s.mode = 1;
    s.mixer = makeMixerInserts (4);
    for (int i = 0; i < 3; ++i)
    {
        ChannelDef c;
        c.name = "C" + std::to_string (i);
        c.mixer = i + 1;
        c.volume = 0.3f;
        c.pan = 0.5f;
        s.channels.push_back (c);
    }
    Pattern p;
    p.notes.push_back ({});
    p.events.push_back ({});
    s.patterns.push_back (p);
    Clip automationClip;
    automationClip.kind = Clip::automationClip;
    s.playlist.push_back (automationClip);
    s.playlist.push_back (Clip {});
    s.automations.push_back ({});

    AutoSamplerSettings settings;
    settings.lowNote = 48;
    settings.highNote = 55;
    const auto plan = planSamples (settings, s.bpm);
    const auto out = makeSamplingSong (s, 1, plan, settings);
    EXPECT_EQ (out.bpm, 95.0);
    EXPECT_EQ (out.mode, 0);
    EXPECT_EQ (out.swing, 0.0f);
    EXPECT_TRUE (out.channels[0].muted);
    EXPECT_FALSE (out.channels[1].muted);
    EXPECT_TRUE (out.channels[2].muted);
    EXPECT_EQ (out.channels[1].volume, 1.0f);
    EXPECT_EQ (out.channels[1].pan, 0.0f);
    EXPECT_EQ (out.channels[1].mixer, 0);
    EXPECT_TRUE (out.automations.empty());
    ASSERT_EQ (out.playlist.size(), 1u);
    EXPECT_TRUE (out.patterns[0].events.empty());
    EXPECT_EQ (out.patterns[0].notes.size(), 1u);
    ASSERT_EQ (out.currentPattern, 1);
    const auto& made = out.patterns[1];
    EXPECT_EQ (made.name, "Auto-sampler");
    ASSERT_EQ (made.notes.size(), plan.entries.size());
    EXPECT_EQ (made.notes[1].position, plan.slotTicks);
    EXPECT_EQ (made.notes[1].key, 54);
    EXPECT_EQ (made.notes[1].length, plan.holdTicks);
    EXPECT_FLOAT_EQ (made.notes[1].velocity, 1.0f);

    settings.insertEffects = true;
    EXPECT_EQ (makeSamplingSong (s, 1, plan, settings).channels[1].mixer, 2);
    EXPECT_EQ (makeSamplingSong (s, 7, plan, settings), s);
}

namespace
{
/** A recording of the plan at 44.1 kHz: each slot holds a 0.5 burst of `sound` samples. */
std::vector<float> burstRecording (const SamplePlan& plan, double rate, int sound, int slots)
{
    const auto slotFrames = (size_t) std::llround ((double) plan.slotTicks / 960.0 * 60.0 / plan.bpm * rate);
    std::vector<float> x (slotFrames * (size_t) slots, 0.0f);
    for (int k = 0; k < slots; ++k)
        for (int j = 0; j < sound; ++j)
            x[(size_t) k * slotFrames + (size_t) j] = (k + 1) * 0.1f;
    return x;
}
} // namespace

TEST (AutoSamplerPlan, SlicesEndOnSilenceFadeAndNormalize)
{
    AutoSamplerSettings s;
    s.lowNote = 60;
    s.highNote = 67;
    s.declickOut = false;
    auto plan = planSamples (s, 130.0);
    ASSERT_EQ (plan.entries.size(), 2u);
    const double rate = 44100.0;
    EXPECT_EQ (std::llround ((double) plan.slotTicks / 960.0 * 60.0 / plan.bpm * rate), 264600);
    auto rec = burstRecording (plan, rate, 1000, 2);

    auto slices = sliceRecording (rec.data(), nullptr, (int) rec.size(), rate, plan, s);
    ASSERT_EQ (slices.size(), 2u);
    EXPECT_EQ (slices[0].left.size(), 1000u + 2205u);
    EXPECT_EQ (slices[0].right, slices[0].left); // a mono recording in stereo mode
    EXPECT_FLOAT_EQ (slices[1].left[0], 0.2f);
    EXPECT_EQ (slices[1].left[1000], 0.0f);

    s.declickIn = s.declickOut = true;
    s.normalize = true;
    s.channelMode = 1;
    slices = sliceRecording (rec.data(), nullptr, (int) rec.size(), rate, plan, s);
    EXPECT_TRUE (slices[0].right.empty());
    EXPECT_EQ (slices[0].left.front(), 0.0f);
    EXPECT_EQ (slices[0].left.back(), 0.0f);
    EXPECT_FLOAT_EQ (slices[1].left[500], 1.0f);  // the loudest slice reaches full scale
    EXPECT_FLOAT_EQ (slices[0].left[500], 0.5f);  // and the other keeps its relative level
    EXPECT_NEAR (slices[0].left[44], 0.5f * 44.0f / 88.0f, 1e-6f);

    // Without stopping on silence every slice runs to the longest length.
    s = {};
    s.lowNote = 60;
    s.highNote = 67;
    s.stopOnSilence = false;
    s.releaseSeconds = 1.0;
    s.maxSecondsAfterRelease = 1.0;
    plan = planSamples (s, 120.0);
    rec = burstRecording (plan, rate, 10, 2);
    slices = sliceRecording (rec.data(), rec.data(), (int) rec.size(), rate, plan, s);
    EXPECT_EQ (slices[0].left.size(), 88200u);

    // A silent recording gives tailPad-long slices and normalizing applies no gain.
    std::vector<float> silent (rec.size(), 1e-6f);
    s.stopOnSilence = true;
    s.normalize = true;
    slices = sliceRecording (silent.data(), nullptr, (int) silent.size(), rate, plan, s);
    EXPECT_EQ (slices[0].left.size(), 2205u);
    EXPECT_FLOAT_EQ (slices[0].left[3], 1e-6f);
    slices = sliceRecording (silent.data(), nullptr, (int) silent.size(), 10.0, plan, s);
    EXPECT_EQ (slices[0].left.size(), 1u);

    EXPECT_TRUE (sliceRecording (nullptr, nullptr, 10, rate, plan, s).empty());
    EXPECT_TRUE (sliceRecording (silent.data(), nullptr, 0, rate, plan, s).empty());
    EXPECT_TRUE (sliceRecording (silent.data(), nullptr, 10, 0.0, plan, s).empty());
    // A recording shorter than the plan gives padded slices, never a read past its end.
    slices = sliceRecording (silent.data(), nullptr, 100, rate, plan, s);
    ASSERT_EQ (slices.size(), 2u);
}

TEST (AutoSamplerPlan, FileNamesZonesAndChannel)
{
    PlannedSample e;
    e.rootKey = 38;
    e.velocity = 127;
    EXPECT_EQ (sampleFileName ("Piano", e), "Piano D3 v127.wav");
    EXPECT_EQ (sampleFileName ("a/b: x.", e).rfind ("a_b_ x ", 0), 0u);
    EXPECT_EQ (sampleFileName (". . ", e), "Sample D3 v127.wav");
    EXPECT_EQ (sampleFileName ("K\xc3\xa4se\x01", e), "K\xc3\xa4se_ D3 v127.wav");
    EXPECT_EQ (autoSamplerKeyName (0), "C0");
    EXPECT_EQ (autoSamplerKeyName (60), "C5");
    EXPECT_EQ (autoSamplerKeyName (127), "G10");

    AutoSamplerSettings s;
    s.velocityLayers = 2;
    const auto plan = planSamples (s, 130.0);
    const std::vector<std::string> files { "/a.wav", "/b.wav", "/c.wav" };
    const auto zones = zonesFromSamples (plan, files);
    ASSERT_EQ (zones.size(), 3u);
    EXPECT_EQ (zones[1].sample, "/b.wav");
    EXPECT_EQ (zones[1].lowVelocity, 65); // layer 1 plays lround (63.5) = 64
    EXPECT_EQ (zones[2].lowKey, 40);
    EXPECT_TRUE (zonesFromSamples ({}, files).empty());

    ChannelDef source;
    source.name = "Lead";
    source.volume = 0.6f;
    source.pan = -0.25f;
    source.colour = 0xff112233u;
    source.group = 2;
    source.mixer = 5;
    auto made = makeSampledChannel (source, zones, s);
    EXPECT_EQ (made.name, "Lead (sampled)");
    EXPECT_EQ (made.instrument, 5);
    EXPECT_EQ (made.volume, 0.6f);
    EXPECT_EQ (made.pan, -0.25f);
    EXPECT_EQ (made.colour, 0xff112233u);
    EXPECT_EQ (made.group, 2);
    EXPECT_EQ (made.mixer, 5);
    EXPECT_EQ (made.sample, "/a.wav");
    EXPECT_EQ (made.zones, zones);
    EXPECT_EQ (made.samplerSettings.release, 0.25f);
    s.insertEffects = true;
    EXPECT_EQ (makeSampledChannel (source, {}, s).mixer, 0);
    EXPECT_TRUE (makeSampledChannel (source, {}, s).sample.empty());
}
