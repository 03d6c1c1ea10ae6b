// Audio-thread code apart from `update`.
#include "instruments/nfx/KeyMapper.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx
{
namespace
{
std::uint32_t nextRandom (std::uint32_t& s) noexcept
{
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

int wrap (std::int64_t i, int n) noexcept
{
    return (int) (((i % n) + n) % n);
}
} // namespace

bool KeyMapper::update (const std::vector<std::uint8_t>& payload)
{
    const auto s = decodeKeyMapper (payload);
    if (! s)
        return false;
    exchange.publish (*s);
    return true;
}

void KeyMapper::releaseAll (EventBuffer& out) noexcept
{
    held.releaseAll (out, 0.5f);
    cycle.fill (0);
}

void KeyMapper::process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept
{
    exchange.adopt();
    const auto& s = settings();

    // Slides fall to 1 % of their start after slide / 192 beats.
    const double beats = blockSamples * context.tempo / (std::max (sampleRate, 1.0) * 60.0);
    const double decay = s.slide >= 1 ? std::pow (0.01, beats * 192.0 / s.slide) : 0.0;
    for (int i = 0; i < held.count; ++i)
    {
        auto& v = held.voices[(size_t) i];
        if (v.extra == 0.0f)
            continue;
        v.extra = (float) (v.extra * decay);
        if (std::abs (v.extra) < 0.5f)
            v.extra = 0.0f;
        auto c = voiceEvent (typeChange, v, 0);
        c.property = finePitchProperty;
        c.value = v.extra + v.finePitch;
        out.add (c);
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        if (e.type == typeStart)
            start (e, out);
        else if (e.type == typeRelease)
            held.release (e, out);
    }
}

void KeyMapper::start (const VoiceEvent& e, EventBuffer& out) noexcept
{
    const auto& s = settings();
    if (! s.enabled)
    {
        startVoice (e, e.key, e.velocity, 0.0f, out);
        return;
    }
    const int p = (std::max (e.key - s.baseKey, -12) + 12) % 12;
    const int root = e.key - p;
    const auto& row = s.rows[(size_t) p];
    const int n = (int) row.size();
    if (n == 0)
        return;
    const auto target = [&] (int index) { return root + row[(size_t) index] + s.offset; };
    const float slideFrom = (float) e.key;
    const auto play = [&] (int index, float velocity)
    {
        const int t = target (index);
        startVoice (e, t, velocity, s.slide >= 1 ? (slideFrom - (float) t) * 100.0f : 0.0f, out);
    };
    switch (s.multimode)
    {
        case 1:
        {
            const float velocity = e.velocity / std::sqrt ((float) n);
            for (int k = 0; k < n; ++k)
                play (k, velocity);
            break;
        }
        case 2: play ((int) (nextRandom (random) % (std::uint32_t) n), e.velocity); break;
        case 3:
        {
            const int k = wrap (cycle[(size_t) p], n);
            cycle[(size_t) p] = k + 1;
            play (k, e.velocity);
            break;
        }
        case 4:
        {
            const int k = wrap ((std::int64_t) cycle[(size_t) p] + n - 1, n);
            cycle[(size_t) p] = k;
            play (k, e.velocity);
            break;
        }
        default:
            for (int k = 0; k < n; ++k)
                play (k, e.velocity);
            break;
    }
}

void KeyMapper::startVoice (const VoiceEvent& e, int key, float velocity, float slideCents, EventBuffer& out) noexcept
{
    if (key < 0 || key > 127)
        return;
    auto* v = hold (e, 0, key, velocity);
    if (v == nullptr)
        return;
    v->extra = slideCents;
    auto started = voiceEvent (typeStart, *v, e.offset);
    started.finePitch = e.finePitch + slideCents;
    out.add (started);
}
} // namespace kelv::nfx
