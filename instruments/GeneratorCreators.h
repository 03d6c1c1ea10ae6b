#pragma once

#include "instruments/Instrument.h"

#include <memory>
#include <vector>

namespace kelv
{
struct SampleData;

// Creators of the generator families the instrument factory hands kinds to.
std::unique_ptr<Instrument> createRedIzivoInstrument();
std::unique_ptr<Instrument> createVespInstrument();
std::unique_ptr<Instrument> createZizuzurozaInstrument (std::shared_ptr<const SampleData> sample);
std::unique_ptr<Instrument> createRezuvirInstrument();
std::unique_ptr<Instrument> createVaylerInstrument();
std::unique_ptr<Instrument> createZivedaInstrument();

std::unique_ptr<Instrument> createTranziraBassInstrument();
std::unique_ptr<Instrument> createRerozaInstrument();
std::unique_ptr<Instrument> createRididodInstrument();
std::unique_ptr<Instrument> createVurAduvInstrument();
std::unique_ptr<Instrument> createZiruRedidInstrument();

std::unique_ptr<Instrument> createMorvaneInstrument();
std::unique_ptr<Instrument> createZareInstrument();
std::unique_ptr<Instrument> createDodararInstrument();
std::unique_ptr<Instrument> createVexicInstrument();

std::unique_ptr<Instrument> createZuriKickInstrument();
std::unique_ptr<Instrument> createDizaVuzuInstrument();
std::unique_ptr<Instrument> createVivuRirerInstrument();
std::unique_ptr<Instrument> createRi10Instrument();
std::unique_ptr<Instrument> createZiveroInstrument();
std::unique_ptr<Instrument> createDazOvuvInstrument();

std::unique_ptr<Instrument> createHarmovaInstrument();
std::unique_ptr<Instrument> createVozudeInstrument();
std::unique_ptr<Instrument> createRurInstrument();

std::unique_ptr<Instrument> createWaveRoverInstrument (std::shared_ptr<const SampleData> sample);

namespace dw
{
struct ZoneSamples;
std::unique_ptr<Instrument> createVeroWaveInstrument (std::vector<std::shared_ptr<const ZoneSamples>> samples);
}

namespace surface
{
std::unique_ptr<Instrument> createDashboardInstrument();
}

namespace voltage
{
std::unique_ptr<Instrument> createVoltageInstrument();
}

namespace midiout
{
std::unique_ptr<Instrument> createMidiOutDevice();
}

namespace video
{
std::unique_ptr<Instrument> makeVideoInstrument();
}

namespace dance
{
std::unique_ptr<Instrument> makeDanceInstrument();
}
} // namespace kelv
