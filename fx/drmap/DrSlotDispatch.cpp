// The order in which DO Rodive effect names are tried: the first test that succeeds decides.
// Tests whose reader belongs to an effect family that is not part of this build reject every
// state and pass on, so such plugins end in the basic approximation of the name table.

#include "fx/drmap/DrEffectConversion.h"

#include "fx/EffectSlotRules.h"
#include "fx/classic5/Classic5DrStates.h"
#include "fx/drmap/DrBytes.h"
#include "fx/classic1/ClassicOne.h"
#include "fx/classic4/FlangerEffect.h"
#include "fx/classic4/PhaserEffect.h"
#include "fx/classic4/RapidDistEffect.h"
#include "fx/classic4/ZangorEffect.h"
#include "fx/convolver/ConvolverEffect.h"
#include "fx/core/PeqDrState.h"
#include "fx/drbasic/PanziraBalance.h"
#include "fx/drbasic/SendEffect.h"
#include "fx/drbasic/ZorodUzuzozude.h"
#include "fx/dirarizi/DiraRiziParams.h"
#include "fx/emitora/EmitoraEffect.h"
#include "fx/extra/HtmlNotebook.h"
#include "fx/extra/SmallExtras.h"
#include "fx/drmap/VadezizavovorState.h"
#include "fx/guitar/ZarcoreState.h"
#include "fx/filters/ClassicFilters.h"
#include "fx/mbdelay/MultibandDelayEffect.h"
#include "fx/pitch/TonovoDrState.h"
#include "fx/pitchshifter/PitchShifterState.h"
#include "fx/revora/RevoraEffects.h"
#include "fx/roderizizo/RoderizizoState.h"
#include "fx/rozo/RozoState.h"
#include "fx/scratcher/ScratcherParams.h"
#include "fx/splitter/SplitterEffect.h"
#include "fx/vizofildor/FildorState.h"
#include "fx/xy/XyController.h"
#include "instruments/surface/ControlSurface.h"
#include "instruments/surface/DrSurfaceImport.h"

#include <algorithm>
#include <cctype>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

std::string lowered (const std::string& s)
{
    std::string out = s;
    for (auto& c : out)
        c = (char) std::tolower ((unsigned char) c);
    return out;
}

/** The DR panner, balance and send when their states read. */
std::optional<EffectSlot> drBasicSlotFromDrState (const std::string& name, const Bytes& st)
{
    if (name == "Rurodi Panzira")
        return drbasic::panziraSlotFromDrState (st);
    if (name == "Rurodi Balance")
        return drbasic::balanceSlotFromDrState (st);
    if (name == "Rurodi Send")
        return drbasic::sendSlotFromDrState (st);
    if (name == "Rurodi Zorod Uzuzozude")
        return drbasic::zorodUzuzozudeSlotFromDrState (st);
    return std::nullopt;
}

