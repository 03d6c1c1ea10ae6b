// The dynamic equaliser's time-domain engine. Audio thread only after construction.

#include "fx/weave/FacetEqEffect.h"

#include "fx/core/Biquad.h"
#include "fx/weave/FacetConvolver.h"
#include "fx/weave/FacetDesign.h"
#include "fx/weave/FacetEditor.h"
#include "fx/weave/FacetParams.h"
#include "fx/weave/FacetSpectral.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace kelv::facet
{
namespace
{
    constexpr int recordLength = 116, subBlockLength = 32;

    double flushed (double v) noexcept { return std::abs (v) < 1e-30 ? 0.0 : v; }

    struct Band
    {
        DigitalSection sections[maxBandSections];
        double state[2][maxBandSections][2] {}; // channel, section, s1/s2
        int count = 0;
        double designedGain = 0.0;

        // Detector of a dynamic band.
        dsp::BiquadCoefs detector;
        double d1 = 0.0, d2 = 0.0, envelope = 0.0, envelopeCoef = 0.0;
        double threshold = 0.0, range = 0.0, gain = 0.0;
        bool dynamic = false;
        int placement = 0;

        void clearFilter() noexcept
        {
            for (auto& channel : state)
                for (auto& s : channel)
                    s[0] = s[1] = 0.0;
        }

        double filter (int channel, double x) noexcept
        {
            for (int k = 0; k < count; ++k)
            {
                auto& c = sections[k];
                auto& s = state[channel][k];
                const double y = c.b0 * x + s[0];
                s[0] = flushed (c.b1 * x - c.a1 * y + s[1]);
                s[1] = flushed (c.b2 * x - c.a2 * y);
                x = y;
            }
            return x;
        }
    };

    /** The band-limited view of the signal that a band's dynamics and its solo listen to. */
    dsp::BiquadCoefs detectorFilter (const float* p, int band, double rate) noexcept
    {
        const int type = bandTypeFromParam (p[shapeIndex (band)]);
        const double f0 = std::min (freqFromParam (p[freqIndex (band)]), 0.45 * rate);
        const double w = 2.0 * M_PI * f0 / rate, cw = std::cos (w);
        double h = std::sqrt (2.0);
        if (type < lowShelf || type > highCut)
        {
            const double q = qFromParam (p[qIndex (band)]);
            h = q < 0.1 ? 0.2 : 2.0 * std::min (q, 40.0);
        }
        const double alpha = std::sin (w) / h;
        const double a0 = 1.0 + alpha;
        dsp::BiquadCoefs c;
        if (type == highCut || type == lowShelf)
            c = { (1.0 - cw) / 2.0, 1.0 - cw, (1.0 - cw) / 2.0, 0.0, 0.0 };
        else if (type == highShelf || type == lowCut)
            c = { (1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 0.0, 0.0 };
        else
            c = { alpha, 0.0, -alpha, 0.0, 0.0 };
        c.a1 = -2.0 * cw;
        c.a2 = 1.0 - alpha;
        return dsp::normalise (c.b0, c.b1, c.b2, a0, c.a1, c.a2);
    }

    class FacetEqEffect final : public Effect
    {
    public:
        explicit FacetEqEffect (const float* slotParams)
        {
            previous.fill (-1.0f);
            if (slotParams != nullptr)
            {
                std::copy (slotParams, slotParams + recordLength, created.begin());
                resolution = choiceFromParam5 (slotParams[resolutionIndex]);
            }
            haveCreated = slotParams != nullptr;
        }

        void prepare (double sampleRate) noexcept override
        {
            rate = sampleRate > 0.0 ? sampleRate : 48000.0;
            scale = rateScaleFor (rate);
            fftLength = fftSizeFor (resolution, rate);
            // Both phase modes are made ready here, so that switching between them allocates nothing.
            modes[0] = { 128 * scale, 8192 * scale, 192 * scale };
            modes[1] = { 1024 * scale, 2 * fftLength, fftLength };
            for (int m = 0; m < 2; ++m)
                convolvers[m].prepare (modes[m].partition, modes[m].length);
            const int longestResponse = std::max (modes[0].length, modes[1].length);
            irSpectrum.assign ((size_t) longestResponse, {});
            irSamples.assign ((size_t) longestResponse, 0.0f);
            irTables[0] = peqdr::twiddlesFor (modes[0].length);
            irTables[1] = peqdr::twiddlesFor (modes[1].length);
            spectral.prepare (rate, scale);
            const int longest = std::max (modes[0].partition + modes[0].predelay, modes[1].partition + modes[1].predelay) + 5120 * scale;
            soloDelay[0].assign ((size_t) longest + 1, 0.0f);
            soloDelay[1].assign ((size_t) longest + 1, 0.0f);
            size_t listenLength = 1;
            while (listenLength < (size_t) (1024 * scale + 5120 * scale + fftLength + 16385))
                listenLength <<= 1;
            for (auto& ring : listenRings)
                ring.assign (listenLength, 0.0f);
            crossfadeStep = 1.0 / (0.01 * rate);
            powerCoefficient = 1.0 - std::exp (-1.0 / (3.0 * rate));
            previous.fill (-1.0f);
            if (haveCreated)
                applyParameters (created.data());
            reset();
        }

        void reset() noexcept override
        {
            for (auto& band : bands)
            {
                band.clearFilter();
                band.d1 = band.d2 = band.envelope = band.gain = 0.0;
            }
            soloState.clear();
            for (auto& c : convolvers)
                c.reset();
            spectral.reset();
            for (auto& d : soloDelay)
                std::fill (d.begin(), d.end(), 0.0f);
            soloWrite = 0;
            for (auto& ring : listenRings)
                std::fill (ring.begin(), ring.end(), 0.0f);
            listenWrite = 0;
            inputPower = sidePower = 0.0;
            matchGain = 1.0;
            redesignRequested = true;
            sinceRedesign = 1 << 30;
        }

        void process (float* left, float* right, int n, const float* params, double) noexcept override
        {
            if (! std::equal (params, params + recordLength, previous.begin()))
                applyParameters (params);
            const bool useSide = detectorIsSidechain (params) && sideLeft != nullptr;
            const bool captured = captureForListening (left, right, n);
            for (int start = 0; start < n; start += subBlockLength)
            {
                const int m = std::min (subBlockLength, n - start);
                float* l = left + start;
                float* r = right + start;
                const float* dl = useSide ? sideLeft + start : l;
                const float* dr = useSide ? (sideRight != nullptr ? sideRight + start : sideLeft + start) : r;
                float detector[subBlockLength];
                for (int i = 0; i < m; ++i)
                    detector[i] = (dl[i] + dr[i]) * 0.5f;
                runDynamics (dl, dr, m);
                if (soloActive)
                    runSolo (l, r, m);
                else
                {
                    redesignMovedBands();
                    if (phaseMode != 0 && ! convolvers[0].hasPending() && ! convolvers[1].hasPending())
                        maybeRedesignResponse (m);
                    if (phaseMode != 0)
                    {
                        auto& c = convolvers[phaseMode - 1];
                        for (int i = 0; i < m; ++i)
                            c.process (l[i], r[i]);
                    }
                    route (l, r, m);
                    if (spectral.active())
                        for (int i = 0; i < m; ++i)
                            spectral.process (l[i], r[i], detector[i]);
                }
                outputStage (l, r, m);
            }
            if (captured)
                mixListening (left, right, n, params);
            for (int b = 0; b < bandCount; ++b)
                readouts[(size_t) b] = (float) ((bands[b].dynamic ? bands[b].gain : spectral.bandPeakDb (b)) / 60.0);
            sideLeft = sideRight = nullptr;
        }

        float readout (int index) const noexcept override { return index >= 0 && index < 8 ? readouts[(size_t) index] : 0.0f; }
        void setSidechain (const float* l, const float* r) noexcept override
        {
            sideLeft = l;
            sideRight = r;
        }
        int latencySamples() const noexcept override
        {
            const int phase = phaseMode == 0 ? 0 : modes[phaseMode - 1].partition + modes[phaseMode - 1].predelay;
            return phase + (spectral.active() ? spectral.latency() : 0);
        }

    private:
        std::array<float, recordLength> created {}, previous {};
        bool haveCreated = false;
        double rate = 48000.0;
        Band bands[bandCount];
        double attackCoef = 1.0, releaseCoef = 1.0, gainLeft = 1.0, gainRight = 1.0;
        bool midSidePan = false, routing = false, midSideBands = false;
        int character = 0;
        bool soloActive = false;
        dsp::StereoBiquad soloState;
        const float* sideLeft = nullptr;
        const float* sideRight = nullptr;
        std::array<float, 8> readouts {};

        // The FFT phase modes: natural (index 0) and linear (index 1).
        struct ModeSizes
        {
            int partition = 128, length = 8192, predelay = 192;
        };
        int phaseMode = 0, resolution = 1, scale = 1, fftLength = 4096;
        ModeSizes modes[2];
        PartitionedConvolver convolvers[2];
        SpectralDynamics spectral;
        std::vector<std::complex<double>> irSpectrum;
        std::vector<float> irSamples;
        std::shared_ptr<const peqdr::Twiddles> irTables[2];
        std::vector<float> soloDelay[2];
        int soloWrite = 0;
        bool redesignRequested = true;
        int sinceRedesign = 1 << 30;
        double responseGains[bandCount] {};
        std::array<double, 4096> magnitudeTable {};

        // Listening: the input and the side chain kept in rings, their powers, the three crossfade
        // weights (EQ, source, target) and the level-match gain.
        std::vector<float> listenRings[4];
        size_t listenWrite = 0;
        double inputPower = 0.0, sidePower = 0.0, matchGain = 1.0;
        double weights[3] { 1.0, 0.0, 0.0 };
        double crossfadeStep = 1.0 / 480.0, powerCoefficient = 0.0;

        bool captureForListening (const float* left, const float* right, int n) noexcept
        {
            if (listenRings[0].empty() || n > 16384 || n < 1)
                return false;
            const size_t mask = listenRings[0].size() - 1;
            auto settle = [] (double p) { return std::isfinite (p) && p >= 1e-30 ? p : 0.0; };
            for (int i = 0; i < n; ++i)
            {
                const size_t at = (listenWrite + (size_t) i) & mask;
                const float sl = sideLeft != nullptr ? sideLeft[i] : 0.0f;
                const float sr = sideLeft != nullptr ? (sideRight != nullptr ? sideRight[i] : sideLeft[i]) : 0.0f;
                listenRings[0][at] = left[i];
                listenRings[1][at] = right[i];
                listenRings[2][at] = sl;
                listenRings[3][at] = sr;
                inputPower = settle (inputPower + (((double) left[i] * left[i] + (double) right[i] * right[i]) / 2.0 - inputPower) * powerCoefficient);
                sidePower = settle (sidePower + (((double) sl * sl + (double) sr * sr) / 2.0 - sidePower) * powerCoefficient);
            }
            return true;
        }

        /** Crossfades between the equalised signal, the source and the level-matched side chain,
            the latter two delayed by the latency. */
        void mixListening (float* left, float* right, int n, const float* p) noexcept
        {
            const int mode = listenFromParam (p[listenIndex]);
            if (mode == 0 && weights[0] == 1.0)
            {
                listenWrite = (listenWrite + (size_t) n) & (listenRings[0].size() - 1);
                return;
            }
            double target = 1.0;
            if (p[targetLevelIndex] >= 0.5f && inputPower > 1e-10 && sidePower > 1e-10)
                target = std::clamp (std::sqrt (inputPower / sidePower), 0.0630957, 15.8489);
            const double startGain = matchGain;
            matchGain += (target - matchGain) * 0.25;
            const size_t mask = listenRings[0].size() - 1;
            const size_t delay = (size_t) latencySamples();
            for (int i = 0; i < n; ++i)
            {
                for (int k = 0; k < 3; ++k)
                    weights[k] = k == mode ? std::min (1.0, weights[k] + crossfadeStep) : std::max (0.0, weights[k] - crossfadeStep);
                const double gain = startGain + (matchGain - startGain) * (i + 1) / n;
                const size_t at = (listenWrite + (size_t) i - delay + listenRings[0].size()) & mask;
                left[i] = (float) (weights[0] * left[i] + weights[1] * listenRings[0][at] + weights[2] * gain * listenRings[2][at]);
                right[i] = (float) (weights[0] * right[i] + weights[1] * listenRings[1][at] + weights[2] * gain * listenRings[3][at]);
            }
            listenWrite = (listenWrite + (size_t) n) & mask;
        }

        void designBand (const float* p, int b) noexcept
        {
            auto& band = bands[b];
            const int before = band.count;
            band.count = designBandDigital (p, b, rate, band.sections, band.gain);
            if (band.count == 0 && band.dynamic)
                band.count = designBandDigital (p, b, rate, band.sections, band.gain, true);
            band.designedGain = band.gain;
            if (band.count != before)
                band.clearFilter();
        }

        void applyParameters (const float* p) noexcept
        {
            std::copy (p, p + recordLength, previous.begin());
            const int mode = phaseModeFromParam (p[phaseIndex]);
            if (mode != phaseMode)
            {
                phaseMode = mode;
                for (auto& c : convolvers)
                    c.reset();
            }
            redesignRequested = true;
            const bool wasSpectral = spectral.active();
            if (spectral.setup (p) != wasSpectral)
                spectral.reset();
            routing = midSideBands = false;
            for (int b = 0; b < bandCount; ++b)
            {
                auto& band = bands[b];
                const bool wasDynamic = band.dynamic;
                band.dynamic = bandIsDynamic (p, b) && p[spectralBase + b] < 0.5f;
                band.threshold = thresholdFromParam (p[thresholdBase + b]);
                band.range = rangeFromParam (p[rangeBase + b]);
                if (band.dynamic)
                {
                    band.detector = detectorFilter (p, b, rate);
                    const double f0 = freqFromParam (p[freqIndex (b)]);
                    band.envelopeCoef = 1.0 - std::exp (-1.0 / (std::max (1.5 / f0, 0.001) * rate));
                    if (! wasDynamic)
                        band.d1 = band.d2 = band.envelope = band.gain = 0.0;
                }
                else
                    band.gain = 0.0;
                designBand (p, b);
                band.placement = placementFromParam (p[placementBase + b]);
                if (band.count > 0 && band.placement != 0)
                {
                    routing = true;
                    midSideBands = midSideBands || band.placement >= 3;
                }
            }
            attackCoef = 1.0 - std::exp (-1.0 / (attackMsFromParam (p[attackIndex]) * 0.001 * rate));
            releaseCoef = 1.0 - std::exp (-1.0 / (releaseMsFromParam (p[releaseIndex]) * 0.001 * rate));
            double g = std::pow (10.0, outputGainFromParam (p[outputIndex]) / 20.0);
            if (p[autoGainIndex] >= 0.5f)
                g *= std::pow (10.0, -averageGainDb (p, rate) / 20.0);
            if (p[invertIndex] >= 0.5f)
                g = -g;
            const double pan = panFromParam (p[panIndex]);
            gainLeft = g * (pan > 0.0 ? 1.0 - pan : 1.0);
            gainRight = g * (pan < 0.0 ? 1.0 + pan : 1.0);
            midSidePan = gainLeft != gainRight && panModeIsMidSide (p);
            character = std::clamp ((int) std::lround (2.0 * std::clamp ((double) p[88], 0.0, 1.0)), 0, 2);

            const int solo = soloBandFromParam (p[soloIndex]);
            const bool soloWanted = solo >= 0 && bandTypeFromParam (p[shapeIndex (solo)]) != off;
            if (soloWanted)
            {
                soloState.c = detectorFilter (p, solo, rate);
                if (! soloActive)
                    soloState.clear();
            }
            soloActive = soloWanted;
        }

        void runDynamics (const float* dl, const float* dr, int m) noexcept
        {
            for (auto& band : bands)
            {
                if (! band.dynamic)
                    continue;
                for (int i = 0; i < m; ++i)
                {
                    double t = ((double) dl[i] + (double) dr[i]) / 2.0;
                    if (! std::isfinite (t))
                        t = 0.0;
                    const double y = dsp::StereoBiquad::run (band.detector, t, band.d1, band.d2);
                    band.envelope += (y * y - band.envelope) * band.envelopeCoef;
                    const double target = kneeGainDb (10.0 * std::log10 (2.0 * band.envelope + 1e-20), band.threshold, band.range);
                    band.gain += (target - band.gain) * (std::abs (target) > std::abs (band.gain) ? attackCoef : releaseCoef);
                }
                band.d1 = flushed (band.d1);
                band.d2 = flushed (band.d2);
                band.envelope = flushed (band.envelope);
            }
        }

        void redesignMovedBands() noexcept
        {
            for (int b = 0; b < bandCount; ++b)
            {
                auto& band = bands[b];
                if (! band.dynamic || std::abs (band.gain - band.designedGain) < 0.01)
                    continue;
                const int before = band.count;
                band.count = designBandDigital (previous.data(), b, rate, band.sections, band.gain, true);
                band.designedGain = band.gain;
                if (band.count != before)
                    band.clearFilter();
            }
        }

        void runSolo (float* l, float* r, int m) noexcept
        {
            const int delay = latencySamples();
            const auto size = (int) soloDelay[0].size();
            for (int i = 0; i < m; ++i)
            {
                float a = (float) soloState.left (l[i]), b = (float) soloState.right (r[i]);
                if (delay > 0 && size > delay)
                {
                    soloDelay[0][(size_t) soloWrite] = a;
                    soloDelay[1][(size_t) soloWrite] = b;
                    const int read = (soloWrite - delay + size) % size;
                    a = soloDelay[0][(size_t) read];
                    b = soloDelay[1][(size_t) read];
                    soloWrite = (soloWrite + 1) % size;
                }
                l[i] = a;
                r[i] = b;
            }
        }

        /** A new impulse response when asked, or when a dynamic band moved by more than 0.05 dB,
            but not more often than the mode's interval. */
        void maybeRedesignResponse (int m) noexcept
        {
            const auto& sizes = modes[phaseMode - 1];
            sinceRedesign += m;
            bool moved = false;
            for (int b = 0; b < bandCount; ++b)
                moved = moved || (bands[b].dynamic && std::abs (bands[b].gain - responseGains[b]) > 0.05);
            if (! (redesignRequested || moved) || sinceRedesign < std::max (sizes.length / 16, 1024 * scale))
                return;
            redesignRequested = false;
            sinceRedesign = 0;
            for (int b = 0; b < bandCount; ++b)
                responseGains[b] = bands[b].gain;
            designResponse (sizes);
            convolvers[phaseMode - 1].setPending (irSamples.data());
        }

        /** The stereo bands' analog sections of the coming response, designed once per redesign. */
        struct ResponseBand
        {
            AnalogSection sections[maxBandSections];
            int count = 0;
            double f0 = 1000.0;
        };
        ResponseBand responseBands[bandCount];

        void collectResponseBands() noexcept
        {
            for (int b = 0; b < bandCount; ++b)
            {
                auto& rb = responseBands[b];
                rb.count = 0;
                if (bands[b].placement != 0 || bandTypeFromParam (previous[(size_t) shapeIndex (b)]) == off)
                    continue;
                rb.count = designBandAnalog (previous.data(), b, bands[b].gain, false, rb.sections);
                rb.f0 = freqFromParam (previous[(size_t) freqIndex (b)]);
            }
        }

        double bandResponseMagnitudeProduct (double f, std::complex<double>& h) const noexcept
        {
            h = 1.0;
            for (const auto& rb : responseBands)
            {
                const std::complex<double> s (0.0, f / rb.f0);
                for (int k = 0; k < rb.count; ++k)
                {
                    const auto& c = rb.sections[k];
                    h *= (c.num2 * s * s + c.num1 * s + c.num0) / (c.den2 * s * s + c.den1 * s + c.den0);
                }
            }
            return std::abs (h);
        }

        void designResponse (const ModeSizes& sizes) noexcept
        {
            const int n = sizes.length, half = n / 2;
            const bool linear = phaseMode == 2;
            collectResponseBands();
            std::complex<double> h;
            const bool tabulate = linear && n > 8192 * scale;
            if (tabulate)
            {
                const double lo = std::log (rate / n), hi = std::log (rate / 2.0);
                for (int i = 0; i < 4096; ++i)
                    magnitudeTable[(size_t) i] = bandResponseMagnitudeProduct (std::exp (lo + (hi - lo) * i / 4095.0), h);
            }
            for (int k = 0; k <= half; ++k)
            {
                const double f = std::max (k * rate / n, 0.01);
                std::complex<double> value;
                if (tabulate && k > 0)
                {
                    const double lo = std::log (rate / n), hi = std::log (rate / 2.0);
                    const double pos = std::clamp ((std::log (f) - lo) / (hi - lo) * 4095.0, 0.0, 4095.0);
                    const int i = std::min ((int) pos, 4094);
                    value = magnitudeTable[(size_t) i] + (magnitudeTable[(size_t) i + 1] - magnitudeTable[(size_t) i]) * (pos - i);
                }
                else
                {
                    const double magnitude = bandResponseMagnitudeProduct (f, h);
                    value = linear ? std::complex<double> (magnitude) : h;
                }
                irSpectrum[(size_t) k] = value * std::polar (1.0, -2.0 * M_PI * k * sizes.predelay / n);
            }
            for (int k = 1; k < half; ++k)
                irSpectrum[(size_t) (n - k)] = std::conj (irSpectrum[(size_t) k]);
            peqdr::transform (*irTables[linear ? 1 : 0], irSpectrum.data(), true);
            const int d = sizes.predelay;
            for (int i = 0; i < n; ++i)
            {
                const double window = i < d ? 0.5 * (1.0 - std::cos ((i + 0.5) * M_PI / d)) : 0.5 * (1.0 + std::cos ((i - d) * M_PI / (n - d)));
                irSamples[(size_t) i] = (float) (irSpectrum[(size_t) i].real() / n * window);
            }
        }

        void route (float* l, float* r, int m) noexcept
        {
            for (int i = 0; i < m; ++i)
            {
                double x0 = l[i], x1 = r[i];
                for (auto& band : bands)
                {
                    if (band.count == 0)
                        continue;
                    switch (band.placement)
                    {
                        case 0:
                            if (phaseMode != 0)
                                break; // the impulse response carries the stereo bands
                            x0 = band.filter (0, x0);
                            x1 = band.filter (1, x1);
                            break;
                        case 1: x0 = band.filter (0, x0); break;
                        case 2: x1 = band.filter (1, x1); break;
                        default: break;
                    }
                }
                if (midSideBands)
                {
                    double mid = (x0 + x1) / 2.0, side = (x0 - x1) / 2.0;
                    for (auto& band : bands)
                    {
                        if (band.count > 0 && band.placement == 3)
                            mid = band.filter (0, mid);
                        else if (band.count > 0 && band.placement == 4)
                            side = band.filter (1, side);
                    }
                    x0 = mid + side;
                    x1 = mid - side;
                }
                l[i] = (float) x0;
                r[i] = (float) x1;
            }
        }

        void outputStage (float* l, float* r, int m) const noexcept
        {
            for (int i = 0; i < m; ++i)
            {
                double x0 = l[i], x1 = r[i];
                if (midSidePan)
                {
                    const double mid = (x0 + x1) / 2.0 * gainLeft, side = (x0 - x1) / 2.0 * gainRight;
                    x0 = mid + side;
                    x1 = mid - side;
                }
                else
                {
                    x0 *= gainLeft;
                    x1 *= gainRight;
                }
                if (character == 1)
                {
                    x0 = x0 / std::sqrt (1.0 + 0.12 * x0 * x0);
                    x1 = x1 / std::sqrt (1.0 + 0.12 * x1 * x1);
                }
                else if (character == 2)
                {
                    x0 = x0 / std::sqrt (1.0 + 0.3 * x0 * x0) * (1.0 + 0.02 * std::min (x0 * x0, 1.0));
                    x1 = x1 / std::sqrt (1.0 + 0.3 * x1 * x1) * (1.0 + 0.02 * std::min (x1 * x1, 1.0));
                }
                l[i] = (float) x0;
                r[i] = (float) x1;
            }
        }
    };
} // namespace

std::unique_ptr<Effect> createFacetEqEffect (const float* slotParams) { return std::make_unique<FacetEqEffect> (slotParams); }
} // namespace kelv::facet
