#include "fx/legacy/LegacyEffects.h"

#include "fx/core/Biquad.h"
#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>

namespace kelv::drlegacy
{
namespace
{
using dsp::drClamp01;
using dsp::drFlush;
using dsp::drGrid;

constexpr int chunkSize = 512;

float fraction1024 (int integer) noexcept { return drClamp01 ((float) integer / 1024.0f); }

class PhaseInverterEffect final : public Effect
{
public:
    void prepare (double) noexcept override {}
    void reset() noexcept override {}

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0)
            return;
        const int choice = dsp::drChoice3 (fraction1024 (drGrid (params[0], 0, 1024)));
        float* channel = choice == 1 ? left : (choice == 2 ? right : nullptr);
        if (channel != nullptr)
            for (int i = 0; i < numSamples; ++i)
                channel[i] = -channel[i];
    }
};

/** Removes DC with a damped follower per channel. */
class CenterEffect final : public Effect
{
public:
    void prepare (double sampleRate) noexcept override
    {
        rate = (int) std::lround (sampleRate);
        initialised = false;
    }
    void reset() noexcept override {}

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0)
            return;
        if (! initialised)
        {
            yL = yR = vL = vR = 0.0;
            b = (float) (4.567e-6 * 44100.0 / std::max (1, rate));
            initialised = true;
        }
        on = params[0] >= 0.5f;
        if (! on)
            return;
        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = std::min (chunkSize, numSamples - start);
            follow (left + start, n, yL, vL);
            follow (right + start, n, yR, vR);
            for (auto* s : { &yL, &yR, &vL, &vR })
                drFlush (*s);
        }
    }

private:
    void follow (float* x, int n, double& y, double& v) const noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            v += (double) b * ((double) x[i] - y);
            y += v;
            x[i] = (float) ((double) x[i] - y);
            v *= (double) damping;
        }
    }

    bool on = true;
    float b = (float) 4.567e-6;
    float damping = 0.96f;
    double yL = 0.0, yR = 0.0, vL = 0.0, vR = 0.0;
    int rate = 44100;
    bool initialised = false;
};

/** A resonant low-pass added to the dry signal. */
class BassBoostEffect final : public Effect
{
public:
    void prepare (double sampleRate) noexcept override
    {
        preparedRate = (int) std::lround (sampleRate);
        initialised = 0;
    }
    void reset() noexcept override {}

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0)
            return;
        const int frequency = drGrid (params[0], 0, 1024), amount = drGrid (params[1], 0, 1024);
        if (initialised != 1)
        {
            rate = preparedRate;
            yL = yR = vL = vR = 0.0;
            design (frequency, amount);
            initialised = 1;
        }
        else if (frequency != lastFrequency || amount != lastAmount)
            design (frequency, amount);

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = std::min (chunkSize, numSamples - start);
            resonate (left + start, n, yL, vL);
            resonate (right + start, n, yR, vR);
            for (auto* s : { &yL, &yR, &vL, &vR })
                drFlush (*s);
        }
    }

private:
    void design (int frequencyInt, int amountInt) noexcept
    {
        lastFrequency = frequencyInt;
        lastAmount = amountInt;
        const float hz = std::nearbyint (fraction1024 (frequencyInt) * 80.0f + 20.0f);
        const double w = 2.0 * dsp::pi * hz / std::max (1, rate);
        const float cw = (float) std::cos (w);
        k = 2.0f - 2.0f * cw;
        d = (float) (1.0 - 2.0 * std::sqrt (2.0) * std::sqrt (1.0 - (double) cw));
        gain = (float) ((std::pow (11.0, (double) fraction1024 (amountInt)) - 1.0) / 2.0);
    }

    void resonate (float* x, int n, double& y, double& v) const noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            v += (double) k * ((double) x[i] - y);
            y += v;
            x[i] = (float) ((double) x[i] + (double) gain * y);
            v *= (double) d;
        }
    }

    int rate = 44100;
    float k = 0.0f, d = 1.0f, gain = 0.0f;
    double yL = 0.0, yR = 0.0, vL = 0.0, vR = 0.0;
    int lastFrequency = 512, lastAmount = 768;
    int preparedRate = 44100;
    int initialised = 0;
};

struct EqBand
{
    enum Type : unsigned { lowShelf = 5, peaking = 6, highShelf = 7 };
    unsigned type = peaking;
    float hz = 1000.0f;
    float shape = 1.0f;
    float gainDb = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float x1L = 0.0f, x1R = 0.0f, x2L = 0.0f, x2R = 0.0f, y1L = 0.0f, y1R = 0.0f, y2L = 0.0f, y2R = 0.0f;
    int activity = 0; // 0 idle, -1 always on, n > 0 chunks left before idling

    void clearState() noexcept { x1L = x1R = x2L = x2R = y1L = y1R = y2L = y2R = 0.0f; }

