#include "fx/classic5/Classic5DrStates.h"

#include "fx/EffectSlotRules.h"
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

namespace kelv
{
namespace
{
/** A new slot of the kind whose parameters the converter fills from a read state; none when the
    state did not read. */
template <typename State, typename Fill>
std::optional<EffectSlot> slotOf (EffectKind kind, const std::optional<State>& state, Fill fill)
{
    if (! state)
        return std::nullopt;
    auto slot = initEffectSlot (kind);
    fill (*state, slot.params.data());
    return slot;
}
} // namespace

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
        if (const auto s = drshape::parseSoftClipperState (state))
        {
            auto slot = initEffectSlot (EffectKind::rurodiSoftClipper);
            const auto p = drshape::softClipperParamsFromState (*s);
            std::copy (p.begin(), p.end(), slot.params.begin());
            return slot;
        }
    if (name == "Rurodi WaveShaper")
        if (const auto s = drshape::parseWaveShaperState (state))
        {
            auto slot = initEffectSlot (EffectKind::rurodiWaveShaper);
            const auto p = drshape::waveShaperParamsFromState (*s);
            std::copy (p.begin(), p.end(), slot.params.begin());
            slot.state = state;
            return slot;
        }
    if (name == "Spreader")
        return slotOf (EffectKind::spreader, stereofx::parseSpreaderDrState (state), stereofx::spreaderParamsFromDr);
    return std::nullopt;
}
} // namespace kelv
