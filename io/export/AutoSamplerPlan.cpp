#include "io/export/AutoSamplerPlan.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    constexpr float silenceLevel = 3.1623e-5f; // -90 dBFS

    template <typename T>
    T limited (T value, T low, T high)
    {
        if (! (value >= low)) // NaN takes the lower bound too
            return low;
        return value > high ? high : value;
    }

    std::int64_t ticksOf (double seconds, double bpm)
    {
        return (std::int64_t) std::ceil (seconds * bpm / 60.0 * 960.0);
    }
} // namespace

std::string autoSamplerKeyName (int key)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    key = limited (key, 0, 127);
    return std::string (names[key % 12]) + std::to_string (key / 12);
}

AutoSamplerSettings clampAutoSamplerSettings (AutoSamplerSettings s)
{
    s.lowNote = limited (s.lowNote, 0, 127);
    s.highNote = limited (s.highNote, s.lowNote, 127);
    s.keysPerZone = limited (s.keysPerZone, 1, 128);
    s.rootOffset = limited (s.rootOffset, 0, s.keysPerZone - 1);
    s.velocityLayers = limited (s.velocityLayers, 1, 16);
    s.maxVelocity = limited (s.maxVelocity, 1, 127);
    s.releaseSeconds = limited (s.releaseSeconds, 0.05, 60.0);
    s.maxSecondsAfterRelease = limited (s.maxSecondsAfterRelease, 0.05, 60.0);
    s.channelMode = limited (s.channelMode, 0, 3);
    return s;
}

SamplePlan planSamples (const AutoSamplerSettings& unclamped, double songBpm)
{
    const auto s = clampAutoSamplerSettings (unclamped);
    SamplePlan plan;
    plan.bpm = std::isfinite (songBpm) ? std::max (songBpm, 10.0) : 10.0;
    plan.holdTicks = std::max<std::int64_t> (1, ticksOf (s.releaseSeconds, plan.bpm));
    const auto slotSteps = (ticksOf (s.releaseSeconds + s.maxSecondsAfterRelease, plan.bpm) + 239) / 240;
    plan.slotTicks = 240 * std::max<std::int64_t> (1, slotSteps);

    std::int64_t tick = 0;
    for (int zoneLow = s.lowNote; zoneLow <= s.highNote; zoneLow += s.keysPerZone)
    {
        const int zoneHigh = std::min (s.highNote, zoneLow + s.keysPerZone - 1);
        int previousHigh = -1;
        for (int k = 1; k <= s.velocityLayers; ++k)
        {
            PlannedSample e;
            e.rootKey = std::min (zoneLow + s.rootOffset, zoneHigh);
            e.velocity = std::max (1, (int) std::lround ((double) k * s.maxVelocity / s.velocityLayers));
            e.lowKey = zoneLow;
            e.highKey = zoneHigh;
            e.highVelocity = k == s.velocityLayers ? 127 : e.velocity;
            e.lowVelocity = k == 1 ? 0 : previousHigh + 1;
            e.tick = tick;
            previousHigh = e.highVelocity;
            plan.entries.push_back (e);
            tick += plan.slotTicks;
        }
    }
    return plan;
}

Song makeSamplingSong (const Song& song, int channel, const SamplePlan& plan, const AutoSamplerSettings& settings)
{
    Song copy = song;
    if (channel < 0 || channel >= (int) copy.channels.size())
        return copy;

    copy.bpm = plan.bpm;
    for (size_t i = 0; i < copy.channels.size(); ++i)
        copy.channels[i].muted = (int) i != channel;
    auto& source = copy.channels[(size_t) channel];
    source.volume = 1.0f;
    source.pan = 0.0f;
    if (! settings.insertEffects)
        source.mixer = 0;

    copy.playlist.erase (std::remove_if (copy.playlist.begin(), copy.playlist.end(),
                                         [] (const Clip& c) { return c.kind == Clip::automationClip; }),
                         copy.playlist.end());
    copy.automations.clear();
    copy.midiLinks.clear();
    copy.initialValues.clear();
    for (auto& p : copy.patterns)
        p.events.clear();

    Pattern pattern;
    pattern.name = "Auto-sampler";
    for (const auto& e : plan.entries)
    {
        Note n;
        n.position = e.tick;
        n.length = plan.holdTicks;
        n.channel = channel;
        n.key = e.rootKey;
        n.velocity = (float) e.velocity / 127.0f;
        n.pan = 0.0f;
        n.finePitch = 0.0f;
        n.releaseVelocity = 0.5f;
        n.modX = n.modY = 0.5f;
        n.colourGroup = 0;
        pattern.notes.push_back (n);
    }
    pattern.length = std::max<std::int64_t> (240, (std::int64_t) plan.entries.size() * plan.slotTicks);
    pattern.loopMode = 1;
    copy.patterns.push_back (std::move (pattern));
    copy.currentPattern = (std::int32_t) copy.patterns.size() - 1;
    copy.mode = 0;
    copy.swing = 0.0f;
    return copy;
}

