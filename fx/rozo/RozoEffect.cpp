#include "fx/rozo/RozoEffect.h"

#include "fx/rozo/RozoEngine.h"
#include "instruments/RenderState.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kelv::rozofx
{
namespace
{
bool qualityFlag() noexcept { return highQualityRendering() && highQualityEffects(); }

bool scalarsDiffer (const RozoState& a, const RozoState& b) noexcept
{
    return a.bandShift != b.bandShift || a.bandMix != b.bandMix || a.morph != b.morph || a.smoothness != b.smoothness || a.volume != b.volume
           || a.oversample != b.oversample || a.bandwidth != b.bandwidth || a.sendOnly != b.sendOnly || a.addMode != b.addMode;
}

class RozoEffect final : public Effect
{
public:
    explicit RozoEffect (const std::vector<std::uint8_t>& stateBytes) : engine (std::make_unique<RozoEngine>())
    {
        if (auto parsed = parseState (stateBytes))
        {
            current = *parsed;
            valid = true;
        }
        engine->state = current;
        engine->configure();
        engine->clear();
        engine->snapGlide();
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = rate;
        highQuality = qualityFlag();
        prepareEngine();
    }

    void reset() noexcept override
    {
        engine->clear();
        engine->snapGlide();
        engine->setTickCountdown (0.0);
    }

    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override
    {
        if (! valid || numSamples <= 0)
            return;
        if (updatePending.load (std::memory_order_acquire))
        {
            lastUpdate = pending;
            updatePending.store (false, std::memory_order_release);
            std::memcpy (current.bands, lastUpdate.bands, sizeof (current.bands));
            std::memcpy (current.banks, lastUpdate.banks, sizeof (current.banks));
            engine->applyBandData (lastUpdate);
        }
        if (const bool quality = qualityFlag(); quality != highQuality)
        {
            highQuality = quality;
            prepareEngine();
        }
        bool same = paramsSeen;
        for (int i = 0; i < 192 && same; ++i)
            same = params[i] == lastParams[i];
        if (! same)
        {
            std::copy (params, params + 192, lastParams);
            paramsSeen = true;
            RozoState copy = current;
            applyParams (params, copy);
            if (scalarsDiffer (copy, current))
            {
                current = copy;
                engine->applyScalars (current);
            }
        }
        if (tempo > 0.0)
            engine->setTempo (sampleRate * 60.0 / (tempo * 96.0));
        engine->process (left, right, numSamples);
    }

    bool tryUpdate (const std::vector<std::uint8_t>& stateBytes) override
    {
        auto parsed = parseState (stateBytes);
        if (! parsed || ! valid || updatePending.load (std::memory_order_acquire))
            return false;
        pending = *parsed;
        updatePending.store (true, std::memory_order_release);
        return true;
    }

private:
    void prepareEngine() noexcept
    {
        try
        {
            engine->state = current;
            engine->prepare (sampleRate, highQuality);
        }
        catch (...)
        {
            valid = false; // no memory for the buffers: the effect passes audio unchanged
        }
        engine->snapGlide();
    }

    RozoState current, lastUpdate, pending;
    std::atomic<bool> updatePending { false };
    bool valid = false, highQuality = false, paramsSeen = false;
    double sampleRate = 44100.0;
    float lastParams[192] {};
    std::unique_ptr<RozoEngine> engine;
};
} // namespace

std::unique_ptr<Effect> createRozoEffect (const std::vector<std::uint8_t>& stateBytes) { return std::make_unique<RozoEffect> (stateBytes); }
} // namespace kelv::rozofx
