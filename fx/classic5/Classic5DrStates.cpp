#include "fx/classic5/Classic5DrStates.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic5/ChorusInstances.h"
#include "fx/classic5/GozoBeatState.h"
#include "fx/classic5/RurodiCompressor.h"
#include "fx/classic5/RurodiLimiter.h"
#include "fx/classic5/SoftClipper.h"
#include "fx/classic5/Spreader.h"
#include "fx/classic5/StereoTools.h"
#include "fx/classic5/TransientProcessor.h"
#include "fx/classic5/WaveShaperCurve.h"
#include "fx/delays/Delay2Effect.h"
#include "fx/delays/Delay3Effect.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

namespace kelv
{
namespace
{
/** A new slot of the kind whose parameters the converter gives from a read state (written into
    the parameters, or returned as an array); none when the state did not read. */
template <typename State, typename Convert>
std::optional<EffectSlot> slotOf (EffectKind kind, const std::optional<State>& state, Convert convert)
{
    if (! state)
        return std::nullopt;
    auto slot = initEffectSlot (kind);
    if constexpr (std::is_invocable_v<Convert, const State&, float*>)
        convert (*state, slot.params.data());
    else
    {
        const auto values = convert (*state);
        std::copy (values.begin(), values.end(), slot.params.begin());
    }
    return slot;
}
} // namespace

std::optional<EffectSlot> classic5SlotFromDrState (const std::string& name, const std::vector<std::uint8_t>& state)
{
    std::string lower = name;
    for (auto& c : lower)
        c = (char) std::tolower ((unsigned char) c);

    if (auto slot = chorusSlotFromDrState (name, state))
        return slot;
    if (name == "Zivez Uziv")
        return gozobeat::slotFromDrState (state, gozobeat::defaultTicksPerBeat);
    if (lower == "rurodi limiter")
        return slotOf (EffectKind::rurodiLimiter, drdyn::parseLimiterState (state), drdyn::limiterParamsFromState);
    if (lower == "rurodi compressor")
        return slotOf (EffectKind::rurodiCompressor, drdyn::parseCompressorState (state), drdyn::compressorParamsFromState);
    if (lower == "rurodi delay 2")
        return slotOf (EffectKind::rurodiDelay2, drdelay::parseDelay2DrState (state), drdelay::delay2ParamsFromDr);
    if (lower == "rurodi delay 3")
        return slotOf (EffectKind::rurodiDelay3, drdelay::parseDelay3DrState (state), drdelay::delay3ParamsFromDr);
    if (name == "Rurodi Stereo Shaper")
        return slotOf (EffectKind::stereoShaper, stereofx::parseShaperDrState (state), stereofx::shaperParamsFromDr);
    if (name == "Rurodi Stereo Enhancer")
        return slotOf (EffectKind::stereoEnhancer, stereofx::parseEnhancerDrState (state), stereofx::enhancerParamsFromDr);
    if (name == "Zidevedez Uzovevide")
        return slotOf (EffectKind::transientProcessor, stereofx::parseTransientDrState (state), stereofx::transientParamsFromDr);
    if (name == "Rurodi Soft Clipper")
        return slotOf (EffectKind::rurodiSoftClipper, drshape::parseSoftClipperState (state), drshape::softClipperParamsFromState);
    if (name == "Rurodi WaveShaper")
        if (auto slot = slotOf (EffectKind::rurodiWaveShaper, drshape::parseWaveShaperState (state), drshape::waveShaperParamsFromState))
        {
            slot->state = state; // the curve lives in the state bytes
            return slot;
        }
    if (name == "Spreader")
        return slotOf (EffectKind::spreader, stereofx::parseSpreaderDrState (state), stereofx::spreaderParamsFromDr);
    return std::nullopt;
}
} // namespace kelv
