#include "instruments/drgen/dazovuv/DazOvuvEngine.h"
#include "presets/natives/NativeParams.h"
#include "DazOvuvFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
std::vector<std::uint8_t> header (const char* tag, size_t size)
{
    std::vector<std::uint8_t> b (size, 0);
    std::memcpy (b.data(), "SSRD", 4);
    std::memcpy (b.data() + 8, tag, 4);
    return b;
}

TEST (DazOvuvState, RecognitionAndOffsets)
{
    struct Case
    {
        const char* tag;
        size_t size;
        int param;
        int offset;
    };
    for (const auto& c : std::initializer_list<Case> {
             { "ED4V", 16, 0, 12 }, { "ED4V", 16, 1, -1 }, { "ED3V", 1000, 155, 12 + 4 * 155 }, { "ED3V", 1000, 156, -1 },
             { "3reV", 636, 80, 332 }, { "Ver3", 636, 0, -1 }, { "4reV", 15, 0, -1 }, { "4reV", 636, -1, -1 } })
    {
        const auto blob = header (c.tag, c.size);
        EXPECT_EQ (dazOvuvParamOffset (blob, c.param), c.offset) << c.tag << " " << c.size << " " << c.param;
        EXPECT_EQ (dazOvuvParam (blob, c.param).has_value(), c.offset >= 0);
    }
    auto foreign = header ("4reV", 636);
    foreign[0] = 'X';
    EXPECT_FALSE (isDazOvuvState (foreign));
}

TEST (DazOvuvState, DefaultStateHoldsTheDefaults)
{
    const auto blob = dazOvuvDefaultState();
    ASSERT_EQ (blob.size(), 636u);
    EXPECT_EQ (blob[4] | blob[5] << 8 | blob[6] << 16 | blob[7] << 24, 628);
    EXPECT_EQ (*dazOvuvParam (blob, 76), 12.0f);
    EXPECT_EQ (*dazOvuvParam (blob, 81), -1.0f);
    EXPECT_EQ (*dazOvuvParam (blob, 154), -1.0f);
    EXPECT_EQ (*dazOvuvParam (blob, 155), 0.0f);
    EXPECT_EQ (*dazOvuvParam (blob, 49), 1.0f);
    EXPECT_EQ (*dazOvuvParam (blob, 50), 0.0f);
    EXPECT_EQ (dazOvuvDefaultParam (0), 0.0f);
    EXPECT_EQ (dazOvuvDefaultParam (78), 0.0f);
    EXPECT_FLOAT_EQ (dazOvuvDefaultParam (32), 3.0f / 7.0f);
}

TEST (DazOvuvState, SpecListAndRegistry)
{
    const auto& specs = dazOvuvParamSpecs();
    ASSERT_EQ (specs.size(), 82u);
    for (size_t i = 1; i < specs.size(); ++i)
        EXPECT_LT (specs[i - 1].number, specs[i].number);
    const auto* step3 = natives::findParamSpec (InstrumentKind::dazovuv, 51);
    ASSERT_NE (step3, nullptr);
    EXPECT_EQ (step3->name, "Gate step 3");
    EXPECT_EQ (natives::findParamSpec (InstrumentKind::dazovuv, 74), nullptr);
    EXPECT_EQ (natives::findParamSpec (InstrumentKind::dazovuv, 81), nullptr);
    const auto* poly = natives::findParamSpec (InstrumentKind::dazovuv, 76);
    ASSERT_NE (poly, nullptr);
    EXPECT_EQ (poly->maximum, 63.0f);
    EXPECT_TRUE (poly->integer);

    auto channel = test::dazOvuvChannel();
    EXPECT_EQ (*natives::readParam (channel, 18), 1.0f);
    ASSERT_TRUE (natives::writeParam (channel, 18, 0.25f));
    EXPECT_EQ (*dazOvuvParam (channel.pluginState, 18), 0.25f);
    float nan = std::nanf ("");
    std::memcpy (channel.pluginState.data() + 12 + 4 * 19, &nan, 4);
    EXPECT_EQ (*natives::readParam (channel, 19), 0.0f); // a stored NaN reads as the minimum
    EXPECT_EQ (*natives::readParam (channel, 158), 0.5f);

    channel.modelParams = { 0.3f, 0.2f, 7, 8, 9 };
    ASSERT_TRUE (natives::writeParam (channel, 157, 0.9f));
    EXPECT_EQ (channel.modelParams, (std::vector<float> { 0.9f, 0.2f }));
    channel.pluginState.resize (20);
    EXPECT_FALSE (natives::writeParam (channel, 18, 0.5f)); // the blob no longer holds it
}

