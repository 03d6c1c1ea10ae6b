#include "instruments/soundfont/FontCache.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "model/ChannelDef.h"
#include "FontBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace kelv
{
namespace
{
using namespace sftest;

TEST (SoundFontParams, ValueTexts)
{
    struct Case
    {
        int row;
        float value;
        const char* text;
    };
    const std::vector<Case> cases = {
        { 10, 0.5f, "141 ms" }, { 10, 1.0f, "20.00 s" }, { 10, 0.0f, "Preset" }, { 17, 0.5f, "622 Hz" },
        { 15, 0.75f, "+250 cents" }, { 15, 0.25f, "-250 cents" }, { 16, 0.5f, "1.41 Hz" }, { 2, 0.5f, "100 %" },
        { 2, 0.0f, "0 %" }, { 2, 1.0f, "2000 %" }, { 20, 12.0f, "12 st" }, { 20, 0.0f, "0 st" }, { 30, 12.0f, "+12 st" },
        { 30, 0.0f, "+0 st" }, { 30, -12.0f, "-12 st" }, { 5, 0.0f, "Master" }, { 5, 3.0f, "Insert 3" }, { 9, -1.0f, "None" },
        { 12, 0.5f, "50 %" }, { 31, 0.0f, "0 %" }, { 21, 0.0f, "Crunchy (linear)" }, { 21, 9.0f, "Extreme HQ" },
        { 22, 2.0f, "Drums" }, { 29, 3.0f, "Hard" }, { 26, 64.0f, "64 voices" }, { 28, -6.0f, "-6.0 dB" },
        { 3, 1.0f, "On" }, { 27, 0.0f, "Off" }, { 0, 128.0f, "128" }, { 1, 5.0f, "5" }, { 40, 2.5f, "2.5" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sf::paramText (c.row, c.value), c.text) << c.row << " " << c.value;
}

TEST (SoundFontParams, CleaningNormalisingAndNewChannels)
{
    const auto cleaned = sf::cleanParams ({ 3.0f, 200.0f, NAN, 0.4f, INFINITY });
    ASSERT_EQ (cleaned.size(), 32u);
    EXPECT_EQ (cleaned[0], 3.0f);
    EXPECT_EQ (cleaned[1], 127.0f);
    EXPECT_EQ (cleaned[2], 0.5f); // default
    EXPECT_EQ (cleaned[3], 0.0f); // rounded
    EXPECT_EQ (cleaned[4], 1.0f);
    EXPECT_EQ (cleaned[26], 64.0f);

    EXPECT_FLOAT_EQ (sf::normaliseParam (28, 0.0f), 0.8f);
    EXPECT_EQ (sf::denormaliseParam (26, 0.5f), 129.0f); // 1 + 255 x 0.5 rounds half away
    EXPECT_EQ (sf::denormaliseParam (30, NAN), -48.0f);
    EXPECT_EQ (sf::paramSpec (-3).key, std::string ("bank"));
    EXPECT_EQ (sf::paramSpec (99).key, std::string ("modWheel"));

    const auto c = sf::makeChannel ("/fonts/a.sf2", 300, -4);
    EXPECT_EQ (c.name, "Tavlen Soundfont");
    EXPECT_EQ (c.instrument, 42);
    EXPECT_EQ (c.sample, "/fonts/a.sf2");
    EXPECT_EQ (c.modelParams.size(), 32u);
    EXPECT_EQ (c.modelParams[0], 128.0f);
    EXPECT_EQ (c.modelParams[1], 0.0f);
}

TEST (SoundFontParams, PresetCategories)
{
    struct Case
    {
        int bank, program;
        const char* name;
        const char* category;
    };
    const std::vector<Case> cases = {
        { 0, 0, "Grand Piano 808", "Drums" }, { 128, 33, "Slap Bass", "Drums" }, { 0, 19, "Nothing", "Organ" },
        { 0, -5, "Nothing", "Piano" },         { 0, 200, "Nothing", "Sound effects" }, { 0, 70, "Bassoon", "Bass" },
        { 0, 0, "Harpsichord", "Piano" },      { 0, 0, "Warm PAD", "Synth pad" },      { 0, 0, "Concert Harp", "Strings" },
    };
    for (const auto& c : cases)
        EXPECT_STREQ (sf::presetCategory (c.bank, c.program, c.name), c.category) << c.name;
    EXPECT_EQ (sf::presetCategories().size(), 17u);
}

/** A player state: version, the 13 parameters, the path, then the fields after it. */
std::vector<std::uint8_t> drState (int version, std::array<std::int32_t, 13> params, const std::string& path, bool full = true)
{
    Writer w;
    w.u32 ((std::uint32_t) version);
    for (auto p : params)
        w.u32 ((std::uint32_t) p);
    w.u8 ((std::uint8_t) path.size());
    w.bytes.insert (w.bytes.end(), path.begin(), path.end());
    w.u32 (0);  // reverb target
    w.u8 (1);   // reverb built-in
    w.u32 (200); // chorus target
    w.u8 (0);
    w.u8 (0);
    if (! full)
        return w.bytes;
    w.u8 (0);  // ignore links
    w.u8 (0);  // velocity to cutoff
    w.u32 (6); // interpolation
    w.u32 (0);
    w.u32 (1); // preset index
    w.u8 (0);  // emu envelope
    w.u8 (0);  // reverb custom level
    w.u8 (0);
    w.u32 (2); // program mode
    return w.bytes;
}

TEST (SoundFontParams, PlayerStatesConvert)
{
    const std::array<std::int32_t, 13> params { 130, 5, 128, 256, 127, 100, -1, 127, 250, -1, 127, 64, 127 };
    const auto old = sf::parseDrState (drState (2, params, "font.sf2\n", false));
    ASSERT_TRUE (old.has_value());
    EXPECT_EQ (old->fontPath, "font.sf2");
    EXPECT_TRUE (old->emuEnvelope);
    EXPECT_TRUE (old->ignoreLinks);
    EXPECT_EQ (old->interpolation, -1);
    auto v = sf::convertDrState (*old, {});
    EXPECT_EQ (v[0], 128.0f); // patch 130
    EXPECT_EQ (v[1], 1.0f);
    EXPECT_EQ (v[2], 0.5f);
    EXPECT_EQ (v[6], 1.0f);
    EXPECT_EQ (v[5], 1.0f); // target 0 is insert 1
    EXPECT_EQ (v[9], 125.0f);
    EXPECT_EQ (v[11], 0.0f); // preset's own decay
    EXPECT_NEAR (sf::timeOfParam (v[10]), 0.1, 0.001);
    EXPECT_NEAR (sf::timeOfParam (v[13]), 1.0, 0.001);
    EXPECT_FLOAT_EQ (v[12], 1.0f);
    EXPECT_FLOAT_EQ (v[15], 1.0f);
    EXPECT_FLOAT_EQ (v[17], 1.0f);
    EXPECT_EQ (v[26], 256.0f);
    EXPECT_EQ (v[21], 1.0f);

    const auto recent = sf::parseDrState (drState (6, params, "x.sf2"));
    ASSERT_TRUE (recent.has_value());
    EXPECT_EQ (recent->programMode, 2);
    EXPECT_FALSE (recent->reverbCustom);
    const std::vector<sf::PresetInfo> presets = { { "c", 1, 4 }, { "a", 0, 9 }, { "b", 0, 2 } };
    v = sf::convertDrState (*recent, presets);
    EXPECT_EQ (v[0], 0.0f); // the second preset in bank and program order
    EXPECT_EQ (v[1], 9.0f);
    EXPECT_EQ (v[21], 2.0f);
    EXPECT_EQ (v[22], 2.0f);
    EXPECT_EQ (v[3], 0.0f);
    EXPECT_EQ (v[7], 1.0f);

    EXPECT_FALSE (sf::parseDrState (drState (7, params, "x")).has_value());
    auto zeroPatch = params;
    zeroPatch[0] = 0;
    EXPECT_EQ (sf::convertDrState (*sf::parseDrState (drState (2, zeroPatch, "x", false)), {})[1], 0.0f);
}

TEST (SoundFontParams, PlayerAutomation)
{
    EXPECT_FALSE (sf::convertDrAutomation (0, 0.5f).has_value());
    EXPECT_FALSE (sf::convertDrAutomation (13, 0.5f).has_value());
    EXPECT_FALSE (sf::convertDrAutomation (4, NAN).has_value());
    const auto wheel = sf::convertDrAutomation (4, 1.0f);
    ASSERT_TRUE (wheel.has_value());
    EXPECT_EQ (wheel->first, 31);
    EXPECT_FLOAT_EQ (wheel->second, 1.0f);
    const auto attack = sf::convertDrAutomation (5, 0.0f); // -1: the preset's own
    ASSERT_TRUE (attack.has_value());
    EXPECT_EQ (attack->second, 0.0f);
    EXPECT_EQ (sf::drParamRange (10), (std::pair<std::int32_t, std::int32_t> { -128, 127 }));
    EXPECT_EQ (sf::drParamRange (13), (std::pair<std::int32_t, std::int32_t> { 0, 0 }));
}

TEST (SoundFontParamsFuzz, PlayerStatesNeverReadPastTheEnd)
{
    const auto good = drState (6, { 1, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10 }, "some/font.sf2");
    std::mt19937 random (99);
    for (size_t length = 0; length <= good.size(); ++length)
        sf::parseDrState (std::vector<std::uint8_t> (good.begin(), good.begin() + (long) length));
    for (int round = 0; round < 2000; ++round)
    {
        auto bytes = good;
        bytes.resize (random() % (good.size() + 40));
        for (int e = 0; e < 4; ++e)
            if (! bytes.empty())
                bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 3 == 0 && bytes.size() > 56)
            bytes[56] = 255; // a long path length that follows as a number
        const auto state = sf::parseDrState (bytes);
        if (! state)
            continue;
        for (float v : sf::convertDrState (*state, { { "a", 0, 0 } }))
            ASSERT_TRUE (std::isfinite (v));
    }
}

struct FontFileForCache
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("fontcache-" + std::to_string (::getpid()) + ".sf2");
    void write (const FontPlan& plan)
    {
        const auto bytes = buildFont (plan);
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write ((const char*) bytes.data(), (std::streamsize) bytes.size());
    }
    ~FontFileForCache() { std::filesystem::remove (path); }
};

TEST (SoundFontCache, SharesOneLoadPerFileVersion)
{
    auto& cache = sf::FontCache::instance();
    FontFileForCache file;
    file.write (sineFont());
    auto a = sf::acquireFontAndWait (cache, file.path.string());
    auto b = sf::acquireFont (cache, file.path.string());
    EXPECT_EQ (a, b);
    ASSERT_TRUE (a->ready.load());
    ASSERT_NE (a->font, nullptr);
    EXPECT_EQ (a->live.load(), a->font.get());
    EXPECT_EQ (a->errorText(), "");

    // Dropping one holder keeps the font; dropping both frees it and the next request reads again.
    std::weak_ptr<sf::Font> font = a->font;
    a.reset();
    EXPECT_FALSE (font.expired());
    b.reset();
    EXPECT_TRUE (font.expired());

    // A changed file gets a new handle while the old one keeps its font.
    auto old = sf::acquireFontAndWait (cache, file.path.string());
    auto plan = sineFont();
    plan.presets.push_back ({ "More", 1, 0, { { useInstrument (0) } } });
    file.write (plan);
    auto fresh = sf::acquireFontAndWait (cache, file.path.string());
    EXPECT_NE (old, fresh);
    EXPECT_EQ (old->font->presets.size(), 1u);
    EXPECT_EQ (fresh->font->presets.size(), 2u);
}

TEST (SoundFontCache, MissingFileIsReadyWithItsError)
{
    auto& cache = sf::FontCache::instance();
    const std::string path = "/nonexistent/folder/none.sf2";
    EXPECT_EQ (sf::FontCache::keyOf (path), path + "|missing");
    auto handle = sf::acquireFont (cache, path);
    EXPECT_TRUE (handle->waitReady (60000));
    EXPECT_EQ (handle->font, nullptr);
    EXPECT_EQ (handle->live.load(), nullptr);
    EXPECT_EQ (handle->errorText(), "file not found");
}

TEST (SoundFontCache, AWaitingRequestWaitsForTheRunningLoad)
{
    auto& cache = sf::FontCache::instance();
    FontFileForCache file;
    file.write (sineFont());
    auto background = sf::acquireFont (cache, file.path.string());
    auto waited = sf::acquireFontAndWait (cache, file.path.string());
    EXPECT_EQ (background, waited);
    EXPECT_TRUE (waited->ready.load());
    EXPECT_NE (waited->font, nullptr);
}
} // namespace
} // namespace kelv
