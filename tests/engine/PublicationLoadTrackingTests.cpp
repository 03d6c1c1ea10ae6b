// Publication reports its rack build and sample loading to the load tracker.
#include "engine/AudioEngine.h"
#include "engine/rack/LoadTracker.h"

#include <gtest/gtest.h>

#include <algorithm>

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
