#include "fx/roderizizo/DistortionUnit.h"

#include "fx/dsp/RapidDistTable.h"

#include <algorithm>
#include <cmath>

namespace kelv::roderizizo
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr float tiny = 0x1p-24f;

/** 0..128 to 0..1 along the volume curve; exactly 1 at the top. */
float levelCurve (std::int32_t p) noexcept
{
    if ((float) p / 128.0f == 1.0f)
        return 1.0f;
    return (float) ((std::exp (2.3978953 * p / 128.0) - 1.0) * 0.1);
}

const float* sineTable() noexcept
{
    static const std::vector<float> table = [] {
        std::vector<float> t (65536);
        for (int i = 0; i < 32768; ++i)
        {
            const auto s = (float) std::sin (i * pi / 65536.0);
            t[(size_t) (32768 + i)] = s;
            t[(size_t) (32767 - i)] = -s;
        }
        return t;
    }();
    return table.data();
}

int sineIndex (float v) noexcept
{
    const double scaled = (double) v * 32767.0;
    if (! (std::abs (scaled) < 9.223372e18))
        return 32768;
    const long long index = (long long) scaled + 32768;
    return index <= 0 ? 0 : (int) std::min (index, 65535LL);
}

float sgn (float x) noexcept { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }
double sgnOfSign (double x) noexcept { return std::signbit (x) ? -1.0 : 1.0; }

double shapeCurve (int type, double x, double stepScale, double stepInverse) noexcept
{
    switch (type)
    {
        case 3:
        case 10: return std::tanh (x);
        case 4: return std::exp ((float) std::tanh (x)) - 1.0;
        case 5: return std::tanh ((float) (std::exp (x) - 1.0));
        case 6:
        {
            const double t = (float) std::tanh (x);
            return t * t * t;
        }
        case 7: return sgnOfSign (x) * std::log (std::abs (x) + 1.0);
        case 8: return std::cbrt ((float) std::tanh ((float) (x * x * x)));
        case 9: return sgnOfSign (x) * std::sin ((float) std::sqrt (std::abs (x)));
        case 11: return std::sin (x);
        case 12: return std::nearbyint (x);
        default: // 13
            return sgnOfSign (x) * std::expm1 (std::nearbyint ((float) std::log (std::abs (x) + 1.0) * stepScale) * stepInverse);
    }
}
} // namespace

void DistortionUnit::reserve (int frames)
{
    shaped.resize ((size_t) (2 * frames));
    mixed.resize ((size_t) (2 * frames));
}

void DistortionUnit::configure (int newType, const std::int32_t* words, double rate, int e)
{
    // Back to the template: everything 0 but the sine stage's gains and the post gain, and the
    // noise generator from its seed.
    bias = signOffset = drive = makeup = dryGain = {};
    std::fill (std::begin (s), std::end (s), 0.0f);
    s[0] = s[1] = s[2] = 1.0f;
    for (float* v : { z1, z2, integU, integW, low1, low2, held })
        v[0] = v[1] = 0.0f;
    counter[0] = counter[1] = 0.0;
    postGain = 1.0f;
    lowpassOn = false;
    lowpass[0] = lowpass[1] = {};
    noise.seed (19650218u);
    noiseI1 = noiseI2 = 0.0f;
    biasBeforeShaper = false;

    type = std::clamp (newType, 0, 17);
    osFactor = 1 << std::clamp (e, 0, 4);
    sampleRate = rate;
    smoothK = (float) std::exp (-4.605170185988091 / (15.0 * osFactor * 0.001 * sampleRate));
    std::copy (words, words + 36, params.begin());
    const auto& P = params;
    auto both = [] (SmoothedPair& pair, float value) { pair.target[0] = pair.target[1] = value; };

    // Type 0.
    {
        const float a = (float) P[1] / 10000.0f, b = (float) std::pow (P[2] / 10000.0, 3.0);
        const float K = P[5] >= 1 ? 2500.0f : 25.0f;
        sTarget[0] = b * K + 1.0f;
        sTarget[1] = 1.0f - (float) P[0] / 10000.0f;
        sTarget[2] = (float) std::pow (P[3] / 10000.0, 2.0);
        sTarget[3] = a * a * a;
        corner = (float) P[4] / 10000.0f * 0.7f + 0.2f;
    }
    // Type 1.
    {
        tableDrive = levelCurve (P[16]);
        const float g18 = levelCurve (P[18]), g19 = levelCurve (P[19]);
        tableGain = g18 * g19;
        linearGain = (g18 - g19 * g18) * tableDrive * g18;
        int t = std::min (P[17], 10);
        if (t < 2)
            t = 1;
        table = rapiddistfx::rapidDistTable (P[20] > 0, t);
    }
    // Type 2.
    clipThreshold = (float) P[21] / 128.0f;
    clipKnee = 1.0f - clipThreshold > 0.0f ? 1.0f - clipThreshold : 0x1p-16f;
    postGain = levelCurve (P[22]);

    if (type >= 3 && type <= 13)
        deriveWaveshaper();
    else if (type == 14)
    {
        both (bias, (float) P[8] / 5000.0f - 1.0f);
        both (signOffset, (float) P[7] / 5000.0f - 1.0f);
    }
    else if (type == 15)
    {
        both (bias, (float) P[12] / 5000.0f - 1.0f);
        both (signOffset, (float) P[11] / 5000.0f - 1.0f);
    }
}

