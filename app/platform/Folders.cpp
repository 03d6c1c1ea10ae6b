#include "app/platform/Folders.h"

#include <cstdlib>

namespace kelv::platform
{
juce::File profileOverride()
{
    static const juce::File folder = [] {
        const char* value = std::getenv ("KELV_PROFILE_DIR");
        if (value == nullptr || *value == 0)
            return juce::File();
        const auto path = juce::String::fromUTF8 (value);
        if (! juce::File::isAbsolutePath (path))
            return juce::File::getCurrentWorkingDirectory().getChildFile (path);
        return juce::File (path);
    }();
    static const bool created = folder == juce::File() || folder.createDirectory().wasOk();
    juce::ignoreUnused (created);
    return folder;
}

juce::File settingsFolder()
{
    const auto profile = profileOverride();
    if (profile != juce::File())
        return profile;
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Tavlen");
}

juce::File settingsFile (juce::StringRef name)
{
    return settingsFolder().getChildFile (juce::String (name));
}

juce::File documentsFolder()
{
    const auto profile = profileOverride();
    if (profile != juce::File())
        return profile.getChildFile ("Documents");
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File musicFolder()
{
    const auto profile = profileOverride();
    if (profile != juce::File())
        return profile.getChildFile ("Music");
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory);
}

juce::File cacheFile (juce::StringRef name)
{
    const auto profile = profileOverride();
    if (profile != juce::File())
        return profile.getChildFile ("cache").getChildFile (juce::String (name));
    return settingsFile (name);
}

juce::File toFile (const std::string& utf8Path)
{
    const auto path = juce::String::fromUTF8 (utf8Path.data(), (int) utf8Path.size());
    if (path.isEmpty())
        return {};
    if (! juce::File::isAbsolutePath (path))
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    return juce::File (path);
}
} // namespace kelv::platform

namespace kelv
{
juce::File dataFolder()
{
    return platform::settingsFolder();
}
} // namespace kelv
