#pragma once

#include "io/drp/DrpProject.h"
#include "model/ChannelDef.h"

namespace kelv
{
/** A DR channel envelope as a modulation envelope of the channel: times in seconds (tempo-synced
    ones at the song's tempo) limited to 0..20, sustain 0..1, and the given amount. The defaults
    when the envelope is absent, switched off or the amount is 0. */
ModEnvelope envelopeFromDr (double tempoBpm, const drp::Envelope& envelope, float amount);

/** Puts an approximate built-in synth patch into a channel standing for a DR generator: the
    channel's own envelopes and LFOs that are in use survive, the rest of its synth settings is
    replaced, `converted` is set and the volume is rescaled by the patch's gain on the knobs'
    level law (a gain of 1 leaves it). */
ChannelDef& applySynthApproximation (ChannelDef& channel, SynthSettings approximation, bool& converted, float gain);
} // namespace kelv
