// Render-thread side of the VeroWave master effects: tempo delay, chorus and plate reverb, each
// fed by its send bus and adding into the main bus. Their lines were sized with the program.
#include "instruments/verowave/VeroWaveDsp.h"
#include "instruments/verowave/VeroWaveEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::dw
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr float lnThousandth = -6.9077554f;
constexpr int reverbTapBase[14] = { 266, 2974, 1913, 2496, 1690, 187, 1566, 353, 3627, 1728, 3173, 1811, 335, 621 };

/** One-pole coefficient of the reverb's band limits at hz. */
float onePole (double hz, double rate) noexcept
{
    const double b = 2.0 - std::cos (2.0 * pi * hz / rate);
    return (float) (1.0 - (b - std::sqrt (b * b - 1.0)));
}
} // namespace

void Engine::runDelay (int n) noexcept
{
    auto& dl = delay;
    if (dl.lines[0].size() != 65536 || dl.lines[1].size() != 65536)
        return;
    const auto& s = program.settings;
    const float quality = 0.70710677f;
    const Biquad highPass = biquadFor (2, cutoffHz (std::clamp (s.delayLowCut, 0.0f, 1.0f)), quality, sampleRate);
    const Biquad lowPass = biquadFor (1, cutoffHz (std::clamp (s.delayHighCut, 0.0f, 1.0f)), quality, sampleRate);
    const float beats = std::isfinite (s.delayTime) ? std::max (s.delayTime, 0.0f) : 0.0f;
    const float bpm = tempo > 0.0f ? tempo : 120.0f;
    // The line holds 65536 frames: longer times are held just inside it.
    const float targetTime = std::min (std::max (0.001f * sampleRate, sampleRate * 60.0f / bpm * beats), 65534.0f);
    const float targetFeedback = std::clamp (s.delayFeedback, 0.0f, 1.0f);
    const float k = 16.0f / sampleRate;
    float* line[2] = { dl.lines[0].data(), dl.lines[1].data() };
    for (int f = 0; f < n; ++f)
    {
        const float noise = 1.0e-14f * draw();
        const float d = std::clamp (dl.time, 0.0f, 65534.0f);
        const auto i = (std::uint32_t) d;
        const float eta = 1.0f - (d - (float) i);
        float out[2];
        for (int c = 0; c < 2; ++c)
        {
            out[c] = eta * line[c][(dl.write + i) & 0xffff] + line[c][(dl.write + i + 1) & 0xffff] - eta * dl.lastOut[c];
            dl.lastOut[c] = out[c];
        }
        float in[2];
        if (s.delayPingPong)
            in[0] = bus[2][f] + noise + out[1] * dl.feedback, in[1] = noise + out[0] * dl.feedback;
        else
            in[0] = bus[2][f] + noise + out[0] * dl.feedback, in[1] = bus[3][f] + noise + out[1] * dl.feedback;
        for (int c = 0; c < 2; ++c)
        {
            line[c][dl.write] = lowPass.run (highPass.run (in[c], dl.history[c][0]), dl.history[c][1]);
            bus[c][f] += out[c];
        }
        --dl.write;
        dl.time += (targetTime - dl.time) * k + noise;
        dl.feedback += (targetFeedback - dl.feedback) * k + noise;
    }
}

