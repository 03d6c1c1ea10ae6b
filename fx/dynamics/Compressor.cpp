// The compressor of the dynamics trio: a detector path (own input or side chain, saturation,
// level, stereo or mid/side, a three-band detector equaliser, or a trigger pulse), the gain
// envelope, a look-ahead delay, an oversampled gain stage with optional saturation, link-mode
// routing, make-up gain and a mix with a separately delayed dry signal. Audio thread only after
// construction.

#include "fx/dynamics/DynamicsTrio.h"

#include "fx/EffectDescriptors.h"
#include "fx/dynamics/CrestEnvelope.h"
#include "fx/dynamics/DynDelayLine.h"
#include "fx/dynamics/DynOversampler.h"
#include "fx/dynamics/DynScales.h"
#include "fx/weave/FacetDesign.h"
#include "fx/weave/FacetParams.h"

#include <array>
#include <cmath>

namespace kelv::dyn::crest
{
namespace
{
    constexpr int subBlockLength = 1024, topLength = subBlockLength * 8;

    double dbToGain (double db) noexcept { return std::pow (10.0, db / 20.0); }

    struct EqSection
    {
        facet::DigitalSection c;
        double z1[2] {}, z2[2] {};

        double run (int ch, double x) noexcept
        {
            const double y = c.b0 * x + z1[ch];
            z1[ch] = c.b1 * x - c.a1 * y + z2[ch];
            z2[ch] = c.b2 * x - c.a2 * y;
            return y;
        }
    };

    class Compressor final : public Effect
    {
    public:
        explicit Compressor (const float* slotParams)
        {
            own = startingParams ((std::uint8_t) EffectKind::crestCompressor, slotParams);
            for (auto* os : { &audioOs[0], &audioOs[1], &detectorOs[0], &detectorOs[1] })
                os->init();
            if (slotParams != nullptr)
                configure (own.data());
        }

        void prepare (double rate) noexcept override
        {
            sampleRate = rate > 0.0 ? rate : 48000.0;
            dcCoefficient = std::exp (-31.41592653589793 / sampleRate);
            configuredMaxLookaheadMs = -1.0;
            configure (own.data());
            reset();
        }

        void reset() noexcept override
        {
            for (auto* delay : { &audioDelay, &dryDelay, &dryLatencyDelay })
                delay->clear();
            envelope.reset();
            for (auto* os : { &audioOs[0], &audioOs[1], &detectorOs[0], &detectorOs[1] })
                os->reset();
            for (auto& band : eq)
                for (auto& section : band)
                    for (int c = 0; c < 2; ++c)
                        section.z1[c] = section.z2[c] = 0.0;
            for (int c = 0; c < 2; ++c)
                dcIn[c] = dcOut[c] = 0.0;
        }

        void process (float* left, float* right, int n, const float* params, double newTempo) noexcept override
        {
            std::copy (params, params + own.size(), own.begin());
            configure (own.data());
            designDetectorEq();
            tempo = newTempo > 1.0 ? newTempo : 120.0;
            if (n >= 1)
                for (int k = 0; k < n; k += subBlockLength)
                    processSubBlock (left + k, right + k, std::min (subBlockLength, n - k), k);
            sidechainL = sidechainR = nullptr;
        }

        float readout (int index) const noexcept override { return index >= 0 && index < 8 ? readouts[(size_t) index] : 0.0f; }
        void setPosition (double ticks) noexcept override { positionBeats = ticks / 960.0; }
        void setIntState (int value) noexcept override { transportRunning = (value & 0xff) == 1; }
        void setSidechain (const float* l, const float* r) noexcept override
        {
            sidechainL = l;
            sidechainR = r;
        }
        void setNoteInput (const KeySet* keys, int count) noexcept override
        {
            heldKeys = keys;
            heldKeyCount = count;
        }
        int latencySamples() const noexcept override { return latency; }

