// Tables the rack build derives from a song: delay compensation, mixer routing, takeover rules.
#include "engine/rack/ChannelInstruments.h"
#include "engine/rack/RackState.h"

#include "fx/Effect.h"
#include "fx/EffectSlotRules.h"
#include "instruments/Instrument.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
constexpr double rate = 48000.0;

class LatencyEffect : public kelv::Effect
{
public:
    explicit LatencyEffect (int samples) : latency (samples) {}
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float*, float*, int, const float*, double) noexcept override {}
    int latencySamples() const noexcept override { return latency; }
    bool tryUpdate (const std::vector<std::uint8_t>&) override { return accept; }
    int latency;
    bool accept = false;
};

kelv::RackState::Factories latencyFactories()
{
    kelv::RackState::Factories f;
    f.makePluginEffect = [] (const kelv::PluginRef& ref, double) -> std::shared_ptr<kelv::Effect>
    {
        int samples = 0;
        std::sscanf (ref.id.c_str(), "lat:%d", &samples);
        auto fx = std::make_shared<LatencyEffect> (samples);
        fx->accept = ref.id.find ("accept") != std::string::npos;
        return fx;
    };
    return f;
}

kelv::EffectSlot latencySlot (int samples, const std::string& extra = {})
{
    kelv::EffectSlot s;
    s.kind = 4;
    s.plugin.id = "lat:" + std::to_string (samples) + extra;
    return s;
}

kelv::Song mixer (int inserts)
{
    kelv::Song song;
    song.mixer.resize ((size_t) inserts + 1);
    return song;
}
} // namespace

TEST (RackDelayCompensation, PlanCases)
{
    {
        auto song = mixer (2);
        song.autoPdc = false;
        song.mixer[1].effects.push_back (latencySlot (300));
        const auto rack = kelv::buildRack (song, nullptr, rate, latencyFactories());
        EXPECT_EQ (rack->delayPlan.masterLatency, 0);
        for (const auto& lines : rack->pathDelayLines)
            for (const auto& line : lines)
                EXPECT_EQ (line, nullptr);
    }
    {
        // The plugin reference's latency override wins: 10 ms at 48 kHz.
        auto song = mixer (1);
        song.mixer[1].effects.push_back (latencySlot (100));
        song.mixer[1].effects[0].plugin.latencyMs = 10.0f;
        const auto rack = kelv::buildRack (song, nullptr, rate, latencyFactories());
        EXPECT_EQ (rack->latencies.back(), 480);
        EXPECT_EQ (rack->delayPlan.insertOutputLatency[1], 480);
    }
    {
        // A manual offset of -5 ms lowers the insert's output latency by 240 samples.
        auto song = mixer (1);
        song.mixer[1].effects.push_back (latencySlot (1000));
        song.mixer[1].latencyMs = -5.0f;
        const auto rack = kelv::buildRack (song, nullptr, rate, latencyFactories());
        EXPECT_EQ (rack->delayPlan.insertOutputLatency[1], 760);
    }
    {
        // The manual offset is taken to the nearest sample, halves away from zero, after the
        // clamp to +-5000 ms.
        const std::pair<float, int> offsets[] = {
            { 0.01f, 0 },        // 0.48 samples
            { 0.0105f, 1 },      // 0.504
            { -0.0105f, -1 },
            { 0.03125f, 2 },     // 1.5
            { -0.03125f, -2 },   // -1.5
            { 6000.0f, 240000 }, // 5000 ms
            { -6000.0f, -240000 },
        };
        for (const auto& [ms, samples] : offsets)
        {
            auto song = mixer (1);
            song.mixer[1].effects.push_back (latencySlot (1000));
            song.mixer[1].latencyMs = ms;
            const auto rack = kelv::buildRack (song, nullptr, rate, latencyFactories());
            EXPECT_EQ (rack->delayPlan.insertOutputLatency[1], 1000 + samples) << ms << " ms";
        }
    }
    {
        // "Always" bypass: no own delays, yet the master still waits for its 1000 samples.
        auto song = mixer (3);
        song.mixer[1].effects.push_back (latencySlot (1000));
        song.mixer[1].latencyBypass = 1;
        song.mixer[1].sends.push_back ({ 2, 0.5f });
        const auto rack = kelv::buildRack (song, nullptr, rate, latencyFactories());
        EXPECT_EQ (rack->delayPlan.pathDelay[1], (std::vector<std::int32_t> { 0, 0 }));
        EXPECT_EQ (rack->delayPlan.masterLatency, 1000);
        EXPECT_EQ (rack->delayPlan.pathDelay[3][0], 1000);
    }
    {
        // Direct output with master compensation: 2000 at the master, 500 on the insert.
        auto song = mixer (2);
        song.mixer[1].effects.push_back (latencySlot (2000));
        song.mixer[2].effects.push_back (latencySlot (500));
        song.mixer[2].outputChannel = 3;
        auto rack = kelv::buildRack (song, nullptr, rate, latencyFactories());
        ASSERT_EQ (rack->directOutputDelays.size(), 1u);
        ASSERT_NE (rack->directOutputDelays[0].line, nullptr);
        EXPECT_EQ (rack->directOutputDelays[0].line->getLength(), 1500);
        song.mixer[2].compensateMasterLatency = false;
        rack = kelv::buildRack (song, nullptr, rate, latencyFactories());
        EXPECT_EQ (rack->directOutputDelays[0].line, nullptr);
    }
}

