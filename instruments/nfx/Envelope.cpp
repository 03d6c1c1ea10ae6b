// Audio-thread code apart from `update` and the preparation.
#include "instruments/nfx/Envelope.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx
{
namespace
{
constexpr double longestRelease = 30.0;

bool curveOn (const MapCurve& c) noexcept { return c.kept[1] != 0; }
bool curveInBeats (const MapCurve& c) noexcept { return (c.kept[0] & 1) != 0; }

/** While held, a loop from the loop start to the sustain point repeats once the sustain point is reached. */
double loopedTime (const ControllerArticulator& a, std::int32_t loopStart, double t, bool held) noexcept
{
    const int u = a.sustainPoint;
    if (! held || loopStart < 0 || loopStart >= u || u >= a.pointCount)
        return t;
    const double start = a.times[(size_t) loopStart], end = a.times[(size_t) u];
    if (t < end || end - start <= 1e-9)
        return t;
    return start + std::fmod (t - start, end - start);
}

double velocityLevel (double velocity) noexcept { return (std::pow (11.0, 1.28 * velocity) - 1.0) / 10.0; }
} // namespace

ControllerArticulator articulatorFromCurve (const MapCurve& curve, std::int32_t& loopStart) noexcept
{
    ControllerArticulator a;
    a.envelopeOn = true;
    a.bipolar = false;
    a.base = 0.0f;
    a.envelopeAmount = 1.0f;
    a.lfoOn = false;
    a.sustainPoint = -1;
    a.attackEndPoint = -1;
    a.attack = 128;
    a.decay = 128;
    a.sustain = 0;
    a.release = 128;
    a.times.fill (0.0f);
    a.values.fill (0.0f);
    a.tensions.fill (0.0f);
    loopStart = -1;
    int n = 0;
    for (size_t i = 0; i < curve.points.size() && n < 64; ++i)
    {
        const auto& p = curve.points[i];
        if (i > 0 && n > 0)
        {
            if (p.hold == 2)
            {
                if (p.x > curve.points[i - 1].x && n < 63)
                {
                    a.times[(size_t) n] = (float) p.x;
                    a.values[(size_t) n] = a.values[(size_t) n - 1];
                    a.tensions[(size_t) n] = 0.0f;
                    ++n;
                }
            }
            else if (p.hold <= 1)
            {
                const float tension = std::isfinite (p.tension) ? std::clamp (p.tension, -1.0f, 1.0f) : 0.0f;
                a.tensions[(size_t) n - 1] = -tension;
            }
        }
        a.times[(size_t) n] = (float) p.x;
        a.values[(size_t) n] = (float) (std::isfinite (p.y) ? std::clamp (p.y, 0.0, 1.0) : 0.0);
        a.tensions[(size_t) n] = 0.0f;
        const auto index = (std::int32_t) i;
        if (index == curve.kept[4])
            a.sustainPoint = n;
        if (index == curve.kept[2])
            a.attackEndPoint = n;
        if (index == curve.kept[3])
            loopStart = n;
        ++n;
    }
    a.pointCount = n;
    return a;
}

std::unique_ptr<PreparedEnvelope> prepareEnvelope (const EnvelopeSettings& s)
{
    auto prepared = std::make_unique<PreparedEnvelope>();
    prepared->enabled = s.globals[0] != 0;
    for (size_t ai = 0; ai < 16; ++ai)
    {
        const auto& from = s.articulators[ai];
        auto& to = prepared->articulators[ai];
        to.colour = from.colour;
        to.lowKey = from.lowKey;
        to.highKey = from.highKey;
        for (size_t k = 0; k < 5; ++k)
        {
            const auto& p = from.properties[k];
            auto& q = to.parts[k];
            q.envelopeOn = curveOn (p.curveA) && ! p.curveA.points.empty();
            q.lfoOn = curveOn (p.curveB);
            q.envelopeInBeats = curveInBeats (p.curveA);
            q.lfoInBeats = curveInBeats (p.curveB);
            q.baseLevel = p.levels[0];
            q.envelopeLevel = p.levels[1];
            q.lfoLevel = p.levels[2];
            q.neutral = k == 0 ? 0.0f : 0.5f;
            auto envelopeCurve = articulatorFromCurve (p.curveA, q.envelopeLoopStart);
            envelopeCurve.attack = p.afterA[0];
            envelopeCurve.decay = p.afterA[1];
            envelopeCurve.sustain = p.afterA[2];
            envelopeCurve.release = p.afterA[3];
            q.envelope = stretchedArticulator (envelopeCurve);
            q.lfoDepth = articulatorFromCurve (p.curveB, q.lfoLoopStart);
            q.oscillator = ControllerArticulator {};
            q.oscillator.lfoSpeed = p.afterB[0];
            q.oscillator.lfoTension = p.afterB[1];
            q.oscillator.lfoSkew = p.afterB[2];
            q.oscillator.lfoPulseWidth = p.afterB[3];
            q.oscillator.lfoPhase = p.afterB[4];
            q.lfoRate = lfoPeriodSeconds (q.oscillator);
            q.lfoPhase = lfoStartPhase (q.oscillator);
        }
    }
    return prepared;
}

bool Envelope::update (const std::vector<std::uint8_t>& payload)
{
    const auto s = decodeEnvelope (payload);
    if (! s)
        return false;
    exchange.publish (*prepareEnvelope (*s));
    return true;
}

NoteFields Envelope::evaluate (const ModulatedVoice& v) const noexcept
{
    const auto& s = exchange.settings();
    const auto& in = v.input;
    NoteFields n = in;
    if (! s.enabled || v.mask == 0)
        return n;
    const double startLevel = velocityLevel (in.velocity);
    double level = startLevel, pan = in.pan, fine = in.finePitch, x = 2.0 * in.modX - 1.0, y = 2.0 * in.modY - 1.0;
    const bool held = ! v.released;
    for (int a = 15; a >= 0; --a)
    {
        if ((v.mask & (1u << a)) == 0)
            continue;
        for (int k = 4; k >= 0; --k)
        {
            const auto& p = s.articulators[(size_t) a].parts[(size_t) k];
            if (! p.envelopeOn && ! p.lfoOn)
                continue;
            double e = 0.0, o = 0.0;
            if (p.envelopeOn)
            {
                const double t = p.envelopeInBeats ? v.beats : v.seconds;
                const double rt = p.envelopeInBeats ? v.releaseBeats : v.releaseSeconds;
                e = p.envelope.envelopeValue (loopedTime (p.envelope, p.envelopeLoopStart, t, held), rt) - p.neutral;
            }
            if (p.lfoOn)
            {
                const double t = p.lfoInBeats ? v.beats : v.seconds;
                const double rt = p.lfoInBeats ? v.releaseBeats : v.releaseSeconds;
                const double depth = p.lfoDepth.envelopeValue (loopedTime (p.lfoDepth, p.lfoLoopStart, t, held), rt) - 0.5;
                o = lfoShapeValue (p.oscillator, t * p.lfoRate + p.lfoPhase) * depth;
            }
            if (k == 0)
            {
                double gain = p.baseLevel;
                if (p.envelopeOn)
                    gain = p.envelopeLevel >= 0.0f ? p.baseLevel + e * 2.0 * p.envelopeLevel
                                                   : (1.0 - p.baseLevel) + (1.0 - e) * 2.0 * std::abs (p.envelopeLevel);
                // The LFO swings the gain around its level; a still LFO (o = 0) leaves it as it is.
                if (p.lfoOn)
                    gain *= 1.0 + o * 2.0 * p.lfoLevel;
                level = std::clamp (level * gain, 0.0, 4.0);
            }
            else
            {
                double d = p.baseLevel - 0.5;
                if (p.envelopeOn)
                    d += e * 2.0 * p.envelopeLevel;
                if (p.lfoOn)
                    d += o * 2.0 * p.lfoLevel;
                if (k == 1)
                    fine += d * 4800.0;
                else if (k == 2)
                    pan = std::clamp (pan + d, -1.0, 1.0);
                else if (k == 3)
                    x = std::clamp (x + d, -2.0, 2.0);
                else
                    y = std::clamp (y + d, -2.0, 2.0);
            }
        }
    }
    if (level != startLevel)
        n.velocity = (float) std::clamp (std::log (10.0 * level + 1.0) / std::log (11.0) / 1.28, 0.0, 1.0);
    const double lowest = -100.0 * in.key, highest = 100.0 * (120 - in.key);
    n.finePitch = (float) std::clamp (fine, std::min (lowest, highest), std::max (lowest, highest));
    n.pan = (float) pan;
    n.modX = (float) std::clamp (x / 2.0 + 0.5, 0.0, 1.0);
    n.modY = (float) std::clamp (y / 2.0 + 0.5, 0.0, 1.0);
    return n;
}

void Envelope::reevaluate (ModulatedVoice& v, EventBuffer& out) noexcept
{
    const auto n = evaluate (v);
    const float before[5] = { v.sent.velocity, v.sent.finePitch, v.sent.pan, v.sent.modX, v.sent.modY };
    const float after[5] = { n.velocity, n.finePitch, n.pan, n.modX, n.modY };
    for (int p = 0; p < 5; ++p)
        if (std::abs (after[p] - before[p]) >= 1e-4f)
        {
            auto c = noteEvent (typeChange, v.outputId, v.sent, 0);
            c.property = (std::uint8_t) p;
            c.value = after[p];
            out.add (c);
        }
    v.sent = n;
}

bool Envelope::stillSounding (const ModulatedVoice& v) const noexcept
{
    const auto& s = exchange.settings();
    if (v.releaseSeconds > longestRelease || ! s.enabled || v.mask == 0)
        return false;
    for (int a = 0; a < 16; ++a)
    {
        if ((v.mask & (1u << a)) == 0)
            continue;
        for (const auto& p : s.articulators[(size_t) a].parts)
        {
            if (p.envelopeOn
                && ! envelopeFinished (p.envelope, p.envelopeInBeats ? v.beats : v.seconds, p.envelopeInBeats ? v.releaseBeats : v.releaseSeconds))
                return true;
            if (p.lfoOn && ! envelopeFinished (p.lfoDepth, p.lfoInBeats ? v.beats : v.seconds, p.lfoInBeats ? v.releaseBeats : v.releaseSeconds))
                return true;
        }
    }
    return false;
}

void Envelope::releaseAll (EventBuffer& out) noexcept
{
    for (int i = 0; i < voiceCount; ++i)
    {
        const auto& v = voices[(size_t) i];
        if (v.released)
            continue;
        auto r = noteEvent (typeRelease, v.outputId, v.sent, 0);
        r.releaseVelocity = v.input.releaseVelocity;
        r.colour = v.input.colour;
        r.flag = v.input.flag;
        out.add (r);
    }
    voiceCount = 0;
}

void Envelope::process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept
{
    exchange.adopt();
    const auto& s = exchange.settings();

    if (voiceCount > 0)
    {
        const double dt = blockSamples / std::max (sampleRate, 1.0);
        const double db = context.tempo * dt / 60.0;
        for (int i = 0; i < voiceCount; ++i)
        {
            auto& v = voices[(size_t) i];
            v.seconds += dt;
            v.beats += db;
            if (v.released)
            {
                v.releaseSeconds += dt;
                v.releaseBeats += db;
            }
            reevaluate (v, out);
        }
        int kept = 0;
        for (int i = 0; i < voiceCount; ++i)
            if (! voices[(size_t) i].released || stillSounding (voices[(size_t) i]))
                voices[(size_t) kept++] = voices[(size_t) i];
        voiceCount = kept;
    }

    for (int i = 0; i < count; ++i)
    {
        const auto& e = events[i];
        if (e.type == typeStart)
        {
            const auto outputId = ids.take();
            if (voiceCount >= 256)
                continue;
            auto& v = voices[(size_t) voiceCount];
            v = ModulatedVoice {};
            v.inputId = e.voiceId;
            v.outputId = outputId;
            v.input = NoteFields::of (e);
            for (int a = 0; a < 16; ++a)
            {
                const auto& art = s.articulators[(size_t) a];
                if (art.colour == e.colour && e.key + 1 >= art.lowKey && e.key < art.highKey)
                    v.mask = (std::uint16_t) (v.mask | (1u << a));
            }
            v.sent = evaluate (v);
            ++voiceCount;
            out.add (noteEvent (typeStart, v.outputId, v.sent, e.offset));
        }
        else if (e.type == typeRelease)
        {
            for (int k = 0; k < voiceCount; ++k)
            {
                auto& v = voices[(size_t) k];
                if (v.released || (e.voiceId >= 0 && v.inputId != e.voiceId))
                    continue;
                v.released = true;
                v.releaseSeconds = 0.0;
                v.releaseBeats = 0.0;
                v.sent.releaseVelocity = e.releaseVelocity;
                out.add (noteEvent (typeRelease, v.outputId, v.sent, e.offset));
                if (! stillSounding (v))
                {
                    std::move (voices.begin() + k + 1, voices.begin() + voiceCount, voices.begin() + k);
                    --voiceCount;
                    --k;
                }
            }
        }
    }
}
} // namespace kelv::nfx
