#pragma once

#include "instruments/InstrumentKind.h"
#include "instruments/vozude/VozudeInstrument.h"
#include "instruments/vozude/VozudeRecords.h"
#include "instruments/vozude/VozudeState.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"
#include "tests/support/AllocationCounting.h"

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <vector>

// Writes Vozude plugin states for tests: a part's volume envelope, velocity curve and drawn
// timbre, and the global values the engine reads. Every other record is a quiet default.
namespace kelv::test
{
using Points = std::vector<std::array<double, 2>>;

/** A modulation target's sources in a test state: flat inputs at `flat` (NaN: the target's
    neutral value), an envelope and an LFO whose fade curve sits at `lfoLevel`. */
struct VozudeSoundTarget
{
    double flat = std::numeric_limits<double>::quiet_NaN();
    Points envelope;
    int sustain = -1;
    bool lfoOn = false;
    std::int32_t lfoFlags = 0;
    double lfoLevel = 1.0;
    std::array<std::int32_t, 5> lfoSettings { 40898, 0, 0, 0, 0 };
};

struct VozudeSoundPart
{
    std::array<std::int32_t, vozude::vozudePartParams> params {};
    std::array<std::uint8_t, 123> extra {};
    Points timbre { { 0.0, 0.25 }, { 0.001, 0.0 }, { 5.149, 0.0 } }; // harmonic 1 alone, at level (4 x 0.25)^2 = 1
    bool envelopeOn = false;
    Points envelope;        // time units of half a second at the free rate
    int sustainPoint = -1;  // the loop end
    Points velocityCurve;   // empty: the velocity leaves the level alone
    double pan = 0.0;       // -1..1
    std::vector<std::uint8_t> remainder; // the bytes after the curve records (an image object)
    Points timbreB { { 0.0, 0.0 }, { 5.149, 0.0 } }; // silent
    Points mask { { 0.0, 0.25 } };                   // harmonic n at 1 / n
    std::map<int, Points> curves;                    // further drawn curves by number
    std::map<int, VozudeSoundTarget> targets;       // the sources of targets other than pan and volume

    VozudeSoundPart()
    {
        params[11] = 1000;   // part level: full
        extra[1660 - 1544] = 1; // enabled
        extra[1620 - 1544] = 1; // partials on the harmonics
        // Only the filters reshape the timbre; the mask stays out of both timbres.
        order ({ 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 });
    }
    /** The twelve stored order slots. */
    VozudeSoundPart& order (const std::array<std::int32_t, 12>& slots)
    {
        std::memcpy (extra.data(), slots.data(), 48);
        return *this;
    }
    /** Switches filter f on with a shape number, its cutoff word (0..8192 across the range) and
        its width word. */
    VozudeSoundPart& filter (int f, std::int32_t shape, std::int32_t cutoff, std::int32_t width = 0)
    {
        params[(size_t) (51 + 12 * f)] = 1;
        params[(size_t) (52 + 12 * f)] = cutoff;
        params[(size_t) (54 + 12 * f)] = width;
        std::memcpy (extra.data() + 1644 + 4 * f - 1544, &shape, 4);
        return *this;
    }
    /** Gives filter f a resonance shape at an amount in thousandths. */
    VozudeSoundPart& resonance (int f, std::int32_t shape, std::int32_t amount)
    {
        params[(size_t) (57 + 12 * f)] = amount;
        std::memcpy (extra.data() + 1652 + 4 * f - 1544, &shape, 4);
        return *this;
    }
    VozudeSoundPart& adsr (double attack, double decay, double sustain, double release)
    {
        envelopeOn = true;
        envelope = { { 0.0, 0.0 }, { attack, 1.0 }, { decay, sustain }, { release, 0.0 } };
        sustainPoint = 2;
        return *this;
    }
};

struct VozudeSound
{
    std::optional<VozudeSoundPart> a = VozudeSoundPart {}, b;
    std::array<std::uint8_t, vozude::vozudeGlobalBytes> global {};

    VozudeSound()
    {
        setGlobal (260, 200);  // control interval 2 ms
        setGlobal (4 * 11, 1000);
        setGlobal (4 * 12, 1000);
        setGlobal (4 * 10, 500);
    }
    VozudeSound& setGlobal (int byte, std::int32_t v)
    {
        std::memcpy (global.data() + byte, &v, 4);
        return *this;
    }

    std::vector<std::uint8_t> state (int version = 19) const
    {
        std::vector<std::uint8_t> out;
        vozude::DrStateWriter w (out);
        w.writeI32 (version >= 16 ? (version << 16 | 3) : version);
        w.writeI32 ((a ? 1 : 0) | (b ? 2 : 0) | 4);
        for (const auto& part : { a, b })
            if (part)
                writePart (out, *part, version < 16);
        out.insert (out.end(), global.begin(), global.end());
        return out;
    }

    static bool addsOffset (int target)
    {
        for (int t : { 0, 4, 5, 12, 13, 15, 17, 18, 24, 27, 29, 33, 36, 40 })
            if (t == target)
                return true;
        return false;
    }

