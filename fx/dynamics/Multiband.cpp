// The multiband processor of the dynamics trio: up to six bands split by linear-phase FFT
// filters or Linkwitz-Riley crossovers, a detector and gain computer per band, per-band
// look-ahead, solo, pan, mix and oversampling of the band sum. Audio thread only after prepare.

#include "fx/dynamics/DynamicsTrio.h"

#include "fx/EffectDescriptors.h"
#include "fx/dsp/FftFilter.h"
#include "fx/dynamics/DynDelayLine.h"
#include "fx/dynamics/DynOversampler.h"
#include "fx/dynamics/DynScales.h"
#include "fx/dynamics/PrismBandFilter.h"
#include "fx/dynamics/PrismDynamics.h"
#include "fx/dynamics/PrismLayout.h"

#include <array>
#include <cmath>
#include <vector>

namespace kelv::dyn::prism
{
namespace
{
    constexpr int chunkLength = 256, maxFactor = 4, topChunk = chunkLength * maxFactor, maxSegments = 13;

    /** A stereo delay of a fixed length held in vectors sized at prepare. */
    struct FftDelay
    {
        std::vector<float> left, right;
        int pos = 0, length = 0;

        void resize (int n)
        {
            left.assign ((size_t) n + 1, 0.0f);
            right.assign ((size_t) n + 1, 0.0f);
            length = n;
            pos = 0;
        }
        void clear() noexcept
        {
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            pos = 0;
        }
        void process (float& l, float& r) noexcept
        {
            if (length <= 0)
                return;
            const auto size = (int) left.size();
            left[(size_t) pos] = l;
            right[(size_t) pos] = r;
            const int read = (pos - length + size) % size;
            l = left[(size_t) read];
            r = right[(size_t) read];
            pos = (pos + 1) % size;
        }
    };

    struct BandState
    {
        BandSettings settings;
        SideChainFilter filter;
        double envelope[2] { -120.0, -120.0 }, gain[2] {};
        double peak = 0.0;
        DelayRing gainDelay[2];
    };

    class Multiband final : public Effect
    {
    public:
        explicit Multiband (const float* slotParams)
        {
            own = startingParams ((std::uint8_t) EffectKind::prismMultiband, slotParams);
            forEachOversampler ([] (DynOversampler& os) { os.init(); });
            if (slotParams != nullptr)
                applySettings (own.data());
        }

        void prepare (double rate) noexcept override
        {
            sampleRate = rate > 0.0 ? rate : 48000.0;
            appliedLookaheadMs = -1.0;
            const int n = fftSizeForRate (sampleRate);
            if (n != fftSize)
            {
                fftSize = n;
                for (int b = 0; b < 6; ++b)
                {
                    filters[b].prepare (n);
                    responses[b].assign ((size_t) n / 2 + 1, 0.0f);
                }
                fftDelaySamples = fftDelayForRate (sampleRate);
                dryFftDelay.resize (fftDelaySamples);
                sideFftDelay.resize (fftDelaySamples);
            }
            processingMode = -1;
            factor = 0;
            applySettings (own.data());
            layoutValid = false;
            reset();
        }

        void reset() noexcept override
        {
            for (auto& x : audioCrossovers)
                x.reset();
            for (auto& x : sideCrossovers)
                x.reset();
            for (auto& row : compensation)
                for (auto& x : row)
                    x.reset();
            for (auto& f : filters)
                if (f.size() > 0)
                    f.reset();
            dryFftDelay.clear();
            sideFftDelay.clear();
            for (auto& line : lookahead)
                line.clear();
            for (auto& band : bands)
            {
                band.filter.reset();
                band.envelope[0] = band.envelope[1] = -120.0;
                band.gain[0] = band.gain[1] = 0.0;
                band.peak = 0.0;
                for (auto& ring : band.gainDelay)
                    ring.clear();
            }
            forEachOversampler ([] (DynOversampler& os) { os.reset(); });
            for (int b = 0; b < 6; ++b)
            {
                bandFilters[b][0].clear();
                bandFilters[b][1].clear();
                filterActive[b] = false;
                gainCache[b][0] = gainCache[b][1] = -1.0;
            }
        }

