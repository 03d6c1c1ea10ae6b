// The vocoder filter bank: its band-state blob and parameter steps, the band layout, and the
// vocoding measured on tones.

#include "ClassicFxChecks.h"

#include "fx/blocks/VocoderBank.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
VocoderBandState vocoderState (std::uint32_t bands, int listen = 2)
{
    VocoderBandState s;
    s.bands = bands;
    s.listen = listen;
    return s;
}

/** Mono output of the bank for a modulator and a carrier signal. */
std::vector<float> vocoderRun (const VocoderBandState& state, double rate, const std::vector<float>& mod, const std::vector<float>& car)
{
    auto bank = std::make_unique<VocoderBank>();
    bank->prepare (rate);
    bank->apply (state);
    bank->reset();
    std::vector<float> out (mod.size());
    bank->processMono (mod.data(), car.data(), out.data(), (int) mod.size());
    return out;
}

std::vector<float> vocoderTones (std::initializer_list<double> hz, double rate, size_t n)
{
    std::vector<float> v (n, 0.0f);
    for (double f : hz)
        for (size_t i = 0; i < n; ++i)
            v[i] += 0.25f * (float) std::sin (twoPi * f * (double) i / rate);
    return v;
}
} // namespace

TEST (Classic4VocoderBank, BlobAndSteps)
{
    VocoderBandState s = vocoderState (16);
    s.levels[3] = 0.25f;
    s.params[4] = -300;
    s.swap = true;
    const auto bytes = ravizad::writeBandState (s);
    ASSERT_EQ (bytes.size(), 17u + 64u + 48u);
    const auto back = ravizad::parseBandState (bytes);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->levels[3], 0.25f);
    EXPECT_EQ (back->params[4], -300);
    EXPECT_TRUE (back->swap);
    EXPECT_FALSE (ravizad::parseBandState (std::vector<std::uint8_t> (bytes.begin(), bytes.begin() + 128)).has_value());
    auto twelve = bytes;
    twelve[4] = 12;
    EXPECT_FALSE (ravizad::parseBandState (twelve).has_value());
    auto old = bytes;
    old[0] = 1;
    EXPECT_FALSE (ravizad::parseBandState (old).has_value());
    auto nan = bytes;
    const float q = std::numeric_limits<float>::quiet_NaN();
    std::memcpy (nan.data() + 17 + 4 * 5, &q, 4);
    EXPECT_EQ (ravizad::parseBandState (nan)->levels[5], 1.0f);

    EXPECT_EQ (ravizad::paramValue (0.5f, 4, 3), 0);
    EXPECT_EQ (ravizad::paramValue (1.0f, 9, 200), 200);
    EXPECT_EQ (ravizad::paramValue (0.9f, 12, 7), 7);
    EXPECT_EQ (ravizad::paramValue (0.5f, 5, 50), 103);
    EXPECT_NEAR (ravizad::frequencyFromParam (65536), 16000.0f, 0.5f);
    EXPECT_NEAR (ravizad::frequencyFromParam (0), 10.0f, 1e-4f);
    EXPECT_EQ (ravizad::levelFromParam (128), 1.0f);

    unsigned seed = 21;
    for (int round = 0; round < 500; ++round)
    {
        auto random = randomBytes ((size_t) (round % 700), seed);
        if (random.size() > 8)
        {
            random[0] = 2;
            random[1] = random[2] = random[3] = 0;
            random[4] = (std::uint8_t) (4u << (round % 6));
            random[5] = random[6] = random[7] = 0;
        }
        if (const auto parsed = ravizad::parseBandState (random))
        {
            VocoderBank bank;
            bank.prepare (44100.0);
            bank.apply (*parsed);
            float l[64], r[64];
            for (int i = 0; i < 64; ++i)
                l[i] = r[i] = 0.1f * (float) (i % 7);
            bank.processLeftRight (l, r, 64);
            for (float v : l)
                ASSERT_TRUE (std::isfinite (v)) << round;
        }
    }
}

