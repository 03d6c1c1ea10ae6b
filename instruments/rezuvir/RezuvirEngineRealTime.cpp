// The Rezuvir engine's audio-thread work: pad triggers, the 38 kHz voices and the global section.
#include "instruments/rezuvir/RezuvirEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::rezuvir
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double streamSeconds = 1.0 / internalRate;

float flushed (float c) noexcept { return std::abs (c) < 1.0e-9f ? 0.0f : c; }
} // namespace

bool Engine::anyActive() const noexcept
{
    for (const auto& v : voices)
        if (v.active)
            return true;
    return false;
}

void Engine::trigger (int key, float velocity) noexcept
{
    if (velocity == 0.0f)
        return;
    bool anySolo = false;
    for (int k = 0; k < rezuvirPadCount; ++k)
        anySolo |= params[(size_t) (rezuvirPadParams * k + 3)] != 0.0f;
    for (int k = 0; k < rezuvirPadCount; ++k)
    {
        const float* p = params.data() + rezuvirPadParams * k;
        if (p[2] != 0.0f || (anySolo && p[3] == 0.0f) || ! (p[4] > -1.0f && p[4] < 128.0f) || (int) p[4] != key)
            continue;
        startPad (k, velocity);
    }
}

void Engine::startPad (int k, float vel) noexcept
{
    auto& v = voices[(size_t) k];
    v.velocity = vel;
    if (cutGroups[(size_t) k] != 0)
        for (int j = 0; j < rezuvirPadCount; ++j)
            if (j != k && cutGroups[(size_t) j] == cutGroups[(size_t) k])
                voices[(size_t) j].choked = true;

    const float* p = params.data() + rezuvirPadParams * k;
    float routed[35];
    for (int j = 7; j <= 34; ++j)
    {
        float value = p[j];
        for (int slot = 0; slot < 4; ++slot)
            if ((int) std::lround (p[35 + slot]) + 6 == j && std::lround (p[35 + slot]) >= 1)
                value = p[39 + slot] * vel + p[j] * (1.0f - vel);
        routed[j] = value;
    }
    const auto r = [&routed] (int j) { return std::clamp (routed[j], 0.0f, 1.0f); };

    const float startLevel = (float) std::pow (10.0, -4.0 * (1.0 - r (7)));
    const float inverse = 1.0f - r (8);
    v.decay = (1.0f + 500.0f * inverse * inverse * inverse * inverse) * 0.0001f;
    v.noiseShare = r (9);
    v.clickShare = 1.0f - v.noiseShare;
    v.seed = (std::uint32_t) (std::int64_t) std::clamp ((double) routed[10] * 4294967295.0, -9.0e18, 9.0e18);
    v.feedback = -std::pow (r (11), 0.3f);
    v.damping = r (12) * r (12);

    const float spread = 0.5f * r (13) * r (13) * r (13) * r (13);
    const float phase = r (14);
    const float u = 2.0f * r (15) - 1.0f;
    float shape = 1.0f + 20.0f * u * u * u * u;
    if (u < 0.0f)
        shape = 1.0f / shape;
    const int start = std::min ((int) (512.0f * (1.0f - r (16))), 511);
    const int count = (int) std::clamp (128.0f * routed[17], 1.0f, 128.0f);
    if (spread != v.pickupSpread || phase != v.pickupPhase || shape != v.pickupShape || start != v.pickupStart || count != v.pickupCount)
    {
        v.pickupSpread = spread;
        v.pickupPhase = phase;
        v.pickupShape = shape;
        v.pickupStart = start;
        v.pickupCount = count;
        v.firstGroup = start / 4;
        v.groupCount = start + count < 512 ? (start + count + 3) / 4 - v.firstGroup : 128 - v.firstGroup;
        float at = phase;
        const int last = std::min (start + count, 511);
        for (int lane = 511; lane >= 0; --lane)
        {
            float w = 0.0f;
            if (lane >= start && lane <= last)
            {
                float t = 2.0f * at - 1.0f;
                if (t > 0.5f)
                    t = 1.0f - t;
                else if (t < -0.5f)
                    t = -1.0f - t;
                t *= 2.0f;
                w = std::copysign (std::pow (std::abs (t), shape), t);
            }
            v.weight[(size_t) lane] = w;
            at += spread;
            if (at > 1.0f)
                at -= 1.0f;
        }
    }

    const float hpFrequency = (float) std::pow (2.0, 11.0 * r (18) + 2.0);
    const float hpQ = 8.0f * r (19) + 1.0f;
    v.hpOn = routed[18] != 0.0f;
    if (hpFrequency != v.hpFrequency || hpQ != v.hpQ || v.hpRate != internalRate)
    {
        v.hpFrequency = hpFrequency;
        v.hpQ = hpQ;
        v.hpRate = internalRate;
        const float w = (float) (2.0 * pi * hpFrequency / internalRate);
        const float sw = std::sin (w), cw = std::cos (w);
        v.hpB0 = flushed ((1.0f + cw) / (2.0f + sw / hpQ));
        v.hpA1 = flushed (-2.0f * hpQ * cw / (hpQ + sw));
        v.hpA2 = flushed ((hpQ - sw) / (hpQ + sw));
    }

    const double shelfFrequency = std::max (0.0, std::pow (2.0, 4.1 * r (29) + 8.0));
    const double shelfGain = (r (30) - 0.5) * 36.0;
    const double shelfWidth = std::max (0.0001, (1.0 - r (31)) * 2.0 + 0.5);
    v.shelfOn = std::abs (r (30) - 0.5f) * 36.0f > 0.01f;
    auto& sh = v.shelf;
    if (sh.type != Biquad::highShelf || sh.gainDb != shelfGain || sh.frequency != shelfFrequency || sh.bandwidth != shelfWidth)
        sh.redesign = true;
    sh.type = Biquad::highShelf;
    sh.gainDb = shelfGain;
    sh.frequency = shelfFrequency;
    sh.bandwidth = shelfWidth;
    sh.design (internalRate);

    const float body = r (20);
    v.c0 = std::clamp (std::pow (2.0, (0.5 * body + 0.1) * 9.3 + 5.0) * 0.00015789474, 0.0, 1.0);
    v.c0Scaled = v.c0 * 333.3333333333333;
    v.sweep = 1.0;
    v.bodyDecay = (62.5 * std::pow (r (21), 4.0) + 1.0) * 0.00001;
    v.bodyMix = 0.5 * std::pow (r (22), 8.0);
    v.bodyOn = routed[22] != 0.0f;

    v.f0 = std::pow (2.0, 9.0 * r (23) + 5.0);
    v.baseGain = (r (24) - 0.5) * 32.0;
    v.sweepGainOn = routed[24] != 0.5f;
    v.width = (1.0 - r (25)) * 4.0 + 0.5;
    v.depth = (r (26) - 0.5) * 32.0;
    v.gainDepth = (r (27) - 0.5) * 48.0;
    v.sweepDepthOn = routed[27] != 0.5f;
    v.envelopeDecay = (std::pow (1.0 - r (28), 4.0) * 1000.0 + 1.0) * 0.00001;
    v.sweepFilter.type = Biquad::peaking;

    v.bitLevels = r (32) >= 0.01f ? (int) (std::pow (1.0 - r (32), 5.0) * 65536.0 + 4.0) : 0;
    v.holdTime = 3.0 * std::pow (r (33), 3.0) + 0.001;
    v.tune = std::pow (2.0, 2.0 * r (34) - 1.0);

    // Reseed and retrigger count come from the pad's own values.
    if (p[5] != 0.0f)
        v.noise = v.seed;
    v.retriggerCount = std::clamp ((int) (3.0f * std::clamp (p[6], 0.0f, 1.0f)), 0, 3);
    v.level = startLevel;
    v.envelope = 1.0;
    v.retriggersLeft = v.retriggerCount;
    v.updateCounter = 0;
    v.seconds = 0.0;
    v.quietTime = 0.0;
    v.choked = false;
    v.active = v.quietStart = true;
}

