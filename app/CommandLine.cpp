#include "app/CommandLine.h"

#include "app/Version.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace kelv
{
namespace
{
    /** The number a whole argument spells, when it is a finite decimal number. */
    std::optional<double> numberIn (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        double value = 0.0;
        const auto* end = utf8.data() + utf8.size();
        const auto [rest, error] = std::from_chars (utf8.data(), end, value);
        if (utf8.empty() || error != std::errc() || rest != end || ! std::isfinite (value))
            return std::nullopt;
        return value;
    }
} // namespace

bool isRenderRate (double rate)
{
    for (const double offered : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
        if (rate == offered)
            return true;
    return false;
}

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
            auto refuse = [&request] (const juce::String& problem)
            {
                request.mode = CommandLineRequest::Mode::badArgument;
                request.problem = problem;
                return request;
            };
            for (++i; i < args.size(); ++i)
            {
                const auto& a = args[i];
                if (a == "--seconds" || a == "--rate")
                {
                    if (i + 1 >= args.size())
                        return refuse (a + " needs a value");
                    const auto text = args[++i].unquoted().trim();
                    const auto value = numberIn (text);
                    if (a == "--seconds")
                    {
                        if (! value || *value <= 0.0 || *value > maxRenderSeconds)
                            return refuse ("--seconds needs a number of seconds above 0 and at most "
                                           + juce::String (maxRenderSeconds, 0) + ", not \"" + text + "\"");
                        request.renderSeconds = *value;
                    }
                    else
                    {
                        if (! value || ! isRenderRate (*value))
                            return refuse ("--rate needs a whole number of Hz: 44100, 48000, 88200, 96000 or 192000, not \""
                                           + text + "\"");
                        request.renderRate = *value;
                    }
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
                else
                    return refuse ("--render takes one output file and one project, not also \"" + a.unquoted() + "\"");
            }
            if (request.renderOutput.isEmpty())
                return refuse ("--render needs the WAV file to write (or .flac, .mp3, .ogg)");
            return request;
        }
        if (arg == "--drextrashot")
        {
            CommandLineRequest shots;
            if (i + 1 >= args.size() || args[i + 1].unquoted().trim().isEmpty())
            {
                shots.mode = CommandLineRequest::Mode::badArgument;
                shots.problem = "--drextrashot needs the folder to write the pictures to";
                return shots;
            }
            shots.mode = CommandLineRequest::Mode::extraShots;
            shots.shotFolder = args[i + 1].unquoted();
            return shots;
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
           "                  render a project (.kelv or .drp) or a MIDI file (.mid),\n"
           "                  or the starter song when none is given, to the format\n"
           "                  the output name ends in (.wav, .flac, .mp3 or .ogg)\n"
           "                  without opening a window, then quit; HZ is 44100,\n"
           "                  48000, 88200, 96000 or 192000\n"
           "  --drextrashot FOLDER\n"
           "                  draw the editors of the extra effects into pictures in\n"
           "                  FOLDER with a report, then quit\n";
}

juce::String versionText()
{
    return juce::String ("Tavlen ") + kelvVersionString;
}
} // namespace kelv
