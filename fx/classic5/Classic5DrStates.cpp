#include "fx/classic5/Classic5DrStates.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/classic5/RurodiCompressor.h"
#include "fx/classic5/RurodiLimiter.h"
#include "fx/classic5/StereoTools.h"
#include "fx/classic5/TransientProcessor.h"
#include "fx/delays/Delay2Effect.h"
#include "fx/delays/Delay3Effect.h"

#include <cctype>

namespace kelv
{
std::optional<EffectSlot> classic5SlotFromDrState (const std::string& name, const std::vector<std::uint8_t>& state)
{
    std::string lower = name;
    for (auto& c : lower)
        c = (char) std::tolower ((unsigned char) c);

    if (name == "Zivez Uziv")
        return gozobeat::slotFromDrState (state, gozobeat::defaultTicksPerBeat);
    if (lower == "rurodi limiter")
        if (const auto s = drdyn::parseLimiterState (state))
            return drdyn::limiterSlotFromState (*s);
    if (lower == "rurodi compressor")
        if (const auto s = drdyn::parseCompressorState (state))
            return drdyn::compressorSlotFromState (*s);
    if (lower == "rurodi delay 2")
        if (const auto s = drdelay::parseDelay2DrState (state))
        {
            auto slot = initEffectSlot (EffectKind::rurodiDelay2);
            drdelay::delay2ParamsFromDr (*s, slot.params.data());
            return slot;
        }
    if (lower == "rurodi delay 3")
        if (const auto s = drdelay::parseDelay3DrState (state))
        {
            auto slot = initEffectSlot (EffectKind::rurodiDelay3);
            drdelay::delay3ParamsFromDr (*s, slot.params.data());
            return slot;
        }
    if (name == "Rurodi Stereo Shaper")
        if (const auto s = stereofx::parseShaperDrState (state))
        {
            auto slot = initEffectSlot (EffectKind::stereoShaper);
            stereofx::shaperParamsFromDr (*s, slot.params.data());
            return slot;
        }
    if (name == "Rurodi Stereo Enhancer")
        if (const auto s = stereofx::parseEnhancerDrState (state))
        {
            auto slot = initEffectSlot (EffectKind::stereoEnhancer);
            stereofx::enhancerParamsFromDr (*s, slot.params.data());
            return slot;
        }
    if (name == "Zidevedez Uzovevide")
        if (const auto s = stereofx::parseTransientDrState (state))
        {
            auto slot = initEffectSlot (EffectKind::transientProcessor);
            stereofx::transientParamsFromDr (*s, slot.params.data());
            return slot;
        }
    return std::nullopt;
}
} // namespace kelv
