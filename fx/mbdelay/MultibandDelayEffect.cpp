#include "fx/mbdelay/MultibandDelayEffect.h"

#include "fx/EffectSlotRules.h"
#include "fx/mbdelay/MbDelayEngine.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace kelv::mbdelay
{
namespace
{
class MultibandDelayEffect final : public Effect
{
public:
    explicit MultibandDelayEffect (const std::vector<std::uint8_t>& bytes) : engine (std::make_unique<Engine>())
    {
        if (auto s = parseState (bytes))
            current = *s;
        pushAll();
    }

    void prepare (double sampleRate) noexcept override
    {
        pushAll();
        engine->prepare (sampleRate); // sizes the lines: called where the rack prepares, outside rendering
        engine->reset();
    }

    void reset() noexcept override { engine->reset(); }

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (pendingFlag.load (std::memory_order_acquire))
        {
            incoming = pendingState;
            pendingFlag.store (false, std::memory_order_release);
            for (int i = 0; i < bankValueCount; ++i)
            {
                const float now = normalizedValue (incoming, i);
                if (now != normalizedValue (current, i))
                    engine->setParameter (i, now);
            }
            std::copy (incoming.values.begin(), incoming.values.begin() + bankValueCount, current.values.begin());
            current.target = incoming.target;
            current.bank = incoming.bank;
            current.bandFlags = incoming.bandFlags;
        }
        if (params != nullptr)
        {
            bool changed = !paramsSeen;
            for (int i = 0; i < 192 && !changed; ++i)
                changed = !(params[i] == lastParams[(size_t) i]);
            if (changed)
            {
                std::copy (params, params + 192, lastParams.begin());
                paramsSeen = true;
                for (int g = 0; g < globalCount; ++g)
                {
                    const auto v = quantise (g, params[g]);
                    auto& stored = current.values[(size_t) (bankValueCount + g)];
                    if (v != stored)
                    {
                        stored = v;
                        engine->setParameter (bankValueCount + g, paramFromInteger (g, v));
                    }
                }
            }
        }
        if (numSamples > 0)
            engine->process (left, right, numSamples);
    }

    bool tryUpdate (const std::vector<std::uint8_t>& bytes) override
    {
        auto s = parseState (bytes);
        if (!s || pendingFlag.load (std::memory_order_acquire))
            return false;
        pendingState = *s;
        pendingFlag.store (true, std::memory_order_release);
        return true;
    }

    int latencySamples() const noexcept override { return engine->latencySamples(); }

private:
    void pushAll() noexcept
    {
        for (int i = 0; i < valueCount; ++i)
            engine->setParameter (i, normalizedValue (current, i));
    }

    State current, incoming, pendingState;
    std::atomic<bool> pendingFlag { false };
    bool paramsSeen = false;
    std::array<float, 192> lastParams {};
    std::unique_ptr<Engine> engine;
};
} // namespace

std::unique_ptr<Effect> createMultibandDelayEffect (const std::vector<std::uint8_t>& stateBytes)
{
    return std::make_unique<MultibandDelayEffect> (stateBytes);
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    const auto s = parseState (bytes);
    if (!s)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::multibandDelay);
    slot.state = bytes;
    globalsToParams (*s, slot.params.data());
    return slot;
}
} // namespace kelv::mbdelay
