// The effect that plays a slot's edited or warped sample in step with the song.
#include "FxTestSignals.h"

#include "engine/rack/ChannelInstruments.h"
#include "engine/samples/SampleData.h"
#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/pitch/EditState.h"
#include "fx/pitch/PitchEditEngine.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace tonovofx;

/** A sample whose every frame tells its index, so the output shows which frame played. */
std::shared_ptr<SampleData> indexSample (double rate, int frames, bool stereo)
{
    auto s = std::make_shared<SampleData>();
    s->sampleRate = rate;
    for (int i = 0; i < frames; ++i)
        s->left.push_back ((float) i * 1e-5f);
    if (stereo)
        for (int i = 0; i < frames; ++i)
            s->right.push_back (-(float) i * 1e-5f);
    return s;
}

std::vector<float> onParams()
{
    std::vector<float> p (192, 0.0f);
    p[0] = 1.0f;
    return p;
}

/** Plays the engine from a song position the way the rack does: position, playing flag, block. */
fxtest::Stereo playFrom (Effect& fx, double startTicks, size_t frames, int block, double rate, double tempo, const float* params)
{
    fxtest::Stereo out (frames);
    const double ticksPerFrame = tempo * 960.0 / (rate * 60.0);
    for (size_t start = 0; start < frames; start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, frames - start);
        fx.setPosition (startTicks + (double) start * ticksPerFrame);
        fx.setIntState (1);
        fx.process (out.left.data() + start, out.right.data() + start, n, params, tempo);
    }
    return out;
}
} // namespace

TEST (PitchEditEffect, PlaysTheSampleAtTheSongPosition)
{
    const auto params = onParams();
    Engine engine (indexSample (48000.0, 48000, true));
    engine.prepare (48000.0);
    // 960 ticks at 120 BPM is half a second: frame 24000
    const auto out = playFrom (engine, 960.0, 512, 256, 48000.0, 120.0, params.data());
    for (size_t i = 0; i < 512; ++i)
    {
        ASSERT_EQ (out.left[i], (float) (24000 + i) * 1e-5f) << i;
        ASSERT_EQ (out.right[i], -(float) (24000 + i) * 1e-5f) << i;
    }
    // beyond the end nothing is added
    const auto late = playFrom (engine, 960.0 * 4, 256, 256, 48000.0, 120.0, params.data());
    EXPECT_EQ (fxtest::peak (late.left), 0.0);

    // a jump of the song position re-locks
    const auto jumped = playFrom (engine, 0.0, 64, 64, 48000.0, 120.0, params.data());
    EXPECT_EQ (jumped.left[10], 10 * 1e-5f);
}

TEST (PitchEditEffect, InactiveEnginesLeaveTheSignalAlone)
{
    auto params = onParams();
    const auto signal = fxtest::noise (1024, 3);
    struct Case
    {
        const char* what;
        std::shared_ptr<SampleData> sample;
        float param;
        int playing;
        double tempo;
    };
    for (const auto& c : { Case { "off", indexSample (48000.0, 4800, false), 0.0f, 1, 120.0 },
                           Case { "stopped", indexSample (48000.0, 4800, false), 1.0f, 0, 120.0 },
                           Case { "no sample", nullptr, 1.0f, 1, 120.0 },
                           Case { "no tempo", indexSample (48000.0, 4800, false), 1.0f, 1, 0.0 } })
    {
        Engine engine (c.sample);
        engine.prepare (48000.0);
        params[0] = c.param;
        auto s = signal;
        engine.setPosition (0.0);
        engine.setIntState (c.playing);
        engine.process (s.left.data(), s.right.data(), (int) s.size(), params.data(), c.tempo);
        EXPECT_EQ (s.left, signal.left) << c.what;
        EXPECT_EQ (s.right, signal.right) << c.what;
    }
    auto made = createEffectForSlot (initEffectSlot (EffectKind::tonovo));
    made->prepare (44100.0);
    auto s = signal;
    made->setIntState (1);
    made->process (s.left.data(), s.right.data(), (int) s.size(), onParams().data(), 120.0);
    EXPECT_EQ (s.left, signal.left);
    EXPECT_EQ (formatNativeParam (EffectKind::zizidar, 0, 0.5f, 120.0), "on");
    EXPECT_EQ (formatNativeParam (EffectKind::tonovo, 0, 0.49f, 120.0), "off");
}

