#include "fx/dynamics/LimiterCore.h"

#include "fx/dynamics/DynScales.h"

#include <algorithm>
#include <cmath>

namespace kelv::apex
{
namespace
{
    constexpr std::uint64_t generatorSeed = 11400714819323198485ull;

    struct StyleRow
    {
        double attack, release, fastReleaseMs, loudRelease, recoveryDb;
    };
    constexpr StyleRow styles[8] {
        { 0.214, 0.436, 0.08, 1.0, 0.0 },   { 0.325, 0.958, 0.146, 0.365, 0.0 }, { 0.178, 0.876, 0.512, 0.522, 0.0 },
        { 0.086, 0.191, 0.183, 1.0, 0.0 },  { 0.251, 0.684, 0.327, 0.008, 5.74 }, { 0.32, 0.281, 0.048, 0.128, 0.0 },
        { 0.014, 0.448, 0.027, 0.885, 0.0 }, { 0.0115, 0.642, 73.9, 0.165, 0.52 },
    };

    constexpr double shapingCoefficients[4][3] { { 0, 0, 0 }, { 1, 0, 0 }, { 2, -1, 0 }, { 1.623, -0.982, 0.109 } };
} // namespace

const double (&truePeakTaps())[3][8]
{
    static const auto taps = []
    {
        struct Table
        {
            double t[3][8];
        } table {};
        for (int f = 0; f < 3; ++f)
        {
            const double fraction = (f + 1) / 4.0;
            double sum = 0.0;
            for (int j = 0; j < 8; ++j)
            {
                double d = (j - 3) - fraction;
                if (std::abs (d) < 1e-12)
                    d = 0.0;
                const double sinc = d == 0.0 ? 1.0 : std::sin (M_PI * d) / (M_PI * d);
                table.t[f][j] = sinc * (0.5 + 0.5 * std::cos (M_PI * d / 4.5));
                sum += table.t[f][j];
            }
            for (auto& w : table.t[f])
                w /= sum;
        }
        return table;
    }();
    return taps.t;
}

void LimiterCore::MinWindow::resize (int capacity)
{
    numbers.assign ((size_t) capacity, 0);
    values.assign ((size_t) capacity, 0.0);
    length = 1;
    clear();
}

double LimiterCore::MinWindow::push (double v) noexcept
{
    const int capacity = (int) values.size();
    // Entries stay in increasing value order: drop every tail entry that is not below v.
    while (count > 0 && values[(size_t) ((head + count - 1) % capacity)] >= v)
        --count;
    const int tail = (head + count) % capacity;
    numbers[(size_t) tail] = running;
    values[(size_t) tail] = v;
    ++count;
    while (count > 0 && numbers[(size_t) head] <= running - length)
    {
        head = (head + 1) % capacity;
        --count;
    }
    ++running;
    return values[(size_t) head];
}

void LimiterCore::prepare (double newRate, int extraDelay)
{
    rate = newRate > 0.0 ? newRate : 48000.0;
    lookCapacity = (int) std::ceil (rate * 0.005);
    extra = std::max (extraDelay, 0);
    for (int c = 0; c < 2; ++c)
    {
        inRing[c].assign ((size_t) (lookCapacity + extra + 2), 0.0f);
        outRing[c].assign ((size_t) (lookCapacity + extra + 2), 0.0f);
        ramp[c].assign ((size_t) (lookCapacity + 1), 1.0);
    }
    for (auto& w : windows)
        w.resize (lookCapacity + 3);
    dcCoefficient = std::exp (-10.0 * M_PI / rate);
    reset();
}

void LimiterCore::clearState() noexcept
{
    writeIndex = 0;
    for (int c = 0; c < 2; ++c)
    {
        fast[c] = slow[c] = programPeak[c] = 0.0;
        dcIn[c] = dcOut[c] = 0.0;
        for (auto& e : errors[c])
            e = 0.0;
        for (int i = 0; i < 8; ++i)
            history[c][i] = sideHistory[c][i] = 0.0;
    }
    generator = generatorSeed;
    look = -1;
}

void LimiterCore::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (inRing[c].begin(), inRing[c].end(), 0.0f);
        std::fill (outRing[c].begin(), outRing[c].end(), 0.0f);
    }
    clearState();
}

