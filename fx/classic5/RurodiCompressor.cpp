#include "fx/classic5/RurodiCompressor.h"

#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>

namespace kelv::drdyn
{
namespace
{
constexpr int chunkFrames = 512;
constexpr int gainRingSize = 2 * compressorDelayFrames;
constexpr float peakTarget = 0.9885531f;

const char* const typeNames[8] = { "Hard", "Medium", "Vintage", "Soft", "Hard/R", "Medium/R", "Vintage/R", "Soft/R" };
const char* const paramNames[compressorParamCount] = { "Threshold", "Ratio", "Gain", "Attack", "Release", "Type", "Look-ahead" };
constexpr float kneeWidthDb[4] = { 0.0f, 6.0f, 7.0f, 15.0f };

struct Integers
{
    int threshold = 0, ratio = 10, gain = 0, attack = 150, release = 200, type = 0;
    bool operator== (const Integers&) const = default;
};

Integers integersOf (const float* p) noexcept
{
    Integers v;
    v.threshold = dsp::drGrid (p[0], -600, 0);
    v.ratio = dsp::drGrid (p[1], 4, 300);
    v.gain = dsp::drGrid (p[2], -300, 300);
    v.attack = dsp::drGrid (p[3], 0, 4000);
    v.release = dsp::drGrid (p[4], 1, 4000);
    v.type = dsp::drGrid (p[5], 0, 7);
    return v;
}

/** 0.1^(1 / samples): 10 % remains after that many samples; 0 for none. */
float tenthCoef (double samples) noexcept { return samples > 0.0 ? (float) std::pow (0.1, 1.0 / samples) : 0.0f; }

class RurodiCompressorEffect final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = std::max (1, (int) std::lround (rate));
        work.assign (2 * chunkFrames, 0.0f);
        sidechainWork.assign (2 * chunkFrames, 0.0f);
        reset();
    }

    void reset() noexcept override
    {
        audioIndex = gainIndex = 0;
        appliedGain = 1.0f;
        guardHold = 0;
        envelope = 0.0f;
        gainSmooth = 1.0f;
        releaseCoef = 0.5f;
        guardGain = 1.0f;
        std::fill (std::begin (gainRing), std::end (gainRing), 1.0f);
        std::fill (std::begin (audioRing), std::end (audioRing), 0.0f);
        for (auto& c : highPass)
            c[0] = c[1] = 1e-30f;
        dirty = true;
    }

    void setSidechain (const float* left, const float* right) noexcept override
    {
        sidechainLeft = left;
        sidechainRight = right;
        sidechainSet = true;
    }

    int latencySamples() const noexcept override { return lookahead ? compressorDelayFrames : 0; }

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (work.empty() || n <= 0)
        {
            sidechainSet = false;
            return;
        }
        const auto next = integersOf (params);
        if (! (next == values))
        {
            values = next;
            dirty = true;
        }
        lookahead = params[6] >= 0.5f;

        for (int done = 0; done < n;)
        {
            const int m = std::min (chunkFrames, n - done);
            float* w = work.data();
            for (int i = 0; i < m; ++i)
            {
                w[2 * i] = left[done + i];
                w[2 * i + 1] = right[done + i];
            }
            const bool side = sidechainSet;
            if (side)
                for (int i = 0; i < m; ++i)
                {
                    sidechainWork[(size_t) (2 * i)] = sidechainLeft != nullptr ? sidechainLeft[done + i] : 0.0f;
                    sidechainWork[(size_t) (2 * i + 1)] = sidechainRight != nullptr ? sidechainRight[done + i] : 0.0f;
                }
            if (dirty)
                updateCoefficients();
            for (int i = 0; i < m; ++i)
                processFrame (w + 2 * i, side ? sidechainWork.data() + 2 * i : nullptr);
            for (int i = 0; i < m; ++i)
            {
                left[done + i] = w[2 * i];
                right[done + i] = w[2 * i + 1];
            }
            done += m;
        }
        sidechainSet = false;
    }

