// The guitar multi-effect: texts, the impulse chunk and WAV readers (with random and truncated
// bytes), the DO Rodive import, the pedals and the engine on rendered signals.

#include "DynamicsTestSignals.h"

#include "fx/guitar/ZarcorePedals.h"
#include "fx/guitar/ZarcoreState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
void ruvovudaPut32 (std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back ((std::uint8_t) (x >> (8 * i)));
}

/** A WAV file of the given format holding the samples (interleaved when stereo). */
std::vector<std::uint8_t> ruvovudaWav (const std::vector<float>& samples, int channels, int rate, int tag, int bits)
{
    std::vector<std::uint8_t> data;
    for (float s : samples)
    {
        if (tag == 3 && bits == 32)
        {
            std::uint32_t u;
            std::memcpy (&u, &s, 4);
            ruvovudaPut32 (data, u);
        }
        else if (bits == 16)
        {
            const auto v = (std::int16_t) std::lround (s * 32767.0f);
            data.push_back ((std::uint8_t) v);
            data.push_back ((std::uint8_t) (v >> 8));
        }
        else if (bits == 24)
        {
            const auto v = (std::int32_t) std::lround (s * 8388607.0f);
            for (int i = 0; i < 3; ++i)
                data.push_back ((std::uint8_t) (v >> (8 * i)));
        }
        else if (bits == 32)
            ruvovudaPut32 (data, (std::uint32_t) (std::int32_t) std::lround ((double) s * 2147483647.0));
        else
            data.push_back ((std::uint8_t) (128 + std::lround (s * 127.0f)));
    }
    std::vector<std::uint8_t> f { 'R', 'I', 'F', 'F' };
    ruvovudaPut32 (f, (std::uint32_t) (36 + data.size()));
    for (char c : std::string ("WAVEfmt "))
        f.push_back ((std::uint8_t) c);
    ruvovudaPut32 (f, 16);
    f.push_back ((std::uint8_t) tag);
    f.push_back (0);
    f.push_back ((std::uint8_t) channels);
    f.push_back (0);
    ruvovudaPut32 (f, (std::uint32_t) rate);
    ruvovudaPut32 (f, (std::uint32_t) (rate * channels * bits / 8));
    f.push_back ((std::uint8_t) (channels * bits / 8));
    f.push_back (0);
    f.push_back ((std::uint8_t) bits);
    f.push_back (0);
    for (char c : std::string ("data"))
        f.push_back ((std::uint8_t) c);
    ruvovudaPut32 (f, (std::uint32_t) data.size());
    f.insert (f.end(), data.begin(), data.end());
    return f;
}

EffectSlot ruvovudaSlot (std::initializer_list<std::pair<int, float>> values, std::vector<std::uint8_t> state = {})
{
    auto slot = slotWith (EffectKind::zarcore, values);
    slot.state = std::move (state);
    return slot;
}

double ruvovudaToneDb (const EffectSlot& slot, double hz, double rate, float amplitude = 0.3f)
{
    const auto out = renderFresh (dynSlotMaker (slot), slot, sine (hz, rate, (size_t) rate, amplitude), rate, 256);
    return db (toneLevel (out.left, hz, rate, out.size() / 2, out.size()) / amplitude);
}
} // namespace

TEST (Ruvovuda, NamesAndTexts)
{
    EXPECT_EQ (zarcore::parameterName (20), "Box 2 knob 3");
    EXPECT_EQ (zarcore::parameterName (12), "(unused 12)");
    EXPECT_EQ (zarcore::parameterName (60), "(unused 60)");
    EXPECT_EQ (zarcore::parameterName (47), "Box 3 pedal");
    EXPECT_EQ (zarcore::parameterName (5), "EQ band 3");
    const auto& d = zarcore::describe();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (zarcore::parameterName (i), d.params[(size_t) i].name) << i;
    using fxtest::TextCase;
    constexpr auto k = EffectKind::zarcore;
    fxtest::expectTexts ({
        TextCase { k, 11, 0.5f, "Model J" },
        TextCase { k, 11, 0.52f, "Model J" },
        TextCase { k, 11, 0.0f, "None" },
        TextCase { k, 45, 1.0f / 11.0f, "Distortion" },
        TextCase { k, 45, 1.0f, "Tubedrive" },
        TextCase { k, 45, 0.04f, "Empty" },
        TextCase { k, 5, 0.25f, "-4.5 dB" },
        TextCase { k, 5, 0.75f, "+4.5 dB" },
        TextCase { k, 5, 1.0f, "+18.0 dB" },
        TextCase { k, 0, 0.0f, "-24.0 dB" },
        TextCase { k, 0, 0.5f, "+0.0 dB" },
        TextCase { k, 39, 0.0f, "Off" },
        TextCase { k, 20, 0.25f, "25%" },
    });
    EXPECT_EQ (zarcore::impulsePath (9), "Plugins\\Rurodi\\Effects\\Ruvovuda\\Imp\\Model I .wav");
    EXPECT_EQ (zarcore::impulsePath (1), "Plugins\\Rurodi\\Effects\\Ruvovuda\\Imp\\Model A.wav");
    EXPECT_TRUE (zarcore::impulsePath (0).empty());
    EXPECT_TRUE (zarcore::impulsePath (21).empty());
}

