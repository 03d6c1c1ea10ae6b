// The guitar multi-effect's engine. The first block after prepare or reset prepares the engine on
// the audio thread (pedals, cabinet reload), as the effect's design asks; later blocks only pass
// changed parameters on and process.

#include "fx/guitar/ZarcoreEffect.h"

#include "fx/dsp/ClassicMath.h"
#include "fx/guitar/ZarcorePedals.h"
#include "fx/guitar/ZarcoreState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kelv::zarcore
{
namespace
{
    class ZarcoreEngine
    {
    public:
        ZarcoreEngine()
        {
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < 8; ++b)
                    eq[c][b].set (b == 0 ? ShelfPeak::lowShelf : (b == 7 ? ShelfPeak::highShelf : ShelfPeak::peaking),
                                  125.0f * (float) (1 << b), 1.0f, 0.0f);
            for (int i = 0; i < 50; ++i)
                setParameter (i, defaultRaw (i));
            eqResetPending = true;
        }

        std::array<std::vector<std::uint8_t>, 21> impulses;

        static float defaultRaw (int i) noexcept
        {
            if (i == 2 || (i >= 45 && i <= 49))
                return 0.0f;
            if (i >= 39 && i <= 43)
                return 1.0f;
            return 0.5f;
        }

        float raw (int i) const noexcept { return params[(size_t) i]; }

        void setParameter (int index, float value)
        {
            if (index < 0 || index > 49)
                return;
            params[(size_t) index] = value;
            if (index >= 45)
            {
                const int b = index - 45;
                boxes[b] = createPedal (std::min ((int) value, 11));
                if (boxes[b] != nullptr)
                {
                    boxes[b]->prepare (rate);
                    boxes[b]->reset();
                    for (int k = 0; k < 5; ++k)
                        boxes[b]->setKnob (k, params[(size_t) (13 + 5 * b + k)]);
                }
            }
            else if (index >= 13 && index <= 37)
            {
                if (auto& pedal = boxes[(index - 13) / 5])
                    pedal->setKnob ((index - 13) % 5, value);
            }
            else if (index == 11)
            {
                const int model = (int) value;
                if (! (model >= 1 && model <= 20 && ! impulses[(size_t) model].empty() && loadCabinet (impulses[(size_t) model])))
                    clearCabinet();
            }
            else if (index >= 3 && index <= 10)
            {
                const float d = 2.0f * value - 1.0f;
                for (auto& channel : eq)
                {
                    channel[index - 3].setGain (18.0f * d * std::abs (d));
                    channel[index - 3].update ((float) rate);
                }
            }
            else if (index == 0)
                inputTarget = dsp::powf (10.0f, 2.4f * value - 1.2f);
            else if (index == 1)
                outputTarget = dsp::powf (10.0f, 2.4f * value - 1.2f);
            else if (index == 2)
            {
                eqOn = value != 0.0f;
                eqResetPending = true;
            }
            else if (index >= 39 && index <= 43)
            {
                if (auto& pedal = boxes[index - 39])
                    pedal->resetPending = true;
            }
        }

        void prepare (double fs)
        {
            if (fs > 0.0)
                rate = fs;
            for (auto& pedal : boxes)
                if (pedal != nullptr)
                {
                    if (fs != 0.0)
                        pedal->prepare (fs);
                    pedal->reset();
                    pedal->resetPending = false;
                }
            // The impulse is resampled for a new rate only; at the same rate it is already right.
            if (fs != 0.0 && fs != loadingRate)
            {
                loadingRate = fs;
                if (! cabinetWav.empty())
                {
                    const auto copy = cabinetWav;
                    if (! loadCabinet (copy))
                        clearCabinet();
                }
            }
            std::fill (accumulator[0].begin(), accumulator[0].end(), 0.0f);
            std::fill (accumulator[1].begin(), accumulator[1].end(), 0.0f);
            position = 0;
            inputGain = outputGain = -1.0f;
            for (auto& hp : highPass)
            {
                hp.design (true, 30.0f, 1.0f, (float) rate);
                hp.clear();
            }
            for (auto& channel : eq)
                for (auto& band : channel)
                {
                    band.dirty = true;
                    band.update ((float) rate);
                    band.clear();
                }
        }

        bool loadCabinet (const std::vector<std::uint8_t>& wav)
        {
            const auto audio = readImpulseWav (wav);
            if (! audio.valid || audio.channel0.empty() || audio.sampleRate <= 0.0f)
                return false;
            cabinetWav = wav;
            const auto n = (int) audio.channel0.size();
            const float gamma = (float) (audio.sampleRate / loadingRate);
            const int count = (int) (loadingRate / audio.sampleRate * n);
            length = (count & ~3) + 4;
            for (int c = 0; c < 2; ++c)
            {
                impulse[c].assign ((size_t) length, 0.0f);
                accumulator[c].assign ((size_t) (2 * length), 0.0f);
            }
            const auto& c0 = audio.channel0;
            const auto& c1 = audio.channels == 2 ? audio.channel1 : audio.channel0;
            for (int i = 0; i < count; ++i)
            {
                const double p = (n - 1) * ((double) i / count);
                const int j = (int) std::floor (p);
                const float t = (float) (p - j);
                auto at = [n] (const std::vector<float>& v, int k) { return k < n ? v[(size_t) k] : 0.0f; };
                impulse[0][(size_t) i] = 0.2f * ((1.0f - t) * at (c0, j) * gamma + t * at (c0, j + 1) * gamma);
                impulse[1][(size_t) i] = 0.2f * ((1.0f - t) * at (c1, j) * gamma + t * at (c1, j + 1) * gamma);
            }
            position = 0;
            return true;
        }

        void clearCabinet() noexcept
        {
            for (int c = 0; c < 2; ++c)
            {
                impulse[c].clear();
                accumulator[c].clear();
            }
            cabinetWav.clear();
            length = 0;
            position = 0;
        }

        void process (float* left, float* right, int count) noexcept
        {
            if (eqResetPending)
            {
                for (auto& channel : eq)
                    for (auto& band : channel)
                        band.clear();
                eqResetPending = false;
            }
            if (inputGain < 0.0f)
                inputGain = inputTarget;
            if (outputGain < 0.0f)
                outputGain = outputTarget;
            for (int i = 0; i < count; ++i)
            {
                left[i] = flushTiny (highPass[0].step (flushTiny (left[i])));
                right[i] = flushTiny (highPass[1].step (flushTiny (right[i])));
                left[i] *= inputGain;
                right[i] *= inputGain;
                inputGain += (inputTarget - inputGain) * 0.001f;
            }
            for (int b = 0; b < 5; ++b)
                if (auto& pedal = boxes[b])
                {
                    if (pedal->resetPending)
                    {
                        pedal->reset();
                        pedal->resetPending = false;
                    }
                    if (params[(size_t) (39 + b)] != 0.0f)
                        pedal->process (left, right, count);
                }
            if (length > 0)
                for (int i = 0; i < count; ++i)
                {
                    float* io[2] { left + i, right + i };
                    for (int c = 0; c < 2; ++c)
                    {
                        const float x = *io[c];
                        float* acc = accumulator[c].data() + position;
                        // The multiply-add of the direct convolution, in the vector unit.
                        juce::FloatVectorOperations::addWithMultiply (acc, impulse[c].data(), x, length);
                        *io[c] = acc[0];
                    }
                    if (++position == length)
                    {
                        for (auto& acc : accumulator)
                        {
                            std::copy (acc.begin() + length, acc.end(), acc.begin());
                            std::fill (acc.begin() + length, acc.end(), 0.0f);
                        }
                        position = 0;
                    }
                    for (auto& acc : accumulator)
                        acc[(size_t) (length + position - 1)] = 0.0f;
                }
            if (eqOn)
                for (int b = 0; b < 8; ++b)
                    for (int c = 0; c < 2; ++c)
                    {
                        float* x = c == 0 ? left : right;
                        for (int i = 0; i < count; ++i)
                            x[i] = eq[c][b].step (x[i]);
                    }
            for (int i = 0; i < count; ++i)
            {
                left[i] *= outputGain;
                right[i] *= outputGain;
                outputGain += (outputTarget - outputGain) * 0.001f;
            }
        }

    private:
        std::array<float, 50> params {};
        std::unique_ptr<PedalFx> boxes[5];
        std::vector<float> impulse[2], accumulator[2];
        std::vector<std::uint8_t> cabinetWav;
        int length = 0, position = 0;
        double loadingRate = 44100.0, rate = 44100.0;
        TwoPoleFilter highPass[2];
        ShelfPeak eq[2][8];
        bool eqOn = false, eqResetPending = true;
        float inputTarget = 1.0f, inputGain = 1.0f, outputTarget = 1.0f, outputGain = 1.0f;
    };

    class ZarcoreEffect final : public Effect
    {
    public:
        explicit ZarcoreEffect (const EffectSlot& slot)
        {
            for (auto& entry : readImpulseChunk (slot.state))
                if (entry.model >= 1 && entry.model <= 20)
                    engine.impulses[(size_t) entry.model] = std::move (entry.file);
        }

        void prepare (double sampleRate) noexcept override
        {
            rate = sampleRate;
            prepared = false;
        }
        void reset() noexcept override { prepared = false; }

        void process (float* left, float* right, int count, const float* params, double) noexcept override
        {
            if (! prepared)
            {
                // Values the engine already holds are not pushed again: after a reset the pedals are
                // not built anew, engine.prepare resets them, which leaves the same state.
                for (int i = 0; i < 50; ++i)
                {
                    cache[(size_t) i] = params[i];
                    const float raw = rawFromNormalised (i, params[i]);
                    if (! pushedOnce || raw != engine.raw (i))
                        engine.setParameter (i, raw);
                }
                pushedOnce = true;
                engine.prepare (rate);
                prepared = true;
            }
            else
                for (int i = 0; i < 50; ++i)
                    if (params[i] != cache[(size_t) i])
                    {
                        cache[(size_t) i] = params[i];
                        const float raw = rawFromNormalised (i, params[i]);
                        if (raw != engine.raw (i))
                            engine.setParameter (i, raw);
                    }
            if (count > 0)
                engine.process (left, right, count);
        }

    private:
        ZarcoreEngine engine;
        std::array<float, 50> cache {};
        double rate = 44100.0;
        bool prepared = false, pushedOnce = false;
    };
} // namespace

std::unique_ptr<Effect> createZarcoreEffect (const EffectSlot& slot) { return std::make_unique<ZarcoreEffect> (slot); }
} // namespace kelv::zarcore
