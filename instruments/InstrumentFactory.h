#pragma once

#include "instruments/Instrument.h"
#include "instruments/InstrumentKind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
struct SampleData;

/** One sample layer of a multi-sample channel: the zone's fields, then the loaded sample
    (null when loading failed). */
struct SamplerLayer
{
    std::string sample;
    std::int32_t rootKey = 60;
    std::int32_t lowKey = 0;
    std::int32_t highKey = 127;
    std::int32_t lowVelocity = 0;
    std::int32_t highVelocity = 127;
    float tuning = 0.0f;
    float gain = 1.0f;
    std::int64_t loopStart = 0;
    std::int64_t loopEnd = 0;
    std::int32_t loopMode = 0; // 0 none, 1 loop, 2 loop until release
    std::shared_ptr<const SampleData> data;
};

/** A fresh instrument for a channel kind; never null. The sample is taken over only by the
    sampler, audio-clip, Zizuzuroza and Vora Zerezediv kinds; other kinds leave it as it was.
    Kinds the rack builds itself (plugin, RO Reve, patcher) and unknown kinds give a drum. */
std::unique_ptr<Instrument> createInstrument (InstrumentKind kind, std::shared_ptr<const SampleData>&& sample);

/** A sampler playing a set of sample layers; layers without a usable sample are dropped. */
std::unique_ptr<Instrument> createSamplerInstrument (std::vector<SamplerLayer> layers);
} // namespace kelv