void DistortionUnit::deriveWaveshaper()
{
    const auto& P = params;
    const double levelGain = P[25] == 1000 ? 1.0 : (std::exp (1.0986123 * P[25] * 0.001) - 1.0) * 0.5;
    dryGain.target[0] = dryGain.target[1] = (float) (P[26] * 0.001);
    biasBeforeShaper = true;
    double G = 1.0, Z = 1.0;
    switch (type)
    {
        case 3:
        case 4:
        case 5:
        case 10:
        {
            const double p = std::pow (2.0, P[23] * 0.01 - 4.0);
            G = pi * p;
            Z = pi * std::tanh (p);
            break;
        }
        case 6:
        {
            const double p = std::pow (2.0, P[23] * 0.01 - 2.0);
            G = pi * p;
            Z = pi * std::pow (std::tanh (4.0 * p), 3.0);
            break;
        }
        case 7:
        {
            const double p = std::pow (2.0, P[23] * 0.025 - 5.0);
            G = p;
            Z = std::log (p + 1.0) * (P[23] * 0.001 + 1.0);
            break;
        }
        case 8:
        {
            const double p = std::pow (2.0, P[23] * 0.005 - 3.0);
            G = pi * p;
            Z = pi * std::tanh (p);
            break;
        }
        case 9:
        {
            const double q = pi * std::pow (2.0, P[23] * 0.002 - 1.0);
            G = q * q;
            Z = std::sqrt (q);
            break;
        }
        case 11:
        {
            G = pi * std::pow (2.0, 7.0 - 0.007 * P[23]);
            const double lin = std::pow (2.0, P[24] * 0.004);
            Z = lin * G;
            bias.target[0] = bias.target[1] = (float) lin;
            biasBeforeShaper = false;
            break;
        }
        case 12:
            G = std::pow (2.0, 9.0 - 0.007 * P[23]);
            Z = G;
            break;
        default: // 13
        {
            const double Q = 1024.0 * std::pow (2.0, P[24] * 0.02);
            G = Z = Q;
            const double D = std::pow (2.0, 10.0 - 0.007 * P[23]);
            stepScale = (float) (D / std::log (Q + 1.0));
            stepInverse = 1.0f / stepScale;
            biasBeforeShaper = false;
            break;
        }
    }
    makeup.target[0] = makeup.target[1] = (float) ((1.0 - std::abs (P[26] * 0.001)) * levelGain / Z);
    drive.target[0] = drive.target[1] = (float) G;
    if (biasBeforeShaper)
    {
        const double t = P[24] * 0.002;
        const double B = type <= 9 ? 0.75 * t * t : (type == 10 ? G * t * t : t / G);
        bias.target[0] = (float) B;
        bias.target[1] = (float) (t > 0.0 ? B : -B);
        biasBeforeShaper = type != 10;
    }
    if (P[27] != 1100)
    {
        const double rate = sampleRate * osFactor;
        double f = 440.0 * std::pow (2.0, P[27] / 100.0) * 0.03716272234383503;
        f = std::min (f, rate * 0.4999 - (osFactor == 1 ? 45.0 : 0.0));
        const double w = 2.0 * pi * f / rate;
        const double alpha = std::sin (w) * 0.7071067811865475, cw = std::cos (w);
        for (auto& section : lowpass)
        {
            section.b0 = section.b2 = (1.0 - cw) / 2.0 / (1.0 + alpha);
            section.b1 = (1.0 - cw) / (1.0 + alpha);
            section.a1 = -2.0 * cw / (1.0 + alpha);
            section.a2 = (1.0 - alpha) / (1.0 + alpha);
        }
        lowpassOn = true;
    }
}