std::optional<EffectSlot> fallback (const std::string& name, const Bytes& st, double tempo)
{
    const auto lookup = drEffectKind (name);
    if (! lookup.found)
        return std::nullopt;
    auto slot = initEffectSlot (lookup.kind);
    if (lookup.kind == EffectKind::filter)
        slot.params[1] = 1.0f;

    const auto n = lowered (name);
    if (n == "rurodi soft clipper")
        softClipperToBasic (st, slot);

    if (n == "rurodi parametric eq 2")
        parametricEq2ToBasic (st, slot);
    else if (n == "rurodi parametric eq")
    {
        if (const auto state = peqdr::readEq1State (st))
            state->toParams (slot.params.data());
    }
    else if (n == "rurodi limiter")
        drLimiterToBasic (st, slot, false);
    else if (n == "rurodi revora 2")
        revora2ToBasic (st, slot, tempo);
    else if (n == "rurodi delay 2")
        delay2ToBasic (st, slot);
    else if (n == "rurodi delay 3")
        delay3ToBasic (st, slot);
    else if (n == "rurodi compressor")
        drCompressorToBasic (st, slot);
    else if (n == "rurodi balance")
        balanceToBasic (st, slot);
    else if (n == "rurodi panzira")
        panziraToBasic (st, slot);
    else if (n == "rurodi stereo shaper")
        stereoShaperToBasic (st, slot);
    else if (n == "zavovar")
        zavovarToBasic (st, slot);
    else if (n == "vadezizavovor")
    {
        if (const auto v = zavovarfx::readVadezizavovorState (st))
            slot = vadezizavovorSlot (v->mode, v->amount);
    }
    else if (n == "rurodi rapid dist")
        rapidDistToBasic (st, slot);
    else if (n == "rurodi filter")
        drFilterToBasic (st, slot);
    else if (n == "rurodi zangor")
        zangorToBasic (st, slot);
    else if (n == "zivez uziv")
        zivezUzivToBasic (st, slot);
    else if (n == "rurodi peak controller")
        peakControllerToBasic (st, slot);
    else if (n == "pitch shifter")
        pitchShifterToBasic (st, slot);
    else if (n == "frequency shifter")
        frequencyShifterToBasic (st, slot);
    else if (n == "emphasis")
        emphasisToBasic (st, slot);
    else if (n == "low raiser")
        lowRaiserToBasic (st, slot);
    else if (n == "rurodi send" || n == "portavo")
    {
        if (n == "portavo")
            portavoToBasic (st, slot);
        else
            sendToBasic (st, slot);
    }
    else if (n == "rurodi squeeze")
        squeezeToBasic (st, slot);
    else if (n == "frequency splitter")
        frequencySplitterToPeq (st, slot);
    else if (n == "rurodi phase inverter")
    {
        slot.params[2] = 0.25f;
        slot.params[5] = 0.25f;
    }
    return slot;
}
} // namespace

