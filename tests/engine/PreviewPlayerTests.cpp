#include "engine/AudioEngine.h"
#include "engine/PreviewPlayer.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
std::shared_ptr<const SampleData> ramp (int frames, double rate)
{
    auto s = std::make_shared<SampleData>();
    s->sampleRate = rate;
    for (int i = 0; i < frames; ++i)
        s->left.push_back ((float) i / (float) frames);
    return s;
}

juce::AudioBuffer<float> block (PreviewPlayer& p, int n)
{
    juce::AudioBuffer<float> b (2, n);
    juce::MidiBuffer m;
    p.processBlock (b, m);
    return b;
}
} // namespace

TEST (PreviewPlayer, SameRateIsCopiedScaledByTheGain)
{
    PreviewPlayer p;
    p.prepareToPlay (44100.0, 512);
    p.play (ramp (1000, 44100.0), false, 0.5f, false);
    const auto b = block (p, 256);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (b.getSample (0, i), 0.5f * (float) i / 1000.0f);
        ASSERT_EQ (b.getSample (1, i), b.getSample (0, i)); // mono on both sides
    }
    EXPECT_EQ (p.reportedPosition(), 256.0);
}

TEST (PreviewPlayer, FasterSampleAdvancesByTheRatio)
{
    PreviewPlayer p;
    p.prepareToPlay (44100.0, 512);
    p.play (ramp (48000, 48000.0), false, 1.0f, false);
    block (p, 441);
    EXPECT_NEAR (p.reportedPosition(), 480.0, 1e-6);
}

TEST (PreviewPlayer, EndLoopAndStop)
{
    PreviewPlayer p;
    p.prepareToPlay (44100.0, 512);
    p.play (ramp (100, 44100.0), false, 1.0f, false);
    auto b = block (p, 256);
    EXPECT_EQ (b.getSample (0, 99), 0.0f); // stops before frame N - 1
    EXPECT_EQ (p.reportedPosition(), -1.0);

    p.play (ramp (100, 44100.0), true, 1.0f, false);
    b = block (p, 256);
    EXPECT_EQ (b.getSample (0, 99), 0.0f); // wraps after N - 1 frames
    EXPECT_EQ (b.getSample (0, 100), 0.01f);
    EXPECT_EQ (p.reportedPosition(), 256.0 - 2 * 99.0);

    p.play ({}, false, 1.0f, false);
    b = block (p, 64);
    EXPECT_EQ (b.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (p.reportedPosition(), -1.0);
}

TEST (PreviewPlayer, EngineGainsAndMissingFiles)
{
    AudioEngine engine (false);
    auto* p = engine.getPreviewPlayer();
    ASSERT_NE (p, nullptr);
    engine.setBrowserPreviewGain (2.0);
    EXPECT_FLOAT_EQ (p->browserGainSquared.load(), 1.5625f);
    engine.setEditorPreviewGain (std::numeric_limits<double>::quiet_NaN());
    EXPECT_FLOAT_EQ (p->editorGainSquared.load(), 1.0f);
    engine.previewFile (juce::File ("/no/such/file.wav"));
    EXPECT_EQ (engine.previewPosition(), -1.0);
}