void DistortionUnit::addBias (float* buffer, int frames) noexcept
{
    if (bias.target[0] == 0.0f && bias.target[1] == 0.0f && bias.current[0] == 0.0f && bias.current[1] == 0.0f)
        return;
    if (type >= 3 && type <= 13 && ! biasBeforeShaper)
        return;
    for (int c = 0; c < 2; ++c)
    {
        float d = bias.current[c] - bias.target[c];
        for (int i = 0; i < frames; ++i)
        {
            d *= smoothK;
            buffer[2 * i + c] += bias.target[c] + d;
        }
        bias.current[c] = bias.target[c] + d;
    }
}

void DistortionUnit::addSignOffset (float* buffer, int frames) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        float d = signOffset.current[c] - signOffset.target[c];
        for (int i = 0; i < frames; ++i)
        {
            d *= smoothK;
            float& x = buffer[2 * i + c];
            x += sgn (x) * (signOffset.target[c] + d);
        }
        signOffset.current[c] = signOffset.target[c] + d;
    }
}

void DistortionUnit::smoothedGain (SmoothedPair& pair, const float* in, float* out, int frames, bool accumulate) noexcept
{
    const bool ramping = std::abs (pair.current[0] - pair.target[0]) >= tiny || std::abs (pair.current[1] - pair.target[1]) >= tiny;
    if (ramping)
    {
        for (int c = 0; c < 2; ++c)
        {
            float d = pair.current[c] - pair.target[c];
            for (int i = 0; i < frames; ++i)
            {
                d *= smoothK;
                const float v = in[2 * i + c] * (pair.target[c] + d);
                out[2 * i + c] = accumulate ? out[2 * i + c] + v : v;
            }
            pair.current[c] = pair.target[c] + d;
        }
        return;
    }
    pair.current[0] = pair.target[0];
    pair.current[1] = pair.target[1];
    if (pair.target[0] == 0.0f && pair.target[1] == 0.0f)
    {
        if (! accumulate)
            std::fill (out, out + 2 * frames, 0.0f);
        return;
    }
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float v = in[2 * i + c] * pair.target[c];
            out[2 * i + c] = accumulate ? out[2 * i + c] + v : v;
        }
}

void DistortionUnit::process (float* input, float* work, int frames) noexcept
{
    if (frames <= 0)
        return;
    switch (type)
    {
        case 0: sineStage (input, work, frames); break;
        case 1: rapidDist (work, frames); break;
        case 2: softClip (work, frames); break;
        case 14: triangleFold (input, work, frames, false); break;
        case 15: triangleFold (input, work, frames, true); break;
        case 16: noiseFuzz (input, work, frames); break;
        case 17: bitCrush (input, work, frames); break;
        default: waveshaper (input, work, frames); break;
    }
}

