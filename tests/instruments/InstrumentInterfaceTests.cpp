#include "instruments/Instrument.h"
#include "instruments/RenderState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace kelv
{
namespace
{
/** Overrides only what it must and logs the calls that reach it. */
class LoggingInstrument : public Instrument
{
public:
    std::vector<std::string> log;
    float lastCents = 0.0f;

    void prepare (double) override {}
    void noteOn (int key, float) override { log.push_back ("on" + std::to_string (key)); }
    void noteOff (int key) override { log.push_back ("off" + std::to_string (key)); }
    void allNotesOff() override { log.push_back ("all"); }
    void render (float*, float*, int, float, float) override {}
    void setPitchCents (float cents) override { lastCents = cents; }
};

TEST (InstrumentInterface, NoteEntriesEndInNoteOnAndNoteOff)
{
    LoggingInstrument inst;
    inst.noteOnWith (60, 1.0f, 0.5);
    inst.noteOnChannel (61, 1.0f, 3);
    inst.noteOnPort (1, 62, 1.0f, 2);
    inst.noteOffPort (1, 62, 2);
    inst.noteOffChannel (61, 3);
    const std::vector<std::string> expected { "on60", "on61", "on62", "off62", "off61" };
    EXPECT_EQ (inst.log, expected);
}

TEST (InstrumentInterface, StopEntriesEndInAllNotesOff)
{
    LoggingInstrument inst;
    inst.releaseAll();
    inst.onStop();
    inst.panic();
    inst.resetPlayback();
    EXPECT_EQ (inst.log, (std::vector<std::string> (4, "all")));
}

TEST (InstrumentInterface, PitchBendAndPitchDefaults)
{
    LoggingInstrument inst;
    inst.setPitchBend (1.5f);
    EXPECT_FLOAT_EQ (inst.pitchBendCents, 150.0f);
    inst.setPitchBend (std::numeric_limits<float>::infinity());
    EXPECT_EQ (inst.pitchBendCents, 0.0f);
    inst.setPitchBend (1.0f);
    inst.setPitchBend (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (inst.pitchBendCents, 0.0f);

    inst.setPitch (300.0f, -25.0f);
    EXPECT_FLOAT_EQ (inst.lastCents, 275.0f);
}

TEST (InstrumentInterface, DefaultQueries)
{
    LoggingInstrument inst;
    EXPECT_EQ (inst.getParameter (3), -1.0f);
    EXPECT_EQ (inst.readoutInt(), -1);
    EXPECT_EQ (inst.extraOutputTarget (0), -1);
    EXPECT_EQ (inst.extraOutputBuffer (0, 0), nullptr);
    EXPECT_EQ (inst.noteProcessor(), nullptr);
    EXPECT_FALSE (inst.isSilent());
    EXPECT_FALSE (inst.supportsSlide());
    EXPECT_FALSE (inst.setNextNoteGain (0.5f));
    EXPECT_EQ (inst.latencySamples(), 0);
}

TEST (RenderState, TransportRecord)
{
    const auto before = transportState().blockCounter.load();
    publishTransportState (1000.0, 0.0, 3840.0, 120.0, 48000.0, true, 0);
    auto& t = transportState();
    EXPECT_EQ (t.blockCounter.load(), before + 1);
    EXPECT_EQ (t.beatsPerBar, 1);
    EXPECT_TRUE (t.looping);
    EXPECT_DOUBLE_EQ (t.ticksPerSample, 120.0 * 960.0 / (48000.0 * 60.0));
    // A stretch 64 samples into the block lies 64 samples of ticks later.
    EXPECT_DOUBLE_EQ (t.position + 64 * t.ticksPerSample, 1000.0 + 64 * 0.04);

    publishTransportState (-5.0, 0.0, 0.0, 120.0, 48000.0, false, 4);
    EXPECT_EQ (t.position, 0.0);
    EXPECT_EQ (t.ticksPerSample, 0.0);
    EXPECT_FALSE (t.looping);
}

TEST (RenderState, TwoRendersAtOnceEachKeepTheirOwnTransport)
{
    // A device render and an offline export publish in turn; each must read back its own block,
    // and the record outside any render stays as it was.
    publishTransportState (7.0, 0.0, 0.0, 90.0, 44100.0, false, 3);
    std::atomic<int> step { 0 };
    auto waitFor = [&step] (int s)
    {
        while (step.load() != s)
            std::this_thread::yield();
    };
    double deviceSaw = -1.0, exportSaw = -1.0;
    std::thread device ([&]
                        {
                            TransportState own;
                            const ScopedTransportState scope (own);
                            publishTransportState (1000.0, 0.0, 0.0, 120.0, 48000.0, true, 4);
                            step = 1;
                            waitFor (2);
                            deviceSaw = transportState().position;
                            step = 3;
                        });
    std::thread offline ([&]
                         {
                             TransportState own;
                             const ScopedTransportState scope (own);
                             waitFor (1);
                             publishTransportState (2000.0, 0.0, 0.0, 140.0, 96000.0, true, 4);
                             step = 2;
                             waitFor (3);
                             exportSaw = transportState().position;
                         });
    device.join();
    offline.join();
    EXPECT_EQ (deviceSaw, 1000.0);
    EXPECT_EQ (exportSaw, 2000.0);
    EXPECT_EQ (transportState().position, 7.0);
    EXPECT_EQ (transportState().beatsPerBar, 3);
}

TEST (RenderState, QualitySwitches)
{
    EXPECT_FALSE (highQualityRendering());
    setHighQualityRendering (true);
    setHighQualityEffects (true);
    EXPECT_TRUE (highQualityRendering());
    EXPECT_TRUE (highQualityEffects());
    setHighQualityRendering (false);
    setHighQualityEffects (false);
    EXPECT_FALSE (highQualityRendering());
    EXPECT_FALSE (highQualityEffects());
}

TEST (RenderState, BlockOffsetIsPerThread)
{
    setThreadBlockOffset (64).glideSamples = 10.0f;
    EXPECT_EQ (threadBlockOffset(), 64);
    int other = -1;
    float otherGlide = -1.0f;
    std::thread t ([&] {
        other = threadBlockOffset();
        otherGlide = threadRenderContext().glideSamples;
    });
    t.join();
    EXPECT_EQ (other, 0);
    EXPECT_EQ (otherGlide, 0.0f);
    setThreadBlockOffset (0).glideSamples = 0.0f;
}
} // namespace
} // namespace kelv