std::optional<EffectSlot> nativeSlotFromDrState (const std::string& name, const Bytes& st, double tempo)
{
    const auto lower = lowered (name);

    if (name == "Control Surface")
        if (auto controls = surface::controlsFromDrState (st))
        {
            auto slot = initEffectSlot (EffectKind::controlSurface);
            slot.patcher.surface = std::move (*controls);
            surface::syncSlotParams (slot);
            slot.state = st;
            return slot;
        }
    if (name == "Rurodi X-Y Controller" || name == "Rurodi X-Y-Z Controller")
        return xy::slotFromDrState (name, st);
    if (name == "Tonovo" || name == "Zizidar")
    {
        auto slot = initEffectSlot (name == "Tonovo" ? EffectKind::tonovo : EffectKind::zizidar);
        slot.state = st;
        if (const auto state = tonovofx::parseDrState (st); state.ok)
            tonovofx::paramsFromDrState (state, slot.params.data());
        return slot;
    }
    if (name == "Rurodi Mute 2")
    {
        auto slot = initEffectSlot (EffectKind::rurodiMute2);
        drextra::mute2::applyDrState (st, slot);
        return slot;
    }
    if (name == "Rurodi Big Clock")
        return initEffectSlot (EffectKind::bigClock);
    if (name == "Tuner")
    {
        auto slot = initEffectSlot (EffectKind::tuner);
        drextra::tuner::applyDrState (st, slot);
        return slot;
    }
    if (name == "Rurodi Scratcher")
    {
        auto slot = initEffectSlot (EffectKind::rurodiScratcher);
        if (const auto state = scratcher::parseDrState (st); state.ok)
        {
            for (int i = 0; i < scratcher::steppedParams; ++i)
                slot.params[(size_t) i] = state.values[(size_t) i];
            slot.params[14] = scratcher::timecodeValue (state.timecodeType);
            slot.params[15] = state.riaa ? 1.0f : 0.0f;
        }
        return slot;
    }
    if (name == "Emitora")
        return emitora::slotFromDrState (st);
    if (name == "Rurodi HTML Notebook")
    {
        auto slot = initEffectSlot (EffectKind::htmlNotebook);
        slot.state = drextra::encodeTextState (drextra::decodeTextState (st));
        return slot;
    }
    if (name == "Zevo Zuzir")
        return initEffectSlot (EffectKind::zevoZuzir);
    if (name == "Rurodi dB Meter" || name == "Rurodi Spectrovis")
    {
        auto slot = initEffectSlot (EffectKind::zevoZuzir);
        slot.params[0] = name == "Rurodi dB Meter" ? 4.0f / 5.0f : 2.0f / 5.0f;
        return slot;
    }
    if (name == "REvorUverir Ozazirodaz")
        return initEffectSlot (EffectKind::visualizer);

    if (name == "Rurodi Revora 2")
        if (auto slot = revora2SlotFromDrState (st))
            return slot;
    if (name == "Rurodi Revora")
        if (auto slot = revora1SlotFromDrState (st))
            return slot;
    if (name == "DiraRizi")
        if (auto slot = diraRiziSlotFromDrState (st))
            return slot;
    if (auto slot = classic5SlotFromDrState (name, st))
        return slot;
    if (name == "Rurodi Convolver")
        if (auto slot = convolver::slotFromDrState (st, {}))
            return slot;
    if (name == "ROZO")
        if (const auto state = rozofx::parseState (st))
        {
            auto slot = initEffectSlot (EffectKind::rozo);
            slot.state = st;
            rozofx::paramsFromState (*state, slot.params.data());
            return slot;
        }
    if (name == "Pitch Shifter")
    {
        psdr::PsflState state;
        if (psdr::readDrState (st.data(), st.size(), state))
        {
            auto slot = initEffectSlot (EffectKind::drPitchShifter);
            psdr::paramsFromState (state, slot.params.data());
            return slot;
        }
    }
    if (name == "Rurodi Multiband Compressor")
        if (auto slot = multibandSlotFromDr (st))
            return slot;
    if (name == "Rurodi Delay Bank")
        if (auto slot = delayBankSlotFromDr (st))
            return slot;
    if (auto slot = drBasicSlotFromDrState (name, st))
        return slot;
    if (name == "Rurodi Rapid Dist")
        if (auto slot = rapiddistfx::slotFromDrState (st))
            return slot;
    if (name == "Rurodi Zangor")
        if (auto slot = zangorfx::slotFromDrState (st))
            return slot;
    if (name == "Rurodi Flanger")
        if (auto slot = flangerfx::slotFromDrState (st))
            return slot;
    if (name == "Rurodi Phaser")
        if (auto slot = phaserfx::slotFromDrState (st))
            return slot;
    if (name == "Zavovar")
        if (auto slot = zavovarSlotFromDr (st))
            return slot;
    if (name == "Mulvex")
        return mulvexSlotFromDr (st);
    if (name == "Rurodi Vocoder")
        return vocoderSlotFromDr (st);
    if (name == "Ravizad")
        if (auto r = ravizadSlotFromDrState (st))
            return r->slot;
    if (auto slot = drfilter::slotFromDrState (name, st))
        return slot;
    if (name == "Frequency Splitter")
        if (auto slot = fsplit::slotFromDrState (st))
            return slot;
    if (name == "Multiband Delay")
        if (auto slot = mbdelay::slotFromDrState (st))
            return slot;
    if (name == "Roderizizo")
        if (auto slot = roderizizo::slotFromDrState (st, {}))
            return slot;
    if (name == "Rurodi Vizo Fildor")
        if (auto slot = fildor::slotFromDrState (st))
            return slot;

    if (auto slot = classic1::slotFromDrState (name, st))
        return slot;

    if (name != "Pitchra")
        return fallback (name, st, tempo);
    return pitchraSlotFromDr (st);
}

std::optional<EffectSlot> nativeSlotFromDr (const std::string& name, const Bytes& st, double tempo, const DrFileReader& reader)
{
    if (reader)
    {
        if (name == "Rurodi Convolver")
            if (auto slot = convolver::slotFromDrState (st, reader))
                return slot;
        if (name == "Roderizizo")
            if (auto slot = roderizizo::slotFromDrState (st, reader))
                return slot;
        if (name == "Ravizad")
            if (auto r = ravizadSlotFromDr (st, reader))
                return r->slot;
        if (name == "Ruvovuda")
            if (auto slot = zarcore::slotFromDrState (st, reader))
                return slot;
        if (name == "Vadezizavovor")
        {
            const auto path = vadezizavovorPresetPath (st);
            if (! path.empty())
                if (auto slot = vadezizavovorZavovarSlot (st, reader (path)))
                    return slot;
        }
    }
    return nativeSlotFromDrState (name, st, tempo);
}

std::optional<EffectSlot> effectSlotFromDrPreset (const Bytes&, double)
{
    // Preset files are DR event streams, read by the DRP reader; until that reader is part of
    // the build no preset file yields a slot.
    return std::nullopt;
}
} // namespace kelv
