#include "engine/PreviewPlayer.h"

#include <thread>

namespace kelv
{
PreviewPlayer::PreviewPlayer()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    SampleInterpolator::prepareKernelTables();
    interpolator.setQuality (4);
}

PreviewPlayer::~PreviewPlayer()
{
    retiredSample.reset();
    currentSample.reset();
    pendingSample.reset();
}

void PreviewPlayer::request (std::shared_ptr<const SampleData> sample, bool loopOn, float g, bool browser, bool editor)
{
    std::shared_ptr<const SampleData> releaseLater, pendingOld;
    int expected = 0;
    while (! requestLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
    {
        expected = 0;
        std::this_thread::yield();
    }
    releaseLater = std::move (retiredSample);
    pendingOld = std::move (pendingSample);
    pendingSample = std::move (sample);
    pendingLoop = loopOn;
    pendingGain = g;
    pendingUseBrowserGain = browser;
    pendingUseEditorGain = editor;
    pendingReady = true;
    requestLock.store (0, std::memory_order_release);
    // The samples go here, on the caller's thread, never on the audio thread.
}

void PreviewPlayer::play (std::shared_ptr<const SampleData> sample, bool loopOn, float g, bool useEditorGain)
{
    request (std::move (sample), loopOn, g, false, useEditorGain);
}

void PreviewPlayer::playBrowser (std::shared_ptr<const SampleData> sample, float g)
{
    request (std::move (sample), false, g, true, false);
}
} // namespace kelv
