#include "fx/blocks/VozudeRack.h"

#include "fx/blocks/ZadodezoRack.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelv::hlfx
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr int maxFrames = 512;
constexpr float tiny = 5.9604644775390625e-08f;

double pow2 (double y) noexcept { return std::exp2 (y); }
double roundAway (double v) noexcept { return std::round (v); }

/** The Vozude distortion: oversampled shaper with dry/wet gains, a low-pass and a DC blocker. */
struct Distortion
{
    int mode = 0, stages = 1;
    float dry = 0, wet = 1, drive = 1, inputMix = 0;
    std::array<float, 2> bias {};
    double quantiserStep = 1.0;
    bool lowPass = false;
    std::array<Biquad, 2> lowPassSections;
    std::array<ZavovarEngine::Halfband, 3> up {}, down {};
    std::array<std::array<float, 8 * maxFrames>, 2> work {};
    std::array<float, 8 * maxFrames> scratch {};
    std::array<long double, 2> dcV {}, dcP {};
    double dcK = 0.0;

    void build (const VozudeRackParams& p, double rate)
    {
        mode = p.distortionMode;
        stages = p.distortionOversampling <= 0 ? 1 : (p.distortionOversampling == 1 ? 2 : 3);
        const double d = p.drive, w = p.bias, v = p.distortionLevel, x = p.distortionMix / 1000.0;
        const double outLevel = v == 1000 ? 1.0 : (std::pow (3.0, v / 1000.0) - 1.0) / 2.0;
        double h, l;
        switch (mode)
        {
            case 1:
            case 2:
            case 3:
            case 8:
                h = pi * pow2 (d / 100.0 - 4.0);
                l = pi * std::tanh (pow2 (d / 100.0 - 4.0));
                break;
            case 4:
                h = pi * pow2 (d / 100.0 - 2.0);
                l = pi * std::pow (std::tanh (4.0 * pow2 (d / 100.0 - 2.0)), 3.0);
                break;
            case 5:
                h = pow2 (d / 40.0 - 5.0);
                l = (d / 1000.0 + 1.0) * std::log (1.0 + pow2 (d / 40.0 - 5.0));
                break;
            case 6:
                h = pi * pow2 (d / 200.0 - 3.0);
                l = pi * std::tanh (pow2 (d / 200.0 - 3.0));
                break;
            case 7:
                h = std::pow (pi * pow2 (d / 500.0 - 1.0), 2.0);
                l = std::sqrt (pi * pow2 (d / 500.0 - 1.0));
                break;
            case 9:
                h = pi * pow2 (7.0 - 0.007 * d);
                l = pow2 (w / 250.0) * pi * pow2 (7.0 - 0.007 * d);
                inputMix = (float) pow2 (w / 250.0);
                break;
            case 10:
                h = l = pow2 (9.0 - 0.007 * d);
                break;
            default:
                h = l = 1024.0 * pow2 (w / 50.0);
                quantiserStep = pow2 (10.0 - 0.007 * d) / std::log (1.0 + 1024.0 * pow2 (w / 50.0));
                break;
        }
        if (mode >= 1 && mode <= 8)
        {
            const double t = (w / 500.0) * (w / 500.0) * (mode == 8 ? h : 0.75);
            bias = { (float) t, (float) (w > 0 ? t : -t) };
        }
        dry = (float) x;
        wet = (float) ((1.0 - std::abs (x)) * outLevel / (l != 0.0 ? l : 1.0));
        drive = (float) h;
        const double fs = rate * (1 << stages);
        lowPass = p.distortionLowPass != 1100;
        if (lowPass)
            for (auto& s : lowPassSections)
                s = designSection (1, std::min (vozudeNoteHz (p.distortionLowPass), 0.4999 * rate), fs, 0.7071067811865475);
        dcK = 2.2835e-05 * 44100.0 / rate;
    }

