// Publication reports its rack build and sample loading to the load tracker.
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "engine/rack/LoadTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kelv;

namespace
{
const LoadPhase* findPhase (const std::vector<LoadPhase>& phases, const std::string& name)
{
    auto it = std::find_if (phases.begin(), phases.end(), [&] (const LoadPhase& p) { return p.name == name; });
    return it != phases.end() ? &*it : nullptr;
}
} // namespace

TEST (PublicationLoadTracking, BuildAndSamplesCountInTheTrackedLoad)
{
    AudioEngine engine (false);
    LoadTracker::start ("test load");
    engine.edit ([] (Song& s)
                 {
                     for (const char* path : { "/no/such/kick.wav", "/no/such/snare.wav" })
                     {
                         ChannelDef c;
                         c.instrument = 5;
                         c.sample = path;
                         s.channels.push_back (c);
                     }
                 },
                 false);
    const auto phases = LoadTracker::phases();
    LoadTracker::finish();

    const auto* build = findPhase (phases, "rack_build");
    ASSERT_NE (build, nullptr);
    EXPECT_EQ (build->count, 1) << "one phase per publication";
    const auto* samples = findPhase (phases, "rack_samples");
    ASSERT_NE (samples, nullptr);
    EXPECT_GE (samples->count, 2) << "each sample the build asks for is timed";
    EXPECT_GE (build->ms, samples->ms);
    EXPECT_EQ (LoadTracker::operation(), "test load") << "a tracked load keeps its own name";
}

TEST (PublicationLoadTracking, EditTraceWritesTheBuildReport)
{
    // Whether edits are traced is read once per process, so the traced publication runs in a
    // fresh process of its own; it shares this process's profile folder.
    // Nothing may publish before the death statement: the child runs this body up to there.
    const auto log = platform::settingsFile ("edits.log");
    log.deleteFile();
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            setenv ("KELV_TRACE_EDITS", "1", 1);
            {
                AudioEngine traced (false);
            }
            std::exit (0);
        },
        testing::ExitedWithCode (0), "");

    juce::StringArray lines;
    lines.addTokens (log.loadFileAsString(), "\n", "");
    lines.removeEmptyStrings();
    ASSERT_GE (lines.size(), 5);
    for (const auto& line : lines)
        EXPECT_TRUE (line.endsWith ("\r")) << "CR LF line ends";
    EXPECT_TRUE (lines[0].trimEnd().endsWith (" ms rack build")) << lines[0];
    EXPECT_TRUE (lines[1].startsWith ("load_total_ms=")) << "the report of the tracking the build owned follows";
    EXPECT_TRUE (lines.joinIntoString ("\n").contains ("load_rack_instruments_count="));
    EXPECT_TRUE (lines[lines.size() - 1].trimEnd().endsWith (" ms publish"));
    EXPECT_FALSE (LoadTracker::isActive());

    const auto before = log.loadFileAsString();
    {
        AudioEngine untraced (false);
    }
    EXPECT_EQ (log.loadFileAsString(), before) << "without tracing the log is not touched";
}
