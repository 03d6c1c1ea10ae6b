#include "fx/classic4/RavizadCarrier.h"

#include "instruments/RenderState.h"
#include "instruments/ziveda/ZivedaEngine.h"
#include "instruments/ziveda/ZivedaState.h"

#include <algorithm>

namespace kelv::ravizad
{
ZivedaCarrier::ZivedaCarrier (std::shared_ptr<const ziveda::Patch> p, std::vector<std::int32_t> keys)
    : patch (std::move (p)), notes (std::move (keys)), player (std::make_unique<ziveda::Synth>())
{
}

ZivedaCarrier::~ZivedaCarrier() = default;

void ZivedaCarrier::prepare (double sampleRate)
{
    player->prepare (sampleRate, highQualityRendering(), chunk);
    player->setPatch (patch);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        ziveda::NoteEvent event;
        event.key = (float) notes[i];
        event.pitch = 0.0f;
        event.velocity = 0.78125f;
        event.gain = 1.0f;
        event.pan = 0.0f;
        event.flags = 0;
        event.serial = (std::int64_t) i + 1;
        player->startNote (event);
    }
    left.assign (chunk, 0.0f);
    right.assign (chunk, 0.0f);
    runs = 0;
}

void ZivedaCarrier::render (float* out, int frames) noexcept
{
    if (left.size() < (size_t) chunk)
    {
        std::fill (out, out + 2 * std::max (0, frames), 0.0f); // not prepared
        return;
    }
    for (int done = 0; done < frames;)
    {
        const int k = std::min (chunk, frames - done);
        std::fill (left.begin(), left.begin() + k, 0.0f);
        std::fill (right.begin(), right.begin() + k, 0.0f);
        player->render (left.data(), right.data(), k, 0.5f, 0.0f);
        ++runs;
        for (int i = 0; i < k; ++i)
        {
            out[2 * (done + i)] = left[(size_t) i];
            out[2 * (done + i) + 1] = right[(size_t) i];
        }
        done += k;
    }
}

void ZivedaCarrier::setTempo (double bpm) noexcept
{
    player->setTempo (bpm);
}

std::unique_ptr<ZivedaCarrier> createZivedaCarrier (const RavizadState& state, const std::vector<std::uint8_t>& carrierPatch)
{
    if (carrierPatch.empty() || state.carrierNotes.empty())
        return nullptr;
    std::shared_ptr<const ziveda::Patch> patch = ziveda::parsePatch (carrierPatch);
    if (patch == nullptr)
        return nullptr;
    return std::make_unique<ZivedaCarrier> (std::move (patch), state.carrierNotes);
}
} // namespace kelv::ravizad
