#include "fx/EffectFactory.h"

#include "instruments/patcher/PatcherDevices.h"
#include "instruments/surface/ControlSurface.h"
#include "fx/core/CoreEffects.h"
#include "fx/core/Compressor.h"
#include "fx/core/Eq.h"
#include "fx/core/Limiter.h"
#include "fx/core/ParallelEffect.h"
#include "fx/core/ParametricEq.h"
#include "fx/core/PitchEffects.h"
#include "fx/core/TimeEffects.h"
#include "fx/core/ToneEffects.h"
#include "fx/classic1/ClassicOne.h"
#include "fx/classic4/DelayBankEffect.h"
#include "fx/classic4/FlangerEffect.h"
#include "fx/classic4/MultibandEffect.h"
#include "fx/classic4/PhaserEffect.h"
#include "fx/classic4/RapidDistEffect.h"
#include "fx/classic4/ZangorEffect.h"
#include "fx/classic5/GozoBeatEffect.h"
#include "fx/classic5/RurodiChorus.h"
#include "fx/classic5/RurodiCompressor.h"
#include "fx/classic5/RurodiLimiter.h"
#include "fx/classic5/SoftClipper.h"
#include "fx/classic5/Spreader.h"
#include "fx/classic5/StereoTools.h"
#include "fx/classic5/TransientProcessor.h"
#include "fx/classic5/VintageChorus.h"
#include "fx/classic5/VorixChorus.h"
#include "fx/classic5/WaveShaper.h"
#include "fx/convolver/ConvolverEffect.h"
#include "fx/delays/Delay2Effect.h"
#include "fx/delays/Delay3Effect.h"
#include "fx/drbasic/PanziraBalance.h"
#include "fx/drbasic/SendEffect.h"
#include "fx/drbasic/ZorodUzuzozude.h"
#include "fx/dirarizi/DiraRiziEffect.h"
#include "fx/emitora/EmitoraEffect.h"
#include "fx/extra/SmallExtras.h"
#include "fx/filters/ClassicFilters.h"
#include "fx/formula/FormulaEffect.h"
#include "fx/dynamics/ApexLimiter.h"
#include "fx/dynamics/DynamicsTrio.h"
#include "fx/guitar/ZarcoreEffect.h"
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
#include "fx/suites/SuiteEffects.h"
#include "fx/vizofildor/FildorEffect.h"
#include "fx/voice/VoiceTools.h"
#include "fx/voiceshift/VoiceShifter.h"
#include "fx/weave/FacetEqEffect.h"
#include "fx/zavovar/ZavovarEffect.h"
#include "fx/xy/XyController.h"
#include "fx/classic4/RavizadEffect.h"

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
        case 29:
            return drshape::createWaveShaperEffect (slot.state);
        case 40:
            return vorixchorusfx::createVorixChorusEffect (chorusInstanceFromState (slot.state));
        case 41:
            return vintagechorusfx::createVintageChorusEffect (chorusInstanceFromState (slot.state));
        case 45:
            return gozobeat::createGozoBeatEffect (slot.state);
        case 52:
            return convolver::createConvolverEffect (slot.state);
        case 46:
            return drdbank::createDelayBankEffect (slot.state);
        case 47:
            return drmb::createMultibandEffectFromState (slot.state);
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
        case 90:
            return formula::createFormulaEffect (slot.state);
        case 106:
            return hwinsert::createHardwareInsertFx (slot.params.data());
        case 105:
            return surface::createSurfaceEffect();
        case 103:
        case 104:
            return xy::createXyEffect (slot.kind);
        case 91:
            return patcher::makePatcherEffect (slot, 44100.0, patcher::builtInFactories (44100.0, 140.0), nullptr);
        case 95:
        case 113:
            return classic1::createEffect (slot.kind, slot.params.data());
        case 66:
            return apex::createApexLimiterEffect (slot.params.data());
        case 65:
            return facet::createFacetEqEffect (slot.params.data());
        case 59:
            return zarcore::createZarcoreEffect (slot);
        case 26:
            return zavovarfx::createZavovarEffect (slot.state);
        case 25:
            return ravizad::createRavizadEffect (slot.state);
        case 69:
        case 71:
            return suites::createSuiteEffectForSlot (toEffectKind (slot.kind), slot.params.data());
        default:
            if (dyn::isDynKind (slot.kind))
                if (auto fx = dyn::createEffect (slot.kind, slot.params.data()))
                    return fx;
            return createNativeEffect (toEffectKind (slot.kind));
    }
}

std::unique_ptr<Effect> createNativeEffect (EffectKind kind)
{
    switch (static_cast<int> (kind))
    {
        case 1: return std::make_unique<Compressor>();
        case 90: return formula::createFormulaEffect ({});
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
        case 27: return drdyn::createRurodiLimiterEffect();
        case 28: return drdyn::createRurodiCompressorEffect();
        case 29: return drshape::createWaveShaperEffect ({});
        case 30: return drshape::createSoftClipperEffect();
        case 33: return drdelay::createDelay2Effect();
        case 34: return drdelay::createDelay3Effect();
        case 35: return stereofx::createStereoShaperEffect();
        case 36: return stereofx::createStereoEnhancerEffect();
        case 37: return stereofx::createTransientProcessorEffect();
        case 38: return stereofx::createSpreaderEffect();
        case 39: return rurodichorusfx::createRurodiChorusEffect();
        case 40: return vorixchorusfx::createVorixChorusEffect (0);
        case 41: return vintagechorusfx::createVintageChorusEffect (0);
        case 45: return gozobeat::createGozoBeatEffect ({});
        case 51: return createDiraRiziEffect();
        case 52: return convolver::createDefaultConvolverEffect();
        case 53: return rozofx::createRozoEffect ({});
        case 54: return psdr::createPitchShifterEffect();
        case 48: return rapiddistfx::createRapidDistEffect();
        case 42: return drbasic::createPanziraEffect();
        case 43: return drbasic::createBalanceEffect();
        case 84: return drbasic::createSendEffect();
        case 44: return drbasic::createZorodUzuzozudeEffect();
        case 49: return zangorfx::createZangorEffect();
        case 50: return flangerfx::createFlangerEffect();
        case 73: return phaserfx::createPhaserEffect();
        case 46: return drdbank::createDelayBankEffect ({});
        case 47: return drmb::createMultibandEffect();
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
        case 66: return apex::createApexLimiterEffect();
        case 26: return zavovarfx::createZavovarEffect ({});
        case 25: return ravizad::createRavizadEffect ({});
        case 65: return facet::createFacetEqEffect();
        case 59: return zarcore::createZarcoreEffect (EffectSlot {});
        case 88:
        case 89: return voicetools::gemini::createGemini ((std::uint8_t) kind);
        case 92: return voiceshift::createShifter();
        case 85:
        case 86:
        case 87: return dyn::createEffect ((std::uint8_t) kind, nullptr);
        case 0:
        case 4:
            return std::make_unique<Eq>();
        default:
            break;
    }
    if (auto fx = classic1::createEffect (static_cast<int> (kind)))
        return fx;
    if (static_cast<int> (kind) > lastEffectKind)
        return std::make_unique<Eq>();
    if (auto suiteEffect = suites::createSuiteEffect (kind))
        return suiteEffect;

    // The remaining kinds belong to the effect families (classic effects, the suites, the
    // controllers, the visualizers and the patcher). Until their engines are part of the build
    // a slot of such a kind passes its signal through unchanged, so the insert keeps playing.
    return std::make_unique<BypassEffect>();
}
} // namespace kelv
