#include "fx/classic5/VintageChorus.h"

#include "fx/classic5/ChorusWords.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace kelv::vintagechorusfx
{
namespace
{
constexpr int lineSize = 32768;
constexpr int lineMask = lineSize - 1;
constexpr int chunkFrames = 512;

constexpr std::int32_t minima[paramCount] = { 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
constexpr std::int32_t maxima[paramCount] = { 2, 1, 245760, 1, 6000, 6000, 6000, 6000, 1, 1, 6000, 6000, 6000, 6000, 1, 1, 6000 };
constexpr float initialNorm[paramCount] = { 0, 0, 0.5f, 0, 0.5f, 0.1f, 0.5f, 0.5f, 0, 0, 0, 0.5f, 0, 0.5f, 0, 0, 0 };
const char* const names[paramCount] = { "Mode",       "Link Chorus 1&2", "LFO speed",   "LFO wave",   "LFO L/R phase", "Delay time 1",
                                        "Delay time 2", "Wet/dry mix",   "Mono input",  "Wet polarity", "Feedback",    "Wet HP freq",
                                        "Gain",       "Hiss",            "Noise gate",  "LFO sync",   "LFO start phase" };
const float gateRelease = (float) std::pow (0.1, 0.00015117157373598967);

float frac (float x) noexcept { return x - std::trunc (x); }

struct FirstOrder
{
    float b0 = 0.0f, b1 = 0.0f, a1 = 0.0f;
    float x1[2] {}, y1[2] {};

    float run (int c, float x) noexcept
    {
        const float y = b0 * x + b1 * x1[c] + a1 * y1[c];
        x1[c] = x;
        y1[c] = y;
        return y;
    }
    void clear() noexcept { x1[0] = x1[1] = y1[0] = y1[1] = 0.0f; }
};

struct Coefficients
{
    float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

struct SecondOrderState
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float run (const Coefficients& k, float x) noexcept
    {
        const float y = k.b0 * x + k.b1 * x1 + k.b2 * x2 + k.a1 * y1 + k.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

class Engine
{
public:
    explicit Engine (int instance)
    {
        lines[0].assign (lineSize, 0.0f);
        lines[1].assign (lineSize, 0.0f);
        std::copy (initialNorm, initialNorm + paramCount, norm);
        const auto i = (std::uint32_t) std::max (instance, 0);
        noiseSeed[0] = i * 747181u + 333784u;
        noiseSeed[1] = i * 747181u + 401782u;
        setRateValues (44100.0);
        for (int pass = 0; pass < 2; ++pass)
            for (int k = 0; k < paramCount; ++k)
                setParam (k, norm[k]);
    }

    void setSampleRate (double rate) noexcept
    {
        setRateValues ((double) (float) rate);
        for (int k = 0; k < paramCount; ++k)
            setParam (k, norm[k]);
    }

    float getParam (int index) const noexcept { return index >= 0 && index < paramCount ? norm[index] : 0.0f; }

    void setParam (int index, float v) noexcept
    {
        if (index < 0 || index >= paramCount)
            return;
        norm[index] = v;
        switch (index)
        {
            case 0:
            case 1:
                mode = (int) (3.0f * 0.9999f * norm[0]);
                if (mode == 2)
                {
                    for (int k = 2; k <= 15; ++k)
                        setParam (k, norm[k]);
                    setParam (16, norm[16]);
                }
                else
                    loadPreset (norm[1] >= 0.5f);
                break;
            case 2:
            case 15:
                if (mode != 2)
                    break;
                syncArmed = false;
                lfoSync = norm[15] >= 0.5f;
                {
                    const float x = norm[2];
                    lfoIncrement = 10.0f * x * x / sampleRateF;
                    const auto g = (float) ((std::exp2 (7.0 * (1.0 - x)) - 1.0) * 1.0078740119934082);
                    const auto n = (int) (g * 48.0f * 6143.0f / 6144.0f + 1.1f);
                    syncPeriod = n / 48.0 * 0.25;
                }
                break;
            case 3:
                if (mode == 2)
                    sineWave = v >= 0.5f;
                break;
            case 4:
                if (mode == 2)
                    phaseOffset = v;
                break;
            case 5:
            case 6:
                if (mode == 2)
                {
                    (index == 5 ? delay1 : delay2) = (9.8f * v + 0.2f) * 0.001f;
                    span = delay2 - delay1;
                }
                break;
            case 7:
                if (mode == 2)
                    wetMix = v;
                break;
            case 9:
                if (mode == 2)
                    polarity = v < 0.5f ? 1.0f : -1.0f;
                break;
            case 10:
                if (mode == 2)
                    feedback = 0.63f * v;
                break;
            case 11:
                if (mode == 2)
                    designHighPass (160.0f * v * v + 10.0f);
                break;
            case 8: monoInput = v >= 0.5f; break;
            case 12: gain = std::pow (10.0f, 12.0f * v / 20.0f); break;
            case 14: noiseGate = v >= 0.5f; break;
            case 16: startPhase = v; break;
            case 13:
                if (v == 0.0f)
                    hiss = gateThreshold = 0.0f;
                else
                {
                    hiss = std::pow (10.0f, (50.0f * v - 90.0f) / 20.0f) * 0.2f;
                    gateThreshold = 8.0f * hiss;
                }
                break;
            default: break;
        }
    }

    void reset() noexcept
    {
        for (auto& l : lines)
            std::fill (l.begin(), l.end(), 0.0f);
        write[0] = write[1] = 0;
        wetHighPass.clear();
        outLowPass.clear();
        for (auto& c : band)
            for (auto& s : c)
                s = SecondOrderState {};
        for (auto& n : noiseState)
            n = SecondOrderState {};
        lastWet[0] = lastWet[1] = 0.0f;
        wetMixSmoothed = wetMix;
        gainSmoothed = gain;
        delaySmoothed[0] = delay1 + span * shape (lfoPhase);
        delaySmoothed[1] = delay1 + span * shape (frac (lfoPhase + phaseOffset));
        gateGain = 1.0f;
        gateCounter = gateHold;
    }

    void processFrame (float& left, float& right, double tempo, double position) noexcept
    {
        if (monoInput)
            left = right = (left + right) * 0.5f;
        if (lastPosition < 0.0 && position >= 0.0)
            syncArmed = true;
        lastPosition = position;
        if (lfoSync)
        {
            if (syncArmed && position >= 0.0)
                lfoPhase = frac ((float) (position / syncPeriod) + startPhase);
            lfoIncrement = (float) (tempo / 60.0 / syncPeriod) * inverseRate;
        }
        const float lfo[2] = { shape (lfoPhase), shape (frac (lfoPhase + phaseOffset)) };
        float in[2] = { left, right };
        float wet[2];
        for (int c = 0; c < 2; ++c)
        {
            delaySmoothed[c] += (delay1 + span * lfo[c] - delaySmoothed[c]) * smooth;
            float x = in[c] + feedback * lastWet[c];
            x = wetHighPass.run (c, x);
            x = band[c][0].run (bandCoefficients, x);
            x = band[c][1].run (bandCoefficients, x);
            lines[c][(size_t) write[c]] = x;
            write[c] = (write[c] + 1) & lineMask;
            wet[c] = read (c, delaySmoothed[c] * sampleRateF);
            lastWet[c] = wet[c];
        }
        lfoPhase = frac (lfoPhase + lfoIncrement);

        if (hiss > 0.0f)
        {
            const bool refresh = noiseCounter >= 15;
            noiseCounter = refresh ? 0 : noiseCounter + 1;
            if (refresh)
                for (int c = 0; c < 2; ++c)
                    designNoiseFilter (c, 2.0f * lfo[c] + 1.0f);
            for (int c = 0; c < 2; ++c)
            {
                noiseSeed[c] = 196314165u * noiseSeed[c] + 907633515u;
                const float noise = (float) (std::int32_t) noiseSeed[c] * 0x1p-31f;
                wet[c] += noiseState[c].run (noiseCoefficients[c], noise) * hiss;
            }
        }
        for (int c = 0; c < 2; ++c)
            wet[c] = outLowPass.run (c, wet[c]);

        wetMixSmoothed += (wetMix - wetMixSmoothed) * smooth;
        gainSmoothed += (gain - gainSmoothed) * smooth;
        float out[2];
        for (int c = 0; c < 2; ++c)
            out[c] = in[c] * std::sqrt (1.0f - wetMixSmoothed) + wet[c] * std::sqrt (wetMixSmoothed) * polarity;
        if (noiseGate)
        {
            if (std::abs (out[0]) >= gateThreshold || std::abs (out[1]) >= gateThreshold)
            {
                gateCounter = gateHold;
                gateGain = 1.0f;
            }
            if (gateCounter > 0)
                --gateCounter;
            else
                gateGain *= gateRelease;
            out[0] *= gateGain;
            out[1] *= gateGain;
        }
        left = out[0] * gainSmoothed;
        right = out[1] * gainSmoothed;
    }

    float sampleRateF = 44100.0f;

private:
    float shape (float t) const noexcept
    {
        if (sineWave)
            return (float) (0.5 + 0.5 * std::sin ((double) (6.2831855f * t)));
        return t < 0.25f ? 2.0f * t + 0.5f : (t < 0.75f ? 1.5f - 2.0f * t : 2.0f * (t - 0.75f));
    }

    float read (int c, float d) const noexcept { return choruswords::catmullRomRead (lines[c].data(), lineMask, write[c], d); }

    void setRateValues (double rate) noexcept
    {
        sampleRate = rate;
        smooth = (float) (1.0 - std::pow (0.09999999999999998, 1.0 / (0.05 * rate)));
        noiseCounter = 16;
        sampleRateF = (float) rate;
        inverseRate = 1.0f / sampleRateF;
        piOverRate = (float) (1.0 / rate) * 3.1415927f;
        designHighPass (50.0f);
        const auto k = (float) std::tan (7000.0 * piOverRate);
        outLowPass.b0 = outLowPass.b1 = k / (k + 1.0f);
        outLowPass.a1 = (1.0f - k) / (1.0f + k);
        const double w = 43982.297 / rate;
        const double s = std::sin (w) / 1.414, m = std::cos (w), kk = 1.0 / (1.0 + s);
        bandCoefficients = { (float) (0.5 * (1.0 - m) * kk), (float) ((1.0 - m) * kk), (float) (0.5 * (1.0 - m) * kk), (float) (2.0 * m * kk),
                             (float) (-(1.0 - s) * kk) };
    }

    void designHighPass (float f) noexcept
    {
        const auto k = (float) std::tan ((double) (f * piOverRate));
        wetHighPass.b0 = 1.0f / (k + 1.0f);
        wetHighPass.b1 = -wetHighPass.b0;
        wetHighPass.a1 = (1.0f - k) / (1.0f + k);
    }

    void designNoiseFilter (int c, float a) noexcept
    {
        const double w = 40840.707 / sampleRateF;
        const double alpha = std::sin (w) + std::sin (w);
        const double r = 1.0 / (alpha / a + 1.0);
        noiseCoefficients[c] = { (float) ((a * alpha + 1.0) * r), (float) (-2.0 * std::cos (w) * r), (float) ((1.0 - a * alpha) * r),
                                 (float) (2.0 * std::cos (w) * r), (float) (-(1.0 - alpha / a) * r) };
    }

    void loadPreset (bool linked) noexcept
    {
        lfoIncrement = (linked ? 8.0f : (mode == 0 ? 0.4f : 0.6f)) / sampleRateF;
        sineWave = linked;
        phaseOffset = linked ? 0.0286111f : 0.5f;
        delay1 = (linked ? 2.85f : 1.08f) * 0.001f;
        delay2 = (linked ? 3.37f : 5.23f) * 0.001f;
        span = (linked ? 0.52f : 4.15f) * 0.001f;
        polarity = 1.0f;
        wetMix = 0.5f;
        feedback = 0.0f;
        designHighPass (0.5f);
        lfoSync = syncArmed = false;
    }

    float norm[paramCount] {};
    int mode = 5;
    double sampleRate = 44100.0;
    bool monoInput = false, lfoSync = false, syncArmed = false, noiseGate = false;
    float startPhase = 0.0f, lfoIncrement = 0.0f, lfoPhase = 0.0f, phaseOffset = 0.5f;
    float delay1 = 0.0f, delay2 = 0.0f, span = 0.0f;
    double syncPeriod = 1.0, lastPosition = -1.0;
    bool sineWave = false;
    std::vector<float> lines[2];
    int write[2] {};
    float piOverRate = 0.0f;
    FirstOrder wetHighPass, outLowPass;
    Coefficients bandCoefficients;
    SecondOrderState band[2][2];
    Coefficients noiseCoefficients[2];
    SecondOrderState noiseState[2];
    float feedback = 0.0f, lastWet[2] {};
    std::uint32_t noiseSeed[2] {};
    float hiss = 0.0f, inverseRate = 1.0f / 44100.0f, smooth = 0.0f;
    int noiseCounter = 16;
    float gateThreshold = 0.0025f, gateGain = 1.0f;
    int gateHold = 440, gateCounter = 440;
    float gain = 1.0f, polarity = 1.0f, wetMix = 0.5f, wetMixSmoothed = 0.0f, gainSmoothed = 0.0f;
    float delaySmoothed[2] { 0.01f, 0.01f };
};

class VintageChorusEffect final : public Effect
{
public:
    explicit VintageChorusEffect (int instance) : engine (instance) {}

    void prepare (double rate) noexcept override
    {
        sampleRate = rate;
        engine.setSampleRate (rate);
        engine.reset();
    }

    void reset() noexcept override { engine.reset(); }
    void setPosition (double ticks) noexcept override { positionTicks = ticks; }

    void process (float* left, float* right, int n, const float* params, double tempo) noexcept override
    {
        bool anySet = false;
        for (int i = 0; i < paramCount; ++i)
        {
            const float v = choruswords::valueOf (choruswords::wordOf (params[i], minima[i], maxima[i]), minima[i], maxima[i]);
            if (v != engine.getParam (i) || ! initialised)
            {
                engine.setParam (i, v);
                anySet = true;
            }
        }
        if (anySet && ! initialised)
            engine.reset();
        initialised = true;

        const double base = positionTicks / 960.0;
        const double step = tempo / 60.0 / engine.sampleRateF;
        int chunkStart = 0;
        choruswords::processInterleaved<chunkFrames> (left, right, n, scratch,
                                                      [&] (float* frames, int m)
                                                      {
                                                          const juce::ScopedNoDenormals noDenormals;
                                                          const int rounding = std::fegetround();
                                                          std::fesetround (FE_TONEAREST);
                                                          double position = positionTicks < 0.0 ? -1.0 : base + chunkStart * tempo / 60.0 / sampleRate;
                                                          for (int f = 0; f < m; ++f)
                                                          {
                                                              engine.processFrame (frames[2 * f], frames[2 * f + 1], tempo, position);
                                                              if (positionTicks >= 0.0)
                                                                  position += step;
                                                          }
                                                          std::fesetround (rounding);
                                                          chunkStart += m;
                                                      });
    }

private:
    Engine engine;
    bool initialised = false;
    double positionTicks = -1.0;
    double sampleRate = 44100.0;
    float scratch[2 * chunkFrames] {};
};
} // namespace

std::optional<RawValues> parseState (const std::vector<std::uint8_t>& bytes) { return choruswords::readChorusWords<paramCount> (bytes, 72, 2); }

std::array<float, paramCount> paramsFromState (const RawValues& values) noexcept { return choruswords::valuesOf (values, minima, maxima); }

RawValues stateFromParams (const float* params) noexcept { return choruswords::wordsOf<paramCount> (params, minima, maxima); }

std::string paramName (int index) { return index >= 0 && index < paramCount ? names[index] : ""; }

std::string formatParam (int index, float value)
{
    index = std::clamp (index, 0, paramCount - 1);
    const double q = choruswords::valueOf (choruswords::wordOf (value, minima[index], maxima[index]), minima[index], maxima[index]);
    switch (index)
    {
        case 0:
        {
            static const char* const modes[] = { "Chorus 1", "Chorus 2", "custom" };
            return modes[std::clamp ((int) (3.0 * 0.9999 * q), 0, 2)];
        }
        case 2: return dsp::drText ("%.2f Hz", 10.0 * q * q);
        case 3: return q >= 0.5 ? "sine" : "triangle";
        case 4:
        case 10:
        case 16: return dsp::drText ("%.2f", q);
        case 5:
        case 6: return dsp::drText ("%.2f ms", 9.8 * q + 0.2);
        case 7: return dsp::drText ("%.0f%% wet", 100.0 * q);
        case 9: return q >= 0.5 ? "inverted" : "normal";
        case 11: return dsp::drText ("%.0f Hz", 160.0 * q * q + 10.0);
        case 12: return dsp::drText ("%.1f dB", 12.0 * q);
        case 13: return q == 0.0 ? std::string ("off") : dsp::drText ("%.1f dB", 50.0 * q - 90.0);
        default: return q >= 0.5 ? "on" : "off";
    }
}

std::unique_ptr<Effect> createVintageChorusEffect (int instance) { return std::make_unique<VintageChorusEffect> (instance); }
} // namespace kelv::vintagechorusfx
