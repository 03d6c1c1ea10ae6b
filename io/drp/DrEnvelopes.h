#pragma once

#include "io/drp/DrpProject.h"
#include "model/ChannelDef.h"

namespace kelv
{
/** A DR channel envelope as a modulation envelope of the channel: times in seconds (tempo-synced
    ones at the song's tempo) limited to 0..20, sustain 0..1, and the given amount. The defaults
    when the envelope is absent, switched off or the amount is 0. */
ModEnvelope envelopeFromDr (double tempoBpm, const drp::Envelope& envelope, float amount);
} // namespace kelv
