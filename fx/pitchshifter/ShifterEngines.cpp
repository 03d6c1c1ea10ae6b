#include "fx/pitchshifter/ShifterEngines.h"

#include "fx/core/Biquad.h"
#include "fx/pitchshifter/PitchShifterState.h"

#include <algorithm>
#include <cmath>

namespace kelv::psdr
{
namespace
{
constexpr double pi = 3.14159265358979323846;

int wrap (int i, int n) noexcept
{
    i %= n;
    return i < 0 ? i + n : i;
}

/** Four-point third-order Lagrange read of a ring. */
float lagrange (const std::vector<float>& ring, double position) noexcept
{
    const int n = (int) ring.size(), i = (int) std::floor (position);
    const float f = (float) (position - i);
    const float ym = ring[(size_t) wrap (i - 1, n)], y0 = ring[(size_t) wrap (i, n)], y1 = ring[(size_t) wrap (i + 1, n)],
                y2 = ring[(size_t) wrap (i + 2, n)];
    const float c1 = y1 - ym / 3.0f - y0 / 2.0f - y2 / 6.0f, c2 = (ym + y1) / 2.0f - y0, c3 = (y2 - ym) / 6.0f + (y0 - y1) / 2.0f;
    return ((c3 * f + c2) * f + c1) * f + y0;
}

struct HighPassRow
{
    int rate;
    double c[3][5];
};
constexpr HighPassRow echoHighPass[] = {
    { 22050, { { 0.954938769, -1.90853119, 0.953593135, -1.95414507, 0.954938769 }, { 1, -2.00053906, 1.0005399, -1.98174024, 0.982545078 }, { 1, -1.0008707, 0, -0.971903205, 0 } } },
    { 44100, { { 0.977210402, -1.95384634, 0.976636827, -1.97700965, 0.977210343 }, { 1, -2.00154066, 1.00154161, -1.99103129, 0.991233408 }, { 1, -0.99904716, 0, -0.985852957, 0 } } },
    { 48000, { { 0.97904253, -1.95750952, 0.978467882, -1.97887301, 0.97904259 }, { 1, -2.00154066, 1.00154161, -1.99177217, 0.991942763 }, { 1, -0.99904716, 0, -0.986994863, 0 } } },
    { 88200, { { 0.988539636, -1.97649813, 0.987959385, -1.98848975, 0.988540173 }, { 1, -2.00154066, 1.00154161, -1.99555647, 0.995607078 }, { 1, -0.99904716, 0, -0.992900789, 0 } } },
    { 96000, { { 0.989465833, -1.97835004, 0.988885105, -1.98942316, 0.989465833 }, { 1, -2.00154066, 1.00154161, -1.99592042, 0.995963156 }, { 1, -0.99904716, 0, -0.993476391, 0 } } },
    { 192000, { { 0.994718969, -1.98885322, 0.994135141, -1.99463773, 0.994648457 }, { 1, -2.00154066, 1.00154161, -1.99795806, 0.997968853 }, { 1, -0.99904716, 0, -0.996814191, 0 } } },
};

float transposed (const double* c, float x, float* z) noexcept
{
    const float y = (float) (c[0] * x + z[0]);
    z[0] = (float) (c[1] * x - c[3] * y + z[1]);
    z[1] = (float) (c[2] * x - c[4] * y);
    return y;
}
} // namespace

//==============================================================================
GrainVoices::GrainVoices()
{
    for (int i = 0; i < 1024; ++i)
    {
        const double s = std::sin (pi * i / 1023.0);
        window[(size_t) i] = (float) (s * s);
    }
}

void GrainVoices::clear() noexcept
{
    for (auto& g : slots)
        g = {};
}

bool GrainVoices::start (double position, double step, int length) noexcept
{
    for (auto& g : slots)
        if (! g.active)
        {
            g = { true, length, length, position, step };
            return true;
        }
    return false;
}

void GrainVoices::sum (const std::vector<float>& sourceL, const std::vector<float>& sourceR, float& outL, float& outR) noexcept
{
    const double n = (double) sourceL.size();
    for (auto& g : slots)
    {
        if (! g.active)
            continue;
        const float u = (1.0f - (float) g.remaining / (float) std::max (1, g.length)) * 1023.0f;
        const int k = std::clamp ((int) u, 0, 1023);
        const float w = k >= 1023 ? window[1023] : window[(size_t) k] + (window[(size_t) k + 1] - window[(size_t) k]) * (u - (float) k);
        outL += w * lagrange (sourceL, g.position);
        outR += w * lagrange (sourceR, g.position);
        g.position += g.step;
        if (g.position >= n)
            g.position -= n;
        if (g.remaining-- <= 1)
            g.active = false;
    }
}

SoftClipper::SoftClipper()
{
    for (int i = 0; i < 1001; ++i)
        table[(size_t) i] = tanhf ((float) i * 0.01f - 5.0f);
}

float SoftClipper::operator() (float o) const noexcept
{
    const float k = std::clamp (o * 100.2f + 500.0f, 0.0f, 999.0f);
    const int j = (int) k;
    return table[(size_t) j] * (1.0f - (k - (float) j)) + table[(size_t) j + 1] * (k - (float) j);
}

//==============================================================================
void EchoSection::prepare (double sampleRate)
{
    rate = sampleRate;
    length = std::max (2, (int) (rate * 4.01));
    lineL.assign ((size_t) length, 0.0f);
    lineR.assign ((size_t) length, 0.0f);
    write = 0;
    minDelay = rate * 0.001;
    maxDelay = length - 1;
    smoothed = 0.1 * rate;
    const int rounded = (int) std::lround (rate);
    const HighPassRow* row = &echoHighPass[1];
    for (const auto& r : echoHighPass)
        if (r.rate == rounded)
            row = &r;
    std::copy (&row->c[0][0], &row->c[0][0] + 15, &coefficients[0][0]);
    reset();
}

void EchoSection::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    feedbackOut[0] = feedbackOut[1] = 0.0f;
    readL = readR = 0.0f;
    std::fill (&states[0][0][0], &states[0][0][0] + 12, 0.0f);
}

