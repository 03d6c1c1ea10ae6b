#include "engine/samples/SampleData.h"
#include "instruments/SamplerInstrument.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;

std::vector<std::int32_t> drChannelValues (int count = 89)
{
    std::vector<std::int32_t> v ((size_t) count, 0);
    v[17] = 4;     // volume unit: no envelope, full level
    v[85] = 256;   // base cut-off 1.0: filter open
    if (count > 88)
        v[88] = 96; // ticks per quarter note
    return v;
}

std::shared_ptr<const SampleData> constant (float value, int frames, std::int64_t loopStart = -1, std::int64_t loopEnd = -1)
{
    auto d = std::make_shared<SampleData>();
    d->left.assign ((size_t) frames, value);
    d->loopStart = loopStart;
    d->loopEnd = loopEnd;
    return d;
}

TEST (SamplerDrVoices, OneShotNoteFadesOver441SamplesAfterItsEnd)
{
    SamplerInstrument s (constant (0.5f, 2000), false);
    s.prepare (44100.0);
    ChannelDef ch;
    ch.samplerSettings.drChannel = drChannelValues();
    s.configure (ch, 120.0);
    s.noteOn (60, 100.0f / 128.0f); // DR velocity 1
    const auto out = renderBlocks (s, 4000);
    EXPECT_TRUE (s.isSilent());
    // Full level while the sample lasts: velocity 1 x centre pan.
    EXPECT_NEAR (out.left[1000], 0.5f * 0.70710678f, 0.01f);
    const auto end = silentFrom (out.left, 1.0e-6f);
    EXPECT_NEAR ((double) end, 2000.0 + 441.0, 3.0);
}

TEST (SamplerDrVoices, LoopingNoteWithoutVolumeEnvelopeFadesAfterNoteOff)
{
    SamplerInstrument s (constant (0.5f, 1000, 100, 900), false);
    s.prepare (44100.0);
    ChannelDef ch;
    ch.samplerSettings.drChannel = drChannelValues (90);
    s.configure (ch, 120.0);
    s.noteOn (60, 100.0f / 128.0f);
    renderBlocks (s, 10000);
    EXPECT_FALSE (s.isSilent());
    s.noteOff (60);
    const auto out = renderBlocks (s, 2000);
    EXPECT_TRUE (s.isSilent());
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-6f), 441.0, 2.0);
}

TEST (SamplerDrVoices, ShortListsBuildNoDrPart)
{
    SamplerInstrument s (constant (0.5f, 2000), false);
    s.prepare (44100.0);
    ChannelDef ch;
    ch.samplerSettings.drChannel = drChannelValues (88);
    s.configure (ch, 120.0);
    s.noteOn (60, 1.0f);
    const auto out = renderBlocks (s, 4000);
    // An ordinary voice ends with the sample, without the DR end fade.
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-6f), 2000.0, 2.0);
    EXPECT_NEAR (out.left[100], 0.5f, 1.0e-4f);
}

TEST (SamplerDrVoices, VolumeArticulatorShapesTheNote)
{
    SamplerInstrument s (constant (0.5f, 44100 * 2), false);
    s.prepare (44100.0);
    ChannelDef ch;
    std::vector<std::int32_t> unit (18, 0);
    unit[1] = 1;       // envelope on
    unit[3] = 15000;   // attack, about 0.25 s
    unit[5] = 15000;   // decay
    unit[6] = 64;      // sustain 0.5
    unit[7] = 15000;   // release
    unit[17] = 96;
    ch.samplerSettings.drVolumeEnvelope = unit;
    s.configure (ch, 120.0);
    s.noteOn (60, 1.0f);
    const auto out = renderBlocks (s, 44100);
    EXPECT_LT (std::abs (out.left[10]), 0.05f);       // the attack starts from 0
    EXPECT_NEAR (out.left[40000], 0.25f, 0.02f);       // sustain half of the velocity-1 level
    s.noteOff (60);
    renderBlocks (s, 44100);
    EXPECT_TRUE (s.isSilent());

    // With both lists the channel envelopes win: the volume unit's flag 4 gives full level at once.
    ch.samplerSettings.drChannel = drChannelValues();
    s.configure (ch, 120.0);
    s.noteOn (60, 100.0f / 128.0f);
    const auto both = renderBlocks (s, 2000);
    EXPECT_NEAR (both.left[1000], 0.5f * 0.70710678f, 0.01f);
}

TEST (SamplerDrVoices, FilterTypesStayFinite)
{
    for (int type : { 0, 1, 2, 3, 4, 5, 6, 7 })
    {
        SamplerInstrument s (constant (0.5f, 20000), false);
        s.prepare (48000.0);
        ChannelDef ch;
        auto values = drChannelValues();
        values[85] = 128;
        values[86] = 100;
        values[87] = type;
        ch.samplerSettings.drChannel = values;
        s.configure (ch, 140.0);
        s.noteOn (60, 1.0f);
        const auto out = renderBlocks (s, 8000);
        EXPECT_TRUE (std::isfinite (rms (out.left))) << type;
        EXPECT_GT (rms (out.left, 4000), 0.0) << type;
    }
}
} // namespace
} // namespace kelv
