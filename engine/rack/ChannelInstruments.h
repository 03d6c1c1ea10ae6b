#pragma once

#include "engine/rack/RackState.h"

#include <memory>
#include <vector>

namespace kelv
{
/** Makes the instrument of one channel (never empty): hosted plugins through the factory,
    sample kinds with their sample (time-stretched to the tempo when keepPitch is on), everything
    else through the instrument factory; a channel that cannot be built gets a silent instrument.
    New instruments that need the key-shift precomputation are appended to keyShiftList when one
    is given, else prepared at once. Message thread. */
std::shared_ptr<Instrument> makeChannelInstrument (const ChannelDef& channel, double sampleRate, double tempo,
                                                   const RackState::Factories& factories, std::vector<Instrument*>* keyShiftList);

/** Makes the effect of one mixer slot (never empty): hosted plugins through the factory or a
    pass-through stand-in, every other kind through the effect factory, prepared. */
std::shared_ptr<Effect> makeSlotEffect (const EffectSlot& slot, double sampleRate, const RackState::Factories& factories);
} // namespace kelv