TEST (Ruvovuda, ImpulseChunkRoundTripAndDamage)
{
    const std::vector<zarcore::ImpulseEntry> entries { { 1, { 1, 2, 3 } }, { 7, {} }, { 20, { 9 } } };
    const auto chunk = zarcore::writeImpulseChunk (entries);
    const auto back = zarcore::readImpulseChunk (chunk);
    ASSERT_EQ (back.size(), 3u);
    EXPECT_EQ (back[0].file, entries[0].file);
    EXPECT_EQ (back[2].model, 20);
    EXPECT_TRUE (zarcore::hasImpulse (chunk, 1));
    EXPECT_FALSE (zarcore::hasImpulse (chunk, 7)); // empty entry
    EXPECT_FALSE (zarcore::hasImpulse (chunk, 2));

    // The second entry's length runs past the end: one entry survives.
    auto damaged = chunk;
    damaged[8 + 4 + 4 + 3 + 4] = 200;
    EXPECT_EQ (zarcore::readImpulseChunk (damaged).size(), 1u);
    auto negative = chunk;
    negative[7] = 0x80;
    EXPECT_TRUE (zarcore::readImpulseChunk (negative).empty());

    unsigned seed = 11;
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = randomBytes ((size_t) (round % 64), seed);
        if (round % 2 == 0 && bytes.size() >= 8)
            std::memcpy (bytes.data(), "KVZC", 4);
        for (const auto& e : zarcore::readImpulseChunk (bytes))
            EXPECT_LE (e.file.size(), bytes.size());
        for (size_t cut = 0; cut < chunk.size(); ++cut)
            zarcore::readImpulseChunk (std::vector<std::uint8_t> (chunk.begin(), chunk.begin() + (std::ptrdiff_t) cut));
    }
}

TEST (Ruvovuda, ImpulseWavFormats)
{
    const std::vector<float> stereo { 0.5f, -0.25f, 0.125f, 0.75f };
    struct Case
    {
        int tag, bits;
        bool valid;
        float tolerance;
    };
    for (const auto& c : std::initializer_list<Case> { { 1, 16, true, 1e-4f }, { 1, 24, true, 1e-6f }, { 1, 32, true, 1e-7f }, { 3, 32, true, 0.0f },
                                                       { 1, 8, false, 0.0f } })
    {
        const auto audio = zarcore::readImpulseWav (ruvovudaWav (stereo, 2, 44100, c.tag, c.bits));
        ASSERT_EQ (audio.valid, c.valid) << c.tag << " " << c.bits;
        if (! c.valid)
            continue;
        EXPECT_EQ (audio.channels, 2);
        EXPECT_EQ (audio.sampleRate, 44100.0f);
        ASSERT_EQ (audio.channel0.size(), 2u);
        EXPECT_NEAR (audio.channel0[0], 0.5f, c.tolerance);
        EXPECT_NEAR (audio.channel1[0], -0.25f, c.tolerance);
        EXPECT_NEAR (audio.channel1[1], 0.75f, c.tolerance);
    }
    const auto mono = zarcore::readImpulseWav (ruvovudaWav ({ 0.5f }, 1, 48000, 3, 32));
    EXPECT_TRUE (mono.valid);
    EXPECT_TRUE (mono.channel1.empty());
    EXPECT_FALSE (zarcore::readImpulseWav ({}).valid);

    const auto good = ruvovudaWav (stereo, 2, 44100, 1, 16);
    unsigned seed = 5;
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        const auto audio = zarcore::readImpulseWav (std::vector<std::uint8_t> (good.begin(), good.begin() + (std::ptrdiff_t) cut));
        EXPECT_LE (audio.channel0.size(), 2u);
    }
    for (int round = 0; round < 500; ++round)
    {
        auto bytes = randomBytes ((size_t) (20 + round % 200), seed);
        std::memcpy (bytes.data(), "RIFF", 4);
        std::memcpy (bytes.data() + 8, "WAVE", 4);
        const auto audio = zarcore::readImpulseWav (bytes);
        EXPECT_LE (audio.channel0.size(), bytes.size());
    }
    auto oversized = good;
    oversized[40] = 0xff; // data size far past the end
    oversized[41] = 0xff;
    EXPECT_FALSE (zarcore::readImpulseWav (oversized).valid);
}

