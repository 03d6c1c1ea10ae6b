#include "presets/natives/DrFactoryData.h"

#include "fx/EffectDescriptors.h"
#include "instruments/vuraduv/VurAduvData.h"
#include "io/drp/DrPathVariables.h"
#include "presets/natives/FactoryBanks.h"

#include <algorithm>

namespace kelv::natives
{
namespace
{
    char lowerAsciiChar (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

    /** Whether the end of the text equals the lower-case tail, ASCII case ignored. */
    bool tailMatchesNoCase (const std::string& text, size_t from, const std::string& lowerTail)
    {
        return text.size() - from == lowerTail.size()
               && std::equal (lowerTail.begin(), lowerTail.end(), text.begin() + (std::ptrdiff_t) from,
                              [] (char want, char have) { return want == lowerAsciiChar (have); });
    }

    /** Whether the last component of a path, after either separator, is the lower-case name. */
    bool fileNameIsNoCase (const std::string& path, const std::string& lowerName)
    {
        const auto slash = path.find_last_of ("/\\");
        return tailMatchesNoCase (path, slash == std::string::npos ? 0 : slash + 1, lowerName);
    }

    void addOnce (std::vector<std::string>& list, const std::string& path)
    {
        if (std::find (list.begin(), list.end(), path) == list.end())
            list.push_back (path);
    }
} // namespace

DrFolders foldersOf (const DrAccess& access)
{
    return { access.installFolder, access.installDataFolder, access.userDataFolder, access.homeFolder };
}

std::vector<std::string> presetCandidates (const std::string& name, bool generator, const DrAccess& access)
{
    std::vector<std::string> candidates;
    if (name.empty() || access.installDataFolder.empty())
        return candidates;
    const auto folders = foldersOf (access);
    const auto presetFolder = std::string ("%DoRodiveData%\\Patches\\Plugin presets\\") + (generator ? "Generators\\" : "Effects\\") + name;

    if (generator && access.listPresetFiles)
    {
        std::string target = name + ".drst";
        std::transform (target.begin(), target.end(), target.begin(), lowerAsciiChar);
        for (const auto& path : access.listPresetFiles (expandDrPathVariables ("%DoRodiveData%\\Patches\\Plugin database\\Generators", folders)))
            if (fileNameIsNoCase (path, target))
            {
                candidates.push_back (path);
                break;
            }
    }

    for (const char* file : { "Default.drst", "Default.dize", "Default\\Default.dize" })
    {
        const auto path = expandDrPathVariables (presetFolder + "\\" + file, folders);
        if (! path.empty() && access.fileExists && access.fileExists (path))
            addOnce (candidates, path);
    }

    if (access.listPresetFiles)
        for (const auto& path : access.listPresetFiles (expandDrPathVariables (presetFolder, folders)))
            if (endsWithNoCase (path, ".drst") || endsWithNoCase (path, ".dize") || endsWithNoCase (path, ".rursynth") || endsWithNoCase (path, ".mvn"))
                addOnce (candidates, path);
    return candidates;
}

std::string defaultPresetPath (const std::string& name, bool generator, const DrAccess& access)
{
    auto candidates = presetCandidates (name, generator, access);
    return candidates.empty() ? std::string() : std::move (candidates.front());
}

bool endsWithNoCase (const std::string& text, const std::string& lowerSuffix)
{
    return text.size() >= lowerSuffix.size() && tailMatchesNoCase (text, text.size() - lowerSuffix.size(), lowerSuffix);
}

std::string vurAduvEnginePath (const DrAccess& access)
{
    const auto path = expandDrPathVariables (vurAduvEngineDrPath, foldersOf (access));
    return ! path.empty() && access.fileExists && access.fileExists (path) && vurAduvDataAvailable (path) ? path : std::string();
}

bool NativeInstrumentInfo::isAvailable (const DrAccess& access) const
{
    if (kind == InstrumentKind::vuraduv)
        return ! vurAduvEnginePath (access).empty();
    if (needsDrData != 0 && ! banks::hasFactoryBank (kind))
        return ! defaultPresetPath (drPluginName, true, access).empty();
    return true;
}

bool NativeEffectInfo::isAvailable (const DrAccess& access) const
{
    return needsDrData == 0 || ! defaultPresetPath (drPluginName, false, access).empty();
}

std::string drPluginName (InstrumentKind kind)
{
    if (kind == InstrumentKind::midiOut)
        return "MIDI Out";
    const auto* row = findInstrument (kind);
    return row != nullptr ? row->drPluginName : std::string();
}

std::string instrumentDisplayName (const NativeInstrumentInfo& row)
{
    return std::string (row.displayName) + (row.beta ? " (beta)" : "");
}

std::string effectDisplayName (EffectKind kind)
{
    const auto* row = findEffect (kind);
    const char* name = describeNativeEffect (kind).name;
    return std::string (name != nullptr ? name : "") + (row != nullptr && row->beta ? " (beta)" : "");
}
} // namespace kelv::natives