TEST (RackDelayCompensation, LinesSurviveRebuildsWhileTheirLengthHolds)
{
    auto song = mixer (3);
    song.mixer[1].effects.push_back (latencySlot (100));
    song.mixer[2].effects.push_back (latencySlot (40));
    const auto first = kelv::buildRack (song, nullptr, rate, latencyFactories());
    const auto second = kelv::buildRack (song, first.get(), rate, latencyFactories());
    EXPECT_EQ (second->pathDelayLines[2][0], first->pathDelayLines[2][0]);
    EXPECT_EQ (second->pathDelayLines[3][0], first->pathDelayLines[3][0]);
    song.mixer[2].effects[0] = latencySlot (50);
    const auto third = kelv::buildRack (song, second.get(), rate, latencyFactories());
    EXPECT_NE (third->pathDelayLines[2][0], second->pathDelayLines[2][0]);
    EXPECT_EQ (third->pathDelayLines[3][0], second->pathDelayLines[3][0]);
}

TEST (RackMixerRouting, RoutesStagesAndGraph)
{
    {
        auto song = mixer (1);
        song.channels.resize (3);
        const auto rack = kelv::buildRack (song, nullptr, rate, {});
        EXPECT_TRUE (rack->insertOrder.size() == 1u);
        song.mixer.resize (1);
        const auto masterOnly = kelv::buildRack (song, nullptr, rate, {});
        EXPECT_TRUE (masterOnly->insertOrder.empty());
        EXPECT_TRUE (masterOnly->stages.empty());
        EXPECT_TRUE (masterOnly->taskGraphReady);
        EXPECT_EQ (masterOnly->rootNodes, (std::vector<std::int32_t> { 0, 1, 2 }));
    }
    {
        auto song = mixer (3);
        song.mixer[1].sends.push_back ({ 2, 0.0f });
        auto rack = kelv::buildRack (song, nullptr, rate, {});
        EXPECT_TRUE (rack->incomingRoutes[2].empty());
        kelv::Automation au;
        au.target = { kelv::AutomationTarget::mixerSend, 1, 2, 0 };
        song.automations.push_back (au);
        kelv::Clip clip;
        clip.kind = kelv::Clip::automationClip;
        clip.automation = 0;
        clip.length = 100;
        song.playlist.push_back (clip);
        rack = kelv::buildRack (song, nullptr, rate, {});
        ASSERT_EQ (rack->incomingRoutes[2].size(), 1u);
        EXPECT_EQ (rack->incomingRoutes[2][0].automation, 0);
    }
    {
        // Insert 3 reads insert 5 as a side-chain: a later stage and a graph edge, no audio route.
        auto song = mixer (5);
        song.channels.resize (24);
        song.mixer[3].effects.push_back (kelv::initEffectSlot ((kelv::EffectKind) 1));
        song.mixer[3].effects[0].sidechain = 5;
        const auto rack = kelv::buildRack (song, nullptr, rate, {});
        EXPECT_TRUE (rack->useWorkers);
        ASSERT_TRUE (rack->taskGraphReady);
        int stage3 = -1, stage5 = -1;
        for (int d = 0; d < (int) rack->stages.size(); ++d)
            for (int a : rack->stages[(size_t) d])
            {
                if (a == 3) stage3 = d;
                if (a == 5) stage5 = d;
            }
        EXPECT_GT (stage3, stage5);
        const int nc = rack->channelNodeCount;
        const int node5 = nc + 4, node3 = nc + 2;
        bool edge = false;
        for (int s = rack->successorOffsets[(size_t) node5]; s < rack->successorOffsets[(size_t) node5 + 1]; ++s)
            edge = edge || rack->successors[(size_t) s] == node3;
        EXPECT_TRUE (edge);
        for (const auto& r : rack->incomingRoutes[3])
            EXPECT_NE (r.source, 5);
    }
    {
        // Only the first 64 slot sends get routes and buffers.
        auto song = mixer (40);
        for (int i = 1; i <= 35; ++i)
            for (int k = 0; k < 2; ++k)
            {
                auto send = kelv::initEffectSlot ((kelv::EffectKind) 84);
                send.params[3] = (float) (i == 40 ? 1 : 40) / 500.0f;
                song.mixer[(size_t) i].effects.push_back (send);
            }
        const auto rack = kelv::buildRack (song, nullptr, rate, {});
        EXPECT_EQ (rack->slotSendList.size(), 64u);
        EXPECT_EQ (rack->incomingRoutes[40].size(), 64u);
    }
    {
        // A hosted plugin that must stay on the audio thread keeps the song out of the graph.
        auto song = mixer (1);
        song.channels.resize (23);
        kelv::ChannelDef plugin;
        plugin.instrument = 7;
        plugin.plugin.threaded = false;
        song.channels.push_back (plugin);
        auto rack = kelv::buildRack (song, nullptr, rate, {});
        EXPECT_TRUE (rack->useWorkers);
        EXPECT_FALSE (rack->taskGraphReady);
        EXPECT_EQ (rack->audioThreadChannels, (std::vector<std::int32_t> { 23 }));
        song.channels.resize (23);
        song.channels.back().instrument = 7;
        rack = kelv::buildRack (song, nullptr, rate, {});
        EXPECT_FALSE (rack->useWorkers);
    }
}

