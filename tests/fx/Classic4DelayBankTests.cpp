// Delay Bank: the DR blob, the texts, echoes measured with impulses at every oversampling, the
// feedback, ping-pong, offsets, solo, windows, filters and state updates in place.

#include "ClassicFxChecks.h"

#include "fx/classic4/DelayBankEffect.h"
#include "fx/drmap/DrEffectConversion.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::drdbank;

namespace
{
EffectSlot delayBankSlot (const DelayBankState& s, float dry = 0.0f)
{
    auto slot = initEffectSlot (EffectKind::rurodiDelayBank);
    slot.state = writeState (s);
    slot.params[0] = dry;
    return slot;
}

/** The loudest sample of each echo: runs of samples above the threshold closer than 64 samples
    to each other count as one echo (the oversampling filters ring around each one). */
std::vector<size_t> delayBankPeaks (const std::vector<float>& v, float threshold)
{
    std::vector<size_t> at;
    size_t last = 0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        if (std::abs (v[i]) <= threshold)
            continue;
        if (at.empty() || i - last > 64)
            at.push_back (i);
        else if (std::abs (v[i]) > std::abs (v[at.back()]))
            at.back() = i;
        last = i;
    }
    return at;
}

Stereo delayBankRender (const EffectSlot& slot, Stereo s, double rate, double tempo = 120.0, int block = 512)
{
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    render (*fx, s, slot.params.data(), tempo, block);
    return s;
}
} // namespace

TEST (Classic4DelayBank, BlobRules)
{
    auto bytes = writeState (defaultState());
    ASSERT_EQ (bytes.size(), 792u);
    EXPECT_EQ (parseState (bytes), defaultState());
    EXPECT_FALSE (parseState (std::vector<std::uint8_t> (bytes.begin(), bytes.end() - 1)).has_value());
    for (std::uint32_t version : { 14u, 17u })
    {
        auto other = bytes;
        std::memcpy (other.data(), &version, 4);
        EXPECT_FALSE (parseState (other).has_value()) << version;
    }
    auto longer = bytes;
    longer.resize (900, 7);
    EXPECT_EQ (writeState (*parseState (longer)), bytes);

    auto odd = bytes;
    const std::int32_t v15 = 15, time = 144, type = 8, order = 5, mode = -1, over = 3, solo = 9;
    std::memcpy (odd.data(), &v15, 4);
    std::memcpy (odd.data() + 4 + 4 * bankValue (2, 8), &time, 4);
    std::memcpy (odd.data() + 536 + 32 * 2, &type, 4);
    std::memcpy (odd.data() + 536 + 32 * 2 + 4, &order, 4);
    std::memcpy (odd.data() + 536 + 32 * 2 + 17, &mode, 4);
    std::memcpy (odd.data() + 4 + 4 * oversamplingIndex, &over, 4);
    std::memcpy (odd.data() + 4 + 4 * soloIndex, &solo, 4);
    const auto s = parseState (odd);
    ASSERT_TRUE (s.has_value());
    EXPECT_EQ (s->version, 16u);
    EXPECT_EQ (s->values[(size_t) bankValue (2, 8)], 1440);
    EXPECT_EQ (s->records[2].filter1Type, 0);
    EXPECT_EQ (s->records[2].filter1Order, 2);
    EXPECT_EQ (s->records[2].mode, 0);
    EXPECT_EQ (s->values[oversamplingIndex], 2);
    EXPECT_EQ (s->values[soloIndex], 9);

    // Written and parsed again, any random state stays the same.
    unsigned seed = 46;
    for (int round = 0; round < 200; ++round)
    {
        auto random = randomBytes (792 + (size_t) (round % 20), seed);
        const std::uint32_t version = 16;
        std::memcpy (random.data(), &version, 4);
        const auto parsed = parseState (random);
        ASSERT_TRUE (parsed.has_value());
        EXPECT_EQ (parseState (writeState (*parsed)), parsed) << round;
        const auto slot = nativeSlotFromDrState ("Rurodi Delay Bank", random, 120.0);
        ASSERT_TRUE (slot.has_value());
        EXPECT_EQ (slot->kind, toInt (EffectKind::rurodiDelayBank));
        EXPECT_EQ (slot->state, writeState (*parsed));
        // Any such state renders without leaving finite values.
        auto fx = createEffectForSlot (*slot);
        fx->prepare (44100.0);
        auto sig = noise (600, (unsigned) round);
        render (*fx, sig, slot->params.data());
        for (size_t i = 0; i < sig.size(); ++i)
            ASSERT_TRUE (std::isfinite (sig.left[i]) && std::isfinite (sig.right[i])) << round;
    }
}

