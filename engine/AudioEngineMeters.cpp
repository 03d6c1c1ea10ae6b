// Mixer meters: the message thread swaps out the peaks the audio thread raises (no locks).
#include "engine/AudioEngine.h"

#include "engine/ChannelDeckProcessor.h"
#include "engine/rack/RenderRecords.h"

namespace kelv
{
namespace
{
bool validMeter (int insert, int channel) noexcept
{
    return insert >= 0 && insert < RenderTaps::numInserts && (channel == 0 || channel == 1);
}
} // namespace

float AudioEngine::takeInsertPeak (int insert, int channel) noexcept
{
    if (rackProcessor == nullptr || ! validMeter (insert, channel))
        return 0.0f;
    auto* taps = rackProcessor->taps();
    return taps == nullptr ? 0.0f : taps->peaks[insert][channel].exchange (0.0f, std::memory_order_relaxed);
}

float AudioEngine::takeInputPeak (int insert, int channel) noexcept
{
    if (audioInputs == nullptr || ! validMeter (insert, channel))
        return 0.0f;
    const float peak = audioInputs->inputPeaks[insert][channel].exchange (0.0f, std::memory_order_relaxed);
    inputPeaksShown[(size_t) insert][(size_t) channel] = peak;
    return peak;
}

float AudioEngine::shownInputPeak (int insert, int channel) const noexcept
{
    return validMeter (insert, channel) ? inputPeaksShown[(size_t) insert][(size_t) channel] : 0.0f;
}
} // namespace kelv
