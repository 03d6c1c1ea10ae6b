#include "app/platform/TestMode.h"

#include "app/platform/Folders.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace kelv::platform
{
namespace
{
    std::atomic<bool> commandLineTestMode { false };

    bool environmentSaysTestMode()
    {
        const char* value = std::getenv ("KELV_TEST_MODE");
        if (value == nullptr)
            return false;
        const auto text = juce::String (value).trim().toLowerCase();
        return text == "1" || text == "true" || text == "yes" || text == "on";
    }
} // namespace

bool isTestMode()
{
    static const bool fromEnvironment = environmentSaysTestMode();
    return fromEnvironment || commandLineTestMode.load();
}

void enterCommandLineTestMode()
{
    commandLineTestMode = true;
}

void logTestModeSkip (const juce::String& what)
{
    static std::mutex logMutex;
    std::lock_guard<std::mutex> lock (logMutex);
    const auto file = settingsFile ("test-mode.log");
    file.getParentDirectory().createDirectory();
    const auto line = juce::Time::getCurrentTime().toISO8601 (true) + " | skipped: " + what + "\r\n";
    file.appendText (line, false, false, nullptr);
}
} // namespace kelv::platform
