#include "fx/EffectFactory.h"

#include "fx/core/CoreEffects.h"
#include "fx/core/Compressor.h"
#include "fx/core/Eq.h"
#include "fx/core/Limiter.h"
#include "fx/core/ParallelEffect.h"
#include "fx/core/ParametricEq.h"
#include "fx/core/PitchEffects.h"
#include "fx/core/TimeEffects.h"
#include "fx/core/ToneEffects.h"
#include "fx/convolver/ConvolverEffect.h"
#include "fx/dirarizi/DiraRiziEffect.h"
#include "fx/emitora/EmitoraEffect.h"
#include "fx/extra/SmallExtras.h"
#include "fx/filters/ClassicFilters.h"
#include "fx/legacy/LegacyEffects.h"
#include "fx/mbdelay/MultibandDelayEffect.h"
#include "fx/pitch/PitchEditEngine.h"
#include "fx/pitch/TuneEffect.h"
#include "fx/pitchshifter/PitchShifterEffect.h"
#include "fx/revora/RevoraEffects.h"
#include "fx/roderizizo/RoderizizoEffect.h"
#include "fx/rozo/RozoEffect.h"
#include "fx/scratcher/ScratcherEffect.h"
#include "fx/splitter/SplitterEffect.h"
#include "fx/visual/VisualEffect.h"
#include "fx/vizofildor/FildorEffect.h"

namespace kelv
{
std::int32_t chorusInstanceFromState (const std::vector<std::uint8_t>& state) noexcept
{
    if (state.size() != 4)
        return 0;
    const auto v = (std::int32_t) ((std::uint32_t) state[0] | ((std::uint32_t) state[1] << 8) | ((std::uint32_t) state[2] << 16)
                                   | ((std::uint32_t) state[3] << 24));
    return v < 0 ? 0 : (v > 1048576 ? 1048576 : v);
}

std::unique_ptr<Effect> createEffectForSlot (const EffectSlot& slot)
{
    switch (slot.kind)
    {
        case 9:
            if (peqdr::modeOf (slot.params.data()) != 0)
                return std::make_unique<ParametricEq> (slot.params.data());
            return createNativeEffect (EffectKind::peq);
        case 15:
            return std::make_unique<ParallelEffect> (slot);
        case 21:
            return createVocoder (slot.state);
        case 52:
            return convolver::createConvolverEffect (slot.state);
        case 53:
            return rozofx::createRozoEffect (slot.state);
        case 55:
            return fsplit::createSplitterEffect (slot.params.data());
        case 60:
            return roderizizo::createRoderizizoEffect (slot.state);
        case 61:
            return mbdelay::createMultibandDelayEffect (slot.state);
        case 62:
            return fildor::createFildorEffect (slot);
        case 106:
            return hwinsert::createHardwareInsertFx (slot.params.data());
        default:
            return createNativeEffect (toEffectKind (slot.kind));
    }
}

std::unique_ptr<Effect> createNativeEffect (EffectKind kind)
{
    switch (static_cast<int> (kind))
    {
        case 1: return std::make_unique<Compressor>();
        case 2: return std::make_unique<Delay>();
        case 3: return std::make_unique<Reverb>();
        case 5: return std::make_unique<Limiter>();
        case 6: return std::make_unique<Filter>();
        case 7: return std::make_unique<Distortion>();
        case 8: return std::make_unique<Chorus>();
        case 9: return std::make_unique<ParametricEq>();
        case 10: return std::make_unique<Utility>();
        case 11: return std::make_unique<VolumeGate>();
        case 12: return std::make_unique<PeakController>();
        case 13: return std::make_unique<PitchShift>();
        case 14: return std::make_unique<FreqShift>();
        case 15: return std::make_unique<ParallelEffect> (EffectSlot {});
        case 16: return std::make_unique<LoFi>();
        case 18: return std::make_unique<Crossover>();
        case 19: return std::make_unique<RhythmGain>();
        case 20: return createAutoPan();
        case 21: return createVocoder ({});
        case 22: return createPitchCorrect();
        case 23: return createSqueeze();
        case 31: return createRevora2Effect();
        case 32: return createRevora1Effect();
        case 51: return createDiraRiziEffect();
        case 52: return convolver::createDefaultConvolverEffect();
        case 53: return rozofx::createRozoEffect ({});
        case 54: return psdr::createPitchShifterEffect();
        case 96: return drlegacy::createPhaseInverterEffect();
        case 97: return drlegacy::createCenterEffect();
        case 98: return drlegacy::createBassBoostEffect();
        case 99: return drlegacy::createEq7Effect();
        case 100: return drlegacy::createDelay1Effect();
        case 55: return fsplit::createSplitterEffect();
        case 56: return drfilter::createFastLPEffect();
        case 57: return drfilter::createFreeFilterEffect();
        case 58: return drfilter::createFilterEffect();
        case 60: return roderizizo::createRoderizizoEffect ({});
        case 61: return mbdelay::createMultibandDelayEffect ({});
        case 62: return fildor::createFildorEffect (EffectSlot {});
        case 63:
        case 64: return tonovofx::createEngine();
        case 72: return kelvtune::createTune();
        case 106: return hwinsert::createHardwareInsertFx();
        case 107: return drextra::mute2::createMute2Effect();
        case 111: return scratcher::createScratcherEffect();
        case 112: return emitora::createEmitoraEffect();
        case 101:
        case 102:
        case 108:
        case 109:
        case 110: return std::make_unique<visualfx::VisualEffect>();
        case 0:
        case 4:
            return std::make_unique<Eq>();
        default:
            break;
    }
    if (static_cast<int> (kind) > lastEffectKind)
        return std::make_unique<Eq>();

    // The remaining kinds belong to the effect families (classic effects, the suites, the
    // controllers, the visualizers and the patcher). Until their engines are part of the build
    // a slot of such a kind passes its signal through unchanged, so the insert keeps playing.
    return std::make_unique<BypassEffect>();
}
} // namespace kelv
