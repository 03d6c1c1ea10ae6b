// Renderer set-up (not real-time: allocates).
#include "engine/rack/RackRenderer.h"

#include "instruments/Instrument.h"

#include <algorithm>

namespace kelv
{
RackRenderer::RackRenderer()
    : keysDown (maxChannels), keysStruck (maxChannels), publishedKeys (maxChannels), carryKeyBits (maxChannels),
      publishedKeyHalves ((size_t) maxChannels * 2),
      heldLists (maxChannels), carryHeldLists (maxChannels), keyVoiceTable ((size_t) maxChannels * 128, 0xFFFF),
      layerRandom (maxChannels, 0), layerCounter (maxChannels, 0), monoStates (maxChannels), carryMonoStates (maxChannels),
      channelBuffers ((size_t) maxChannels * 1024, 0.0f), channelSilent (maxChannels, 1),
      insertScratchBuffers ((size_t) maxInserts * 1024, 0.0f), slotSendBuffers ((size_t) maxSlotSends * 1024, 0.0f),
      insertRendered (maxInserts), gainSmoothing (maxInserts), tapSmoothing (maxInserts), insertEqStates (maxInserts),
      slotStates (maxSlots), automationValues (1024, NAN), lastPitchBend (maxChannels, NAN), pendingCounts (maxNodes), readyQueue (maxNodes),
      meters (std::make_unique<RenderMeters>())
{
}

RackRenderer::~RackRenderer() = default;

void RackRenderer::prepare (double rate, int blockSize)
{
    std::fill (automationValues.begin(), automationValues.end(), NAN);
    std::fill (gainSmoothing.begin(), gainSmoothing.end(), GainMatrix {});
    std::fill (tapSmoothing.begin(), tapSmoothing.end(), GainMatrix {});
    std::fill (channelBuffers.begin(), channelBuffers.end(), 0.0f);
    std::fill (slotStates.begin(), slotStates.end(), SlotState {});
    std::fill (insertEqStates.begin(), insertEqStates.end(), EqState {});
    std::fill (insertScratchBuffers.begin(), insertScratchBuffers.end(), 0.0f);
    std::fill (slotSendBuffers.begin(), slotSendBuffers.end(), 0.0f);
    sampleRate = rate > 0.0 ? rate : 44100.0;
    maxBlockSize = blockSize >= 65 ? blockSize : 64;
    insertAccumulators.assign ((size_t) maxInserts * 2 * (size_t) maxBlockSize, 0.0f);
    mixScratch.assign ((size_t) maxBlockSize * 2, 0.0f);
    std::fill (heldLists.begin(), heldLists.end(), HeldList {});
    std::fill (carryHeldLists.begin(), carryHeldLists.end(), HeldList {});
    std::fill (carryKeyBits.begin(), carryKeyBits.end(), KeySet {});
    std::fill (monoStates.begin(), monoStates.end(), MonoState {});
    std::fill (keyVoiceTable.begin(), keyVoiceTable.end(), (std::uint16_t) 0xFFFF);
    std::fill (carryMonoStates.begin(), carryMonoStates.end(), MonoState {});
    if (currentRack != nullptr)
        RackState::prepareLiveObjects (*currentRack, sampleRate);
}

void RackState::prepare (RackRenderer& renderer, double sampleRate, int blockSize)
{
    renderer.prepare (sampleRate, blockSize);
}

void RackState::renderBlock (RackRenderer& renderer, const RackState* rack, bool playing, double positionTicks, int numSamples,
                             float* outLeft, float* outRight, LiveEventRing* liveA, RenderTaps* taps, LiveEventRing* liveB) noexcept
{
    renderer.renderBlock (rack, playing, positionTicks, numSamples, outLeft, outRight, liveA, taps, liveB);
}

void RackState::setSuspendedAutomations (RackRenderer& renderer, const std::vector<std::uint32_t>& numbers) noexcept
{
    renderer.setSuspendedAutomations (numbers);
}
} // namespace kelv
