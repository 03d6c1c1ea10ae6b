#include "app/CommandLine.h"

#include "app/Version.h"

namespace kelv
{
CommandLineRequest parseCommandLine (const juce::StringArray& args)
{
    CommandLineRequest request;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        if (arg == "--help" || arg == "-h")
            return { CommandLineRequest::Mode::showHelp, {}, {}, {} };
        if (arg == "--version")
            return { CommandLineRequest::Mode::showVersion, {}, {}, {} };
        if (arg == "--lang")
        {
            if (i + 1 < args.size())
                request.language = args[++i];
            continue;
        }
        if (arg.startsWith ("--"))
        {
            request.mode = CommandLineRequest::Mode::unknownOption;
            request.unknown = arg;
            return request;
        }
        if (request.fileToOpen.isEmpty())
            request.fileToOpen = arg.unquoted();
    }
    return request;
}

juce::String helpText()
{
    return "Usage: Tavlen [options] [project file]\n"
           "\n"
           "Options:\n"
           "  --help          show this text and quit\n"
           "  --version       show the program version and quit\n"
           "  --lang CODE     use the interface language CODE\n";
}

juce::String versionText()
{
    return juce::String ("Tavlen ") + kelvVersionString;
}
} // namespace kelv
