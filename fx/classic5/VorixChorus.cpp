#include "fx/classic5/VorixChorus.h"

#include "fx/classic5/ChorusWords.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace kelv::vorixchorusfx
{
namespace
{
constexpr int lineSize = 65536;
constexpr int lineMask = lineSize - 1;
constexpr int chunkFrames = 512;
constexpr int maxRamps = 32;
constexpr double twoPi = 6.283185307179586;

constexpr std::int32_t minima[paramCount] = { 0, 0, 0, 0, 0, 0, 0, 7140, 120, 0, 0 };
constexpr std::int32_t maxima[paramCount] = { 1000, 1000, 1000, 1000, 1000, 1000, 1, 22000, 10900, 1000, 1000 };
constexpr float defaults[paramCount] = { 0.4f, 0.5f, 0.4f, 0.4f, 0.3f, 0.3f, 0.0f, 1.0f, 0.0f, 0.5f, 0.1f };
const char* const names[paramCount] = { "Delay",          "Feedback",         "Mod rate", "Mod amount", "Movement",            "Movement speed",
                                        "DuvoredIzor mode", "Low pass", "High pass",  "Dry/wet",  "LFO phase difference" };

struct VoiceRow
{
    float delayLo, delayHi, rateLo, rateHi, moveLo, moveHi;
};
constexpr VoiceRow rows[8] = {
    { 2.0f, 6.0f, 1.5f, 2.47f, 0.33f, 3.56f },   { 3.5f, 8.25f, 1.57f, 3.41f, 0.29f, 2.66f },
    { 6.5f, 10.0f, 0.38f, 3.64f, 0.26f, 3.78f }, { 5.0f, 12.8f, 1.29f, 3.68f, 0.14f, 2.98f },
    { 7.1f, 16.6f, 3.41f, 5.03f, 0.44f, 5.06f }, { 9.1f, 15.1f, 2.47f, 5.37f, 0.66f, 8.08f },
    { 8.3f, 16.8f, 3.01f, 6.02f, 0.93f, 6.02f }, { 9.6f, 17.7f, 3.3f, 6.5f, 0.41f, 10.22f },
};

std::int32_t rawOf (int i, float p) noexcept { return choruswords::wordOf (p, minima[i], maxima[i]); }
float normOf (int i, std::int32_t raw) noexcept { return choruswords::valueOf (raw, minima[i], maxima[i]); }

float frac (float x) noexcept { return x - std::trunc (x); }

/** The parabolic sine: 1 at a quarter cycle, -1 at three quarters. */
float par (float t) noexcept
{
    const float a = std::min (2.0f * t, 1.0f), b = std::max (2.0f * t, 1.0f) - 1.0f;
    return 4.0f * ((a - a * a) - (b - b * b));
}

struct Biquad
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float y1[2] {}, y2[2] {}, x1[2] {}, x2[2] {};

    void design (double f, double rate, bool highPass) noexcept
    {
        const double w = twoPi * f / rate, k = 1.0 / (1.0 + std::sin (w)), c = std::cos (w);
        b0 = b2 = (float) (0.5 * (highPass ? 1.0 + c : 1.0 - c) * k);
        b1 = (float) ((highPass ? -(1.0 + c) : 1.0 - c) * k);
        a1 = (float) (2.0 * c * k);
        a2 = (float) (-(1.0 - std::sin (w)) * k);
    }

    float run (int ch, float x) noexcept
    {
        const float y = b0 * x + b1 * x1[ch] + b2 * x2[ch] + a1 * y1[ch] + a2 * y2[ch];
        x2[ch] = x1[ch];
        x1[ch] = x;
        y2[ch] = y1[ch];
        y1[ch] = y;
        return y;
    }

    void clear() noexcept
    {
        for (int c = 0; c < 2; ++c)
            y1[c] = y2[c] = x1[c] = x2[c] = 0.0f;
    }
};

struct VoiceBank
{
    float out[8] {};
    float delay[4] {}, feedback[4] {}, depth[4] {}, phase[4] {}, rate[4] {}, phaseDiff[4] {}, movePhase[4] {}, moveRate[4] {},
        moveAmount[4] {};
    std::vector<float> lines; // eight lines of lineSize: left voices, then right voices
    std::uint16_t writeIndex = 0;
    double sampleRate = 44100.0;
    int row = 0;

    float read (int line, float d) const noexcept
    {
        return choruswords::catmullRomRead (lines.data() + (size_t) line * lineSize, lineMask, writeIndex, d);
    }

    void run (float inL, float inR) noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            const float m = 0.5f + moveAmount[j] * par (movePhase[j]);
            const float dl = delay[j] + depth[j] * delay[j] * par (phase[j]);
            const float dr = delay[j] + depth[j] * delay[j] * par (frac (phase[j] + phaseDiff[j]));
            lines[(size_t) j * lineSize + writeIndex] = feedback[j] * out[j] + std::sqrt (1.0f - m) * 1.4144272f * inL;
            out[j] = read (j, dl);
            lines[(size_t) (4 + j) * lineSize + writeIndex] = feedback[j] * out[4 + j] + std::sqrt (m) * 1.4144272f * inR;
            out[4 + j] = read (4 + j, dr);
        }
        ++writeIndex;
        for (int j = 0; j < 4; ++j)
        {
            phase[j] = frac (phase[j] + rate[j]);
            movePhase[j] = frac (movePhase[j] + moveRate[j]);
        }
    }

    void setParam (int index, float x) noexcept
    {
        for (int j = 0; j < 4; ++j)
        {
            const auto& r = rows[row + j];
            const auto rate32 = (float) sampleRate;
            switch (index)
            {
                case 0: delay[j] = rate32 * ((r.delayHi - r.delayLo) * x + r.delayLo) * 0.001f; break;
                case 1: feedback[j] = 0.7f * x; break;
                case 2: rate[j] = ((r.rateHi - r.rateLo) * x + r.rateLo) / rate32; break;
                case 3: depth[j] = (60.0f * x + 20.0f) * (60.0f * x + 20.0f) * 0.00005f; break;
                case 4: moveAmount[j] = 0.499f * x; break;
                case 5: moveRate[j] = ((r.moveHi - r.moveLo) * x + r.moveLo) / rate32; break;
                case 10: phaseDiff[j] = x * x * x * 0.25f; break;
                default: break;
            }
        }
    }

    void clear() noexcept
    {
        std::fill (std::begin (out), std::end (out), 0.0f);
        writeIndex = 0;
        std::fill (lines.begin(), lines.end(), 0.0f);
    }
};

