#pragma once

#include "model/Song.h"

namespace kelv::drbasic
{
/** The Send effect's target (parameter 3) is held on a scale of 500 inserts; files may hold it
    against a span of n inserts instead. x is returned unchanged when n <= 0 or n == 500. */
float sendTargetToSpan (float x, int n) noexcept;
/** The reverse of sendTargetToSpan. */
float sendTargetFromSpan (float x, int n) noexcept;

/** 500 when any value names insert 128 or above (round(clamp(v) * 500)), else 127 (also for none). */
int sendSpanForValues (const std::vector<float>& values) noexcept;

/** The Send slot that an automation target addresses (parameter 3 of a kind-84 slot), or null. */
const EffectSlot* sendSlotForTarget (const Song& song, const AutomationTarget& t);

/** True when t is parameter 3 of an existing effect slot of kind 84 (Send). */
bool isSendTargetParam (const Song& song, const AutomationTarget& t);

/** 127 unless a value aimed at the slot's target (the parameter, its A/B other value, automation
    points, pattern event points) reaches insert 128 or above, then 500. 127 for a slot that is
    missing or not a Send. */
int sendSpanFor (const Song& song, int insert, int slot);
} // namespace kelv::drbasic
