// The Emitora splits its input into transient and sustain parts: measured on clicks over a
// steady tone, through its two send outputs, with each part effect, over rates and block splits.
#include "FxTestSignals.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/ParamText.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/emitora/EmitoraEffect.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
using namespace fxtest;

namespace
{
/** Everything the effect gives for one signal: main output and both sends. */
struct EmitoraRun
{
    Stereo main, transient, sustain;
};

EmitoraRun runEmitora (const EffectSlot& slot, const Stereo& input, double rate, int block = 256, double tempo = 120.0,
                       bool missingSidechain = false)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    EmitoraRun out { input, Stereo (input.size()), Stereo (input.size()) };
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        const int n = (int) std::min<size_t> ((size_t) block, input.size() - start);
        fx->setSendOutputAt (0, out.transient.left.data() + start, out.transient.right.data() + start);
        fx->setSendOutputAt (1, out.sustain.left.data() + start, out.sustain.right.data() + start);
        if (missingSidechain)
            fx->setSidechain (input.left.data() + start, nullptr);
        fx->process (out.main.left.data() + start, out.main.right.data() + start, n, slot.params.data(), tempo);
    }
    return out;
}

/** A slot with both part effects off, flat tilts and the given changes in steps. */
EffectSlot plainSlot (std::initializer_list<std::pair<int, int>> steps = {})
{
    auto slot = initEffectSlot (EffectKind::emitora);
    slot.params[38] = emitora::fromSteps (38, 5);
    slot.params[39] = emitora::fromSteps (39, 5);
    for (const auto& [index, n] : steps)
        slot.params[(size_t) index] = emitora::fromSteps (index, n);
    return slot;
}

/** A quiet 220 Hz tone with a sharp click every quarter second. */
Stereo clicksOverTone (double rate, double seconds)
{
    auto s = sine (220.0, rate, (size_t) (rate * seconds), 0.1f);
    const auto every = (size_t) (rate * 0.25);
    for (size_t at = every / 2; at < s.size(); at += every)
        for (size_t i = 0; i < (size_t) (rate * 0.003) && at + i < s.size(); ++i)
        {
            const float click = 0.8f * (float) std::exp (-(double) i / (rate * 0.0006)) * ((i & 1) ? -1.0f : 1.0f);
            s.left[at + i] += click;
            s.right[at + i] += click;
        }
    return s;
}

double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min (to, v.size()); ++i)
        sum += (double) v[i] * v[i];
    return sum;
}
} // namespace

TEST (Emitora, ParameterTextsAndSteps)
{
    const auto slot = initEffectSlot (EffectKind::emitora);
    const struct { int index; const char* text; } defaults[] = {
        { 0, "75%" },         { 1, "50.0 ms" },  { 3, "7.6 dB" },    { 9, "0.10 s" },      { 12, "1.00 s" },
        { 26, "0.250 s" },    { 27, "0:12" },    { 31, "0:19" },     { 35, "Balanced" },   { 38, "Saturation" },
        { 39, "Diffusion" },  { 33, "On" },      { 40, "Off" },      { 14, "6.0 dB" },
    };
    for (const auto& d : defaults)
        EXPECT_EQ (formatNativeParam (EffectKind::emitora, (std::uint32_t) d.index, slot.params[(size_t) d.index], 120.0), d.text) << d.index;
    EXPECT_EQ (emitora::syncedTimeText (0), "0:1");
    EXPECT_EQ (emitora::syncedTimeText (10000), "16:0");
    EXPECT_EQ (emitora::paramValue (3, 0), -120.0f);
    EXPECT_EQ (emitora::paramValue (26, 0), 0.001f);
    EXPECT_EQ (emitora::toSteps (38, 0.4f), 2);
    EXPECT_EQ (emitora::displayWindowSamples (44100.0, 90), 127);
    EXPECT_EQ (emitora::displayWindowSamples (44100.0, 100), 110);
    EXPECT_EQ (emitora::displayWindowSamples (1000.0, 100), 16);
    float defaultsOut[emitora::paramCount];
    emitora::defaultParams (defaultsOut);
    for (int i = 0; i < emitora::paramCount; ++i)
        EXPECT_FLOAT_EQ (defaultsOut[i], slot.params[(size_t) i]) << i;
}

TEST (Emitora, PartsAddUpToTheDelayedInputAndLatencyIsMeasured)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const bool lookahead : { true, false })
        {
            const auto slot = plainSlot ({ { 33, lookahead ? 1 : 0 } });
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            const auto input = clicksOverTone (rate, 1.0);
            const auto run = runEmitora (slot, input, rate);
            // The smoother of the look-ahead delay settles within a few tens of milliseconds.
            const int latency = lookahead ? (int) std::lround (rate * 0.002) : 0;
            std::vector<float> dummy (256);
            fx->process (dummy.data(), dummy.data(), 256, slot.params.data(), 120.0);
            EXPECT_EQ (fx->latencySamples(), latency) << rate;
            double worst = 0.0;
            for (size_t i = (size_t) (rate * 0.1); i < input.size(); ++i)
                worst = std::max (worst, (double) std::abs (run.transient.left[i] + run.sustain.left[i] - input.left[i - (size_t) latency]));
            EXPECT_LT (worst, 1e-6) << rate << " lookahead " << lookahead;
        }
}

