#include "fx/drbasic/SendTarget.h"

#include <algorithm>
#include <cmath>

namespace kelv::drbasic
{
namespace
{
    constexpr int sendKind = 84;
    constexpr int targetParam = 3;

    float clamp01 (float x) noexcept { return std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f); }

    float rescale (float x, int from, int to) noexcept
    {
        const float steps = std::round (clamp01 (x) * (float) from);
        return std::min (std::clamp (steps, 0.0f, (float) to) / (float) to, 1.0f);
    }

    const EffectSlot* sendSlot (const Song& song, int insert, int slot)
    {
        if (insert < 0 || slot < 0 || insert >= (int) song.mixer.size())
            return nullptr;
        const auto& effects = song.mixer[(size_t) insert].effects;
        if (slot >= (int) effects.size() || effects[(size_t) slot].kind != sendKind)
            return nullptr;
        return &effects[(size_t) slot];
    }

    bool beyond127 (float v) noexcept { return std::round (clamp01 (v) * 500.0f) >= 128.0f; }
} // namespace

float sendTargetToSpan (float x, int n) noexcept
{
    if (n <= 0 || n == 500)
        return x;
    return rescale (x, 500, n);
}

float sendTargetFromSpan (float x, int n) noexcept
{
    if (n <= 0 || n == 500)
        return x;
    return rescale (x, n, 500);
}

int sendSpanForValues (const std::vector<float>& values) noexcept
{
    return std::any_of (values.begin(), values.end(), beyond127) ? 500 : 127;
}

const EffectSlot* sendSlotForTarget (const Song& song, const AutomationTarget& t)
{
    return t.type == AutomationTarget::effectParam && t.c == targetParam ? sendSlot (song, t.a, t.b) : nullptr;
}

bool isSendTargetParam (const Song& song, const AutomationTarget& t) { return sendSlotForTarget (song, t) != nullptr; }

int sendSpanFor (const Song& song, int insert, int slot)
{
    const auto* s = sendSlot (song, insert, slot);
    if (s == nullptr)
        return 127;
    // Every value the target ever takes: the parameter, its A/B other value and all points aimed at it.
    std::vector<float> values { s->params[targetParam] };
    if (s->abOther.size() > (size_t) targetParam)
        values.push_back (s->abOther[targetParam]);
    const AutomationTarget target { AutomationTarget::effectParam, insert, slot, targetParam };
    for (const auto& a : song.automations)
        if (a.target == target)
            for (const auto& p : a.points)
                values.push_back (p.value);
    for (const auto& pattern : song.patterns)
        for (const auto& lane : pattern.events)
            if (lane.target == target)
                for (const auto& p : lane.points)
                    values.push_back (p.value);
    return sendSpanForValues (values);
}
} // namespace kelv::drbasic
