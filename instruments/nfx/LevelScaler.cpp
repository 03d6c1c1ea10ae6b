// Audio-thread code apart from `update`.
#include "instruments/nfx/LevelScaler.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx
{
namespace
{
constexpr std::int32_t columnLow[6] = { 0, -16384, -8192, -8192, 0, 0 };
constexpr std::int32_t columnHigh[6] = { 8192, 16384, 8192, 8192, 16384, 2 };
} // namespace

bool LevelScaler::update (const std::vector<std::uint8_t>& payload)
{
    const auto s = decodeLevelScaler (payload);
    if (! s)
        return false;
    exchange.publish (*s);
    return true;
}

void LevelScaler::setParameter (int index, float value) noexcept
{
    if (index < 0 || index > 35 || ! std::isfinite (value))
        return;
    const int row = index / 6, col = index % 6;
    const double v = std::clamp ((double) value, 0.0, 1.0);
    const auto lo = columnLow[col], hi = columnHigh[col];
    const auto next = lo + (std::int32_t) std::round (v * (hi - lo));
    auto& r = working.properties[(size_t) row];
    std::int32_t* cols[6] = { &r.center, &r.multiply, &r.offset, &r.tension, &r.humanize, &r.mode };
    if (*cols[col] != next)
    {
        *cols[col] = next;
        dirty = true;
    }
}

double LevelScaler::draw() noexcept
{
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return (random >> 8) * (1.0 / 16777216.0);
}

NoteFields LevelScaler::evaluate (const ScaledVoice& v) const noexcept
{
    const auto& s = working;
    const auto& in = v.input;
    NoteFields n = in;
    n.velocity = (float) levelScale (s, 0, in.velocity, 0.0, 1.0, v.random[0]);
    n.finePitch = (float) (levelScale (s, 2, in.finePitch / 1200.0, -1.0, 1.0, v.random[2]) * 1200.0);
    n.pan = (float) levelScale (s, 3, in.pan, -1.0, 1.0, v.random[3]);
    n.modX = (float) (levelScale (s, 4, 2.0 * in.modX - 1.0, -1.0, 1.0, v.random[4]) * 0.5 + 0.5);
    n.modY = (float) (levelScale (s, 5, 2.0 * in.modY - 1.0, -1.0, 1.0, v.random[5]) * 0.5 + 0.5);
    return n;
}

void LevelScaler::reevaluate (ScaledVoice& v, int offset, EventBuffer& out) noexcept
{
    const auto n = evaluate (v);
    const float before[5] = { v.sent.velocity, v.sent.finePitch, v.sent.pan, v.sent.modX, v.sent.modY };
    const float after[5] = { n.velocity, n.finePitch, n.pan, n.modX, n.modY };
    for (int p = 0; p < 5; ++p)
        if (std::abs (after[p] - before[p]) >= 1e-5f)
        {
            auto c = noteEvent (typeChange, v.outputId, v.sent, offset);
            c.property = (std::uint8_t) p;
            c.value = after[p];
            out.add (c);
        }
    v.sent = n;
}

void LevelScaler::releaseAll (EventBuffer& out) noexcept
{
    for (int i = 0; i < voiceCount; ++i)
    {
        const auto& v = voices[(size_t) i];
        out.add (noteEvent (typeRelease, v.outputId, v.sent, 0));
    }
    voiceCount = 0;
}

void LevelScaler::process (const VoiceEvent* events, int count, int, const ProcessContext&, EventBuffer& out) noexcept
{
    if (exchange.adopt())
    {
        working = exchange.settings();
        dirty = true;
    }
    if (dirty)
        for (int i = 0; i < voiceCount; ++i)
            reevaluate (voices[(size_t) i], 0, out);
    dirty = false;

    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        if (e.type == typeStart)
        {
            if (voiceCount >= 256)
                continue;
            auto& v = voices[(size_t) voiceCount++];
            v.inputId = e.voiceId;
            v.outputId = ids.take();
            v.input = NoteFields::of (e);
            v.sent = v.input;
            for (auto& r : v.random)
                r = draw();
            v.sent = evaluate (v);
            const auto& a = v.input;
            const auto& b = v.sent;
            activity.write (3, (a.pan + 1.0f) / 2.0f, (b.pan + 1.0f) / 2.0f);
            activity.write (4, a.modX, b.modX);
            activity.write (5, a.modY, b.modY);
            activity.write (2, (a.finePitch / 1200.0f + 1.0f) / 2.0f, (b.finePitch / 1200.0f + 1.0f) / 2.0f);
            activity.write (0, a.velocity, b.velocity);
            out.add (noteEvent (typeStart, v.outputId, v.sent, e.offset));
        }
        else if (e.type == typeRelease)
        {
            for (int k = 0; k < voiceCount;)
            {
                auto& v = voices[(size_t) k];
                if (e.voiceId >= 0 && v.inputId != e.voiceId)
                {
                    ++k;
                    continue;
                }
                const double r = draw();
                const auto rv = (float) levelScale (working, 1, e.releaseVelocity, 0.0, 1.0, r);
                activity.write (1, e.releaseVelocity, rv);
                v.sent.releaseVelocity = rv;
                out.add (noteEvent (typeRelease, v.outputId, v.sent, e.offset));
                v = voices[(size_t) --voiceCount];
            }
        }
        else if (e.type == typeChange)
        {
            for (int k = 0; k < voiceCount; ++k)
            {
                auto& v = voices[(size_t) k];
                if (v.inputId != e.voiceId)
                    continue;
                float* fields[5] = { &v.input.velocity, &v.input.finePitch, &v.input.pan, &v.input.modX, &v.input.modY };
                if (e.property < 5)
                    *fields[e.property] = e.value;
                reevaluate (v, e.offset, out);
            }
        }
    }
}
} // namespace kelv::nfx
