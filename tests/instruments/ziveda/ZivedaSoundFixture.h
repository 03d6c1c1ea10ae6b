#pragma once

// Writes saved FM sounds byte by byte, the way the reader expects them, so tests can make any
// sound they need: a plain sine by default, with helpers for envelopes, matrix cells and effects.
#include "instruments/ziveda/ZivedaPatch.h"
#include "io/codecs/ZlibStore.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelv::test
{
struct ZivedaPoint
{
    double duration = 0.0, value = 0.0;
    float tension = 0.0f;
    uint8_t type = 0;
};

struct ZivedaCurveSpec
{
    uint32_t kind = 0;
    int32_t format = 2;
    std::vector<ZivedaPoint> points;
    int32_t flags = 0, enabled = 0, markerA = -1, markerB = -1, markerC = -1;
    uint32_t pointCountOverride = 0xffffffffu; // to write a count the points do not match
};

struct ZivedaArticulatorSpec
{
    float head1 = 0.0f, head2 = 1.0f;
    ZivedaCurveSpec curveA;
    std::array<int32_t, 4> settingsA { 128, 128, 0, 128 };
    ZivedaCurveSpec curveB;
    std::array<int32_t, 5> settingsB {};
    std::array<ZivedaCurveSpec, 6> mapping;
};

struct ZivedaSectionSpec
{
    std::array<int32_t, 10> values {};
    std::vector<uint8_t> shapeBlock = std::vector<uint8_t> (2088, 0);
    std::vector<uint8_t> filterBlock = std::vector<uint8_t> (48, 0);
    ZivedaCurveSpec shaperCurve;
    uint8_t shaperMode = 0;
    std::vector<ZivedaArticulatorSpec> articulators;
};

/** A whole saved sound. The default is one sine operator at ratio 1, full level, no envelope. */
struct ZivedaSound
{
    uint32_t versionWord = 25;
    std::array<int32_t, 200> params {};
    std::array<uint8_t, 81> fmOff {}, rmOff {};
    int32_t attackSmoothing = 0;
    uint8_t linkedUnison = 0, dcFilter = 0, smoothBandLimit = 0;
    std::array<uint8_t, 9> extra {};
    std::array<std::vector<uint8_t>, 3> delays { std::vector<uint8_t> (23, 0), std::vector<uint8_t> (23, 0), std::vector<uint8_t> (23, 0) };
    std::vector<uint8_t> reverb = std::vector<uint8_t> (38, 0);
    int32_t eqMode = 0;
    std::array<std::array<int32_t, 4>, 3> eqBands {};
    std::array<ZivedaSectionSpec, 10> sections;

    ZivedaSound()
    {
        params[0] = 128; // master level 1
        params[173] = 1;
        params[175] = 128;
        for (int k : { 165, 166, 168, 169, 170, 172 })
            params[(size_t) k] = 128;
        for (int s = 0; s < 10; ++s)
            sections[(size_t) s].articulators.resize (s <= 5 ? 6 : s <= 8 ? 8 : 2);
        for (int j = 0; j < 6; ++j)
        {
            sections[(size_t) j].values[1] = 256; // volume scale 1
            ratio (j, 20000);
        }
        harmonic (0, 0, 1.0f);
        shapeI32 (0, 2076, 128); // no band limit
        fm (0, 8, 256);          // operator 1 to the output at full level
        // The FX send articulator of the global section passes its send level.
        for (int s = 0; s < 10; ++s)
            for (auto& a : sections[(size_t) s].articulators)
                a.head2 = 1.0f;
    }

    ZivedaSound& fm (int row, int column, int32_t v)
    {
        params[(size_t) (3 + 9 * row + column)] = v;
        return *this;
    }
    ZivedaSound& rm (int row, int column, int32_t v)
    {
        params[(size_t) (84 + 9 * row + column)] = v;
        return *this;
    }
    ZivedaSound& shapeI32 (int op, int offset, int32_t v)
    {
        std::memcpy (sections[(size_t) op].shapeBlock.data() + offset, &v, 4);
        return *this;
    }
    ZivedaSound& ratio (int op, int32_t v) { return shapeI32 (op, 0, v); }
    ZivedaSound& harmonic (int op, int h, float level)
    {
        std::memcpy (sections[(size_t) op].shapeBlock.data() + 12 + 4 * h, &level, 4);
        return *this;
    }
    /** An ADSR on the operator's volume: times in seconds, levels 0..1. */
    ZivedaSound& volumeEnvelope (int op, double attack, double decay, double sustain, double release)
    {
        auto& c = sections[(size_t) op].articulators[1].curveA;
        c.enabled = 1;
        c.points = { { 0.0, 0.0 }, { attack * 2.0, 1.0 }, { decay * 2.0, sustain }, { release * 2.0, 0.0 } };
        c.markerA = 1;
        c.markerC = 2;
        return *this;
    }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> s;
        const auto u8 = [&] (uint8_t v) { s.push_back (v); };
        const auto u32 = [&] (uint32_t v) {
            for (int b = 0; b < 4; ++b)
                s.push_back ((uint8_t) (v >> (8 * b)));
        };
        const auto f32 = [&] (float f) {
            uint32_t bits;
            std::memcpy (&bits, &f, 4);
            u32 (bits);
        };
        const auto f64 = [&] (double d) {
            uint64_t bits;
            std::memcpy (&bits, &d, 8);
            u32 ((uint32_t) bits);
            u32 ((uint32_t) (bits >> 32));
        };
        const auto raw = [&] (const std::vector<uint8_t>& b) { s.insert (s.end(), b.begin(), b.end()); };
        const auto curve = [&] (const ZivedaCurveSpec& c) {
            u32 (c.kind);
            u32 ((uint32_t) c.format);
            u32 (c.pointCountOverride != 0xffffffffu ? c.pointCountOverride : (uint32_t) c.points.size());
            for (const auto& p : c.points)
            {
                if (c.format >= 2)
                {
                    f64 (p.duration);
                    f64 (p.value);
                    f32 (p.tension);
                    u8 (p.type);
                    u8 (0);
                    u8 (0);
                    u8 (0);
                }
                else
                {
                    if (c.kind == 6)
                        f64 (p.duration);
                    else
                        f32 ((float) p.duration);
                    f32 ((float) p.value);
                    for (int k = 0; k < (c.format == 1 ? 8 : 4); ++k)
                        u8 (0);
                }
            }
            for (int32_t v : { c.flags, c.enabled, c.markerA, c.markerB, c.markerC })
                u32 ((uint32_t) v);
        };

        for (int32_t p : params)
            u32 ((uint32_t) p);
        s.insert (s.end(), fmOff.begin(), fmOff.end());
        s.insert (s.end(), rmOff.begin(), rmOff.end());
        u32 ((uint32_t) attackSmoothing);
        u8 (linkedUnison);
        u8 (dcFilter);
        u8 (smoothBandLimit);
        const int version = versionWord < 0x10000 ? (int) versionWord : (int) (versionWord >> 16);
        s.insert (s.end(), extra.begin(), extra.begin() + (version == 17 ? 5 : version == 18 ? 8 : 9));
        for (const auto& d : delays)
            raw (d);
        raw (reverb);
        u32 ((uint32_t) eqMode);
        for (const auto& band : eqBands)
            for (int32_t v : band)
                u32 ((uint32_t) v);
        if (version > 22)
            u8 (0);
        else
            u32 (0);
        for (int sec = 0; sec < 10; ++sec)
        {
            const auto& section = sections[(size_t) sec];
            for (int32_t v : section.values)
                u32 ((uint32_t) v);
            if (sec <= 5)
                raw (section.shapeBlock);
            if (sec >= 6 && sec <= 8)
            {
                raw (section.filterBlock);
                curve (section.shaperCurve);
                u8 (section.shaperMode);
            }
            for (const auto& a : section.articulators)
            {
                u32 (0);
                f32 (a.head1);
                f32 (a.head2);
                u32 (0);
                curve (a.curveA);
                for (int32_t v : a.settingsA)
                    u32 ((uint32_t) v);
                curve (a.curveB);
                for (int i = 0; i < 4; ++i)
                    u32 ((uint32_t) a.settingsB[(size_t) i]);
                if (a.curveB.format > 2)
                    u32 ((uint32_t) a.settingsB[4]);
                for (const auto& m : a.mapping)
                    curve (m);
            }
        }
        if (version >= 24)
            u8 (0);
        if (version >= 25)
            u8 (0);
        return s;
    }

    /** The saved state: version word, then the stream as a zlib stream. */
    std::vector<uint8_t> state() const { return wrap (versionWord, bytes()); }

    static std::vector<uint8_t> wrap (uint32_t word, const std::vector<uint8_t>& stream)
    {
        std::vector<uint8_t> out;
        for (int b = 0; b < 4; ++b)
            out.push_back ((uint8_t) (word >> (8 * b)));
        const auto z = zlibStore (stream);
        out.insert (out.end(), z.begin(), z.end());
        return out;
    }
};
/** A sound worth splitting: FM, feedback, a filter unit, an envelope, chorus and reverb, oversampled. */
inline ZivedaSound richZivedaSound()
{
    ZivedaSound s;
    s.harmonic (1, 0, 1.0f).shapeI32 (1, 2076, 128).ratio (1, 40000);
    s.fm (0, 1, 160).fm (1, 1, 100).fm (0, 8, 180);
    s.fm (6, 0, 256).fm (6, 8, 200); // filter 1 takes operator 1
    s.sections[6].values[0] = 2;      // two stages
    s.sections[6].values[2] = 100;    // cut-off
    s.sections[6].articulators[1].head2 = 1.0f;
    std::memcpy (s.sections[6].filterBlock.data() + 44, "\x03\x00\x00\x00", 4);
    s.volumeEnvelope (0, 0.01, 0.05, 0.6, 0.1);
    s.params[195] = 1;             // twice oversampled
    s.params[181] = 2;             // chorus voices
    s.params[182] = 200, s.params[183] = 300, s.params[184] = 20, s.params[187] = 64;
    s.fm (0, 7, 128);              // FX send
    s.reverb = std::vector<uint8_t> (38, 0);
    const int32_t reverbFields[9] = { 19, 221, 10, 60, 50, 20, 80, 2, 100 };
    std::memcpy (s.reverb.data(), reverbFields, sizeof reverbFields);
    s.reverb[36] = 1;
    return s;
}

/** Every part at work: the rich sound plus a band-limited saw, a plucked string, unison and a delay. */
inline ZivedaSound busyZivedaSound()
{
    auto sound = richZivedaSound();
    sound.harmonic (2, 0, 1.0f).shapeI32 (2, 2060, 256).shapeI32 (2, 2076, 128).fm (2, 8, 100);
    sound.sections[2].shapeBlock[2087] = 1;
    sound.harmonic (3, 0, 1.0f).shapeI32 (3, 2076, 128).fm (3, 8, 100).shapeI32 (3, 8, 40);
    sound.sections[3].shapeBlock[2086] = 1;
    sound.params[173] = 3;
    sound.delays[0] = { 64, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1 };
    return sound;
}
} // namespace kelv::test
