#pragma once

#include "instruments/InstrumentFactory.h"
#include "instruments/zare/ZareState.h"
#include "model/ChannelDef.h"
#include "io/codecs/ZlibStore.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

// Writers of spectral-generator states for tests: every field in the stored layout, with a plain
// default sound (one sine partial or a flat spectrum) that measurements can rely on.
namespace kelv::zaretest
{
struct CurveSpec
{
    std::int32_t format = 2;
    std::vector<ZareCurvePoint> points;
    std::int32_t flags = 0, enabled = 0, decayPoint = -1, loopStart = -1, sustainPoint = -1;
};

inline CurveSpec flatCurve (double value) { return { 2, { { 0.0, value, 0.0, 0 }, { 1.0, value, 0.0, 0 } } }; }
inline CurveSpec rampCurve (double from, double to) { return { 2, { { 0.0, from, 0.0, 0 }, { 1.0, to, 0.0, 0 } } }; }

struct TargetSpec
{
    float base = 0.0f, amount = 1.0f, third = 0.0f;
    CurveSpec envelope;
    std::int32_t envWords[4] = { 128, 128, 0, 128 };
    CurveSpec lfo;
    std::int32_t lfoWords[4] = { 0, 0, 0, 0 };
    std::int32_t lfoPhase = 0;
    CurveSpec key, velocity, modX, modY;
};

struct StateSpec
{
    std::uint32_t versionWord = 19;
    std::array<std::int32_t, 64> params {};
    std::map<int, std::uint8_t> bytes; // body bytes set after the parameter block (switches 212..251)
    std::uint8_t delayTempoSync = 0, delayOn = 0;
    std::array<std::int32_t, 3> eqTypes { 0, 1, 2 };
    std::vector<std::uint16_t> text;
    std::array<TargetSpec, 13> targets;
    std::array<CurveSpec, 4> spectrum;
    bool dodarar = false;
};

inline void put32 (std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}
inline void putF32 (std::vector<std::uint8_t>& b, float f)
{
    std::uint32_t w;
    std::memcpy (&w, &f, 4);
    put32 (b, w);
}
inline void putF64 (std::vector<std::uint8_t>& b, double d)
{
    std::uint64_t w;
    std::memcpy (&w, &d, 8);
    put32 (b, (std::uint32_t) w);
    put32 (b, (std::uint32_t) (w >> 32));
}

inline void writeCurve (std::vector<std::uint8_t>& b, const CurveSpec& c)
{
    put32 (b, 0);
    put32 (b, (std::uint32_t) c.format);
    put32 (b, (std::uint32_t) c.points.size());
    for (const auto& p : c.points)
    {
        if (c.format >= 2)
        {
            putF64 (b, p.time);
            putF64 (b, p.value);
        }
        else
        {
            putF32 (b, (float) p.time);
            putF32 (b, (float) p.value);
        }
        putF32 (b, (float) p.tension);
        if (c.format > 0)
            put32 (b, p.shape);
    }
    for (auto w : { c.flags, c.enabled, c.decayPoint, c.loopStart, c.sustainPoint })
        put32 (b, (std::uint32_t) w);
}

/** The body (inflated) of a state. */
inline std::vector<std::uint8_t> writeBody (const StateSpec& s)
{
    std::vector<std::uint8_t> b;
    for (auto v : s.params)
        put32 (b, (std::uint32_t) v);
    for (const auto& [offset, value] : s.bytes)
        b[(size_t) offset] = value;
    b.push_back (s.delayTempoSync);
    b.push_back (s.delayOn);
    b.push_back (0);
    for (auto t : s.eqTypes)
        put32 (b, (std::uint32_t) t);
    const int version = s.versionWord < 65536 ? (int) s.versionWord : (int) (s.versionWord >> 16);
    if (version >= 18)
    {
        if (s.text.size() >= 255)
        {
            b.push_back (255);
            put32 (b, (std::uint32_t) s.text.size());
        }
        else
            b.push_back ((std::uint8_t) s.text.size());
        for (auto c : s.text)
        {
            b.push_back ((std::uint8_t) c);
            b.push_back ((std::uint8_t) (c >> 8));
        }
    }
    else
    {
        put32 (b, (std::uint32_t) s.text.size());
        for (auto c : s.text)
            b.push_back ((std::uint8_t) c);
    }
    if (s.dodarar && version > 18)
        put32 (b, 0);
    for (const auto& t : s.targets)
    {
        put32 (b, 0);
        putF32 (b, t.base);
        putF32 (b, t.amount);
        putF32 (b, t.third);
        writeCurve (b, t.envelope);
        for (auto w : t.envWords)
            put32 (b, (std::uint32_t) w);
        writeCurve (b, t.lfo);
        for (auto w : t.lfoWords)
            put32 (b, (std::uint32_t) w);
        if (t.lfo.format >= 3)
            put32 (b, (std::uint32_t) t.lfoPhase);
        for (const auto* c : { &t.key, &t.velocity, &t.modX, &t.modY })
            writeCurve (b, *c);
    }
    for (const auto& c : s.spectrum)
        writeCurve (b, c);
    return b;
}

inline std::vector<std::uint8_t> storeBody (std::uint32_t versionWord, const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> out;
    put32 (out, versionWord);
    const auto z = zlibStore (body);
    out.insert (out.end(), z.begin(), z.end());
    return out;
}

inline std::vector<std::uint8_t> writeState (const StateSpec& s) { return storeBody (s.versionWord, writeBody (s)); }

/** A playable sound: every mapping neutral (1 for products, centre for sums), the volume rising
    with velocity, constant timbre, and one sine partial (or, with `flat`, every harmonic alike). */
inline StateSpec plainSpec (bool flat = false)
{
    StateSpec s;
    auto& p = s.params;
    p[0] = 128;   // master volume
    p[3] = p[4] = 256;
    p[5] = 500;   // pre-decay
    p[6] = 10000; // no decay: constant timbre
    p[7] = 1000;  // release
    p[12] = 1;    // unison order
    p[14] = 128;
    p[17] = 256;
    p[31] = 19;
    p[32] = p[37] = 221;
    p[34] = 50;
    p[35] = 100;
    p[36] = 20;
    p[38] = 2;
    p[43] = p[44] = p[45] = 32768;
    p[46] = p[47] = p[48] = 32768;
    p[49] = 4;    // filter off
    p[52] = 10;   // richness
    p[54] = 1;    // quality
    for (int j = 0; j < 13; ++j)
    {
        const double neutral = zareTargetBipolar[j] != 0 ? 0.5 : 1.0;
        auto& t = s.targets[(size_t) j];
        t.key = t.velocity = t.modX = t.modY = flatCurve (neutral);
        t.lfo = flatCurve (0.5);
        t.lfoWords[0] = 0;
    }
    s.targets[0].velocity = rampCurve (0.0, 1.0);
    s.spectrum[0] = flatCurve (0.0);
    s.spectrum[2] = s.spectrum[3] = flatCurve (0.5);
    if (flat)
        s.spectrum[1] = flatCurve (0.5);
    else
        s.spectrum[1] = { 2, { { 0.0, 0.5, 0.0, 0 }, { 2e-5, 0.5, 0.0, 0 }, { 1e-6, 0.0, 0.0, 0 }, { 1.0 - 2.1e-5, 0.0, 0.0, 0 } } };
    return s;
}

/** A volume envelope: attack to 1, decay to the sustain level, release to 0 (times in seconds of the follower). */
inline CurveSpec adsrCurve (double attack, double decay, double sustain, double release)
{
    CurveSpec c;
    c.enabled = 1;
    c.points = { { 0.0, 0.0, 0.0, 0 }, { attack, 1.0, 0.0, 0 }, { decay, sustain, 0.0, 0 }, { release, 0.0, 0.0, 0 } };
    c.decayPoint = 1;
    c.sustainPoint = 2;
    return c;
}
} // namespace kelv::zaretest

