// The Scratcher: its parameter steps and texts, the saved state, the platter's three modes on a
// real sample, and the timecode decoder following a synthesised control signal.
#include "FxTestSignals.h"

#include "fx/EffectSlotRules.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/scratcher/ScratcherEffect.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
using namespace fxtest;
using namespace kelv::scratcher;

namespace
{
std::string text (int index, float x)
{
    return formatNativeParam (EffectKind::rurodiScratcher, (std::uint32_t) index, x, 120.0);
}

/** A 441 Hz sine of one second at 44.1 kHz, on the 16-bit grid. */
std::shared_ptr<const Turntable> sineTable()
{
    std::vector<float> wave (44100);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = std::round (16000.0f * (float) std::sin (twoPi * 441.0 * (double) i / 44100.0)) / 32768.0f;
    return makeTurntable (wave.data(), nullptr, wave.size(), 44100.0);
}

EffectSlot scratcherSlot (std::initializer_list<std::pair<int, float>> values)
{
    return slotWith (EffectKind::rurodiScratcher, values);
}

/** Renders silence through a scratcher playing the sine, in blocks. */
Stereo play (ScratcherEffect& fx, const EffectSlot& slot, double rate, double seconds, int block = 256)
{
    Stereo s ((size_t) (rate * seconds));
    render (fx, s, slot.params.data(), 120.0, block);
    return s;
}
} // namespace

TEST (Scratcher, ParameterTexts)
{
    const struct { int index; float x; const char* expected; } cases[] = {
        { 0, 0.023f, "2.3%" },           { 1, 0.5f, "Off" },           { 1, 0.51f, "On" },
        { 2, 0.5f, "1.00x" },            { 3, 0.25f, "25%" },          { 4, 0.5f, "Centered" },
        { 4, 0.75f, "50% right" },       { 4, 0.25f, "50% left" },     { 5, 0.0f, "-inf dB" },
        { 5, 1.0f, "0.0 dB" },           { 8, 0.25f, "Backwards" },    { 8, 0.5f, "Stopped" },
        { 8, 0.75f, "Forwards" },        { 9, 0.908f, "90.8%" },       { 13, 0.5f, "+0" },
        { 13, 1.0f, "+9" },              { 14, 0.0625f, "Vinyl code A, Side A" }, { 14, 1.0f, "Timecode CD" },
        { 14, -0.5f, "Off" },            { 15, 0.5f, "On" },           { 16, 0.5f, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (c.index, c.x), c.expected) << c.index << " " << c.x;
    EXPECT_EQ (timecodeTypeOf (1.0f), 0);
    EXPECT_EQ (timecodeTypeOf (0.0625f), 1);
    EXPECT_EQ (stepOfTimecodeType (-1), 0);
    EXPECT_EQ (transportOf (0.25f), -1);
    EXPECT_EQ (rotationsOf (0.5f), 9);
    const auto defaults = defaultValues();
    const auto slot = initEffectSlot (EffectKind::rurodiScratcher);
    for (int i = 0; i < steppedParams; ++i)
        EXPECT_NEAR (defaults[(size_t) i], slot.params[(size_t) i], 1e-6) << i;
}

TEST (Scratcher, SavedStatesRoundTripAndStayInBounds)
{
    auto values = defaultValues();
    values[1] = 1.0f;  // muted
    values[8] = 0.0f;  // backwards
    values[13] = 11.0f / 18.0f;
    const auto bytes = encodeDrState (values, "loops/break.wav", 4, true);
    const auto read = parseDrState (bytes);
    ASSERT_TRUE (read.ok);
    EXPECT_EQ (read.samplePath, "loops/break.wav");
    EXPECT_EQ (read.timecodeType, 4);
    EXPECT_TRUE (read.riaa);
    for (int i = 0; i < steppedParams; ++i)
        EXPECT_NEAR (read.values[(size_t) i], snapValue (i, values[(size_t) i]), 1e-6) << i;

    auto older = bytes;
    older[0] = (std::uint8_t) (1001001 & 0xff); // version 1001001: no timecode fields
    EXPECT_EQ (parseDrState (older).timecodeType, -1);
    EXPECT_FALSE (parseDrState (older).riaa);
    auto typeTwelve = bytes;
    typeTwelve[bytes.size() - 5] = 12;
    EXPECT_EQ (parseDrState (typeTwelve).timecodeType, 7);
    const std::vector<std::uint8_t> cut (bytes.begin(), bytes.begin() + 70); // the path runs past the end
    EXPECT_FALSE (parseDrState (cut).ok);
    const std::vector<std::uint8_t> endsAfterPath (bytes.begin(), bytes.begin() + 64 + 15);
    EXPECT_EQ (parseDrState (endsAfterPath).timecodeType, -1);

    const auto slot = nativeSlotFromDrState ("Rurodi Scratcher", bytes, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::rurodiScratcher);
    EXPECT_EQ (text (1, slot->params[1]), "On");
    EXPECT_EQ (text (14, slot->params[14]), "Vinyl code B, Side A");
    EXPECT_EQ (slot->params[15], 1.0f);

    std::mt19937 random (5);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> noise (round % 3 == 0 ? bytes : std::vector<std::uint8_t> ((size_t) (random() % 120)));
        for (auto& b : noise)
            if (random() % 4 == 0)
                b = (std::uint8_t) random();
        noise.resize (random() % (noise.size() + 1));
        const auto state = parseDrState (noise);
        if (state.ok)
            for (const float v : state.values)
                ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
        ASSERT_TRUE (nativeSlotFromDrState ("Rurodi Scratcher", noise, 120.0).has_value());
    }
}

