#include "instruments/vuraduv/VurAduvData.h"

#include "instruments/vendorfile/VendorFile.h"
#include "instruments/vuraduv/PeSectionMap.h"

#include <algorithm>
#include <cmath>

#ifndef KELV_VURADUV_ENGINE_DIGEST
#define KELV_VURADUV_ENGINE_DIGEST ""
#endif
#ifndef KELV_VURADUV_ENGINE_DIGEST_2
#define KELV_VURADUV_ENGINE_DIGEST_2 ""
#endif

namespace kelv
{
namespace
{
    constexpr std::uint32_t attackEntries = 0xCB920, cycleEntries = 0xCB980, rootTable = 0xCB9E0;
    constexpr std::uint32_t attackLevels = 0xCB9F8, cycleLevels = 0xCBA10;
    constexpr std::int32_t expectedRoots[6] = { 1100, 1600, 2300, 2800, 3500, 4000 };

    /** The 16-bit samples an entry (address of the data, address of its i32 byte length) names;
        empty when the length is below 2 or the data do not lie whole in the file. */
    std::vector<std::int16_t> readBlock (const PeSectionMap& map, std::uint32_t entry)
    {
        const auto dataAddress = map.u64At (entry), lengthAddress = map.u64At (entry + 8);
        const auto lengthAt = map.offsetOfVirtual (lengthAddress);
        const auto* lengthBytes = map.bytesAt (lengthAt, 4);
        if (lengthBytes == nullptr)
            return {};
        std::uint32_t raw = 0;
        for (int i = 3; i >= 0; --i)
            raw = raw << 8 | (std::uint8_t) lengthBytes[i];
        const auto length = (std::int32_t) raw;
        if (length <= 1)
            return {};
        const auto* data = map.bytesAt (map.offsetOfVirtual (dataAddress), (std::uint64_t) length);
        if (data == nullptr)
            return {};
        std::vector<std::int16_t> samples ((size_t) length / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (std::int16_t) ((std::uint8_t) data[2 * i] | (std::uint8_t) data[2 * i + 1] << 8);
        return samples;
    }

    float catmullRom (float p0, float p1, float p2, float p3, float t) noexcept
    {
        return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t + (3.0f * (p1 - p2) + p3 - p0) * t * t * t);
    }

    std::vector<float> attackOf (const std::vector<std::int16_t>& s, float decibels)
    {
        const float scale = (float) (std::pow (10.0, decibels / -20.0) * 0.5 / 32768.0);
        std::vector<float> a (s.size() + 8);
        for (size_t i = 0; i < s.size(); ++i)
            a[4 + i] = (float) s[i] * scale;
        std::fill (a.begin(), a.begin() + 4, a[4]);
        std::fill (a.end() - 4, a.end(), a[a.size() - 5]);
        return a;
    }

    /** One period resampled to 16384 points by 4-point interpolation over the wrapped source;
        the table stores the wave negated. */
    std::vector<float> cycleOf (const std::vector<std::int16_t>& s, float decibels)
    {
        const auto n = (std::int64_t) s.size();
        const float gain = (float) (std::pow (10.0, decibels / -20.0) * 0.5);
        const auto at = [&] (std::int64_t i) { return (float) s[(size_t) (((i % n) + n) % n)] / 32768.0f; };
        std::vector<float> c (vurAduvCyclePoints + 8);
        const float step = (float) n / 16384.0f;
        float x = 0.0f;
        for (int k = 0; k < vurAduvCyclePoints; ++k)
        {
            const auto i = (std::int64_t) std::floor (x);
            const float t = x - (float) i;
            c[4 + (size_t) k] = -catmullRom (at (i - 1), at (i), at (i + 1), at (i + 2), t) * gain;
            x += step;
        }
        for (int k = 0; k < 4; ++k)
        {
            c[(size_t) k] = c[vurAduvCyclePoints + (size_t) k];
            c[vurAduvCyclePoints + 4 + (size_t) k] = c[4 + (size_t) k];
        }
        return c;
    }
} // namespace

bool DrEngineDigests::accepts (const std::string& digest) const
{
    return vendorDigestMatches (digest, first) || vendorDigestMatches (digest, second);
}

DrEngineDigests DrEngineDigestSetting::get() const
{
    std::lock_guard<std::mutex> hold (lock);
    return digests;
}

void DrEngineDigestSetting::set (DrEngineDigests replacement)
{
    std::lock_guard<std::mutex> hold (lock);
    digests = std::move (replacement);
}

DrEngineDigestSetting& vurAduvEngineDigests()
{
    static DrEngineDigestSetting setting ({ KELV_VURADUV_ENGINE_DIGEST, KELV_VURADUV_ENGINE_DIGEST_2 });
    return setting;
}

std::unique_ptr<VurAduvData> vurAduvDataFromBytes (const std::vector<char>& bytes, const DrEngineDigests& accepted)
{
    if (bytes.size() < 4096 || ! accepted.accepts (vendorFileDigest (bytes)))
        return nullptr;
    const PeSectionMap map (bytes);
    auto data = std::make_unique<VurAduvData>();
    for (std::uint32_t i = 0; i < 6; ++i)
    {
        const auto attack = readBlock (map, attackEntries + 16 * i);
        const auto cycle = readBlock (map, cycleEntries + 16 * i);
        if (attack.empty() || cycle.empty())
            return nullptr;
        auto& zone = data->zones[i];
        zone.root = map.i32At (rootTable + 4 * i);
        zone.attack = attackOf (attack, map.f32At (attackLevels + 4 * i));
        zone.attackEnd = (double) attack.size() - 1.0;
        zone.cycle = cycleOf (cycle, map.f32At (cycleLevels + 4 * i));
        if (zone.root != expectedRoots[i])
            return nullptr;
    }
    return data;
}

std::unique_ptr<VurAduvData> loadVurAduvData (const std::string& path, const DrEngineDigests& accepted)
{
    std::vector<char> bytes;
    if (! readVendorFile (path, bytes))
        return nullptr;
    return vurAduvDataFromBytes (bytes, accepted);
}

std::unique_ptr<VurAduvData> loadVurAduvData (const std::string& path) { return loadVurAduvData (path, vurAduvEngineDigests().get()); }

bool vurAduvDataAvailable (const std::string& path) { return loadVurAduvData (path) != nullptr; }

std::optional<std::vector<float>> readVurAduvState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 16)
        return std::nullopt;
    const auto word = [&] (size_t at) {
        return (std::int32_t) ((std::uint32_t) state[at] | (std::uint32_t) state[at + 1] << 8 | (std::uint32_t) state[at + 2] << 16 | (std::uint32_t) state[at + 3] << 24);
    };
    if (word (0) != 1)
        return std::nullopt;
    std::vector<float> knobs;
    for (size_t k = 0; k < 3; ++k)
        knobs.push_back ((float) std::clamp (word (4 + 4 * k), 0, 65535));
    return knobs;
}
} // namespace kelv