TEST (DazOvuvState, ModControls)
{
    struct Case
    {
        std::vector<float> params;
        float wheel, bend;
    };
    const float nan = std::nanf ("");
    for (const auto& c : std::initializer_list<Case> { { {}, 0.0f, 0.5f }, { { 0.4f }, 0.4f, 0.5f }, { { nan, nan }, 0.0f, 0.5f }, { { 3.0f, -1.0f }, 1.0f, 0.0f } })
    {
        ChannelDef channel;
        channel.modelParams = c.params;
        const auto [wheel, bend] = dazOvuvModControls (channel);
        EXPECT_EQ (wheel, c.wheel);
        EXPECT_EQ (bend, c.bend);
    }
    ChannelDef channel;
    EXPECT_FALSE (setDazOvuvModControl (channel, 18, 1.0f));
    EXPECT_TRUE (channel.modelParams.empty());
    EXPECT_TRUE (setDazOvuvModControl (channel, 158, nan));
    EXPECT_EQ (channel.modelParams, (std::vector<float> { 0.0f, 0.5f }));
}

TEST (DazOvuvState, ParameterMappingsReachTheEngine)
{
    struct Case
    {
        int index;
        float value;
        int semitonesB, unisonCount, polyphony;
    };
    for (const auto& c : std::initializer_list<Case> { { 6, 0.5f, 0, 1, 13 }, { 6, 1.0f, 24, 1, 13 }, { 6, 0.0f, -24, 1, 13 }, { 75, 4.0f, 0, 8, 13 },
                                                       { 76, 0.0f, 0, 1, 1 }, { 76, 99.0f, 0, 1, 64 }, { 76, std::nanf (""), 0, 1, 64 } })
    {
        auto engine = DazOvuvEngine::create();
        engine->loadState (test::dazOvuvState ({ { c.index, c.value } }), 44100.0, 0);
        const auto& s = engine->currentSettings();
        EXPECT_EQ (s.semitonesB, c.semitonesB) << c.index << " " << c.value;
        EXPECT_EQ (s.unisonCount, c.unisonCount) << c.index << " " << c.value;
        EXPECT_EQ (s.polyphony, c.polyphony) << c.index << " " << c.value;
    }
    // An unknown unison choice leaves the count as it was.
    auto engine = DazOvuvEngine::create();
    engine->loadState (test::dazOvuvState ({ { 75, 4.0f } }), 44100.0, 0);
    engine->setParameter (75, 7.0f);
    EXPECT_EQ (engine->currentSettings().unisonCount, 8);
    engine->setParameter (6, std::nanf (""));
    EXPECT_EQ (engine->currentSettings().semitonesB, 2147483624);
}

TEST (DazOvuvState, RandomAndTruncatedBlobsAreSafe)
{
    std::mt19937 random (7);
    const auto base = dazOvuvDefaultState();
    for (int round = 0; round < 400; ++round)
    {
        std::vector<std::uint8_t> blob;
        if (round % 3 == 0)
            blob.assign (base.begin(), base.begin() + (std::ptrdiff_t) (random() % (base.size() + 1)));
        else
        {
            blob.resize (random() % 2000);
            for (auto& b : blob)
                b = (std::uint8_t) random();
            if (round % 3 == 1 && blob.size() >= 12)
                std::memcpy (blob.data(), base.data(), 12);
        }
        const int n = dazOvuvStoredCount (blob);
        EXPECT_LE (12 + 4 * (size_t) n, std::max<size_t> (blob.size(), 12));
        for (int i : { -1, 0, n - 1, n, 155, 156, 158 })
        {
            if (dazOvuvParamOffset (blob, i) >= 0)
            {
                EXPECT_LE ((size_t) dazOvuvParamOffset (blob, i) + 4, blob.size());
            }
        }
        if (round % 5 == 0)
        {
            auto inst = test::makeDazOvuv (test::dazOvuvChannel (blob));
            inst->noteOn (60, 1.0f);
            std::vector<float> l (512), r (512);
            for (int block = 0; block < 8; ++block)
                inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
            EXPECT_EQ (inst->playingEngine() != nullptr, isDazOvuvState (blob));
            for (float x : l)
                ASSERT_TRUE (std::isfinite (x)) << round;
        }
    }
}
} // namespace
} // namespace kelv
