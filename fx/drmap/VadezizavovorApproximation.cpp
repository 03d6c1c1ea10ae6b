#include "fx/drmap/VadezizavovorApproximation.h"

#include "fx/EffectFactory.h"
#include "fx/EffectKind.h"

#include <algorithm>

namespace kelv
{
std::array<EffectSlot, 2> approximateVadezizavovorSlots (int preset, int amount)
{
    struct Setting
    {
        float thresholdDb, ratio, gainDb;
    };
    static constexpr Setting settings[4] = { { -6.0f, 2.5f, 5.3f }, { -10.5f, 2.2f, 6.6f }, { -10.8f, 2.5f, 7.9f }, { -14.0f, 1.9f, 8.5f } };
    const auto& s = settings[std::clamp (preset, 0, 3)];
    const float x = (float) amount / 600.0f;

    std::array<EffectSlot, 2> slots { initEffectSlot (EffectKind::compressor), initEffectSlot (EffectKind::limiter) };
    auto& c = slots[0].params;
    c[0] = std::clamp ((s.thresholdDb + 60.0f) / 60.0f, 0.0f, 1.0f);
    c[1] = std::clamp ((s.ratio - 1.0f) * x / 19.0f, 0.0f, 1.0f);
    c[2] = 0.43367666f;
    c[3] = 0.46470946f;
    c[4] = std::clamp (x * s.gainDb / 24.0f, 0.0f, 1.0f);
    auto& l = slots[1].params;
    l[0] = 0.98333335f;
    l[1] = 0.0f;
    l[2] = 0.46724921f;
    return slots;
}
} // namespace kelv
