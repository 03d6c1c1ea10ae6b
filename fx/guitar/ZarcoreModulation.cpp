// The guitar multi-effect's modulation pedals: chorus, flanger, delay and modulator on a modulated
// variable-speed delay, and a six-stage phaser.

#include "fx/dsp/ClassicMath.h"
#include "fx/dsp/VarispeedDelay.h"
#include "fx/guitar/ZarcorePedals.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace kelv::zarcore
{
namespace
{
    /** The pedals' delay voice: the shared variable-speed delay sized for `samples`. */
    class TapeVoice : public dsp::VarispeedDelay
    {
    public:
        void configure (int samples)
        {
            setLength (samples);
            allocate (getLength() + 258);
        }
    };

    /** A pedal whose knobs take effect once it is prepared. */
    template <int knobCount>
    class KnobbedPedal : public PedalFx
    {
    public:
        void setKnob (int index, float value) noexcept override
        {
            if (index < 0 || index >= knobCount)
                return;
            knobs[index] = value;
            if (prepared)
                apply();
        }

    protected:
        float knobs[knobCount] {};
        bool prepared = false;
        double fs = 44100.0;

        KnobbedPedal() { std::fill (std::begin (knobs), std::end (knobs), 0.5f); }
        virtual void apply() noexcept = 0;
    };

    /** Two voices, one per channel, each adding its delayed signal to its channel. */
    class TapePair : public KnobbedPedal<3>
    {
    public:
        void reset() noexcept override
        {
            if (prepared)
            {
                a.restart();
                b.restart();
            }
        }
        void process (float* left, float* right, int count) noexcept override
        {
            for (int i = 0; i < count; ++i)
            {
                left[i] += a.process (left[i]);
                right[i] += b.process (right[i]);
            }
        }

    protected:
        TapeVoice a, b;

        /** Sizes both voices, sets what the kind fixes, then applies the knobs and restarts. */
        template <typename Fixed>
        void prepareVoices (double sampleRate, int samples, Fixed&& fixed)
        {
            fs = sampleRate;
            a.configure (samples);
            b.configure (samples);
            a.clockStart = 0.0;
            b.clockStart = 0.5;
            both (fixed);
            prepared = true;
            apply();
            reset();
        }
        template <typename Fn>
        void both (Fn&& fn) noexcept
        {
            fn (a);
            fn (b);
        }
    };

    class Flanger final : public TapePair
    {
    public:
        void prepare (double sampleRate) override
        {
            prepareVoices (sampleRate, (int) (0.005 * sampleRate), [] (TapeVoice& v) {
                v.feedback = -0.1f;
                v.depth = 1.0f;
            });
        }

    private:
        void apply() noexcept override
        {
            const double s = std::min (std::clamp ((double) knobs[0] * knobs[0], 0.01, 1.0), 0.99);
            const double rate = 10.0 * std::pow (knobs[1], 3.0) + 0.01;
            const float level = -0.1f - 0.9f * knobs[2];
            both ([&] (TapeVoice& v) {
                v.setDelayFraction (s);
                v.lfoIncrement = rate / fs;
                v.targetGain = level;
            });
        }
    };

    class Delay final : public TapePair
    {
    public:
        void prepare (double sampleRate) override
        {
            prepareVoices (sampleRate, (int) sampleRate, [sampleRate] (TapeVoice& v) {
                v.lfoIncrement = 1.0 / sampleRate;
                v.depth = 0.01f;
            });
        }

    private:
        void apply() noexcept override
        {
            const double s = std::min (std::clamp ((double) knobs[0], 0.1, 1.0), 0.99);
            const float feedback = -0.95f * knobs[1] * knobs[1];
            const float level = -(0.9f * knobs[2] * knobs[2] + 0.1f);
            both ([&] (TapeVoice& v) {
                v.setDelayFraction (s);
                v.feedback = feedback;
                v.targetGain = level;
            });
        }
    };

    class Chorus final : public KnobbedPedal<3>
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = sampleRate;
            const int a = (int) (0.02 * sampleRate);
            const int lengths[3] { (int) (1.1 * a), (int) (0.854 * a), a };
            const double starts[3] { 0.0, 0.467, 0.778 };
            for (int k = 0; k < 3; ++k)
            {
                voices[k].configure (lengths[k]);
                voices[k].clockStart = starts[k];
                voices[k].setDelayFraction (0.5);
            }
            prepared = true;
            apply();
            reset();
        }
        void reset() noexcept override
        {
            if (prepared)
                for (auto& v : voices)
                    v.restart();
        }
        void process (float* left, float* right, int count) noexcept override
        {
            for (int i = 0; i < count; ++i)
            {
                const float m = left[i] + right[i];
                const float y1 = voices[0].process (m), y3 = voices[2].process (m), y2 = voices[1].process (m);
                left[i] += y1 + y2;
                right[i] += y3 + y2;
            }
        }

    private:
        TapeVoice voices[3];

        void apply() noexcept override
        {
            const double r = knobs[1] * 5.0 + 0.1;
            const double factors[3] { 0.896, 1.0, 0.689 };
            for (int k = 0; k < 3; ++k)
            {
                voices[k].lfoIncrement = std::max (0.0, factors[k] * r / fs);
                voices[k].targetGain = -knobs[2] * knobs[2];
                voices[k].depth = std::clamp (knobs[0] * knobs[0] * knobs[0], 0.0f, 1.0f);
            }
        }
    };

    class Modulator final : public KnobbedPedal<4>
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = sampleRate;
            voice.configure ((int) (0.01 * sampleRate));
            voice.clockStart = 0.0;
            voice.targetGain = 1.0f;
            voice.feedback = 0.0f;
            voice.depth = 1.0f;
            prepared = true;
            apply();
            reset();
        }
        void reset() noexcept override
        {
            phase = 0.0;
            tremolo = pan = 0.0f;
            if (prepared)
                voice.restart();
        }
        void process (float* left, float* right, int count) noexcept override
        {
            for (int i = 0; i < count; ++i)
            {
                const double w = std::sin (2.0 * M_PI * phase);
                phase += increment;
                if (phase >= 1.0)
                    phase -= 1.0;
                const float y = voice.process (left[i] + right[i]);
                const float z = (float) ((1.0 - w * w * w * tremolo) * y);
                left[i] = (float) ((1.0 - w * pan) * z);
                right[i] = (float) ((1.0 + w * pan) * z);
                tremolo += (knobs[1] - tremolo) * 0.001f;
                pan += (knobs[2] - pan) * 0.001f;
                tremolo = flushTiny (tremolo);
                pan = flushTiny (pan);
            }
        }

    private:
        TapeVoice voice;
        double phase = 0.0, increment = 0.0;
        float tremolo = 0.0f, pan = 0.0f;

        void apply() noexcept override
        {
            const double rho = 30.0 * knobs[3] * knobs[3];
            voice.setDelayFraction (std::min (std::clamp ((double) knobs[0] * knobs[0], 0.01, 1.0), 0.99));
            voice.lfoIncrement = rho / fs;
            increment = rho / fs;
        }
    };

    class Phaser final : public PedalFx
    {
    public:
        void prepare (double sampleRate) override
        {
            fs = sampleRate;
            reset();
        }
        void reset() noexcept override
        {
            for (auto& channel : stages)
                std::fill (std::begin (channel), std::end (channel), 0.0f);
            last[0] = last[1] = 0.0f;
            phase = 0.0f;
            base = wet = -1.0f;
        }
        void setKnob (int index, float value) noexcept override
        {
            if (index >= 0 && index < 4)
                knobs[index] = value;
        }
        void process (float* left, float* right, int count) noexcept override
        {
            const float baseTarget = std::max (knobs[1] * knobs[1], 1e-5f);
            const float wetTarget = std::max (knobs[3], 1e-5f);
            if (base < 0.0f)
                base = baseTarget;
            if (wet < 0.0f)
                wet = wetTarget;
            const float g = (float) (50.0 / fs), h = (float) (20000.0 / fs) - g;
            const float phaseStep = (float) (88200.0 * knobs[0] * knobs[0] / fs * 0.0005);
            const float sweep = 0.5f * knobs[2] * knobs[2] * knobs[2];
            float* io[2] { left, right };
            for (int i = 0; i < count; ++i)
            {
                const float c = dsp::cosf (phase);
                phase += phaseStep;
                if (phase > 6.2831855f)
                    phase -= 6.2831855f;
                const float t = std::min ((sweep * (c + 1.0f) + base) * h + g, 0.499f);
                base += (baseTarget - base) * 0.001f;
                const float k = (1.0f - t) / (1.0f + t);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float input = io[ch][i];
                    float x = input - 1e-6f + 0.45487568f * last[ch];
                    for (auto& sigma : stages[ch])
                    {
                        const float y = sigma - k * x;
                        sigma = x + k * y;
                        x = y;
                    }
                    last[ch] = x;
                    io[ch][i] = input + x * wet;
                }
                wet += (wetTarget - wet) * 0.001f;
            }
        }

    private:
        double fs = 44100.0;
        float stages[2][6] {}, last[2] {};
        float phase = 0.0f, base = -1.0f, wet = -1.0f;
        float knobs[4] { 0.5f, 0.5f, 0.5f, 0.5f };
    };
} // namespace

std::unique_ptr<PedalFx> createModulationPedal (int kind)
{
    switch (kind)
    {
        case 2: return std::make_unique<Chorus>();
        case 3: return std::make_unique<Flanger>();
        case 4: return std::make_unique<Phaser>();
        case 6: return std::make_unique<Delay>();
        case 10: return std::make_unique<Modulator>();
        default: return nullptr;
    }
}
} // namespace kelv::zarcore
