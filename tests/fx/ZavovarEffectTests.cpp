// The Zavovar slot: its state blob, the effect around the multiband engine, the DR import and
// the editor's parameter and curve functions, on states the test writes itself.

#include "ClassicFxChecks.h"
#include "ZavovarTestStates.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/zavovar/ZavovarEffect.h"
#include "fx/zavovar/ZavovarStateParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kelv;
using namespace kelv::fxtest;
using namespace kelv::zavovartest;

namespace
{
Bytes zavovarSlotBytes (const StateSpec& spec, std::int32_t mix = -1, std::int32_t mode = 0)
{
    return zavovarfx::encodeSlotState ({ mode, mix, buildState (spec) });
}

EffectMaker zavovarMaker (const Bytes& slotState)
{
    return [slotState] { return zavovarfx::createZavovarEffect (slotState); };
}

/** Steady level of a quiet tone through a fresh effect, as a gain. */
double zavovarToneGain (const Bytes& slotState, double hz, double rate)
{
    auto fx = zavovarfx::createZavovarEffect (slotState);
    fx->prepare (rate);
    const float amplitude = 0.01f;
    auto s = sine (hz, rate, (size_t) rate, amplitude);
    const EffectSlot slot;
    render (*fx, s, slot.params.data());
    return rms (s.left, s.size() / 2) / (amplitude / std::sqrt (2.0));
}

std::int32_t wordAt (const Bytes& bytes, size_t at)
{
    std::int32_t v;
    std::memcpy (&v, bytes.data() + at, 4);
    return v;
}
} // namespace

TEST (ZavovarSlotState, EncodesAndDecodesTheBlob)
{
    struct Case
    {
        std::int32_t mode, mix;
        Bytes payload;
        std::int32_t decodedMode;
    } cases[] = {
        { 0, -1, {}, 0 },
        { 1, 700, { 1, 2, 3 }, 1 },
        { 5, 0, { 9 }, 0 },
        { -1, 1000, Bytes (600, 0x5a), 0 },
    };
    for (const auto& c : cases)
    {
        const auto blob = zavovarfx::encodeSlotState ({ c.mode, c.mix, c.payload });
        ASSERT_EQ (blob.size(), 10 + c.payload.size());
        EXPECT_EQ (Bytes (blob.begin(), blob.begin() + 5), (Bytes { 'K', 'V', 'Z', 'V', 1 }));
        EXPECT_EQ (blob[5], c.decodedMode);
        const auto back = zavovarfx::decodeSlotState (blob);
        ASSERT_TRUE (back.has_value()) << c.mode;
        EXPECT_EQ (back->mode, c.decodedMode);
        EXPECT_EQ (back->mix, c.mix);
        EXPECT_EQ (back->payload, c.payload);
    }

    const auto good = zavovarfx::encodeSlotState ({ 1, 500, { 7, 7 } });
    struct Reject
    {
        const char* what;
        size_t at;
        std::uint8_t value;
    } rejects[] = { { "magic", 0, 'X' }, { "magic end", 3, 'v' }, { "version 0", 4, 0 }, { "version 2", 4, 2 }, { "mode 2", 5, 2 }, { "mode 255", 5, 255 } };
    for (const auto& r : rejects)
    {
        auto bad = good;
        bad[r.at] = r.value;
        EXPECT_FALSE (zavovarfx::decodeSlotState (bad).has_value()) << r.what;
    }
    for (size_t n = 0; n < 10; ++n)
        EXPECT_FALSE (zavovarfx::decodeSlotState (Bytes (good.begin(), good.begin() + (long) n)).has_value()) << n;
    EXPECT_TRUE (zavovarfx::decodeSlotState (Bytes (good.begin(), good.begin() + 10)).has_value());
}

