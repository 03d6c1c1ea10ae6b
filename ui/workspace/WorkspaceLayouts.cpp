// The workspace layout as text, and the named layouts kept in the layouts folder.
#include "ui/workspace/Workspace.h"

#include "app/platform/Folders.h"
#include "app/platform/Text.h"

namespace kelv
{
namespace
{
const char* const layoutHeader = "kelv-layout 1";
} // namespace

juce::File layoutsFolder() { return platform::settingsFile ("layouts"); }

juce::String Workspace::layoutText() const
{
    juce::StringArray lines { layoutHeader };
    for (int p = 0; p < workspace::panelCount; ++p)
        lines.add ("panel " + juce::String (p) + " " + juce::String ((int) state[(size_t) p].visible) + " "
                   + juce::String ((int) state[(size_t) p].maximised));
    return lines.joinIntoString ("\n") + "\n";
}

bool Workspace::restoreLayout (const juce::String& text)
{
    auto lines = juce::StringArray::fromLines (text);
    lines.trim();
    lines.removeEmptyStrings();
    if (lines.isEmpty() || lines[0] != layoutHeader)
        return false;
    auto restored = state;
    for (int i = 1; i < lines.size(); ++i)
    {
        auto words = juce::StringArray::fromTokens (lines[i], " ", "");
        words.removeEmptyStrings();
        if (words.size() != 4 || words[0] != "panel" || ! words[1].containsOnly ("0123456789")
            || ! words[2].containsOnly ("01") || ! words[3].containsOnly ("01"))
            return false;
        const int panel = words[1].getIntValue();
        if (panel < 0 || panel >= workspace::panelCount)
            return false;
        restored[(size_t) panel] = { words[2] == "1", words[3] == "1" };
    }
    state = restored;
    layoutPanels();
    return true;
}

bool Workspace::saveNamedLayout (const juce::String& name)
{
    const auto fileName = juce::File::createLegalFileName (name.removeCharacters ("\"#@,;:<>*^|?\\/")).substring (0, 128);
    if (fileName.trim().isEmpty())
        return false;
    const auto folder = layoutsFolder();
    if (! folder.createDirectory())
        return false;
    return folder.getChildFile (fileName + ".txt").replaceWithText (layoutText(), false, false, "\r\n");
}

bool Workspace::loadLayoutFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
    return restoreLayout (platform::readTextFile (file));
}
} // namespace kelv
