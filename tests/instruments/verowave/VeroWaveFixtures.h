#pragma once

// Stored VeroWave states written from the reader's own records, and the channel that plays one.

#include "engine/samples/SampleData.h"
#include "instruments/verowave/VeroWaveState.h"
#include "model/ChannelDef.h"
#include "tests/support/DrpFixture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace kelv::vwtest
{
using Bytes = std::vector<std::uint8_t>;

inline void putU (Bytes& b, std::uint64_t v, int n) { test::putLe (b, v, n); }
inline void putF (Bytes& b, float f) { test::putLe (b, test::floatBits (f), 4); }

inline Bytes chunk (std::uint32_t id, const Bytes& data)
{
    Bytes b;
    putU (b, id, 4);
    putU (b, data.size(), 8);
    b.insert (b.end(), data.begin(), data.end());
    return b;
}

inline void append (Bytes& to, const Bytes& more) { to.insert (to.end(), more.begin(), more.end()); }

inline Bytes lfoBytes (const dw::LfoSettings& l)
{
    Bytes b { l.shape, l.tempoSync, 0, 0 };
    putF (b, l.rate);
    putF (b, l.retriggerPhase);
    putF (b, l.fadeIn);
    putU (b, 0, 4);
    return b;
}

/** The sub-chunks of one zone, every field in its stored place. */
inline Bytes zoneBytes (const dw::Zone& z)
{
    Bytes out;
    Bytes a { (std::uint8_t) z.root, (std::uint8_t) z.lowKey, (std::uint8_t) z.highKey, (std::uint8_t) z.lowVelocity,
              (std::uint8_t) z.highVelocity, (std::uint8_t) z.chokeGroup, 0, 0, (std::uint8_t) (z.parallelFilters ? 1 : 0) };
    putF (a, z.zoneGain);
    putF (a, z.zonePan);
    putU (a, (std::uint32_t) z.groupIndex, 4);
    putU (a, 0, 4);
    append (out, chunk (500, a));
    if (! z.samplePath.empty())
        append (out, chunk (502, Bytes (z.samplePath.begin(), z.samplePath.end())));
    Bytes s;
    putU (s, (std::uint64_t) z.frameCount, 8);
    putU (s, (std::uint32_t) z.channelCount, 4);
    putU (s, (std::uint32_t) z.sliceCount, 4);
    putF (s, z.sampleRate);
    putU (s, (std::uint32_t) z.playMode, 4);
    putU (s, (std::uint32_t) z.loopStart, 4);
    putU (s, (std::uint32_t) z.loopEnd, 4);
    putU (s, (std::uint32_t) z.sampleStart, 4);
    putU (s, (std::uint32_t) z.bitsPerSample, 4);
    append (out, chunk (503, s));
    Bytes p;
    putF (p, z.pitch);
    putU (p, (std::uint8_t) (std::int8_t) z.coarseTune, 1);
    putU (p, (std::uint8_t) (std::int8_t) z.fineTune, 1);
    putU (p, (std::uint16_t) (std::int16_t) z.keyTracking, 2);
    append (out, chunk (504, p));
    Bytes off (14, 0);
    off[0] = (std::uint8_t) z.sampleOff;
    append (out, chunk (505, off));
    Bytes sends;
    for (float f : { z.delaySend, z.chorusSend, z.reverbSend, z.dryLevel })
        putF (sends, f);
    append (out, chunk (506, sends));
    for (const auto& f : z.filters)
    {
        Bytes fb { f.type, 0, 0, 0 };
        putF (fb, f.cutoff);
        putF (fb, f.resonance);
        putF (fb, f.clip);
        putU (fb, 0, 4);
        append (out, chunk (507, fb));
    }
    append (out, chunk (508, Bytes { 0, (std::uint8_t) (z.sliceByKey ? 1 : 0) }));
    Bytes amp;
    for (float f : { z.ampAttack, z.ampDecay, z.ampSustain, z.ampRelease })
        putF (amp, f);
    append (out, chunk (509, amp));
    for (int e = 0; e < 4; ++e)
    {
        Bytes fx { z.effectOn[(size_t) e] };
        putF (fx, z.effectParams[(size_t) e][0]);
        putF (fx, z.effectParams[(size_t) e][1]);
        append (out, chunk ((std::uint32_t) (510 + e), fx));
    }
    for (const auto& env : z.modEnvelopes)
    {
        Bytes eb;
        for (float f : { env.attack, env.decay, env.sustain, env.release })
            putF (eb, f);
        append (out, chunk (514, eb));
    }
    for (const auto& l : z.lfos)
        append (out, chunk (515, lfoBytes (l)));
    for (const auto& slot : z.modSlots)
    {
        Bytes sb;
        putU (sb, slot.source, 2);
        putU (sb, slot.destination, 2);
        putF (sb, slot.amount);
        append (out, chunk (516, sb));
    }
    if (! z.embeddedData.empty())
        append (out, chunk (517, z.embeddedData));
    return out;
}

inline Bytes programBytes (const dw::Program& p)
{
    const auto& s = p.settings;
    Bytes out;
    Bytes head { 0, 0, 0, 0, (std::uint8_t) s.voiceMode, (std::uint8_t) (s.glideLegatoOnly ? 1 : 0) };
    putF (head, s.masterGain);
    putF (head, s.glideTime);
    head.resize (30, 0);
    append (out, chunk (100, head));
    if (! p.name.empty())
        append (out, chunk (102, Bytes (p.name.begin(), p.name.end())));
    Bytes shaping { (std::uint8_t) s.driveOn, (std::uint8_t) s.foldOn };
    putF (shaping, s.drive);
    putF (shaping, s.fold);
    append (out, chunk (104, shaping));
    Bytes delay { (std::uint8_t) s.delayOn, (std::uint8_t) s.delayPingPong };
    for (float f : { s.delayTime, s.delayFeedback, s.delayLowCut, s.delayHighCut })
        putF (delay, f);
    append (out, chunk (105, delay));
    Bytes reverb { (std::uint8_t) s.reverbOn };
    for (float f : { s.reverbSize, s.reverbTone, s.reverbDiffusion, s.reverbDecay })
        putF (reverb, f);
    append (out, chunk (106, reverb));
    Bytes chorus { (std::uint8_t) s.chorusOn };
    for (float f : { s.chorusDelay, s.chorusDepth, s.chorusRate, s.chorusFeedback })
        putF (chorus, f);
    append (out, chunk (107, chorus));
    for (const auto& l : s.lfos)
        append (out, chunk (108, lfoBytes (l)));
    for (float m : s.macros)
    {
        Bytes mb;
        putF (mb, m);
        append (out, chunk (109, mb));
    }
    for (int g = 1; g < 100; ++g)
    {
        const auto& group = p.groups[(size_t) g];
        if (group.selectionMode == 0 && group.chance == 1.0f && group.velocitySpread == 0.0f)
            continue;
        Bytes gb;
        putU (gb, (std::uint32_t) g, 4);
        putU (gb, (std::uint8_t) group.selectionMode, 1);
        putF (gb, group.chance);
        putF (gb, group.velocitySpread);
        append (out, chunk (110, gb));
    }
    for (const auto& z : p.zones)
        append (out, chunk (3, zoneBytes (z)));
    return out;
}

inline Bytes stateBytes (const std::vector<dw::Program>& programs, std::uint32_t optionBits = 0, std::uint32_t version = 38)
{
    Bytes out;
    putU (out, version, 4);
    Bytes option;
    putU (option, optionBits, 4);
    append (out, chunk (6, option));
    for (const auto& p : programs)
        append (out, chunk (1, programBytes (p)));
    return out;
}

/** A zone that plays its whole keyboard at root 60 with the velocity on the volume, as stored
    states usually have it; `frames` as the state records its sample. */
inline dw::Zone playingZone (std::int64_t frames, float rate = 44100.0f)
{
    dw::Zone z;
    z.frameCount = frames;
    z.sampleRate = rate;
    z.modSlots[0] = { 2, 2, 1.0f };
    return z;
}

inline dw::Program programOf (std::vector<dw::Zone> zones)
{
    dw::Program p;
    p.name = "Test";
    p.zones = std::move (zones);
    return p;
}

/** A mono sine sample of whole cycles: `cycles` periods of `period` frames. */
inline std::shared_ptr<const SampleData> sineCycles (int period, int cycles, double rate = 44100.0, float amp = 0.5f)
{
    auto d = std::make_shared<SampleData>();
    d->sampleRate = rate;
    d->left.resize ((size_t) (period * cycles));
    for (size_t i = 0; i < d->left.size(); ++i)
        d->left[i] = amp * (float) std::sin (2.0 * 3.141592653589793 * (double) i / period);
    return d;
}

} // namespace kelv::vwtest
