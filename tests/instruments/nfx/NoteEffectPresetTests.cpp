#include "instruments/nfx/KeyMapper.h"
#include "instruments/nfx/NoteEffectPresets.h"
#include "instruments/NoteEffectSettings.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace kelv::nfx
{
namespace
{
TEST (NoteEffectPresets, BuiltInListsAndTheirRows)
{
    const auto keys = builtInPresets (keyMapper);
    ASSERT_EQ (keys.size(), 22u);
    EXPECT_EQ (keys.front().group + "/" + keys.front().name, "Scales/Major");
    EXPECT_EQ (keys.back().group + "/" + keys.back().name, "Special/Inverted");
    EXPECT_TRUE (builtInPresets (colorMapper).empty());
    EXPECT_EQ (builtInPresets (levelScaler).size(), 10u);

    const auto major = decodeKeyMapper (keys.front().payload);
    ASSERT_TRUE (major);
    const std::vector<int> expected { 0, 0, 2, 2, 4, 5, 5, 7, 7, 9, 9, 11 };
    for (int p = 0; p < 12; ++p)
        EXPECT_EQ (major->rows[(size_t) p], std::vector<std::int16_t> { (std::int16_t) expected[(size_t) p] }) << p;

    for (const auto& preset : keys)
        if (preset.name == "Octave down")
        {
            KeyMapper mapper (*decodeKeyMapper (preset.payload));
            VoiceEvent e;
            e.key = 60;
            EventBuffer out;
            mapper.process (&e, 1, 64, {}, out);
            ASSERT_EQ (out.count, 2);
            EXPECT_EQ (out.events[0].key, 48);
            EXPECT_EQ (out.events[1].key, 60);
        }

    for (const auto& preset : builtInPresets (levelScaler))
        if (preset.name == "Fixed")
        {
            const auto s = decodeLevelScaler (preset.payload);
            EXPECT_EQ (s->properties[0].multiply, 0);
            EXPECT_EQ (s->properties[0].offset, 6400);
            EXPECT_EQ (s->properties[3].center, 4096);
        }
}

TEST (NoteEffectPresets, DrPresetFilesByPluginName)
{
    test::DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .pluginName = "nfx key mapper", .pluginState = { 1, 2, 3 } });
    const auto bytes = test::drpBytes (file);
    EXPECT_EQ (readDrPreset (bytes, keyMapper), (std::vector<std::uint8_t> { 1, 2, 3 }));
    EXPECT_FALSE (readDrPreset (bytes, levelScaler));

    file.channels.front().pluginName = "NFX Key Mapper 2";
    EXPECT_FALSE (readDrPreset (test::drpBytes (file), keyMapper));
    EXPECT_FALSE (readDrPreset ({ 'n', 'o', 't' }, keyMapper));

    std::mt19937 rng (5);
    for (int i = 0; i < 500; ++i)
    {
        std::vector<std::uint8_t> cut (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (rng() % bytes.size()));
        if (! cut.empty())
            cut[rng() % cut.size()] = (std::uint8_t) rng();
        (void) readDrPreset (cut, keyMapper);
    }
}
} // namespace
} // namespace kelv::nfx
