#include "instruments/InstrumentFactory.h"

#include "instruments/ControllerInstrument.h"
#include "instruments/DrumInstrument.h"
#include "instruments/GeneratorCreators.h"
#include "instruments/MidiOutInstrument.h"
#include "instruments/PluckedInstrument.h"
#include "instruments/SamplerInstrument.h"
#include "instruments/SynthInstrument.h"
#include "instruments/ThreeOscInstrument.h"
#include "instruments/ZevaDezInstrument.h"
#include "instruments/ZezadInstrument.h"
#include "instruments/soundfont/SoundFontInstrument.h"
#include "instruments/RenderState.h"

namespace kelv
{
std::unique_ptr<Instrument> createInstrument (InstrumentKind kind, std::shared_ptr<const SampleData>&& sample)
{
    using K = InstrumentKind;
    switch (kind)
    {
        case K::synth: return std::make_unique<SynthInstrument>();
        case K::sampler: return std::make_unique<SamplerInstrument> (std::move (sample), false);
        case K::audioClip: return std::make_unique<SamplerInstrument> (std::move (sample), true);
        case K::plucked: return std::make_unique<PluckedInstrument>();
        case K::threeosc: return std::make_unique<ThreeOscInstrument> (&highQualityRendering);
        case K::zevadez: return std::make_unique<ZevaDezInstrument>();
        case K::zezad: return std::make_unique<ZezadInstrument>();
        case K::controller: return std::make_unique<ControllerInstrument>();
        case K::nfx: return std::make_unique<NfxInstrument>();
        case K::reroza: return createRerozaInstrument();
        case K::rididod: return createRididodInstrument();
        case K::vuraduv: return createVurAduvInstrument();
        case K::ziruredid: return createZiruRedidInstrument();
        case K::harmova: return createHarmovaInstrument();
        case K::ziveda: return createZivedaInstrument();
        case K::vozude: return createVozudeInstrument();
        case K::rur: return createRurInstrument();
        case K::morvane: return createMorvaneInstrument();
        case K::zare: return createZareInstrument();
        case K::vivurirer: return createVivuRirerInstrument();
        case K::ri10: return createRi10Instrument();
        case K::zivero: return createZiveroInstrument();
        case K::dazovuv: return createDazOvuvInstrument();
        case K::zurikick: return createZuriKickInstrument();
        case K::dizavuzu: return createDizaVuzuInstrument();
        case K::vexic: return createVexicInstrument();
        case K::dodarar: return createDodararInstrument();
        case K::tranzirabass: return createTranziraBassInstrument();
        case K::redizivo: return createRedIzivoInstrument();
        case K::vesp: return createVespInstrument();
        case K::zizuzuroza: return createZizuzurozaInstrument (std::move (sample));
        case K::rezuvir: return createRezuvirInstrument();
        case K::vayler: return createVaylerInstrument();
        case K::rurodidance: return dance::makeDanceInstrument();
        case K::verowave: return dw::createVeroWaveInstrument ({});
        case K::midiOut: return midiout::createMidiOutDevice();
        case K::soundfont: return sf::createSoundFontInstrument ({});
        case K::layer: return std::make_unique<MidiOutInstrument>();
        case K::dashboard: return surface::createDashboardInstrument();
        case K::voltage: return voltage::createVoltageInstrument();
        case K::videoplayer: return video::makeVideoInstrument();
        case K::ziverooxu: return createZiveroInstrument();
        case K::waverover: return createWaveRoverInstrument (std::move (sample));
        default: break;
    }
    return std::make_unique<DrumInstrument> ((std::uint8_t) kind);
}

std::unique_ptr<Instrument> createSamplerInstrument (std::vector<SamplerLayer> layers)
{
    auto sampler = std::make_unique<SamplerInstrument> (nullptr, false);
    sampler->setLayers (std::move (layers));
    return sampler;
}
} // namespace kelv