TEST (Scratcher, TurntablesAreStoredAt44100On16Bits)
{
    std::vector<float> ramp (22050);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 22050.0f;
    const auto table = makeTurntable (ramp.data(), nullptr, ramp.size(), 22050.0);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frames, 44100);
    EXPECT_EQ (table->samples[2 * 44100], table->samples[0]); // the guard frame
    EXPECT_EQ (table->samples[2 * 1000], table->samples[2 * 1000 + 1]); // mono on both channels
    EXPECT_NEAR (table->samples[2 * 1001], 500.5f / 22050.0f, 1.0 / 32768.0);

    const float full[] = { 1.0f, -1.0f, 0.5f };
    const auto quantised = makeTurntable (full, full, 3, 44100.0);
    EXPECT_EQ (quantised->samples[0], 1.0f); // all on the grid: kept
    const float offGrid[] = { 1.0f, 0.1f, -1.0f };
    EXPECT_EQ (makeTurntable (offGrid, nullptr, 3, 44100.0)->samples[0], 32767.0f / 32768.0f);
    EXPECT_EQ (makeTurntable (offGrid, nullptr, 1, 44100.0), nullptr);
}

TEST (Scratcher, FreeModePlaysAboutOneFramePerSampleAtAnyRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const float transport : { 1.0f, 0.0f })
        {
            ScratcherEffect fx (sineTable());
            fx.prepare (rate);
            const auto slot = scratcherSlot ({ { 8, transport } });
            const auto out = play (fx, slot, rate, 4.0);
            // The motor needs a few time constants (7400 samples) to reach its speed.
            const double hz = zeroCrossingFrequency (out.left, rate, (size_t) (rate * 3.0));
            EXPECT_NEAR (hz, 441.0 * rate / 44100.0, 2.0) << rate << " transport " << transport;
            EXPECT_GT (rms (out.right, (size_t) (rate * 3.0)), 0.2);
        }
}

