#pragma once

#include <juce_core/juce_core.h>

namespace kelv::test
{
/** Whether the programs that drive the real program under a virtual display are installed. */
inline bool screenToolsPresent()
{
    for (const char* tool : { "xvfb-run", "xwd", "xdotool", "convert" })
    {
        bool found = false;
        for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", ""))
            found = found || juce::File (dir).getChildFile (tool).existsAsFile();
        if (! found)
            return false;
    }
    return true;
}
} // namespace kelv::test