double LimiterCore::dither (int channel, double out, int bits, int shaping) noexcept
{
    const auto& k = shapingCoefficients[std::clamp (shaping, 0, 3)];
    auto& e = errors[channel];
    const double w = out - (k[0] * e[0] + k[1] * e[1] + k[2] * e[2]);
    auto step = [this]
    {
        generator ^= generator << 13;
        generator ^= generator >> 7;
        generator ^= generator << 17;
        return (double) (generator >> 11) * 0x1.0p-53;
    };
    const double u1 = step();
    const double u2 = step();
    const double scale = std::ldexp (1.0, bits - 1);
    const double q = std::round (w * scale + u1 - u2);
    const double result = q / scale;
    e[2] = e[1];
    e[1] = e[0];
    e[0] = result - w;
    return result;
}

double LimiterCore::process (float* left, float* right, int n, const float* p, const float* sideLeft, const float* sideRight,
                             bool baseRate) noexcept
{
    if (n < 1 || ! isPrepared())
        return 1.0;
    const double gain = std::pow (10.0, gainDb (p[0]) / 20.0);
    const double ceiling = std::pow (10.0, ceilingDb (p[1]) / 20.0);
    const int wantedLook = std::clamp ((int) std::lround (dyn::limitUnit (p[2]) * 5.0 * 0.001 * rate), 1, lookCapacity);
    if (wantedLook != look)
    {
        look = wantedLook;
        for (auto& w : windows)
        {
            w.length = std::min (look + 1, lookCapacity + 2);
            w.clear();
        }
        for (int c = 0; c < 2; ++c)
        {
            std::fill (ramp[c].begin(), ramp[c].end(), 1.0);
            rampSum[c] = look;
        }
        rampIndex = 0;
    }
    const auto& style = styles[styleIndex (p[4])];
    const double releaseMsValue = releaseMs (p[3]);
    const double fastCoef = std::exp (-1.0 / std::max (1.0, style.fastReleaseMs * 0.001 * rate));
    const double releaseCoef = std::exp (-1.0 / std::max (1.0, (releaseMsValue * style.release + 12.0) * 0.001 * rate));
    const double peakDecay = std::exp (-1.0 / (0.01 * rate));
    const double attackSamples = attackMs (p[7]) * 0.001 * rate * style.attack;
    const double attackStep = attackSamples >= 1.0 ? 1.0 - std::exp (-1.0 / attackSamples) : 1.0;
    const double link = dyn::limitUnit (p[6]), linkRelease = dyn::limitUnit (p[8]);
    const bool truePeak = p[5] >= 0.5f, unity = p[11] >= 0.5f, audition = p[12] >= 0.5f, dcOn = p[13] >= 0.5f;
    const int bits = baseRate ? ditherBits (p[9]) : 0;
    const int shaping = noiseShapingIndex (p[10]);
    const bool side = sideLeft != nullptr && sideRight != nullptr;
    if (! dcOn)
        for (int c = 0; c < 2; ++c)
            dcIn[c] = dcOut[c] = 0.0;

    const auto& taps = truePeakTaps();
    const int ringLength = lookCapacity + extra + 2;
    const int outOffset = lookCapacity + extra - look;
    double blockMin = 1.0;
    float* io[2] { left, right };
    const float* sides[2] { sideLeft, sideRight };

    for (int i = 0; i < n; ++i)
    {
        double peaks[2], audio[2], targets[2];
        for (int c = 0; c < 2; ++c)
        {
            double x = io[c][i];
            if (dcOn)
            {
                const double y = dcCoefficient * dcOut[c] + (x - dcIn[c]);
                dcIn[c] = x;
                dcOut[c] = y;
                x = y;
            }
            auto* h = history[c];
            std::copy (h + 1, h + 8, h);
            h[7] = gain * x;
            audio[c] = h[3];
            const double* detect = h;
            if (side)
            {
                auto* s = sideHistory[c];
                std::copy (s + 1, s + 8, s);
                s[7] = gain * (double) sides[c][i];
                detect = s;
            }
            double peak = std::abs (detect[3]);
            if (truePeak)
                for (const auto& set : taps)
                {
                    double sum = 0.0;
                    for (int j = 0; j < 8; ++j)
                        sum += set[j] * detect[j];
                    peak = std::max (peak, std::abs (sum));
                }
            peaks[c] = peak;
            targets[c] = std::min (1.0, ceiling / std::max (peak, 1e-12));
        }
        const double linked = std::min (1.0, ceiling / std::max (std::max (peaks[0], peaks[1]), 1e-12));
        const double mK = windows[0].push (linked);
        const double mins[2] { windows[1].push (targets[0]), windows[2].push (targets[1]) };

        double gains[2];
        for (int c = 0; c < 2; ++c)
        {
            const double u = mins[c] * (1.0 - link) + mK * link;
            rampSum[c] += u - ramp[c][(size_t) rampIndex];
            ramp[c][(size_t) rampIndex] = u;
        }
        rampIndex = (rampIndex + 1) % look;
        for (int c = 0; c < 2; ++c)
            programPeak[c] = std::max (programPeak[c] * peakDecay, peaks[c]);
        for (int c = 0; c < 2; ++c)
        {
            const double v = std::min (rampSum[c] / look, 1.0);
            const double d = 20.0 * std::log10 (std::max (v, 1e-9));
            fast[c] = d < fast[c] ? d : fast[c] + (d - fast[c]) * (1.0 - fastCoef);
            double factor;
            if (d < slow[c])
                factor = attackStep;
            else
            {
                double k = 1.0;
                if (style.loudRelease < 1.0)
                {
                    const double level = programPeak[c] * (1.0 - link) + std::max (programPeak[0], programPeak[1]) * link;
                    k = level >= ceiling ? style.loudRelease : 1.0;
                    if (level < ceiling && style.recoveryDb > 0.0)
                        k = style.loudRelease
                            + (1.0 - style.loudRelease) * std::min (1.0, 20.0 * std::log10 (ceiling / std::max (level, 1e-9)) / style.recoveryDb);
                }
                factor = k * (1.0 - releaseCoef);
            }
            slow[c] += (d - slow[c]) * factor;
            // Envelopes that have all but returned to 0 dB stop there instead of crawling through denormals.
            if (std::abs (fast[c]) < 1e-9)
                fast[c] = 0.0;
            if (std::abs (slow[c]) < 1e-9)
                slow[c] = 0.0;
            gains[c] = std::min (std::pow (10.0, std::min (fast[c], slow[c]) / 20.0), v);
        }
        if (link < linkRelease)
        {
            const double m = std::min (gains[0], gains[1]);
            const double w = (linkRelease - link) / (1.0 - link);
            for (auto& g : gains)
                g += (m - g) * w;
        }

        for (int c = 0; c < 2; ++c)
        {
            inRing[c][(size_t) writeIndex] = (float) audio[c];
            const double z = inRing[c][(size_t) ((writeIndex - look + ringLength) % ringLength)];
            const double y = std::clamp (gains[c] * z, -ceiling, ceiling);
            double out = audition ? z - y : y;
            if (unity)
                out /= gain;
            if (bits > 0)
                out = dither (c, out, bits, shaping);
            outRing[c][(size_t) writeIndex] = (float) out;
            io[c][i] = outRing[c][(size_t) ((writeIndex - outOffset + ringLength) % ringLength)];
        }
        writeIndex = (writeIndex + 1) % ringLength;
        blockMin = std::min ({ blockMin, gains[0], gains[1] });
    }
    return blockMin;
}
} // namespace kelv::apex