/** Flush-to-zero and truncating rounding on the SIMD unit for a block; the caller's setting
    comes back afterwards. */
class ScopedTruncatingFtz
{
public:
    ScopedTruncatingFtz() noexcept
    {
#if defined(__SSE__) || defined(__x86_64__)
        saved = _mm_getcsr();
        _mm_setcsr ((saved & ~0x6000u) | 0x6000u | 0x8040u);
#endif
    }
    ~ScopedTruncatingFtz()
    {
#if defined(__SSE__) || defined(__x86_64__)
        _mm_setcsr (saved);
#endif
    }
    ScopedTruncatingFtz (const ScopedTruncatingFtz&) = delete;
    ScopedTruncatingFtz& operator= (const ScopedTruncatingFtz&) = delete;

private:
    unsigned saved = 0;
};

class Engine
{
public:
    explicit Engine (int instance)
    {
        banks[1].row = 4;
        for (auto& b : banks)
            b.lines.assign ((size_t) 8 * lineSize, 0.0f);
        std::copy (defaults, defaults + paramCount, norm);
        std::uint32_t x = lcgAdvance (16 * instance);
        auto draw = [&x]
        {
            x = 214013u * x + 2531011u;
            return std::clamp ((float) ((x >> 16) & 0x7FFF) / 32767.0f, 0.0f, 1.0f);
        };
        for (auto& b : banks)
        {
            for (auto& p : b.phase)
                p = draw();
            for (auto& p : b.movePhase)
                p = draw();
        }
    }

    void prepare (double rate) noexcept
    {
        sampleRate = (double) (float) rate;
        fadeLength = std::max (1, (int) (0.01 * rate));
        fadeStep = 1.0f / (float) fadeLength;
        for (auto& b : banks)
            b.sampleRate = rate;
        rampCoeff = (float) (1.0 - std::pow (0.09999999999999998, 1.0 / (0.05 * rate)));
        for (int i = 0; i < paramCount; ++i)
            setParam (i, norm[i]);
    }

    void reset() noexcept
    {
        lowPass.clear();
        highPass.clear();
        fadeCount = 0;
        for (auto& b : banks)
            b.clear();
    }

    float getParam (int index) const noexcept { return index >= 0 && index < paramCount ? norm[index] : 0.0f; }

    void setParam (int index, float x) noexcept
    {
        if (index < 0 || index >= paramCount)
            return;
        norm[index] = x;
        for (int k = 0; k < rampCount; ++k)
            if (ramps[k].index == index)
            {
                ramps[k].target = x;
                return;
            }
        if (rampCount < maxRamps)
            ramps[rampCount++] = { index, x, x };
    }

