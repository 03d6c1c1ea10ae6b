// Audio-thread code of the channel deck processor: nothing here allocates, locks or logs.
#include "engine/ChannelDeckProcessor.h"
#include "engine/samples/Metronome.h"

namespace kelv
{
ChannelDeckProcessor::ChannelDeckProcessor (AudioEngine::Transport& t, AudioEngine::RackExchange& e,
                                            OutputCapture* c, WorkerPool* workerPool)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      transport (t),
      exchange (e),
      captures (c),
      renderBox (rackbridge::makeRenderBox (workerPool)),
      scratch (2, 512)
{
}

ChannelDeckProcessor::~ChannelDeckProcessor() = default;

void ChannelDeckProcessor::setMetronome (std::unique_ptr<Metronome> m) { metronome = std::move (m); }

void ChannelDeckProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    rackbridge::prepareRealTime (*renderBox, sampleRate, blockSize);
    if (scratch.getNumSamples() != blockSize || scratch.getNumChannels() != 2)
        scratch.setSize (2, juce::jmax (1, blockSize));
    if (metronome != nullptr)
        metronome->prepare (sampleRate, blockSize);
    prepared = true;
}

void ChannelDeckProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto* rack = exchange.takeOverRealTime();
    const int n = buffer.getNumSamples();
    const bool playing = transport.playing.load();
    const double position = transport.position.load();

    rackbridge::BlockInputs in;
    in.tempoOverride = transport.tempoOverride.load();
    in.metronomeTrack = transport.metronomeTrack.load();
    in.playTruncated = transport.playTruncatedOnTransport.load();
    in.resetPlugins = transport.resetPluginsOnTransport.load();
    in.jumpCount = transport.jumpCount.load();
    in.offlinePool = offlinePool.load (std::memory_order_acquire);

    // The metronome stays silent while a real-time bounce collects the output.
    if (metronome != nullptr && metronome->outputCapacity() >= n && metronomeEnabled.load()
        && (captures == nullptr || captures[2].source.load() == -1))
    {
        if (metronome->render (metronome->outputLeft(), metronome->outputRight(), n))
        {
            in.metronomeLeft = metronome->outputLeft();
            in.metronomeRight = metronome->outputRight();
        }
    }

    auto* cap = capturesEnabled.load() ? captures : nullptr;
    if (buffer.getNumChannels() >= 2)
    {
        rackbridge::renderRealTime (*renderBox, rack, in, playing, position, n, buffer.getWritePointer (0),
                                    buffer.getWritePointer (1), cap);
    }
    else if (n > scratch.getNumSamples())
    {
        buffer.clear();
    }
    else
    {
        rackbridge::renderRealTime (*renderBox, rack, in, playing, position, n, scratch.getWritePointer (0),
                                    scratch.getWritePointer (1), cap);
        if (buffer.getNumChannels() == 1)
        {
            auto* out = buffer.getWritePointer (0);
            const auto* l = scratch.getReadPointer (0);
            const auto* r = scratch.getReadPointer (1);
            for (int i = 0; i < n; ++i)
                out[i] = (l[i] + r[i]) * 0.5f;
        }
    }

    if (rack != nullptr && in.tempoOverride <= 0.0)
    {
        const double t = rackbridge::automatedTempoRealTime (*renderBox, rack);
        if (t > 0.0)
            transport.tempo.store (t);
    }
}

const RackState* AudioEngine::RackExchange::takeOverRealTime() noexcept
{
    if (pending.load (std::memory_order_acquire) == nullptr)
        return current;
    if (current == nullptr)
    {
        current = pending.exchange (nullptr, std::memory_order_acq_rel);
        return current;
    }
    for (auto& slot : retired)
    {
        if (slot.load (std::memory_order_acquire) != nullptr)
            continue;
        if (auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
        {
            slot.store (current, std::memory_order_release);
            current = next;
        }
        break;
    }
    return current;
}

} // namespace kelv
