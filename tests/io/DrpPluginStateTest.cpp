#include "io/drp/DrpPluginState.h"

#include <gtest/gtest.h>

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
} // namespace
} // namespace kelv