TEST (Classic4VocoderBank, BandLayout)
{
    for (auto [rate, limit] : { std::pair { 44100.0, 20000.0f }, std::pair { 22050.0, 10000.0f } })
    {
        VocoderBank bank;
        bank.prepare (rate);
        bank.apply (vocoderState (64));
        int active = 0;
        for (int i = 0; i < 64; ++i)
        {
            const auto& r = bank.analysisRecord (i);
            if (r.active)
            {
                ++active;
                EXPECT_LT (r.centre, limit) << rate;
            }
        }
        // The bands end at 16 kHz: all of them fit at 44.1 kHz, the top ones are off at 22.05 kHz.
        if (rate > 40000.0)
            EXPECT_EQ (active, 64);
        else
        {
            EXPECT_GT (active, 40);
            EXPECT_LT (active, 64);
        }
    }
    // Invert: the lowest analysis band pairs with the highest carrier band.
    auto inverted = vocoderState (16);
    inverted.params[3] = 1;
    VocoderBank bank;
    bank.prepare (48000.0);
    bank.apply (inverted);
    EXPECT_GT (bank.synthesisRecord (0).centre, bank.synthesisRecord (15).centre);
    EXPECT_LT (bank.analysisRecord (0).centre, bank.analysisRecord (15).centre);
    // Max below min: the range collapses to one hertz below the maximum.
    auto collapsed = vocoderState (4);
    collapsed.params[0] = 50000;
    collapsed.params[1] = 30000;
    bank.apply (collapsed);
    const float top = ravizad::frequencyFromParam (30000);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (bank.analysisRecord (i).centre, top - 0.5f, 0.6f) << i;
}

TEST (Classic4VocoderBank, ModulatorSpectrumShapesTheCarrier)
{
    for (double rate : classicRates)
    {
        const size_t n = (size_t) rate;
        const auto carrier = vocoderTones ({ 700.0, 5000.0 }, rate, n);
        for (auto [talk, other] : { std::pair { 700.0, 5000.0 }, std::pair { 5000.0, 700.0 } })
        {
            const auto out = vocoderRun (vocoderState (32), rate, vocoderTones ({ talk }, rate, n), carrier);
            const double kept = toneLevel (out, talk, rate, n / 2, n), dropped = toneLevel (out, other, rate, n / 2, n);
            EXPECT_GT (db (kept / dropped), 20.0) << rate << " " << talk;
            EXPECT_GT (kept, 0.01) << rate << " " << talk;
        }
    }
}

TEST (Classic4VocoderBank, ListenModesAndHold)
{
    const double rate = 48000.0;
    const size_t n = 48000;
    const auto mod = vocoderTones ({ 440.0 }, rate, n), car = vocoderTones ({ 3000.0 }, rate, n);
    // Listen 0: the band gains are 0, so once the envelopes fall the output is the modulator.
    const auto modulatorOnly = vocoderRun (vocoderState (16, 0), rate, mod, car);
    for (size_t i = n / 2; i < n; ++i)
        ASSERT_NEAR (modulatorOnly[i], mod[i], 1e-6) << i;
    const auto carrierOnly = vocoderRun (vocoderState (16, 1), rate, mod, car);
    for (size_t i = n / 2; i < n; ++i)
        ASSERT_NEAR (carrierOnly[i], car[i], 1e-6) << i;

    // Hold keeps the envelopes: with a silent modulator the carrier still sounds as before.
    VocoderBank bank;
    bank.prepare (rate);
    auto state = vocoderState (16);
    bank.apply (state);
    const auto shared = vocoderTones ({ 1000.0 }, rate, 4800);
    std::vector<float> out (4800);
    bank.processMono (shared.data(), shared.data(), out.data(), 4800);
    state.params[8] = 1;
    bank.apply (state);
    std::vector<float> silent (4800, 0.0f);
    bank.processMono (silent.data(), shared.data(), out.data(), 4800);
    EXPECT_GT (toneLevel (out, 1000.0, rate, 2400, 4800), 0.01);
    state.params[8] = 0;
    bank.apply (state);
    std::vector<float> longSilence (48000, 0.0f), longCarrier = vocoderTones ({ 1000.0 }, rate, 48000), result (48000);
    bank.processMono (longSilence.data(), longCarrier.data(), result.data(), 48000);
    EXPECT_LT (peak (std::vector<float> (result.begin() + 40000, result.end())), 1e-4);
}
