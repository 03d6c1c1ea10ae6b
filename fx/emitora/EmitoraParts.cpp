#include "fx/emitora/EmitoraParts.h"

#include <algorithm>
#include <cmath>

namespace kelv::emitora
{
namespace
{
constexpr float epsilon = 1.1920929e-7f;
constexpr double pi = 3.141592653589793;

double clampedRate (double rate) noexcept
{
    return std::clamp (rate, 1.0, 192000.0);
}

std::uint32_t nextPowerOfTwo (std::uint64_t n) noexcept
{
    std::uint32_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// The crossfade between two tap sets: turns round at either end.
void stepFade (float& fade, float& direction, float step) noexcept
{
    if (fade == 0.0f)
        direction = step;
    else if (fade == 1.0f)
        direction = -step;
    fade = std::clamp (fade + direction, 0.0f, 1.0f);
}

std::int64_t tapIndex (double samples) noexcept
{
    return (std::int64_t) std::clamp (samples, 0.0, 1920000.0);
}

// Diffusion base times: a geometric series from 0.27 s down, ratio 0.7316156.
constexpr float diffusionTimes[DiffusionBlock::stages] = { 0.270205f,    0.1976862f,   0.14463031f,  0.1058138f,
                                                           0.07741503f,  0.056638043f, 0.04143728f,  0.030316161f,
                                                           0.022179777f, 0.016227072f, 0.011871979f, 0.008685726f,
                                                           0.0063546123f, 0.004649134f, 0.0034013789f, 0.002488502f };
} // namespace

//==============================================================================
void TiltFilter::prepare (double sampleRate) noexcept
{
    fs = clampedRate (sampleRate);
    state = {};
}

void TiltFilter::process (float* left, float* right, int count, float tiltDb) noexcept
{
    const double g = std::pow (10.0, tiltDb / 20.0);
    const double fc = std::min (1000.0 * g, 0.4995 * fs);
    const double t = std::tan (pi * fc / fs);
    const auto a = (float) (t / (1.0 + t));
    const auto gain = (float) g, inverse = (float) (1.0 / g);
    float* channels[] = { left, right };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < count; ++i)
        {
            const float x = channels[c][i];
            const float lp = onePole (state[(size_t) c], a, x);
            channels[c][i] = lp * inverse + (x - lp) * gain;
        }
}

//==============================================================================
void SaturationBlock::prepare (double sampleRate) noexcept
{
    fs = clampedRate (sampleRate);
    k = (float) (44.1 / fs);
    reset();
}

void SaturationBlock::reset() noexcept
{
    mixS = driveS = warmS = cornerS = 0.0f;
    channels = {};
}

void SaturationBlock::process (float* left, float* right, int count, float mix, float driveDb, float warmth) noexcept
{
    const auto driveGain = (float) std::pow (10.0, driveDb / 20.0);
    const float rootWarmth = std::sqrt (std::max (warmth, 0.0f));
    float* io[] = { left, right };
    for (int i = 0; i < count; ++i)
    {
        mixS = k * mix + (1.0f - k) * mixS;
        warmS = k * rootWarmth + (1.0f - k) * warmS;
        const float w = 1.0f - warmS;
        cornerS = (1.0f - k) * cornerS + k * 20.0f * std::exp2 (10.0f * w);
        driveS = k * driveGain + (1.0f - k) * driveS;
        const auto t = (float) std::tan (pi * cornerS / fs);
        const float a = t / (1.0f + t);
        const float threshold = 0.9f * w;
        const float knee = 1.0f - threshold;
        for (int c = 0; c < 2; ++c)
        {
            auto& ch = channels[(size_t) c];
            const float x = io[c][i];
            const float dry = 2.0f * onePole (ch.dryPass, a, x) - x;
            const float xd = x * driveS;
            const float allPass = 2.0f * onePole (ch.drivenPass, a, xd) - xd;
            const float z = std::abs (xd) < epsilon ? (xd < 0.0f ? -epsilon : epsilon) : xd;
            const float ratio = std::tanh (z) / z;
            const float smoothed = onePole (ch.gain2, a, onePole (ch.gain1, a, ratio));
            float wet = smoothed * allPass;
            if (std::abs (wet) > threshold)
                wet = wet > 0.0f ? threshold + knee * std::tanh ((wet - threshold) / knee)
                                 : -threshold + knee * std::tanh ((wet + threshold) / knee);
            io[c][i] = dry * (1.0f - mixS) + wet * mixS;
        }
    }
}

//==============================================================================
void BounceBlock::prepare (double sampleRate)
{
    fs = clampedRate (sampleRate);
    k = (float) (44.1 / fs);
    ramp = (float) (20.0 / fs);
    const auto length = nextPowerOfTwo ((std::uint64_t) (2.0 * fs) + 2);
    mask = length - 1;
    const double e = std::exp (-10.0);
    for (int c = 0; c < 2; ++c)
    {
        auto& ch = channels[(size_t) c];
        ch.line.assign (length, 0.0f);
        for (int j = 0; j < taps; ++j)
        {
            const double p = (2.0 * j + 1.0 + c) / 64.0;
            ch.position[(size_t) j] = p;
            ch.decaying[(size_t) j] = p == 1.0 ? 0.0f : (float) ((std::exp (-10.0 * p) - e) / (1.0 - e));
            ch.rising[(size_t) j] = p == 1.0 ? 1.0f : (float) ((std::exp (-10.0 * (1.0 - p)) - e) / (1.0 - e));
        }
    }
    reset();
}

void BounceBlock::reset() noexcept
{
    mixS = ampS = fade = direction = 0.0f;
    counter = 0;
    for (auto& ch : channels)
    {
        std::fill (ch.line.begin(), ch.line.end(), 0.0f);
        ch.setA = {};
        ch.setB = {};
    }
}

void BounceBlock::process (float* left, float* right, int count, float mix, float amplitudeCurve, float delayCurve) noexcept
{
    float gamma = -10.0f * delayCurve;
    if (std::abs (gamma) < 1e-6f)
        gamma = gamma > 0.0f ? 1e-6f : -1e-6f;
    const double norm = 1.0 / (1.0 - std::exp ((double) gamma));
    std::array<std::array<double, taps>, 2> tapSamples;
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < taps; ++j)
        {
            const double p = channels[(size_t) c].position[(size_t) j];
            const double seconds = p == 1.0 ? 2.0 : 2.0 * (1.0 - std::exp (p * gamma)) * norm;
            tapSamples[(size_t) c][(size_t) j] = seconds * fs;
        }
    float* io[] = { left, right };
    for (int i = 0; i < count; ++i)
    {
        mixS = mixS * (1.0f - k) + mix * k;
        ampS = k * 0.95f * amplitudeCurve + (1.0f - k) * ampS;
        stepFade (fade, direction, ramp);
        const float magnitude = std::abs (ampS);
        for (int c = 0; c < 2; ++c)
        {
            auto& ch = channels[(size_t) c];
            const float x = io[c][i];
            ch.line[counter & mask] = x;
            float sum = 0.0f;
            for (int j = 0; j < taps; ++j)
            {
                if (fade == 1.0f)
                    ch.setA[(size_t) j] = tapIndex (tapSamples[(size_t) c][(size_t) j]);
                if (fade == 0.0f)
                    ch.setB[(size_t) j] = tapIndex (tapSamples[(size_t) c][(size_t) j]);
                const float weight = ampS > 0.0f ? (1.0f - ampS) + ch.rising[(size_t) j] * magnitude
                                                 : (1.0f - magnitude) + ch.decaying[(size_t) j] * magnitude;
                const float a = ch.line[(counter - (std::uint32_t) ch.setA[(size_t) j]) & mask];
                const float b = ch.line[(counter - (std::uint32_t) ch.setB[(size_t) j]) & mask];
                sum += (a * (1.0f - fade) + b * fade) * weight;
            }
            io[c][i] = (1.0f - mixS) * x + sum * mixS;
        }
        ++counter;
    }
}

