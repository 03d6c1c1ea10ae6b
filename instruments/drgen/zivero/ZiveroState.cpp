#include "instruments/drgen/zivero/ZiveroState.h"

#include "instruments/drgen/zivero/ZiveroTables.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace
{
    using Bytes = std::vector<std::uint8_t>;

    std::uint32_t u32 (const std::uint8_t* b, size_t size, size_t at)
    {
        if (at + 4 > size)
            return 0;
        std::uint32_t v;
        std::memcpy (&v, b + at, 4);
        return v;
    }

    float f32 (const std::uint8_t* b, size_t at)
    {
        float v;
        std::memcpy (&v, b + at, 4);
        return v;
    }

    bool hasMagic (const std::uint8_t* b, size_t size, size_t at, const char* magic)
    {
        return at + 9 <= size && std::memcmp (b + at, magic, 8) == 0 && b[at + 8] == 0;
    }

    bool isWrapped (const Bytes& blob)
    {
        const auto* b = blob.data();
        const size_t size = blob.size();
        return size >= 45 && u32 (b, size, 0) == 1 && u32 (b, size, 4) == 1 && u32 (b, size, 12) == 0
               && (std::uint64_t) u32 (b, size, 8) + 16 <= size && u32 (b, size, 28) == 9 && hasMagic (b, size, 32, "Zivero-2");
    }

    bool isBareExtended (const Bytes& blob)
    {
        return blob.size() >= 29 && u32 (blob.data(), blob.size(), 12) == 9 && hasMagic (blob.data(), blob.size(), 16, "Zivero-2");
    }

    /** The stored LFO 1 rate of an old classic blob in its tempo-synchronised meaning. */
    float convertedLfoRate (float r)
    {
        const float p = vendorPow (2.0f, 7.0f * r);
        const float t = std::trunc ((p - 1.0f) * 48.37008f + 1.1f);
        // A negative stored rate can bring t to zero or below: the slowest synchronised rate then.
        const float d = t >= 1.0f ? std::trunc (9216.0f / t + 0.1f) - 1.0f : 9215.0f;
        const float w = d * 0.020673936f + 1.0f;
        const int mode = std::fegetround();
        std::fesetround (FE_TONEAREST);
        const float result = (float) (1.0 - std::log ((double) w) * 0.2060993);
        std::fesetround (mode);
        return result;
    }

    void decodeExtended (const std::uint8_t* b, size_t size, ZiveroPreset& p)
    {
        p = ZiveroPreset {};
        p.extended = true;
        for (int s = 0; s < ziveroSlotCount; ++s)
            p.values[(size_t) s] = ziveroOxuDefault (s);
        p.routing.fill ({ -1, -1 });
        if (size <= 28)
        {
            p.valid = true;
            return;
        }
        p.version = (std::int32_t) u32 (b, size, 25);
        if (p.version <= 0)
        {
            p.valid = true;
            return;
        }
        if (size < 33)
            return;
        const std::uint64_t n = u32 (b, size, 29);
        if (n > 4096 || size < 4 * n + 33)
            return;
        for (std::uint64_t i = 0; i < n && i <= 154; ++i)
        {
            const float x = f32 (b, 33 + 4 * i);
            if (! std::isfinite (x))
                return;
            p.values[(size_t) i] = x;
            p.changes.emplace_back ((int) i, x);
        }
        const std::uint64_t at = 33 + 4 * n;
        if (size < at + 4)
            return;
        std::uint64_t q = at + 4;
        if (u32 (b, size, at) == 1)
        {
            if (size < at + 8)
                return;
            const std::uint64_t m = u32 (b, size, at + 4);
            if (m > 4096 || size < at + 8 + 8 * m)
                return;
            for (std::uint64_t k = 0; k < m && k < 8; ++k)
                p.routing[(size_t) k] = { (std::int32_t) u32 (b, size, at + 8 + 8 * k), (std::int32_t) u32 (b, size, at + 12 + 8 * k) };
            p.hasRouting = true;
            q = at + 8 + 8 * m;
        }
        if (p.version <= 2)
        {
            p.valid = true;
            return;
        }
        if (size < q + 2)
            return;
        p.alignToGrid = (std::int8_t) b[q] > 0;
        if ((std::int8_t) b[q + 1] > 0)
            return;
        if (p.version == 3)
        {
            p.valid = true;
            return;
        }
        if (size < q + 3 || (std::int8_t) b[q + 2] > 0)
            return;
        p.valid = true;
    }

    void decodeClassic (const Bytes& blob, ZiveroPreset& p)
    {
        const auto* b = blob.data();
        const size_t size = blob.size();
        if (size < 33 || u32 (b, size, 12) != 9 || ! hasMagic (b, size, 16, "Zivero-1"))
            return;
        const auto version = (std::int32_t) u32 (b, size, 25);
        const auto n = (std::int32_t) u32 (b, size, 29);
        if (version < 2 || version > 4 || n < 1 || n > 64 || size < (size_t) (4 * n + 33))
            return;
        for (int i = 0; i < n; ++i)
        {
            const float x = f32 (b, (size_t) (33 + 4 * i));
            if (! std::isfinite (x))
                return;
            if (i < ziveroClassicCount)
            {
                const int slot = ziveroClassicSlots[(size_t) i];
                p.values[(size_t) slot] = x;
                p.changes.emplace_back (slot, x);
            }
        }
        const size_t end = (size_t) (4 * n + 33);
        if (size < end + 9)
            return;
        p.alignToGrid = (std::int8_t) b[end] > 0;
        const float a = f32 (b, end + 1), c = f32 (b, end + 5);
        p.values[73] = a;
        p.values[11] = c;
        if (! std::isfinite (a) || ! std::isfinite (c))
            return;
        p.changes.emplace_back (73, a);
        p.changes.emplace_back (11, c);
        if (version >= 3)
        {
            if (size < end + 12)
                return;
            for (size_t k = 0; k < 3; ++k)
                if ((std::int8_t) b[end + 9 + k] > 0)
                    return;
            if (version == 4)
            {
                p.valid = true;
                return;
            }
        }
        if (p.values[49] >= 0.5f)
        {
            p.values[48] = convertedLfoRate (p.values[48]);
            p.changes.emplace_back (-1, p.values[48]);
        }
        p.valid = true;
    }
} // namespace

ZiveroPreset readZiveroState (const Bytes& blob)
{
    ZiveroPreset p;
    if (isWrapped (blob))
    {
        const size_t length = u32 (blob.data(), blob.size(), 8);
        const Bytes body (blob.begin() + 16, blob.begin() + 16 + (long) length);
        decodeExtended (body.data(), body.size(), p);
        return p;
    }
    if (isBareExtended (blob))
    {
        decodeExtended (blob.data(), blob.size(), p);
        return p;
    }
    for (int s = 0; s < ziveroSlotCount; ++s)
        p.values[(size_t) s] = ziveroDefault (s);
    decodeClassic (blob, p);
    return p;
}

bool isZiveroState (const Bytes& blob) { return readZiveroState (blob).valid; }

bool isZiveroOxuState (const Bytes& blob)
{
    const auto p = readZiveroState (blob);
    return p.valid && p.extended;
}

int ziveroParamOffset (const Bytes& blob, int index)
{
    if (index < 0 || ! readZiveroState (blob).valid)
        return -1;
    const size_t w = isWrapped (blob) ? 16 : 0;
    const std::uint64_t n = blob.size() < w + 33 ? 0 : u32 (blob.data(), blob.size(), w + 29);
    if ((std::uint64_t) index >= n)
        return -1;
    return (int) (w + 33 + 4 * (size_t) index);
}
} // namespace kelv
