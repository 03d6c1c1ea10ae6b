#pragma once

#include "engine/rack/RackState.h"

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
namespace patcher
{
    /** Creator functions through which a patcher graph makes its inner effect and instrument
        nodes by the rack's own rules. Each member holds its own copy of what it needs, so a graph
        may keep making nodes after the build returned. */
    struct NodeFactories
    {
        std::function<std::shared_ptr<Effect> (const EffectSlot&)> makeEffect;
        std::function<std::shared_ptr<Instrument> (const ChannelDef&)> makeInstrument;
    };
} // namespace patcher

/** Node factories for the given rate, tempo and build factories. */
patcher::NodeFactories patcherFactories (double sampleRate, double tempo, const RackState::Factories& factories);

/** Makes the instrument of one channel (never empty): hosted plugins through the factory,
    sample kinds with their sample (time-stretched to the tempo when keepPitch is on), everything
    else through the instrument factory; a channel that cannot be built gets a silent instrument.
    New instruments that need the key-shift precomputation are appended to keyShiftList when one
    is given, else prepared at once. A patcher channel takes over the inner node objects of a
    previous patcher wherever they still fit. Message thread. */
std::shared_ptr<Instrument> makeChannelInstrument (const ChannelDef& channel, double sampleRate, double tempo,
                                                   const RackState::Factories& factories, std::vector<Instrument*>* keyShiftList,
                                                   const Instrument* previous = nullptr);

/** Makes the effect of one mixer slot (never empty): hosted plugins through the factory or a
    pass-through stand-in, every other kind through the effect factory, prepared. A patcher slot
    takes over the inner node objects of a previous patcher wherever they still fit. */
std::shared_ptr<Effect> makeSlotEffect (const EffectSlot& slot, double sampleRate, const RackState::Factories& factories,
                                        const Effect* previous = nullptr);
} // namespace kelv
