#include "ui/channeldeck/RackOptions.h"

#include <atomic>

namespace kelv::rackoptions
{
namespace
{
std::atomic<bool> playhead { true }, channelColour { true }, muteRemoved { false };
}

bool playheadColumn() { return playhead.load(); }
bool stepsChannelColour() { return channelColour.load(); }
bool muteRemovedSteps() { return muteRemoved.load(); }

void setPlayheadColumn (bool on) { playhead = on; }
void setStepsChannelColour (bool on) { channelColour = on; }
void setMuteRemovedSteps (bool on) { muteRemoved = on; }
} // namespace kelv::rackoptions
