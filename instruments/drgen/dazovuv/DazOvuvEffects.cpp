#include "instruments/drgen/dazovuv/DazOvuvEffects.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;

float flush (float v, float floor = 1.0e-9f) noexcept { return std::abs (v) < floor ? 0.0f : v; }
} // namespace

void DazOvuvShelfEq::setSampleRate (float rate) noexcept
{
    sampleRate = rate;
    const double gain = 5.0, frequency = 12000.0, bandwidth = 0.99;
    const double A = std::pow (10.0, gain / 20.0), rootA = std::sqrt (A);
    const double w = std::clamp (2.0 * pi * frequency / sampleRate, 0.0, 3.0);
    const double s = std::sin (w), c = std::cos (w);
    const double alpha = s * std::sinh (0.3465736 * bandwidth * w / s);
    const double a0 = (A + 1) - (A - 1) * c + 2 * rootA * alpha;
    b0 = flush ((float) (A * ((A + 1) + (A - 1) * c + 2 * rootA * alpha) / a0));
    b1 = flush ((float) (-2 * A * ((A - 1) + (A + 1) * c) / a0));
    b2 = flush ((float) (A * ((A + 1) + (A - 1) * c - 2 * rootA * alpha) / a0));
    a1 = flush ((float) (2 * ((A - 1) - (A + 1) * c) / a0));
    a2 = flush ((float) (((A + 1) - (A - 1) * c - 2 * rootA * alpha) / a0));
    reset();
}

void DazOvuvShelfEq::reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

