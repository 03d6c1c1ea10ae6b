#include "instruments/NoteEffectSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

template <typename T>
void putNfx (Bytes& b, T v)
{
    std::uint8_t raw[sizeof (T)];
    std::memcpy (raw, &v, sizeof v);
    b.insert (b.end(), raw, raw + sizeof v);
}

Bytes keyMapperBytes (std::int32_t first, std::int32_t firstRowCount)
{
    Bytes b;
    for (std::int32_t v : { first, 1, 0, 0, 0, 0 })
        putNfx (b, v);
    for (int row = 0; row < 12; ++row)
    {
        putNfx (b, row == 0 ? firstRowCount : 0);
        for (int i = 0; row == 0 && i < firstRowCount; ++i)
            putNfx (b, (std::int16_t) i);
    }
    return b;
}
} // namespace

TEST (NoteEffectSettings, KeyAndColorMapperPayloads)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool valid;
    };
    auto short71 = keyMapperBytes (2, 0);
    short71.pop_back();
    const Case cases[] = {
        { "72 bytes", keyMapperBytes (2, 0), true },
        { "71 bytes", short71, false },
        { "first 0", keyMapperBytes (0, 0), false },
        { "first 17", keyMapperBytes (17, 0), false },
        { "row of 128", keyMapperBytes (16, 128), true },
        { "row of 129", keyMapperBytes (16, 129), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nfx::decodeKeyMapper (c.bytes).has_value(), c.valid) << c.what;

    auto mapper = nfx::defaultKeyMapper();
    mapper.rows[3] = { -12, 0, 7 };
    mapper.tail = { 9, 8 };
    EXPECT_EQ (nfx::decodeKeyMapper (nfx::encodeKeyMapper (mapper)), mapper);

    auto colours = nfx::encodeColorMapper (nfx::defaultColorMapper());
    ASSERT_EQ (colours.size(), 132u);
    colours[4] = 40;
    EXPECT_EQ (nfx::decodeColorMapper (colours)->voice[0], 15);
    colours.pop_back();
    EXPECT_FALSE (nfx::decodeColorMapper (colours).has_value());
}

TEST (NoteEffectSettings, LevelScalerPayloadAndTransfer)
{
    Bytes ten (10, 0);
    ten[0] = 1;
    ten[4] = 3;
    const auto shortOne = nfx::decodeLevelScaler (ten);
    ASSERT_TRUE (shortOne.has_value());
    EXPECT_EQ (shortOne->selected, 0);
    EXPECT_EQ (shortOne->properties, nfx::defaultLevelScaler().properties);
    Bytes seven (20, 0);
    seven[0] = 7;
    EXPECT_EQ (nfx::decodeLevelScaler (seven), nfx::defaultLevelScaler());

    auto s = nfx::defaultLevelScaler();
    s.selected = 4;
    s.properties[2].center = 20000;
    auto bytes = nfx::encodeLevelScaler (s);
    EXPECT_EQ (bytes.size(), 173u);
    const auto read = nfx::decodeLevelScaler (bytes);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->properties[2].center, 8192);
    EXPECT_EQ (read->selected, 4);
    bytes[12] = 200; // the chunk's size now overruns
    EXPECT_FALSE (nfx::decodeLevelScaler (bytes).has_value());

    auto doubling = nfx::defaultLevelScaler();
    doubling.properties[3].multiply = 16384;
    EXPECT_NEAR (nfx::levelScale (doubling, 3, 0.6, 0.0, 1.0, 0.0), 0.7, 1.0e-12);
    EXPECT_NEAR (nfx::levelScale (doubling, 3, 0.45, 0.0, 1.0, 0.0), 0.4, 1.0e-12);
    EXPECT_EQ (nfx::levelScale (nfx::defaultLevelScaler(), 0, 0.3, 0.0, 1.0, 0.9), 0.3);
    auto human = nfx::defaultLevelScaler();
    human.properties[0].humanize = 16384;
    human.properties[0].mode = 0;
    // Full humanize below the value: the random number spreads it over lo..v (v is 0.6 here).
    for (double r : { 0.0, 0.3, 1.0 })
        EXPECT_NEAR (nfx::levelScale (human, 0, 0.6, 0.0, 1.0, r), 0.6 * r, 1.0e-12) << r;
}