TEST (Ruvovuda, DoRodiveStateBecomesASlotWithTheInstallationsImpulses)
{
    std::vector<std::uint8_t> state { '1', 'R', 'Z', 'H' };
    for (int i = 0; i < 50; ++i)
    {
        float v = 0.25f;
        if (i == 11)
            v = 3.0f; // model C
        if (i == 45)
            v = 9.0f; // compressor
        std::uint32_t u;
        std::memcpy (&u, &v, 4);
        ruvovudaPut32 (state, u);
    }
    state.push_back (0);
    std::map<std::string, std::vector<std::uint8_t>> files { { zarcore::impulsePath (3), ruvovudaWav ({ 0.5f, 0.25f }, 1, 44100, 1, 16) },
                                                             { zarcore::impulsePath (4), { 1, 2, 3 } } }; // not a WAV file
    const DrFileReader reader = [&files] (const std::string& path)
    {
        const auto it = files.find (path);
        return it != files.end() ? it->second : std::vector<std::uint8_t> {};
    };
    const auto slot = zarcore::slotFromDrState (state, reader);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::zarcore);
    EXPECT_FLOAT_EQ (slot->params[11], 3.0f / 20.0f);
    EXPECT_FLOAT_EQ (slot->params[45], 9.0f / 11.0f);
    EXPECT_FLOAT_EQ (slot->params[0], 0.25f);
    EXPECT_TRUE (zarcore::hasImpulse (slot->state, 3));
    EXPECT_FALSE (zarcore::hasImpulse (slot->state, 4));
    const auto withoutInstallation = zarcore::slotFromDrState (state, {});
    ASSERT_TRUE (withoutInstallation.has_value());
    EXPECT_TRUE (withoutInstallation->state.empty());
    EXPECT_FALSE (zarcore::slotFromDrState ({ 1, 2, 3 }, reader).has_value());
    const auto viaDispatch = nativeSlotFromDr ("Ruvovuda", state, 120.0, reader);
    ASSERT_TRUE (viaDispatch.has_value());
    EXPECT_TRUE (zarcore::hasImpulse (viaDispatch->state, 3));
}

TEST (Ruvovuda, WithoutImpulsesTheCabinetIsOff)
{
    for (double rate : classicRates)
    {
        const auto slot = ruvovudaSlot ({ { 11, 3.0f / 20.0f } });
        EXPECT_NEAR (ruvovudaToneDb (slot, 1000.0, rate), 0.0, 0.02) << rate; // the 30 Hz input high-pass only
    }
}

TEST (Ruvovuda, CabinetConvolvesWithTheResampledImpulse)
{
    // A two-tap impulse [1, 1] at the engine's rate: 0.2·(1 + z^-1), 0.3992 at 1 kHz and 48 kHz.
    const double rate = 48000.0;
    const auto chunk = zarcore::writeImpulseChunk ({ { 2, ruvovudaWav ({ 1.0f, 1.0f }, 1, 48000, 3, 32) } });
    const auto slot = ruvovudaSlot ({ { 11, 2.0f / 20.0f } }, chunk);
    const double expected = 20.0 * std::log10 (0.2 * 2.0 * std::cos (M_PI * 1000.0 / rate));
    EXPECT_NEAR (ruvovudaToneDb (slot, 1000.0, rate), expected, 0.02);
    // The same file at half the rate is stretched to four taps and scaled by a half: 0.4 at low frequencies.
    const auto halfRate = zarcore::writeImpulseChunk ({ { 2, ruvovudaWav ({ 1.0f, 1.0f }, 1, 24000, 3, 32) } });
    const auto slow = ruvovudaSlot ({ { 11, 2.0f / 20.0f } }, halfRate);
    const double fourTaps = 0.1 * std::sin (4.0 * M_PI * 200.0 / rate) / std::sin (M_PI * 200.0 / rate);
    const double inputHighPass = ruvovudaToneDb (ruvovudaSlot ({}), 200.0, rate);
    EXPECT_NEAR (ruvovudaToneDb (slow, 200.0, rate) - inputHighPass, 20.0 * std::log10 (fourTaps), 0.02);
    // A mono impulse answers both channels alike.
    auto input = noise (4800, 3, 0.3f);
    input.right = input.left;
    const auto out = renderFresh (dynSlotMaker (slot), slot, input, rate, 256);
    EXPECT_EQ (out.left, out.right);
}