        void process (float* left, float* right, int n, const float* params, double) noexcept override
        {
            std::copy (params, params + own.size(), own.begin());
            applySettings (own.data());
            float inPeak = 0.0f;
            for (int i = 0; i < n; ++i)
                inPeak = std::max ({ inPeak, std::abs (left[i]), std::abs (right[i]) });
            for (auto& band : bands)
                band.peak = 0.0;
            const bool side = sideLeft != nullptr && sideRight != nullptr;
            for (int start = 0; start < n; start += chunkLength)
                processChunk (left + start, right + start, side ? sideLeft + start : nullptr, side ? sideRight + start : nullptr,
                              std::min (chunkLength, n - start));
            float outPeak = 0.0f;
            for (int i = 0; i < n; ++i)
                outPeak = std::max ({ outPeak, std::abs (left[i]), std::abs (right[i]) });
            const int count = bandCount (own.data());
            static constexpr int slots[6] { 0, 1, 2, 3, 6, 7 };
            readouts = {};
            for (int b = 0; b < 6; ++b)
                readouts[(size_t) slots[b]] = b < count ? (float) std::clamp (bands[b].peak / 30.0, -1.0, 1.0) : 0.0f;
            readouts[4] = std::min (inPeak, 1.0f);
            readouts[5] = std::min (outPeak, 1.0f);
            sideLeft = sideRight = nullptr;
        }

        float readout (int index) const noexcept override { return index >= 0 && index < 8 ? readouts[(size_t) index] : 0.0f; }
        void setSidechain (const float* l, const float* r) noexcept override
        {
            sideLeft = l;
            sideRight = r;
        }
        int latencySamples() const noexcept override { return latency; }

    private:
        std::array<float, 192> own {};
        double sampleRate = 48000.0, appliedLookaheadMs = -1.0;
        int latency = 0, processingMode = -1, factor = 0, fftSize = 0, fftDelaySamples = 0, lookaheadSamples = 0;

        // Layout cache.
        double cachedEdges[12] {}, cachedSteps[12] {};
        int cachedCount = 0;
        bool layoutValid = false, responsesDirty = true;
        double cachedFree[6][4] {};
        int cachedFreeCount = -1;

        LrCrossover audioCrossovers[12], sideCrossovers[12], compensation[12][12];
        peqdr::FftFilter filters[6];
        std::vector<float> responses[6];
        FftDelay dryFftDelay, sideFftDelay;
        StereoDelayLine lookahead[14];
        BandState bands[6];

        float dry[2][chunkLength] {}, segments[maxSegments][2][chunkLength] {}, gains[6][2][chunkLength] {};
        float topDry[2][topChunk] {}, topSegments[maxSegments][2][topChunk] {}, topGains[6][2][topChunk] {}, topOut[2][topChunk] {};
        DynOversampler dryOs[2], outOs[2], segmentOs[maxSegments][2], gainOs[6][2];

        // Dynamic band filters of the measured engine: two per band, their gain caches and the
        // layout they were designed for.
        BandFilter bandFilters[6][2];
        double gainCache[6][2] {};
        bool filterActive[6] {};
        double filterLayout[6][4] {};
        int filterBandCount = -1, filterFactor = -1;
        bool filterMidSide[6] {};

        const float* sideLeft = nullptr;
        const float* sideRight = nullptr;
        std::array<float, 8> readouts {};

        template <typename Fn>
        void forEachOversampler (Fn&& fn) noexcept
        {
            for (int c = 0; c < 2; ++c)
            {
                fn (dryOs[c]);
                fn (outOs[c]);
                for (auto& s : segmentOs)
                    fn (s[c]);
                for (auto& g : gainOs)
                    fn (g[c]);
            }
        }