TEST (Emitora, ClicksGoToTheTransientPartAndTheToneToTheSustain)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto input = clicksOverTone (rate, 2.0);
        const auto run = runEmitora (plainSlot(), input, rate);
        const auto every = (size_t) (rate * 0.25);
        double clickInTransient = 0.0, clickTotal = 0.0, betweenInTransient = 0.0, betweenTotal = 0.0;
        for (size_t at = every / 2 + every; at + every / 2 < input.size(); at += every)
        {
            const size_t hitFrom = at, hitTo = at + (size_t) (rate * 0.004);
            clickInTransient += energy (run.transient.left, hitFrom, hitTo);
            clickTotal += energy (run.transient.left, hitFrom, hitTo) + energy (run.sustain.left, hitFrom, hitTo);
            const size_t quietFrom = at + every / 2, quietTo = at + every / 2 + (size_t) (rate * 0.05);
            betweenInTransient += energy (run.transient.left, quietFrom, quietTo);
            betweenTotal += energy (run.transient.left, quietFrom, quietTo) + energy (run.sustain.left, quietFrom, quietTo);
        }
        EXPECT_GT (clickInTransient / clickTotal, 0.9) << rate;
        EXPECT_LT (betweenInTransient / betweenTotal, 0.01) << rate;
    }
}

TEST (Emitora, SteadyToneSettlesIntoTheSustainAndAMissingSidechainFiresNothing)
{
    const double rate = 48000.0;
    const auto tone = sine (440.0, rate, (size_t) rate * 2, 0.5f);
    const auto run = runEmitora (plainSlot(), tone, rate);
    EXPECT_LT (energy (run.transient.left, (size_t) rate, tone.size()), 1e-6 * energy (run.sustain.left, (size_t) rate, tone.size()));

    const auto clicks = clicksOverTone (rate, 1.0);
    const auto deaf = runEmitora (plainSlot(), clicks, rate, 256, 120.0, true);
    EXPECT_EQ (energy (deaf.transient.left, 0, clicks.size()), 0.0);
}

TEST (Emitora, SameOutputForAnyBlockSplit)
{
    const double rate = 44100.0;
    const auto input = clicksOverTone (rate, 0.8);
    const auto slot = initEffectSlot (EffectKind::emitora); // saturation and diffusion at work
    const auto reference = runEmitora (slot, input, rate, 256);
    for (const int block : { 64, 1000, 5000 })
    {
        const auto other = runEmitora (slot, input, rate, block);
        EXPECT_EQ (other.main.left, reference.main.left) << block;
        EXPECT_EQ (other.transient.right, reference.transient.right) << block;
        EXPECT_EQ (other.sustain.left, reference.sustain.left) << block;
    }
    EXPECT_GT (rms (reference.main.left), 0.01);
}

