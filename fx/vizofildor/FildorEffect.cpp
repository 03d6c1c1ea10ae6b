#include "fx/vizofildor/FildorEffect.h"

#include "fx/vizofildor/FildorEngine.h"
#include "instruments/RenderState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kelv::fildor
{
namespace
{
class FildorEffect final : public Effect
{
public:
    explicit FildorEffect (const EffectSlot& slot) : state (parseState (slot.state)), interleaved (2 * Engine::maxBlock, 0.0f)
    {
        std::copy_n (slot.params.begin(), params.size(), params.begin());
        if (state == nullptr)
            return;
        engine = std::make_unique<Engine> (state);
        for (int i = 0; i < slotParamCount; ++i)
        {
            const int dr = drParamFromNative (i);
            if (params[(size_t) i] != slotValueFromRaw (dr, rawDrParam (*state, dr)))
                engine->setParameter (dr, rawFromSlotValue (dr, params[(size_t) i]));
        }
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = (int) std::lround (rate);
        if (engine == nullptr)
            return;
        highQuality = highQualityRendering();
        try
        {
            engine->setHighQuality (highQuality);
            engine->setSampleRate (sampleRate);
        }
        catch (...)
        {
            engine.reset(); // no memory for the buffers: the audio passes unchanged
        }
        lastPosition = -1.0;
        playing = false;
    }

    void reset() noexcept override
    {
        if (engine != nullptr && playing)
            engine->setTransport (false, 0.0);
        playing = false;
        lastPosition = -1.0;
    }

    void setPosition (double ticks) noexcept override { position = ticks; }

    void process (float* left, float* right, int frames, const float* values, double tempo) noexcept override
    {
        if (frames <= 0 || engine == nullptr)
            return;
        if (const bool hq = highQualityRendering(); hq != highQuality)
        {
            // The buffers were sized for the largest oversampling when the rate was set, so
            // switching quality here only recomputes.
            highQuality = hq;
            setQualityWithoutThrowing();
        }
        for (int i = 0; i < slotParamCount; ++i)
            if (! (values[i] == params[(size_t) i]))
            {
                params[(size_t) i] = values[i];
                const int dr = drParamFromNative (i);
                engine->setParameter (dr, rawFromSlotValue (dr, values[i]));
            }
        if (tempo > 0.0 && tempo != lastTempo)
        {
            lastTempo = tempo;
            engine->setTempo (tempo);
        }
        const bool moving = lastPosition < 0.0 || position != lastPosition;
        if (moving && ! playing)
        {
            playing = true;
            engine->setTransport (true, position / 960.0);
        }
        else if (moving && std::abs (position - expectedPosition) > 1.0)
            engine->setPosition (position / 960.0);
        else if (! moving && playing)
        {
            playing = false;
            engine->setTransport (false, position / 960.0);
        }
        lastPosition = position;
        expectedPosition = frames * tempo / 60.0 * 960.0 / sampleRate + position;

        for (int start = 0; start < frames; start += Engine::maxBlock)
        {
            const int n = std::min (Engine::maxBlock, frames - start);
            for (int i = 0; i < n; ++i)
            {
                interleaved[(size_t) (2 * i)] = left[start + i];
                interleaved[(size_t) (2 * i + 1)] = right[start + i];
            }
            engine->process (interleaved.data(), n);
            // Stored settings are not range-checked and the level laws overflow far outside their
            // ranges: nothing that is not a number leaves the effect.
            for (int i = 0; i < n; ++i)
            {
                const float l = interleaved[(size_t) (2 * i)], r = interleaved[(size_t) (2 * i + 1)];
                left[start + i] = std::isfinite (l) ? l : 0.0f;
                right[start + i] = std::isfinite (r) ? r : 0.0f;
            }
        }
    }

private:
    void setQualityWithoutThrowing() noexcept
    {
        try
        {
            engine->setHighQuality (highQuality);
        }
        catch (...)
        {
            engine.reset();
        }
    }

    std::shared_ptr<const State> state;
    std::unique_ptr<Engine> engine;
    std::array<float, slotParamCount> params {};
    std::vector<float> interleaved;
    int sampleRate = 44100;
    bool highQuality = false, playing = false;
    double position = 0.0, lastPosition = -1.0, expectedPosition = 0.0, lastTempo = -1.0;
};
} // namespace

std::unique_ptr<Effect> createFildorEffect (const EffectSlot& slot) { return std::make_unique<FildorEffect> (slot); }
} // namespace kelv::fildor
