#include "io/drp/DrpPluginState.h"

#include "instruments/InstrumentKind.h"
#include "instruments/drgen/dazovuv/DazOvuvState.h"
#include "instruments/vozude/VozudeInstrument.h"
#include "io/drp/DrpImport.h"
#include "tests/fx/ZavovarTestStates.h"
#include "tests/instruments/vozude/VozudeSoundFixture.h"
#include "tests/io/DrpFakeDisk.h"
#include "tests/support/DrpFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

void appendU32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

/** "DRhd", the header length and bytes, "DRdt", a length, then the events. */
Bytes eventFile (std::int32_t headerLength, int headerBytes, const Bytes& events)
{
    Bytes b { 'D', 'R', 'h', 'd' };
    appendU32 (b, (std::uint32_t) headerLength);
    b.insert (b.end(), (size_t) headerBytes, 0);
    b.insert (b.end(), { 'D', 'R', 'd', 't' });
    appendU32 (b, (std::uint32_t) events.size());
    b.insert (b.end(), events.begin(), events.end());
    return b;
}

TEST (DrpPluginState, TakesTheFirstStateEvent)
{
    struct Case
    {
        const char* name;
        Bytes file;
        std::optional<Bytes> expected;
    };
    const std::vector<Case> cases = {
        { "empty state, 24 bytes", eventFile (6, 6, { 213, 0 }), Bytes {} },
        { "18 bytes is too short", eventFile (0, 0, { 213, 0 }), std::nullopt },
        { "file ends after the id", eventFile (6, 6, { 1, 7, 213 }), Bytes {} },
        { "size runs past the end", eventFile (6, 6, { 213, 5, 1, 2 }), std::nullopt },
        { "negative header length", [] {
              auto f = eventFile (0, 0, { 0, 1, 0, 2, 213, 2, 9, 8 });
              f[4] = 0xfb, f[5] = f[6] = f[7] = 0xff; // -5
              return f;
          }(),
          Bytes { 9, 8 } },
        { "only the first counts", eventFile (2, 2, { 64, 1, 1, 128, 1, 2, 3, 4, 213, 1, 5, 213, 1, 6 }), Bytes { 5 } },
        { "two-byte size", eventFile (0, 0, [] {
              Bytes e { 10, 1, 213, 0x81, 0x01 };
              e.insert (e.end(), 129, 3);
              return e;
          }()),
          Bytes (129, 3) },
        { "no state event", eventFile (4, 4, { 10, 1, 200, 2, 0, 0, 11, 1 }), std::nullopt },
        { "not a file", Bytes (40, 7), std::nullopt },
        { "missing data chunk", [] {
              auto f = eventFile (6, 6, { 213, 0, 0, 0 });
              f[14] = 'X';
              return f;
          }(),
          std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drpPluginState (c.file), c.expected) << c.name;
}

TEST (DrpPluginState, RandomAndTruncatedFilesReadSafely)
{
    std::mt19937 random (2024);
    Bytes events { 10, 1, 64, 1, 2, 213, 0x90, 0x03 };
    events.insert (events.end(), 400, 0x55);
    const auto whole = eventFile (8, 8, events);
    ASSERT_EQ (drpPluginState (whole)->size(), 400u);
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        const auto state = drpPluginState (Bytes (whole.begin(), whole.begin() + (std::ptrdiff_t) cut));
        EXPECT_FALSE (state.has_value() && ! state->empty()) << cut;
    }
    for (int round = 0; round < 3000; ++round)
    {
        Bytes file = round % 2 == 0 ? whole : Bytes (random() % 600);
        for (auto& b : file)
            if (round % 2 == 1 || random() % 16 == 0)
                b = (std::uint8_t) random();
        if (const auto state = drpPluginState (file))
            EXPECT_LE (state->size(), file.size());
    }
}

/** A ".drst" file holding one plugin state event. */
Bytes presetEventFile (const Bytes& state)
{
    Bytes events { 213 };
    for (auto n = state.size();; n >>= 7)
    {
        events.push_back ((std::uint8_t) ((n & 0x7f) | (n >= 0x80 ? 0x80 : 0)));
        if (n < 0x80)
            break;
    }
    events.insert (events.end(), state.begin(), state.end());
    return eventFile (6, 6, events);
}