TEST (Emitora, PartEffectsShapeTheSustainPart)
{
    const double rate = 48000.0;
    Stereo impulse ((size_t) (rate * 2.5));
    impulse.left[100] = impulse.right[100] = 1.0f;
    // Sustain delay, tempo-synced: 4 steps at 120 BPM settle at 500 ms.
    {
        auto slot = plainSlot ({ { 39, 4 }, { 41, 1 }, { 31, 2500 }, { 33, 0 } });
        slot.params[31] = 4.0f / 16.0f;
        Stereo late ((size_t) (rate * 3.0));
        late.left[(size_t) rate * 2] = late.right[(size_t) rate * 2] = 1.0f; // after the delay time has settled
        const auto run = runEmitora (slot, late, rate, 256, 120.0, true); // no detection: all of it is sustain
        const auto from = (size_t) rate * 2 + 1000;
        const auto echo = (size_t) std::distance (run.sustain.left.begin(),
                                                  std::max_element (run.sustain.left.begin() + (long) from, run.sustain.left.end(),
                                                                    [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        EXPECT_NEAR ((double) (echo - (size_t) rate * 2) / rate, 0.5, 0.002);
    }
    // Bounce with both curves at 0: 32 equal taps, left at odd sixty-fourths of 2 s.
    {
        const auto slot = plainSlot ({ { 39, 1 }, { 23, 5000 }, { 24, 5000 }, { 33, 0 } });
        const auto run = runEmitora (slot, impulse, rate);
        int taps = 0;
        for (int k = 0; k < 32; ++k)
        {
            const auto at = 100 + (size_t) std::llround ((2.0 * k + 1.0) / 64.0 * 2.0 * rate);
            float strongest = 0.0f;
            for (size_t i = at - 2; i <= at + 2 && i < run.sustain.left.size(); ++i)
                strongest = std::max (strongest, std::abs (run.sustain.left[i]));
            taps += strongest > 0.3f ? 1 : 0;
        }
        EXPECT_GE (taps, 30);
    }
    // Saturation adds odd harmonics to a loud tone; Blur and Off pass the part unchanged.
    {
        const auto tone = sine (200.0, rate, (size_t) rate, 0.9f);
        const auto saturated = runEmitora (plainSlot ({ { 39, 0 }, { 17, 10000 }, { 33, 0 } }), tone, rate);
        const double third = toneLevel (saturated.sustain.left, 600.0, rate, (size_t) rate / 2, tone.size());
        const double first = toneLevel (saturated.sustain.left, 200.0, rate, (size_t) rate / 2, tone.size());
        EXPECT_GT (third / first, 0.05);
        const auto blurred = runEmitora (plainSlot ({ { 39, 3 }, { 33, 0 } }), tone, rate);
        const auto off = runEmitora (plainSlot ({ { 33, 0 } }), tone, rate);
        EXPECT_EQ (blurred.sustain.left, off.sustain.left);
    }
    // Diffusion keeps a tone ringing after it stops (its stages take their delays at sign changes).
    {
        auto tone = sine (300.0, rate, (size_t) (rate * 2.0), 0.5f);
        std::fill (tone.left.begin() + (long) rate, tone.left.end(), 0.0f);
        std::fill (tone.right.begin() + (long) rate, tone.right.end(), 0.0f);
        const auto dry = runEmitora (plainSlot ({ { 33, 0 } }), tone, rate, 256, 120.0, true);
        const auto wet = runEmitora (plainSlot ({ { 39, 2 }, { 10, 10000 }, { 33, 0 } }), tone, rate, 256, 120.0, true);
        const auto tailFrom = (size_t) (rate * 1.1), tailTo = (size_t) (rate * 1.6);
        EXPECT_LT (energy (dry.sustain.left, tailFrom, tailTo), 1e-9);
        EXPECT_GT (energy (wet.sustain.left, tailFrom, tailTo), 0.01 * energy (wet.sustain.left, (size_t) (rate * 0.5), (size_t) rate));
    }
}

TEST (Emitora, DisplayHistoryAndIdentity)
{
    auto fx = emitora::createEmitoraEffect();
    auto* display = emitora::asEmitora (fx.get());
    ASSERT_NE (display, nullptr);
    fx->prepare (44100.0);
    EXPECT_EQ (display->windowSamples.load(), 127);
    const auto slot = initEffectSlot (EffectKind::emitora);
    std::vector<float> l (100, 0.5f), r (100, -0.25f);
    fx->process (l.data(), r.data(), 100, slot.params.data(), 120.0);
    EXPECT_EQ (display->written.load(), 0u);
    fx->process (l.data(), r.data(), 100, slot.params.data(), 120.0);
    EXPECT_EQ (display->written.load(), 1u);
    EXPECT_EQ (emitora::asEmitora (createNativeEffect (EffectKind::rurodiMute2).get()), nullptr);
    EXPECT_EQ (emitora::asEmitora (nullptr), nullptr);
}

TEST (Emitora, SavedStatesReadWithinBounds)
{
    const auto words = [] (int version, std::size_t count, std::int32_t fill) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t w = 0; w < count; ++w)
        {
            const auto v = (std::uint32_t) (w == 0 ? version : fill);
            for (int b = 0; b < 4; ++b)
                bytes.push_back ((std::uint8_t) (v >> (8 * b)));
        }
        return bytes;
    };
    auto exact = words (3, 43, 5000);
    const auto state = emitora::parseDrState (exact);
    ASSERT_TRUE (state.has_value());
    EXPECT_EQ (state->steps[0], 5000);
    EXPECT_EQ (state->steps[38], 5);
    EXPECT_EQ (state->steps[33], 1);
    EXPECT_EQ (state->transientSend, 0);
    EXPECT_EQ (state->speed, 90);
    for (const auto& bad : { words (1, 43, 0), words (4, 43, 0), std::vector<std::uint8_t> (exact.begin(), exact.end() - 1) })
        EXPECT_FALSE (emitora::parseDrState (bad).has_value());
    auto negative = words (2, 47, -5);
    const auto clamped = emitora::parseDrState (negative);
    ASSERT_TRUE (clamped.has_value());
    EXPECT_EQ (clamped->steps[0], 0);
    EXPECT_EQ (clamped->transientSend, -5);
    EXPECT_EQ (clamped->speed, 0);

    const auto slot = nativeSlotFromDrState ("Emitora", words (2, 43, 1), 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, (std::uint8_t) EffectKind::emitora);
    EXPECT_FLOAT_EQ (slot->params[0], 0.0001f);
    EXPECT_FLOAT_EQ (slot->params[35], 0.5f);

    std::mt19937 random (11);
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<std::uint8_t> bytes ((size_t) (random() % 200));
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        if (bytes.size() >= 4 && round % 2 == 0)
            bytes[0] = 2, bytes[1] = bytes[2] = bytes[3] = 0;
        const auto read = nativeSlotFromDrState ("Emitora", bytes, 120.0);
        ASSERT_TRUE (read.has_value());
        for (int i = 0; i < emitora::paramCount; ++i)
            ASSERT_TRUE (read->params[(size_t) i] >= 0.0f && read->params[(size_t) i] <= 1.0f);
    }
}
} // namespace kelv