float DazOvuvShelfEq::process (float x) noexcept
{
    const float y = flush (b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = flush (x);
    y2 = y1;
    y1 = y;
    return y;
}

void DazOvuvSection::set (double f, double r) noexcept
{
    f = std::clamp (f, 10.0, 0.47619049781574513 * r);
    if (f == frequency && r == rate)
        return;
    frequency = f;
    rate = r;
    const double w = (float) (2.0 * pi * f / r);
    const double s = std::sin (w), c = std::cos (w), h = 1.0;
    b0 = flush ((float) ((highPass ? 1.0 + c : 1.0 - c) / (s / h + 2.0)));
    a1 = flush ((float) (-2.0 * h * c / (h + s)));
    a2 = flush ((float) ((h - s) / (h + s)));
}

float DazOvuvSection::process (float x) noexcept
{
    const float y = flush (b0 * (x + (highPass ? -2.0f : 2.0f) * x1 + x2) - a1 * y1 - a2 * y2);
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void DazOvuvDelayLine::Page::push (float v, double t) noexcept
{
    if (begin + count < (int) samples.size())
    {
        samples[(size_t) (begin + count)] = { v, t };
        ++count;
    }
}

void DazOvuvDelayLine::init (int length, double start)
{
    size = length < 5 ? 4 : length;
    for (auto& page : pages)
    {
        page.samples.assign ((size_t) size + 256 + 3, Stamped {});
        page.empty();
    }
    speed = targetSpeed = 1.0 / (((1.0 - 2.0 / size) * 0.5 + 2.0 / size) * size);
    startTime = start;
    writeTime = start;
    phase = 0.0;
    phaseIncrement = 0.0;
    currentWet = 0.0f;
    targetWet = 1.0f;
    feedback = 0.0f;
    depth = 0.0f;
    lowPass = DazOvuvSection {};
    highPass = DazOvuvSection {};
    highPass.highPass = true;
    writePage = 0;
}

void DazOvuvDelayLine::clear() noexcept
{
    for (auto& page : pages)
        page.empty();
    writePage = 0;
    speed = targetSpeed;
    writeTime = startTime;
    phase = 0.0;
    currentWet = 0.0f;
    lowPass.clear();
    highPass.clear();
}

float DazOvuvDelayLine::read() noexcept
{
    auto& page = pages[1 - writePage];
    float d = 0.0f;
    for (int i = page.readIndex; i < page.count; ++i)
    {
        const auto& s = page.at (i);
        if (s.stamp < writeTime)
            continue;
        page.readIndex = i;
        if (i == 0)
        {
            d = s.value;
        }
        else
        {
            const auto& before = page.at (i - 1);
            const double span = s.stamp - before.stamp;
            d = span > 0.0 ? (float) (before.value + (s.value - before.value) * (writeTime - before.stamp) / span) : before.value;
        }
        break;
    }
    return flush (d);
}

void DazOvuvDelayLine::write (float v) noexcept
{
    if (writeTime >= 1.0)
    {
        auto& written = pages[writePage];
        auto& read = pages[1 - writePage];
        const int carried = std::min (3, read.count);
        for (int k = 0; k < carried; ++k)
        {
            const auto s = read.at (read.count - carried + k);
            written.samples[(size_t) (written.begin - carried + k)] = { s.value, s.stamp - 1.0 };
        }
        written.begin -= carried;
        written.count += carried;
        written.push (v, writeTime);
        written.readIndex = 0;
        read.empty();
        writePage = 1 - writePage;
        writeTime -= 1.0;
    }
    pages[writePage].push (v, writeTime);
}

float DazOvuvDelayLine::process (float x) noexcept
{
    const double tri = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
    phase += phaseIncrement;
    phase -= std::floor (phase);

    float d = read();
    if (lowPassOn)
        d = lowPass.process (d);
    if (highPassOn)
        d = highPass.process (d);

    const double e = std::max (1.0, 1.0 + depth * tri * tri * (3.0 - 2.0 * tri));
    writeTime += std::max (1.0 / size, std::min (0.2, e * speed));
    write (flush (x) + feedback * d);

    currentWet += (targetWet - currentWet) * 0.01f;
    speed += (targetSpeed - speed) * 0.005;
    return d * currentWet;
}

void DazOvuvChorus::setSampleRate (double rate)
{
    sampleRate = rate;
    const double base = 0.019999999552965164 * rate;
    const double lengths[3] = { 1.1 * base, 0.854 * base, base };
    const double starts[3] = { 0.0, 0.467, 0.778 };
    for (int i = 0; i < 3; ++i)
        lines[i].init ((int) lengths[i], starts[i]);
    initialized = true;
    applySettings();
}

void DazOvuvChorus::applySettings() noexcept
{
    const double b = 5.0 * rate + 0.1;
    const double rates[3] = { 0.896 * b, b, 0.689 * b };
    const float d = std::clamp (depth * depth * depth, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        lines[i].phaseIncrement = std::max (0.0, rates[i]) / sampleRate;
        if (! std::isfinite (lines[i].phaseIncrement))
            lines[i].phaseIncrement = 0.0;
        lines[i].depth = std::isfinite (d) ? d : 0.0f;
        lines[i].targetWet = wet;
    }
}

void DazOvuvChorus::process (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float m = left[i] + right[i];
        const float c1 = lines[0].process (m), c2 = lines[1].process (m), c3 = lines[2].process (m);
        left[i] += c1 + c3;
        right[i] += c2 + c3;
    }
}

void DazOvuvDelay::setSampleRate (double rate)
{
    sampleRate = rate;
    const double starts[2] = { 0.0, 0.7 };
    const double modRates[2] = { 1.0, 0.876 };
    for (int i = 0; i < 2; ++i)
    {
        lines[i].init ((int) (2.0 * rate), starts[i]);
        lines[i].phaseIncrement = modRates[i] / rate;
        lines[i].lowPassOn = lines[i].highPassOn = true;
    }
    initialized = true;
    applySettings();
    updateSpeeds (tempo);
    for (auto& line : lines)
        line.speed = line.targetSpeed;
}

void DazOvuvDelay::applySettings() noexcept
{
    for (auto& line : lines)
    {
        line.depth = std::clamp (0.01f * modulation * modulation, 0.0f, 1.0f);
        if (! std::isfinite (line.depth))
            line.depth = 0.0f;
        line.feedback = 0.84f * feedback;
        line.targetWet = (float) wet;
        line.highPass.set (std::isfinite (lowCutHz) ? lowCutHz : 10.0, sampleRate);
        line.lowPass.set (std::isfinite (highCutHz) ? highCutHz : 10.0, sampleRate);
    }
}

void DazOvuvDelay::updateSpeeds (double bpm) noexcept
{
    tempo = bpm;
    const float times[2] = { timeL, timeR };
    for (int i = 0; i < 2; ++i)
    {
        const double product = 7.0 * times[i];
        const int s = std::isfinite (product) && std::abs (product) < 1.0e9 ? (int) product : 0;
        double f = 7.5 * (s + 1) / tempo;
        f = std::isfinite (f) ? std::clamp (f, 0.0, 1.0) : 0.0;
        f = std::min (f, 0.99);
        const double size = lines[i].lengthSamples();
        lines[i].targetSpeed = 1.0 / ((2.0 / size + (1.0 - 2.0 / size) * f) * size);
    }
}

void DazOvuvDelay::clear() noexcept
{
    for (auto& line : lines)
        line.clear();
}

void DazOvuvDelay::process (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        left[i] += lines[0].process (left[i]);
        right[i] += lines[1].process (right[i]);
    }
}
} // namespace kelv