TEST (ZavovarEffect, StatesThatDoNotParsePassAudioThrough)
{
    StateSpec spec;
    const Bytes cases[] = {
        {},
        zavovarfx::encodeSlotState ({ 0, -1, {} }),
        Bytes (700, 0),
        zavovarfx::encodeSlotState ({ 0, 1000, Bytes (600, 0) }),
        zavovarfx::encodeSlotState ({ 1, 1000, [] { StateSpec s; s.versionWord = 14; return buildState (s); }() }), // too new for mode 1
        [&] { auto b = zavovarSlotBytes (spec); b[4] = 2; return b; }(),
    };
    for (const auto& state : cases)
        for (double rate : classicRates)
        {
            auto fx = zavovarfx::createZavovarEffect (state);
            fx->prepare (rate);
            const auto input = noise (3000, 4);
            auto s = input;
            const EffectSlot slot;
            render (*fx, s, slot.params.data(), 120.0, 256);
            EXPECT_EQ (s.left, input.left);
            EXPECT_EQ (s.right, input.right);
            EXPECT_EQ (fx->latencySamples(), 0);
        }
    // The effect factory's kind-26 default is the same pass-through; the kind has no slot values.
    EXPECT_STREQ (describeNativeEffect (EffectKind::zavovar).name, "Zavovar");
    EXPECT_TRUE (describeNativeEffect (EffectKind::zavovar).params.empty());
    auto plain = createNativeEffect (EffectKind::zavovar);
    plain->prepare (48000.0);
    EXPECT_EQ (plain->latencySamples(), 0);
}

TEST (ZavovarEffect, ReportedLatencyIsTheImpulseDelay)
{
    for (const bool fir : { false, true })
        for (double rate : classicRates)
        {
            StateSpec spec;
            spec.fir = fir ? 1 : 0;
            auto fx = createEffectForSlot ([&] {
                auto slot = initEffectSlot (EffectKind::zavovar);
                slot.state = zavovarSlotBytes (spec);
                return slot;
            }());
            fx->prepare (rate);
            const int latency = fx->latencySamples();
            EXPECT_GT (latency, 0) << rate;
            auto s = impulse (8000, 0.25f, 0.25f, 100);
            const EffectSlot slot;
            render (*fx, s, slot.params.data(), 120.0, 333);
            size_t at = 0;
            for (size_t i = 0; i < s.size(); ++i)
                if (std::abs (s.left[i]) > std::abs (s.left[at]))
                    at = i;
            if (fir) // the linear-phase crossover sums to one delayed impulse
                EXPECT_EQ ((int) at - 100, latency) << rate;
            // Nothing leaves before the reported delay.
            EXPECT_LT (peak (std::vector<float> (s.left.begin(), s.left.begin() + 100 + latency - (fir ? 0 : 8))), 1e-6) << rate << " " << fir;
            EXPECT_GT (std::abs (s.left[(size_t) (100 + latency)]), 0.01f) << rate << " " << fir;
        }
}

TEST (ZavovarEffect, MixComesFromTheSlotOrThePreset)
{
    // Bands 0..2 raise their signal by about 18 dB; the master passes it with its identity curve.
    StateSpec spec;
    for (int b = 0; b < 3; ++b)
        spec.bandWord (b, 2) = 2000;
    const double ceiling = 0.975, band = 8.0 * ceiling;
    struct Case
    {
        const char* what;
        std::int32_t slotMix, presetMix, expectedMix;
    } cases[] = {
        { "fully processed", 1000, 1000, 1000 },
        { "slot mix 0 is dry", 0, 1000, 0 },
        { "slot mix wins", 250, 800, 250 },
        { "negative defers to the preset", -1, 500, 500 },
        { "any negative defers", -7, 0, 0 },
    };
    for (const auto& c : cases)
    {
        spec.words[5] = c.presetMix;
        const auto state = zavovarSlotBytes (spec, c.slotMix);
        zavovarfx::ZavovarEffect fx (state);
        EXPECT_EQ (fx.mixAmount(), c.expectedMix) << c.what;
        const double m = c.expectedMix / 1000.0;
        for (double rate : classicRates)
            EXPECT_NEAR (db (zavovarToneGain (state, 700.0, rate)), db (ceiling * (m * band + (1.0 - m))), 0.1) << c.what << " " << rate;
    }
}

TEST (ZavovarEffect, CompressionFollowsTheMasterCurve)
{
    for (double rate : classicRates)
    {
        StateSpec spec;
        spec.curves[6] = limiterCurve (0.5); // the master holds loud signals near half scale
        auto fx = zavovarfx::createZavovarEffect (zavovarSlotBytes (spec));
        fx->prepare (rate);
        const EffectSlot slot;
        auto loud = sine (200.0, rate, (size_t) rate, 1.5f);
        render (*fx, loud, slot.params.data(), 120.0, 256);
        const double loudPeak = peak (loud.left, (size_t) (0.5 * rate));
        EXPECT_LT (loudPeak, 0.55) << rate;
        EXPECT_GT (loudPeak, 0.4) << rate;
        // Reset clears the envelopes: a quiet tone right after passes at the two identity gains.
        fx->reset();
        auto quiet = sine (200.0, rate, (size_t) rate, 0.1f);
        render (*fx, quiet, slot.params.data(), 120.0, 256);
        EXPECT_NEAR (peak (quiet.left, (size_t) (0.5 * rate)), 0.1 * 0.975 * 0.975, 3e-3) << rate;
    }
}

