#include "instruments/MidiSyncIo.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
/** The report line that starts with prefix, or empty. */
juce::String lineStarting (const juce::StringArray& lines, const juce::String& prefix)
{
    for (const auto& l : lines)
        if (l.startsWith (prefix))
            return l;
    return {};
}

/** The number after "key=" in a report line. */
double field (const juce::String& line, const juce::String& key)
{
    const int at = line.indexOf (key + "=");
    return at < 0 ? std::nan ("") : line.substring (at + key.length() + 1).upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
}
} // namespace

TEST (MidiSyncSelfTest, WithoutDevicesTheLoopBackFollowsEveryTempoAndTheSenderTimesADryRun)
{
    const auto report = MidiSyncIo::selfTest ({}, {});
    ASSERT_TRUE (report.endsWith ("\n"));
    juce::StringArray lines;
    lines.addLines (report);
    lines.removeEmptyStrings();

    // The three tempos in order, each received within a hundredth of a beat a minute and
    // placed within two ticks (a clock is 40) of what was generated.
    int loopBacks = 0;
    const double tempos[] = { 90.0, 120.0, 174.0 };
    for (const auto& l : lines)
    {
        if (! l.startsWith ("loopback bpm="))
            continue;
        ASSERT_LT (loopBacks, 3) << report;
        const double bpm = tempos[loopBacks++];
        SCOPED_TRACE (l);
        EXPECT_DOUBLE_EQ (field (l, "bpm"), bpm);
        EXPECT_NEAR (field (l, "received"), bpm, 0.01);
        EXPECT_NEAR (field (l, "error"), field (l, "received") - bpm, 0.0011);
        EXPECT_LT (std::abs (field (l, "ticks")), 2.0);
        EXPECT_TRUE (l.endsWith (" running=1"));
    }
    EXPECT_EQ (loopBacks, 3) << report;

    EXPECT_TRUE (lines.contains ("transport notes off: bursts=1 (expected 1)")) << report;
    EXPECT_TRUE (lines.contains ("output=(dry run, timed without a device) opened=1")) << report;

    // 937 blocks at 120 BPM are 240 clocks and a Start. The sender thread runs at wall-clock
    // pace, so on a busy machine it may not have sent them all when the reading is taken.
    const auto sender = lineStarting (lines, "sender: sent=");
    ASSERT_TRUE (sender.endsWith (" (5 s)")) << report;
    EXPECT_GT (field (sender, "sent"), 0.0) << sender;
    EXPECT_LE (field (sender, "sent"), 243.0) << sender;
    EXPECT_EQ (field (sender, "dropped"), 0.0) << sender;
    EXPECT_TRUE (lineStarting (lines, "sender late ms: p50=").isNotEmpty()) << report;
    EXPECT_TRUE (lineStarting (lines, "audio thread per block: mean us=").isNotEmpty()) << report;
    EXPECT_TRUE (lineStarting (lines, "input=").isEmpty()) << report;
}

TEST (MidiSyncSelfTest, MissingOutputSkipsTheTimingAndAMissingInputBreaksTheLoop)
{
    const auto report = MidiSyncIo::selfTest ("No Such Output", "No Such Input");
    juce::StringArray lines;
    lines.addLines (report);
    lines.removeEmptyStrings();

    EXPECT_TRUE (lines.contains ("output=No Such Output opened=0")) << report;
    EXPECT_TRUE (lineStarting (lines, "sender").isEmpty()) << report;
    EXPECT_TRUE (lineStarting (lines, "audio thread").isEmpty()) << report;
    EXPECT_TRUE (lines.contains ("input=No Such Input not found")) << report;
    EXPECT_EQ (lines[lines.size() - 1], "input=No Such Input not found") << report;
    // The engine-free stages still ran.
    EXPECT_TRUE (lines.contains ("transport notes off: bursts=1 (expected 1)")) << report;
    EXPECT_TRUE (lineStarting (lines, "loopback bpm=174").isNotEmpty()) << report;
}