TEST (Scratcher, StoppedPlatterCoastsAndHoldSettlesOnItsTarget)
{
    ScratcherEffect fx (sineTable());
    fx.prepare (44100.0);
    play (fx, scratcherSlot ({ { 8, 1.0f } }), 44100.0, 2.0);
    const float moving = fx.deck.velocity;
    ASSERT_GT (moving, 0.0f);
    std::vector<float> l (100), r (100);
    const auto stopped = scratcherSlot ({ { 8, 0.5f } });
    fx.process (l.data(), r.data(), 100, stopped.params.data(), 120.0);
    const float k = 0.99999f - 0.0005f * 0.25f;
    EXPECT_NEAR (fx.deck.velocity, moving * std::pow (k, 100.0f), moving * 1e-4);

    ScratcherEffect held (sineTable());
    held.prepare (48000.0);
    const auto slot = scratcherSlot ({ { 6, 1.0f }, { 0, 0.25f }, { 13, 11.0f / 18.0f } });
    play (held, slot, 48000.0, 3.0);
    EXPECT_NEAR (held.deck.position, 2.25f, 0.001f);
    EXPECT_NEAR (held.readout (0), 0.25f, 0.001f);
}

TEST (Scratcher, MuteFadesThePlatterAndTheInputPasses)
{
    ScratcherEffect fx (sineTable());
    fx.prepare (44100.0);
    play (fx, scratcherSlot ({ { 8, 1.0f } }), 44100.0, 2.0);
    auto input = sine (100.0, 44100.0, 44100, 0.25f);
    const auto dry = input;
    render (fx, input, scratcherSlot ({ { 8, 1.0f }, { 1, 1.0f } }).params.data(), 120.0, 256);
    double residual = 0.0;
    for (size_t i = 22050; i < input.size(); ++i)
        residual = std::max (residual, (double) std::abs (input.left[i] - dry.left[i]));
    EXPECT_LT (residual, 1e-4);

    // Without a sample nothing is added, in every mode.
    auto plain = createNativeEffect (EffectKind::rurodiScratcher);
    plain->prepare (44100.0);
    auto s = sine (300.0, 44100.0, 4096);
    const auto before = s;
    render (*plain, s, scratcherSlot ({ { 8, 1.0f }, { 14, 0.125f } }).params.data());
    EXPECT_EQ (s.left, before.left);
}

TEST (Scratcher, TimecodeSignalMovesThePlatter)
{
    const int type = 3; // the CD code: no offset, primary on the right
    ensureTimecodeTable (type, true);
    const auto* format = timecodeFormat (type);
    ASSERT_NE (format, nullptr);
    ASSERT_NE (timecodeTable (type), nullptr);

    // The code word at index 5000 and on, one bit a cycle: a quadrature carrier at 1000 Hz whose
    // primary amplitude carries the next bit of the sequence.
    std::uint32_t code = format->seed;
    for (int i = 0; i < 5000; ++i)
        code = lfsrNext (code, *format);
    const double rate = 48000.0, seconds = 1.0;
    Stereo signal ((size_t) (rate * seconds));
    // Build the bit per cycle from the sequence.
    std::vector<bool> bits;
    std::uint32_t c = code;
    for (int i = 0; i < 1100; ++i)
    {
        const auto next = lfsrNext (c, *format);
        bits.push_back ((next & 1u) != 0);
        c = next;
    }
    for (size_t i = 0; i < signal.size(); ++i)
    {
        const double phase = twoPi * 1000.0 * (double) i / rate;
        const auto cycle = (size_t) (1000.0 * (double) i / rate);
        const float amplitude = bits[cycle] ? 0.5f : 0.3f;
        signal.right[i] = amplitude * (float) std::sin (phase);
        signal.left[i] = -0.4f * (float) std::cos (phase); // the secondary leads: forwards
    }

    ScratcherEffect fx (sineTable());
    fx.prepare (rate);
    const auto slot = scratcherSlot ({ { 14, timecodeValue (type) } });
    auto out = signal;
    render (fx, out, slot.params.data(), 120.0, 480);
    const auto& decoder = fx.deck.timecode();
    EXPECT_NEAR (decoder.pitchV, 1.0, 0.02);
    EXPECT_NEAR (decoder.position, 5.0 + seconds, 0.05);
    EXPECT_GT (rms (out.left, (size_t) (rate * 0.8)), 0.1); // the platter's sine replaces the control signal
}
} // namespace kelv