        void applySettings (const float* p) noexcept
        {
            const int mode = fftSize == 0 ? 1 : processingIndex (p[84]);
            int f = 1;
            if (stepIndex (p[85], 2) > 0)
            {
                f = 1 << stepIndex (p[85], 2);
                while (f > 1 && f * sampleRate > 400000.0)
                    f /= 2;
            }
            const double ms = lookaheadMs (p[44]);
            if (ms == appliedLookaheadMs && mode == processingMode && f == factor)
                return;
            if (mode != processingMode)
            {
                processingMode = mode;
                responsesDirty = true;
                for (auto& filter : filters)
                    if (filter.size() > 0)
                        filter.reset();
                dryFftDelay.clear();
                sideFftDelay.clear();
            }
            if (f != factor)
            {
                factor = f;
                forEachOversampler ([f] (DynOversampler& os) {
                    os.setFactor (std::max (f, 2));
                    os.reset();
                });
            }
            if (ms != appliedLookaheadMs)
            {
                appliedLookaheadMs = ms;
                lookaheadSamples = (int) std::lround (ms * 0.001 * sampleRate);
                for (auto& line : lookahead)
                    line.setLength (lookaheadSamples);
            }
            latency = lookaheadSamples + (processingMode == 0 ? fftDelaySamples : 0) + (factor >= 2 ? 55 : 0);
        }

        void updateLayout (const BandLayout& layout, bool freeFft) noexcept
        {
            double steps[12] {};
            for (int k = 0; k < layout.count - 1; ++k)
                steps[k] = slopeStepDbPerOct (layout.edgeSlopes[k]);
            const bool same = layoutValid && cachedCount == layout.count && std::equal (steps, steps + 12, cachedSteps)
                              && std::equal (layout.edges, layout.edges + 12, cachedEdges);
            if (! same)
            {
                for (int k = 0; k < layout.count - 1; ++k)
                {
                    audioCrossovers[k].design (sampleRate, layout.edges[k], (int) steps[k]);
                    sideCrossovers[k].design (sampleRate, layout.edges[k], (int) steps[k]);
                    for (int j = 0; j + 1 < layout.count; ++j)
                        compensation[k][j].design (sampleRate, layout.edges[k], (int) steps[k]);
                }
                std::copy (steps, steps + 12, cachedSteps);
                std::copy (layout.edges, layout.edges + 12, cachedEdges);
                cachedCount = layout.count;
                layoutValid = true;
                responsesDirty = true;
            }
            if (freeFft)
            {
                const int n = bandCount (own.data());
                double current[6][4] {};
                for (int b = 0; b < 6; ++b)
                {
                    const bool present = b < n && layout.bandSegment[b] >= 0;
                    current[b][0] = present ? layout.bandLow[b] : -1.0;
                    current[b][1] = present ? layout.bandHigh[b] : -1.0;
                    current[b][2] = present ? layout.bandLowSlope[b] : -1.0;
                    current[b][3] = present ? layout.bandHighSlope[b] : -1.0;
                }
                if (cachedFreeCount != n || ! std::equal (&current[0][0], &current[0][0] + 24, &cachedFree[0][0]))
                {
                    std::copy (&current[0][0], &current[0][0] + 24, &cachedFree[0][0]);
                    cachedFreeCount = n;
                    responsesDirty = true;
                    for (auto& filter : filters)
                        if (filter.size() > 0)
                            filter.reset();
                }
            }
            if (processingMode == 0 && responsesDirty)
            {
                responsesDirty = false;
                const int half = fftSize / 2;
                const int n = bandCount (own.data());
                for (int b = 0; b < 6; ++b)
                {
                    for (int k = 0; k <= half; ++k)
                    {
                        double magnitude = 0.0;
                        if (freeFft)
                        {
                            if (b < n && layout.bandSegment[b] >= 0)
                                magnitude = linearPhaseBandMagnitude (layout, b, sampleRate,
                                                                      std::tan (M_PI / 2.0 * std::min (0.9999, (double) k / half)));
                        }
                        else if (b < layout.count - 1)
                        {
                            const double w = M_PI * k / half;
                            magnitude = std::abs (crossoverResponse (audioCrossovers[b], false, w));
                            for (int i = 0; i < b; ++i)
                                magnitude *= std::abs (crossoverResponse (audioCrossovers[i], true, w));
                        }
                        responses[b][(size_t) k] = (float) magnitude;
                    }
                    filters[b].setResponse (responses[b].data());
                }
            }
        }