    static void writeTarget (vozude::DrStateWriter& w, int t, const VozudeSoundTarget& target)
    {
        // Neutral: offsets add nothing, factors multiply by 1, the timbre mix stays on timbre A.
        const double flat = target.flat == target.flat ? target.flat : (addsOffset (t) ? 0.5 : (t == 3 ? 0.0 : 1.0));
        writeModulation (w, target.envelope, target.envelope.empty() ? 0 : 1, target.sustain, {}, flat, &target);
    }

    static void writeModulation (vozude::DrStateWriter& w, const Points& envelope, std::int32_t enabled, int sustain, const Points& velocity,
                                 double flat = 1.0, const VozudeSoundTarget* lfo = nullptr)
    {
        w.writeI32 (3);
        w.writeI32 (0);
        w.writeF32 (1.0f);
        w.writeF32 (1.0f);
        w.writeEnvelope (1, envelope.empty() ? Points { { 0.0, 0.5 } } : envelope, { 0, enabled, -1, -1, sustain });
        for (int v : { 128, 128, 0, 128 })
            w.writeI32 (v);
        const bool lfoOn = lfo != nullptr && lfo->lfoOn;
        w.writeEnvelope (2, { { 0.0, lfoOn ? lfo->lfoLevel : 0.75 } }, { lfoOn ? lfo->lfoFlags : 0, lfoOn ? 1 : 0, -1, -1, -1 });
        for (int v : (lfoOn ? lfo->lfoSettings : std::array<std::int32_t, 5> { 40898, 0, 0, 0, 0 }))
            w.writeI32 (v);
        for (int input = 2; input <= 10; ++input)
            w.writeEnvelope (3, input == 3 && ! velocity.empty() ? velocity : Points { { 0.0, flat }, { 1.0, flat } }, { 0, 1, -1, -1, -1 });
    }

    static void writePart (std::vector<std::uint8_t>& out, const VozudeSoundPart& p, bool old)
    {
        vozude::DrStateWriter w (out);
        const auto lengthAt = out.size();
        w.writeI32 (0);
        for (int i = 0; i < vozude::vozudePartParams; ++i)
            if (! old || i != 376)
                w.writeI32 (p.params[(size_t) i]);
        out.insert (out.end(), p.extra.begin(), p.extra.end());
        for (int t = 0; t < vozude::vozudeModulations; ++t)
        {
            if (old && t == 33)
                continue;
            if (t == 0)
                writeModulation (w, {}, 0, -1, {}, 0.5 + p.pan / 36.0); // nine flat inputs add up to pan / 4
            else if (t == 1 && p.targets.count (1) != 0)
                writeTarget (w, t, p.targets.at (1));
            else if (t == 1)
                writeModulation (w, p.envelope, p.envelopeOn ? 1 : 0, p.sustainPoint, p.velocityCurve);
            else if (auto found = p.targets.find (t); found != p.targets.end())
                writeTarget (w, t, found->second);
            else
                writeTarget (w, t, {});
        }
        for (int c = 0; c < vozude::vozudeCurves; ++c)
        {
            const auto drawn = p.curves.find (c);
            const Points fallback = c == 0 ? p.mask : (c == 2 ? p.timbre : (c == 3 ? p.timbreB : Points { { 0.0, 0.5 } }));
            w.writeEnvelope (4, drawn != p.curves.end() ? drawn->second : fallback, { 0, 0, -1, -1, -1 });
        }
        out.insert (out.end(), p.remainder.begin(), p.remainder.end());
        const auto length = (std::uint32_t) (out.size() - lengthAt - 4);
        std::memcpy (out.data() + lengthAt, &length, 4);
    }
};

/** Runs `play` with the allocation trap set on this thread while another thread keeps handing
    `inst` the two channels in turn; returns the allocations counted. */
inline int playWhileConfiguring (Instrument& inst, const ChannelDef& first, const ChannelDef& second, const std::function<void()>& play)
{
    std::atomic<bool> stop { false };
    std::thread configurer ([&] {
        for (int i = 0; ! stop.load(); ++i)
            inst.configure (i % 2 == 0 ? first : second, 100.0 + i % 7);
    });
    countAllocationsOnThisThread (true);
    countedAllocations = 0;
    play();
    countAllocationsOnThisThread (false);
    stop.store (true);
    configurer.join();
    return countedAllocations.load();
}

/** Key 57 (220 Hz) at full velocity for n frames in blocks of `block`. */
inline Stereo renderVozudeNote (const VozudeSound& sound, double rate, int n, int block)
{
    ChannelDef channel;
    channel.instrument = (std::uint8_t) InstrumentKind::vozude;
    channel.pluginState = sound.state();
    vozude::VozudeInstrument inst;
    inst.prepare (rate);
    inst.configure (channel, 120.0);
    inst.noteOn (57, 1.0f);
    return renderBlocks (inst, n, block);
}
} // namespace kelv::test
