#include "plugins/SandboxSettings.h"

#include "app/platform/Folders.h"
#include "app/platform/Text.h"

namespace kelv
{
namespace
{
juce::File sandboxFile() { return platform::settingsFile ("sandbox.txt"); }
juce::File separateProcessFile() { return platform::settingsFile ("separate-process.txt"); }
} // namespace

bool sandboxEnabled() { return platform::readTextFile (sandboxFile()).trim() == "1"; }

void setSandboxEnabled (bool on)
{
    const auto file = sandboxFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (on ? "1" : "0", false, false, nullptr);
}

juce::StringArray separateProcessList()
{
    auto names = juce::StringArray::fromLines (platform::readTextFile (separateProcessFile()));
    names.trim();
    names.removeEmptyStrings();
    return names;
}

bool runsInSeparateProcess (const juce::String& pluginName)
{
    const auto name = pluginName.trim();
    return name.isNotEmpty() && separateProcessList().contains (name, true);
}

void setRunsInSeparateProcess (const juce::String& pluginName, bool on)
{
    const auto name = pluginName.trim();
    if (name.isEmpty())
        return;
    auto names = separateProcessList();
    names.removeString (name, true);
    if (on)
        names.add (name);
    const auto file = separateProcessFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText (names.isEmpty() ? juce::String() : names.joinIntoString ("\n") + "\n", false, false, "\r\n");
}
} // namespace kelv
