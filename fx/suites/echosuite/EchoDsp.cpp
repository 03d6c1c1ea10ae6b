#include "fx/suites/echosuite/EchoDsp.h"

#include <algorithm>
#include <cmath>

namespace kelv::echosuite
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr float hilbertCoefficients[2][4] = { { 0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f },
                                              { 0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f } };
constexpr double butterworthDivisors[4] = { 1.01959116, 1.20268978, 1.79995244, 5.1258309 };

double frac (double u) noexcept { return u - std::floor (u); }
} // namespace

void EchoLine::size (int n)
{
    int length = 16;
    while (length < n)
        length <<= 1;
    buffer.assign ((std::size_t) length, 0.0f);
    mask = length - 1;
    writeIndex = 0;
}

void EchoLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

float EchoLine::read (double d, std::int32_t w) const noexcept
{
    const int n = (int) d;
    const float f = (float) (d - n);
    const float xm1 = buffer[(std::size_t) ((w - n + 1) & mask)];
    const float x0 = buffer[(std::size_t) ((w - n) & mask)];
    const float x1 = buffer[(std::size_t) ((w - n - 1) & mask)];
    const float x2 = buffer[(std::size_t) ((w - n - 2) & mask)];
    return x0 + f * (0.5f * (x1 - xm1) + f * (xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2 + f * (0.5f * (x2 - xm1) + 1.5f * (x0 - x1))));
}

void ButterworthLowpass8::clear() noexcept
{
    for (auto& s : sections)
        s.s1[0] = s.s1[1] = s.s2[0] = s.s2[1] = 0.0;
}

int designLowpass8 (ButterworthLowpass8& filter, double cutoffHz, double sampleRate) noexcept
{
    const double fc = std::clamp (cutoffHz, 20.0, std::max (20.0, 0.45 * sampleRate));
    if (std::abs (fc - filter.lastCutoff) < 0.5)
        return 0;
    filter.lastCutoff = fc;
    const double w = 2.0 * pi * fc / sampleRate, cw = std::cos (w), sw = std::sin (w);
    for (int i = 0; i < 4; ++i)
    {
        auto& s = filter.sections[i];
        const double alpha = sw / butterworthDivisors[i];
        s.b0 = s.b2 = (1.0 - cw) / 2.0 / (1.0 + alpha);
        s.b1 = (1.0 - cw) / (1.0 + alpha);
        s.a1 = -2.0 * cw / (1.0 + alpha);
        s.a2 = (1.0 - alpha) / (1.0 + alpha);
    }
    return 0;
}

float processLowpass8 (ButterworthLowpass8& filter, float x, int channel) noexcept
{
    double v = x;
    for (auto& s : filter.sections)
    {
        const double y = s.b0 * v + s.s1[channel];
        s.s1[channel] = s.b1 * v - s.a1 * y + s.s2[channel];
        s.s2[channel] = s.b2 * v - s.a2 * y;
        v = y;
    }
    return (float) v;
}

float allpassStep (EchoLine& line, float x, double delaySamples, float gain) noexcept
{
    if (line.empty())
        return x * -gain;
    const float d = line.read (std::clamp (delaySamples, 2.0, (double) line.mask - 4.0), line.writeIndex);
    const float v = x + gain * d;
    line.write (v);
    return d - gain * v;
}

float pitchShiftStep (PitchShiftLine& shifter, float x, double ratio) noexcept
{
    if (shifter.line.empty())
        return 0.0f;
    auto& line = shifter.line;
    line.write (x);
    shifter.phase = frac (shifter.phase + (1.0 - ratio) / shifter.window);
    const double phaseB = frac (shifter.phase + 0.5);
    const double top = (double) line.mask - 4.0;
    const float a = line.read (std::clamp (shifter.phase * shifter.window + 3.0, 2.0, top), line.writeIndex);
    const float b = line.read (std::clamp (phaseB * shifter.window + 3.0, 2.0, top), line.writeIndex);
    const double sa = std::sin (pi * shifter.phase), sb = std::sin (pi * phaseB);
    return (float) (sa * sa * a + sb * sb * b);
}

void HilbertShifter::clear() noexcept
{
    *this = HilbertShifter {};
}

float hilbertShiftStep (HilbertShifter& h, float x, double shiftHz, double sampleRate, float* upper, float* lower) noexcept
{
    float out[2];
    for (int chain = 0; chain < 2; ++chain)
    {
        float v = x;
        for (int s = 0; s < 4; ++s)
        {
            const float y = hilbertCoefficients[chain][s] * (v + h.y2[chain][s]) - h.x2[chain][s];
            h.x2[chain][s] = h.x1[chain][s];
            h.x1[chain][s] = v;
            h.y2[chain][s] = h.y1[chain][s];
            h.y1[chain][s] = y;
            v = y;
        }
        out[chain] = v;
    }
    const float a = h.delayedFirst;
    h.delayedFirst = out[0];
    const float b = out[1];
    const auto c = (float) std::cos (2.0 * pi * h.phase), s = (float) std::sin (2.0 * pi * h.phase);
    const float up = c * a + s * b, down = c * a - s * b;
    h.phase = frac (h.phase + shiftHz / sampleRate);
    if (upper != nullptr)
        *upper = up;
    if (lower != nullptr)
        *lower = down;
    return up;
}

void SaturationStage::setShaper (const SaturationRecord& r, double in, double out) noexcept
{
    record = &r;
    inGain = in;
    outGain = out;
    const double base = std::pow (std::abs (r.bias), r.exponent) + 1.0;
    valueAtBias = r.bias / std::pow (base, 1.0 / r.exponent);
    slopeAtBias = std::pow (base, -1.0 / r.exponent - 1.0);
}

float saturate (const SaturationStage& stage, float x, double* envelope) noexcept
{
    if (stage.record == nullptr)
        return x;
    const auto& r = *stage.record;
    if (r.kind != 0)
    {
        double& e = *envelope;
        const double level = std::abs ((double) x);
        e += (level - e) * (level > e ? stage.attackCoef : stage.releaseCoef);
        const double over = 20.0 * std::log10 (std::max (e, 1e-9)) - stage.thresholdDb;
        const double slope = 1.0 - 1.0 / std::max (r.ratio, 1.0);
        const double reduction = over < -3.0 ? 0.0 : (over <= 3.0 ? slope * (over + 3.0) * (over + 3.0) / 12.0 : slope * over);
        return (float) (x * std::pow (10.0, (stage.makeupDb - reduction) / 20.0));
    }
    const double a = x * stage.inGain + r.bias;
    const double y = a / std::pow (std::pow (std::abs (a), r.exponent) + 1.0, 1.0 / r.exponent);
    return (float) ((y - stage.valueAtBias) / stage.slopeAtBias * stage.outGain / stage.inGain);
}

double xorshiftNext (std::uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state * (1.0 / 2147483648.0) - 1.0;
}

float SmoothRandom::advance (double rateHz, double sampleRate) noexcept
{
    phase += rateHz / sampleRate;
    if (phase >= 1.0)
    {
        phase = frac (phase);
        current = next;
        next = (float) xorshiftNext (state);
    }
    const auto blend = (float) (0.5 - 0.5 * std::cos (pi * phase));
    return 2.1f * (current + blend * (next - current));
}
} // namespace kelv::echosuite
