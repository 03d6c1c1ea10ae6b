#pragma once

// Ravizad settings for tests: a neutral state (flat curves, bands spread over the whole range, no
// dry paths, no unvoiced detector) and its DR state bytes.

#include "fx/classic4/RavizadState.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kelv::fxtest
{
inline ravizad::Curve ravizadFlatCurve (double y) { return { { 0.0, 1.0 }, { y, y } }; }

/** Bands spread from 0 Hz to the top of the scale, unity band levels, centred pans, no offsets,
    gates, mixes or shaping; only the vocoded signal reaches the output. */
inline ravizad::RavizadState ravizadNeutralState()
{
    ravizad::RavizadState s;
    s.version = 8;
    s.curves[8] = { { 0.0, 1.0 }, { 0.0, 1.0 } };
    for (int n : { 0, 1, 2, 5, 6, 7, 10 })
        s.curves[(size_t) n] = ravizadFlatCurve (0.5);
    s.modLevel = 0;
    s.carLevel = 0;
    s.toMod = s.toNoise = s.fromCar = s.fromConsonants = false;
    return s;
}

/** The DR state bytes of a state (version 8; curve points stored as steps of x). */
inline std::vector<std::uint8_t> ravizadStateBytes (const ravizad::RavizadState& s)
{
    std::vector<std::uint8_t> b;
    const auto u32 = [&b] (std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) ((v >> (8 * i)) & 0xFF));
    };
    const auto f64 = [&u32] (double v) {
        std::uint64_t bits;
        std::memcpy (&bits, &v, 8);
        u32 ((std::uint32_t) bits);
        u32 ((std::uint32_t) (bits >> 32));
    };
    u32 ((std::uint32_t) s.version);
    for (const auto& c : s.curves)
    {
        b.insert (b.end(), 8, 0);
        u32 ((std::uint32_t) c.x.size());
        double previous = 0.0;
        for (size_t i = 0; i < c.x.size(); ++i)
        {
            f64 (c.x[i] - previous);
            previous = c.x[i];
            f64 (c.y[i]);
            b.insert (b.end(), 8, 0);
        }
        b.insert (b.end(), 20, 0);
    }
    const std::int32_t tail[27] = { s.wet,         s.vdz,          s.modLevel,  s.modHp,     s.carLevel, s.carLp,       s.noise,
                                    s.noiseHp,     s.hold,         s.attack,    s.attackCurve, s.release, s.releaseCurve, s.freeze,
                                    s.bandWidth,   s.flatness,     s.modBandWidth, s.modPitch, s.unisonPitch, s.unisonPan,
                                    s.holdRms ? 1 : 0, s.order,    s.unison,    s.bands,     s.draftStored, s.modInput, s.carInput };
    for (auto v : tail)
        u32 ((std::uint32_t) v);
    for (bool f : { s.lrEncoding, s.minTimes, s.toMod, s.threaded, s.subtractiveGate, s.toNoise, s.fromCar, s.fromConsonants })
        b.push_back (f ? 1 : 0);
    b.insert (b.end(), s.curveAxis.begin(), s.curveAxis.end());
    b.push_back ((std::uint8_t) s.carrierPreset.size());
    b.insert (b.end(), s.carrierPreset.begin(), s.carrierPreset.end());
    u32 ((std::uint32_t) s.carrierNotes.size());
    for (auto k : s.carrierNotes)
        u32 ((std::uint32_t) k);
    return b;
}
} // namespace kelv::fxtest
