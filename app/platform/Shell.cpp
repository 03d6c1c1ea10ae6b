#include "app/platform/Shell.h"

#include "app/platform/Folders.h"

namespace kelv::platform
{
bool relaunch()
{
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    if (! executable.existsAsFile())
        return false;
    // Started directly, never through a shell, so nothing in the path is interpreted.
    return executable.startAsProcess();
}

bool supportsDesktopEntry()
{
#if JUCE_LINUX
    return true;
#else
    return false;
#endif
}

juce::File desktopEntryFile()
{
    const auto profile = profileOverride();
    if (profile != juce::File())
        return profile.getChildFile ("applications").getChildFile ("tavlen.desktop");
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = dataHome.startsWithChar ('/') ? juce::File (dataHome)
                                                    : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                          .getChildFile (".local/share");
    return base.getChildFile ("applications").getChildFile ("tavlen.desktop");
}

bool desktopEntryInstalled()
{
    return desktopEntryFile().existsAsFile();
}

juce::String desktopEntryText (const juce::File& executable)
{
    // Exec quoting: inside double quotes, backslash, quote, backquote and dollar are escaped;
    // a percent sign is doubled because the launcher expands field codes.
    juce::String quoted;
    // The string escape then doubles every backslash of the quoting, so a quote becomes \\" and
    // a backslash four backslashes.
    for (auto c : executable.getFullPathName())
    {
        if (c == '\n' || c == '\r')
            continue;
        if (c == '\\')
            quoted << "\\\\\\\\";
        else if (c == '"' || c == '`' || c == '$')
            quoted << "\\\\" << juce::String::charToString (c);
        else if (c == '%')
            quoted << "%%";
        else
            quoted << juce::String::charToString (c);
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tavlen\n"
           "Comment=Pattern-based digital audio workstation\n"
           "Exec=\"" + quoted + "\" %F\n"
           "Terminal=false\n"
           "Categories=AudioVideo;Audio;Music;\n";
}

bool setDesktopEntryInstalled (bool installed)
{
    const auto file = desktopEntryFile();
    if (! installed)
        return ! file.exists() || file.deleteFile();
    if (! file.getParentDirectory().createDirectory())
        return false;
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    return file.replaceWithText (desktopEntryText (executable), false, false, "\n");
}
} // namespace kelv::platform

namespace kelv::platform
{
const char* exceptionName (juce::uint32 code)
{
    switch (code)
    {
        case 0xC0000005u: return "access violation";
        case 0xC00000FDu: return "stack overflow";
        case 0xC000001Du: return "illegal instruction";
        case 0xC0000094u: return "integer division by zero";
        case 0xC0000095u: return "integer overflow";
        case 0xC000008Eu: return "floating-point division by zero";
        case 0xC0000096u: return "privileged instruction";
        case 0xC0000006u: return "in-page error";
        case 0xC000008Cu: return "array bounds exceeded";
        case 0x80000003u: return "breakpoint";
        default: return "exception";
    }
}
} // namespace kelv::platform