        void processChunk (float* left, float* right, const float* scLeft, const float* scRight, int n) noexcept
        {
            const float* p = own.data();
            const auto layout = computeBandLayout (p);
            const int bandTotal = bandCount (p);
            const bool freeFft = p[123] >= 0.5f && processingMode == 0;
            updateLayout (layout, freeFft);
            const int segmentCount = freeFft ? 6 : layout.count;
            int segmentBand[maxSegments];
            for (int s = 0; s < segmentCount; ++s)
                segmentBand[s] = freeFft ? (s < bandTotal && layout.bandSegment[s] >= 0 ? s : -1) : layout.segmentBand[s];

            const bool measured = detectorMeasured (p[154]);
            bool anySolo = false, anyExternal = false;
            const int globalLook = lookaheadSamples;
            for (int b = 0; b < 6; ++b)
            {
                auto& band = bands[b];
                const bool present = b < bandTotal && layout.bandSegment[b] >= 0;
                band.settings = makeBandSettings (p, b, sampleRate, present, scLeft != nullptr);
                anySolo = anySolo || band.settings.soloed;
                if (p[100 + b] >= 0.5f)
                    band.filter.update (p, b, sampleRate, measured);
                anyExternal = anyExternal || (band.settings.active && band.settings.sideChainExternal);
                static constexpr int lookIndexes[6] { 48, 49, 50, 51, 74, 75 };
                const double bandMs = std::min (lookaheadMs (p[lookIndexes[b]]), lookaheadMs (p[44]));
                const int delay = std::clamp (globalLook - (int) std::lround (bandMs * 0.001 * sampleRate), 0, DelayRing::capacity - 1);
                band.gainDelay[0].length = band.gainDelay[1].length = delay;
            }
            const double inGain = std::pow (10.0, ioGainDb (p[46]) / 20.0), outGain = std::pow (10.0, ioGainDb (p[47]) / 20.0);
            const double mix = limitUnit (p[45]);

            for (int i = 0; i < n; ++i)
            {
                float x0 = (float) (left[i] * inGain), x1 = (float) (right[i] * inGain);
                float d0 = x0, d1 = x1;
                if (processingMode == 0)
                    dryFftDelay.process (d0, d1);

                float seg[maxSegments][2] {};
                if (processingMode == 0)
                {
                    if (freeFft)
                    {
                        for (int s = 0; s < 6; ++s)
                            if (segmentBand[s] >= 0)
                            {
                                seg[s][0] = x0;
                                seg[s][1] = x1;
                                filters[s].processSample (seg[s][0], seg[s][1]);
                            }
                    }
                    else
                    {
                        float restL = d0, restR = d1;
                        for (int s = 0; s + 1 < segmentCount; ++s)
                        {
                            seg[s][0] = x0;
                            seg[s][1] = x1;
                            filters[s].processSample (seg[s][0], seg[s][1]);
                            restL -= seg[s][0];
                            restR -= seg[s][1];
                        }
                        seg[segmentCount - 1][0] = restL;
                        seg[segmentCount - 1][1] = restR;
                    }
                }
                else
                    splitWithCrossovers (audioCrossovers, x0, x1, seg, segmentCount);

                float sideSeg[maxSegments][2] {};
                float y0 = 0.0f, y1 = 0.0f;
                if (scLeft != nullptr)
                {
                    y0 = (float) (scLeft[i] * inGain);
                    y1 = (float) (scRight[i] * inGain);
                    if (processingMode == 0)
                        sideFftDelay.process (y0, y1);
                    if (anyExternal)
                        splitWithCrossovers (sideCrossovers, y0, y1, sideSeg, layout.count);
                }

                float dryL = d0, dryR = d1;
                lookahead[0].process (dryL, dryR);
                dry[0][i] = dryL;
                dry[1][i] = dryR;

                for (int b = 0; b < 6; ++b)
                {
                    auto& band = bands[b];
                    const auto& s = band.settings;
                    float ga = 1.0f, gb = 1.0f;
                    if (s.active)
                    {
                        double l, r;
                        if (p[100 + b] >= 0.5f)
                        {
                            const double srcL = s.sideChainExternal ? y0 : d0, srcR = s.sideChainExternal ? y1 : d1;
                            l = band.filter.run (0, srcL);
                            r = band.filter.run (1, srcR);
                        }
                        else
                        {
                            const auto& src = s.sideChainExternal ? sideSeg[layout.bandSegment[b]] : seg[freeFft ? b : layout.bandSegment[b]];
                            l = src[0];
                            r = src[1];
                        }
                        computeGains (b, l, r, measured, ga, gb);
                    }
                    gains[b][0][i] = band.gainDelay[0].process (ga);
                    gains[b][1][i] = band.gainDelay[1].process (gb);
                }

                if (processingMode == 2)
                    for (int s = 0; s + 2 < segmentCount; ++s)
                        for (int j = s + 1; j <= segmentCount - 2; ++j)
                            for (int c = 0; c < 2; ++c)
                                seg[s][c] = (float) (compensation[j][s].lowPass (c, seg[s][c]) + compensation[j][s].highPass (c, seg[s][c]));

                for (int s = 0; s < segmentCount; ++s)
                {
                    float a = seg[s][0], b = seg[s][1];
                    lookahead[1 + s].process (a, b);
                    segments[s][0][i] = a;
                    segments[s][1][i] = b;
                }
            }

            const bool filterStage = processingMode == 1 && dynamicEngineMeasured (p[87]) && ! anySolo;
            if (filterStage)
                prepareFilterStage (layout, bandTotal, p);
            if (factor < 2)
            {
                if (filterStage)
                {
                    filterStageRun (n, 1, dry[0], dry[1], gains, left, right, mix, outGain);
                    return;
                }
                for (int i = 0; i < n; ++i)
                {
                    float sample[2];
                    bandSum (segmentBand, segmentCount, anySolo, mix, outGain, dry[0][i], dry[1][i],
                             [this, i] (int s, int c) { return segments[s][c][i]; }, [this, i] (int b, int c) { return gains[b][c][i]; },
                             sample);
                    left[i] = sample[0];
                    right[i] = sample[1];
                }
                return;
            }

            const int top = factor * n;
            auto collect = [n, top] (DynOversampler& os, const float* in, float* out) noexcept
            {
                TopRateBuffer buffer { out, top, 0 };
                for (int i = 0; i < n; ++i)
                    collectOversampled (os, in[i], buffer);
            };
            for (int c = 0; c < 2; ++c)
            {
                collect (dryOs[c], dry[c], topDry[c]);
                for (int s = 0; s < segmentCount; ++s)
                    collect (segmentOs[s][c], segments[s][c], topSegments[s][c]);
                for (int b = 0; b < 6; ++b)
                    collect (gainOs[b][c], gains[b][c], topGains[b][c]);
            }
            if (filterStage)
                filterStageRun (top, factor, topDry[0], topDry[1], topGains, topOut[0], topOut[1], mix, outGain);
            else
                for (int t = 0; t < top; ++t)
            {
                float sample[2];
                bandSum (segmentBand, segmentCount, anySolo, mix, outGain, topDry[0][t], topDry[1][t],
                         [this, t] (int s, int ch) { return topSegments[s][ch][t]; }, [this, t] (int b, int ch) { return topGains[b][ch][t]; },
                         sample);
                topOut[0][t] = sample[0];
                topOut[1][t] = sample[1];
            }
            float* outputs[2] { left, right };
            for (int c = 0; c < 2; ++c)
            {
                TopRateBuffer reader { topOut[c], top, 0 };
                auto next = [&reader] (float) noexcept { return reader.next(); };
                for (int i = 0; i < n; ++i)
                    outputs[c][i] = processOversampled (outOs[c], 0.0f, next);
            }
        }