TEST (NoteEffectSettings, CurvesAndKeyboardSplitter)
{
    nfx::MapCurve line;
    line.points = { { 0.0, 0.0 }, { 1.0, 1.0 } };
    EXPECT_DOUBLE_EQ (line.valueAt (0.25), 0.25);
    line.points[1].tension = 1.0f / 3.0f;
    EXPECT_NEAR (line.valueAt (0.25), 0.5, 1.0e-7);
    line.points[1].hold = 2;
    EXPECT_EQ (line.valueAt (0.5), 0.0);
    EXPECT_EQ (line.valueAt (3.0), 1.0);
    EXPECT_TRUE (nfx::MapCurve::constant (0.3).isConstant (0.3));

    auto splitter = nfx::defaultKeyboardSplitter();
    splitter.zones[2].name = "Bass \xF0\x9F\x8E\xB8";
    splitter.zones[2].transpose = -12;
    splitter.zones[5].random = true;
    const auto bytes = nfx::encodeKeyboardSplitter (splitter);
    EXPECT_EQ (nfx::decodeKeyboardSplitter (bytes), splitter);
    for (std::uint32_t header : { 0x100004u, 0u })
    {
        auto wrong = bytes;
        std::memcpy (wrong.data(), &header, 4);
        EXPECT_FALSE (nfx::decodeKeyboardSplitter (wrong).has_value()) << header;
    }
    Bytes old;
    putNfx (old, (std::uint32_t) 3);
    old.insert (old.end(), bytes.begin() + 5, bytes.end());
    const auto noFlag = nfx::decodeKeyboardSplitter (old);
    ASSERT_TRUE (noFlag.has_value());
    EXPECT_EQ (noFlag->zones[2].name, splitter.zones[2].name);

    auto mapped = nfx::defaultKeyboardSplitter();
    auto m = nfx::startManualMapping();
    EXPECT_TRUE (nfx::manualMappingKey (mapped, m, 48));
    EXPECT_FALSE (nfx::manualMappingKey (mapped, m, 40)) << "keys must rise";
    EXPECT_TRUE (nfx::manualMappingKey (mapped, m, 60));
    nfx::finishManualMapping (mapped, m);
    EXPECT_FALSE (m.active);
    const double a = 48.0 / 132.0, b = 60.0 / 132.0;
    struct Probe
    {
        int zone;
        double x, level;
    };
    for (const auto& p : { Probe { 0, 0.0, 1.0 }, Probe { 0, a - 0.02, 1.0 }, Probe { 0, a, 0.0 }, Probe { 1, a - 0.01, 0.0 },
                           Probe { 1, a, 1.0 }, Probe { 1, b - 0.02, 1.0 }, Probe { 1, b + 0.001, 0.0 }, Probe { 2, b, 1.0 },
                           Probe { 2, 1.0, 1.0 }, Probe { 3, 0.5, 0.0 } })
        EXPECT_NEAR (mapped.zones[(size_t) p.zone].keys.valueAt (p.x), p.level, 1.0e-9) << p.zone << " at " << p.x;
}

TEST (NoteEffectSettings, EnvelopePayloads)
{
    const auto defaults = nfx::defaultEnvelope();
    Bytes versionOnly;
    putNfx (versionOnly, (std::uint32_t) 0x10003);
    EXPECT_EQ (nfx::decodeEnvelope (versionOnly), defaults);
    Bytes tooNew;
    putNfx (tooNew, (std::uint32_t) 0x10004);
    EXPECT_FALSE (nfx::decodeEnvelope (tooNew).has_value());

    auto s = defaults;
    s.articulators[3].colour = 5;
    s.articulators[3].properties[2].levels = { 0.5f, -0.25f, 0.75f };
    s.articulators[3].properties[2].curveA.points.push_back ({ 3.0, 0.1, 0.5f });
    s.globals = { 0, 7, 2, 1 };
    EXPECT_EQ (nfx::decodeEnvelope (nfx::encodeEnvelope (s)), s);

    // One 1006 chunk ending right after the four values that follow curve B.
    auto property = [&] (std::int32_t version)
    {
        Bytes body;
        putNfx (body, version);
        for (int i = 0; i < 3; ++i)
            putNfx (body, 0.5f);
        nfx::encodeMapCurve (nfx::MapCurve::constant (0.2), 1, body);
        for (int i = 0; i < 4; ++i)
            putNfx (body, (std::int32_t) 1);
        nfx::encodeMapCurve (nfx::MapCurve::constant (0.4), 2, body);
        for (int i = 0; i < 4; ++i)
            putNfx (body, (std::int32_t) 2);
        Bytes payload;
        putNfx (payload, (std::uint32_t) 0x10003);
        putNfx (payload, (std::int32_t) 1006);
        putNfx (payload, (std::int64_t) body.size());
        payload.insert (payload.end(), body.begin(), body.end());
        return payload;
    };
    EXPECT_FALSE (nfx::decodeEnvelope (property (3)).has_value());
    const auto two = nfx::decodeEnvelope (property (2));
    ASSERT_TRUE (two.has_value());
    EXPECT_EQ (two->articulators[0].properties[0].afterB[4], 0);
    EXPECT_EQ (two->articulators[0].properties[0].curveB, nfx::MapCurve::constant (0.4));
}

TEST (NoteEffectSettings, RandomAndTruncatedPayloadsNeverReadPastTheEnd)
{
    auto splitter = nfx::defaultKeyboardSplitter();
    splitter.zones[1].name = "x";
    const std::vector<Bytes> goods { nfx::encodeKeyMapper (nfx::defaultKeyMapper()), nfx::encodeColorMapper (nfx::defaultColorMapper()),
                                     nfx::encodeLevelScaler (nfx::defaultLevelScaler()), nfx::encodeKeyboardSplitter (splitter),
                                     nfx::encodeEnvelope (nfx::defaultEnvelope()) };
    auto decodeAll = [] (const Bytes& b)
    {
        nfx::decodeKeyMapper (b);
        nfx::decodeColorMapper (b);
        nfx::decodeLevelScaler (b);
        nfx::decodeKeyboardSplitter (b);
        nfx::decodeEnvelope (b);
    };
    std::mt19937 random (45103);
    for (const auto& good : goods)
    {
        for (size_t n = 0; n < good.size(); n += 1 + good.size() / 300)
            decodeAll (Bytes (good.begin(), good.begin() + (std::ptrdiff_t) n));
        for (int round = 0; round < 300; ++round)
        {
            auto bytes = good;
            for (int k = 0; k < 1 + (int) (random() % 6); ++k)
                bytes[random() % bytes.size()] = (std::uint8_t) random();
            decodeAll (bytes);
        }
    }
}
} // namespace kelv
