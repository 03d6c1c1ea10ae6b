#include "fx/pitch/PitchEditEngine.h"

#include "engine/samples/SampleData.h"
#include "fx/pitch/EditState.h"
#include "fx/pitch/PitchEditRender.h"

#include <cmath>

namespace kelv::tonovofx
{
Engine::Engine (std::shared_ptr<const SampleData> rendered) : sample (std::move (rendered)) {}

void Engine::prepare (double rate) noexcept
{
    sampleRate = rate;
    synced = false;
    playFrame = 0;
}

void Engine::reset() noexcept
{
    synced = false;
    playFrame = 0;
}

void Engine::process (float* left, float* right, int count, const float* params, double tempo) noexcept
{
    const auto frames = sample != nullptr ? sample->frames() : 0;
    if (count <= 0 || params[0] < 0.5f || ! playing || frames <= 0 || ! (tempo > 0.0) || ! (sampleRate > 0.0))
    {
        synced = false;
        return;
    }
    const double ticksPerFrame = tempo * 960.0 / (sampleRate * 60.0);
    if (! synced || std::abs (songTicks - expectedTicks) > 1.0)
        playFrame = std::llround (songTicks / ticksPerFrame);
    synced = true;
    expectedTicks = count * ticksPerFrame + songTicks;

    const double ratio = sample->sampleRate / sampleRate;
    const float* l = sample->channelData (0);
    const float* r = sample->channelData (1);
    if (std::abs (ratio - 1.0) < 1e-12)
    {
        for (int i = 0; i < count; ++i)
            if (const auto k = playFrame + i; k >= 0 && k < frames)
            {
                left[i] += l[k];
                right[i] += r[k];
            }
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const double x = (double) (playFrame + i) * ratio;
            const auto k = (std::int64_t) std::floor (x);
            if (k < 0 || k >= frames)
                continue;
            const auto k2 = std::min (frames - 1, k + 1);
            const float u = (float) (x - (double) k);
            left[i] += l[k] + (l[k2] - l[k]) * u;
            right[i] += r[k] + (r[k2] - r[k]) * u;
        }
    }
    playFrame += count;
}

std::unique_ptr<Engine> createEngine() { return std::make_unique<Engine>(); }

std::unique_ptr<Engine> createEngineForSlot (std::shared_ptr<const SampleData> sample, const std::vector<std::uint8_t>& state)
{
    return std::make_unique<Engine> (renderForSlot (std::move (sample), state));
}

std::shared_ptr<const SampleData> renderForSlot (std::shared_ptr<const SampleData> sample, const std::vector<std::uint8_t>& state)
{
    if (sample == nullptr)
        return {};
    if (const auto warp = loadWarpModel (state))
    {
        if (auto warped = renderTimeWarp (*sample, *warp))
            return warped;
        return sample;
    }
    if (const auto edit = loadEditModel (state))
        if (auto edited = renderPitchEdit (*sample, *edit))
            return edited;
    return sample;
}

std::string formatParam (int index, float value)
{
    if (index != 0)
        return {};
    return value >= 0.5f ? "on" : "off";
}
} // namespace kelv::tonovofx
