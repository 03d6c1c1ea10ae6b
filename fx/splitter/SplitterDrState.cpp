// The DO Rodive Frequency Splitter's saved state and its conversion into native slots.

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrBytes.h"
#include "fx/splitter/SplitterEffect.h"

#include <algorithm>

namespace kelv::fsplit
{
namespace
{
float limited01 (double v) { return (float) std::clamp (v, 0.0, 1.0); }
} // namespace

std::optional<DrState> parseDrState (const std::vector<std::uint8_t>& b)
{
    using namespace drbytes;
    if (b.size() < 72 || u32 (b, 0) > 4)
        return std::nullopt;
    DrState s;
    s.version = u32 (b, 0);
    s.frequencyA = i32 (b, 4);
    s.frequencyB = i32 (b, 8);
    s.slope1 = i32 (b, 12);
    s.slope2 = i32 (b, 16);
    s.mode = i32 (b, 20);
    s.bandCount = i32 (b, 24);
    s.quality = i32 (b, 28);
    s.fade = i32 (b, 32);
    for (size_t i = 0; i < 3; ++i)
    {
        s.sends[i] = i32 (b, 36 + 4 * i);
        s.levels[i] = i32 (b, 48 + 4 * i);
        s.sendTargets[i] = i32 (b, 60 + 4 * i);
    }
    s.switchByte = b.size() >= 88 ? b[84] : 0;

    auto& p = s.params;
    p[0] = limited01 (std::min (s.frequencyA, s.frequencyB) / 65536.0);
    p[1] = limited01 (std::max (s.frequencyA, s.frequencyB) / 65536.0);
    p[2] = (float) (s.slope1 / 7.0);
    p[3] = (float) (s.slope2 / 7.0);
    p[4] = (float) s.mode;
    p[5] = (float) s.bandCount;
    p[6] = (float) (s.quality / 5.0);
    p[7] = limited01 (s.fade / 65536.0);
    for (size_t i = 0; i < 3; ++i)
    {
        p[8 + i] = limited01 ((s.sends[i] + 1800.0) / 3600.0);
        p[11 + i] = limited01 ((s.levels[i] + 1800.0) / 3600.0);
    }
    for (int bit = 0; bit < 6; ++bit)
        p[(size_t) (14 + bit)] = ((s.switchByte >> bit) & 1) != 0 ? 1.0f : 0.0f;
    return s;
}

bool DrState::feedsOutput (std::int32_t output) const noexcept
{
    return output == 0 || std::find (sendTargets.begin(), sendTargets.end(), output) != sendTargets.end();
}

void DrState::toSlotParams (float* slotParams, std::int32_t output) const noexcept
{
    std::copy (params.begin(), params.end(), slotParams);
    for (size_t b = 0; b < 3; ++b)
        slotParams[26 + b] = output > 0 && sendTargets[b] == output ? 1.0f : 0.0f;
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes, std::int32_t output)
{
    const auto s = parseDrState (bytes);
    if (!s || !s->feedsOutput (output))
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::frequencySplitter);
    s->toSlotParams (slot.params.data(), output);
    return slot;
}
} // namespace kelv::fsplit