float Voice::streamSample() noexcept
{
    const std::uint32_t n = noise;
    noise = n * 196314165u + 907633515u;
    level += decay * (1.0e-7f - level);

    double sum = 0.0;
    if (groupCount > 0)
    {
        const float e = (((float) n * 2.3283064e-10f - 0.5f) * noiseShare + clickShare) * level;
        const int from = firstGroup * 4, to = std::min ((firstGroup + groupCount) * 4, numLanes);
        float* store = laneStore.data();
        float acc = 0.0f;
        for (int lane = from; lane < std::min (to, numLanes - 1); ++lane)
        {
            float* line = store + laneStart[(size_t) lane];
            auto& pos = lanePos[(size_t) lane];
            const float d = line[pos];
            auto& lp = lowPass[(size_t) lane];
            lp += damping * (d - lp);
            line[pos] = feedback * lp + e;
            if (++pos == numLanes - lane)
                pos = 0;
            acc += weight[(size_t) lane] * d;
        }
        if (to == numLanes)
        {
            // The last lane's delay cycles 1, 1, 2, 3 stream samples.
            static constexpr int delays[4] = { 1, 1, 2, 3 };
            float* ring = store + laneStart[numLanes - 1];
            auto& write = lanePos[numLanes - 1];
            const float d = ring[(write - delays[lastLanePhase] + 4) & 3];
            auto& lp = lowPass[numLanes - 1];
            lp += damping * (d - lp);
            ring[write] = feedback * lp + e;
            write = (write + 1) & 3;
            lastLanePhase = (lastLanePhase + 1) & 3;
            acc += weight[numLanes - 1] * d;
        }
        sum = acc;
    }

    if (bodyOn)
    {
        const double old = s4;
        const double x = sum - 100000.0 * s4;
        const double g = c0 / (c0Scaled * (1.0 - sweep) + 1.0);
        s1 += g * (x / (1.0 + 0.005 * std::abs (x)) - s1);
        s2 += g * (s1 - s2);
        s3 += g * (s2 - s3);
        sweep -= bodyDecay * sweep;
        s4 += g * (s3 - s4);
        sum += bodyMix * old;
    }
    if (hpOn)
    {
        const double y = hpB0 * (sum - 2.0 * hx1 + hx2) - hpA1 * hy1 - hpA2 * hy2;
        hx2 = hx1;
        hx1 = sum;
        hy2 = hy1;
        hy1 = y;
        sum = y;
    }
    if (shelfOn)
        sum = shelf.process (sum);
    if (sweepGainOn || sweepDepthOn)
    {
        if (updateCounter == 0)
        {
            const double gain = gainDepth * (1.0 - envelope) + baseGain;
            const double s = (1.0 - envelope) * depth;
            const double f = std::clamp (depth >= 0.0 ? (s + 1.0) * f0 : f0 / (1.0 - s), 32.0, 12000.0);
            const double w = std::max (0.0001, width);
            if (gain != sweepFilter.gainDb || f != sweepFilter.frequency || w != sweepFilter.bandwidth)
                sweepFilter.redesign = true;
            sweepFilter.gainDb = gain;
            sweepFilter.frequency = f;
            sweepFilter.bandwidth = w;
            sweepFilter.design (internalRate);
        }
        updateCounter = (updateCounter + 1) % 6;
        envelope -= envelopeDecay * envelope;
        if (retriggersLeft > 0 && envelope < 0.01)
        {
            envelope = 1.0;
            --retriggersLeft;
        }
        sum = sweepFilter.process (sum);
    }

    if (! choked && seconds < holdTime)
        amplitude += (1.0 - amplitude) * 0.1;
    else
        amplitude -= 0.001 * amplitude;
    seconds += streamSeconds;
    double y = std::clamp (sum, -1.0, 1.0) * amplitude;
    if (bitLevels != 0)
        y = std::trunc (y * bitLevels) / bitLevels;
    if (std::abs (y) > 1.0e-4)
    {
        quietStart = false;
        quietTime = 0.0;
    }
    else
        quietTime += streamSeconds;
    return (float) y;
}