    private:
        std::array<float, 192> own {};
        double sampleRate = 48000.0, configuredMaxLookaheadMs = -1.0;
        int factor = 1, lookaheadSamples = 0, latency = 0;
        double meanSquare = 0.0001, loudnessDb = -40.0;
        StereoDelayLine audioDelay, dryDelay, dryLatencyDelay;
        GainEnvelope envelope;
        DynOversampler audioOs[2], detectorOs[2];
        EqSection eq[3][facet::maxBandSections];
        int eqCount[3] {};
        bool eqActive = false;
        double dcCoefficient = 0.9995, dcIn[2] {}, dcOut[2] {};
        const float* sidechainL = nullptr;
        const float* sidechainR = nullptr;
        double positionBeats = 0.0, tempo = 120.0;
        bool transportRunning = false;
        const KeySet* heldKeys = nullptr;
        int heldKeyCount = 0;
        float audio[2][subBlockLength] {}, gains[2][subBlockLength] {}, dry[2][subBlockLength] {}, detector[2][subBlockLength] {};
        float topDetector[2][topLength] {}, topGains[2][topLength] {};
        std::array<float, 8> readouts {};

        void configure (const float* p) noexcept
        {
            const double m = maxLookaheadMs (p[10]);
            const int f = oversamplingFactor (p[33]);
            if (m == configuredMaxLookaheadMs && f == factor)
                return;
            configuredMaxLookaheadMs = m;
            factor = f;
            lookaheadSamples = (int) std::lround (m * 0.001 * sampleRate);
            const int o = f >= 2 ? 55 : 0;
            audioDelay.setLength (lookaheadSamples);
            dryDelay.setLength (lookaheadSamples);
            dryLatencyDelay.setLength (o);
            for (auto* os : { &audioOs[0], &audioOs[1], &detectorOs[0], &detectorOs[1] })
                os->setFactor (f < 3 ? 2 : f);
            latency = o + lookaheadSamples;
        }

        void designDetectorEq() noexcept
        {
            std::array<float, 116> record {};
            record[facet::outputIndex] = 0.5f;
            record[facet::gainScaleIndex] = 0.5f;
            for (int band = 0; band < 3; ++band)
                for (int field = 0; field < 5; ++field)
                    record[(size_t) (5 * band + field)] = own[(size_t) (18 + 5 * band + field)];
            eqActive = false;
            for (int band = 0; band < 3; ++band)
            {
                facet::DigitalSection sections[facet::maxBandSections];
                eqCount[band] = facet::designBandDigital (record.data(), band, sampleRate, sections, 0.0);
                for (int k = 0; k < eqCount[band]; ++k)
                    eq[band][k].c = sections[k];
                eqActive = eqActive || eqCount[band] > 0;
            }
        }

        double makeupGain() const noexcept
        {
            const float* p = own.data();
            if (p[34] < 0.5f || effectiveStyle (p) == 3)
                return 1.0;
            const double t = thresholdDb (p[1]), s = 1.0 - 1.0 / ratio (p[2]);
            const double w = kneeDb (p[3]) / 2.0 + 6.0;
            const double r = std::max (rangeDb (p[4]), 0.01);
            const double e = w > 2.0 * std::abs (t) ? s * (w / 2.0 - t) * (w / 2.0 - t) / (2.0 * w) : s * std::abs (t);
            const double db = std::min (0.36 * std::min (e, r) / (1.0 + std::pow (attackMs (p[5]) / 12.0, 1.1)), r);
            return dbToGain (db);
        }