//==============================================================================
void DiffusionBlock::prepare (double sampleRate)
{
    fs = clampedRate (sampleRate);
    k = (float) (44.1 / fs);
    for (auto& channel : channels)
        for (int n = 0; n < stages; ++n)
        {
            auto& stage = channel[(size_t) n];
            const auto length = nextPowerOfTwo ((std::uint64_t) (10.0 * fs * diffusionTimes[n]) + 4802);
            stage.line.assign (length, 0.0f);
            stage.mask = length - 1;
        }
    reset();
}

void DiffusionBlock::reset() noexcept
{
    depthS = fade = direction = 0.0f;
    random = counter = 0;
    for (auto& channel : channels)
        for (auto& stage : channel)
        {
            std::fill (stage.line.begin(), stage.line.end(), 0.0f);
            stage.lastRead = stage.previousOut = stage.lastNonZero = 0.0f;
            stage.target = stage.tapA = stage.tapB = 0.0;
            stage.count = stage.previousCount = 0;
        }
}

void DiffusionBlock::process (float* left, float* right, int count, float mix, float depth, float delaySeconds) noexcept
{
    const double t = std::clamp ((double) delaySeconds, 0.01, 10.0);
    const double modulation = t * std::max (0.0, 0.025 * (2.0 - t));
    std::array<double, stages> base, scale;
    for (int n = 0; n < stages; ++n)
    {
        base[(size_t) n] = fs * diffusionTimes[n] * t;
        scale[(size_t) n] = fs * diffusionTimes[n] * std::ldexp (1.0, -31) * modulation;
    }
    float* io[] = { left, right };
    for (int i = 0; i < count; ++i)
    {
        depthS = depthS * (1.0f - k) + depth * k;
        const float g = depthS;
        const float sigma = std::sqrt (std::max (0.0f, 1.0f - g * g));
        stepFade (fade, direction, 1.0f / (16.0f + 112.0f * std::clamp (1.0f - 5.0f * g, 0.0f, 1.0f)));
        random = random * 1103515245u + 12345u;
        const auto u = (double) (std::int32_t) random;
        std::array<double, stages> targets;
        for (int n = 0; n < stages; ++n)
            targets[(size_t) n] = base[(size_t) n] + std::clamp (scale[(size_t) n] * u, -4800.0, 4800.0);

        for (int c = 0; c < 2; ++c)
        {
            const float x0 = io[c][i];
            float y = x0;
            for (int n = 0; n < stages; ++n)
            {
                auto& st = channels[(size_t) c][(size_t) n];
                st.line[counter & st.mask] = y * sigma - g * st.lastRead;
                if (st.count < st.previousCount)
                    st.target = targets[(size_t) n];
                if (fade == 1.0f)
                    st.tapA = st.target - 1.0;
                if (fade == 0.0f)
                    st.tapB = st.target - 1.0;
                const float readA = st.line[(counter - (std::uint32_t) tapIndex (st.tapA)) & st.mask];
                const float readB = st.line[(counter - (std::uint32_t) tapIndex (st.tapB)) & st.mask];
                const float out = st.lastRead * sigma + y * g;

                // A new delay is taken only where the output changes sign, at most once per base delay.
                const float reference = (st.previousOut != 0.0f || std::isnan (st.previousOut)) ? st.previousOut : st.lastNonZero;
                const auto oldCount = st.count;
                if (st.lastNonZero * reference >= 0.0f || (double) st.count < base[(size_t) n])
                    ++st.count;
                else
                    st.count = 0;
                st.lastNonZero = reference;
                st.previousOut = out;
                st.previousCount = oldCount;

                st.lastRead = fade * readB + (1.0f - fade) * readA;
                y = out;
            }
            io[c][i] = y * mix + x0 * (1.0f - mix);
        }
        ++counter;
    }
}

