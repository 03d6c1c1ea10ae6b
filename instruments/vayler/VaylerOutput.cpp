#include "instruments/vayler/VaylerEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::vayler
{
namespace
{
    float wrap (double p) { return std::fabs (p) < 1.0e15 ? (float) (p - (double) (std::int64_t) p) : 0.0f; }
    double ramp (double p) { return std::fabs (2.0 * ((double) wrap (p) - 0.5)); }

    float shaper (double v)
    {
        v = std::clamp (v, -1.0, 1.0);
        return sineTable()[(std::uint16_t) (std::int32_t) (float) (10430.0547 * 0.785 * v)];
    }

    float tapAt (const std::vector<float>& line, std::uint32_t w, double d, std::uint32_t mask)
    {
        const auto n = (std::uint32_t) (std::int64_t) d;
        const double f = d - (double) n;
        return (float) ((1.0 - f) * line[(w - n) & mask] + f * line[(w - n - 1) & mask]);
    }

    struct CabinetModel
    {
        float cutoffFactor;
        int delay;
        float mix, resonance, gain;
    };
    constexpr CabinetModel cabinets[4] = { { 0.2f, 20, 0, 0, 0.7f }, { 0.25f, 64, 1, 0.5f, 1.2f }, { 0.17f, 32, 1, 0.6f, 1.4f }, { 0.33f, 48, 1, 0.5f, 1.0f } };
} // namespace

void Engine::renderOutput (float* left, float* right, int count) noexcept
{
    const double masterGain = 1.3 * (double) expression * volume;
    const float eqLow = params[16], eqMid = params[17], eqHigh = params[18];
    designBiquad (eqBank, lowShelfShape, 20.0f * eqLow - 10.0f, 500.0f, sampleRate, 0.0f, 0);
    designBiquad (eqBank, peakingShape, 20.0f * eqMid - 10.0f, 1000.0f, sampleRate, 1.5f, 1);
    designBiquad (eqBank, highShelfShape, 20.0f * eqHigh - 10.0f, 2500.0f, sampleRate, 0.0f, 2);
    const auto eq = [this] (float x) { return eqBank.process (2, eqBank.process (1, eqBank.process (0, x))); };
    const double comp = 3.5 - eqLow - eqMid - eqHigh;
    const int effect = truncInt (params[20] * 15.99f);
    const float fx1 = params[21], fx2 = params[22];

    if (holdFlags != 0)
    {
        double s = 0.0;
        for (int i = 0; i < count; ++i)
            s -= std::fabs ((double) left[i]);
        if (std::fabs (s) >= 1e-6)
            pieceSounded = true;
    }

    const bool ampEffectRuns = effect == 1 || (effect >= 2 && effect <= 8 && stringsActive == 1);
    if (ampEffectRuns)
        for (int i = 0; i < count; ++i)
        {
            double x = left[i];
            double out = x;
            switch (effect)
            {
                case 1:
                {
                    x += 1e-18;
                    shiftPhase = wrap ((double) shiftPhase + 8.82 * invSampleRate * fx1);
                    const float s = shifter.step ((float) (x + 0.8 * shiftFeedback * fx2), shiftPhase);
                    shiftFeedback = s;
                    out = x + s;
                    break;
                }
                case 2:
                {
                    x += 1e-18;
                    const int r = tableIndex (3.99f * fx1, 4);
                    tremoloPhase = wrap ((double) tremoloPhase + (double) tempo / (30.0 * sampleRate) / rateMultipliers[r]);
                    out = x * (1.0 + fx2 * (2.0 * ramp (tremoloPhase) - 1.0));
                    break;
                }
                case 3:
                case 4:
                {
                    double cutoff;
                    if (effect == 3)
                    {
                        const double k = 0.995 + 0.0049 * fx1;
                        envFollow = (float) (envFollow * k + std::fabs (x) * (1.0 - k));
                        cutoff = 44100.0 * invSampleRate * (0.015 + 3.0 * envFollow * fx2);
                    }
                    else
                    {
                        envFollow = (float) (0.997 * envFollow + 0.003 * std::fabs (x));
                        wahPhase = wrap ((double) wahPhase + 8.82 * invSampleRate * (0.1 + fx1));
                        const double w = ramp (wahPhase) - 0.5, e = envFollow;
                        cutoff = 44100.0 * invSampleRate * (0.015 + 4.0 * e * (1.0 + 2.0 * w) * e * fx2);
                    }
                    const float y = ladderStep (wahLadder, (float) x, (float) cutoff, 0.75f, 0.9f);
                    out = 0.5 * (x + 1.5 * y);
                    break;
                }
                case 5:
                {
                    x += 1e-18;
                    const int h = truncInt (1.0f + 15.0f * fx1);
                    ringPhase = wrap ((double) ringPhase + 0.0625 * (8.17575 * std::exp (0.0577622652 * glideKey) / sampleRate) * h);
                    out = 2.0 * x * std::sin (6.28318 * ringPhase);
                    break;
                }
                case 6:
                {
                    x += 1e-18;
                    const double g = 4.0 * (0.5 + fx1);
                    const double y = x >= 0.0 ? std::min ((std::exp (g * x) - 1.0) / g, 0.5) : std::max ((1.0 - std::exp (-g * x)) / g, -0.5);
                    const double q = 0.0001 + 0.1 * fx2;
                    out = q > 0.0 ? q * (double) (std::int64_t) (y / q) : y; // no steps at all below the finest
                    break;
                }
                case 7:
                {
                    x += 1e-18;
                    const double a = std::fabs (x);
                    harmFast = (float) (0.03 * a + 0.997 * harmFast);
                    harmSlow = (float) (0.01 * a + 0.99 * harmSlow);
                    const double d = harmFast * (a - harmSlow);
                    harmDc = (float) (0.995 * harmDc + 0.005 * x);
                    const float z = ladderStep (harmonizerLadder, (float) (x - harmDc), 0.005f, 0.0f, 1.0f);
                    if (octaveLast > 0.0f && z < 0.0f)
                        octaveSquare = octaveSquare >= 0.0f ? -1.0f : 1.0f;
                    octaveLast = z;
                    harmSub = (float) (0.008 * octaveSquare + 0.992 * harmSub);
                    out = (x + (double) harmFast * harmSub * fx2) - fx1 * d;
                    break;
                }
                default:
                {
                    const double m = ramp (fxPhase);
                    const double xp = x + 1e-18 + 0.001;
                    const double v = 1.5 * fx2 + 0.5, u = 0.97 * m - 0.5;
                    const double scale = invSampleRate * 3.1399198;
                    const double c[3] = { 2.0 * std::sin ((2250.0 - 1400.0 * m) * v * scale), 2.0 * std::sin ((2900.0 - 700.0 * m) * v * scale),
                                          2.0 * std::sin (v * (270.0 - 1560.0 * (u * u - 0.25)) * scale) };
                    for (int j = 0; j < 3; ++j)
                    {
                        formantLow[j] = (float) (formantLow[j] + c[j] * formantBand[j]);
                        formantHigh[j] = (float) (0.05 * xp - formantLow[j] - 0.05 * formantBand[j]);
                        formantBand[j] = (float) (formantBand[j] + c[j] * formantHigh[j]);
                    }
                    out = 8.0 * ((0.4 - 1.6 * ((m - 0.5) * (m - 0.5) - 0.25)) * formantBand[2] + formantBand[0] * (1.0 - 0.3 * m * m) + 0.9 * formantBand[1]);
                    fxPhase = wrap ((double) fxPhase + 2.205 * invSampleRate * fx1);
                    ++fxWrite;
                    break;
                }
            }
            left[i] = (float) out;
        }

    if (stringsActive == 1)
    {
        const double D = 0.25 + 0.5 * params[13];
        const double presence = params[14], feedback2 = (double) params[15] * params[15];
        const int type = truncInt (params[12] * 3.99f);
        const double p = 44100.0 * (0.05 + 0.9 * presence * presence * presence) / sampleRate;
        const double G = 1.0 + 32.0 * D * D;
        const double fuzzG = 2.0 * std::sin ((3.14159 / sampleRate) * (300.0 + 2000.0 * presence * presence));
        const auto& cab = cabinets[tableIndex (params[19] * 3.99f, 4)];
        const float cabinetCutoff = (float) (44100.0 * cab.cutoffFactor / sampleRate);
        const auto cabinetDelay = (std::uint32_t) (std::int64_t) ((double) invBaseRate * sampleRate * cab.delay);
        const double kr = 2.0 * std::sin (12566.3604 * invSampleRate);
        auto& reflections = fxLine[4];
        for (int i = 0; i < count; ++i)
        {
            const double x = left[i];
            const double fb = 0.1 * resonatorBand * feedback2;
            double A;
            const auto stages = [&] (double s0)
            {
                double s = s0;
                for (int k = 1; k <= 3; ++k)
                {
                    ampState[k] = (float) (ampState[k] * (1.0 - p) + s * p);
                    s = shaper (G * ampState[k]);
                }
                return s;
            };
            if (type == 3)
            {
                double s = 0.001 + x + fb;
                for (int k = 0; k < 3; ++k)
                {
                    auto& st = fuzzState[k]; // low, high, band
                    st[0] = (float) (st[0] + fuzzG * st[2]);
                    st[1] = (float) (s - st[0] - st[2]);
                    st[2] = (float) (st[2] + fuzzG * st[1]);
                    s = shaper (G * st[2]);
                    if (k < 2)
                        s += 0.001;
                }
                A = 0.175 * comp * eq ((float) (s + 1e-18));
            }
            else
            {
                dcBlock = (float) (0.995 * dcBlock + 0.005 * x);
                const double h = x - dcBlock;
                if (type == 0)
                    A = 1.5 * D * comp * eq ((float) (h + 1e-18));
                else if (type == 1)
                    A = 0.125 * comp * eq ((float) (stages (h + fb) + 1e-18));
                else
                    A = 0.25 * stages (0.5 * comp * eq ((float) (h + 1e-18 + fb)));
            }
            const float Af = (float) A;
            const float L = ladderStep (cabinetLadder, Af, cabinetCutoff, cab.resonance, 0.0f);
            const float q = 0.25f * L;
            reflections[cabinetWrite & 0x1FF] = q;
            const float r = reflections[(cabinetWrite - cabinetDelay) & 0x1FF];
            ++cabinetWrite;
            const float out = (float) (cab.gain * ((1.0 - cab.mix) * Af + cab.mix * ((double) r + q)));
            const float low = (float) (resonatorLow + (double) resonatorBand * kr);
            const float high = (float) ((type == 0 ? 0.0 : 0.7 * out) - low - 0.7 * resonatorBand);
            resonatorLow = low;
            resonatorHigh = high;
            resonatorBand = (float) (holdLevel * (resonatorBand + (double) high * kr));
            feedbackRing[feedbackWrite & 0x7FFF] = 8.0f * resonatorBand;
            ++feedbackWrite;
            left[i] = (float) (masterGain * out);
        }
        if (shelf.enabled == 1)
        {
            const double k = 176.4 / shelf.shelfRate;
            for (int i = 0; i < count; ++i)
            {
                const double x = (double) left[i] + 1e-18;
                shelf.onePole = (float) (shelf.onePole + k * (x - shelf.onePole));
                const float h = (float) ((x - shelf.onePole) + 1e-18);
                left[i] = shelf.shelves[1].process (shelf.shelves[0].process (h));
            }
        }
    }

    std::copy_n (left, count, right);

    auto& line0 = fxLine[0];
    auto& line1 = fxLine[1];
    switch (effect)
    {
        case 9:
        case 10:
        {
            const bool flanger = effect == 10;
            const int base = (int) (sampleRate * (flanger ? 256.0f : 400.0f) / 44100.0f);
            const double S = (double) fx2 * sampleRate * 128.0 / 44100.0;
            const double rate = flanger ? fx1 * 1.764 / sampleRate : fx1 * (double) invSampleRate * 4.41;
            for (int i = 0; i < count; ++i)
            {
                const double x = left[i];
                const std::uint32_t w = fxWrite & 0xFFF;
                if (flanger)
                {
                    line0[w] = (float) (0.8 * fxFeedback[0] + x);
                    line1[w] = (float) (x + 0.8 * fxFeedback[1]);
                }
                else
                    line0[w] = (float) x;
                const double t = 2.0 * ramp (fxPhase) - 1.0;
                fxPhase = wrap ((double) fxPhase + rate);
                const float tap1 = tapAt (line0, w, base + S * (1.0 + t), 0xFFF);
                const float tap2 = tapAt (flanger ? line1 : line0, w, base + S * (1.0 - t), 0xFFF);
                if (flanger)
                {
                    left[i] = (float) (1.6 * (0.5 * x + 0.5 * tap1));
                    right[i] = (float) (1.6 * (0.5 * x + 0.5 * tap2));
                    fxFeedback[0] = fxFeedback[2] = (float) (0.7 * fxFeedback[2] + 0.3 * tap1);
                    fxFeedback[1] = fxFeedback[3] = (float) (0.3 * tap2 + 0.7 * fxFeedback[3]);
                }
                else
                {
                    left[i] = (float) (1.6 * (0.5 * tap2 + 0.5 * x));
                    right[i] = (float) (1.6 * (0.5 * x + 0.5 * tap1));
                }
                ++fxWrite;
            }
            break;
        }
        case 11:
            for (int i = 0; i < count; ++i)
            {
                const double x = (double) left[i] + 1e-18;
                shiftPhase = wrap ((double) shiftPhase + 8.82 * fx1 * invSampleRate);
                const float s = (float) (shifter.step ((float) (x + 0.8 * fx2 * shiftFeedback), shiftPhase) + 1e-18);
                shiftFeedback = s;
                left[i] = (float) (x - s);
                right[i] = (float) (x + s);
            }
            break;
        case 12:
            if (stringsActive == 1)
            {
                const double depth = (1.0 - fx1) * sampleRate * 40.0 / 44100.0;
                for (int i = 0; i < count; ++i)
                {
                    line0[fxWrite & 0x1FF] = left[i];
                    const double t = 2.0 * ramp ((double) fxPhase + 0.25) - 1.0;
                    const auto tap = [&] (double d)
                    {
                        const auto n = (std::int64_t) d;
                        const double f = d - (double) n;
                        const auto i1 = (std::uint32_t) (std::int64_t) (float) (3.0 + (double) n + fxWrite);
                        const auto i2 = (std::uint32_t) (std::int64_t) (float) (3.0 + (double) (n + 1) + fxWrite);
                        return (float) (0.001 + ((1.0 - f) * line0[i1 & 0x1FF] + f * line0[i2 & 0x1FF]));
                    };
                    const float tapA = tap ((1.0 + t) * depth), tapB = tap (depth * (1.0 - t));
                    fxPhase = wrap ((double) fxPhase + (fx1 + 0.2) * (double) invSampleRate * 8.82);
                    ++fxWrite;
                    const double t2 = 2.0 * ramp (fxPhase) - 1.0;
                    const double a = 0.5 * (1.0 - t2), b = 0.5 * (t2 + 1.0);
                    const double cB = 2.0 * std::sin (0.8 * 44100.0 * invSampleRate * (0.1 + 0.9 * a * a));
                    const double cA = 2.0 * std::sin (0.8 * 44100.0 * invSampleRate * (0.1 + 0.9 * b * b));
                    const auto filter = [&] (int j, double c, double in)
                    {
                        formantLow[j] = (float) (formantLow[j] + c * formantBand[j]);
                        formantHigh[j] = (float) (0.7 * in - formantLow[j] - 0.7 * formantBand[j]);
                        formantBand[j] = (float) (formantBand[j] + c * formantHigh[j]);
                        return (double) formantLow[j];
                    };
                    const double lowA = filter (0, cA, tapB), lowB = filter (1, cB, tapA);
                    left[i] = (float) (1.8 * lowA * (1.0 + fx2 * t2));
                    right[i] = (float) (1.8 * (1.0 - fx2 * t2) * lowB);
                }
            }
            break;
        case 13:
            if (stringsActive == 1)
            {
                const int r = tableIndex (3.99f * fx1, 4);
                for (int i = 0; i < count; ++i)
                {
                    tremoloPhase = wrap ((double) tremoloPhase + (double) tempo / (30.0 * sampleRate) / rateMultipliers[r]);
                    left[i] = (float) ((1.0 + fx2 * (2.0 * ramp (tremoloPhase) - 1.0)) * left[i]);
                }
                std::copy_n (left, count, right);
            }
            break;
        case 14:
        {
            const auto d = (std::uint32_t) (std::int64_t) ((double) fx1 * sampleRate * 4096.0 / 44100.0);
            for (int i = 0; i < count; ++i)
            {
                const float x = left[i];
                left[i] = line0[(fxWrite - d) & 0x7FFF];
                line0[(fxWrite + 1) & 0x7FFF] = x;
                right[i] = x;
                fxWrite = (fxWrite + 1) & 0x7FFF;
            }
            break;
        }
        case 15:
        {
            const int r = tableIndex (3.99f * fx1, 4);
            const auto limit = [] (std::int64_t v) { return (std::uint32_t) std::clamp<std::int64_t> (v, 1, 262144); };
            const std::uint32_t N = tempo > 0.0f ? limit ((std::int64_t) ((double) rateMultipliers[r] * ((60.0 * sampleRate) / tempo))) : 262144u;
            const std::uint32_t S = limit ((std::int64_t) ((double) sampleRate * 64.0 / 44100.0));
            const std::uint32_t H = N / 2 + 1;
            auto& line2 = fxLine[2];
            auto& line3 = fxLine[3];
            for (int i = 0; i < count; ++i)
            {
                const double x = (double) left[i] + 1e-18;
                tapWriteC = (tapWriteC + 1) % S;
                const float oldA = line3[tapWriteC];
                line3[tapWriteC] = (float) x;
                tapWriteB = (tapWriteB + 1) % H;
                const float oldB = line2[tapWriteB];
                fxFeedback[0] = (float) (0.8 * fxFeedback[0] + 0.2 * oldB);
                line2[tapWriteB] = (float) x;
                fxWrite = (fxWrite + 1) % N;
                const float yA = (float) (x + fx2 * (0.8 * fxFeedback[2] + 0.2 * line0[fxWrite]));
                line0[fxWrite] = yA;
                fxFeedback[2] = yA;
                const float yB = (float) (fx2 * (0.2 * line1[fxWrite] + 0.8 * fxFeedback[3]) + fxFeedback[0]);
                line1[fxWrite] = yB;
                fxFeedback[3] = yB;
                left[i] = 0.7f * yA;
                right[i] = (float) (0.7 * ((double) oldA + yB));
            }
            break;
        }
        default: break;
    }
}
} // namespace kelv::vayler