        void prepareFilterStage (const BandLayout& layout, int bandTotal, const float* p) noexcept
        {
            double current[6][4] {};
            bool midSide[6] {};
            for (int b = 0; b < 6; ++b)
            {
                current[b][0] = layout.bandLow[b];
                current[b][1] = layout.bandHigh[b];
                current[b][2] = layout.bandLowSlope[b];
                current[b][3] = layout.bandHighSlope[b];
                midSide[b] = bands[b].settings.midSide;
            }
            if (bandTotal != filterBandCount || factor != filterFactor || ! std::equal (&current[0][0], &current[0][0] + 24, &filterLayout[0][0])
                || ! std::equal (midSide, midSide + 6, filterMidSide))
            {
                std::copy (&current[0][0], &current[0][0] + 24, &filterLayout[0][0]);
                std::copy (midSide, midSide + 6, filterMidSide);
                filterBandCount = bandTotal;
                filterFactor = factor;
                for (auto& cache : gainCache)
                    cache[0] = cache[1] = -1.0;
            }
            for (int b = 0; b < 6; ++b)
            {
                const auto& s = bands[b].settings;
                const bool active = b < bandTotal && s.active
                                    && (std::abs (rangeDb (p[bandBase (b) + 2])) >= 0.01 || s.levelDb != 0.0 || s.panA != 1.0 || s.panB != 1.0);
                if (active && ! filterActive[b])
                {
                    bandFilters[b][0].clear();
                    bandFilters[b][1].clear();
                    gainCache[b][0] = gainCache[b][1] = -1.0;
                }
                filterActive[b] = active;
            }
        }

