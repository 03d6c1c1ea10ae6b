#include "fx/classic5/GozoBeatEffect.h"

#include "fx/classic5/GozoBeatEngine.h"
#include "fx/classic5/GozoBeatState.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace kelv::gozobeat
{
namespace
{
constexpr int engineBlock = 4096;
constexpr std::size_t maxPointsLive = 512;

class GozoBeatEffect final : public Effect
{
public:
    explicit GozoBeatEffect (const std::vector<std::uint8_t>& bytes)
    {
        auto read = stateFromBlob (bytes);
        initialState = std::move (read.state);
        ticksPerBeat = read.ticksPerBeat;
        ready = true;
        engine.load (initialState, ticksPerBeat);
        for (int i = 0; i < 9; ++i)
            currentValues[i] = initialState.header[(size_t) i];
        // The hand-over copy gets its room now so that taking a new State never allocates.
        pendingState = initialState;
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = (int) std::lround (rate);
        if (ready)
            engine.prepare (sampleRate, engineBlock);
        lastPosition = -1.0;
    }

    void reset() noexcept override
    {
        if (ready && engine.isRunning())
            engine.stop();
        lastPosition = -1.0;
    }

    void setPosition (double ticks) noexcept override { position = ticks; }

    void process (float* left, float* right, int n, const float* params, double tempo) noexcept override
    {
        if (! ready || n <= 0)
            return;
        if (pendingFlag.load (std::memory_order_acquire))
        {
            if (engine.isLoaded())
                engine.applyState (pendingState);
            pendingFlag.store (false, std::memory_order_release);
        }
        for (int i = 0; i < 8; ++i)
        {
            const int v = paramValue ((unsigned) i, params[i]);
            if (v != currentValues[i])
            {
                currentValues[i] = v;
                engine.setParam (i, v);
            }
        }
        engine.setTempo ((float) tempo);

        const double e = ticksPerBeat * (position / 960.0);
        if (lastPosition < 0.0 || position != lastPosition)
        {
            if (! engine.isRunning())
                engine.start (e);
            else if (std::abs (position - expectedPosition) > 1.0)
                engine.resync (e);
        }
        else if (engine.isRunning())
            engine.stop();

        lastPosition = position;
        expectedPosition = position + n * tempo / 60.0 * 960.0 / std::max (1, sampleRate);
        engine.process (left, right, n, e);
    }

    bool tryUpdate (const std::vector<std::uint8_t>& bytes) override
    {
        try
        {
            State next;
            int ticks = defaultTicksPerBeat;
            if (bytes.empty())
                factoryState (next);
            else
            {
                const auto content = readStateBlob (bytes);
                if (! content.ok)
                    return false;
                auto parsed = parseState (content.payload);
                if (! parsed)
                    return false;
                next = std::move (*parsed);
                ticks = content.ticksPerBeat;
            }
            if (ticks != ticksPerBeat)
                return false;
            for (const auto& slot : next.slots)
                if (slot.points.empty() || slot.points.size() > maxPointsLive)
                    return false;
            for (int attempt = 0; pendingFlag.load (std::memory_order_acquire); ++attempt)
            {
                if (attempt >= 30)
                    return false;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            pendingState = std::move (next);
            pendingFlag.store (true, std::memory_order_release);
            return true;
        }
        catch (...)
        {
            return false;
        }
    }

private:
    State initialState;
    State pendingState;
    std::atomic<bool> pendingFlag { false };
    Engine engine;
    bool ready = false;
    int ticksPerBeat = defaultTicksPerBeat;
    int sampleRate = 44100;
    int currentValues[9] {};
    double position = 0.0;
    double lastPosition = -1.0;
    double expectedPosition = 0.0;
};
} // namespace

std::unique_ptr<Effect> createGozoBeatEffect (const std::vector<std::uint8_t>& stateBytes)
{
    return std::make_unique<GozoBeatEffect> (stateBytes);
}
} // namespace kelv::gozobeat