void EchoSection::read (int mode, double goal) noexcept
{
    if (mode == off)
        return;
    smoothed += (goal - smoothed) * 4.41 / rate;
    const int U = (int) std::floor (smoothed);
    const float frac = (float) (smoothed - U);
    const int j = wrap (write - U, length), j1 = wrap (j - 1, length);
    readL = lineL[(size_t) j1] * frac + lineL[(size_t) j] * (1.0f - frac);
    readR = lineR[(size_t) j1] * frac + lineR[(size_t) j] * (1.0f - frac);
}

void EchoSection::write_ (int mode, float feedback, float outL, float outR, float rawL, float rawR) noexcept
{
    if (mode == off)
        return;
    float hp[2] = { mode == pre ? outL : readL, mode == pre ? outR : readR };
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int sec = 0; sec < 3; ++sec)
            hp[ch] = transposed (coefficients[sec], hp[ch], states[ch][sec]);
        feedbackOut[ch] = feedback * hp[ch];
    }
    lineL[(size_t) write] = mode == post ? outL : (mode == pre ? feedbackOut[0] + rawL : feedbackOut[0] + outL);
    lineR[(size_t) write] = mode == post ? outR : (mode == pre ? feedbackOut[1] + rawR : feedbackOut[1] + outR);
    if (++write == length)
        write = 0;
}