TEST (Classic4DelayBank, Texts)
{
    const auto s = defaultState();
    auto unsynced = s;
    unsynced.records[0].sync = false;
    unsynced.records[0].filter1Type = 1;
    EXPECT_EQ (formatStateParam (s, bankValue (0, 0), -64), "50% left");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 0), 0), "Centred");
    EXPECT_EQ (formatStateParam (unsynced, bankValue (0, 8), 1920), "500.0 ms");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 8), 1440), "3.00 steps");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 1), -128), "0.0 dB (inv.)");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 14), 0), "-inf dB");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 9), 0), "0 ms");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 9), -512), "500.00 ms left");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 4), 128), "+0.0 dB");
    EXPECT_EQ (formatStateParam (s, bankValue (0, 3), 32768), "50%");
    EXPECT_EQ (formatStateParam (unsynced, bankValue (0, 2), 0), "132 Hz");
    EXPECT_EQ (formatStateParam (s, 131, 0), "");
    EXPECT_EQ (paramName (4 + 16 + 8), "Time");
    EXPECT_EQ (paramName (131), "");
    EXPECT_EQ (paramMin (bankValue (3, 9)), -512);
    EXPECT_EQ (paramMax (bankValue (3, 8)), 7680);
    expectTexts ({ { EffectKind::rurodiDelayBank, 0, 1.0f, "0.0 dB" }, { EffectKind::rurodiDelayBank, 1, 0.0f, "-inf dB" },
                   { EffectKind::rurodiDelayBank, 3, 0.5f, "50%" } });
}

TEST (Classic4DelayBank, EchoesAtTheSyncedTimeForEveryRateAndOversampling)
{
    for (double rate : classicRates)
        for (int over : { 0, 1, 2 })
            for (double tempo : { 120.0, 60.0 })
            {
                auto s = defaultState();
                s.values[oversamplingIndex] = over;
                const auto slot = delayBankSlot (s);
                const auto out = delayBankRender (slot, impulse ((size_t) (rate * 1.8), 1.0f, 1.0f, 100), rate, tempo);
                // Three steps of a quarter beat; with the output after the feedback stage each
                // echo is half the one before.
                const double step = rate * 60.0 / tempo / 4.0;
                const auto peaks = delayBankPeaks (out.left, 0.05f);
                ASSERT_GE (peaks.size(), 2u) << rate << " " << over << " " << tempo;
                EXPECT_NEAR ((double) peaks[0] - 100.0, 3.0 * step, over > 0 ? 6.0 : 0.5) << rate << " " << over << " " << tempo;
                EXPECT_NEAR ((double) (peaks[1] - peaks[0]), 3.0 * step, 1.0) << rate << " " << over << " " << tempo;
                // Each echo's energy, so that the oversampling filters' ringing counts too.
                auto energy = [&out] (size_t at) {
                    double sum = 0.0;
                    for (size_t i = at - 64; i < at + 64; ++i)
                        sum += (double) out.left[i] * out.left[i];
                    return std::sqrt (sum);
                };
                const double first = energy (peaks[0]), second = energy (peaks[1]);
                if (over == 0)
                {
                    EXPECT_NEAR (first, 0.5, 1e-5) << rate << " " << tempo;
                    EXPECT_NEAR (second, 0.25, 1e-5) << rate << " " << tempo;
                }
                else
                    EXPECT_NEAR (second / first, 0.5, 0.01) << rate << " " << over << " " << tempo;
            }
}

