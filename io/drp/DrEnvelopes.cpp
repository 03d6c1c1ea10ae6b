#include "io/drp/DrEnvelopes.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
ModEnvelope envelopeFromDr (double tempoBpm, const drp::Envelope& dr, float amount)
{
    ModEnvelope env;
    if (! dr.present || ! dr.enabled || amount == 0.0f)
        return env;
    const bool synced = (dr.flags & 1) != 0;
    auto seconds = [&] (std::int32_t value)
    {
        double s = drp::envelopeSeconds (value);
        if (synced)
            s = tempoBpm > 0.0 ? 2.0 * s * 60.0 / tempoBpm : 0.0;
        return (float) (std::isfinite (s) ? std::clamp (s, 0.0, 20.0) : 0.0);
    };
    env.amount = amount;
    env.time1 = seconds (dr.attack);
    env.time2 = seconds (dr.hold);
    env.time3 = seconds (dr.decay);
    env.release = seconds (dr.release);
    env.sustain = std::clamp (dr.sustain / 128.0f, 0.0f, 1.0f);
    return env;
}
} // namespace kelv