        /** The measured engine's output: the dry signal through a dynamic filter per active band. */
        template <typename GainBuffers>
        void filterStageRun (int count, int f, const float* dryL, const float* dryR, const GainBuffers& gainBuffers, float* outL, float* outR,
                             double mix, double outGain) noexcept
        {
            const double fast = f * sampleRate;
            int lowOrder[6], highOrder[6];
            double lowT[6], highT[6];
            for (int b = 0; b < 6; ++b)
            {
                auto warp = [&] (double edge) { return edge > 0.0 ? std::tan (M_PI * std::min (0.45 * fast, std::min (0.45 * sampleRate, edge)) / fast) : 0.0; };
                lowT[b] = warp (filterLayout[b][0]);
                highT[b] = warp (filterLayout[b][1]);
                lowOrder[b] = (int) slopeStepDbPerOct (filterLayout[b][2]) / 6;
                highOrder[b] = (int) slopeStepDbPerOct (filterLayout[b][3]) / 6;
            }
            const bool revision = own[155] >= 0.5f;
            for (int i = 0; i < count; ++i)
            {
                if (i % (8 * f) == 0)
                    for (int b = 0; b < 6; ++b)
                        if (filterActive[b])
                        {
                            const double pans[2] { bands[b].settings.panA, bands[b].settings.panB };
                            for (int c = 0; c < 2; ++c)
                            {
                                const double g = gainBuffers[b][c][i] * pans[c];
                                if (std::abs (g - gainCache[b][c]) > 1e-7)
                                {
                                    gainCache[b][c] = g;
                                    designBandFilter (bandFilters[b][c], lowT[b], highT[b], lowOrder[b], highOrder[b], g, revision);
                                }
                            }
                        }
                double l = dryL[i], r = dryR[i];
                for (int b = 0; b < 6; ++b)
                {
                    if (! filterActive[b])
                        continue;
                    if (bands[b].settings.midSide)
                    {
                        const double mid = bandFilters[b][0].process ((l + r) / 2.0), side = bandFilters[b][1].process ((l - r) / 2.0);
                        l = mid + side;
                        r = mid - side;
                    }
                    else
                    {
                        l = bandFilters[b][0].process (l);
                        r = bandFilters[b][1].process (r);
                    }
                }
                outL[i] = (float) (((l - dryL[i]) * mix + dryL[i]) * outGain);
                outR[i] = (float) (((r - dryR[i]) * mix + dryR[i]) * outGain);
            }
        }

