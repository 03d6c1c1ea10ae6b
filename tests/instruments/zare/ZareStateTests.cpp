// The spectral generator's stored state: versions, layout upgrades, the text field, the variant's
// extra bytes, curve limits, single parameters, and damaged input.
#include "instruments/zare/ZareState.h"
#include "presets/banks/ZareParamTable.h"
#include "ZareFixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv
{
namespace
{
using namespace zaretest;

TEST (ZareState, VersionWordsAcceptedAndRefused)
{
    struct Case
    {
        std::uint32_t word;
        bool accepted;
        int version;
    };
    for (const auto& c : { Case { 14, true, 14 }, Case { 14u << 16, true, 14 }, Case { 0x130003, true, 19 }, Case { 0x130004, false, 0 },
                           Case { 9, false, 0 }, Case { 9u << 16, false, 0 } })
    {
        auto spec = plainSpec();
        spec.versionWord = c.word;
        const auto state = parseZareState (writeState (spec), 0);
        ASSERT_EQ (state.has_value(), c.accepted) << std::hex << c.word;
        if (state)
        {
            EXPECT_EQ (state->version, c.version);
            EXPECT_EQ (state->params[0], 128);
            EXPECT_EQ (state->targets[0].velocityCurve.points.size(), 2u);
            EXPECT_EQ (state->spectrumCurves[1].points.size(), 4u);
        }
    }
}

TEST (ZareState, OldLayoutsAreUpgradedAndNormalised)
{
    auto spec = plainSpec();
    spec.params[63] = 77;
    spec.bytes[250] = 1;
    for (int version : { 10, 11, 12, 13 })
    {
        spec.versionWord = (std::uint32_t) version;
        auto body = writeBody (spec);
        const size_t e = version == 10 ? 248 : version == 11 ? 249 : version == 12 ? 250 : 256;
        body.erase (body.begin() + (std::ptrdiff_t) e, body.begin() + 256);
        const auto stored = storeBody ((std::uint32_t) version, body);
        const auto state = parseZareState (stored, 0);
        ASSERT_TRUE (state.has_value()) << version;
        EXPECT_EQ (state->params[63], version == 13 ? 77 : 430) << version;
        EXPECT_EQ (state->data[250], 0) << version;
        EXPECT_EQ (state->data.size(), body.size() + (256 - e)) << version;

        const auto normal = normalizeZareState (stored);
        EXPECT_EQ (normal[0], 14);
        const auto again = parseZareState (normal, 0);
        ASSERT_TRUE (again.has_value());
        EXPECT_EQ (again->data, state->data);
        EXPECT_EQ (zareParam (normal, 63), version == 13 ? 77u : 430u);
    }
    // Current layouts and unreadable bytes are kept as they are.
    spec.versionWord = 19;
    const auto current = writeState (spec);
    EXPECT_EQ (normalizeZareState (current), current);
    const std::vector<std::uint8_t> junk { 10, 0, 0, 0, 1, 2, 3, 4, 5 };
    EXPECT_EQ (normalizeZareState (junk), junk);
}

TEST (ZareState, TextFieldLengthsAndTheVariantsExtraBytes)
{
    auto spec = plainSpec();
    spec.text.assign (254, 'a');
    EXPECT_TRUE (parseZareState (writeState (spec), 0).has_value());
    spec.text.assign (300, 'b');
    EXPECT_TRUE (parseZareState (writeState (spec), 0).has_value());

    // A length byte of 255 followed by a negative count refuses the state.
    spec.text.clear();
    auto body = writeBody (spec);
    body[271] = 255;
    const std::uint8_t negative[4] = { 0xFF, 0xFF, 0xFF, 0xFF };
    body.insert (body.begin() + 272, negative, negative + 4);
    EXPECT_FALSE (parseZareState (storeBody (19, body), 0).has_value());

    // Version 19: the variant reads four bytes more; version 18: both read alike.
    spec.dodarar = true;
    spec.versionWord = 19;
    EXPECT_TRUE (isDodararState (writeState (spec)));
    EXPECT_FALSE (isZareState (writeState (spec)));
    spec.versionWord = 18;
    EXPECT_TRUE (isDodararState (writeState (spec)));
    EXPECT_TRUE (isZareState (writeState (spec)));
}

TEST (ZareState, CurvePointLimitAndReaderFlags)
{
    auto spec = plainSpec();
    spec.targets[2].envelope = { 1, std::vector<ZareCurvePoint> (100000), 0, 1, 3, 4, 5 };
    spec.targets[2].lfo = { 3, { { 0, 0.5, 0, 0 } }, 0, 1, 7, 8, 9 };
    spec.targets[2].lfoPhase = 1234;
    spec.targets[2].key.decayPoint = 1;
    const auto state = parseZareState (writeState (spec), 0);
    ASSERT_TRUE (state.has_value());
    const auto& t = state->targets[2];
    EXPECT_EQ (t.envelope.points.size(), 100000u);
    EXPECT_EQ (t.envelope.decayPoint, 3);
    EXPECT_EQ (t.envelope.sustainPoint, 5);
    EXPECT_EQ (t.lfo.decayPoint, -1);
    EXPECT_EQ (t.lfo.loopStart, 8);
    EXPECT_EQ (t.lfoPhase, 1234);
    EXPECT_EQ (t.keyCurve.decayPoint, -1);
    EXPECT_EQ (t.keyCurve.defaultValue, 0.5);
    EXPECT_EQ (t.bipolar, 1);

    spec.targets[2].envelope.points.resize (100001);
    EXPECT_FALSE (parseZareState (writeState (spec), 0).has_value());
}

TEST (ZareState, SingleParametersReadAndWriteInPlace)
{
    auto state = writeState (plainSpec());
    EXPECT_TRUE (setZareParam (state, 64, 7));
    EXPECT_EQ (zareParam (state, 64), 1u);
    EXPECT_TRUE (setZareParam (state, 53, 3));
    EXPECT_EQ (zareParam (state, 53), 1u);
    EXPECT_TRUE (setZareParam (state, 1, -12));
    EXPECT_EQ ((std::int32_t) *zareParam (state, 1), -12);
    EXPECT_EQ (state[0], 19); // the version word stays
    EXPECT_EQ (parseZareState (state, 0)->params[1], -12);
    EXPECT_FALSE (zareParam (state, 66).has_value());
    EXPECT_FALSE (setZareParam (state, 66, 1));

    std::vector<std::uint8_t> broken { 19, 0, 0, 0, 0x78, 0x01, 0, 0 };
    const auto before = broken;
    EXPECT_FALSE (zareParam (broken, 3).has_value());
    EXPECT_FALSE (setZareParam (broken, 3, 5));
    EXPECT_EQ (broken, before);
}

TEST (ZareState, ParameterTablesListTheStoredValues)
{
    const auto& zare = banks::zareParamTable();
    const auto& variant = banks::dodararParamTable();
    EXPECT_EQ (zare.size(), 54u);
    EXPECT_EQ (variant.size(), 55u);
    EXPECT_EQ (banks::findZareParam (zare, 63), nullptr);
    ASSERT_NE (banks::findZareParam (variant, 63), nullptr);
    EXPECT_EQ (banks::findZareParam (variant, 63)->name, "Magic dust");
    ASSERT_NE (banks::findZareParam (zare, 52), nullptr);
    EXPECT_EQ (banks::findZareParam (zare, 52)->minimum, 6.0f);
    EXPECT_EQ (banks::findZareParam (zare, 28)->name, "Delay stereo offset");
    EXPECT_EQ (banks::findZareParam (zare, 50), nullptr);
}

TEST (ZareState, RandomTruncatedAndOversizedBytesNeverReadPastTheEnd)
{
    std::mt19937 random (23);
    const auto good = writeState (plainSpec());
    const auto body = writeBody (plainSpec());
    for (int round = 0; round < 400; ++round)
    {
        std::vector<std::uint8_t> bytes;
        switch (round % 4)
        {
            case 0: bytes.assign (good.begin(), good.begin() + (std::ptrdiff_t) (random() % good.size())); break;
            case 1:
                bytes = good;
                for (int k = 0; k < 8; ++k)
                    bytes[4 + random() % (bytes.size() - 4)] ^= (std::uint8_t) random();
                break;
            case 2:
            {
                auto b = body;
                b.resize (random() % b.size());
                for (int k = 0; k < 4 && b.size() > 300; ++k)
                    b[256 + random() % (b.size() - 256)] = (std::uint8_t) random();
                bytes = storeBody (19, b);
                break;
            }
            default:
                bytes.resize (random() % 2000);
                for (auto& x : bytes)
                    x = (std::uint8_t) random();
                bytes.resize (std::max<size_t> (bytes.size(), 4));
                bytes[0] = 19;
                bytes[1] = bytes[2] = bytes[3] = 0;
                break;
        }
        (void) parseZareState (bytes, (int) (round & 1));
        (void) normalizeZareState (bytes);
        (void) zareParam (bytes, (unsigned) (random() % 70));
        auto copy = bytes;
        (void) setZareParam (copy, (unsigned) (random() % 70), 5);
    }
    // A huge point count with few bytes behind it is refused without reading on.
    auto b = body;
    b.resize (400);
    b.insert (b.begin() + 272 + 16, { 0xA0, 0x86, 0x01, 0x00 });
    EXPECT_FALSE (parseZareState (storeBody (19, b), 0).has_value());
}
} // namespace
} // namespace kelv
