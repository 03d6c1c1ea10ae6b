#pragma once

#include "app/platform/NamedLock.h"

#include <functional>
#include <memory>

namespace kelv::uisession
{
/** The lock that makes one process the owner of the interactive session marker. */
inline constexpr const char* lockName = "Tavlen-ui-session";

/** "session-running.txt" in the settings folder: the start time of the running session. */
juce::File markerFile();

/** The start time an old marker holds; 1970 when it holds no number. */
juce::Time readMarkerTime (const juce::File& marker);

/** Runs a call later on the message thread. */
using Scheduler = std::function<void (int delayMs, std::function<void()>)>;
Scheduler messageThreadScheduler();

/** What the session start hands to its two delayed checks. */
struct Checks
{
    std::function<void (juce::Time)> previousSession; // after 2.5 s, when an old marker was found
    std::function<void()> interruptedTakes;           // after 4 s
};

/** Takes the lock and, when this process gets it, notices an old marker, writes a new one with
    the current time and schedules the checks. Returns the held lock, or null for a second
    instance, which touches nothing. `marker` is set only when the lock is held. */
std::unique_ptr<platform::NamedLock> start (juce::File& marker, Checks checks, const Scheduler& schedule,
                                            juce::int64 nowMs);

/** Deletes the marker when this process owns the session. */
void end (const std::unique_ptr<platform::NamedLock>& lock, const juce::File& marker);
} // namespace kelv::uisession