    void process (float* left, float* right, int n) noexcept
    {
        const int factor = 1 << stages;
        for (int ch = 0; ch < 2; ++ch)
        {
            float* x = ch == 0 ? left : right;
            auto& buffer = work[(size_t) ch];
            std::copy (x, x + n, buffer.begin());
            int length = n;
            for (int s = 0; s < stages; ++s)
            {
                std::copy (buffer.begin(), buffer.begin() + length, scratch.begin());
                resampleUp (up[(size_t) s], ch, scratch.data(), buffer.data(), length);
                length *= 2;
            }
            const float b = bias[(size_t) ch];
            for (int i = 0; i < n * factor; ++i)
            {
                const float in = buffer[(size_t) i];
                float s = in + (mode >= 1 && mode <= 7 ? b : 0.0f);
                s *= drive;
                const float shaped = vozudeShape (mode, s, b, inputMix, quantiserStep);
                float y = dry * in + wet * shaped;
                if (lowPass)
                    for (auto& section : lowPassSections)
                        section.run (&y, &y, 1, ch);
                buffer[(size_t) i] = y;
            }
            for (int s = stages - 1; s >= 0; --s)
            {
                length /= 2;
                std::copy (buffer.begin(), buffer.begin() + 2 * length, scratch.begin());
                resampleDown (down[(size_t) s], ch, scratch.data(), buffer.data(), length);
            }
            auto& v = dcV[(size_t) ch];
            auto& p = dcP[(size_t) ch];
            for (int i = 0; i < n; ++i)
            {
                const long double in = buffer[(size_t) i];
                v += (in - p) * dcK;
                p += v;
                x[i] = (float) (in - p);
                v *= 0.96L;
            }
        }
    }
};

/** The Vozude tempo delay: offset, ping-pong modes, input and feedback filters. */
struct TempoDelay
{
    int mode = 0, length = 1, position = 0, echo = 1, offsetL = 0, offsetR = 0;
    std::vector<float> ringL, ringR;
    double feedback = 0.5, target = 0.0, maxChange = 0.0;
    GainRamp input;
    bool highPass = false, lowPass = false, inLoop = false;
    Biquad highPassSection, lowPassSection;
    std::array<float, 384> scratchL {}, scratchR {};

    void build (const VozudeRackParams& p, double rate, float approach)
    {
        mode = std::clamp (p.delayMode, 0, 2);
        const int offset = (int) std::nearbyint ((pow2 (std::abs (p.delayOffset) / 64.0) - 1.0) * 1.9607843137254901 * 0.001 * rate);
        offsetL = p.delayOffset < 1 ? offset : 0;
        offsetR = p.delayOffset < 1 ? 0 : offset;
        echo = std::max ((int) std::nearbyint (rate * vozudeDelaySeconds (p.delayTime, p.tempo)), 1);
        length = offset + echo + 384;
        ringL.assign ((size_t) length, 0.0f);
        ringR.assign ((size_t) length, 0.0f);
        position = 0;
        target = p.delayFeedback / 1000.0;
        feedback = 0.5;
        maxChange = 44.1 / rate;
        const double g = std::pow (p.delayInput / 1000.0, 3.0);
        double pan = p.delayPan / 128.0;
        if (mode != 0)
            pan = -pan;
        const double gl = pan != 0.0 ? g * std::sqrt (2.0) * std::cos ((pan + 1.0) * pi / 4.0) : g;
        const double gr = pan != 0.0 ? g * std::sqrt (2.0) * std::sin ((pan + 1.0) * pi / 4.0) : g;
        input.setTarget ((float) gl, (float) gr);
        input.setCurrent (0.0f, 0.0f);
        input.setApproach (approach);
        highPass = p.delayLowCut != 0;
        lowPass = p.delayHighCut != 1050;
        inLoop = p.delayFilterInLoop > 0;
        if (highPass)
            highPassSection = designSection (4, std::min (vozudeNoteHz (p.delayLowCut), 0.4999 * rate), rate, 1.0);
        if (lowPass)
            lowPassSection = designSection (1, std::min (vozudeNoteHz (p.delayHighCut), 0.4999 * rate), rate, 1.0);
    }

    void filter (float* l, float* r, int n) noexcept
    {
        for (auto* section : { highPass ? &highPassSection : nullptr, lowPass ? &lowPassSection : nullptr })
            if (section != nullptr)
            {
                section->run (l, l, n, 0);
                section->run (r, r, n, 1);
            }
    }

