// Message thread: creation, preparation and the parameter hand-over of the physical drum.
#include "instruments/rididod/RididodInstrument.h"

#include "instruments/GeneratorCreators.h"
#include "model/ChannelDef.h"

#include <cmath>

namespace kelv
{
RididodInstrument::RididodInstrument()
{
    // All comb memory is taken here, once: about 1 MB of four-lane frames.
    std::int32_t start = 0;
    for (int k = 0; k < groupCount; ++k)
    {
        combStart[(size_t) k] = start;
        combLength[(size_t) k] = lineCount - 4 * k;
        start += 4 * combLength[(size_t) k];
    }
    combStore.assign ((size_t) start, 0.0);
}

void RididodInstrument::prepare (double sampleRate)
{
    hostRate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 48000.0;
    active = false;
}

void RididodInstrument::configure (const ChannelDef& channel, double)
{
    const auto block = finiteModelParams<rididodParamCount> (channel);
    paramLock.spin();
    pendingParams = block;
    pendingChanged = true;
    paramLock.release();
    channelPitch.store (channelPitchCents (channel));
}

std::unique_ptr<Instrument> createRididodInstrument() { return std::make_unique<RididodInstrument>(); }
} // namespace kelv