private:
    void updateCoefficients() noexcept
    {
        const double sr = sampleRate;
        gainHold = 1.0f;
        detAttack = tenthCoef (0.01 * sr / 1000.0);
        detRelease = tenthCoef (sr / 1000.0);
        const double a = values.attack / 10.0;
        attackCoef = tenthCoef (a * sr / 1000.0);
        vintage = values.type % 4 == 2;
        const double r = values.release;
        if (values.type < 4)
            fastRelease = slowRelease = holdRelease = tenthCoef (sr * r / 1000.0);
        else
        {
            fastRelease = tenthCoef (0.1 * r * sr / 1000.0);
            slowRelease = holdRelease = tenthCoef (sr * r / 1000.0);
        }

        thrAmp = (float) std::pow (10.0, values.threshold / 200.0);
        const double rho = values.ratio / 10.0;
        makeupAmp = (float) std::pow (10.0, values.gain / 200.0);
        slope = (float) (1.0 / rho - 1.0);
        lnThr = (float) std::log ((double) thrAmp);
        const double k = std::pow (10.0, -kneeWidthDb[values.type % 4] / 20.0);
        kneeStart = (float) std::log ((double) thrAmp * k);
        kneeEnd = (float) std::log ((double) thrAmp / k);
        kneeScale = (float) (0.5 / ((double) kneeEnd - (double) kneeStart));
        if (vintage)
        {
            kneeEnd = (float) ((double) lnThr + 1.25 * std::pow (rho, 0.25));
            kneeScale = (float) (0.5 / ((double) kneeEnd - (double) kneeStart));
            vintageGain = (float) std::exp (((double) kneeEnd - (double) lnThr) * (double) slope);
            kneeEnd = (float) std::log (std::exp ((double) kneeEnd) / k);
            slope = (float) (std::log ((double) vintageGain) / ((double) kneeEnd - (double) lnThr));
        }
        guardHold = 0;
        guardGain = 1.0f;
        guardRate = 0.01f;
        const double t = std::tan (9.42477796076938 / sr);
        hpCoef = (float) ((t - 1.0) / (t + 1.0));
        dirty = false;
    }

    float staticGain (float e) const noexcept
    {
        if (e < kneeStart)
            return 1.0f;
        if (vintage)
        {
            if (e >= kneeEnd)
                return vintageGain;
            const float u = (e - kneeStart) / (kneeEnd - kneeStart);
            const float shaped = u + ((3.0f - 2.0f * u) * u * u - u) * std::min (1.0f, lnThr - kneeStart);
            return std::exp ((kneeEnd - lnThr) * slope * shaped);
        }
        if (e >= kneeEnd)
            return std::exp ((e - lnThr) * slope);
        const float d = e - kneeStart;
        return std::exp (slope * d * d * kneeScale);
    }

    void processFrame (float* frame, const float* side) noexcept
    {
        float h[2];
        for (int c = 0; c < 2; ++c)
        {
            const float x = frame[c] + 1e-30f;
            auto& state = highPass[c]; // previous input, previous output
            const float y = state[0] + hpCoef * (x - state[1]);
            state[0] = x;
            state[1] = y;
            h[c] = (x - y) * 0.5f;
        }
        const float dL = side != nullptr ? side[0] + 1e-30f : h[0];
        const float dR = side != nullptr ? side[1] + 1e-30f : h[1];
        const float level = std::max (std::abs (dL), std::abs (dR)) + 1e-30f;
        envelope = level + (envelope - level) * (level > envelope ? detAttack : detRelease);

        const float g = staticGain (std::log (envelope));
        gainSmooth = g + (gainSmooth - g) * (g > gainSmooth ? releaseCoef : attackCoef);
        gainHold = std::max (gainSmooth, gainSmooth + (gainHold - gainSmooth) * holdRelease);
        const float blend = vintage ? (0.707f - gainSmooth) * 1.414f : gainHold - gainSmooth;
        releaseCoef = std::max (0.0f, slowRelease + (fastRelease - slowRelease) * blend);

        const float gain = gainSmooth * makeupAmp;
        const float oL = h[0] * gain, oR = h[1] * gain;
        guard (std::max (std::abs (oL), std::abs (oR)));

        appliedGain = gainRing[gainIndex];
        gainRing[gainIndex] = guardGain;
        float* delayed = audioRing + 2 * audioIndex;
        frame[0] = delayed[0] * appliedGain;
        frame[1] = delayed[1] * appliedGain;
        delayed[0] = oL;
        delayed[1] = oR;
        audioIndex = audioIndex + 1 == compressorDelayFrames ? 0 : audioIndex + 1;
        gainIndex = gainIndex + 1 == gainRingSize ? 0 : gainIndex + 1;
    }

    /** Keeps peaks under full scale: a smooth ramp that reaches the needed gain when the peak
        leaves the delay, held for the next 64 frames, then a slowly accelerating recovery. */
    void guard (float p) noexcept
    {
        const float target = p > 1.0f ? peakTarget / p : 1.0f;
        if (p > 1.0f && guardGain > target)
        {
            guardGain = target;
            if (guardHold < 1)
                std::fill (std::begin (gainRing), std::end (gainRing), appliedGain);
            guardHold = compressorDelayFrames;
            guardRate = 0.0f;
            for (int k = 1; k <= gainRingSize; ++k)
            {
                const int j = ((gainIndex - gainRingSize - 1 + k) % gainRingSize + gainRingSize) % gainRingSize;
                const float r = std::min (1.0f, (float) k / (float) compressorDelayFrames);
                const float ramp = (3.0f - 2.0f * r) * r * r * (target - appliedGain) + appliedGain;
                gainRing[j] = std::min (gainRing[j], ramp);
            }
            guardHold = compressorDelayFrames - 1;
            return;
        }
        if (guardHold > 0)
        {
            --guardHold;
            return;
        }
        guardRate += (0.09f - guardRate) * 5e-5f;
        guardGain += (target - guardGain) * guardRate;
    }

    int sampleRate = 44100;
    Integers values;
    bool dirty = true;
    float detAttack = 0.0f, detRelease = 0.0f, attackCoef = 0.0f, fastRelease = 0.0f, slowRelease = 0.0f, holdRelease = 0.0f;
    float thrAmp = 1.0f, slope = 0.0f, makeupAmp = 1.0f, lnThr = 0.0f, kneeStart = 0.0f, kneeEnd = 0.0f, kneeScale = 0.0f, vintageGain = 1.0f;
    float hpCoef = 0.0f;
    bool vintage = false;
    float highPass[2][2] {};
    float envelope = 0.0f, gainSmooth = 1.0f, gainHold = 1.0f, releaseCoef = 0.5f, guardGain = 1.0f, guardRate = 0.01f, appliedGain = 1.0f;
    int guardHold = 0, audioIndex = 0, gainIndex = 0;
    float gainRing[gainRingSize] {};
    float audioRing[2 * compressorDelayFrames] {};
    std::vector<float> work, sidechainWork;
    bool sidechainSet = false, lookahead = true;
    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
};
} // namespace