        static void splitWithCrossovers (LrCrossover* crossovers, float x0, float x1, float (*seg)[2], int count) noexcept
        {
            double s0 = x0, s1 = x1;
            for (int m = 0; m + 1 < count; ++m)
            {
                seg[m][0] = (float) crossovers[m].lowPass (0, s0);
                seg[m][1] = (float) crossovers[m].lowPass (1, s1);
                s0 = crossovers[m].highPass (0, s0);
                s1 = crossovers[m].highPass (1, s1);
            }
            seg[count - 1][0] = (float) s0;
            seg[count - 1][1] = (float) s1;
        }

        void computeGains (int b, double left, double right, bool measured, float& ga, float& gb) noexcept
        {
            auto& band = bands[b];
            const auto& s = band.settings;
            const float* p = own.data();
            const double l = std::abs (left), r = std::abs (right), mx = std::max (l, r);
            auto step = [&] (int ch, double x)
            { return bandGainStep (p, b, s, measured, band.envelope[ch], band.gain[ch], x, band.peak); };
            if (s.fullyLinked)
                ga = gb = (float) std::pow (10.0, (s.levelDb + step (0, mx)) / 20.0);
            else if (s.linkOnly <= 0.0)
            {
                ga = (float) std::pow (10.0, (s.levelDb + step (0, l * (1.0 - s.link) + mx * s.link)) / 20.0);
                gb = (float) std::pow (10.0, (s.levelDb + step (1, r * (1.0 - s.link) + mx * s.link)) / 20.0);
            }
            else
            {
                const double v = std::abs (s.linkSide ? (left - right) / 2.0 : (left + right) / 2.0);
                const double isolated = std::pow (10.0, step (1, (1.0 - s.linkOnly) * mx + s.linkOnly * v) / 20.0);
                const double linked = std::pow (10.0, step (0, mx) / 20.0) * (1.0 - s.linkOnly) + s.linkOnly;
                const double level = std::pow (10.0, s.levelDb / 20.0);
                ga = (float) ((s.linkSide ? linked : isolated) * level);
                gb = (float) ((s.linkSide ? isolated : linked) * level);
            }
        }

        template <typename SegmentAt, typename GainAt>
        void bandSum (const int* segmentBand, int segmentCount, bool solo, double mix, double outGain, float dryL, float dryR,
                      SegmentAt&& segmentAt, GainAt&& gainAt, float* out) const noexcept
        {
            const bool fromZero = processingMode == 2 || solo;
            double sumL = fromZero ? 0.0 : dryL, sumR = fromZero ? 0.0 : dryR;
            for (int s = 0; s < segmentCount; ++s)
            {
                const int b = segmentBand[s];
                const double segL = segmentAt (s, 0), segR = segmentAt (s, 1);
                if (b < 0)
                {
                    if (processingMode == 2 && ! solo)
                    {
                        sumL += segL;
                        sumR += segR;
                    }
                    continue;
                }
                const auto& st = bands[b].settings;
                if (solo && ! st.soloed)
                    continue;
                double ga = gainAt (b, 0) * st.panA, gb = gainAt (b, 1) * st.panB;
                if (! solo && processingMode != 2)
                {
                    if (ga == 1.0 && gb == 1.0)
                        continue;
                    ga -= 1.0;
                    gb -= 1.0;
                }
                if (st.midSide)
                {
                    const double a = ga * (segL + segR) / 2.0, c = gb * (segL - segR) / 2.0;
                    sumL += a + c;
                    sumR += a - c;
                }
                else
                {
                    sumL += ga * segL;
                    sumR += gb * segR;
                }
            }
            out[0] = (float) (((sumL - dryL) * mix + dryL) * outGain);
            out[1] = (float) (((sumR - dryR) * mix + dryR) * outGain);
        }
    };
} // namespace

std::unique_ptr<Effect> createMultiband (const float* params) { return std::make_unique<Multiband> (params); }
} // namespace kelv::dyn::prism
