#include "services/DoRodiveDetection.h"

#include "app/platform/Registry.h"

#include <cstdlib>

namespace kelv
{
namespace
{
juce::String environment (const char* name)
{
    const char* v = std::getenv (name);
    return v != nullptr ? juce::String::fromUTF8 (v) : juce::String();
}

/** An absolute path that names an existing folder, else the empty file. */
juce::File existingFolder (const juce::String& path)
{
    const auto p = path.trim();
    if (p.isEmpty() || ! juce::File::isAbsolutePath (p))
        return {};
    const juce::File f (p);
    return f.isDirectory() ? f : juce::File();
}

/** A registry value, first under HKEY_CURRENT_USER, then under HKEY_LOCAL_MACHINE; trimmed. */
juce::String readRegistryText (const juce::String& keyAndValue)
{
    const auto key = keyAndValue.upToLastOccurrenceOf ("\\", false, false);
    const auto value = keyAndValue.fromLastOccurrenceOf ("\\", false, false);
    for (const char* root : { "HKEY_CURRENT_USER\\", "HKEY_LOCAL_MACHINE\\" })
        if (auto v = platform::registry::getValue (juce::String (root) + key, value); v && v->trim().isNotEmpty())
            return v->trim();
    return {};
}

bool hasData (const juce::File& f) { return f != juce::File() && f.getChildFile ("Data").isDirectory(); }
} // namespace

DoRodivePaths detectDoRodive()
{
    DoRodivePaths result;
    const auto off = environment ("KELV_NO_DR").trim();
    if (off.isNotEmpty() && off != "0")
        return result;

    auto install = existingFolder (environment ("KELV_DR_INSTALL"));
    if (! hasData (install))
        install = existingFolder (readRegistryText ("Software\\Dovira\\Shared\\Paths\\Install path"));
    if (! hasData (install))
    {
        install = juce::File();
        const auto programs = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Dovira");
        for (const auto& f : programs.findChildFiles (juce::File::findDirectories, false, "DO Rodive*"))
            if (hasData (f) && f.getFileName().compare (install.getFileName()) > 0)
                install = f;
    }
    result.installFolder = install;

    auto userdata = existingFolder (environment ("KELV_DR_USER_DATA"));
    if (! userdata.isDirectory())
    {
        const auto shared = existingFolder (readRegistryText ("Software\\Dovira\\Shared\\Paths\\Shared data"));
        if (shared != juce::File() && shared.getChildFile ("DO Rodive").isDirectory())
            userdata = shared.getChildFile ("DO Rodive");
    }
    if (! userdata.isDirectory())
    {
        const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Dovira").getChildFile ("DO Rodive");
        if (docs.isDirectory())
            userdata = docs;
    }
    result.userDataFolder = userdata;

    for (const char* key : { "Software\\Dovira\\Shared\\Paths\\VST plugins", "Software\\Dovira\\Shared\\Plugins\\DO Rodive\\VstDir64",
                             "Software\\Dovira\\Shared\\Plugins\\DO Rodive\\VstDir" })
    {
        juce::StringArray tokens;
        tokens.addTokens (readRegistryText (key), ";", "\"");
        for (auto t : tokens)
        {
            const auto f = existingFolder (t.trim().unquoted());
            if (f != juce::File() && ! result.pluginFolders.contains (f.getFullPathName(), true))
                result.pluginFolders.add (f.getFullPathName());
        }
    }
    return result;
}
} // namespace kelv
