#include "ui/channeldeck/RackOptions.h"

#include "ui/mainwindow/UiOptions.h"

// The values live with the other interface options, so the options file reads and writes them.
namespace kelv::rackoptions
{
bool playheadColumn() { return viewOptions().rackPlayheadColumn.load(); }
bool stepsChannelColour() { return viewOptions().rackStepsChannelColour.load(); }
bool muteRemovedSteps() { return viewOptions().muteRemovedSteps.load(); }

void setPlayheadColumn (bool on) { viewOptions().rackPlayheadColumn = on; }
void setStepsChannelColour (bool on) { viewOptions().rackStepsChannelColour = on; }
void setMuteRemovedSteps (bool on) { viewOptions().muteRemovedSteps = on; }
} // namespace kelv::rackoptions
