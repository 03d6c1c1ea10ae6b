#include "engine/AudioEngine.h"
#include "ui/workspace/TempoTapper.h"
#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct TapperFixture : public ::testing::Test
{
    TapperFixture()
    {
        panel.now = [this] { return clock; };
        panel.isKeyDown = [this] (int code) { return code == juce::KeyPress::leftKey ? left : code == juce::KeyPress::rightKey && right; };
    }

    void tapAt (double ms)
    {
        clock = ms;
        panel.tap();
    }

    juce::KeyPress key (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }

    AudioEngine engine { false };
    TempoTapperPanel panel { engine };
    double clock = 10000.0;
    bool left = false, right = false;
};
} // namespace

TEST (TempoFromTaps, MeasuresTheRecentSeries)
{
    std::vector<double> taps;
    EXPECT_FALSE (tempoFromTaps (taps, 1000.0).has_value());
    EXPECT_DOUBLE_EQ (*tempoFromTaps (taps, 1500.0), 120.0);

    // A pause of more than two seconds, or a clock that goes back, starts a new series.
    EXPECT_FALSE (tempoFromTaps (taps, 3501.0).has_value());
    EXPECT_EQ (taps.size(), 1u);
    EXPECT_FALSE (tempoFromTaps (taps, 3000.0).has_value());

    // Exactly two seconds apart still counts: 30 BPM.
    taps.clear();
    tempoFromTaps (taps, 0.0);
    EXPECT_DOUBLE_EQ (*tempoFromTaps (taps, 2000.0), 30.0);

    // Only the 8 newest taps count: seven slow intervals are forgotten after eight fast ones.
    taps.clear();
    double t = 0.0;
    for (int i = 0; i < 8; ++i)
        tempoFromTaps (taps, t += 1000.0);
    std::optional<double> tempo;
    for (int i = 0; i < 8; ++i)
        tempo = tempoFromTaps (taps, t += 500.0);
    EXPECT_EQ (taps.size(), 8u);
    EXPECT_DOUBLE_EQ (*tempo, 120.0);

    // Taps too close are held at the top of the range; two decimals, halves away from zero.
    taps.clear();
    tempoFromTaps (taps, 0.0);
    EXPECT_DOUBLE_EQ (*tempoFromTaps (taps, 100.0), 522.0);
    taps.clear();
    tempoFromTaps (taps, 0.0);
    EXPECT_DOUBLE_EQ (*tempoFromTaps (taps, 468.75), 128.0);
    taps.clear();
    tempoFromTaps (taps, 0.0);
    EXPECT_DOUBLE_EQ (*tempoFromTaps (taps, 700.0), 85.71);
}

TEST_F (TapperFixture, TapsSetTheTempoWithOneUndoStep)
{
    const int stepsBefore = engine.historyStepCount();
    tapAt (10000.0);
    EXPECT_EQ (panel.statusText(), "Waiting for more taps...");
    EXPECT_EQ (panel.getMeasuredBpm(), 0.0);
    tapAt (10500.0);
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 120.0);
    EXPECT_EQ (engine.historyStepCount(), stepsBefore + 1);
    tapAt (11000.0);
    tapAt (11500.0);
    EXPECT_EQ (engine.historyStepCount(), stepsBefore + 1);
    EXPECT_EQ (panel.statusText(), "Stable (4 taps)");

    // One uneven interval among four taps is no longer stable.
    tapAt (11600.0);
    EXPECT_EQ (panel.statusText(), "Tapping... (5 taps)");

    // After the pause the readout keeps its tempo and the status goes back to the invitation.
    clock = 14000.0;
    EXPECT_EQ (panel.statusText(), "Click the pad or press any key on each beat");
    EXPECT_GT (panel.getMeasuredBpm(), 0.0);
}

TEST_F (TapperFixture, ApplyOffOnlyMeasuresAndSwitchingOnApplies)
{
    panel.applyTempo.setToggleState (false, juce::dontSendNotification);
    tapAt (10000.0);
    tapAt (10400.0);
    EXPECT_DOUBLE_EQ (panel.getMeasuredBpm(), 150.0);
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 130.0);
    panel.applyTempo.setToggleState (true, juce::dontSendNotification);
    panel.applyTempo.onClick();
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 150.0);
}