TEST (ZavovarEffect, SameOutputForAnyBlockSplit)
{
    StateSpec spec;
    spec.curves[2] = limiterCurve (0.3);
    spec.curves[6] = limiterCurve (0.6);
    spec.bandWord (1, 12) = 1;
    spec.oversampling = 1;
    const auto state = zavovarSlotBytes (spec, 600);
    expectSameForAnySplit (zavovarMaker (state), initEffectSlot (EffectKind::zavovar), noise (6000, 8, 0.9f));
}

TEST (ZavovarEffect, RandomAndTruncatedStatesNeverCrash)
{
    StateSpec spec;
    spec.curves[0] = { { 0.0, 0.0 }, { 0.3, 0.6, 0.4f }, { 0.7, 0.9 } };
    const auto good = zavovarSlotBytes (spec, 800);
    unsigned seed = 11;
    std::vector<Bytes> inputs;
    for (size_t cut = 0; cut < good.size(); cut += 13)
        inputs.emplace_back (good.begin(), good.begin() + (long) cut);
    for (int i = 0; i < 120; ++i)
    {
        auto header = zavovarfx::encodeSlotState ({ i % 2, 500, randomBytes ((size_t) (i * 37), seed) });
        inputs.push_back (header);
        auto flipped = good;
        for (int k = 0; k < 8; ++k)
            flipped[10 + (randomBytes (2, seed)[0] * 7 + (size_t) k * 61) % (good.size() - 10)] ^= randomBytes (1, seed)[0];
        inputs.push_back (flipped);
    }
    inputs.push_back (randomBytes (100000, seed));
    for (const auto& bytes : inputs)
    {
        auto fx = zavovarfx::createZavovarEffect (bytes);
        fx->prepare (48000.0);
        auto s = noise (700, 3);
        const EffectSlot slot;
        render (*fx, s, slot.params.data());
        for (float v : s.left)
            ASSERT_TRUE (std::isfinite (v)) << "input " << (&bytes - inputs.data());
        for (unsigned index : { 0u, 5u, 30u, 58u, 59u })
        {
            (void) zavovarfx::stateParam (bytes, index);
            (void) zavovarfx::setStateParam (bytes, index, 123);
        }
        for (unsigned band = 0; band < 5; ++band)
        {
            auto points = zavovarfx::readCurve (bytes, band);
            (void) zavovarfx::renderCurve (points, 64);
            (void) zavovarfx::writeCurve (bytes, band, points.empty() ? std::vector<zavovarfx::CurveEditPoint> { {} } : points);
        }
        const int band = zavovarfx::selectedBand (bytes);
        EXPECT_TRUE (band >= 0 && band <= 3);
    }
}

