#include "fx/classic4/RavizadState.h"

#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cstring>

namespace kelv::ravizad
{
namespace
{
constexpr char trailer[] = "KVRZDATA";

void appendU32 (std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) ((v >> (8 * i)) & 0xFF));
}
} // namespace

std::optional<RavizadState> parseState (const std::vector<std::uint8_t>& st)
{
    if (st.size() < 4)
        return std::nullopt;
    RavizadState s;
    const std::uint32_t word = drbytes::u32 (st, 0);
    s.version = (std::int32_t) (word < 0x10000u ? word : word >> 16);
    if (s.version < 5 || s.version > 8)
        return std::nullopt;

    size_t o = 4;
    for (auto& curve : s.curves)
    {
        if (st.size() < o + 12)
            return std::nullopt;
        const std::uint32_t n = drbytes::u32 (st, o + 8);
        if (n > 4096 || st.size() < o + 24 * (size_t) n + 32)
            return std::nullopt;
        curve.x.resize (n);
        curve.y.resize (n);
        double x = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            x += drbytes::f64 (st, o + 12 + 24 * i);
            curve.x[i] = x;
            curve.y[i] = drbytes::f64 (st, o + 12 + 24 * i + 8);
        }
        o += 24 * (size_t) n + 32;
    }

    const size_t T = o;
    if (st.size() < T + 116)
        return std::nullopt;
    std::int32_t* values[20] = { &s.wet,    &s.vdz,         &s.modLevel, &s.modHp,        &s.carLevel,  &s.carLp,     &s.noise,
                                 &s.noiseHp, &s.hold,       &s.attack,   &s.attackCurve,  &s.release,   &s.releaseCurve, &s.freeze,
                                 &s.bandWidth, &s.flatness, &s.modBandWidth, &s.modPitch, &s.unisonPitch, &s.unisonPan };
    for (size_t i = 0; i < 20; ++i)
        *values[i] = drbytes::i32 (st, T + 4 * i);
    s.holdRms = drbytes::i32 (st, T + 80) > 0;
    s.order = std::clamp (drbytes::i32 (st, T + 84), 1, 4);
    s.unison = std::clamp (drbytes::i32 (st, T + 88), 0, 4);
    s.bands = std::clamp (drbytes::i32 (st, T + 92), 5, 100);
    s.draftStored = drbytes::i32 (st, T + 96);
    s.modInput = drbytes::i32 (st, T + 100);
    s.carInput = drbytes::i32 (st, T + 104);
    bool* flags[8] = { &s.lrEncoding, &s.minTimes, &s.toMod, &s.threaded, &s.subtractiveGate, &s.toNoise, &s.fromCar, &s.fromConsonants };
    for (size_t i = 0; i < 8; ++i)
        *flags[i] = drbytes::u8 (st, T + 108 + i) != 0;
    s.tailOffset = T;

    if (st.size() >= T + 129)
        for (size_t k = 0; k < 13; ++k)
            s.curveAxis[k] = st[T + 116 + k];
    if (st.size() > T + 129)
    {
        const size_t L = st[T + 129];
        if (st.size() >= T + 130 + L)
        {
            s.carrierPreset.assign ((const char*) st.data() + T + 130, L);
            if (st.size() >= T + 134 + L)
            {
                const std::int32_t count = drbytes::i32 (st, T + 130 + L);
                size_t at = T + 134 + L;
                for (std::int32_t i = 0; i < std::min (count, 128) && at + 4 <= st.size(); ++i, at += 4)
                    s.carrierNotes.push_back (drbytes::i32 (st, at));
            }
        }
    }
    return s;
}

SlotState readSlotState (const std::vector<std::uint8_t>& st)
{
    SlotState out;
    const size_t size = st.size();
    if (size <= 11 || std::memcmp (st.data() + size - 8, trailer, 8) != 0)
    {
        out.drState = st;
        return out;
    }
    const size_t S = size - 12;
    const std::uint32_t R = drbytes::u32 (st, S);
    if (R > S)
    {
        out.drState = st;
        return out;
    }
    out.drState.assign (st.begin(), st.begin() + (long) (S - R));
    size_t at = S - R;
    while (at + 8 <= S)
    {
        const std::uint32_t tag = drbytes::u32 (st, at), length = drbytes::u32 (st, at + 4);
        const size_t payload = at + 8;
        if (length > S - payload)
            break;
        if (tag == 1)
            out.vdzPreset.assign (st.begin() + (long) payload, st.begin() + (long) (payload + length));
        else if (tag == 2)
            out.carrierPatch.assign (st.begin() + (long) payload, st.begin() + (long) (payload + length));
        at = payload + length;
    }
    return out;
}

std::vector<std::uint8_t> writeSlotState (const std::vector<std::uint8_t>& drState, const SlotState& records)
{
    std::vector<std::uint8_t> area;
    for (auto [tag, bytes] : { std::pair { 1u, &records.vdzPreset }, std::pair { 2u, &records.carrierPatch } })
        if (! bytes->empty())
        {
            appendU32 (area, tag);
            appendU32 (area, (std::uint32_t) bytes->size());
            area.insert (area.end(), bytes->begin(), bytes->end());
        }
    if (area.empty())
        return drState;
    auto out = drState;
    out.insert (out.end(), area.begin(), area.end());
    appendU32 (out, (std::uint32_t) area.size());
    out.insert (out.end(), trailer, trailer + 8);
    return out;
}
} // namespace kelv::ravizad