TEST_F (TapperFixture, KeysTapNudgeOrPassEscape)
{
    EXPECT_FALSE (panel.keyPressed (key (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (panel.keyPressed (key (juce::KeyPress::leftKey)));
    EXPECT_TRUE (panel.taps.empty());
    clock = 10000.0;
    EXPECT_TRUE (panel.keyPressed (key ('S', juce::ModifierKeys::ctrlModifier)));
    clock = 10500.0;
    EXPECT_TRUE (panel.keyPressed (key (' ')));
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 120.0);

    // Left then Right held: the slower nudge stays until both are up; no undo step.
    const int steps = engine.historyStepCount();
    left = true;
    panel.keyStateChanged (true);
    EXPECT_NEAR (engine.getSong().bpm, 120.0 * 0.96, 1e-9);
    right = true;
    panel.keyStateChanged (true);
    EXPECT_NEAR (engine.getSong().bpm, 120.0 * 0.96, 1e-9);
    left = false;
    panel.keyStateChanged (false);
    EXPECT_NEAR (engine.getSong().bpm, 120.0 * 0.96, 1e-9);
    right = false;
    panel.keyStateChanged (false);
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 120.0);
    EXPECT_EQ (engine.historyStepCount(), steps);
}

TEST_F (TapperFixture, HoldButtonNudgesFasterAndClosingRestores)
{
    panel.faster.onHoldChange (true);
    EXPECT_NEAR (engine.getSong().bpm, 130.0 * 1.04, 1e-9);
    panel.faster.onHoldChange (false);
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 130.0);

    {
        TempoTapperPanel other (engine);
        other.slower.onHoldChange (true);
        EXPECT_NEAR (engine.getSong().bpm, 130.0 * 0.96, 1e-9);
    }
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 130.0);
}

TEST_F (TapperFixture, PadClicksTapOnlyInsideWithoutTheRightButton)
{
    panel.setSize (240, 330);
    clock = 10000.0;
    panel.mouseDown (test::mouseAt (panel, { 100.0f, 200.0f }, test::leftButton()));
    EXPECT_TRUE (panel.taps.empty());
    panel.mouseDown (test::mouseAt (panel, { 100.0f, 80.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_TRUE (panel.taps.empty());
    panel.mouseDown (test::mouseAt (panel, { 100.0f, 80.0f }, test::leftButton()));
    EXPECT_EQ (panel.taps.size(), 1u);
}

TEST_F (TapperFixture, SyncPutsThePlayheadOnTheNearestBeatWhilePlaying)
{
    auto& transport = engine.getTransport();
    panel.sync.setToggleState (true, juce::dontSendNotification);
    transport.position.store (1500.0);
    transport.pendingSeek.store (-1.0);
    tapAt (10000.0);
    EXPECT_DOUBLE_EQ (transport.pendingSeek.load(), -1.0); // stopped: no move

    engine.startPlayback();
    ASSERT_TRUE (engine.isPlaying());
    const std::pair<double, double> moves[] = { { 1500.0, 1920.0 }, { 1400.0, 960.0 }, { 400.0, 0.0 } };
    for (const auto& [from, to] : moves)
    {
        transport.position.store (from);
        transport.pendingSeek.store (-1.0);
        tapAt (clock + 500.0);
        EXPECT_DOUBLE_EQ (transport.pendingSeek.load(), to) << from;
    }
    engine.stop();
}

TEST_F (TapperFixture, SnapshotPanelShowsTheTempoWithoutTouchingTheSong)
{
    test::AppLook look;
    auto shot = makeTempoTapperForSnapshot (engine, 5, 128.0);
    EXPECT_DOUBLE_EQ (shot->getMeasuredBpm(), 128.0);
    EXPECT_EQ (shot->taps.size(), 5u);
    EXPECT_DOUBLE_EQ (engine.getSong().bpm, 130.0);
    const auto image = shot->createComponentSnapshot (shot->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 240);
    EXPECT_EQ (image.getHeight(), 330);
    // The readout row is not the panel colour: something is drawn there.
    bool drawn = false;
    for (int x = 12; x < 228 && ! drawn; ++x)
        drawn = image.getPixelAt (x, 173) != image.getPixelAt (2, 173);
    EXPECT_TRUE (drawn);
    test::saveShot (image, "tempo-tapper", 1);
}