std::vector<SampleSlice> sliceRecording (const float* left, const float* right, int frames, double rate, const SamplePlan& plan,
                                         const AutoSamplerSettings& unclamped)
{
    std::vector<SampleSlice> slices;
    if (left == nullptr || frames <= 0 || ! (rate > 0.0))
        return slices;
    if (right == nullptr)
        right = left;

    const auto s = clampAutoSamplerSettings (unclamped);
    const auto tailPad = (std::int64_t) std::lround (0.05 * rate);
    const auto fadeIn = std::max<std::int64_t> (1, std::lround (0.002 * rate));
    const auto fadeOut = std::max<std::int64_t> (1, std::lround (0.01 * rate));
    const double bpm = std::max (plan.bpm, 1.0);
    const auto samplesAt = [&] (std::int64_t ticks) {
        const auto at = std::llround ((double) ticks / 960.0 * 60.0 / bpm * rate);
        return std::clamp<std::int64_t> (at, 0, frames);
    };

    slices.reserve (plan.entries.size());
    for (const auto& e : plan.entries)
    {
        const auto start = samplesAt (e.tick);
        const auto slotEnd = samplesAt (e.tick + plan.slotTicks);
        std::int64_t end = start;
        if (s.stopOnSilence)
        {
            for (auto i = start; i < slotEnd; ++i)
                if (std::abs (left[i]) > silenceLevel || std::abs (right[i]) > silenceLevel)
                    end = i + 1;
            end += tailPad;
        }
        else
        {
            end = samplesAt (ticksOf (s.releaseSeconds + s.maxSecondsAfterRelease, plan.bpm) + e.tick);
        }
        const auto size = std::max<std::int64_t> (1, std::min (end, slotEnd) - start);

        SampleSlice slice;
        slice.left.assign ((size_t) size, 0.0f);
        if (s.channelMode == 0)
            slice.right.assign ((size_t) size, 0.0f);
        const auto available = std::min<std::int64_t> (size, frames - start);
        for (std::int64_t j = 0; j < available; ++j)
        {
            const float l = left[start + j], r = right[start + j];
            switch (s.channelMode)
            {
                case 0: slice.left[(size_t) j] = l; slice.right[(size_t) j] = r; break;
                case 1: slice.left[(size_t) j] = (l + r) * 0.5f; break;
                case 2: slice.left[(size_t) j] = l; break;
                default: slice.left[(size_t) j] = r; break;
            }
        }

        for (auto* channel : { &slice.left, &slice.right })
        {
            if (channel->empty())
                continue;
            auto& x = *channel;
            if (s.declickIn)
                for (std::int64_t j = 0; j < std::min (size, fadeIn); ++j)
                    x[(size_t) j] *= (float) j / (float) fadeIn;
            if (s.declickOut)
                for (std::int64_t j = 0; j < std::min (size, fadeOut); ++j)
                    x[(size_t) (size - 1 - j)] *= (float) j / (float) fadeOut;
        }
        slices.push_back (std::move (slice));
    }

    if (s.normalize)
    {
        float peak = 0.0f;
        for (const auto& slice : slices)
            for (const auto* channel : { &slice.left, &slice.right })
                for (const float v : *channel)
                    peak = std::max (peak, std::abs (v));
        if (peak > silenceLevel)
        {
            const float gain = 1.0f / peak;
            for (auto& slice : slices)
                for (auto* channel : { &slice.left, &slice.right })
                    for (auto& v : *channel)
                        v *= gain;
        }
    }
    return slices;
}

std::string sampleFileName (const std::string& channelName, const PlannedSample& entry)
{
    auto name = channelName;
    for (auto& c : name)
        if ((unsigned char) c < 0x20 || std::string ("<>:\"/\\|?*").find (c) != std::string::npos)
            c = '_';
    while (! name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.empty())
        name = "Sample";
    return name + " " + autoSamplerKeyName (entry.rootKey) + " v" + std::to_string (entry.velocity) + ".wav";
}

std::vector<SampleZone> zonesFromSamples (const SamplePlan& plan, const std::vector<std::string>& files)
{
    std::vector<SampleZone> zones;
    const auto n = std::min (plan.entries.size(), files.size());
    for (size_t i = 0; i < n; ++i)
    {
        const auto& e = plan.entries[i];
        SampleZone z;
        z.sample = files[i];
        z.rootKey = e.rootKey;
        z.lowKey = e.lowKey;
        z.highKey = e.highKey;
        z.lowVelocity = e.lowVelocity;
        z.highVelocity = e.highVelocity;
        z.tune = 0.0f;
        z.gain = 1.0f;
        z.start = z.end = 0;
        z.loop = 0;
        zones.push_back (std::move (z));
    }
    return zones;
}

ChannelDef makeSampledChannel (const ChannelDef& source, std::vector<SampleZone> zones, const AutoSamplerSettings& settings)
{
    ChannelDef c;
    c.name = source.name + " (sampled)";
    c.instrument = 5;
    c.volume = source.volume;
    c.pan = source.pan;
    c.colour = source.colour;
    c.group = source.group;
    c.mixer = settings.insertEffects ? 0 : source.mixer;
    c.sample = zones.empty() ? std::string() : zones.front().sample;
    c.zones = std::move (zones);
    c.samplerSettings.release = 0.25f;
    return c;
}
} // namespace kelv
