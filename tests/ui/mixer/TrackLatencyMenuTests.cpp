#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mixer/TrackLatencyMenu.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct LatencyFixture : ::testing::Test
{
    AudioEngine engine { false };

    void make (double rate = 48000.0, double bpm = 120.0)
    {
        Song song;
        song.mixer = makeMixerInserts (3);
        song.bpm = bpm;
        engine.setSong (std::move (song));
        engine.getTransport().sampleRate = rate;
    }
    float latency (int t) const { return engine.getSong().mixer[(size_t) t].latencyMs; }

    static const juce::PopupMenu::Item* item (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }
};
} // namespace

TEST_F (LatencyFixture, TitleShowsSignedMillisecondsAndSamples)
{
    make();
    EXPECT_EQ (trackLatencyTitle (engine, 1), "Track latency: (none)");
    setTrackLatency (engine, 1, 2.5);
    EXPECT_EQ (trackLatencyTitle (engine, 1), "Track latency: +2.50 ms / +120 smp");
    setTrackLatency (engine, 1, -2.5);
    EXPECT_EQ (trackLatencyTitle (engine, 1), "Track latency: -2.50 ms / -120 smp");
}

TEST_F (LatencyFixture, TypedTextInEachUnit)
{
    struct Row
    {
        int unit;
        const char* text;
        bool stored;
        float ms;
    };
    const Row rows[] = {
        { 0, "1,5", true, 1.5f },    { 0, "abc", false, 7.0f }, { 0, "99999", true, 5000.0f }, { 0, " -12.25 ", true, -12.25f },
        { 2, "0.5", true, 250.0f },  { 1, "480", true, 10.0f }, { 0, "-99999", true, -5000.0f },
    };
    make (48000.0, 120.0);
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        setTrackLatency (engine, 2, 7.0);
        EXPECT_EQ (applyTypedLatency (engine, 2, r.unit, r.text), r.stored);
        EXPECT_FLOAT_EQ (latency (2), r.ms);
    }
    EXPECT_FALSE (applyTypedLatency (engine, 9, 0, "5"));
}

TEST_F (LatencyFixture, MenuItemsFollowTheTrack)
{
    make();
    auto menu = trackLatencyMenu (engine, 1);
    ASSERT_NE (item (menu, "Reset"), nullptr);
    EXPECT_FALSE (item (menu, "Reset")->isEnabled);
    EXPECT_FALSE (item (menu, "Compensate for master latency")->isEnabled); // default output
    EXPECT_TRUE (item (menu, "Never")->isTicked);
    item (menu, "When recording or not playing")->action();
    EXPECT_EQ (engine.getSong().mixer[1].latencyBypass, 2);

    setTrackLatency (engine, 1, 3.0);
    engine.edit ([] (Song& s) { s.mixer[1].outputChannel = 2; }, true);
    menu = trackLatencyMenu (engine, 1);
    EXPECT_TRUE (item (menu, "Reset")->isEnabled);
    EXPECT_TRUE (item (menu, "Compensate for master latency")->isEnabled);
    item (menu, "Compensate for master latency")->action();
    EXPECT_FALSE (engine.getSong().mixer[1].compensateMasterLatency);
    item (menu, "Reset")->action();
    EXPECT_FLOAT_EQ (latency (1), 0.0f);

    // the master has no bypass section
    EXPECT_EQ (item (trackLatencyMenu (engine, 0), "Never"), nullptr);
    EXPECT_EQ (trackLatencyMenu (engine, 9).getNumItems(), 0);
}