void Engine::runChorus (int n) noexcept
{
    auto& ch = chorus;
    if (ch.lines[0].size() != 16384 || ch.lines[1].size() != 16384)
        return;
    const auto& s = program.settings;
    const float rate = std::clamp (s.chorusRate, 0.0f, 1.0f), depthValue = std::clamp (s.chorusDepth, 0.0f, 1.0f),
                delayValue = std::clamp (s.chorusDelay, 0.0f, 1.0f);
    const float increment = rate * rate * (float) (2.0 * pi) * 20.0f / sampleRate;
    const float depth = sampleRate * 0.001f * depthValue * depthValue * 12.0f;
    const float centre = sampleRate * 0.001f * (0.1f + 47.9f * delayValue * delayValue) + depth;
    const float k = 16.0f / sampleRate;
    float* line[2] = { ch.lines[0].data(), ch.lines[1].data() };
    for (int f = 0; f < n; ++f)
    {
        const float noise = 1.0e-14f * draw();
        const float sweep[2] = { std::sin (ch.phase), std::sin (ch.phase + (float) (pi / 2.0)) };
        float out[2];
        for (int c = 0; c < 2; ++c)
        {
            const float d = std::clamp (ch.time[c], 0.0f, 16382.0f);
            const auto i = (std::uint32_t) d;
            const float eta = 1.0f - (d - (float) i);
            out[c] = eta * line[c][(ch.write + i) & 0x3fff] + line[c][(ch.write + i + 1) & 0x3fff] - eta * ch.lastOut[c];
            ch.lastOut[c] = out[c];
            bus[c][f] += out[c];
        }
        for (int c = 0; c < 2; ++c)
            line[c][ch.write] = out[c] * ch.feedback + bus[4 + c][f] + noise;
        ch.phase += increment;
        if (ch.phase > (float) (2.0 * pi))
            ch.phase = std::fmod (ch.phase - (float) (2.0 * pi), (float) (2.0 * pi));
        ch.write = (ch.write - 1) & 0x3fff;
        for (int c = 0; c < 2; ++c)
            ch.time[c] += (centre + depth * sweep[c] - ch.time[c]) * k + noise;
        ch.feedback += (std::clamp (s.chorusFeedback, 0.0f, 1.0f) - ch.feedback) * k + noise;
    }
}

void Engine::sizeReverb (int rate) noexcept
{
    auto& rv = reverb;
    rv.lastRate = rate;
    for (int i = 0; i < 12; ++i)
    {
        auto& line = rv.lines[i];
        rv.size[i] = std::min ((int) line.size(), std::max (1, (int) ((std::int64_t) rate * reverbLineBase[i] / 20000)) + 1);
        std::fill_n (line.begin(), rv.size[i], 0.0f);
        rv.index[i] = 0;
    }
    rv.preSize = std::min ((int) rv.pre.size(), std::max (1, rate / 4));
    std::fill_n (rv.pre.begin(), rv.preSize, 1.0e-30f);
    rv.preIndex = 0;
}