TEST (Classic4DelayBank, PingPongOffsetSoloAndTap)
{
    const double rate = 48000.0;
    const double echo = 3.0 * rate * 0.125;
    {
        auto s = defaultState();
        s.records[0].mode = 3;
        const auto out = delayBankRender (delayBankSlot (s), impulse ((size_t) (rate * 1.3), 1.0f, 0.0f, 0), rate);
        // Each repeat changes sides: right, left, right.
        EXPECT_NEAR (out.right[(size_t) echo], 0.5, 1e-5);
        EXPECT_EQ (out.left[(size_t) echo], 0.0f);
        EXPECT_NEAR (out.left[(size_t) (2 * echo)], 0.25, 1e-5);
        EXPECT_NEAR (out.right[(size_t) (3 * echo)], 0.125, 1e-5);
    }
    {
        // Stereo offset -512: the left echo comes 500 ms after the right one.
        auto s = defaultState();
        s.values[(size_t) bankValue (0, 9)] = -512;
        s.values[(size_t) bankValue (0, 6)] = 0;
        s.records[0].tap = true;
        const auto out = delayBankRender (delayBankSlot (s), impulse ((size_t) (rate * 1.5), 1.0f, 1.0f, 0), rate);
        const auto left = delayBankPeaks (out.left, 0.5f), right = delayBankPeaks (out.right, 0.5f);
        ASSERT_EQ (left.size(), 1u);
        ASSERT_EQ (right.size(), 1u);
        EXPECT_EQ ((double) right[0], echo);
        EXPECT_EQ ((double) (left[0] - right[0]), rate * 0.5);
        EXPECT_NEAR (out.right[right[0]], 1.0, 1e-5); // tap on: the echo before the feedback stage
    }
    {
        // Solo 1: only bank 1 is heard, yet bank 0's send still reaches it.
        auto s = defaultState();
        s.values[soloIndex] = 1;
        s.records[1].on = true;
        s.records[1].mode = 0;
        s.values[(size_t) bankValue (0, 15)] = 128;
        s.values[(size_t) bankValue (1, 1)] = 0; // bank 1 hears only the send
        const auto out = delayBankRender (delayBankSlot (s), impulse ((size_t) (rate * 0.5), 1.0f, 1.0f, 0), rate);
        EXPECT_NEAR (out.left[(size_t) echo], 0.5, 1e-5);
        auto silent = s;
        silent.values[(size_t) bankValue (0, 15)] = 0;
        const auto none = delayBankRender (delayBankSlot (silent), impulse ((size_t) (rate * 0.5), 1.0f, 1.0f, 0), rate);
        EXPECT_EQ (peak (none.left), 0.0);
    }
}

TEST (Classic4DelayBank, StepWindowShapes)
{
    const double rate = 44100.0;
    double means[3] {};
    int at = 0;
    for (int shape : { -128, 0, 128 })
    {
        auto s = defaultState();
        s.records[0].mode = 0; // no delay: the window acts on the input itself
        s.records[0].sync = false;
        s.records[0].steps = 4;
        s.records[0].shape = shape;
        s.values[(size_t) bankValue (0, 8)] = 3840; // one second
        Stereo dc ((size_t) rate);
        std::fill (dc.left.begin(), dc.left.end(), 1.0f);
        const auto out = delayBankRender (delayBankSlot (s), dc, rate);
        const size_t piece = (size_t) (rate / 4);
        for (size_t k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (out.left[k * piece], 0.0, 0.01) << shape;
            EXPECT_NEAR (out.left[k * piece + piece / 2], 1.0, 0.01) << shape;
        }
        means[at++] = rms (out.left);
    }
    EXPECT_LT (means[0], means[1]);
    EXPECT_LT (means[1], means[2]);
}