void Engine::renderVoice (Voice& v, int n) noexcept
{
    const int key = std::clamp ((int) v.pad, 0, 15);
    const float* p = params.data() + rezuvirPadParams * key;
    const int triggerKey = (int) std::clamp (p[4], 0.0f, 127.0f);
    v.targetLeft = (1.0f - padPan[(size_t) key]) * padGain[(size_t) key] * keyLeft[(size_t) triggerKey];
    v.targetRight = padPan[(size_t) key] * padGain[(size_t) key] * keyRight[(size_t) triggerKey];
    const double pitch = std::pow (2.0, std::clamp ((double) keyTuning[(size_t) triggerKey], -12.0, 12.0) / 12.0);
    if (v.gainLeft < 0.0f)
        v.gainLeft = v.targetLeft;
    if (v.gainRight < 0.0f)
        v.gainRight = v.targetRight;
    const double g = pitch * v.step * v.tune;
    const int chunk = std::clamp ((int) (1000.0 / std::max (g, 0.000001)), 1, 256);
    for (int done = 0; done < n && v.active;)
    {
        const int m = std::min (chunk, n - done);
        const int made = (int) std::ceil (v.phi + m * g);
        // history[0] and [1] are the two newest old samples; the new ones follow.
        for (int i = 0; i < made; ++i)
            v.history[(size_t) i + 2] = v.streamSample();
        double at = v.phi + 1.0;
        for (int j = 0; j < m; ++j)
        {
            const int i = (int) at;
            const float frac = (float) (at - i);
            const float x = v.history[(size_t) i] + frac * (v.history[(size_t) i + 1] - v.history[(size_t) i]);
            mixLeft[(size_t) (done + j)] += v.gainLeft * x;
            mixRight[(size_t) (done + j)] += v.gainRight * x;
            at += g;
            v.gainLeft += (v.targetLeft - v.gainLeft) * 0.001f;
            v.gainRight += (v.targetRight - v.gainRight) * 0.001f;
        }
        v.phi = v.phi + m * g - made;
        if (made >= 2)
        {
            v.history[0] = v.history[(size_t) made];
            v.history[1] = v.history[(size_t) made + 1];
        }
        else if (made == 1)
        {
            v.history[0] = v.history[1];
            v.history[1] = v.history[2];
        }
        done += m;
        if (v.quietTime > (v.quietStart ? 0.5 : 0.025))
            v.end();
    }
}