TEST (DrpPluginState, ZadodezoChannelsTakeTheirCompressorPreset)
{
    // A DR Zadodezo state of version 9 whose "Compression type" is 2, and one with type 3 whose
    // preset is not there.
    const auto zadodezo = [] (std::int32_t compression) {
        std::vector<std::int32_t> units (108, 0);
        units[0] = 9;
        units[1 + 103] = compression;
        std::vector<std::uint8_t> state (units.size() * 4);
        std::memcpy (state.data(), units.data(), state.size());
        return state;
    };
    const auto preset = zavovartest::buildState (zavovartest::StateSpec {});
    const auto presetFile = presetEventFile (preset);

    test::DrpFile file;
    file.channels.push_back ({ .number = 0, .type = 2, .name = "Pad", .pluginName = "Zadodezo", .pluginState = zadodezo (2) });
    file.channels.push_back ({ .number = 1, .type = 2, .name = "Lead", .pluginName = "Zadodezo", .pluginState = zadodezo (3) });
    file.channels.push_back ({ .number = 2, .type = 2, .name = "Bass", .pluginName = "DazOvuv", .pluginState = dazOvuvDefaultState() });
    test::FakeDisk disk;
    auto options = disk.options();
    options.installFolder = "/nowhere-dr";
    const std::string wanted = "/nowhere-dr/Plugins/Rurodi/Generators/Zadodezo/Data/Compression/2.drst";
    disk.files.insert (wanted);
    options.readFile = [&] (const std::string& path) { return path == wanted ? presetFile : Bytes {}; };
    const auto song = importDrp (drp::readProject (test::drpBytes (file), 0), options);
    ASSERT_EQ (song.channels.size(), 3u);

    const auto& pad = song.channels[0].modelParams;
    ASSERT_EQ (pad.size(), 1157u + preset.size());
    EXPECT_EQ (pad[1156], (float) preset.size());
    for (size_t i = 0; i < preset.size(); ++i)
        ASSERT_EQ (pad[1157 + i], (float) preset[i]) << i;
    EXPECT_EQ (song.channels[1].modelParams.size(), 1156u);
    EXPECT_EQ (disk.report.unsupported.at ("Zadodezo compressor (preset not found)"), 1);

    EXPECT_EQ (song.channels[2].instrument, (std::uint8_t) InstrumentKind::dazovuv);
    EXPECT_EQ (song.channels[2].pluginState, dazOvuvDefaultState());
}
TEST (DrpPluginState, VozudeChannelsTakeTheirCompressorPreset)
{
    // Presets 4 (there) and 5 (missing) named by the state's global block, and none.
    const auto vozude = [] (std::int32_t compression) { return test::VozudeSound {}.setGlobal (288, compression).state(); };
    const auto preset = zavovartest::buildState (zavovartest::StateSpec {});
    const auto presetFile = presetEventFile (preset);
    test::DrpFile file;
    for (int n : { 4, 5, 0 })
        file.channels.push_back ({ .number = (std::int32_t) file.channels.size(), .type = 2, .name = "Pad", .pluginName = "Vozude", .pluginState = vozude (n) });
    test::FakeDisk disk;
    auto options = disk.options();
    options.installFolder = "/nowhere-dr";
    const std::string wanted = "/nowhere-dr/Plugins/Rurodi/Generators/Vozude/System/Compression/4.drst";
    disk.files.insert (wanted);
    options.readFile = [&] (const std::string& path) { return path == wanted ? presetFile : Bytes {}; };
    const auto song = importDrp (drp::readProject (test::drpBytes (file), 0), options);
    ASSERT_EQ (song.channels.size(), 3u);
    for (const auto& c : song.channels)
        EXPECT_EQ (c.instrument, (std::uint8_t) InstrumentKind::vozude);
    EXPECT_EQ (vozude::VozudeInstrument::presetBytesOf (song.channels[0].modelParams), preset);
    EXPECT_TRUE (song.channels[1].modelParams.empty());
    EXPECT_TRUE (song.channels[2].modelParams.empty());
    EXPECT_EQ (disk.report.unsupported.at ("Vozude compressor (preset not found)"), 1);
}
} // namespace
} // namespace kelv
