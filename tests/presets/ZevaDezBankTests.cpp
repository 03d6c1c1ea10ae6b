#include "instruments/ZevaDezState.h"
#include "presets/banks/ZevaDezBank.h"
#include "tests/presets/BankTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelv
{
namespace
{
std::vector<std::uint8_t> zevaDez (const std::string& preset) { return banktest::applied (InstrumentKind::zevadez, preset).pluginState; }

std::int32_t wordAt (const std::vector<std::uint8_t>& state, size_t at)
{
    std::int32_t v;
    std::memcpy (&v, state.data() + at, 4);
    return v;
}

/** Red and green of a picture row (from the top) in column 0. */
std::pair<int, int> pixel (const zevadez::Image& image, int row, int column = 0)
{
    const auto* p = image.pixel (row, column);
    return { p[2], p[1] };
}

TEST (ZevaDezBank, TwentyOnePicturesInOrder)
{
    const auto& bank = banks::factoryBank (InstrumentKind::zevadez);
    ASSERT_EQ (bank.size(), 21u);
    EXPECT_EQ (bank[0].name, "Jazz Drawbars");
    EXPECT_EQ (bank[5].name, "Click Organ");
    EXPECT_EQ (bank[18].tags, (std::vector<std::string> { "chord", "pad", "major 7" }));
    EXPECT_EQ (bank[20].name, "Grain Sparkle");
    for (const auto& preset : bank)
    {
        const auto state = zevaDez (preset.name);
        const auto image = zevadez::stateImage (state);
        ASSERT_TRUE (image) << preset.name;
        EXPECT_TRUE (zevadez::isValidState (state)) << preset.name;
        EXPECT_EQ (wordAt (state, 60), image->height) << preset.name;
        EXPECT_EQ (wordAt (state, 68 + 22), image->height) << preset.name;
        EXPECT_EQ (wordAt (state, 0), 0);
    }
    EXPECT_EQ (zevaDez ("Grain Sparkle").size(), 4826u);
}

TEST (ZevaDezBank, DrawbarPicturesAndTheirScaling)
{
    const auto jazz = zevaDez ("Jazz Drawbars");
    ASSERT_EQ (jazz.size(), 250u);
    EXPECT_EQ (wordAt (jazz, 64), 182);
    const std::int32_t words[] = { 9600, 300, 2, 0, 0, 1, 0 };
    for (size_t i = 0; i < std::size (words); ++i)
        EXPECT_EQ (wordAt (jazz, 4 + 4 * i), words[i]) << i;
    EXPECT_EQ (wordAt (jazz, 60), 32);

    struct Case
    {
        const char* preset;
        std::vector<std::pair<int, int>> rows; // row, byte in both planes; other rows 0
    };
    const Case cases[] = {
        { "Jazz Drawbars", { { 26, 255 }, { 28, 255 }, { 30, 255 } } },
        { "Stops Out", { { 0, 88 }, { 8, 88 }, { 12, 88 }, { 16, 88 }, { 20, 88 }, { 24, 88 }, { 26, 88 }, { 28, 88 }, { 30, 88 } } },
        { "Soft Flute Stop", { { 28, 255 }, { 24, 64 } } },
        { "Reed Organ", { { 0, 165 }, { 8, 165 }, { 30, 165 }, { 28, 83 } } },
    };
    for (const auto& c : cases)
    {
        const auto image = zevadez::stateImage (zevaDez (c.preset));
        ASSERT_TRUE (image);
        ASSERT_EQ (image->width, 1);
        for (int row = 0; row < 32; ++row)
        {
            int expected = 0;
            for (const auto& [r, v] : c.rows)
                if (r == row)
                    expected = v;
            EXPECT_EQ (pixel (*image, row), std::make_pair (expected, expected)) << c.preset << " " << row;
        }
    }

    // Short codes set only their first drawbars; '0' and lower turn one off.
    const auto shortCode = zevadez::stateImage (banks::drawbarPreset ("8 8", 300, false, 0.55f));
    EXPECT_EQ (pixel (*shortCode, 30).first, 255);
    EXPECT_EQ (pixel (*shortCode, 26).first, 0);
    EXPECT_EQ (pixel (*shortCode, 28).first, 255);
    EXPECT_EQ (pixel (*shortCode, 24).first, 0);
}

TEST (ZevaDezBank, DrawnPictures)
{
    const auto sweep = zevadez::stateImage (zevaDez ("Rising Sweep"));
    ASSERT_TRUE (sweep);
    EXPECT_EQ (sweep->width, 48);
    EXPECT_EQ (pixel (*sweep, 24, 0).first, 255);
    EXPECT_EQ (pixel (*sweep, 0, 47).first, 255);
    EXPECT_GT (pixel (*sweep, 1, 47).first, 0);

    const auto arp = zevaDez ("Major Arp");
    EXPECT_EQ (wordAt (arp, 4), 2400);
    EXPECT_EQ (wordAt (arp, 12), 0);
    const auto arpImage = zevadez::stateImage (arp);
    ASSERT_TRUE (arpImage);
    EXPECT_EQ (arpImage->width, 6);
    EXPECT_GT (pixel (*arpImage, 12, 0).first, 0);                  // the played note
    EXPECT_GT (pixel (*arpImage, 8, 1).first, 0);                   // a major third up
    EXPECT_GT (pixel (*arpImage, 24, 0).first, 0);                  // an octave below
    EXPECT_LT (pixel (*arpImage, 24, 0).first, pixel (*arpImage, 12, 0).first);
    EXPECT_EQ (pixel (*arpImage, 12, 1).first, 0);

    const auto choir = zevadez::stateImage (zevaDez ("Beating Choir"));
    ASSERT_TRUE (choir);
    EXPECT_EQ (choir->height, 7);
    EXPECT_GT (pixel (*choir, 0).first, pixel (*choir, 0).second); // red leans to the top rows
    EXPECT_LT (pixel (*choir, 6).first, pixel (*choir, 6).second);
}

TEST (ZevaDezBank, PresetsAreFixedBytesAndPlay)
{
    for (const auto& preset : banks::factoryBank (InstrumentKind::zevadez))
    {
        ChannelDef channel;
        channel.instrument = (std::uint8_t) InstrumentKind::zevadez;
        channel.modelParams = { 1.0f };
        preset.apply (channel);
        auto again = channel;
        preset.apply (again);
        EXPECT_EQ (again.pluginState, channel.pluginState);
        EXPECT_EQ (channel.modelParams.size(), 1u);
    }
    for (const char* name : { "Jazz Drawbars", "Additive Saw", "Music Box", "Seventh Pad" })
    {
        const double level = banktest::noteLevel (banktest::applied (InstrumentKind::zevadez, name), 60, 44100.0, 256);
        EXPECT_TRUE (std::isfinite (level)) << name;
        EXPECT_GT (level, 1e-3) << name;
    }
}
} // namespace
} // namespace kelv
