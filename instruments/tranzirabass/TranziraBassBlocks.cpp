// The Darazadevo Zide saw table bank, half-band decimator and distortion block.
#include "instruments/tranzirabass/TranziraBassBlocks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::tranzirabass
{
namespace
{
constexpr double quarterOctave = 1.189207115002721; // 2^(1/4)
constexpr int kernelPhases = 16384, kernelTaps = 64;

struct Bank
{
    std::vector<float> storage;
    std::array<std::int32_t, wavetableCount> offsets {}, lengths {};

    Bank()
    {
        std::vector<float> kernel ((size_t) kernelPhases * kernelTaps);
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < kernelPhases; ++i)
        {
            const double a = (double) i / kernelPhases;
            for (int j = 0; j < kernelTaps; ++j)
            {
                const double c = 0.5 - 0.5 * std::cos (2.0 * pi * std::max ((j - a) / 64.0, 0.0));
                const double t = std::max (j - 32 - a, -32.0) * pi / quarterOctave;
                const double sinc = t == 0.0 ? 1.0 : std::sin (t) / t;
                kernel[(size_t) i * kernelTaps + (size_t) j] = (float) (c * c * sinc / quarterOctave);
            }
        }
        const auto valueAt = [&] (const std::vector<double>& points, double x) {
            const int b = (int) points.size();
            const int whole = (int) x;
            const float* k = kernel.data() + (size_t) (int) ((x - whole) * kernelPhases) * kernelTaps;
            double sum = 0.0;
            for (int j = 0; j < kernelTaps; ++j)
                sum += (double) k[j] * points[(size_t) (((whole - 32 + j) % b + b) % b)];
            return sum;
        };
        std::vector<double> points (1024);
        for (int k = 0; k < 1024; ++k)
            points[(size_t) k] = -(2.0 * k / 1024.0 - 1.0);
        std::vector<std::vector<double>> tables;
        tables.push_back (points);
        for (int n = 1; n < wavetableCount; ++n)
        {
            int count = (int) std::lround (1024.0 / std::pow (2.0, n / 4.0));
            if (count < 3)
                count = 2;
            const auto& prev = tables.back();
            std::vector<double> next ((size_t) count);
            for (int j = 0; j < count; ++j)
                next[(size_t) j] = valueAt (prev, (double) j * (double) prev.size() / count);
            tables.push_back (std::move (next));
        }
        size_t total = 0;
        for (const auto& t : tables)
            total += 16 * t.size() + 3;
        storage.resize (total);
        size_t at = 0;
        for (int n = 0; n < wavetableCount; ++n)
        {
            const auto& t = tables[(size_t) n];
            const int length = 16 * (int) t.size();
            float* data = storage.data() + at + 1;
            for (int k = 0; k < length; ++k)
                data[k] = (float) valueAt (t, k / 16.0);
            data[-1] = data[length - 1];
            data[length] = data[0];
            data[length + 1] = data[1];
            offsets[(size_t) n] = (std::int32_t) (at + 1);
            lengths[(size_t) n] = length;
            at += (size_t) length + 3;
        }
    }
};

const Bank& bank()
{
    static const Bank b;
    return b;
}
} // namespace

void buildWavetables() { (void) bank(); }

SawTable sawTable (int index)
{
    const auto& b = bank();
    const auto i = (size_t) std::clamp (index, 0, wavetableCount - 1);
    return { b.storage.data() + b.offsets[i], b.lengths[i] };
}

std::array<Decimator::Section, 6> Decimator::chain (const double (&k)[6]) noexcept
{
    std::array<Section, 6> c {};
    for (size_t i = 0; i < 6; ++i)
        c[i].k = k[i];
    return c;
}

void Decimator::reset() noexcept
{
    a = chain (coefsA);
    b = chain (coefsB);
    previousB = 0.0;
}

float Decimator::process (float x) noexcept
{
    double ya = x, yb = x;
    for (auto& s : a)
        ya = s.run (ya);
    for (auto& s : b)
        yb = s.run (yb);
    const double y = (ya + previousB) * 0.5;
    previousB = yb;
    return (float) y;
}

void OnePole::design (double rate) noexcept
{
    const float t = (float) std::tan (3.14159265358979323846 * frequency / rate);
    if (highPass)
    {
        b0 = 1.0f / (1.0f + t);
        b1 = -b0;
    }
    else
        b0 = b1 = t / (1.0f + t);
    a1 = (1.0f - t) / (1.0f + t);
}

Distortion::Distortion()
{
    const float freq[5] = { 7.2f, 60.0f, 10.0f, 16000.0f, 19475.0f };
    for (size_t i = 0; i < 5; ++i)
    {
        filters[i].frequency = freq[i];
        filters[i].highPass = i < 3;
    }
    prepare (rate);
}

void Distortion::prepare (double oversampledRate) noexcept
{
    rate = oversampledRate;
    for (auto& f : filters)
        f.design (rate);
    slewLimit = (float) (300000.0 / rate);
}

void Distortion::setHighPass (float hz) noexcept
{
    filters[2].frequency = hz;
    filters[2].design (rate);
}

void Distortion::setDriveCutoff (float hz) noexcept
{
    filters[3].frequency = hz;
    filters[3].design (rate);
}

void Distortion::setToneCutoff (float hz) noexcept
{
    filters[4].frequency = hz;
    filters[4].design (rate);
}

float Distortion::process (float x) noexcept
{
    float u = filters[3].process (filters[2].process (filters[1].process (filters[0].process (x * preGain))));
    u = slew + std::clamp (u - slew, -slewLimit, slewLimit);
    u = std::clamp (u, -4.5f, 4.5f);
    slew = u;
    return filters[4].process (std::tanh (u)) * outputGain;
}
} // namespace kelv::tranzirabass
