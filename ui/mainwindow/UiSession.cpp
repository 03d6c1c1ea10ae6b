#include "ui/mainwindow/UiSession.h"

#include "app/platform/Folders.h"
#include "app/platform/Text.h"

#include <juce_events/juce_events.h>

namespace kelv::uisession
{
juce::File markerFile() { return platform::settingsFile ("session-running.txt"); }

juce::Time readMarkerTime (const juce::File& marker)
{
    const auto text = platform::readTextFile (marker).trim();
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    const bool isNumber = digits.isNotEmpty() && digits.containsOnly ("0123456789");
    return juce::Time (isNumber ? text.getLargeIntValue() : 0);
}

Scheduler messageThreadScheduler()
{
    return [] (int delayMs, std::function<void()> call) { juce::Timer::callAfterDelay (delayMs, std::move (call)); };
}

std::unique_ptr<platform::NamedLock> start (juce::File& marker, Checks checks, const Scheduler& schedule, juce::int64 nowMs)
{
    auto lock = std::make_unique<platform::NamedLock> (lockName);
    if (! lock->tryEnter())
        return nullptr;

    marker = markerFile();
    if (marker.existsAsFile() && checks.previousSession)
    {
        const auto previousStart = readMarkerTime (marker);
        schedule (2500, [check = std::move (checks.previousSession), previousStart] { check (previousStart); });
    }

    // A marker that cannot be written only means the next start does not see an unclean end.
    if (marker.getParentDirectory().createDirectory())
        marker.replaceWithText (juce::String (nowMs), false, false, nullptr);

    if (checks.interruptedTakes)
        schedule (4000, std::move (checks.interruptedTakes));
    return lock;
}

void end (const std::unique_ptr<platform::NamedLock>& lock, const juce::File& marker)
{
    if (lock != nullptr && marker != juce::File())
        marker.deleteFile();
}
} // namespace kelv::uisession
