#include "io/drp/DrEnvelopes.h"

#include "model/ValueLaws.h"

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

ChannelDef& applySynthApproximation (ChannelDef& channel, SynthSettings approximation, bool& converted, float gain)
{
    const auto& own = channel.synthSettings;
    for (auto [from, to] : { std::pair { &own.filterEnv, &approximation.filterEnv }, std::pair { &own.pitchEnv, &approximation.pitchEnv } })
        if (from->amount != 0.0f)
            *to = *from;
    for (size_t i = 0; i < own.lfos.size(); ++i)
        if (own.lfos[i].amount != 0.0f)
            approximation.lfos[i] = own.lfos[i];
    channel.synthSettings = std::move (approximation);
    converted = true;
    const double level = 1.0 + 10.0 * (double) powerCurve11 (channel.volume) * (double) gain;
    const double volume = level > 0.0 ? std::log (level) / std::log (11.0) : 0.0;
    channel.volume = (float) (std::isfinite (volume) ? std::clamp (volume, 0.0, 1.0) : 0.0);
    return channel;
}
} // namespace kelv