void DistortionUnit::sineStage (const float* input, float* work, int frames) noexcept
{
    const float* sine = sineTable();
    for (int i = 0; i < frames; ++i)
    {
        for (int k = 0; k < 4; ++k)
            s[k] = 0.00025f * sTarget[k] + 0.99975f * s[k];
        for (int c = 0; c < 2; ++c)
        {
            const float x = input[2 * i + c];
            const float t = s[3] * z2[c] + z1[c];
            z1[c] = t;
            const float e = x - t - z2[c];
            z2[c] = s[3] * e + z2[c];
            integU[c] += 0.25f * integW[c];
            const float y = (s[1] * (e + t) + z2[c]) * s[0] - integU[c] - integW[c];
            integW[c] += 0.25f * y;
            float v = s[2] * (sine[sineIndex (integU[c])] + sine[sineIndex (integW[c])] + sine[sineIndex (y)]);
            v = std::clamp (v, -0.99995f, 0.99995f);
            low1[c] = low1[c] * corner + v * (1.0f - corner);
            low2[c] = low2[c] * corner + low1[c] * (1.0f - corner);
            work[2 * i + c] = low2[c];
        }
    }
}

void DistortionUnit::rapidDist (float* work, int frames) noexcept
{
    for (int i = 0; i < 2 * frames; ++i)
    {
        const double x = work[i];
        double n = std::nearbyint (x * tableDrive * 8191.0);
        if (std::isnan (n))
            n = 0.0;
        double y;
        if (n >= 0.0)
            y = table[(int) std::min (n, 8191.0)];
        else
            y = -table[(int) std::min (-n, 8191.0)];
        work[i] = (float) (y * tableGain / 32768.0 + x * linearGain);
    }
}

void DistortionUnit::softClip (float* work, int frames) noexcept
{
    const double t = clipThreshold, k = clipKnee;
    for (int i = 0; i < 2 * frames; ++i)
    {
        const double x = work[i];
        if (std::abs (x) > t)
            work[i] = (float) (sgnOfSign (x) * (t + k * (1.0 - std::exp ((t - std::abs (x)) / k))));
    }
    if (postGain != 1.0f)
        for (int i = 0; i < 2 * frames; ++i)
            work[i] *= postGain;
}

void DistortionUnit::waveshaper (float* input, float* work, int frames) noexcept
{
    const int n = 2 * frames;
    if ((int) mixed.size() < n)
        reserve (frames);
    smoothedGain (dryGain, input, mixed.data(), frames, false);
    addBias (input, frames);
    smoothedGain (drive, input, input, frames, false);
    for (int i = 0; i < n; ++i)
        shaped[(size_t) i] = (float) shapeCurve (type, input[i], stepScale, stepInverse);
    if (type == 10 || type == 11)
    {
        for (int c = 0; c < 2; ++c)
        {
            float d = bias.current[c] - bias.target[c];
            for (int i = 0; i < frames; ++i)
            {
                d *= smoothK;
                const float b = bias.target[c] + d;
                const float x = input[2 * i + c];
                float& y = shaped[(size_t) (2 * i + c)];
                if (type == 10)
                    y = y * (float) std::tanh (x + b) * (float) std::tanh (x + 2.0f * b);
                else
                    y += x * b;
            }
            bias.current[c] = bias.target[c] + d;
        }
    }
    smoothedGain (makeup, shaped.data(), mixed.data(), frames, true);
    if (lowpassOn)
    {
        for (auto& section : lowpass)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < frames; ++i)
                {
                    const double x = mixed[(size_t) (2 * i + c)];
                    const double y = section.b0 * x + section.b1 * section.x1[c] + section.b2 * section.x2[c] - section.a1 * section.y1[c]
                                     - section.a2 * section.y2[c];
                    section.x2[c] = section.x1[c];
                    section.x1[c] = x;
                    section.y2[c] = section.y1[c];
                    section.y1[c] = y;
                    mixed[(size_t) (2 * i + c)] = (float) y;
                }
            for (double* m : { section.x1, section.x2, section.y1, section.y2 })
                for (int c = 0; c < 2; ++c)
                    if (std::abs (m[c]) < tiny)
                        m[c] = 0.0;
        }
    }
    std::copy (mixed.begin(), mixed.begin() + n, work);
}

