// Audio-thread code.
#include "instruments/nfx/KeyboardSplitter.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx
{
namespace
{
double weightOf (double m) noexcept
{
    return m >= 1.0 ? 1.0 : (std::pow (11.0, m) - 1.0) / 10.0;
}

bool inUse (const KeyboardSplitterSettings::Zone& z) noexcept
{
    return ! z.keys.isConstant (0.0) || ! z.velocity.isConstant (1.0);
}
} // namespace

void KeyboardSplitter::process (const VoiceEvent* events, int count, int, const ProcessContext&, EventBuffer& out) noexcept
{
    exchange.adopt();
    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        if (e.type == typeRelease)
            held.release (e, out);
        else if (e.type == typeStart)
            start (e, out);
    }
}

void KeyboardSplitter::start (const VoiceEvent& e, EventBuffer& out) noexcept
{
    if (activity.capture.load (std::memory_order_relaxed) != 0)
    {
        // Captured keys are recorded even while the ring is not enabled for display.
        const auto w = activity.writeIndex.load (std::memory_order_relaxed);
        if (w - activity.readIndex.load() < 256)
        {
            activity.entries[w % 256] = { 0, (float) e.key, e.velocity };
            activity.writeIndex.store (w + 1);
        }
        return;
    }

    const auto& s = settings();
    std::array<double, 16> weights {};
    std::array<bool, 16> used {};
    bool anyRandom = false;
    double randomSum = 0.0;
    const double position = (e.key + e.finePitch / 100.0) / 132.0;
    for (int z = 0; z < 16; ++z)
    {
        const auto& zone = s.zones[(size_t) z];
        used[(size_t) z] = inUse (zone);
        if (! used[(size_t) z])
            continue;
        weights[(size_t) z] = zone.keys.points.empty() ? 0.0 : weightOf (zone.keys.valueAt (position));
        if (zone.random)
        {
            anyRandom = true;
            randomSum += weights[(size_t) z];
        }
    }
    if (anyRandom)
    {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        const double target = randomSum * (random >> 8) * (1.0 / 16777216.0);
        double running = 0.0;
        int pick = -1;
        for (int z = 0; z < 16; ++z)
        {
            if (! used[(size_t) z] || ! s.zones[(size_t) z].random || weights[(size_t) z] <= 0.0)
                continue;
            if (running <= target)
                pick = z;
            running += weights[(size_t) z];
            weights[(size_t) z] = 0.0;
        }
        if (pick > 0)
            weights[(size_t) pick] = 1.0;
        else
            weights[0] = used[0] ? 1.0 : 0.0;
    }

    const double u = std::min ((double) e.velocity, 1.0);
    const double noteLevel = (std::pow (11.0, 1.28 * u) - 1.0) / 10.0;
    for (int z = 0; z < 16; ++z)
    {
        const double w = weights[(size_t) z];
        if (w <= 0.0)
            continue;
        const auto& zone = s.zones[(size_t) z];
        const double g = zone.velocity.points.empty() ? 0.0 : weightOf (zone.velocity.valueAt (u));
        if (w * g <= 1e-5)
            continue;
        const double level = zone.absolute ? w * g : w * g * noteLevel;
        const auto velocity = (float) std::clamp (std::log (10.0 * level + 1.0) / std::log (11.0) / 1.28, 0.0, 1.0);
        const int key = e.key + zone.transpose;
        if (key < 0 || key > 127)
            continue;
        if (const auto* v = hold (e, z, key, velocity))
            out.add (voiceEvent (typeStart, *v, e.offset));
    }
}
} // namespace kelv::nfx