TEST (Ruvovuda, LevelsEqualiserAndBoxSwitches)
{
    const double rate = 48000.0;
    EXPECT_NEAR (ruvovudaToneDb (ruvovudaSlot ({ { 0, 0.625f } }), 1000.0, rate), 6.0, 0.02);
    EXPECT_NEAR (ruvovudaToneDb (ruvovudaSlot ({ { 1, 0.375f } }), 1000.0, rate), -6.0, 0.02);
    // "EQ band 4" (1 kHz peak) at full: gain value 18 dB, boost 36 dB at its centre.
    EXPECT_NEAR (ruvovudaToneDb (ruvovudaSlot ({ { 2, 1.0f }, { 6, 1.0f } }), 1000.0, rate), 36.0, 0.5);
    EXPECT_NEAR (ruvovudaToneDb (ruvovudaSlot ({ { 2, 0.0f }, { 6, 1.0f } }), 1000.0, rate), 0.0, 0.01);
    // Box 1 holds a pedal equaliser whose 700 Hz band boosts 20 dB; switching the box off bypasses it.
    const auto eqPedal = ruvovudaSlot ({ { 45, 8.0f / 11.0f }, { 14, 1.0f }, { 13, 0.5f }, { 15, 0.5f }, { 16, 0.5f } });
    EXPECT_NEAR (ruvovudaToneDb (eqPedal, 700.0, rate), 20.0, 0.5);
    auto off = eqPedal;
    off.params[39] = 0.0f;
    EXPECT_NEAR (ruvovudaToneDb (off, 700.0, rate), 0.0, 0.01);
}

TEST (Ruvovuda, PedalBehaviour)
{
    const double rate = 44100.0;
    // Noise gate with its threshold at full scale: everything is quiet, the gate closes after 0.1 s.
    auto gate = zarcore::createPedal (7);
    gate->prepare (rate);
    gate->setKnob (2, 1.0f);
    gate->setKnob (0, 0.0f);
    gate->setKnob (1, 0.0f);
    auto s = sine (440.0, rate, (size_t) rate, 0.5f);
    gate->process (s.left.data(), s.right.data(), (int) s.size());
    EXPECT_GT (peak (std::vector<float> (s.left.begin() + 2000, s.left.begin() + 4000)), 0.45);
    EXPECT_LT (peak (s.left, 8000), 1e-3);

    // Compressor with full firmness holds a loud input at its threshold.
    auto comp = zarcore::createPedal (9);
    comp->prepare (rate);
    comp->setKnob (0, 0.5f); // threshold 10^-1.6
    comp->setKnob (1, 1.0f);
    comp->setKnob (2, 0.0f);
    comp->setKnob (3, 0.0f);
    auto loud = dynConstant ((size_t) rate, 0.8f);
    comp->process (loud.left.data(), loud.right.data(), (int) loud.size());
    EXPECT_NEAR (loud.left.back(), std::pow (10.0, -1.6), 1e-3);

    // Equalizer at 0.5 leaves the signal unchanged.
    auto eq = zarcore::createPedal (8);
    eq->prepare (rate);
    for (int k = 0; k < 4; ++k)
        eq->setKnob (k, 0.5f);
    const auto input = noise (2000, 4, 0.5f);
    auto same = input;
    eq->process (same.left.data(), same.right.data(), 2000);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (same.left[i], input.left[i], 1e-5);

    // The drives stay bounded and make harmonics of a pure tone.
    for (int kind : { 1, 11, 12 })
    {
        auto drive = zarcore::createPedal (kind);
        ASSERT_NE (drive, nullptr);
        drive->prepare (rate);
        for (int k = 0; k < 5; ++k)
            drive->setKnob (k, 0.8f);
        auto tone = sine (220.0, rate, (size_t) rate / 2, 0.8f);
        drive->process (tone.left.data(), tone.right.data(), (int) tone.size());
        EXPECT_LT (peak (tone.left), 4.0) << kind;
        EXPECT_EQ (tone.left, tone.right) << kind;
        const double fundamental = toneLevel (tone.left, 220.0, rate, 11025, 22050);
        const double third = toneLevel (tone.left, 660.0, rate, 11025, 22050);
        EXPECT_GT (third, 0.01 * fundamental) << kind;
    }
    EXPECT_EQ (zarcore::createPedal (0), nullptr);
    EXPECT_EQ (zarcore::shape (1.0f, 0.0f), 0.0f);
}