//==============================================================================
void DetectorEngine::prepare (double sampleRate)
{
    rate = sampleRate;
    s = {};
    s.delayTarget = 0.1 * rate;
    formantSemitones = 0.0;
    formantRatio = 1.0;
    channel = pitchMode = 1;
    window = std::min (8915, (int) (rate * 0.04643991));
    ringLength = std::max (1, (int) (window * 1.2));
    const int rounded = (int) std::lround (rate);
    const double design = (rounded == 22050 || rounded == 48000 || rounded == 88200 || rounded == 96000 || rounded == 192000) ? rounded : 44100.0;
    const auto c = dsp::highPass (50.0, 1.0 / std::sqrt (2.0), design);
    hb0 = c.b0, hb1 = c.b1, hb2 = c.b2, ha1 = c.a1, ha2 = c.a2;
    hz1 = hz2 = 0.0f;
    prevSign = zeroCrossRate = 0.0f;
    voicing = 1.0f;
    for (auto& r : rings)
        r.assign ((size_t) (int) (8916 * 1.2), 0.0f);
    ringPosition = 0;
    const int sourceLength = std::max (4, (int) (rate * 0.09070294));
    sourceL.assign ((size_t) sourceLength, 0.0f);
    sourceR.assign ((size_t) sourceLength, 0.0f);
    sourceWrite = 0;
    detectorBuffer.assign (8916, 0.0f);
    detectorWindow.assign (8916, 0.0f);
    for (int i = 0; i < window; ++i)
    {
        const double v = std::sin (pi * i / std::max (1, window - 1));
        detectorWindow[(size_t) i] = (float) (v * v);
    }
    detectorIndex = 0;
    const int N = rate < 90000.0 ? 4096 : 8192;
    if (fft == nullptr || fft->size != N)
        fft = std::make_unique<convolver::Fft> (N);
    spectrum.assign ((size_t) N, {});
    magnitudes.assign ((size_t) N, 0.0f);
    detected = smoothed = 60.0;
    lastFirstPeak = 0.0;
    b60 = (int) (N * 60.0 / rate);
    b1500 = (int) (N * 1500.0 / rate);
    alpha = rate * 1.1337868e-7;
    analysisCountdown = 500;
    markPosition = 0;
    period = 500;
    synthesisCountdown = 600;
    grains.clear();
    echo.prepare (rate);
}

void DetectorEngine::reset() noexcept
{
    std::fill (sourceL.begin(), sourceL.end(), 0.0f);
    std::fill (sourceR.begin(), sourceR.end(), 0.0f);
    for (auto& r : rings)
        std::fill (r.begin(), r.end(), 0.0f);
    std::fill (detectorBuffer.begin(), detectorBuffer.end(), 0.0f);
    hz1 = hz2 = 0.0f;
    echo.reset();
    grains.clear();
}

void DetectorEngine::setParameter (int index, double value) noexcept
{
    switch (index)
    {
        case 0: s.pitchSemitones = value, s.pitchRatio = std::pow (2.0, value / 12.0); break;
        case 1: formantSemitones = value, formantRatio = std::pow (2.0, value / 12.0); break;
        case 2: channel = (int) std::round (value); break;
        case 3: s.mix = value; break;
        case 4: s.delayTarget = std::max (std::min (echo.maxDelay, value * rate * 0.001), echo.minDelay); break;
        case 5: s.feedback = value; break;
        case 6: s.delayMode = (int) std::round (value); break;
        case 7: s.tempo = value; break;
        case 8: s.delayTarget = std::max (std::min (echo.maxDelay, value * rate * (15.0 / s.tempo)), 1.0); break;
        case 9:
        {
            window = std::clamp ((int) ((float) value * (float) rate * 2.2675737e-5f), 2, 8915);
            std::fill (detectorBuffer.begin(), detectorBuffer.end(), 0.0f);
            detectorIndex = 0;
            ringLength = std::max (1, (int) (window * 1.2));
            for (auto& r : rings)
                std::fill (r.begin(), r.end(), 0.0f);
            ringPosition = 0;
            std::fill (detectorWindow.begin(), detectorWindow.end(), 0.0f);
            for (int i = 0; i < window; ++i)
            {
                const double v = std::sin (pi * i / (window - 1));
                detectorWindow[(size_t) i] = (float) (v * v);
            }
            break;
        }
        case 10: pitchMode = (int) std::round (value); break;
        default: break;
    }
}