TEST (Classic4DelayBank, FilterOneKeepsItsFrequencyWhenOversampling)
{
    const double rate = 48000.0;
    for (int over : { 0, 2 })
    {
        auto s = defaultState();
        s.values[oversamplingIndex] = over;
        s.records[0].mode = 0;
        s.records[0].filter1Type = 1; // low pass
        s.values[(size_t) bankValue (0, 2)] = 40000;
        s.values[(size_t) bankValue (0, 3)] = 0;
        const auto slot = delayBankSlot (s);
        auto gain = [&] (double hz) {
            auto fx = createEffectForSlot (slot);
            fx->prepare (rate);
            return gainAt (*fx, slot.params.data(), hz, rate);
        };
        const double cutoff = ((std::pow (1501.0, 40000.0 / 65536.0) - 1.0) * 0.0006646666442975402 + 0.003) * 44100.0;
        // Resonance 0 is a Q of 0.1: the analog low pass 1 / sqrt((1 - x^2)^2 + (x / 0.1)^2).
        auto analog = [] (double x) { return -10.0 * std::log10 ((1.0 - x * x) * (1.0 - x * x) + 100.0 * x * x); };
        EXPECT_NEAR (gain (cutoff / 10.0), analog (0.1), 0.1) << over;
        EXPECT_NEAR (gain (cutoff), analog (1.0), 0.3) << over;
        EXPECT_LT (gain (cutoff * 3.0), -25.0) << over;
    }
}

TEST (Classic4DelayBank, StateUpdatesInPlace)
{
    const double rate = 44100.0;
    auto s = defaultState();
    auto slot = delayBankSlot (s);
    auto fx = createEffectForSlot (slot);
    fx->prepare (rate);
    auto moved = s;
    moved.values[(size_t) bankValue (0, 8)] = 960; // two steps
    EXPECT_TRUE (fx->tryUpdate (writeState (moved)));
    EXPECT_FALSE (fx->tryUpdate (writeState (moved))); // the first one is not taken yet
    auto sig = impulse ((size_t) rate, 1.0f, 1.0f, 0);
    render (*fx, sig, slot.params.data());
    EXPECT_NEAR (sig.left[(size_t) (2 * rate * 0.125)], 0.5, 1e-5);
    auto structural = moved;
    structural.records[0].mode = 2;
    EXPECT_FALSE (fx->tryUpdate (writeState (structural)));
    EXPECT_FALSE (fx->tryUpdate ({ 1, 2, 3 }));
}

TEST (Classic4DelayBank, SplitsAndAllocations)
{
    auto busy = defaultState();
    for (int b = 0; b < 8; ++b)
    {
        busy.records[(size_t) b].on = true;
        busy.records[(size_t) b].filter1Type = 1 + b % 7;
        busy.records[(size_t) b].filter2Type = 1 + (b + 3) % 7;
        busy.records[(size_t) b].filter1Order = 2;
        busy.records[(size_t) b].filter2Order = 2;
        busy.records[(size_t) b].steps = b;
        busy.records[(size_t) b].mode = 1 + b % 3;
        busy.values[(size_t) bankValue (b, 5)] = 40 - 10 * b;
        busy.values[(size_t) bankValue (b, 7)] = 30 - 9 * b;
        busy.values[(size_t) bankValue (b, 15)] = 60;
    }
    busy.values[oversamplingIndex] = 2;
    const EffectMaker make = [] { return createNativeEffect (EffectKind::rurodiDelayBank); };
    const EffectMaker makeBusy = [&busy] { return createDelayBankEffect (writeState (busy)); };
    expectSameForAnySplit (make, initEffectSlot (EffectKind::rurodiDelayBank), noise (6000, 16), 1e-6f);
    expectSameForAnySplit (makeBusy, delayBankSlot (busy, 0.5f), noise (6000, 17), 1e-5f);

    auto fx = makeBusy();
    fx->prepare (48000.0);
    const auto slot = delayBankSlot (busy, 0.5f);
    auto sig = noise (8192, 18);
    kelv::test::countedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    render (*fx, sig, slot.params.data(), 120.0, 512);
    fx->reset();
    render (*fx, sig, slot.params.data(), 120.0, 512);
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (kelv::test::countedAllocations.load(), 0);
}