    void process (float* frames, int n) noexcept
    {
        const ScopedTruncatingFtz modes;
        for (int f = 0; f < n; ++f)
        {
            for (int k = rampCount - 1; k >= 0; --k)
            {
                auto& r = ramps[k];
                if (std::abs (r.target - r.current) >= 0.0001f)
                {
                    r.current += (r.target - r.current) * rampCoeff;
                    setParamNow (r.index, r.current);
                }
                else
                {
                    setParamNow (r.index, r.target);
                    r = ramps[--rampCount];
                }
            }
            const float inL = frames[2 * f], inR = frames[2 * f + 1];
            banks[0].run (inL, inR);
            float sumL = banks[0].out[0] + banks[0].out[1] + banks[0].out[2] + banks[0].out[3];
            float sumR = banks[0].out[4] + banks[0].out[5] + banks[0].out[6] + banks[0].out[7];
            float wetL, wetR;
            if (dual)
            {
                banks[1].run (inL, inR);
                sumL += banks[1].out[0] + banks[1].out[1] + banks[1].out[2] + banks[1].out[3];
                sumR += banks[1].out[4] + banks[1].out[5] + banks[1].out[6] + banks[1].out[7];
                wetL = sumL * 0.2811705f;
                wetR = sumR * 0.2811705f;
            }
            else
            {
                wetL = sumL * 0.562341f;
                wetR = sumR * 0.562341f;
            }
            float result[2] = { lowPass.run (0, wetL), lowPass.run (1, wetR) };
            const bool highOn = norm[8] != 0.0f;
            if (highOn || fadeCount >= 1)
            {
                const float high[2] = { highPass.run (0, result[0]), highPass.run (1, result[1]) };
                if (highOn && fadeCount >= fadeLength)
                {
                    result[0] = high[0];
                    result[1] = high[1];
                }
                else
                {
                    const float u = (float) fadeCount * fadeStep;
                    for (int c = 0; c < 2; ++c)
                        result[c] = (1.0f - u) * result[c] + u * high[c];
                    fadeCount += highOn ? 1 : -1;
                }
            }
            frames[2 * f] = inL * dryGain + result[0] * wetGain;
            frames[2 * f + 1] = inR * dryGain + result[1] * wetGain;
        }
    }

private:
    struct Ramp
    {
        int index = 0;
        float current = 0.0f, target = 0.0f;
    };

    void setParamNow (int index, float x) noexcept
    {
        switch (index)
        {
            case 6: dual = x >= 0.5f; break;
            case 7: lowPass.design (714.0 * std::exp2 (4.9454355 * x), sampleRate, false); break;
            case 8: highPass.design (12.0 * std::exp2 (6.50515 * x), sampleRate, true); break;
            case 9:
            {
                const float b = x < 0.5f ? 2.0f * x * x : 1.0f - 2.0f * (1.0f - x) * (1.0f - x);
                wetGain = std::sqrt (b);
                dryGain = std::sqrt (1.0f - b);
                break;
            }
            default:
                for (auto& bank : banks)
                    bank.setParam (index, x);
                break;
        }
    }

    VoiceBank banks[2];
    float norm[paramCount] {};
    Ramp ramps[maxRamps] {};
    int rampCount = 0;
    float rampCoeff = 1.0f;
    bool dual = false;
    double sampleRate = 44100.0;
    int fadeCount = 0, fadeLength = 441;
    float fadeStep = 0.0f;
    float dryGain = 1.0f, wetGain = 0.0f;
    Biquad lowPass, highPass;
};

class VorixChorusEffect final : public Effect
{
public:
    explicit VorixChorusEffect (int instance) : engine (instance) {}

    void prepare (double rate) noexcept override { engine.prepare (rate); }
    void reset() noexcept override { engine.reset(); }

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        for (int i = 0; i < paramCount; ++i)
        {
            const float v = normOf (i, rawOf (i, params[i]));
            if (v != engine.getParam (i) || ! initialised)
                engine.setParam (i, v);
        }
        initialised = true;
        choruswords::processInterleaved<chunkFrames> (left, right, n, scratch, [this] (float* frames, int m) { engine.process (frames, m); });
    }

private:
    Engine engine;
    bool initialised = false;
    float scratch[2 * chunkFrames] {};
};
} // namespace

std::uint32_t lcgAdvance (int n) noexcept
{
    std::uint32_t x = 1;
    for (int i = 0; i < n; ++i)
        x = 214013u * x + 2531011u;
    return x;
}

std::optional<RawValues> parseState (const std::vector<std::uint8_t>& bytes) { return choruswords::readChorusWords<paramCount> (bytes, 48, 3); }

std::array<float, paramCount> paramsFromState (const RawValues& values) noexcept { return choruswords::valuesOf (values, minima, maxima); }

RawValues stateFromParams (const float* params) noexcept { return choruswords::wordsOf<paramCount> (params, minima, maxima); }

std::string paramName (int index) { return index >= 0 && index < paramCount ? names[index] : ""; }

std::string formatParam (int index, float value)
{
    index = std::clamp (index, 0, paramCount - 1);
    const double q = normOf (index, rawOf (index, value));
    switch (index)
    {
        case 6: return q >= 0.5 ? "on" : "off";
        case 7: return dsp::drText ("%.0f Hz", 714.0 * std::exp2 (4.9454355 * q));
        case 8: return q == 0.0 ? std::string ("off") : dsp::drText ("%.0f Hz", 12.0 * std::exp2 (6.50515 * q));
        case 9: return dsp::drText ("%.1f%% wet", 100.0 * q);
        default: return dsp::drText ("%.1f", 100.0 * q);
    }
}

std::unique_ptr<Effect> createVorixChorusEffect (int instance) { return std::make_unique<VorixChorusEffect> (instance); }
} // namespace kelv::vorixchorusfx
