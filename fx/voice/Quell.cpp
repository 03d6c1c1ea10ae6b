// The voice denoiser: a six-band downward expander with a fixed noise profile that "Amount" moves
// between two built-in sets. Audio thread only after construction; nothing is allocated after it.

#include "fx/voice/VoiceTools.h"

#include "fx/voice/Gemini.h"

#include "fx/core/Biquad.h"
#include "fx/dynamics/PrismLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kelv::voicetools
{
namespace quell
{
    struct Profile
    {
        double thresholdLow[6] { -34, -52, -43.5, -47.5, -51, -65 };
        double thresholdHigh[6] { -21, -42.5, -39, -40, -42, -48.5 };
        double rangeLow[6] { 8, 27, 29, 26, 29, 13.5 };
        double rangeHigh[6] { 25, 26, 27.5, 26, 26, 17.5 };
        double slope = 1.4, knee = 19;
        double offsetLow[6] { 0, 0, 0, 0.5, 0.5, 2.3 };
        double offsetHigh[6] { 1.5, -0.75, 0.25, 0, 0.5, 3.2 };
        double detectorAttackMs = 2, detectorReleaseMs = 5, gainOpenMs = 2, gainCloseMs = 45;
    };

    namespace
    {
        constexpr double splits[5] { 105, 311, 921, 2727, 8075 };

        /** One side of a crossover, the signal held in single precision between its sections. */
        float runSide (dyn::prism::LrCrossover& x, bool high, int channel, float in) noexcept
        {
            auto* sections = high ? x.high : x.low;
            float v = in;
            for (int k = 0; k < x.count; ++k)
                v = (float) sections[k].run (channel, v);
            return v;
        }

        /** A second-order section with left and right states. */
        struct Section
        {
            double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1[2] {}, z2[2] {};

            double run (int c, double x) noexcept
            {
                const double y = b0 * x + z1[c];
                z1[c] = b1 * x - a1 * y + z2[c];
                z2[c] = b2 * x - a2 * y;
                return y;
            }
            void clear() noexcept { z1[0] = z1[1] = z2[0] = z2[1] = 0.0; }
        };

        /** The nine-band dynamic equaliser of the "Matched" switch. Fixed constants; "Amount" moves
            the thresholds, the largest reduction, two offsets and the low shelf. */
        class MatchedEngine
        {
        public:
            bool initialised = false;

            void initialise (double sampleRate) noexcept
            {
                rate = sampleRate;
                auto shape = [this] (double omega, double d, double& cw, double& alpha)
                {
                    const double w = omega / rate;
                    cw = std::cos (w);
                    alpha = std::sin (w) / d;
                };
                auto allPass = [&] (Section& s, double omega, double d)
                {
                    double cw, alpha;
                    shape (omega, d, cw, alpha);
                    s = {};
                    s.b0 = s.a2 = (1.0 - alpha) / (1.0 + alpha);
                    s.b1 = s.a1 = -2.0 * cw / (1.0 + alpha);
                    s.b2 = 1.0;
                };
                auto lowPass = [&] (Section& s, double omega, double d)
                {
                    double cw, alpha;
                    shape (omega, d, cw, alpha);
                    s = {};
                    s.b0 = s.b2 = (1.0 - cw) / 2.0 / (1.0 + alpha);
                    s.b1 = (1.0 - cw) / (1.0 + alpha);
                    s.a1 = -2.0 * cw / (1.0 + alpha);
                    s.a2 = (1.0 - alpha) / (1.0 + alpha);
                };
                allPass (ap1, lowOmega, 1.9996);
                allPass (ap2, highOmega, 1.7984);
                allPass (ap3, highOmega, 1.7984);
                lowPass (lpa, lowOmega, 1.9996);
                lowPass (lpb, lowOmega, 1.9996);
                lowPass (lpc, highOmega, 1.7984);
                lowPass (lpd, highOmega, 1.7984);
                for (int j = 0; j < 7; ++j)
                {
                    double cw, alpha;
                    shape (2.0 * M_PI * 173.0 * (1 << j), 2.46, cw, alpha);
                    bandCw[j] = cw;
                    bandAlpha[j] = alpha;
                    auto& b = bandPass[j];
                    b = {};
                    b.b0 = alpha / (1.0 + alpha);
                    b.b2 = -alpha / (1.0 + alpha);
                    b.a1 = -2.0 * cw / (1.0 + alpha);
                    b.a2 = (1.0 - alpha) / (1.0 + alpha);
                    peaks[j] = {};
                    setPeak (j, 0.0);
                }
                lowShelf = {};
                highShelf = {};
                power.fill (0.0);
                gains.fill (0.0);
                lastAmount = -1.0;
                initialised = true;
            }

            /** Processes a block and returns the mean reduction in dB. */
            double process (float* left, float* right, int n, double w, bool listen, float outGain) noexcept
            {
                if (w != lastAmount)
                    setAmount (w);
                const double pAttack = std::exp (-1000.0 / (rate * 0.609)), pRelease = std::exp (-1000.0 / (rate * 2.91));
                const double gOpen = std::exp (-1000.0 / (rate * 3.005)), gClose = std::exp (-1000.0 / (rate * 26.7));
                double sum = 0.0;
                float* io[2] { left, right };
                for (int i = 0; i < n; ++i)
                {
                    double dry[2], low[2], high[2], bands[7][2];
                    for (int c = 0; c < 2; ++c)
                    {
                        const double x = io[c][i];
                        const double a = ap1.run (c, x);
                        dry[c] = ap2.run (c, a);
                        low[c] = ap3.run (c, lpb.run (c, lpa.run (c, x)));
                        high[c] = dry[c] - lpd.run (c, lpc.run (c, a));
                        for (int j = 0; j < 7; ++j)
                            bands[j][c] = bandPass[j].run (c, dry[c]);
                    }
                    std::array<double, 9> level {};
                    for (int k = 0; k < 9; ++k)
                    {
                        const double* b = k == 0 ? low : (k == 8 ? high : bands[k - 1]);
                        const double half = (b[0] * b[0] + b[1] * b[1]) / 2.0;
                        power[(size_t) k] = (power[(size_t) k] - half) * (power[(size_t) k] < half ? pAttack : pRelease) + half;
                        level[(size_t) k] = 10.0 * std::log10 (power[(size_t) k] + 1e-30) + 3.0103;
                    }
                    double total = 0.0;
                    for (int k = 0; k < 9; ++k)
                    {
                        double masked = level[(size_t) k];
                        if (k >= 1 && k <= 7)
                            for (int j = 1; j <= 7; ++j)
                                if (j != k)
                                    masked = std::max (masked, level[(size_t) j] - 10.21 * std::abs (j - k));
                        const double v = thresholds[(size_t) k] - masked;
                        double q = 0.0;
                        if (v >= 19.555)
                            q = 0.4462 * v;
                        else if (v > -19.555)
                            q = 0.4462 * (v + 19.555) * (v + 19.555) / 78.22;
                        const double r = std::min (q, maxReduction) + offsets[(size_t) k];
                        double& g = gains[(size_t) k];
                        g = (g + r) * (g < -r ? gOpen : gClose) - r;
                        total += g;
                    }
                    for (int j = 0; j < 7; ++j)
                        setPeak (j, gains[(size_t) j + 1]);
                    const double lowCut = 1.0 - std::pow (10.0, gains[0] / 20.0), highCut = 1.0 - std::pow (10.0, gains[8] / 20.0);
                    for (int c = 0; c < 2; ++c)
                    {
                        double y = dry[c] - lowCut * low[c] - highCut * high[c];
                        for (auto& peak : peaks)
                            y = peak.run (c, y);
                        y = highShelf.run (c, lowShelf.run (c, y));
                        io[c][i] = (float) ((listen ? dry[c] - y : y) * outGain);
                    }
                    sum += -total / 9.0;
                }
                return n > 0 ? sum / n : 0.0;
            }

        private:
            static constexpr double lowOmega = 377.4045520239876, highOmega = 100530.96491487337;
            double rate = 48000.0, lastAmount = -1.0, maxReduction = 60.0;
            Section ap1, ap2, ap3, lpa, lpb, lpc, lpd, bandPass[7], peaks[7], lowShelf, highShelf;
            double bandCw[7] {}, bandAlpha[7] {};
            std::array<double, 9> power {}, gains {}, thresholds {}, offsets {};

            void setPeak (int j, double gainDb) noexcept
            {
                const auto c = dsp::peakingAlpha (std::pow (10.0, gainDb / 40.0), bandCw[j], bandAlpha[j]);
                auto& s = peaks[j];
                s.b0 = c.b0;
                s.b1 = c.b1;
                s.b2 = c.b2;
                s.a1 = c.a1;
                s.a2 = c.a2;
            }

            static void shelf (Section& s, double omega, double rate, double gainDb, bool high) noexcept
            {
                const double w = omega / rate, cw = std::cos (w), alpha = std::sin (w) / 1.4142;
                const double a = std::pow (10.0, gainDb / 40.0);
                const auto c = high ? dsp::highShelfAlpha (a, cw, alpha) : dsp::lowShelfAlpha (a, cw, alpha);
                s.b0 = c.b0;
                s.b1 = c.b1;
                s.b2 = c.b2;
                s.a1 = c.a1;
                s.a2 = c.a2;
            }

            void setAmount (double w) noexcept
            {
                static constexpr double tilt[9] { -0.3251, -0.0701, 0.2107, 0.2187, 0.181, -0.068, -0.16, 0.021, -0.689 };
                for (int k = 0; k < 9; ++k)
                    thresholds[(size_t) k] = 9.11 * w - 39.91 + tilt[k];
                maxReduction = std::clamp (182.1 - 239.19 * w, 15.0, 60.0);
                offsets.fill (0.0);
                offsets[0] = 17.238 * w - 1.178;
                offsets[8] = 1.735 * w + 2.364;
                // The shelf gain is A = 10^((0.0736·W − 0.0337)/40), a gain in dB of 0.0736·W − 0.0337.
                shelf (lowShelf, 430.71235280716064, rate, 0.0736 * w - 0.0337, false);
                shelf (highShelf, 56548.66776461628, rate, -3.0, true);
                lastAmount = w;
            }
        };

        class Quell final : public Effect
        {
        public:
            void prepare (double sampleRate) noexcept override
            {
                rate = sampleRate > 0.0 ? sampleRate : 48000.0;
                for (int i = 0; i < 5; ++i)
                {
                    crossovers[i].design (rate, splits[i], 24);
                    for (auto& copy : copies[i])
                        copy.design (rate, splits[i], 24);
                }
                auto coefficient = [this] (double ms) { return ms > 0.0 ? std::exp (-1000.0 / (ms * rate)) : 0.0; };
                detectorAttack = coefficient (profile.detectorAttackMs);
                detectorRelease = coefficient (profile.detectorReleaseMs);
                gainOpen = coefficient (profile.gainOpenMs);
                gainClose = coefficient (profile.gainCloseMs);
                reset();
            }

            void reset() noexcept override
            {
                for (int i = 0; i < 5; ++i)
                {
                    crossovers[i].reset();
                    for (auto& copy : copies[i])
                        copy.reset();
                }
                envelopes.fill (0.0);
                gains.fill (0.0);
            }

            void process (float* left, float* right, int n, const float* params, double) noexcept override
            {
                const double w = std::clamp ((double) params[0], 0.0, 1.0);
                const bool listen = params[1] >= 0.5f;
                const float outGain = (float) std::pow (10.0, (24.0 * std::clamp ((double) params[2], 0.0, 1.0) - 12.0) / 20.0);
                if (params[3] >= 0.5f)
                {
                    // A rate change while the engine runs starts it afresh, so its filters match the rate.
                    if (! matched.initialised || matchedRate != rate)
                    {
                        matched.initialise (rate);
                        matchedRate = rate;
                    }
                    const double reduction = matched.process (left, right, n, w, listen, outGain);
                    readouts[0] = n > 0 ? (float) std::clamp (reduction / 30.0, 0.0, 1.0) : 0.0f;
                    return;
                }
                matched.initialised = false;
                std::array<double, 6> sums {};
                for (int i = 0; i < n; ++i)
                {
                    float bands[2][6];
                    split (0, left[i], bands[0]);
                    split (1, right[i], bands[1]);
                    float kept[2] {}, removed[2] {};
                    for (int k = 0; k < 6; ++k)
                    {
                        const double l = bands[0][k], r = bands[1][k];
                        const double e = (l * l + r * r) / 2.0;
                        const double q = e > envelopes[(size_t) k] ? detectorAttack : detectorRelease;
                        envelopes[(size_t) k] = (envelopes[(size_t) k] - e) * q + e;
                        const double level = 10.0 * std::log10 (2.0 * envelopes[(size_t) k] + 1e-30);
                        const double below = profile.thresholdLow[k] + (profile.thresholdHigh[k] - profile.thresholdLow[k]) * w - level;
                        const double kw = profile.knee, s = profile.slope;
                        double f;
                        if (below <= -kw / 2.0)
                            f = 0.0;
                        else if (kw <= 0.0 || below >= kw / 2.0)
                            f = s * below;
                        else
                            f = s * (below + kw / 2.0) * (below + kw / 2.0) / (2.0 * kw);
                        f = std::max (f, 0.0);
                        const double range = profile.rangeLow[k] + (profile.rangeHigh[k] - profile.rangeLow[k]) * w;
                        const double offset = profile.offsetLow[k] + (profile.offsetHigh[k] - profile.offsetLow[k]) * w;
                        const double target = offset + std::min (f, range);
                        double& g = gains[(size_t) k];
                        const double qg = g < -target ? gainOpen : gainClose;
                        g = (g + target) * qg - target;
                        sums[(size_t) k] += -g;
                        const float a = (float) std::pow (10.0, g / 20.0);
                        for (int c = 0; c < 2; ++c)
                        {
                            kept[c] += bands[c][k] * a;
                            removed[c] += bands[c][k] * (1.0f - a);
                        }
                    }
                    left[i] = (listen ? removed[0] : kept[0]) * outGain;
                    right[i] = (listen ? removed[1] : kept[1]) * outGain;
                }
                readouts.fill (0.0f);
                if (n >= 1)
                {
                    double mean = 0.0;
                    for (int k = 0; k < 6; ++k)
                    {
                        const double average = sums[(size_t) k] / n;
                        readouts[(size_t) k + 1] = (float) std::clamp (average / 30.0, 0.0, 1.0);
                        mean += average / 6.0;
                    }
                    readouts[0] = (float) std::clamp (mean / 30.0, 0.0, 1.0);
                }
            }

            float readout (int index) const noexcept override { return index >= 0 && index < 7 ? readouts[(size_t) index] : 0.0f; }

        private:
            Profile profile;
            double rate = 48000.0, detectorAttack = 0, detectorRelease = 0, gainOpen = 0, gainClose = 0;
            dyn::prism::LrCrossover crossovers[5], copies[5][5];
            std::array<double, 6> envelopes {}, gains {};
            std::array<float, 7> readouts {};
            MatchedEngine matched;
            double matchedRate = 0.0;

            void split (int channel, float input, float* bands) noexcept
            {
                float x = input;
                for (int k = 0; k < 5; ++k)
                {
                    float lo = runSide (crossovers[k], false, channel, x);
                    float hi = runSide (crossovers[k], true, channel, x);
                    if (crossovers[k].invert)
                        hi = -hi;
                    if (k < 4)
                        for (int l = k + 1; l < 5; ++l)
                        {
                            auto& copy = copies[l][k];
                            const float a = runSide (copy, false, channel, lo);
                            float b = runSide (copy, true, channel, lo);
                            if (copy.invert)
                                b = -b;
                            lo = a + b;
                        }
                    bands[k] = lo;
                    x = hi;
                }
                bands[5] = x;
            }
        };
    } // namespace
} // namespace quell

namespace
{
    std::string doublerText (int index, double x)
    {
        char text[64];
        const char* onOff = x >= 0.5 ? "on" : "off";
        auto frequency = [&text] (double hz) -> std::string
        {
            if (hz < 1000.0)
                std::snprintf (text, sizeof (text), "%.0f Hz", hz);
            else
                std::snprintf (text, sizeof (text), "%.2f kHz", hz / 1000.0);
            return text;
        };
        auto print = [&text] (const char* format, double v) -> std::string
        {
            std::snprintf (text, sizeof (text), format, v);
            return text;
        };
        if (index >= 13 && index <= 52)
        {
            switch ((index - 13) % 10)
            {
                case 1: return print ("%.1f dB", 48.0 * x - 48.0);
                case 2: return print ("%+.1f\u00b0", 90.0 * x - 45.0);
                case 3: return print ("%.1f ms", 100.0 * x);
                case 4: return print ("%.0f%%", 100.0 * x);
                case 5: return print ("%+.0f c", 200.0 * x - 100.0);
                case 6: return print ("%+.0f c", 400.0 * x - 200.0);
                case 7: return print ("%.1f", 0.1 * std::pow (4000.0, x));
                case 9:
                {
                    static constexpr const char* sources[] { "own side", "L + R", "L \u2212 R" };
                    return sources[std::clamp ((int) std::floor (3.0 * x), 0, 2)];
                }
                default: return onOff; // on, octave
            }
        }
        switch (index)
        {
            case 0: return print ("%.1f dB", 24.0 * x - 24.0);
            case 2: return print ("%.1f dB", 48.0 * x - 48.0);
            case 3: return print ("%+.1f\u00b0", 90.0 * x - 45.0);
            case 6:
            case 9:
            {
                const double db = dyn::dbFromParam ((float) x, true);
                return print ("%+.1f dB", std::abs (db) < 0.05 ? 0.0 : db); // the default 0.88 reads +0.0, not -0.0
            }
            case 7:
            case 10:
            case 11: return frequency (gemini::freqHz ((float) x));
            case 12: return x >= 0.5 ? "20 Hz" : "80 Hz";
            case 53: return "reset";
            case 54: return x >= 0.5 ? "measured" : "round 124";
            default: return onOff;
        }
    }
} // namespace

std::string formatParam (std::uint8_t kind, int index, float value)
{
    const double x = std::clamp ((double) value, 0.0, 1.0);
    char text[64];
    if (kind == 89)
        return doublerText (index, x);
    if (kind == 88 && index == 0)
        std::snprintf (text, sizeof (text), "%.1f%%", 100.0 * x);
    else if (kind == 88 && index == 1)
        return x >= 0.5 ? "removed noise" : "off";
    else if (kind == 88 && index == 2)
        std::snprintf (text, sizeof (text), "%+.1f dB", 24.0 * x - 12.0);
    else
        std::snprintf (text, sizeof (text), "%.2f", x);
    return text;
}

namespace gemini
{
    std::unique_ptr<Effect> createGemini (std::uint8_t kind)
    {
        if (kind == 88)
            return std::make_unique<quell::Quell>();
        if (kind == 89)
            return createDoubler();
        return nullptr;
    }
} // namespace gemini
} // namespace kelv::voicetools
