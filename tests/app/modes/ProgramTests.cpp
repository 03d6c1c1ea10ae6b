#include "tests/support/DrpFixture.h"
#include "tests/support/SoundingSong.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

namespace kelv
{
namespace
{
    struct Run
    {
        int exitCode = -1;
        juce::String output; // standard output and error together
    };

    /** Runs the program with the arguments and waits for it to end. */
    Run runProgram (const juce::StringArray& arguments)
    {
        juce::StringArray line { KELV_PROGRAM_PATH };
        line.addArray (arguments);
        juce::ChildProcess process;
        Run run;
        if (! process.start (line, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (120000);
        run.exitCode = (int) process.getExitCode();
        return run;
    }

    /** A MIDI file of one track holding one note of a beat at 100 BPM, and its name. */
    void writeMidiFile (const juce::File& file)
    {
        const juce::uint8 bytes[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                      'M', 'T', 'r', 'k', 0, 0, 0, 27,
                                      0x00, 0xff, 0x51, 0x03, 0x09, 0x27, 0xc0,
                                      0x00, 0xff, 0x03, 0x04, 'L', 'e', 'a', 'd',
                                      0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0,
                                      0x00, 0xff, 0x2f, 0x00 };
        file.replaceWithData (bytes, sizeof (bytes));
    }
} // namespace

TEST (Program, unusableArgumentsStopWithStatusTwoAndSayWhy)
{
    test::TempFolder temp ("program-arguments");
    const auto out = temp["out.wav"].getFullPathName();
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "--render", out, "--rate", "nan" }, "--rate needs a whole number of Hz" },
        { { "--render", out, "--seconds", "nan" }, "--seconds needs a number of seconds" },
        { { "--render", out, "--seconds", "-5" }, "not \"-5\"" },
        { { "--render", out, "--seconds", "abc" }, "not \"abc\"" },
        { { "--render", out, temp["a.kelv"].getFullPathName(), "stray" }, "not also \"stray\"" },
        { { "--render" }, "--render needs the WAV file to write" },
        { { "--frobnicate" }, "unknown option --frobnicate" },
    };
    for (const auto& [arguments, message] : cases)
    {
        const auto run = runProgram (arguments);
        const auto line = arguments.joinIntoString (" ");
        EXPECT_EQ (run.exitCode, 2) << line << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (message)) << line << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("Usage: Tavlen")) << line;
        EXPECT_FALSE (temp["out.wav"].exists()) << line;
    }
}

TEST (Program, rendersWhatItCanOpenAndNamesWhatItCannot)
{
    test::TempFolder temp ("program-projects");
    writeMidiFile (temp["tune.mid"]);
    test::DrpFile drp;
    drp.tempo = 97.0;
    drp.channels.push_back ({ .number = 0, .type = 0, .name = "Kick" });
    ASSERT_TRUE (test::writeDrpFile (temp["song.drp"].getFullPathName().toStdString(), drp));
    ASSERT_TRUE (temp["folder.kelv"].createDirectory());
    test::writeTone (temp["take.wav"], 440.0, 0.1);
    ASSERT_TRUE (temp["notes.txt"].replaceWithText ("{}"));

    struct Case
    {
        const char* project;
        int exitCode;
        juce::String message;
    };
    const Case cases[] = {
        { "tune.mid", 0, "rendered 1.00 s" },
        { "song.drp", 0, "rendered 1.00 s" },
        { "take.wav", 1, temp["take.wav"].getFullPathName() + " is not a project" },
        { "notes.txt", 1, temp["notes.txt"].getFullPathName() + " is not a project" },
        { "folder.kelv", 1, temp["folder.kelv"].getFullPathName() + " is a folder" },
        { "absent.mid", 1, "could not find " + temp["absent.mid"].getFullPathName() },
    };
    for (const auto& c : cases)
    {
        const auto out = temp[juce::String (c.project) + ".out.wav"];
        const auto run = runProgram ({ "--render", out.getFullPathName(), temp[c.project].getFullPathName(), "--seconds", "1" });
        EXPECT_EQ (run.exitCode, c.exitCode) << c.project << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << c.project << "\n" << run.output;
        EXPECT_FALSE (run.output.contains ("JSON")) << c.project << "\n" << run.output;
        EXPECT_EQ (out.existsAsFile(), c.exitCode == 0) << c.project;
    }
}
} // namespace kelv

namespace kelv
{
TEST (Program, rendersEachFormatItsOutputNameAsksForAndRefusesWhatItCannotWrite)
{
    test::TempFolder temp ("program-formats");
    for (const char* name : { "song.flac", "song.mp3", "song.ogg", "SONG.WAV" })
    {
        const auto out = temp[name];
        const auto run = runProgram ({ "--render", out.getFullPathName(), "--seconds", "1" });
        EXPECT_EQ (run.exitCode, 0) << name << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("rendered 1.00 s")) << run.output;
        EXPECT_FALSE (run.output.contains ("Rendering")) << "no progress when the output is not a terminal";
        juce::MemoryBlock bytes;
        ASSERT_TRUE (out.loadFileAsData (bytes)) << name;
        const juce::String head = juce::String::fromUTF8 ((const char*) bytes.getData(), 4);
        const auto expected = juce::String (name).endsWithIgnoreCase ("flac") ? "fLaC"
                              : juce::String (name).endsWithIgnoreCase ("ogg") ? "OggS"
                              : juce::String (name).endsWithIgnoreCase ("wav") ? "RIFF"
                                                                               : "";
        if (*expected != 0)
            EXPECT_EQ (head, expected) << name;
        else
            EXPECT_GT (bytes.getSize(), 1000u) << name;
    }

    const auto blocker = temp["not-a-folder"];
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    const std::pair<juce::File, const char*> refused[] = {
        { temp["song.aiff"], "must end in .wav, .flac, .mp3 or .ogg" },
        { temp["song"], "must end in .wav, .flac, .mp3 or .ogg" },
        { blocker.getChildFile ("song.wav"), "could not create" },
        { temp["folder.wav"], "is a folder" },
    };
    temp["folder.wav"].createDirectory();
    for (const auto& [out, message] : refused)
    {
        const auto run = runProgram ({ "--render", out.getFullPathName(), "--seconds", "1" });
        EXPECT_EQ (run.exitCode, 1) << out.getFullPathName() << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (message)) << run.output;
        EXPECT_FALSE (out.existsAsFile()) << out.getFullPathName();
    }
    EXPECT_EQ (blocker.loadFileAsString(), "a file where a folder should be");
}
} // namespace kelv