//==============================================================================
DelayBlock::DelayBlock()
{
    for (auto& ch : channels)
        ch.line.assign (lineLength, 0.0f);
}

void DelayBlock::prepare (double sampleRate)
{
    fs = clampedRate (sampleRate);
    gainG = (float) (1.0 / (1.0 + 62.831852 / fs));
    poleR = (float) (1.0 - 62.831852 / fs);
    const double t = std::tan (31490.523 / fs);
    lowPassA = (float) (t / (1.0 + t));
    smoothZ = std::exp (-4.0 / fs);
    smoothScale = (1.0 - smoothZ) * fs * 0.001;
    longest = 1 + (std::int64_t) (2.0 * fs);
    for (auto& ch : channels)
        ch.line.assign (lineLength, 0.0f);
    reset();
}

void DelayBlock::reset() noexcept
{
    delaySamples = 0.0;
    counter = 0;
    for (auto& ch : channels)
    {
        std::fill (ch.line.begin(), ch.line.end(), 0.0f);
        ch.previousInput = ch.previousBlocked = ch.lowPass = ch.lastDelayed = 0.0f;
    }
}

void DelayBlock::process (float* left, float* right, int count, float mix, float seconds, float syncedSteps, float feedback,
                          bool sync, double tempo) noexcept
{
    const double ms = sync ? (15000.0 / tempo) * syncedSteps : seconds * 1000.0;
    float* io[] = { left, right };
    constexpr std::uint32_t mask = lineLength - 1;
    for (int i = 0; i < count; ++i)
    {
        delaySamples = smoothScale * ms + delaySamples * smoothZ;
        const auto whole = (std::int64_t) delaySamples;
        const auto i0 = (std::uint32_t) std::clamp<std::int64_t> (whole, 0, longest);
        const auto i1 = (std::uint32_t) std::clamp<std::int64_t> (whole + 1, 0, longest);
        const auto fraction = (float) (delaySamples - std::floor (delaySamples));
        for (int c = 0; c < 2; ++c)
        {
            auto& ch = channels[(size_t) c];
            const float x = io[c][i];
            const float v = x + feedback * ch.lastDelayed;
            const float blocked = (v - ch.previousInput + poleR * ch.previousBlocked) * gainG;
            ch.previousInput = v;
            ch.previousBlocked = blocked;
            ch.line[counter & mask] = onePole (ch.lowPass, lowPassA, blocked);
            const float delayed = ch.line[(counter - i0) & mask] * (1.0f - fraction) + ch.line[(counter - i1) & mask] * fraction;
            ch.lastDelayed = delayed;
            io[c][i] = x * (1.0f - mix) + delayed * mix;
        }
        ++counter;
    }
}
} // namespace kelv::emitora