    void process (float* left, float* right, int n, bool withInput) noexcept
    {
        for (int start = 0; start < n; start += 384)
        {
            const int count = std::min (384, n - start);
            if (withInput)
            {
                input.apply (left + start, right + start, scratchL.data(), scratchR.data(), count);
                if (! inLoop)
                    filter (scratchL.data(), scratchR.data(), count);
                for (int i = 0; i < count; ++i)
                {
                    ringL[(size_t) ((position + echo + offsetL + i) % length)] += scratchL[(size_t) i];
                    ringR[(size_t) ((position + echo + offsetR + i) % length)] += scratchR[(size_t) i];
                }
            }
            else
                jumpInput();
            for (int i = 0; i < count; ++i)
            {
                const auto p = (size_t) position;
                float a = ringL[p], b = ringR[p];
                ringL[p] = ringR[p] = 0.0f;
                if (inLoop)
                    filter (&a, &b, 1);
                const float outL = mode == 0 ? a : b, outR = mode == 0 ? b : a;
                const float backL = mode == 2 ? b : a, backR = mode == 2 ? a : b;
                const auto w = (size_t) ((position + echo) % length);
                const auto l = (float) (ringL[w] + backL * feedback), r = (float) (ringR[w] + backR * feedback);
                ringL[w] = std::abs (l) < tiny ? 0.0f : l;
                ringR[w] = std::abs (r) < tiny ? 0.0f : r;
                feedback += std::clamp (target - feedback, -maxChange, maxChange);
                position = (position + 1) % length;
                left[start + i] += outL;
                right[start + i] += outR;
            }
        }
    }

    void jumpInput() noexcept
    {
        float l = 0.0f, r = 0.0f, one = 1.0f;
        input.setApproach (0.0f);
        input.apply (&one, &one, &l, &r, 1); // with no approach the ramp lands on its target
    }
};

class VozudeRack : public RackHook
{
public:
    explicit VozudeRack (const VozudeRackParams& params) : p (params)
    {
        const double rate = p.sampleRate;
        const auto approach = (float) std::exp (-4.605170185988091 / (0.015 * rate));
        const int m = p.distortionMode;
        const int tailBase = (int) std::nearbyint ((m < 1 ? 30 : 530) * 0.001 * rate);
        if (m >= 1)
        {
            distortion = std::make_unique<Distortion>();
            distortion->build (p, rate);
        }
        if (p.chorusVoices >= 1)
        {
            const double sign = p.chorusMix > 0 ? 1.0 : (p.chorusMix < 0 ? -1.0 : 0.0), x = std::abs (p.chorusMix) / 1000.0;
            chorus.emplace();
            chorus->build (p.chorusVoices, (float) (p.chorusDepth / 1024.0), (float) (p.chorusRate / 1024.0), (float) (p.chorusDelay / 128.0),
                           (float) (p.chorusVariation / 128.0), (float) (p.chorusPan / 128.0), (float) (1.0 - (std::pow (5.0, x) - 1.0) / 4.0),
                           (float) ((1.0 - (std::pow (5.0, 1.0 - x) - 1.0) / 4.0) * sign), rate);
            tail = chorus->longestDelay() + tailBase + 384;
        }
        else
            tail = tailBase;
        tailCounter = tail;
        if (p.delayOn > 0)
        {
            delay = std::make_unique<TempoDelay>();
            delay->build (p, rate, approach);
        }
        if (p.reverbOn > 0)
        {
            const int w = p.reverbPreDelay;
            const double seconds = w < 0 ? (pow2 (-w / 64.0) - 1.0) / 63.0 : w * 0.3125 / p.tempo;
            const auto cut = [] (int word) { return word <= 1049 ? (float) (vozudeNoteHz (word) / 100.0) : 0.0f; };
            reverb = std::make_unique<PlateReverb>();
            reverb->build (p.reverbLowCut >= 1 ? (float) vozudeNoteHz (p.reverbLowCut) : 0.0f, cut (p.reverbHighCut), (int) std::nearbyint (seconds * rate),
                           p.reverbSize, p.reverbDiffusion, (float) (pow2 (p.reverbDecay / 100.0) * 0.1 * rate), cut (p.reverbDamping), p.reverbLowDecay, rate);
            const auto level = (float) (std::pow (p.reverbLevel / 1000.0, 3.0) * 0.5);
            reverbLevel.setTarget (level, level);
            reverbLevel.setCurrent (0.0f, 0.0f);
            reverbLevel.setApproach (approach);
        }
        if (p.compressorPreset != nullptr && p.compressorPreset->valid != 0)
            configureZavovar (compressor, p.compressorPreset, rate, p.compressorAmount);

        for (int code : p.order)
        {
            const bool present = code == 0 ? distortion != nullptr
                               : code == 1 ? chorus.has_value()
                               : code == 2 ? delay != nullptr
                               : code == 3 ? reverb != nullptr
                               : code == 4 ? true
                                           : compressor != nullptr;
            if (present)
                order[(size_t) orderCount++] = code;
        }
        active = distortion || chorus || delay || reverb ? true : compressor != nullptr;
        silenceLength = (delay ? 2 * delay->echo + delay->offsetL + delay->offsetR : 0) + (int) (1.6 * rate) + (int) (0.25 * rate) + tail
                      + (reverb ? reverb->preDelayLength() + reverb->longDelays() : 0);
    }

