#include "ui/notetools/DrScore.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace kelv;

namespace
{
using Bytes = std::vector<std::uint8_t>;

void put16 (Bytes& b, int v)
{
    b.push_back ((std::uint8_t) v);
    b.push_back ((std::uint8_t) (v >> 8));
}

void put32 (Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back ((std::uint8_t) (v >> (8 * i)));
}

/** One note record: 24 bytes, or the 20-byte layout of old files. */
struct Record
{
    std::uint32_t position = 0, length = 240;
    int flags = 0x4000, key = 60, group = 0, fine = 120, release = 64, colour = 0, pan = 64, velocity = 100, modX = 128, modY = 128;

    Bytes bytes (bool shortLayout) const
    {
        Bytes b;
        put32 (b, position);
        put16 (b, flags);
        put16 (b, 0);
        put32 (b, length);
        if (shortLayout)
        {
            b.insert (b.end(), { (std::uint8_t) key, (std::uint8_t) fine, 0, (std::uint8_t) colour, (std::uint8_t) pan,
                                 (std::uint8_t) velocity, (std::uint8_t) modX, (std::uint8_t) modY });
            return b;
        }
        put16 (b, key);
        put16 (b, group);
        b.insert (b.end(), { (std::uint8_t) fine, 0, (std::uint8_t) release, (std::uint8_t) colour, (std::uint8_t) pan,
                             (std::uint8_t) velocity, (std::uint8_t) modX, (std::uint8_t) modY });
        return b;
    }
};

void dataEvent (Bytes& b, int id, const Bytes& data)
{
    b.push_back ((std::uint8_t) id);
    auto n = data.size();
    do
    {
        b.push_back ((std::uint8_t) ((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
        n >>= 7;
    } while (n > 0);
    b.insert (b.end(), data.begin(), data.end());
}

/** A score file: the version event (when given) and one note event per entry of noteEvents. */
Bytes scoreFile (int ppq, const std::string& version, const std::vector<Bytes>& noteEvents)
{
    Bytes b { 'D', 'R', 'h', 'd' };
    put32 (b, 6);
    put16 (b, 16);
    put16 (b, 1);
    put16 (b, ppq);
    b.insert (b.end(), { 'D', 'R', 'd', 't' });
    Bytes events;
    if (! version.empty())
    {
        Bytes text (version.begin(), version.end());
        text.push_back (0);
        dataEvent (events, 199, text);
    }
    for (const auto& e : noteEvents)
        dataEvent (events, 224, e);
    put32 (b, (std::uint32_t) events.size());
    b.insert (b.end(), events.begin(), events.end());
    return b;
}

std::optional<DrScore> read (const Bytes& b) { return readDrScore (b.data(), b.size()); }

DrScoreNote only (const Bytes& file)
{
    const auto score = read (file);
    EXPECT_TRUE (score.has_value());
    EXPECT_EQ (score ? score->notes.size() : 0u, 1u);
    return score && ! score->notes.empty() ? score->notes[0] : DrScoreNote {};
}
} // namespace

TEST (DrScore, ScalesTicksFromTheFilesPpq)
{
    Record r;
    r.position = 24;
    r.length = 48;
    auto n = only (scoreFile (96, "", { r.bytes (false) }));
    EXPECT_EQ (n.position, 240);
    EXPECT_EQ (n.length, 480);

    n = only (scoreFile (0, "", { r.bytes (false) })); // a PPQ of 0 counts as 1
    EXPECT_EQ (n.position, 24 * 960);
    EXPECT_EQ (n.length, 48 * 960);
}

TEST (DrScore, OldFilesReadByTheirVersion)
{
    Record a, b;
    a.key = 62;
    b.position = 96;
    b.key = 64;
    Bytes two = a.bytes (true);
    const auto second = b.bytes (true);
    two.insert (two.end(), second.begin(), second.end()); // 40 bytes

    EXPECT_FALSE (read (scoreFile (96, "", { two })).has_value()); // no version: 24-byte records
    const auto old = read (scoreFile (96, "4.5.2", { two }));
    ASSERT_TRUE (old.has_value());
    ASSERT_EQ (old->notes.size(), 2u);
    EXPECT_EQ (old->notes[0].key, 62);
    EXPECT_EQ (old->notes[1].key, 64);
    EXPECT_EQ (old->notes[1].position, 960);
    EXPECT_FLOAT_EQ (old->notes[0].release, 0.5f);
    EXPECT_EQ (old->notes[0].group, 0);

    struct Case
    {
        const char* version;
        int colourByte, fine, release;
        int colour;
        bool muted, porta;
        float expectedFine, expectedRelease;
    };
    const Case cases[] = {
        { "5.2.0", 3, 120, 64, 12, false, false, 0.0f, 0.5f },
        { "5.3.0", 3, 120, 64, 3, false, false, 0.0f, 0.5f },
        { "5.2.0", 0x31, 120, 64, 4, true, true, 0.0f, 0.5f },
        { "20.9.0", 0x31, 120, 64, 1, true, true, 0.0f, 0.5f },
        { "6.4.0", 0, 120, 128, 0, false, false, 0.0f, 0.5f },
        { "6.5.0", 0, 120, 128, 0, false, false, 0.0f, 1.0f },
        { "3.1.5", 0, 130, 64, 0, false, false, 0.0f, 0.5f },
        { "3.1.6", 0, 130, 64, 0, false, false, 10.0f, 0.5f },
        { "3.1.6", 0, 250, 64, 0, false, false, 120.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        Record r;
        r.colour = c.colourByte;
        r.fine = c.fine;
        r.release = c.release;
        const bool before5 = c.version[0] == '3'; // files before 5.0.0 hold 20-byte records
        const auto n = only (scoreFile (96, c.version, { r.bytes (before5) }));
        EXPECT_EQ (n.colour, c.colour) << c.version;
        EXPECT_EQ (n.muted, c.muted) << c.version;
        EXPECT_EQ (n.porta, c.porta) << c.version;
        EXPECT_FLOAT_EQ (n.finePitch, c.expectedFine) << c.version << " fine " << c.fine;
        EXPECT_FLOAT_EQ (n.release, c.expectedRelease) << c.version;
    }
}

TEST (DrScore, SlideFlagsAndLevels)
{
    for (const auto& [flags, slide] : { std::pair { 0x0008, true }, { 0x0018, true }, { 0x4008, true }, { 0x000C, false }, { 0x4000, false } })
    {
        Record r;
        r.flags = flags;
        EXPECT_EQ (only (scoreFile (96, "", { r.bytes (false) })).slide, slide) << flags;
    }
    Record r;
    r.pan = 0;
    r.velocity = 128;
    r.modX = 255;
    r.modY = 0;
    r.group = 700;
    r.key = 200;
    const auto n = only (scoreFile (96, "", { r.bytes (false) }));
    EXPECT_FLOAT_EQ (n.pan, -1.0f);
    EXPECT_FLOAT_EQ (n.velocity, 1.0f);
    EXPECT_FLOAT_EQ (n.modX, 1.0f);
    EXPECT_FLOAT_EQ (n.modY, 0.0f);
    EXPECT_EQ (n.group, 700);
    EXPECT_EQ (n.key, 200); // kept as stored
}

TEST (DrScore, FirstNoteEventWithNotesWinsAndTiesKeepFileOrder)
{
    Record a, b, c;
    a.key = 50;
    b.key = 51;
    c.key = 52;
    Bytes bad = a.bytes (false);
    bad.pop_back(); // 23 bytes: not a whole record
    auto pair = b.bytes (false);
    const auto third = c.bytes (false);
    pair.insert (pair.end(), third.begin(), third.end()); // equal positions

    auto score = read (scoreFile (96, "", { bad, pair }));
    ASSERT_TRUE (score.has_value());
    ASSERT_EQ (score->notes.size(), 2u);
    EXPECT_EQ (score->notes[0].key, 51);
    EXPECT_EQ (score->notes[1].key, 52);

    score = read (scoreFile (96, "", { a.bytes (false), pair }));
    ASSERT_TRUE (score.has_value());
    ASSERT_EQ (score->notes.size(), 1u);
    EXPECT_EQ (score->notes[0].key, 50);
    EXPECT_TRUE (score->name.empty());
}

TEST (DrScore, ConvertsToClampedPatternNotes)
{
    DrScore score;
    DrScoreNote n;
    n.position = -5;
    n.length = 0;
    n.key = 200;
    n.colour = 20;
    n.velocity = 1.5f;
    n.group = 9;
    n.slide = n.porta = true;
    score.notes.push_back (n);
    const auto notes = scoreNotesFor (score, 3);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_EQ (notes[0].position, 0);
    EXPECT_EQ (notes[0].length, 240);
    EXPECT_EQ (notes[0].key, 127);
    EXPECT_EQ (notes[0].colourGroup, 15);
    EXPECT_EQ (notes[0].channel, 3);
    EXPECT_FLOAT_EQ (notes[0].velocity, 1.0f);
    EXPECT_EQ (notes[0].noteTag, 9);
    EXPECT_TRUE (notes[0].slide && notes[0].porta && ! notes[0].muted);
}

TEST (DrScore, WrittenScoresReadBack)
{
    const auto empty = writeDrScore ({});
    EXPECT_EQ (std::string (empty.begin(), empty.begin() + 4), "DRhd");
    EXPECT_EQ (empty.size(), 22u + 9u + 3u + 2u); // header, version, pattern, empty note event
    EXPECT_FALSE (readDrScore (empty.data(), empty.size()).has_value());

    std::vector<Note> notes (3);
    notes[0].position = 1920;
    notes[0].length = 0;
    notes[0].key = 72;
    notes[0].velocity = 1.0f;
    notes[0].pan = -1.0f;
    notes[0].muted = true;
    notes[0].colourGroup = 6;
    notes[1].position = -10;
    notes[1].length = 480;
    notes[1].key = 48;
    notes[1].pan = 1.0f;
    notes[1].slide = true;
    notes[1].finePitch = -33.4f;
    notes[1].releaseVelocity = 0.25f;
    notes[1].noteTag = 4;
    notes[2].position = 1920;
    notes[2].key = 60;
    notes[2].velocity = 0.3f;
    notes[2].porta = true;
    notes[2].modX = 0.2f;
    notes[2].modY = 0.9f;
    const auto bytes = writeDrScore (notes);
    const auto score = readDrScore (bytes.data(), bytes.size());
    ASSERT_TRUE (score.has_value());
    const auto back = scoreNotesFor (*score, 1);
    ASSERT_EQ (back.size(), 3u);

    // Sorted by position, ties in the given order; a negative start and a zero length are mended.
    EXPECT_EQ (back[0].key, 48);
    EXPECT_EQ (back[0].position, 0);
    EXPECT_EQ (back[0].length, 480);
    EXPECT_TRUE (back[0].slide);
    EXPECT_FLOAT_EQ (back[0].finePitch, -33.0f);
    EXPECT_FLOAT_EQ (back[0].releaseVelocity, 0.25f);
    EXPECT_FLOAT_EQ (back[0].pan, 1.0f);
    EXPECT_EQ (back[0].noteTag, 4);
    EXPECT_EQ (back[1].key, 72);
    EXPECT_EQ (back[1].length, 1);
    EXPECT_FLOAT_EQ (back[1].velocity, 1.0f);
    EXPECT_FLOAT_EQ (back[1].pan, -1.0f);
    EXPECT_TRUE (back[1].muted);
    EXPECT_EQ (back[1].colourGroup, 6);
    EXPECT_EQ (back[2].key, 60);
    EXPECT_EQ (back[2].position, 1920);
    EXPECT_NEAR (back[2].velocity, 0.3f, 0.5f / 128.0f);
    EXPECT_NEAR (back[2].modX, 0.2f, 0.5f / 255.0f);
    EXPECT_NEAR (back[2].modY, 0.9f, 0.5f / 255.0f);
    EXPECT_TRUE (back[2].porta);
    for (const auto& n : back)
        EXPECT_EQ (n.channel, 1);
}

TEST (DrScore, RandomAndTruncatedBytesNeverCrash)
{
    std::vector<Note> notes (5);
    for (int i = 0; i < 5; ++i)
        notes[(size_t) i].position = i * 240, notes[(size_t) i].key = 60 + i;
    const auto good = writeDrScore (notes);
    for (size_t n = 0; n < good.size(); ++n)
    {
        const Bytes cut (good.begin(), good.begin() + (long) n);
        const auto score = readDrScore (cut.data(), cut.size());
        if (score) // only a cut that still holds whole records can read
        {
            EXPECT_LE (score->notes.size(), 5u);
        }
    }
    EXPECT_FALSE (readDrScore (nullptr, 0).has_value());

    std::mt19937 random (7);
    for (int round = 0; round < 3000; ++round)
    {
        Bytes b = good;
        const int flips = 1 + (int) (random() % 8);
        for (int i = 0; i < flips; ++i)
            b[random() % b.size()] = (std::uint8_t) random();
        if (round % 3 == 0)
            b.resize (random() % (b.size() + 1));
        if (round % 5 == 0)
        {
            b.resize (random() % 200);
            for (auto& x : b)
                x = (std::uint8_t) random();
            if (b.size() >= 4 && round % 10 == 0)
                std::copy_n ("DRhd", 4, b.begin());
        }
        const auto score = readDrScore (b.data(), b.size());
        if (! score)
            continue;
        for (const auto& n : scoreNotesFor (*score, 0))
        {
            EXPECT_TRUE (n.key >= 0 && n.key <= 127 && n.length > 0);
        }
    }
}
