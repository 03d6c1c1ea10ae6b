#include "fx/vizofildor/FildorState.h"

#include "fx/EffectSlotRules.h"
#include "io/codecs/Inflate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelv::fildor
{
namespace
{
/** Reads the inflated stream front to back; a read past the end sets the failure flag and every read from then
    on gives 0. */
class Reader
{
public:
    explicit Reader (const std::vector<std::uint8_t>& bytes) : data (bytes) {}

    bool failed = false;

    bool take (void* out, size_t n)
    {
        if (failed || data.size() - pos < n)
        {
            failed = true;
            std::memset (out, 0, n);
            return false;
        }
        std::memcpy (out, data.data() + pos, n);
        pos += n;
        return true;
    }
    template <typename T>
    T read()
    {
        T v {};
        take (&v, sizeof (T)); // little-endian machine, like the format
        return v;
    }
    void skip (std::uint64_t n)
    {
        if (failed || data.size() - pos < n)
            failed = true;
        else
            pos += (size_t) n;
    }
    std::int32_t i32() { return read<std::int32_t>(); }
    bool flag() { return read<std::uint8_t>() != 0; }

    void curve (Curve& c)
    {
        c.kind = i32();
        c.format = i32();
        const auto n = i32();
        if (n < 0 || n > 100000)
        {
            failed = true;
            return;
        }
        c.points.clear();
        for (std::int32_t i = 0; i < n && !failed; ++i)
        {
            CurvePoint p;
            double length, value;
            if (c.format > 1)
                length = read<double>(), value = read<double>();
            else if (c.kind == 6)
                length = read<double>(), value = read<float>();
            else
                length = read<float>(), value = read<float>();
            p.length = (float) length;
            p.value = std::isnan (value) ? (c.points.empty() ? 0.0f : c.points.back().value) : (float) value;
            p.tension = read<float>();
            if (c.format > 0)
            {
                p.shape = read<std::uint8_t>();
                skip (3);
            }
            c.points.push_back (p);
        }
        c.flags = read<std::uint32_t>();
        c.enabled = i32();
        c.spare = i32();
        c.loopStart = i32();
        c.loopEnd = i32();
    }

private:
    const std::vector<std::uint8_t>& data;
    size_t pos = 0;
};

// Position within a unit's block of DR indexes -> slot suffix k (cutoff, resonance, envelope amount, pan,
// volume).
int slotSuffixOf (int m) noexcept
{
    switch (m)
    {
        case 1: return 0;
        case 2: return 1;
        case 0: return 2;
        case 8: return 3;
        case 9: return 4;
        default: return -1;
    }
}
} // namespace

std::shared_ptr<const State> parseState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 8)
        return {};
    std::int32_t w;
    std::memcpy (&w, bytes.data(), 4);
    if (w > 0xc0003)
        return {};
    const std::int32_t version = w < 0x10000 ? w : w >> 16;
    if (version < 1 || version > 12)
        return {};
    const auto stream = inflate (bytes.data() + 4, bytes.size() - 4, false, 16777216);
    if (!stream)
        return {};
    const size_t header = version < 10 ? 55 : (version == 10 ? 56 : 57);
    if (stream->size() < header)
        return {};

    auto s = std::make_shared<State>();
    s->version = version;
    Reader r (*stream);
    for (auto& g : s->global)
        g = r.i32();
    s->global[5] = std::clamp (s->global[5], 1, 10);
    r.skip (8);
    s->soloUnit = r.i32();
    s->controlRate = r.i32();
    s->oversampling = r.i32();
    s->smoothXY = r.flag();
    s->dcFilter = r.flag();
    s->keepPosition = r.flag();
    r.skip (header - 55);

    if (version == 1)
    {
        const auto n = r.i32();
        if (n < 0)
            return {};
        r.skip ((std::uint64_t) n);
    }
    else
    {
        s->followerSource = r.read<std::uint8_t>();
        r.skip (4);
        if (version <= 5)
        {
            const auto n = r.i32();
            if (n < 0)
                return {};
            r.skip ((std::uint64_t) n);
        }
        else
        {
            std::int64_t units = r.read<std::uint8_t>();
            if (units == 0xff)
                units = r.i32();
            if (units < 0)
                return {};
            r.skip (2 * (std::uint64_t) units);
        }
    }

    for (auto& u : s->units)
    {
        for (auto& p : u.param)
            p = r.i32();
        u.stages = r.i32();
        u.filterType = r.i32();
        u.variant = r.flag();
        u.enabled = r.flag();
        u.shaperOn = r.flag();
        r.curve (u.shaperCurve);
        u.shaperBipolar = r.read<std::uint8_t>();
        for (auto& a : u.articulators)
        {
            r.skip (4);
            a.base = r.read<float>();
            a.depth = r.read<float>();
            a.spare = r.read<float>();
            r.curve (a.patterns[0]);
            for (int i = 1; i <= 10; ++i)
            {
                r.skip (16);
                r.curve (i < 10 ? a.patterns[(size_t) i] : a.lfoCurve);
            }
            a.lfoSpeed = r.i32();
            a.lfoTension = r.i32();
            a.lfoSkew = r.i32();
            a.lfoPulse = r.i32();
            if (a.lfoCurve.format >= 3)
                a.lfoPhase = r.read<std::uint32_t>();
            r.curve (a.mapX);
            r.curve (a.mapY);
            r.curve (a.mapFollower);
            if (r.failed)
                return {};
        }
    }
    if (version == 12)
        s->interpolateShaper = r.flag();
    if (r.failed)
        return {};
    return s;
}