        void processSubBlock (float* left, float* right, int m, int offset) noexcept
        {
            const float* p = own.data();
            float inPeak = 0.0f;
            for (int i = 0; i < m; ++i)
                inPeak = std::max ({ inPeak, std::abs (left[i]), std::abs (right[i]) });

            const int type = characterIndex (p[11]);
            const bool pre = p[12] >= 0.5f;
            const float drive = (float) dbToGain (driveDb (p[13]));
            const double scLevel = dbToGain (scLevelDb (p[14]));
            const bool external = p[15] >= 0.5f && sidechainL != nullptr && sidechainR != nullptr;
            const int trigger = triggerModeIndex (p[45]);
            const double inGain = dbToGain (ioGainDb (p[36])), outGain = dbToGain (ioGainDb (p[37]));
            const double mix = limitUnit (p[35]);
            const double dryGain = p[38] <= 0.0f ? 0.0 : dbToGain (dryDb (p[38]));
            const int linkMode = linkModeIndex (p[40]);
            const double link = linkMode != 0 ? 0.0 : limitUnit (p[16]);
            const int gainDelay = std::clamp ((int) std::lround ((configuredMaxLookaheadMs - std::min (configuredMaxLookaheadMs, lookaheadMs (p[9])))
                                                                 * 0.001 * sampleRate * std::max (factor, 1)),
                                              0, GainEnvelope::ringLength - 1);

            float midiGate = 0.0f;
            if (trigger == 2)
            {
                const int n = (int) std::lround (128.0 * limitUnit (p[49]));
                if (n >= 1 && heldKeys != nullptr && n - 1 < heldKeyCount && ! heldKeys[n - 1].empty())
                    midiGate = 1.0f;
            }
            const double beatsPerSample = tempo / 60.0 / sampleRate;
            const double start = positionBeats + offset * beatsPerSample;
            const double makeup = makeupGain();
            const bool autoThreshold = p[39] >= 0.5f;
            double powerSum = 0.0;

            for (int i = 0; i < m; ++i)
            {
                const float l = (float) (left[i] * inGain), r = (float) (right[i] * inGain);
                double d0 = l, d1 = r;
                if (external)
                {
                    d0 = sidechainL[offset + i] * inGain;
                    d1 = sidechainR[offset + i] * inGain;
                }
                else if (type > 0 && pre)
                {
                    d0 = characterShape (type, l * drive) / drive;
                    d1 = characterShape (type, r * drive) / drive;
                }
                d0 *= scLevel;
                d1 *= scLevel;
                if (linkMode != 0)
                {
                    const double mid = (d0 + d1) / 2.0, side = (d0 - d1) / 2.0;
                    d0 = mid;
                    d1 = side;
                }
                if (eqActive)
                    for (int band = 0; band < 3; ++band)
                        for (int k = 0; k < eqCount[band]; ++k)
                        {
                            d0 = eq[band][k].run (0, d0);
                            d1 = eq[band][k].run (1, d1);
                        }
                if (trigger > 0)
                {
                    double g = midiGate;
                    if (trigger == 1)
                        g = transportRunning ? triggerGateAt (p, start + i * beatsPerSample) : 0.0;
                    d0 = d1 = g * scLevel;
                }
                detector[0][i] = (float) d0;
                detector[1][i] = (float) d1;
                if (autoThreshold)
                    powerSum += (d0 * d0 + d1 * d1) / 2.0;
                dry[0][i] = l;
                dry[1][i] = r;
                float a0 = l, a1 = r;
                if (linkMode != 0)
                {
                    a0 = (l + r) / 2.0f;
                    a1 = (l - r) / 2.0f;
                }
                audioDelay.process (a0, a1);
                audio[0][i] = a0;
                audio[1][i] = a1;
            }

            if (p[17] >= 0.5f)
            {
                float outPeak = 0.0f;
                for (int i = 0; i < m; ++i)
                {
                    left[i] = right[i] = (detector[0][i] + detector[1][i]) / 2.0f;
                    outPeak = std::max (outPeak, std::abs (left[i]));
                }
                readouts = {};
                readouts[2] = std::min (inPeak, 1.0f);
                readouts[3] = std::min (outPeak, 1.0f);
                return;
            }

            if (autoThreshold)
            {
                const double k = std::exp (-m / (3.0 * sampleRate));
                meanSquare = k * meanSquare + (1.0 - k) * powerSum / std::max (m, 1);
                loudnessDb = std::max (10.0 * std::log10 (meanSquare + 1e-15), -120.0);
            }

            double reduction = 0.0;
            const auto applyGain = [type, pre, drive, makeup] (float a, float gain) noexcept
            {
                const float h = (float) (gain * makeup);
                if (type == 0)
                    return a * h;
                if (pre)
                    return h * characterShape (type, a * drive) / drive;
                return characterShape (type, a * h * drive) / drive;
            };
            const auto route = [linkMode] (float& g0, float& g1) noexcept
            {
                switch (linkMode)
                {
                    case 1: g1 = 1.0f; break;
                    case 2: g0 = 1.0f; break;
                    case 3: g1 = g0; g0 = 1.0f; break;
                    case 4: g0 = g1; g1 = 1.0f; break;
                    default: break;
                }
            };
            if (factor == 1)
            {
                const auto settings = makeEnvelopeSettings (p, loudnessDb, sampleRate);
                reduction = envelope.computeGains (detector[0], detector[1], m, link, gainDelay, settings, gains[0], gains[1]);
                for (int i = 0; i < m; ++i)
                {
                    route (gains[0][i], gains[1][i]);
                    for (int c = 0; c < 2; ++c)
                        audio[c][i] = applyGain (audio[c][i], gains[c][i]);
                }
            }
            else
            {
                const int top = factor * m;
                for (int c = 0; c < 2; ++c)
                {
                    TopRateBuffer collected { topDetector[c], top, 0 };
                    for (int i = 0; i < m; ++i)
                        collectOversampled (detectorOs[c], detector[c][i], collected);
                }
                const auto settings = makeEnvelopeSettings (p, loudnessDb, sampleRate * factor);
                reduction = envelope.computeGains (topDetector[0], topDetector[1], top, link, gainDelay, settings, topGains[0], topGains[1]);
                for (int i = 0; i < top; ++i)
                    route (topGains[0][i], topGains[1][i]);
                for (int c = 0; c < 2; ++c)
                {
                    TopRateBuffer reader { topGains[c], top, 0 };
                    auto operation = [&reader, &applyGain] (float a) noexcept { return applyGain (a, reader.next()); };
                    for (int i = 0; i < m; ++i)
                        audio[c][i] = processOversampled (audioOs[c], audio[c][i], operation);
                }
            }

            const auto wetPan = balance (pan (p[43])), dryPan = balance (pan (p[44]));
            const double dryShare = 1.0 - mix + dryGain;
            float outPeak = 0.0f;
            for (int i = 0; i < m; ++i)
            {
                double w0 = audio[0][i], w1 = audio[1][i];
                if (linkMode != 0)
                {
                    const double mid = w0, side = w1;
                    w0 = mid + side;
                    w1 = mid - side;
                }
                if (type > 0)
                {
                    double* ws[2] { &w0, &w1 };
                    for (int c = 0; c < 2; ++c)
                    {
                        const double y = dcCoefficient * dcOut[c] + (*ws[c] - dcIn[c]);
                        dcIn[c] = *ws[c];
                        dcOut[c] = y;
                        *ws[c] = y;
                    }
                }
                float q0 = dry[0][i], q1 = dry[1][i];
                dryDelay.process (q0, q1);
                dryLatencyDelay.process (q0, q1);
                left[i] = (float) ((mix * w0 * wetPan.left + q0 * dryShare * dryPan.left) * outGain);
                right[i] = (float) ((mix * w1 * wetPan.right + q1 * dryShare * dryPan.right) * outGain);
                outPeak = std::max ({ outPeak, std::abs (left[i]), std::abs (right[i]) });
            }
            readouts = {};
            readouts[0] = (float) std::clamp (reduction / 30.0, 0.0, 1.0);
            readouts[2] = std::min (inPeak, 1.0f);
            readouts[3] = std::min (outPeak, 1.0f);
        }
    };
} // namespace

std::unique_ptr<Effect> createCompressor (const float* params) { return std::make_unique<Compressor> (params); }
} // namespace kelv::dyn::crest
