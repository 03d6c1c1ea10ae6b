#pragma once

/** The UI options the channel deck reads while it paints and edits ("rackPlayheadColumn",
    "rackStepsChannelColour", "muteRemovedSteps"); the main window's options file sets them. */
namespace kelv::rackoptions
{
bool playheadColumn();
bool stepsChannelColour();
bool muteRemovedSteps();

void setPlayheadColumn (bool on);
void setStepsChannelColour (bool on);
void setMuteRemovedSteps (bool on);
} // namespace kelv::rackoptions