std::optional<CompressorState> parseCompressorState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 28)
        return std::nullopt;
    CompressorState s;
    s.version = drbytes::i32 (bytes, 0);
    if (s.version >= 4)
        return std::nullopt;
    s.threshold = std::clamp (drbytes::i32 (bytes, 4), -600, 0);
    s.ratio = std::clamp (drbytes::i32 (bytes, 8), 4, 300);
    s.gain = std::clamp (drbytes::i32 (bytes, 12), -300, 300);
    s.attack = std::clamp (drbytes::i32 (bytes, 16), 0, 4000);
    s.release = std::clamp (drbytes::i32 (bytes, 20), 1, 4000);
    s.type = std::clamp (drbytes::i32 (bytes, 24), 0, 7);
    s.lookahead = bytes.size() >= 32 && (bytes[28] & 1) != 0;
    if (s.version == 3 && bytes.size() >= 36)
        s.spare = drbytes::i32 (bytes, 32);
    return s;
}

std::array<float, compressorParamCount> compressorParamsFromState (const CompressorState& s)
{
    return { (float) (std::clamp (s.threshold, -600, 0) + 600) / 600.0f, (float) (std::clamp (s.ratio, 4, 300) - 4) / 296.0f,
             (float) (std::clamp (s.gain, -300, 300) + 300) / 600.0f,   (float) std::clamp (s.attack, 0, 4000) / 4000.0f,
             (float) (std::clamp (s.release, 1, 4000) - 1) / 3999.0f,   (float) std::clamp (s.type, 0, 7) / 7.0f,
             s.lookahead ? 1.0f : 0.0f };
}

std::string compressorParamName (int index) { return index >= 0 && index < compressorParamCount ? paramNames[index] : ""; }

std::string formatCompressorParam (int index, float value)
{
    switch (index)
    {
        case 0: return dsp::drText ("%+.1f dB", dsp::drGrid (value, -600, 0) / 10.0);
        case 1: return dsp::drText ("%.1f:1", dsp::drGrid (value, 4, 300) / 10.0);
        case 2: return dsp::drText ("%+.1f dB", dsp::drGrid (value, -300, 300) / 10.0);
        case 3: return dsp::drText ("%.1f ms", dsp::drGrid (value, 0, 4000) / 10.0);
        case 4: return dsp::drText ("%d ms", dsp::drGrid (value, 1, 4000));
        case 5: return typeNames[dsp::drGrid (value, 0, 7)];
        case 6: return value >= 0.5f ? "on" : "off";
        default: return {};
    }
}

std::unique_ptr<Effect> createRurodiCompressorEffect() { return std::make_unique<RurodiCompressorEffect>(); }
} // namespace kelv::drdyn