void Engine::render (float* left, float* right, int n) noexcept
{
    n = std::clamp (n, 0, maxBlock);
    if (! anyActive())
    {
        std::fill (left, left + n, 0.0f);
        std::fill (right, right + n, 0.0f);
        for (auto& b : bands)
            b.clear();
        recovery = { 0.0, 0.0 };
        floorGain = { 1.0, 1.0 };
    }
    else
    {
        std::fill (mixLeft.begin(), mixLeft.begin() + n, 0.0f);
        std::fill (mixRight.begin(), mixRight.begin() + n, 0.0f);
        for (auto& v : voices)
            if (v.active)
                renderVoice (v, n);
        const bool eq = params[707] != 0.0f, limiter = params[716] != 0.0f;
        for (int b = 0; b < 16; ++b)
        {
            auto& band = bands[(size_t) b];
            const double gainDb = (params[(size_t) (708 + b % 8)] - 0.5) * 16.0;
            if (gainDb != band.gainDb)
            {
                band.gainDb = gainDb;
                band.redesign = true;
            }
            band.design (rate);
        }
        const double drive = std::pow (10.0, 1.5 * params[717]);
        const double recoveryStep = (3.0 * params[718] * params[718] + 2.0) / rate;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* mix = ch == 0 ? mixLeft.data() : mixRight.data();
            float* out = ch == 0 ? left : right;
            for (int j = 0; j < n; ++j)
            {
                double x = mix[j];
                if (eq)
                    for (int b = 7; b >= 0; --b)
                    {
                        auto& band = bands[(size_t) (ch * 8 + b)];
                        if (std::abs (x) < 1.0e-9)
                            x = 0.0;
                        x = band.process (x);
                        if (std::abs (x) < 1.0e-9)
                            x = 0.0;
                        band.y1 = x;
                    }
                if (limiter)
                {
                    auto& u = recovery[(size_t) ch];
                    auto& fl = floorGain[(size_t) ch];
                    const double s = x * drive;
                    const double u2 = u * u;
                    double y = (fl + (1.0 - fl) * u2 * u2) * s;
                    if (std::abs (y) > 1.0)
                    {
                        fl = 1.0 / std::abs (s);
                        y = s * fl;
                        u = 0.0;
                    }
                    u = std::min (1.0, u + recoveryStep);
                    x = y;
                }
                out[j] = (float) x;
            }
        }
    }
    const float half = masterTarget * 0.5f;
    for (int j = 0; j < n; ++j)
    {
        left[j] *= outLeft;
        right[j] *= outRight;
        outLeft += (half - outLeft) * 0.005f;
        outRight += (half - outRight) * 0.005f;
    }
}
} // namespace kelv::rezuvir