void DistortionUnit::triangleFold (float* input, float* work, int frames, bool wrap) noexcept
{
    addBias (input, frames);
    addSignOffset (input, frames);
    const auto& P = params;
    const double g = wrap ? P[10] / 500.0 + 1.0 : P[6] / 500.0 + 1.0;
    const double w = wrap ? P[13] * 0.5 / 10000.0 + 0.5 : P[9] * 0.9 / 10000.0 + 0.1;
    if (g == 0.0 || w == 0.0 || std::abs (w) > 1.0)
    {
        std::fill (work, work + 2 * frames, 0.0f);
        return;
    }
    const double aw = std::abs (w);
    const double off = 2.0 * P[14] / 10000.0 - 1.0 + aw;
    for (int i = 0; i < 2 * frames; ++i)
    {
        double v = input[i] * g;
        if (! wrap)
        {
            double t = std::abs (v) * 0.25 / aw;
            t -= std::floor (t);
            const double s = t < 0.25 ? 4.0 * t : (t >= 0.75 ? (t - 0.75) * 4.0 - 1.0 : 1.0 - (t - 0.25) * 4.0);
            work[i] = (float) ((v < 0.0 ? -s : s) * aw);
            continue;
        }
        if (P[15] == 0)
        {
            if (std::abs (v) > aw)
                v = (v - std::trunc (v / aw) * aw) - off;
        }
        else
        {
            for (int step = 0; step < 8 && std::abs (v) > aw; ++step)
                v = (std::abs (v) - off) * (v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0));
            if (std::abs (v) > aw)
                v = (v > 0.0 ? 1.0 : -1.0) * aw;
        }
        work[i] = (float) v;
    }
}

void DistortionUnit::noiseFuzz (const float* input, float* work, int frames) noexcept
{
    const auto& P = params;
    const double pre = P[28] / 5000.0 + 1.0, thr = P[29] / 10000.0, amt = P[30] / 10000.0, post = P[31] / 5000.0 + 1.0;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    if (P[33] == 1)
    {
        const double f = 20.0 * std::pow (2.0, P[32] / 1000.0);
        const float g = (float) std::tan ((float) (f * pi) / (float) (sampleRate * osFactor));
        a1 = 1.0f / (g * (g + 0.505f) + 1.0f);
        a2 = g * a1;
        a3 = g * a2;
    }
    for (int i = 0; i < frames; ++i)
    {
        double n = 0.0;
        if (P[30] != 0)
        {
            n = (double) noise() * 0x1p-31 - 1.0;
            if (P[33] == 1)
            {
                const float v3 = (float) n - noiseI2;
                const float v1 = a1 * noiseI1 + a2 * v3;
                const float v2 = noiseI2 + a2 * noiseI1 + a3 * v3;
                noiseI1 = 2.0f * v1 - noiseI1;
                noiseI2 = 2.0f * v2 - noiseI2;
                n = v1;
            }
        }
        for (int c = 0; c < 2; ++c)
        {
            const double x = input[2 * i + c];
            double y;
            if (P[30] == 0)
                y = pre * x;
            else
                y = pre * x * amt * n * (std::abs (x) > thr ? (x > 0.0 ? 1.0 : -1.0) : 0.0) + (1.0 - amt) * pre * x;
            y *= post;
            work[2 * i + c] = (float) ((y > 0.0 ? 1.0 : (y < 0.0 ? -1.0 : 0.0)) * std::min (std::abs (y), 1.0));
        }
    }
}

void DistortionUnit::bitCrush (const float* input, float* work, int frames) noexcept
{
    const auto& P = params;
    const double r = std::pow (P[34] / 10000.0, 3.0), q = std::pow (P[35] / 10000.0, 2.0);
    const double levels = std::pow (2.0, (1.0 - std::sqrt (std::sqrt (q))) * 14.0 + 2.0);
    const double rateScale = std::trunc (sampleRate * osFactor) / 44100.0;
    const double k = r * 127.0;
    const double hold = std::max (1.0, rateScale * (k * 0.7435 + 0.0002 * k * k * k - 0.0171 * k * k + 1.0));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
        {
            float x = input[2 * i + c];
            if (r > 0.0)
            {
                counter[c] += 1.0;
                if (counter[c] >= hold)
                {
                    counter[c] -= std::trunc (counter[c] / hold) * hold;
                    held[c] = x;
                }
                else
                    x = held[c];
            }
            if (q > 0.0)
                x = (float) (std::trunc (x * levels) / levels);
            work[2 * i + c] = x;
        }
}
} // namespace kelv::roderizizo