void drParamRange (int index, std::int32_t& min, std::int32_t& max) noexcept
{
    static constexpr std::int32_t globals[8][2] = { { 0, 160 },   { -128, 128 }, { 0, 160 },  { 0, 16384 },
                                                    { 0, 16384 }, { 1, 10 },     { 0, 1024 }, { 0, 1024 } };
    static constexpr std::int32_t units[12][2] = { { 0, 256 },  { 0, 256 }, { 0, 256 },    { 0, 128 }, { 0, 128 },    { 0, 128 },
                                                   { 64, 192 }, { 0, 128 }, { -128, 128 }, { 0, 160 }, { -160, 160 }, { -160, 160 } };
    min = 0;
    max = 1;
    if (index < 0 || index >= drParamCount)
        return;
    if (index < 8)
    {
        min = globals[index][0];
        max = globals[index][1];
        return;
    }
    const int m = (index - 8) % 44;
    if (m < 12)
    {
        min = units[m][0];
        max = units[m][1];
    }
}

std::int32_t rawDrParam (const State& s, int index) noexcept
{
    if (index < 0 || index >= drParamCount)
        return 0;
    if (index < 8)
        return s.global[(size_t) index];
    const int u = (index - 8) / 44, m = (index - 8) % 44;
    return m < 12 ? s.units[(size_t) u].param[(size_t) m] : 0;
}

int drParamFromNative (int i) noexcept
{
    static constexpr int positions[5] = { 1, 2, 0, 8, 9 };
    if (i < 0 || i >= slotParamCount)
        return -1;
    return i < 8 ? i : 8 + 44 * ((i - 8) / 5) + positions[(i - 8) % 5];
}

int nativeParamFromDr (int index) noexcept
{
    if (index < 0)
        return -1;
    if (index < 8)
        return index;
    const int b = index - 8, k = slotSuffixOf (b % 44);
    return b >= 352 || k < 0 ? -1 : 8 + 5 * (b / 44) + k;
}

float slotValueFromRaw (int drIndex, std::int32_t raw) noexcept
{
    std::int32_t lo, hi;
    drParamRange (drIndex, lo, hi);
    return (float) std::clamp (((double) raw - lo) / (double) (hi - lo), 0.0, 1.0);
}

std::int32_t rawFromSlotValue (int drIndex, float value) noexcept
{
    std::int32_t lo, hi;
    drParamRange (drIndex, lo, hi);
    const double x = value >= 0.0f ? (value <= 1.0f ? value : 1.0) : 0.0; // NaN gives 0
    return lo + (std::int32_t) std::lround ((double) (hi - lo) * x);
}

float volumeLaw (float e) noexcept
{
    if (e == 1.0f)
        return 1.0f;
    return (float) ((std::exp ((double) e * (double) 2.397895336151123f) - 1.0) * 0.1);
}

float signedVolumeLaw (float e) noexcept { return e == 0.0f ? 0.0f : std::copysign (volumeLaw (std::abs (e)), e); }

std::string formatParam (int index, float value)
{
    if (index < 0 || index >= slotParamCount)
        return {};
    const int dr = drParamFromNative (index);
    const auto v = rawFromSlotValue (dr, value);
    char text[64];
    const int k = index < 8 ? -1 : (index - 8) % 5;
    if (index == 0 || index == 2 || k == 4)
        std::snprintf (text, sizeof (text), "%.1f dB", 20.0 * std::log10 (std::max ((double) volumeLaw ((float) v / 128.0f), 1e-6)));
    else if (index == 1)
        std::snprintf (text, sizeof (text), "%.0f%%", 100.0 * signedVolumeLaw ((float) v / 128.0f));
    else if (index == 3 || index == 4)
        std::snprintf (text, sizeof (text), "%.1f ms", (std::pow (81.0, v / 16384.0) - 1.0) * 12.5);
    else if (index == 5)
        std::snprintf (text, sizeof (text), "pattern %d", v);
    else if (index == 6 || index == 7)
        std::snprintf (text, sizeof (text), "%.0f%%", v * 100.0 / 1024.0);
    else if (k == 3)
    {
        if (v == 0)
            return "centred";
        std::snprintf (text, sizeof (text), "%.0f%% %s", std::abs (v) / 1.28, v < 0 ? "left" : "right");
    }
    else
        std::snprintf (text, sizeof (text), "%.0f%%", v * 100.0 / 256.0);
    return text;
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    const auto s = parseState (bytes);
    if (s == nullptr)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::vizoFildor);
    slot.state = bytes;
    for (int i = 0; i < slotParamCount; ++i)
        slot.params[(size_t) i] = slotValueFromRaw (drParamFromNative (i), rawDrParam (*s, drParamFromNative (i)));
    return slot;
}
} // namespace kelv::fildor