TEST (RackBuild, ChangedEffectStateIsOfferedToTheRunningEffect)
{
    auto song = mixer (1);
    song.mixer[1].effects.push_back (latencySlot (0, "accept"));
    song.mixer[1].effects.push_back (latencySlot (0));
    const auto first = kelv::buildRack (song, nullptr, rate, latencyFactories());
    song.mixer[1].effects[0].state = { 1, 2, 3 };
    song.mixer[1].effects[1].state = { 4 };
    const auto second = kelv::buildRack (song, first.get(), rate, latencyFactories());
    EXPECT_EQ (second->effects[1][0], first->effects[1][0]);
    EXPECT_NE (second->effects[1][1], first->effects[1][1]);
    const auto otherRate = kelv::buildRack (song, second.get(), 44100.0, latencyFactories());
    song.mixer[1].effects[0].state = { 9 };
    const auto third = kelv::buildRack (song, otherRate.get(), 48000.0, latencyFactories());
    EXPECT_NE (third->effects[1][0], otherRate->effects[1][0]);
}

TEST (RackBuild, PatcherNodeFactoriesOutliveTheBuild)
{
    kelv::patcher::NodeFactories nodes;
    {
        auto f = latencyFactories();
        nodes = kelv::patcherFactories (rate, 120.0, f);
    }
    auto fx = nodes.makeEffect (latencySlot (64));
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->latencySamples(), 64);
    kelv::EffectSlot missing;
    missing.kind = 4;
    auto pass = nodes.makeEffect (missing);
    float l[2] = { 0.5f, -0.5f }, r[2] = { 1, 2 };
    pass->process (l, r, 2, missing.params.data(), 120.0);
    EXPECT_EQ (l[1], -0.5f);
    kelv::ChannelDef ch;
    EXPECT_NE (nodes.makeInstrument (ch), nullptr);
}

TEST (RackBuild, CopiedChannelRecordsShareOnlyOnePreviousObject)
{
    kelv::Song song;
    song.mixer.resize (1);
    kelv::ChannelDef ch;
    ch.instrument = 7;
    ch.plugin.id = "x";
    song.channels.push_back (ch);
    kelv::RackState::Factories f;
    f.makePluginInstrument = [] (const kelv::PluginRef&, double) -> std::shared_ptr<kelv::Instrument>
    {
        struct Quiet : kelv::Instrument
        {
            void prepare (double) override {}
            void noteOn (int, float) override {}
            void noteOff (int) override {}
            void allNotesOff() override {}
            void render (float*, float*, int, float, float) override {}
        };
        return std::make_shared<Quiet>();
    };
    const auto first = kelv::buildRack (song, nullptr, rate, f);
    song.channels.push_back (song.channels[0]); // same instance id
    const auto second = kelv::buildRack (song, first.get(), rate, f);
    EXPECT_EQ (second->instruments[0], first->instruments[0]);
    EXPECT_NE (second->instruments[1], first->instruments[0]);
    EXPECT_EQ (second->previousChannelIndex, (std::vector<std::int32_t> { 0, -1 }));
    EXPECT_TRUE (second->channelsChanged);
}

TEST (RackState, WrappedPositionFollowsTheRacksSong)
{
    kelv::Song song;
    song.patterns.resize (1);
    song.mode = 0;
    auto rack = kelv::buildRack (song, nullptr, rate, {});
    ASSERT_NE (rack, nullptr);
    const auto patternLength = (double) rack->song.patternLength (0);
    EXPECT_EQ (rack->wrappedPosition (patternLength + 100.0, 1000000), 100.0);
    EXPECT_EQ (rack->wrappedPosition (-3.0, 1000000), 0.0);

    song.mode = 1;
    rack = kelv::buildRack (song, nullptr, rate, {});
    EXPECT_EQ (rack->wrappedPosition (5000.0, 3840), 1160.0);
}