    /** Cookbook design at the fixed rate of 44100 Hz, whatever the running rate. */
    void design (float newGainDb) noexcept
    {
        gainDb = newGainDb;
        const double A = std::pow (10.0, (double) gainDb / 40.0);
        const double w0 = 2.0 * dsp::pi * (double) hz / 44100.0, sw = std::sin (w0), cw = std::cos (w0);
        dsp::BiquadCoefs c;
        if (type == peaking)
        {
            const double alpha = sw * std::sinh (std::log (2.0) / 2.0 * (double) shape * w0 / sw);
            c = dsp::normalise (1.0 + alpha * A, -2.0 * cw, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cw, 1.0 - alpha / A);
        }
        else
        {
            // 2 sqrt(A) alpha = sin w0 sqrt((A^2 + 1) / S - (A - 1)^2); the helpers take alpha itself.
            const double alpha = sw * std::sqrt ((A * A + 1.0) / (double) shape - (A - 1.0) * (A - 1.0)) / (2.0 * std::sqrt (A));
            c = type == lowShelf ? dsp::lowShelfAlpha (A, cw, alpha) : dsp::highShelfAlpha (A, cw, alpha);
        }
        b0 = (float) c.b0, b1 = (float) c.b1, b2 = (float) c.b2, a1 = (float) c.a1, a2 = (float) c.a2;
        activity = gainDb == 0.0f ? 48 : -1;
    }

    void filter (float* x, int n, float& x1, float& x2, float& y1, float& y2) const noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float in = x[i];
            const float y = (float) ((double) b0 * in + (double) b1 * x1 + (double) b2 * x2 - (double) a1 * y1 - (double) a2 * y2);
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = y;
            x[i] = y;
        }
    }
};

class Eq7Effect final : public Effect
{
public:
    Eq7Effect()
    {
        static constexpr struct
        {
            unsigned type;
            float hz, shape;
        } layout[7] = { { EqBand::lowShelf, 63.0f, 0.5f },   { EqBand::peaking, 250.0f, 2.0f }, { EqBand::peaking, 500.0f, 2.0f },
                        { EqBand::peaking, 1500.0f, 2.0f }, { EqBand::peaking, 3000.0f, 1.0f }, { EqBand::peaking, 5000.0f, 1.0f },
                        { EqBand::highShelf, 8000.0f, 0.5f } };
        for (int b = 0; b < 7; ++b)
        {
            bands[b].type = layout[b].type;
            bands[b].hz = layout[b].hz;
            bands[b].shape = layout[b].shape;
        }
    }

    void prepare (double) noexcept override { initialised = false; }
    void reset() noexcept override {}

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0)
            return;
        for (int b = 0; b < 7; ++b)
        {
            const int integer = drGrid (params[b], -1800, 1800);
            if (initialised && integer == lastIntegers[b])
                continue;
            if (! initialised)
                bands[b].clearState();
            lastIntegers[b] = integer;
            bands[b].design (gainOf (integer));
        }
        initialised = true;

        for (int start = 0; start < numSamples; start += chunkSize)
        {
            const int n = std::min (chunkSize, numSamples - start);
            for (auto& band : bands)
            {
                if (band.activity == 0)
                    continue;
                if (band.activity > 0 && --band.activity == 0)
                    band.clearState();
                band.filter (left + start, n, band.x1L, band.x2L, band.y1L, band.y2L);
                band.filter (right + start, n, band.x1R, band.x2R, band.y1R, band.y2R);
                for (auto* s : { &band.x1L, &band.x1R, &band.x2L, &band.x2R, &band.y1L, &band.y1R, &band.y2L, &band.y2R })
                    drFlush (*s);
            }
        }
    }

    static float gainOf (int integer) noexcept { return drClamp01 ((float) (integer + 1800) / 3600.0f) * 36.0f - 18.0f; }

private:
    EqBand bands[7];
    int lastIntegers[7] {};
    bool initialised = false;
};
} // namespace

std::unique_ptr<Effect> createPhaseInverterEffect() { return std::make_unique<PhaseInverterEffect>(); }
std::unique_ptr<Effect> createCenterEffect() { return std::make_unique<CenterEffect>(); }
std::unique_ptr<Effect> createBassBoostEffect() { return std::make_unique<BassBoostEffect>(); }
std::unique_ptr<Effect> createEq7Effect() { return std::make_unique<Eq7Effect>(); }

std::string formatPhaseInverterParam (int index, float value)
{
    if (index != 0)
        return {};
    static const char* const names[] = { "None", "Left", "Right" };
    return names[std::clamp (dsp::drChoice3 (fraction1024 (drGrid (value, 0, 1024))), 0, 2)];
}

std::string formatCenterParam (int index, float value)
{
    if (index != 0)
        return {};
    return value >= 0.5f ? "On" : "Off";
}

std::string formatBassBoostParam (int index, float value)
{
    if (index == 0)
        return dsp::drText ("%ld Hz", (long) std::nearbyint (fraction1024 (drGrid (value, 0, 1024)) * 80.0f + 20.0f));
    if (index == 1)
        return dsp::drText ("%ld%%", std::lround (drClamp01 (value) * 100.0f));
    return {};
}

std::string formatEq7Param (int index, float value)
{
    if (index < 0 || index > 6)
        return {};
    return dsp::drText ("%+.1f dB", (double) Eq7Effect::gainOf (drGrid (value, -1800, 1800)));
}
} // namespace kelv::drlegacy