void DetectorEngine::detect() noexcept
{
    const int N = fft->size;
    for (int k = 0; k < N; ++k)
        spectrum[(size_t) k] = { k < std::min (N, window) ? (double) detectorBuffer[(size_t) k] : 0.0, 0.0 };
    fft->transform (spectrum.data(), false);
    for (int k = 0; k < N; ++k)
    {
        const auto v = spectrum[(size_t) k] / (double) N;
        magnitudes[(size_t) k] = (float) std::pow (v.real() * v.real() + v.imag() * v.imag(), 0.1);
    }
    const float* S = magnitudes.data();
    double positions[100], heights[100];
    int count = 0;
    for (int d = std::max (1, b60); d < b1500 && d + 1 < N && count < 100; ++d)
        if (S[d - 1] < S[d] && S[d + 1] < S[d])
        {
            const double m = (S[d - 1] + S[d + 1] - 2.0 * S[d]) / 2.0, slope = S[d + 1] - S[d - 1];
            heights[count] = S[d] - (0.0625 / m) * slope * slope;
            positions[count] = d - (0.5 / m) * slope * 0.5;
            ++count;
        }
    if (count >= 1)
        lastFirstPeak = positions[0];
    double chosen = lastFirstPeak;
    if (count >= 2)
    {
        int e = 0;
        for (int i = 0; i < count; ++i)
            if (heights[i] >= heights[e])
                e = i;
        const int candidates = std::min (count, 2 * e);
        float best = -9e-10f;
        for (int c = 0; c < candidates; ++c)
        {
            const double h = positions[c];
            float score = 0.0f;
            for (int k = (int) (h / 4.0); k < N / 4; ++k)
            {
                const double x = (k - h) / (2.0 * h);
                score += (float) (std::cos (2.0 * pi * k / h) * S[k] * std::exp (-x * x));
            }
            if (score >= best)
            {
                best = score;
                chosen = h;
            }
        }
    }
    detected = chosen * rate / N;
}

void DetectorEngine::process (const float* in, float* out, int n) noexcept
{
    static constexpr double markTimes[3] = { 0.0076445, 0.00382225, 0.001911125 };
    for (int f = 0; f < n; ++f)
    {
        const float xL = in[2 * f], xR = in[2 * f + 1];
        echo.read (s.delayMode, s.delayMode == EchoSection::noShift ? s.delayTarget : std::max (s.delayTarget - ringLength, 1.0));
        float sL = xL, sR = xR;
        if (s.delayMode == EchoSection::pre)
            sL = echo.readL, sR = echo.readR;
        else if (s.delayMode == EchoSection::post)
            sL += echo.feedbackOut[0], sR += echo.feedbackOut[1];

        const float a = channel == 1 ? sL : (channel == 2 ? sR : (sL + sR) / 2.0f);
        const float y = (float) (hb0 * a + hz1);
        hz1 = (float) (hb1 * a + hz2 - ha1 * y);
        hz2 = (float) (hb2 * a - ha2 * y);
        const float sign = y >= 0.0f ? 1.0f : -1.0f;
        zeroCrossRate = zeroCrossRate * (float) (42115.5 / rate) + std::abs (sign - prevSign) * 0.05f;
        prevSign = sign;
        const float step = (float) (66.66667 / rate);
        voicing = zeroCrossRate <= 0.6f ? std::min (voicing + step, 1.0f) : std::max (voicing - step, 0.0f);
        const float now[6] = { sL * voicing, sL * (1.0f - voicing), sR * voicing, sR * (1.0f - voicing), xL, xR };

        // Each ring delays by exactly ringLength frames, the latency the effect reports.
        float delayed[6];
        for (int r = 0; r < 6; ++r)
        {
            delayed[r] = rings[(size_t) r][(size_t) ringPosition];
            rings[(size_t) r][(size_t) ringPosition] = now[r];
        }
        if (++ringPosition >= ringLength)
            ringPosition = 0;

        const int sourceLength = (int) sourceL.size();
        sourceL[(size_t) sourceWrite] = delayed[0];
        sourceR[(size_t) sourceWrite] = delayed[2];
        if (++sourceWrite == sourceLength)
            sourceWrite = 0;

        const float feed = channel == 1 ? now[0] : (channel == 2 ? now[2] : (now[0] + now[2]) / 2.0f);
        detectorBuffer[(size_t) detectorIndex] = feed * detectorWindow[(size_t) detectorIndex];
        if (detectorIndex >= window - 1)
        {
            detectorIndex = 0;
            detect();
        }
        else
            ++detectorIndex;

        smoothed = std::clamp (detected * alpha + smoothed * (1.0 - alpha), 60.0, 1500.0);
        if (analysisCountdown-- <= 1)
        {
            markPosition = wrap (sourceWrite - period, sourceLength);
            period = std::max (1, (int) (rate / smoothed));
            analysisCountdown = period;
        }
        if (synthesisCountdown-- <= 1)
        {
            synthesisCountdown = pitchMode <= 1 ? (int) (period / s.pitchRatio) : (int) (markTimes[std::clamp (pitchMode, 2, 4) - 2] / s.pitchRatio * rate);
            grains.start (markPosition, formantRatio, std::max (1, (int) (2.0 * period / formantRatio)));
        }

        float gL = 0.0f, gR = 0.0f;
        grains.sum (sourceL, sourceR, gL, gR);
        const float oL = clipper (delayed[1] + gL), oR = clipper (delayed[3] + gR);
        echo.write_ (s.delayMode, (float) s.feedback, oL, oR, xL, xR);
        const float wetL = s.delayMode == EchoSection::noShift ? oL + echo.readL : oL;
        const float wetR = s.delayMode == EchoSection::noShift ? oR + echo.readR : oR;
        const float mix = (float) s.mix;
        out[2 * f] = delayed[4] * (1.0f - mix) + wetL * mix;
        out[2 * f + 1] = delayed[5] * (1.0f - mix) + wetR * mix;
    }
}