TEST (ZavovarEffect, HostileStoredValuesStayFinite)
{
    // Values a damaged or foreign state may carry: each must leave the output finite and bounded.
    struct Case
    {
        const char* what;
        std::function<void (StateSpec&)> change;
    } cases[] = {
        { "distance too small to invert", [] (StateSpec& s) { s.curves[0] = { { 1e-310, 0.0 }, { 1e-310, 1.0 } }; } },
        { "huge tension", [] (StateSpec& s) { s.curves[2] = { { 0.0, 0.0 }, { 1.0, 1.0, -1.4e14f } }; } },
        { "huge level", [] (StateSpec& s) { s.curves[6] = { { 0.0, 0.0 }, { 1.0, 1e30 } }; } },
        { "negative level", [] (StateSpec& s) { s.curves[4] = { { 0.0, -1e30 }, { 1.0, 1.0 } }; } },
        { "huge post gain", [] (StateSpec& s) { s.bandWord (0, 2) = 58856; } },
        { "huge pre gain", [] (StateSpec& s) { s.bandWord (3, 1) = 1 << 30; } },
        { "huge lookahead", [] (StateSpec& s) { s.words[4] = 0x7fffffff; } },
        { "huge curve counts", [] (StateSpec& s) { s.bandWord (2, 8) = 1 << 24; s.bandWord (2, 10) = -9; } },
        { "huge times", [] (StateSpec& s) { s.bandWord (1, 6) = 1 << 28; s.bandWord (1, 9) = 1 << 28; s.bandWord (1, 11) = -1 << 28; } },
        { "frequencies out of range", [] (StateSpec& s) { s.words[0] = 1 << 30; s.words[2] = -1 << 30; s.words[6] = 1 << 29; } },
        { "saturation out of range", [] (StateSpec& s) { s.bandWord (0, 4) = -50000; s.bandWord (1, 4) = 50000; s.bandWord (1, 5) = 1 << 20; } },
        { "separation out of range", [] (StateSpec& s) { s.bandWord (2, 3) = 1 << 25; } },
    };
    for (const auto& c : cases)
        for (const bool fir : { false, true })
        {
            StateSpec spec;
            spec.fir = fir ? 1 : 0;
            c.change (spec);
            auto fx = zavovarfx::createZavovarEffect (zavovarSlotBytes (spec, 5000));
            fx->prepare (48000.0);
            auto s = noise (4000, 6, 0.9f);
            const EffectSlot slot;
            render (*fx, s, slot.params.data());
            double worst = 0.0;
            for (size_t i = 0; i < s.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << c.what << " " << i;
                worst = std::max ({ worst, (double) std::abs (s.left[i]), (double) std::abs (s.right[i]) });
            }
            EXPECT_LT (worst, 1e6) << c.what;
        }
}

TEST (ZavovarImport, DrStatesBecomeZavovarSlots)
{
    StateSpec spec;
    const auto dr = buildState (spec);
    const auto slot = nativeSlotFromDrState ("Zavovar", dr, 120.0);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->kind, toInt (EffectKind::zavovar));
    const auto decoded = zavovarfx::decodeSlotState (slot->state);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (decoded->mode, 0);
    EXPECT_EQ (decoded->mix, -1);
    EXPECT_EQ (decoded->payload, dr);
    auto fx = createEffectForSlot (*slot);
    fx->prepare (48000.0);
    EXPECT_GT (fx->latencySamples(), 0);

    // A state the engine cannot read makes no Zavovar slot.
    EXPECT_FALSE (zavovarSlotFromDr (Bytes (600, 0)).has_value());

    // A Vadezizavovor in preset mode B with amount 600 reads "b.dat" from the installation.
    StateSpec presetSpec;
    presetSpec.versionWord = 13;
    const auto presetFile = buildState (presetSpec);
    const Bytes vz { 1, 0, 0, 0, 1, 0, 0, 0, 0x58, 0x02, 0, 0 };
    std::string asked;
    const auto fromFile = nativeSlotFromDr ("Vadezizavovor", vz, 120.0, [&] (const std::string& path) {
        asked = path;
        return presetFile;
    });
    ASSERT_TRUE (fromFile.has_value());
    EXPECT_NE (asked.find ("Vadezizavovor"), std::string::npos);
    EXPECT_EQ (asked.substr (asked.size() - 5), "b.dat");
    EXPECT_EQ (fromFile->kind, toInt (EffectKind::zavovar));
    const auto vzState = zavovarfx::decodeSlotState (fromFile->state);
    ASSERT_TRUE (vzState.has_value());
    EXPECT_EQ (vzState->mode, 1);
    EXPECT_EQ (vzState->mix, 600);
    EXPECT_EQ (vzState->payload, presetFile);
    EXPECT_EQ (zavovarfx::ZavovarEffect (fromFile->state).mixAmount(), 600);
}