void Engine::runReverb (int n) noexcept
{
    auto& rv = reverb;
    if (rv.pre.empty())
        return;
    const int rate = std::max (1, (int) sampleRate);
    if (rate != rv.lastRate)
        sizeReverb (rate);
    rv.preLength = 1;

    const auto& s = program.settings;
    const int size = std::clamp ((int) std::trunc (std::clamp (s.reverbSize, 0.0f, 1.0f) * 99.0f + 1.0f), 1, 100);
    const auto scaled = (std::int64_t) rate * (size + 15) / 115;
    int* used = rv.used;
    for (int i = 0; i < 12; ++i)
    {
        used[i] = std::min (std::max (1, (int) (scaled * reverbLineBase[i] / 20000)), rv.size[i]);
        rv.index[i] %= used[i];
    }
    for (int j = 0; j < 14; ++j)
        rv.taps[j] = (int) (scaled * reverbTapBase[j] / 20000);
    if (size != rv.lastSize)
    {
        rv.lastSize = size;
        for (int i = 0; i < 12; ++i)
            std::fill_n (rv.lines[i].begin(), used[i], 0.0f);
    }

    const auto r = (float) rate;
    const float diffusion = std::clamp (s.reverbDiffusion, 0.0f, 1.0f);
    const auto diffusionGain = [&] (float length, float scale) {
        return diffusion > 0.0f ? std::exp ((length / r) * lnThousandth / (scale * diffusion)) : 0.0f;
    };
    const float gIn = diffusionGain ((float) (used[0] + used[1]) * 0.5f, 0.07f);
    const float g1 = diffusionGain ((float) (used[4] + used[8]) * 0.5f, 0.35f);
    const float g2 = diffusionGain ((float) (used[6] + used[10]) * 0.5f, 0.51f);
    const float decay = std::clamp (s.reverbDecay, 0.0f, 1.0f);
    const float seconds = (1.0f + 199.0f * decay * decay) / 10.0f;
    const float u = std::pow (std::exp (((float) (used[5] + used[7] + used[9] + used[11]) / r) * lnThousandth / seconds), 0.25f);
    const float bandIn = onePole (22000.0, sampleRate);
    const float damping = onePole (500.0 + 21600.0 * std::clamp (s.reverbTone, 0.0f, 1.0f), sampleRate);
    const float t = (float) std::tan (pi * 94.5 / sampleRate);
    const float beta = (t - 1.0f) / (t + 1.0f);
    const float ka = u + 0.25f * (1.0f - u), kb = u + 0.7f * (1.0f - u), kc = u + 0.2f * (1.0f - u), kd = u + 0.6f * (1.0f - u),
                ke = u + 0.5f * (1.0f - u);

    const auto at = [&] (int m) -> float& { return rv.lines[m][(size_t) rv.index[m]]; };
    const auto diffuse = [&] (int m, float g, float x) {
        float& cell = at (m);
        const float y = cell - g * x;
        cell = x + g * y;
        return y;
    };
    const auto tap = [&] (int m, int j) {
        int p = rv.index[m] + rv.taps[j] - 1;
        if (p >= used[m])
            p -= used[m];
        if (p < 0 || p >= used[m]) // only at rates far below any device's
            p = ((p % used[m]) + used[m]) % used[m];
        return rv.lines[m][(size_t) p];
    };

    for (int f = 0; f < n; ++f)
    {
        const float x = (bus[6][f] + bus[7][f]) * 0.5f + 1.0e-30f;
        rv.band += bandIn * (x - rv.band);
        const float e = rv.band;
        const float a = beta * (e - rv.hpOut) + rv.hpIn;
        rv.hpIn = e;
        rv.hpOut = a;
        float h = 1.0e-30f + 0.5f * (e - a);
        for (int m = 0; m < 4; ++m)
            h = diffuse (m, gIn, h);
        float& preCell = rv.pre[(size_t) rv.preIndex];
        const float p = preCell;
        preCell = h;

        const float back = u * at (11);
        rv.dampLeft += (p + back - rv.dampLeft) * damping;
        const float leftIn = diffuse (4, g1, rv.dampLeft);
        const float q = at (5);
        at (5) = leftIn;
        at (7) = diffuse (6, g2, u * q);

        const int next7 = rv.index[7] == 0 ? used[7] - 1 : rv.index[7] - 1;
        const float across = u * rv.lines[7][(size_t) next7];
        rv.dampRight += (p + across - rv.dampRight) * damping;
        const float rightIn = diffuse (8, g1, rv.dampRight);
        const float q2 = at (9);
        at (9) = rightIn;
        at (11) = diffuse (10, g2, u * q2);

        bus[0][f] += tap (9, 0) - ka * tap (9, 1) - kb * tap (10, 2) - kc * tap (11, 3) + kd * tap (5, 4) + tap (6, 5) + ke * tap (7, 6);
        bus[1][f] += ka * tap (5, 8) + tap (5, 7) - kb * tap (6, 9) - kc * tap (7, 10) - kd * tap (9, 11) + tap (10, 12) + ke * tap (11, 13);

        for (int m = 0; m < 12; ++m)
            rv.index[m] = rv.index[m] == 0 ? used[m] - 1 : rv.index[m] - 1;
        rv.preIndex = rv.preIndex == 0 ? rv.preLength - 1 : rv.preIndex - 1;
    }
}
} // namespace kelv::dw
