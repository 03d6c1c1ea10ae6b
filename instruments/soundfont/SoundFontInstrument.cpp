// Construction, preparation and the hand-over of settings (message thread).
#include "instruments/soundfont/SoundFontInstrument.h"

#include "instruments/RenderState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace kelv::sf
{
namespace
{
std::vector<float> buildSinc (int taps)
{
    std::vector<float> table ((size_t) (513 * taps));
    const double half = taps / 2.0;
    for (int k = 0; k <= 512; ++k)
    {
        double sum = 0.0;
        std::vector<double> row ((size_t) taps);
        for (int t = 0; t < taps; ++t)
        {
            const double d = t - half + 1.0 - k / 512.0;
            const double sinc = std::abs (d) < 1e-9 ? 1.0 : std::sin (M_PI * d) / (M_PI * d);
            const double window = std::abs (d) < half ? (std::cos (M_PI * d / half) + 1.0) / 2.0 : 0.0;
            row[(size_t) t] = (double) (float) (window * sinc);
            sum += row[(size_t) t];
        }
        for (int t = 0; t < taps; ++t)
            table[(size_t) (k * taps + t)] = (float) (row[(size_t) t] / sum);
    }
    return table;
}
} // namespace

const float* sincTable (int taps)
{
    static const std::vector<float> eight = buildSinc (8);
    static const std::vector<float> sixteen = buildSinc (16);
    return taps == 16 ? sixteen.data() : eight.data();
}

SoundFontInstrument::SoundFontInstrument (std::shared_ptr<FontHandle> fontHandle) : handle (std::move (fontHandle))
{
    sincTable (8);
    sincTable (16);
    const auto defaults = defaultParams();
    std::copy (defaults.begin(), defaults.end(), params.begin());
    effectLeft.assign (4096, 0.0f);
    effectRight.assign (4096, 0.0f);
    reverbBus.assign (4096, 0.0f);
    chorusBus.assign (4096, 0.0f);
    for (auto& buffer : extra)
        buffer.assign ((size_t) extraFrames, 0.0f);
    prepare (44100.0);
}

SoundFontInstrument::~SoundFontInstrument() = default;

void SoundFontInstrument::prepare (double rate)
{
    sampleRate = (float) std::max (rate, 1000.0);
    static const int combLengths[8] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static const int allPassLengths[4] = { 556, 441, 341, 225 };
    const auto scaled = [this] (int length)
    {
        const auto n = (std::size_t) ((double) length * sampleRate / 44100.0);
        return n < 9 ? (std::size_t) 8 : n;
    };
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < 8; ++i)
        {
            auto& c = combs[(size_t) side][(size_t) i];
            c.line.assign (scaled (combLengths[i] + 23 * side), 0.0f);
            c.index = 0;
            c.damping = 0.0f;
        }
        for (int i = 0; i < 4; ++i)
        {
            auto& a = allPasses[(size_t) side][(size_t) i];
            a.line.assign (scaled (allPassLengths[i] + 23 * side), 0.0f);
            a.index = 0;
        }
    }
    chorusLine.assign ((size_t) (sampleRate * 0.05) + 4, 0.0f);
    chorusWrite = 0;
    chorusPhase = 0.0;
    chorusRate = sampleRate;
    tail = 0;
    for (auto& v : voices)
        v.active = false;

    if (highQualityRendering() && handle != nullptr)
        handle->waitReady (60000);
}

void SoundFontInstrument::configure (const ChannelDef& channel, double)
{
    const auto cleaned = cleanParams (channel.modelParams);
    std::copy (cleaned.begin(), cleaned.end(), exchange[(size_t) writeSlot].begin());
    const int previous = middleSlot.exchange (writeSlot | 4, std::memory_order_acq_rel);
    writeSlot = previous & 3;
    channelVoiceLimit.store (std::max (0, channel.maxPolyphony), std::memory_order_relaxed);
}

void SoundFontInstrument::setParameter (int index, float value01)
{
    if (index < 0 || index >= numParams)
        return;
    pendingValues[(size_t) index].store (value01, std::memory_order_relaxed);
    pendingMask.fetch_or ((std::uint64_t) 1 << index, std::memory_order_release);
}

std::unique_ptr<Instrument> createSoundFontInstrument (std::shared_ptr<FontHandle> handle)
{
    return std::make_unique<SoundFontInstrument> (std::move (handle));
}

int activeVoiceCount (Instrument& instrument)
{
    auto* sf = dynamic_cast<SoundFontInstrument*> (&instrument);
    return sf == nullptr ? -1 : sf->activeVoices();
}
} // namespace kelv::sf