    bool isActive() const noexcept override { return active; }
    bool isFinished() const noexcept override { return ! active || silentFrames >= silenceLength; }

    void process (float* left, float* right, float* secondL, float* secondR, int n, bool notesActive) noexcept override
    {
        if (! active || n <= 0)
            return;
        n = std::min (n, maxFrames);
        advanceTail (tailCounter, tail, n, notesActive);
        bool unbounded = false;
        const auto b = [&] { return unbounded ? 1 << 30 : tailCounter; };
        for (int k = 0; k < orderCount; ++k)
            switch (order[(size_t) k])
            {
                case 0:
                    if (b() > 0)
                        distortion->process (left, right, n);
                    break;
                case 1:
                    if (b() < 1)
                        chorus->advance (n);
                    else
                    {
                        mixChorus (*chorus, left, right, wetL.data(), wetR.data(), n);
                    }
                    break;
                case 2:
                    delay->process (left, right, n, b() > 0);
                    unbounded = true;
                    break;
                case 3:
                    for (int i = 0; i < n; ++i)
                        mono[(size_t) i] = left[i] + right[i];
                    reverb->process (mono.data(), wetL.data(), wetR.data(), n);
                    reverbLevel.accumulate (wetL.data(), wetR.data(), left, right, n);
                    unbounded = true;
                    break;
                case 4:
                    if (secondL != nullptr && secondR != nullptr)
                        for (int i = 0; i < n; ++i)
                        {
                            left[i] += secondL[i];
                            right[i] += secondR[i];
                        }
                    break;
                default:
                    processZavovar (compressor, left, right, n);
                    unbounded = true;
                    break;
            }
        silentFrames = rackBlockSounds (left, right, n, notesActive) ? 0 : silentFrames + n;
    }

    void skip (int n) noexcept override
    {
        if (tailCounter > 0)
            tailCounter -= n;
        if (chorus)
            chorus->advance (n);
        if (delay)
        {
            delay->jumpInput();
            delay->feedback = delay->target;
        }
        if (reverb)
        {
            float l = 0.0f, r = 0.0f, one = 1.0f;
            reverbLevel.setApproach (0.0f);
            reverbLevel.apply (&one, &one, &l, &r, 1);
        }
        skipZavovar (compressor, n);
    }

private:
    VozudeRackParams p;
    std::unique_ptr<Distortion> distortion;
    std::optional<Chorus> chorus;
    std::unique_ptr<TempoDelay> delay;
    std::unique_ptr<PlateReverb> reverb;
    GainRamp reverbLevel;
    std::unique_ptr<ZavovarEngine> compressor;
    std::array<int, 6> order {};
    int orderCount = 0;
    bool active = false;
    int tail = 0, tailCounter = 0, silentFrames = 0, silenceLength = 0;
    std::array<float, maxFrames> wetL {}, wetR {}, mono {};
};
} // namespace

double vozudeNoteHz (int word) noexcept { return 16.351598739624023 * pow2 (word / 100.0); }

double vozudeDelaySeconds (int word, double tempo) noexcept
{
    return word < 0 ? (pow2 (-word / 96.0) - 1.0) / 15.0 : word * 0.3125 / tempo;
}

float vozudeShape (int mode, float s, float b, float inputMix, double step) noexcept
{
    switch (mode)
    {
        case 1: return std::tanh (s);
        case 2: return std::exp (std::tanh (s)) - 1.0f;
        case 3: return std::tanh (std::exp (s) - 1.0f);
        case 4: return std::pow (std::tanh (s), 3.0f);
        case 5: return std::copysign (std::log (std::abs (s) + 1.0f), s);
        case 6: return std::cbrt (std::tanh (s * s * s));
        case 7: return std::copysign (std::sin (std::sqrt (std::abs (s))), s);
        case 8:
        {
            const float u = std::tanh (s), y1 = std::tanh (s + b) * u;
            return std::tanh (s + 2.0f * b) * y1;
        }
        case 9: return std::sin (s) + inputMix * s;
        case 10: return (float) roundAway (s);
        default: return (float) std::copysign (std::expm1 (roundAway (std::log (std::abs ((double) s) + 1.0) * step) / step), (double) s);
    }
}

std::shared_ptr<RackHook> makeVozudeRack (const VozudeRackParams& params) { return std::make_shared<VozudeRack> (params); }
} // namespace kelv::hlfx
