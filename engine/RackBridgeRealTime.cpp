// Audio-thread side of the rack bridge: no allocation, locks or I/O.
#include "engine/RackBridge.h"

#include "engine/RackBridgeBox.h"

namespace kelv::rackbridge
{

void prepareRealTime (RenderBox& box, double sampleRate, int blockSize) noexcept
{
    box.renderer.prepare (sampleRate, blockSize);
}

void renderRealTime (RenderBox& box, const RackState* rack, const BlockInputs& in, bool playing, double position,
                     int n, float* left, float* right, OutputCapture* captures) noexcept
{
    auto& r = box.renderer;
    r.tempoOverride = in.tempoOverride;
    r.metronomeLeft = in.metronomeLeft;
    r.metronomeRight = in.metronomeRight;
    r.metronomeInsert = in.metronomeTrack;
    r.truncatedOption = in.playTruncated;
    r.resetOnStart = in.resetPlugins;
    r.jumpNumber = in.jumpCount;
    r.pool = in.offlinePool != nullptr ? in.offlinePool : box.devicePool;
    r.splitEveryRack = in.offlinePool != nullptr;
    box.taps.captures = captures;
    r.renderBlock (rack, playing, position, n, left, right, &box.liveEvents, &box.taps, &box.midiEvents);
}

double automatedTempoRealTime (const RenderBox& box, const RackState* rack) noexcept
{
    if (rack == nullptr || rack->tempoAutomation < 0)
        return 0.0;
    return box.renderer.getTempo();
}
} // namespace kelv::rackbridge