namespace kelv::zaretest
{
/** Everything on: a decaying flat spectrum, three unison voices, a two-stage low-pass, a volume
    envelope, a pitch LFO, every bus effect, and 2x oversampling. */
inline StateSpec richSpec()
{
    auto s = plainSpec (true);
    auto& p = s.params;
    p[6] = 3000;         // decay time
    p[9] = 400;          // morph
    p[10] = 3;
    p[11] = 0;           // a new random pattern for each note
    p[12] = 3;
    p[13] = 100;
    p[15] = 40;
    p[16] = 64;
    p[17] = 150;
    p[18] = 60;
    p[19] = 3;           // chorus
    p[20] = 500;
    p[21] = 600;
    p[22] = 40;
    p[23] = 64;
    p[24] = 30;
    p[25] = 60;
    p[26] = 60;          // delay
    p[27] = 48;
    p[28] = 100;
    p[29] = 90;
    p[30] = 2;
    p[39] = 80;          // reverb wet
    p[33] = 20;
    p[40] = 300;         // equaliser
    p[41] = -400;
    p[42] = 200;
    p[49] = 0;
    p[50] = 2;
    p[54] = 2;
    s.delayOn = 1;
    s.bytes[212] = 1;    // reverb on
    s.targets[0].envelope = adsrCurve (0.05, 0.2, 0.7, 0.3);
    auto& pitch = s.targets[3];
    pitch.lfo = flatCurve (1.0);
    pitch.lfo.enabled = 1;
    pitch.lfo.flags = 4;
    pitch.lfoWords[0] = 30000;
    pitch.third = 0.01f;
    return s;
}
} // namespace kelv::zaretest

namespace kelv::zaretest
{
inline ChannelDef zareChannel (const StateSpec& spec, InstrumentKind kind = InstrumentKind::zare)
{
    ChannelDef c;
    c.instrument = (std::uint8_t) kind;
    c.pluginState = writeState (spec);
    return c;
}

/** The channel's instrument as the rack makes it: prepared, then configured. */
inline std::unique_ptr<Instrument> makeZare (const ChannelDef& c, double rate = 44100.0, double tempo = 120.0)
{
    auto inst = createInstrument ((InstrumentKind) c.instrument, nullptr);
    inst->prepare (rate);
    inst->configure (c, tempo);
    return inst;
}
} // namespace kelv::zaretest
