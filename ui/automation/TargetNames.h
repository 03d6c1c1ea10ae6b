#pragma once

#include "model/AutomationTarget.h"

#include <string>

namespace kelv
{
struct Song;

/** A readable name of an automation target in a song ("Kick volume", "Insert 3 pan", "Tempo"). */
std::string describeAutomationTarget (const Song& song, const AutomationTarget& target);
} // namespace kelv