TEST (Ruvovuda, SameOutputForAnyBlockSplit)
{
    const auto chunk = zarcore::writeImpulseChunk ({ { 5, ruvovudaWav ({ 0.9f, 0.3f, -0.2f, 0.1f, 0.05f }, 1, 44100, 1, 24) } });
    const auto slot = ruvovudaSlot ({ { 11, 5.0f / 20.0f }, { 45, 1.0f / 11.0f }, { 46, 9.0f / 11.0f }, { 47, 8.0f / 11.0f }, { 48, 7.0f / 11.0f },
                                      { 49, 1.0f }, { 2, 1.0f }, { 4, 0.8f }, { 0, 0.6f } },
                                    chunk);
    expectSameForAnySplit (dynSlotMaker (slot), slot, noise (5000, 7, 0.4f), 0.0f);
    const auto modulated = ruvovudaSlot ({ { 45, 2.0f / 11.0f }, { 46, 3.0f / 11.0f }, { 47, 4.0f / 11.0f }, { 48, 5.0f / 11.0f }, { 49, 6.0f / 11.0f } });
    expectSameForAnySplit (dynSlotMaker (modulated), modulated, noise (5000, 7, 0.4f), 0.0f);
}

#include "tests/support/AllocationCounting.h"

TEST (Ruvovuda, OnlyTheFirstBlockAfterPrepareBuildsPedalsAndCabinet)
{
    std::vector<float> impulse (4410, 0.0f);
    impulse[0] = 1.0f;
    impulse[100] = 0.5f;
    const auto chunk = zarcore::writeImpulseChunk ({ { 5, ruvovudaWav (impulse, 1, 44100, 3, 32) } });
    const auto slot = ruvovudaSlot ({ { 11, 5.0f / 20.0f }, { 45, 1.0f / 11.0f }, { 46, 1.0f }, { 47, 9.0f / 11.0f }, { 2, 1.0f } }, chunk);
    auto fx = createEffectForSlot (slot);
    fx->prepare (48000.0);
    auto s = noise (4096, 9, 0.3f);
    fx->process (s.left.data(), s.right.data(), 512, slot.params.data(), 120.0); // builds the chain
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (size_t start = 512; start < s.size(); start += 512)
    {
        if (start == 2048)
            fx->reset(); // the rack's idle reset: the chain is prepared again without being rebuilt
        fx->process (s.left.data() + start, s.right.data() + start, 512, slot.params.data(), 120.0);
    }
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}

namespace
{
std::unique_ptr<zarcore::PedalFx> ruvovudaPedal (int kind, double rate, std::initializer_list<float> knobs)
{
    auto pedal = zarcore::createPedal (kind);
    pedal->prepare (rate);
    pedal->reset();
    int k = 0;
    for (float v : knobs)
        pedal->setKnob (k++, v);
    return pedal;
}
} // namespace

TEST (RuvovudaModulation, DelayEchoesAfterItsTime)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        // Time 0.5: about half the one-second line; level 0.5: -(0.9·0.25 + 0.1) = -0.325; no feedback.
        auto delay = ruvovudaPedal (6, rate, { 0.5f, 0.0f, 0.5f });
        Stereo s ((size_t) (rate * 1.5));
        s.left[2000] = s.right[2000] = 1.0f;
        delay->process (s.left.data(), s.right.data(), (int) s.size());
        size_t at = 2001;
        for (size_t i = 2001; i < s.size(); ++i)
            if (std::abs (s.left[i]) > std::abs (s.left[at]))
                at = i;
        const double expected = (rate - 2.0) * 0.5 + 2.0;
        EXPECT_NEAR ((double) (at - 2000), expected, 0.02 * expected) << rate;
        double echo = 0.0; // interpolation spreads the echo over neighbouring samples
        for (size_t i = at - 3; i <= at + 3; ++i)
            echo += s.left[i];
        EXPECT_NEAR (echo, -0.325, 0.02) << rate;
        EXPECT_EQ (s.left[2000], 1.0f);
    }
}

