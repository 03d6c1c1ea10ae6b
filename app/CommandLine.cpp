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
        {
            CommandLineRequest help;
            help.mode = CommandLineRequest::Mode::showHelp;
            return help;
        }
        if (arg == "--version")
        {
            CommandLineRequest version;
            version.mode = CommandLineRequest::Mode::showVersion;
            return version;
        }
        if (arg == "--render")
        {
            request.mode = CommandLineRequest::Mode::render;
            for (++i; i < args.size(); ++i)
            {
                const auto& a = args[i];
                if ((a == "--seconds" || a == "--rate") && i + 1 < args.size())
                {
                    (a == "--seconds" ? request.renderSeconds : request.renderRate) = args[++i].getDoubleValue();
                    continue;
                }
                if (a.startsWith ("--"))
                {
                    request.mode = CommandLineRequest::Mode::unknownOption;
                    request.unknown = a;
                    return request;
                }
                if (request.renderOutput.isEmpty())
                    request.renderOutput = a.unquoted();
                else if (request.renderProject.isEmpty())
                    request.renderProject = a.unquoted();
            }
            return request;
        }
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
           "  --lang CODE     use the interface language CODE\n"
           "  --render OUT.wav [PROJECT] [--seconds N] [--rate HZ]\n"
           "                  render a project (the starter song when none is given)\n"
           "                  to a WAV file without opening a window, then quit\n";
}

juce::String versionText()
{
    return juce::String ("Tavlen ") + kelvVersionString;
}
} // namespace kelv
