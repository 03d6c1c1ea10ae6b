#include "ui/mainwindow/UiTrace.h"

#include "app/platform/Folders.h"

#include <map>
#include <mutex>
#include <string>

namespace kelv::uitrace
{
namespace
{
std::mutex lock;
std::map<std::string, double>& longest()
{
    static std::map<std::string, double> table;
    return table;
}
} // namespace

bool enabled()
{
    static const bool on = juce::SystemStats::getEnvironmentVariable ("KELV_TRACE_UI", {}).isNotEmpty();
    return on;
}

Scope::Scope (const char* scopeName) : name (scopeName)
{
    if (enabled())
        start = juce::Time::getMillisecondCounterHiRes();
}

Scope::~Scope()
{
    if (! enabled())
        return;
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    std::lock_guard<std::mutex> guard (lock);
    auto& slot = longest()[name];
    slot = juce::jmax (slot, elapsed);
}

double longestMs (const char* name)
{
    std::lock_guard<std::mutex> guard (lock);
    const auto found = longest().find (name);
    return found != longest().end() ? found->second : 0.0;
}

Monitor::Monitor() : juce::Thread ("KELV ui trace") {}

Monitor::~Monitor()
{
    stopThread (2000);
}

void Monitor::start (std::function<juce::String()> describeState)
{
    if (! enabled() || isThreadRunning())
        return;
    describe = std::move (describeState);
    startThread();
}

void Monitor::run()
{
    const auto log = platform::settingsFile ("ui.log");
    while (! threadShouldExit())
    {
        if (describe)
            log.appendText (juce::Time::getCurrentTime().toISO8601 (true) + " " + describe() + "\n");
        wait (1000);
    }
}
} // namespace kelv::uitrace