TEST (ZavovarStateParams, TableNamesRangesAndDefaults)
{
    const auto& params = zavovarfx::stateParams();
    ASSERT_EQ (params.size(), 59u);
    EXPECT_EQ (&params, &zavovarfx::stateParams());
    struct Case
    {
        unsigned index;
        const char* name;
        int min, max, def;
    } cases[] = {
        { 0, "Low band frequency", 0, 65536, 19800 },  { 4, "LMH lookahead delay", 0, 10000, 1115 },
        { 6, "Low cut", -1, 65536, 32768 },            { 7, "Low mode", 0, 3, 0 },
        { 20, "Mid mode", 0, 3, 0 },                   { 36, "High stereo separation", -1000, 1000, 0 },
        { 52, "Master attack", 0, 10000, 1115 },       { 58, "Master envelope mode", 0, 1, 0 },
        { 45, "High envelope mode", 0, 1, 0 },         { 31, "Mid sustain", 0, 10000, 2882 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (params[c.index].name, c.name);
        EXPECT_EQ (params[c.index].min, c.min) << c.name;
        EXPECT_EQ (params[c.index].max, c.max) << c.name;
        EXPECT_EQ (params[c.index].defaultValue, c.def) << c.name;
    }
    // The defaults are the words of a fresh state.
    const StateSpec spec;
    for (size_t i = 0; i < 59; ++i)
        EXPECT_EQ (params[i].defaultValue, spec.words[i]) << i;
}

TEST (ZavovarStateParams, ReadAndWriteWords)
{
    StateSpec spec;
    spec.words[5] = 300;
    spec.words[20] = 2;
    const auto withMix = zavovarSlotBytes (spec, 700);
    const auto deferring = zavovarSlotBytes (spec, -1);
    EXPECT_EQ (zavovarfx::stateParam (withMix, 5), 700);
    EXPECT_EQ (zavovarfx::stateParam (deferring, 5), 300);
    EXPECT_EQ (zavovarfx::stateParam (deferring, 20), 2);
    EXPECT_EQ (zavovarfx::stateParam (deferring, 59), std::nullopt);
    EXPECT_EQ (zavovarfx::stateParam (Bytes (deferring.begin() + 1, deferring.end()), 0), std::nullopt);
    // A payload ends inside word 7: words up to 6 read, 7 does not.
    const auto shortState = zavovarfx::encodeSlotState ({ 0, -1, Bytes (28, 1) });
    EXPECT_TRUE (zavovarfx::stateParam (shortState, 5).has_value());
    EXPECT_FALSE (zavovarfx::stateParam (shortState, 6).has_value());

    const auto raised = zavovarfx::setStateParam (withMix, 5, 1500);
    EXPECT_EQ (zavovarfx::decodeSlotState (raised)->mix, 1000);
    EXPECT_EQ (wordAt (zavovarfx::decodeSlotState (raised)->payload, 24), 1000);
    const auto lowered = zavovarfx::setStateParam (deferring, 5, 100);
    EXPECT_EQ (zavovarfx::decodeSlotState (lowered)->mix, -1);
    EXPECT_EQ (zavovarfx::stateParam (lowered, 5), 100);

    struct Case
    {
        unsigned index;
        int value, stored;
    } cases[] = { { 6, -5, -1 }, { 0, 70000, 65536 }, { 15, 0, 1 }, { 15, 9, 8 }, { 10, -2000, -1000 }, { 58, 1, 1 } };
    for (const auto& c : cases)
    {
        const auto changed = zavovarfx::setStateParam (deferring, c.index, c.value);
        EXPECT_EQ (zavovarfx::stateParam (changed, c.index), c.stored) << c.index;
        // Only that word changed.
        const auto before = zavovarfx::decodeSlotState (deferring)->payload, after = zavovarfx::decodeSlotState (changed)->payload;
        ASSERT_EQ (before.size(), after.size());
        for (size_t at = 0; at < before.size(); ++at)
            if (at / 4 != c.index + 1)
                ASSERT_EQ (before[at], after[at]) << c.index << " " << at;
    }
    EXPECT_EQ (zavovarfx::setStateParam (withMix, 59, 1), withMix);
    const Bytes junk { 1, 2, 3 };
    EXPECT_EQ (zavovarfx::setStateParam (junk, 3, 1), junk);
    // A word beyond the payload's end is not written.
    EXPECT_EQ (zavovarfx::decodeSlotState (zavovarfx::setStateParam (shortState, 6, 5))->payload, Bytes (28, 1));
}

TEST (ZavovarStateParams, DisplayTexts)
{
    struct Case
    {
        unsigned index;
        int value;
        const char* text;
    } cases[] = {
        { 0, 19800, "200 Hz" },          { 2, 48065, "3000 Hz" },         { 0, 0, "30 Hz" },
        { 0, 65536, "16000 Hz" },        { 1, 0, "12 dB/oct" },           { 3, 1, "24 dB/oct" },
        { 4, 1115, "2.00 ms" },          { 4, 10000, "1000 ms" },         { 5, 1000, "100.0%" },
        { 5, 455, "45.5%" },             { 6, -1, "Off" },                { 6, 32768, "20.0 Hz" },
        { 6, 65536, "80.0 Hz" },         { 7, 0, "On" },                  { 20, 1, "Compression off" },
        { 33, 2, "Muted" },              { 46, 3, "Off" },                { 8, 1000, "+0.0 dB" },
        { 9, 0, "-inf dB" },             { 9, 2000, "+18.1 dB" },         { 10, -250, "-25%" },
        { 10, 1000, "+100%" },           { 11, 0, "No saturation" },      { 11, -455, "Mode A 46%" },
        { 50, 300, "Mode B 30%" },       { 13, 0, "Default" },            { 52, 0, "0.00 ms" },
        { 39, 1115, "2.00 ms" },         { 14, 0, "Default" },            { 14, 5000, "85.5 ms" },
        { 15, 3, "3" },                  { 16, 5000, "85.5 ms" },         { 18, 2882, "10.00 ms" },
        { 19, 0, "Peak" },               { 58, 1, "RMS" },                { 59, 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (zavovarfx::stateParamText (c.index, c.value), c.text) << c.index << " " << c.value;
}

TEST (ZavovarCurves, ReadWriteKeepsStoredDistances)
{
    StateSpec spec;
    // Distances whose running sums are not exact in binary.
    spec.curves[2] = { { 0.0, 0.0 }, { 0.1, 0.3, 0.25f }, { 0.2, 0.6 }, { 0.3, 0.7, -0.5f, 7 }, { 0.4, 1.0 } };
    const auto state = zavovarSlotBytes (spec, 400, 0);
    EXPECT_TRUE (zavovarfx::readCurve (state, 4).empty());
    auto points = zavovarfx::readCurve (state, 1);
    ASSERT_EQ (points.size(), 5u);
    EXPECT_DOUBLE_EQ (points[2].x, 0.1 + 0.2);
    EXPECT_FLOAT_EQ (points[3].tension, -0.5f);
    EXPECT_EQ (points[3].type, 7);

    const auto same = zavovarfx::writeCurve (state, 1, points);
    EXPECT_EQ (same, state);
    const auto read = zavovarfx::decodeSlotState (state)->payload;

    // Moving the middle point keeps the exact distances of the points before it and stores the
    // rest as differences of the new positions.
    ASSERT_EQ (zavovarfx::moveCurvePoint (points, 2, 0.5, 2.0f), 2);
    EXPECT_FLOAT_EQ (points[2].y, 1.0f);
    points[1].tension = 3.0f;
    const auto moved = zavovarfx::writeCurve (state, 1, points);
    const auto back = zavovarfx::readCurve (moved, 1);
    ASSERT_EQ (back.size(), 5u);
    EXPECT_DOUBLE_EQ (back[2].x, 0.5);
    EXPECT_FLOAT_EQ (back[1].tension, 1.0f);
    EXPECT_EQ (zavovarfx::decodeSlotState (moved)->mix, 400);
    EXPECT_EQ (zavovarfx::readCurve (moved, 0).size(), 2u); // other bands untouched
    EXPECT_EQ (zavovarfx::readCurve (moved, 3).size(), 2u);
    EXPECT_NE (zavovarfx::ZavovarEffect (moved).hasPreset(), false);

    EXPECT_EQ (zavovarfx::writeCurve (state, 4, points), state);
    EXPECT_EQ (zavovarfx::writeCurve (state, 1, {}), state);
    EXPECT_EQ (zavovarfx::writeCurve (Bytes { 1, 2 }, 1, points), (Bytes { 1, 2 }));
    EXPECT_EQ (zavovarfx::decodeSlotState (state)->payload, read);
}

TEST (ZavovarCurves, PointEditing)
{
    using Points = std::vector<zavovarfx::CurveEditPoint>;
    const Points base { { 0.0, 0.0f }, { 0.4, 0.5f }, { 0.8, 0.9f } };
    struct Insert
    {
        double x;
        float y;
        int index;
        double storedX;
        float storedY;
    } inserts[] = {
        { 0.2, 0.3f, 1, 0.2, 0.3f }, { 0.6, 1.4f, 2, 0.6, 1.0f }, { 0.95, 0.5f, 2, 0.8, 0.5f },
        { -1.0, -0.5f, 1, 0.0, 0.0f }, { 0.4, 0.5f, 2, 0.4, 0.5f },
    };
    for (const auto& c : inserts)
    {
        auto points = base;
        EXPECT_EQ (zavovarfx::insertCurvePoint (points, c.x, c.y, 0.5f, 3), c.index) << c.x;
        ASSERT_EQ (points.size(), 4u);
        EXPECT_DOUBLE_EQ (points[(size_t) c.index].x, c.storedX) << c.x;
        EXPECT_FLOAT_EQ (points[(size_t) c.index].y, c.storedY) << c.x;
        EXPECT_EQ (points[(size_t) c.index].type, 3);
    }
    Points one { {} };
    EXPECT_EQ (zavovarfx::insertCurvePoint (one, 0.5, 0.5f, 0.0f, 0), -1);

    struct Move
    {
        int index;
        double x;
        double expectedX;
    } moves[] = { { 0, 0.3, 0.0 }, { 1, 0.9, 0.8 }, { 1, 0.1, 0.1 }, { 1, -0.2, 0.0 }, { 2, 0.2, 0.8 } };
    for (const auto& c : moves)
    {
        auto points = base;
        EXPECT_EQ (zavovarfx::moveCurvePoint (points, c.index, c.x, 0.25f), c.index);
        EXPECT_DOUBLE_EQ (points[(size_t) c.index].x, c.expectedX) << c.index << " " << c.x;
        EXPECT_FLOAT_EQ (points[(size_t) c.index].y, 0.25f);
    }
    auto points = base;
    EXPECT_EQ (zavovarfx::moveCurvePoint (points, -1, 0.5, 0.5f), -1);
    EXPECT_EQ (zavovarfx::moveCurvePoint (points, 3, 0.5, 0.5f), -1);
    EXPECT_FALSE (zavovarfx::deleteCurvePoint (points, 0));
    EXPECT_FALSE (zavovarfx::deleteCurvePoint (points, 2));
    EXPECT_FALSE (zavovarfx::deleteCurvePoint (points, 7));
    EXPECT_TRUE (zavovarfx::deleteCurvePoint (points, 1));
    EXPECT_EQ (points.size(), 2u);
}

TEST (ZavovarCurves, RenderingAndTexts)
{
    // A straight line from 0 to 1 and a flat step.
    const auto line = zavovarfx::renderCurve ({ { 0.0, 0.0f }, { 1.0, 1.0f } }, 8);
    ASSERT_EQ (line.size(), 9u);
    for (size_t k = 0; k < line.size(); ++k)
        EXPECT_NEAR (line[k], k / 8.0, 1e-6) << k;
    const auto bent = zavovarfx::renderCurve ({ { 0.0, 0.0f }, { 0.5, 1.0f }, { 1.0, 1.0f } }, 4);
    ASSERT_EQ (bent.size(), 5u);
    EXPECT_NEAR (bent[1], 0.5, 1e-6);
    EXPECT_NEAR (bent[3], 1.0, 1e-6);

    struct Case
    {
        double y;
        const char* text;
    } cases[] = { { 0.5, "+0.0 dB" }, { 1.0, "+12.0 dB" }, { 0.0, "-inf dB" }, { -0.3, "-inf dB" }, { 0.25, "-8.7 dB" }, { 0.5004, "+0.0 dB" } };
    for (const auto& c : cases)
        EXPECT_EQ (zavovarfx::curveGainText (c.y), c.text) << c.y;
}

TEST (ZavovarCurves, SelectedBand)
{
    struct Case
    {
        std::uint32_t stored;
        int band;
    } cases[] = { { 0, 0 }, { 2, 2 }, { 3, 3 }, { 9, 3 }, { 0xffffffffu, 3 } };
    for (const auto& c : cases)
    {
        StateSpec spec;
        spec.selected = c.stored;
        EXPECT_EQ (zavovarfx::selectedBand (zavovarSlotBytes (spec)), c.band) << c.stored;
    }
    EXPECT_EQ (zavovarfx::selectedBand (zavovarfx::encodeSlotState ({ 0, -1, Bytes (483, 0) })), 3);
    Bytes longer (484, 0);
    longer[480] = 1;
    EXPECT_EQ (zavovarfx::selectedBand (zavovarfx::encodeSlotState ({ 0, -1, longer })), 1);
    EXPECT_EQ (zavovarfx::selectedBand ({}), 3);
}