TEST (RuvovudaModulation, FlangerChorusModulatorAndPhaser)
{
    const double rate = 48000.0;
    // The flanger's comb: a short delay of under 240 samples mixed back inverted.
    auto flanger = ruvovudaPedal (3, rate, { 1.0f, 0.0f, 1.0f });
    Stereo s (9600);
    s.left[100] = s.right[100] = 1.0f;
    flanger->process (s.left.data(), s.right.data(), (int) s.size());
    size_t echo = 101;
    for (size_t i = 101; i < 2000; ++i)
        if (std::abs (s.left[i]) > std::abs (s.left[echo]))
            echo = i;
    EXPECT_GT (echo - 100, 100u);
    EXPECT_LE (echo - 100, 240u);

    // Chorus with its level at 0 leaves the signal as it is.
    auto chorus = ruvovudaPedal (2, rate, { 0.8f, 0.5f, 0.0f });
    const auto input = noise (4800, 2, 0.4f);
    auto dry = input;
    chorus->process (dry.left.data(), dry.right.data(), (int) dry.size());
    EXPECT_EQ (dry.left, input.left);
    auto wide = ruvovudaPedal (2, rate, { 0.8f, 0.5f, 1.0f });
    auto chorused = input;
    wide->process (chorused.left.data(), chorused.right.data(), (int) chorused.size());
    EXPECT_NE (chorused.left, chorused.right);

    // A modulator at rate 0 has no movement: both channels carry the delay voice alike.
    auto still = ruvovudaPedal (10, rate, { 0.5f, 1.0f, 1.0f, 0.0f });
    auto m = input;
    still->process (m.left.data(), m.right.data(), (int) m.size());
    EXPECT_EQ (m.left, m.right);
    EXPECT_GT (rms (m.left, 2400), 0.05);

    // The phaser treats both channels alike and keeps a steady level without sweep.
    auto phaser = ruvovudaPedal (4, rate, { 0.5f, 0.3f, 0.0f, 1.0f });
    auto tone = sine (3000.0, rate, 48000, 0.3f);
    phaser->process (tone.left.data(), tone.right.data(), (int) tone.size());
    EXPECT_EQ (tone.left, tone.right);
    EXPECT_NEAR (rms (tone.left, 24000, 36000), rms (tone.left, 36000, 48000), 1e-3);
    EXPECT_LT (peak (tone.left), 0.3 * 2.5);
}

TEST (RuvovudaModulation, ReverbTailFollowsItsKnobs)
{
    const double rate = 44100.0;
    auto tailEnergy = [rate] (float decayKnob, float dampKnob, float levelKnob, size_t from, size_t to)
    {
        auto reverb = ruvovudaPedal (5, rate, { decayKnob, dampKnob, levelKnob });
        Stereo s ((size_t) (rate * 3));
        s.left[100] = s.right[100] = 1.0f;
        reverb->process (s.left.data(), s.right.data(), (int) s.size());
        double energy = 0.0;
        for (size_t i = from; i < to; ++i)
        {
            EXPECT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i]));
            energy += (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
        }
        return energy;
    };
    const auto late = [&] (float decay, float damp, float level)
    { return tailEnergy (decay, damp, level, (size_t) (rate * 1.0), (size_t) (rate * 2.0)); };
    // 12 s of decay rings far longer than 0.1 s; a late level knob at 0 silences the tail.
    EXPECT_GT (late (1.0f, 0.5f, 1.0f), 1000.0 * late (0.0f, 0.5f, 1.0f) + 1e-12);
    EXPECT_GT (late (1.0f, 0.5f, 1.0f), 1e-4);
    EXPECT_LT (late (1.0f, 0.5f, 0.0f), 1e-12);
    // Without damping the tail keeps more of its highs, hence more energy.
    EXPECT_GT (late (0.8f, 0.0f, 1.0f), late (0.8f, 1.0f, 1.0f));

    auto reverb = ruvovudaPedal (5, rate, { 0.7f, 0.5f, 1.0f });
    Stereo s ((size_t) rate);
    s.left[100] = 1.0f;
    reverb->process (s.left.data(), s.right.data(), (int) s.size());
    EXPECT_NE (s.left, s.right);
    EXPECT_NEAR (s.left[100], 1.0f, 1e-3); // the dry signal passes at unity
}