//==============================================================================
void GranularEngine::prepare (double sampleRate)
{
    rate = sampleRate;
    const int length = std::max (1, (int) (rate * 0.2));
    sourceL.assign ((size_t) length, 0.0f);
    sourceR.assign ((size_t) length, 0.0f);
    sourceWrite = 0;
    previousL = previousR = 0.0f;
    countdown = 0;
    lastInterval = 0;
    J = rate * 0.04535147;
    grains.clear();
    echo.prepare (rate);
    s.delayTarget = std::clamp (s.delayTarget, 0.0, echo.maxDelay);
}

void GranularEngine::reset() noexcept
{
    std::fill (sourceL.begin(), sourceL.end(), 0.0f);
    std::fill (sourceR.begin(), sourceR.end(), 0.0f);
    echo.reset();
    grains.clear();
}

std::uint32_t GranularEngine::nextDraw() noexcept
{
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7fff;
}

void GranularEngine::process (const float* in, float* out, int n) noexcept
{
    const int length = (int) sourceL.size();
    const double r = s.pitchRatio, g = std::min (2.0 - r, 1.0);
    for (int f = 0; f < n; ++f)
    {
        const float xL = in[2 * f], xR = in[2 * f + 1];
        echo.read (s.delayMode, s.delayTarget);
        float sL = xL, sR = xR;
        if (s.delayMode == EchoSection::pre)
            sL = echo.readL, sR = echo.readR;
        else if (s.delayMode == EchoSection::post)
            sL += echo.feedbackOut[0], sR += echo.feedbackOut[1];

        sourceL[(size_t) sourceWrite] = (float) (((1.0 - g) * previousL + (1.0 + g) * sL) / 2.0);
        sourceR[(size_t) sourceWrite] = (float) (((1.0 - g) * previousR + (1.0 + g) * sR) / 2.0);
        previousL = sL;
        previousR = sR;
        if (++sourceWrite == length)
            sourceWrite = 0;

        if (countdown > 1)
            --countdown;
        else
        {
            const double q = nextDraw();
            lastInterval = countdown = (int) (duration / density + 0.5) + (int) (jitter * J * q / 32767.0);
            const double q2 = nextDraw();
            double position = sourceWrite - 5.0;
            if (r > 1.0)
                position -= (int) ((r - 1.0) * duration);
            position -= random * J * q2 / 32767.0;
            position = std::fmod (position, (double) length);
            if (position < 0.0)
                position += length;
            grains.start (position, r, std::max (1, duration));
        }

        float gL = 0.0f, gR = 0.0f;
        grains.sum (sourceL, sourceR, gL, gR);
        const float oL = clipper (gL), oR = clipper (gR);
        echo.write_ (s.delayMode, (float) s.feedback, oL, oR, xL, xR);
        const float wetL = s.delayMode == EchoSection::noShift ? oL + echo.readL : oL;
        const float wetR = s.delayMode == EchoSection::noShift ? oR + echo.readR : oR;
        const float mix = (float) s.mix;
        out[2 * f] = xL * (1.0f - mix) + wetL * mix;
        out[2 * f + 1] = xR * (1.0f - mix) + wetR * mix;
    }
}
} // namespace kelv::psdr