TEST (PitchEditEffect, AnyBlockSplitAndRateGivesTheSameOutput)
{
    const auto params = onParams();
    const auto sample = indexSample (44100.0, 44100, false);
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        std::vector<float> reference;
        for (const int block : { 64, 256, 1000 })
        {
            Engine engine (sample);
            engine.prepare (rate);
            const auto out = playFrom (engine, 120.0, (size_t) rate / 2, block, rate, 125.0, params.data());
            if (reference.empty())
                reference = out.left;
            else
                EXPECT_EQ (out.left, reference) << block;
            EXPECT_EQ (out.right, out.left); // a mono sample feeds both sides
        }
        // frame k of the device reads the sample at k × 44100 / rate, interpolated
        const double ticksPerFrame = 125.0 * 960.0 / (rate * 60.0);
        const auto first = std::llround (120.0 / ticksPerFrame);
        for (const size_t i : { (size_t) 0, (size_t) 777, (size_t) 5000 })
        {
            const double x = (double) (first + (std::int64_t) i) * 44100.0 / rate;
            EXPECT_NEAR (reference[i], x * 1e-5, 1e-6) << i;
        }
    }
}

TEST (PitchEditEffect, ProcessingAllocatesNothing)
{
    const auto params = onParams();
    Engine engine (indexSample (44100.0, 44100, true));
    engine.prepare (48000.0);
    fxtest::Stereo s (4096);
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (size_t start = 0; start < s.size(); start += 256)
    {
        engine.setPosition ((double) start);
        engine.setIntState (1);
        engine.process (s.left.data() + start, s.right.data() + start, 256, params.data(), 120.0);
    }
    engine.reset();
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}

TEST (PitchEditEffect, TheStateChoosesWarpEditOrTheSampleItself)
{
    auto source = std::make_shared<SampleData>();
    source->sampleRate = 48000.0;
    source->left = fxtest::sine (220.0, 48000.0, 48000).left;

    EXPECT_EQ (renderForSlot (nullptr, encodeWarpState (WarpModel { 48000, { { 24000, 36000 } } })), nullptr);
    EXPECT_EQ (renderForSlot (source, {}), source);
    EXPECT_EQ (renderForSlot (source, { 1, 2, 3 }), source);
    EXPECT_EQ (renderForSlot (source, encodeWarpState (WarpModel { 48000, {} })), source); // identity

    const auto warped = renderForSlot (source, encodeWarpState (WarpModel { 48000, { { 24000, 36000 } } }));
    ASSERT_NE (warped, source);
    EXPECT_EQ (warped->frames(), 36000 + 36000);

    EditModel edit;
    edit.length = 48000;
    tonovofx::Note n;
    n.origEnd = n.end = 48000;
    n.pitch = 57.0;
    n.volume = 0.5;
    edit.notes = { n };
    const auto edited = renderForSlot (source, encodeEditState (edit));
    ASSERT_NE (edited, source);
    EXPECT_NEAR (fxtest::db (fxtest::rms (edited->left, 12000, 36000) / fxtest::rms (source->left, 12000, 36000)), -6.02, 0.5);

    // the rack's slot effect renders from the slot's sample and state, whatever the kind says
    auto slot = initEffectSlot (EffectKind::tonovo);
    slot.sample = "take.wav";
    slot.state = encodeWarpState (WarpModel { 48000, { { 24000, 36000 } } });
    slot.params[0] = 1.0f;
    RackState::Factories factories;
    factories.loadSample = [source] (const std::string& path) { return path == "take.wav" ? source : nullptr; };
    const auto fx = makeSlotEffect (slot, 48000.0, factories);
    ASSERT_NE (dynamic_cast<Engine*> (fx.get()), nullptr);
    EXPECT_EQ (dynamic_cast<Engine*> (fx.get())->renderedSample()->frames(), 72000);
    const auto out = playFrom (*fx, 0.0, 48000, 256, 48000.0, 120.0, slot.params.data());
    EXPECT_NEAR (fxtest::zeroCrossingFrequency (out.left, 48000.0, 0), 220.0, 2.0);
}
} // namespace kelv
