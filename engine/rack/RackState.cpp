#include "engine/rack/RackState.h"
#include "engine/rack/ChannelEcho.h"

#include "fx/Effect.h"
#include "instruments/Instrument.h"
#include "model/Arpeggiator.h"

#include <algorithm>

namespace kelv
{
void RackState::prepareLiveObjects (const RackState& rack, double sampleRate) noexcept
{
    for (const auto& inst : rack.instruments)
        if (inst != nullptr)
            inst->prepare (sampleRate);
    for (const auto& list : rack.effects)
        for (const auto& fx : list)
            if (fx != nullptr)
                fx->prepare (sampleRate);
}

LiveLevels::LiveLevels (const Song& song)
    : insertVolume (song.mixer.size(), 0.0f),
      insertPan (song.mixer.size(), 0.0f),
      insertStereo (song.mixer.size(), 0.0f),
      channelVolume (song.channels.size(), 0.0f),
      channelPan (song.channels.size(), 0.0f)
{
    applyLive (song);
}

bool LiveLevels::canApplyLive (const Song& song) const noexcept
{
    return song.mixer.size() == insertVolume.size() && song.channels.size() == channelVolume.size();
}

void LiveLevels::applyLive (const Song& song) noexcept
{
    if (! canApplyLive (song))
        return;
    for (size_t i = 0; i < song.mixer.size(); ++i)
    {
        insertVolume[i] = song.mixer[i].volume;
        insertPan[i] = song.mixer[i].pan;
        insertStereo[i] = song.mixer[i].stereo;
    }
    for (size_t i = 0; i < song.channels.size(); ++i)
    {
        channelVolume[i] = song.channels[i].volume;
        channelPan[i] = song.channels[i].pan;
    }
}

RackState::~RackState()
{
    // Members go in reverse order of declaration; the song copy last.
}

int RackState::channelCount() const noexcept
{
    return (int) std::min ({ song.channels.size(), instruments.size(), (size_t) 1024 });
}
} // namespace kelv
