#include "ui/mixer/EffectKindMenu.h"

#include "app/Translation.h"
#include "engine/DoRodiveAccess.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "presets/natives/NativeEffectSlots.h"

#include <algorithm>

namespace kelv
{
const std::vector<std::uint8_t>& effectMenuOrder()
{
    static const std::vector<std::uint8_t> order {
        0,  9,  65, 1,  5,  66, 2,  3,   8,  6,   7,   10, 11, 13,  14, 16,  17, 18, 55, 20, 21, 22, 67, 68,
        69, 70, 71, 115, 72, 74, 75, 76, 77, 78,  79,  80, 81, 82,  83, 85,  86, 87, 88, 89, 92, 90, 12, 103,
        104, 105, 91, 106, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 84, 46,
        47, 48, 49, 50, 73, 51, 56, 57, 58, 59, 61, 93, 113, 94, 95, 96, 97, 98, 99, 100, 101, 102, 107, 108,
        109, 110, 111, 112, 114, 26, 25, 53, 60, 62, 45, 52, 54, 24, 23, 19, 63, 64
    };
    return order;
}

bool isEffectAvailable (int kind)
{
    const auto* row = kind >= 0 && kind <= 255 ? natives::findEffect ((EffectKind) kind) : nullptr;
    return row == nullptr || row->isAvailable (doRodiveAccess());
}

juce::String effectMenuName (int kind)
{
    const auto base = juce::String::fromUTF8 (describeNativeEffect ((EffectKind) kind).name);
    if (kind == (int) EffectKind::pitchShift || kind == (int) EffectKind::freqShift || kind == (int) EffectKind::pitchCorrect)
        return trArgs ("{0} (Tavlen)", { base });
    if (const auto* row = kind >= 0 && kind <= 255 ? natives::findEffect ((EffectKind) kind) : nullptr)
    {
        if (! isEffectAvailable (kind))
            return trArgs ("{0} (requires DO Rodive)", { base });
        if (row->beta)
            return trArgs ("{0} (beta)", { base });
    }
    return base;
}

bool isSecondGroupEffect (int kind)
{
    if (kind == (int) EffectKind::hardwareInsert)
        return false;
    const auto& order = effectMenuOrder();
    const auto at = std::find (order.begin(), order.end(), (std::uint8_t) kind);
    if (kind < 0 || kind > 255 || at == order.end())
        return false;
    const auto from = std::find (order.begin(), order.end(), (std::uint8_t) EffectKind::formulaController);
    return at >= from;
}

std::optional<EffectSlot> makeEffectSlotFor (int kind, double tempoBpm)
{
    if (kind < 0 || kind > 255)
        return std::nullopt;
    return natives::makeEffectSlot ((EffectKind) kind, doRodiveAccess(), tempoBpm);
}
} // namespace kelv
