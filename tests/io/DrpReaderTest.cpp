#include "io/drp/DrpImport.h"
#include "io/drp/DrpProject.h"
#include "app/platform/Utf8Text.h"
#include "tests/io/DrpTimelineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace kelv::test;

namespace
{
drp::Project read (const DrpBytes& bytes, int mode = 0) { return drp::readProject (bytes, mode); }

std::string errorOf (const DrpBytes& bytes)
{
    try
    {
        read (bytes);
    }
    catch (const drp::Error& e)
    {
        return e.what();
    }
    return "(no error)";
}

drp::Event textEvent (const DrpBytes& payload)
{
    drp::Event e;
    e.id = 203;
    e.data = payload.data();
    e.length = payload.size();
    return e;
}

DrpBytes richFile()
{
    DrpFile f;
    f.ppq = 192;
    f.tempo = 127.5;
    f.mixerTrackCount = 127;
    f.channels.push_back ({ .number = 0, .type = 0, .name = "Kick", .samplePath = "C:\\Samples\\kick.wav", .insert = 3 });
    f.channels.push_back ({ .number = 1, .type = 2, .name = "Lead \xC3\xA9\xF0\x9F\x98\x80", .pluginName = "Rurodi Wrapper",
                            .pluginState = { 1, 2, 3 } });
    f.channels.push_back ({ .number = 2, .type = 4, .name = "Loop", .samplePath = "loop.wav", .enabled = false,
                            .stretchTime = 768.0f, .stretchMode = 3, .stretchMultiplier = -10000, .stretchPitch = 250 });
    f.inserts.push_back ({ .index = 0 });
    f.inserts.push_back ({ .index = 2, .name = "Drums", .slots = { { .index = 0, .pluginName = "Rurodi Balance", .state = { 9 } },
                                                                  { .index = 4, .pluginName = "Rurodi Wrapper", .state = { 7, 7 }, .flags = 32 } } });
    return drpBytes (f);
}
} // namespace

TEST (DrpReader, FixtureProjectReadsBack)
{
    const auto p = read (richFile());
    EXPECT_EQ (p.format, 0);
    EXPECT_EQ (p.channelCount, 3);
    EXPECT_EQ (p.ppq, 192);
    EXPECT_EQ (p.version, "20.9.2.2800");
    EXPECT_EQ (p.versionNumber, 20009002u);
    EXPECT_DOUBLE_EQ (p.tempo, 127.5);
    EXPECT_EQ (p.mixerTrackCount, 127);
    EXPECT_TRUE (p.warnings.empty());

    ASSERT_EQ (p.channels.size(), 3u);
    const auto& kick = p.channels[0];
    EXPECT_EQ (kick.type, 0);
    EXPECT_EQ (kick.name, "Kick");
    EXPECT_EQ (kick.samplePath, "C:\\Samples\\kick.wav");
    EXPECT_EQ (kick.insert, 3);
    EXPECT_TRUE (kick.enabled);

    const auto& lead = p.channels[1];
    EXPECT_EQ (lead.name, "Lead \xC3\xA9\xF0\x9F\x98\x80"); // UTF-16 with a surrogate pair
    EXPECT_EQ (lead.pluginName, "Rurodi Wrapper");
    EXPECT_EQ (lead.pluginState, (std::vector<std::uint8_t> { 1, 2, 3 }));

    const auto& loop = p.channels[2];
    EXPECT_EQ (loop.type, 4);
    EXPECT_FALSE (loop.enabled);
    EXPECT_FLOAT_EQ (loop.stretchTime, 768.0f);
    EXPECT_EQ (loop.stretchMode, 3);
    EXPECT_EQ (loop.stretchMultiplier, -10000);
    EXPECT_EQ (loop.stretchPitch, 250);
    EXPECT_EQ (p.findChannel (2), &loop);
    EXPECT_EQ (p.findChannel (7), nullptr);

    ASSERT_EQ (p.inserts.size(), 3u);
    EXPECT_EQ (p.inserts[1].index, 1);
    EXPECT_EQ (p.inserts[2].name, "Drums");
    EXPECT_EQ (p.inserts[2].flags, 76u);
    ASSERT_EQ (p.inserts[2].slots.size(), 2u);
    EXPECT_EQ (p.inserts[2].slots[0].pluginName, "Rurodi Balance");
    EXPECT_EQ (p.inserts[2].slots[0].state, (std::vector<std::uint8_t> { 9 }));
    EXPECT_EQ (p.inserts[2].slots[0].wrapperFlags, -1);
    EXPECT_EQ (p.inserts[2].slots[1].index, 4);
    EXPECT_EQ (p.inserts[2].slots[1].wrapperFlags, 32);
}

TEST (DrpReader, EmptyProjectKeepsDefaults)
{
    DrpEvents e;
    e.format = 0;
    e.channelCount = 5;
    e.ppq = 0;
    const auto bytes = e.bytes();
    ASSERT_EQ (bytes.size(), 22u);

    drp::Reader reader (bytes);
    drp::Event ev;
    EXPECT_FALSE (reader.next (ev));

    const auto p = read (bytes);
    EXPECT_EQ (p.channelCount, 5);
    EXPECT_EQ (p.ppq, 0); // 0 stays 0: the importer decides what it means
    EXPECT_DOUBLE_EQ (p.tempo, 140.0);
    EXPECT_TRUE (p.channels.empty());
    EXPECT_TRUE (p.inserts.empty());
}

TEST (DrpReader, ErrorMessages)
{
    const auto good = DrpEvents().bytes();
    auto at = [] (DrpBytes b, size_t offset, std::uint8_t value)
    {
        b[offset] = value;
        return b;
    };
    auto withEvents = [] (DrpBytes events)
    {
        DrpEvents e;
        e.events = std::move (events);
        return e.bytes();
    };

    struct Case
    {
        const char* what;
        DrpBytes bytes;
        std::string message;
    };
    const Case cases[] = {
        { "too short", DrpBytes (good.begin(), good.end() - 1), "not a .drp file (missing DRhd header)" },
        { "wrong magic", at (good, 0, 'X'), "not a .drp file (missing DRhd header)" },
        { "header length 5", at (good, 4, 5), "invalid DRhd header" },
        { "header past the end", at (good, 4, 7), "invalid DRhd header" },
        { "no DRdt", at (good, 14, 'X'), "missing DRdt chunk" },
        // dword id at offset 22, value bytes stop two short of the end
        { "dword cut", withEvents ({ 128, 1, 2 }), "file truncated at offset 23" },
        { "escape id cut", withEvents ({ 172, 1, 2 }), "file truncated at offset 23" },
        { "payload cut", withEvents ({ 200, 5, 1, 2 }), "file truncated at offset 24" },
        { "length byte missing", withEvents ({ 200, 0x80 }), "file truncated at offset 24" },
        { "sixth length byte", withEvents ({ 200, 0x80, 0x80, 0x80, 0x80, 0x80, 0 }), "invalid size varint at offset 28" },
        { "sixth length byte past the end", withEvents ({ 200, 0x80, 0x80, 0x80, 0x80, 0x80 }), "file truncated at offset 28" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (errorOf (c.bytes), c.message) << c.what;
}

TEST (DrpReader, DataChunkLengthIsIgnored)
{
    DrpEvents e;
    e.word (66, 99);
    auto bytes = e.bytes();
    bytes[18] = 0; // declared length 0, the event still counts
    EXPECT_DOUBLE_EQ (read (bytes).tempo, 99.0);
    EXPECT_TRUE (read (bytes).warnings.empty());
    bytes[21] = 0x7F; // declared length far past the end: the events still count, and the cut is told
    const auto cut = read (bytes);
    EXPECT_DOUBLE_EQ (cut.tempo, 99.0);
    EXPECT_EQ (cut.warnings.size(), 1u);
}

TEST (DrpReader, EventSizeClasses)
{
    DrpEvents e;
    e.events = { 172, 0, 0, 0, 0xC0, 2, 0xAA, 0xBB, // escaped 32-bit id, class 3 from its top byte
                 172, 64, 0, 0, 0, 0x34, 0x12,        // escaped id 64: a word
                 200, 0x80, 0x80, 0x80, 0x80, 0x00,   // five length bytes: 0
                 5, 7 };
    const auto bytes = e.bytes();
    drp::Reader r (bytes);
    drp::Event ev;
    ASSERT_TRUE (r.next (ev));
    EXPECT_EQ (ev.id, 0xC0000000u);
    ASSERT_EQ (ev.length, 2u);
    EXPECT_EQ (ev.data[1], 0xBB);
    ASSERT_TRUE (r.next (ev));
    EXPECT_EQ (ev.id, 64u);
    EXPECT_EQ (ev.value, 0x1234u);
    EXPECT_EQ (ev.data, nullptr);
    ASSERT_TRUE (r.next (ev));
    EXPECT_EQ (ev.id, 200u);
    EXPECT_EQ (ev.length, 0u);
    ASSERT_TRUE (r.next (ev));
    EXPECT_EQ (ev.value, 7u);
    EXPECT_FALSE (r.next (ev));

    // 0x80 0x80 0x80 0x80 0x01 is 2^28: asks for that many bytes
    DrpEvents big;
    big.events = { 200, 0x80, 0x80, 0x80, 0x80, 0x01 };
    EXPECT_EQ (errorOf (big.bytes()), "file truncated at offset 28");
}

TEST (DrpReader, VersionNumbers)
{
    const std::pair<const char*, std::uint32_t> cases[] = {
        { "20.9.2.2800", 20009002u }, { "11.5.5", 11005005u }, { "24.1", 24001000u },
        { "v24", 0u },                { "", 0u },              { "1..2", 1000002u },
        { "7.1x9", 7001000u },
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ (drp::versionNumber (text), number) << text;
}

TEST (DrpReader, TextDecoding)
{
    // A, U+1F600 as a surrogate pair, a zero unit, B
    const DrpBytes mixed { 'A', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 'B', 0 };
    EXPECT_EQ (drp::decodeText (textEvent (mixed), 11005005), "A\xF0\x9F\x98\x80");
    EXPECT_EQ (drp::decodeText (textEvent (mixed), 11004999), "A");

    const DrpBytes loneHigh { 'x', 0, 0x00, 0xD8 };
    EXPECT_EQ (drp::decodeText (textEvent (loneHigh), 20000000), "x\xEF\xBF\xBD"); // no lone surrogate reaches JUCE

    const DrpBytes oddTail { 'o', 0, 'k', 0, 'z' };
    EXPECT_EQ (drp::decodeText (textEvent (oddTail), 20000000), "ok");
    EXPECT_EQ (drp::decodeText (textEvent ({ 'q' }), 20000000), "");

    const DrpBytes latin { 'C', 'a', 'f', 0xE9 };
    EXPECT_EQ (drp::decodeText (textEvent (latin), 0), "Caf\xC3\xA9");
}

TEST (DrpReader, PeekVersion)
{
    EXPECT_EQ (drp::peekVersion (richFile()), "20.9.2.2800");

    auto late = [] (int before)
    {
        DrpEvents e;
        for (int i = 0; i < before; ++i)
            e.byteEvent (11, 0);
        e.version ("9.1");
        return e.bytes();
    };
    EXPECT_EQ (drp::peekVersion (late (63)), "9.1");
    EXPECT_EQ (drp::peekVersion (late (64)), "");

    DrpEvents cut;
    cut.data (200, { 1, 2, 3 });
    auto bytes = cut.bytes();
    bytes.pop_back();
    EXPECT_EQ (drp::peekVersion (bytes), "");
    EXPECT_EQ (drp::peekVersion (DrpBytes (10, 0)), "");
}

TEST (DrpReader, MixerStateProbe)
{
    DrpEvents inserts;
    inserts.text (204, "Bus").data (236, {});
    EXPECT_TRUE (drp::looksLikeMixerState (inserts.bytes()));

    auto withChannel = inserts;
    withChannel.word (64, 0);
    EXPECT_FALSE (drp::looksLikeMixerState (withChannel.bytes()));

    auto truncated = inserts.bytes();
    truncated.push_back (128);
    EXPECT_FALSE (drp::looksLikeMixerState (truncated));
    EXPECT_FALSE (drp::looksLikeMixerState (DrpEvents().bytes()));
}

TEST (DrpReader, InterpretationRules)
{
    // Tempo: a dword tempo wins over a word tempo, whichever comes first.
    for (const bool dwordFirst : { false, true })
    {
        DrpEvents e;
        if (dwordFirst)
            e.dword (156, 123456).word (66, 90);
        else
            e.word (66, 90).dword (156, 123456);
        EXPECT_DOUBLE_EQ (read (e.bytes()).tempo, 123.456);
    }

    DrpEvents e;
    e.version ("20.0");
    e.word (64, 3).text (203, "Named").text (192, "Old name");
    e.text (201, "First").text (201, "Second");
    e.byteEvent (22, 5).byteEvent (22, 6);
    e.byteEvent (21, 9);
    e.data (215, DrpBytes (111, 1)); // too short: ignored
    e.word (64, 4).text (192, "Old").text (203, "New");
    e.word (64, 3).word (104, 8); // same channel again: merged
    e.data (236, {});
    e.word (64, 9);        // new channel after the mixer: channel scope again
    e.data (236, {});
    e.text (203, "lost");  // channel events in the mixer are ignored
    const auto p = read (e.bytes());
    ASSERT_EQ (p.channels.size(), 3u);
    EXPECT_EQ (p.channels[0].name, "Named");
    EXPECT_EQ (p.channels[0].pluginName, "First");
    EXPECT_EQ (p.channels[0].insert, 8);
    EXPECT_EQ (p.channels[0].type, 255);
    EXPECT_EQ (p.channels[0].stretchMode, 0);
    EXPECT_EQ (p.channels[1].name, "New");
    EXPECT_EQ (p.channels[2].name, "");
}

TEST (DrpReader, MixerSlots)
{
    auto wrapper = [] (std::int32_t slot, bool withFlags)
    {
        DrpBytes b (withFlags ? 18 : 8, 0);
        b[4] = (std::uint8_t) slot;
        if (withFlags)
            b[16] = 0x21;
        return b;
    };
    DrpEvents e;
    e.text (204, "Master").data (236, {});
    // index event 98 decides the index
    e.text (201, "A").data (212, wrapper (3, true)).data (213, { 1 }).word (98, 5);
    // without 98: the next plugin name flushes it with the wrapper's index
    e.text (201, "B").data (212, wrapper (3, false)).data (213, { 2 });
    e.text (201, "C").data (212, wrapper (7, false));
    // a name without a wrapper event never becomes a slot
    e.text (201, "Orphan");
    e.data (236, {});
    e.text (201, "D").data (212, wrapper (1, false));
    e.word (64, 0).word (98, 0); // 98 outside the mixer clears the pending slot
    const auto p = read (e.bytes());
    ASSERT_EQ (p.inserts.size(), 2u);
    EXPECT_EQ (p.inserts[0].name, "Master");
    ASSERT_EQ (p.inserts[0].slots.size(), 3u);
    EXPECT_EQ (p.inserts[0].slots[0].index, 5);
    EXPECT_EQ (p.inserts[0].slots[0].wrapperFlags, 0x21);
    EXPECT_EQ (p.inserts[0].slots[1].pluginName, "B");
    EXPECT_EQ (p.inserts[0].slots[1].index, 3);
    EXPECT_EQ (p.inserts[0].slots[1].state, (std::vector<std::uint8_t> { 2 }));
    EXPECT_EQ (p.inserts[0].slots[2].pluginName, "C");
    EXPECT_EQ (p.inserts[0].slots[2].index, 7);
    EXPECT_EQ (p.inserts[1].index, 1);
    EXPECT_TRUE (p.inserts[1].slots.empty());
}

TEST (DrpReader, LastPendingSlotIsKept)
{
    DrpEvents e;
    e.data (236, {}).text (201, "Tail").data (212, DrpBytes (8, 0));
    const auto p = read (e.bytes());
    ASSERT_EQ (p.inserts.at (0).slots.size(), 1u);
    EXPECT_EQ (p.inserts[0].slots[0].pluginName, "Tail");
}

TEST (DrpReader, StretchTimeForms)
{
    auto stretchOf = [] (std::uint32_t flags, std::uint32_t raw)
    {
        DrpEvents e;
        DrpBytes params (112, 0);
        for (int i = 0; i < 4; ++i)
            params[96 + (size_t) i] = (std::uint8_t) (raw >> (8 * i));
        e.dword (169, flags).word (64, 0).data (215, params);
        return read (e.bytes()).channels.at (0).stretchTime;
    };
    EXPECT_FLOAT_EQ (stretchOf (0, 3), 3.0f);
    EXPECT_GT (stretchOf (1, 3), 0.0f);
    EXPECT_LT (stretchOf (1, 3), 1e-30f);
    EXPECT_FLOAT_EQ (stretchOf (1, floatBits (384.0f)), 384.0f);
    EXPECT_EQ (stretchOf (1, floatBits (-2.0f)), 0.0f);
    EXPECT_EQ (stretchOf (1, 0x7FC00000u), 0.0f); // NaN
    EXPECT_EQ (stretchOf (0, (std::uint32_t) -5), 0.0f);
}

TEST (DrpReader, Modes)
{
    DrpEvents e;
    e.format = 1;
    e.text (203, "Preset channel");
    const auto bytes = e.bytes();

    const auto asProject = read (bytes, 0);
    EXPECT_EQ (asProject.warnings, (std::vector<std::string> { "format 1 is not a project" }));
    EXPECT_TRUE (asProject.channels.empty()); // channel events before any channel are ignored

    const auto asPreset = drp::readProject (bytes, drp::ReadMode::Preset);
    EXPECT_TRUE (asPreset.warnings.empty());
    ASSERT_EQ (asPreset.channels.size(), 1u);
    EXPECT_EQ (asPreset.channels[0].number, 0);
    EXPECT_EQ (asPreset.channels[0].name, "Preset channel");

    EXPECT_EQ (read (bytes, 0x100 | 1).channels.size(), 1u); // only the low 8 bits count
    const auto asMixerState = read (bytes, 2);
    EXPECT_TRUE (asMixerState.channels.empty());
    EXPECT_EQ (asMixerState.inserts.size(), 2u);
}

/** Whether reading refused the bytes (an error) or reported a cut (a warning). */
bool refusedOrReported (const DrpBytes& bytes, int mode = 0)
{
    try
    {
        const auto p = read (bytes, mode);
        expectConsistentImport (kelv::importDrp (p, {})); // what was read imports whole
        return std::any_of (p.warnings.begin(), p.warnings.end(), [] (const std::string& w) { return w.find ("cut short") != std::string::npos; });
    }
    catch (const drp::Error& e)
    {
        return ! std::string (e.what()).empty();
    }
}

TEST (DrpReader, CutShortFiles)
{
    // The data chunk claims 707 bytes and none are there: nothing to read, an error.
    DrpEvents none;
    auto empty = none.bytes();
    empty[18] = 0xC3;
    empty[19] = 0x02;
    EXPECT_EQ (errorOf (empty), "file truncated at offset 22");

    // Cut between two events, before the mixer: read as far as it goes, with a warning.
    DrpEvents e;
    e.word (64, 0);
    e.text (203, "Kick");
    const auto channelsOnly = e.bytes();
    auto cut = channelsOnly;
    cut[18] = (std::uint8_t) (channelsOnly.size() - 22 + 40); // 40 more bytes were declared
    const auto p = read (cut);
    EXPECT_EQ (p.channels.size(), 1u);
    ASSERT_EQ (p.warnings.size(), 1u);
    EXPECT_EQ (p.warnings[0], "the file is cut short (" + std::to_string (channelsOnly.size() - 22) + " of "
                                  + std::to_string (channelsOnly.size() - 22 + 40)
                                  + " bytes of project data are there); lost: channels after the last one read, the playlist and the mixer");
}

TEST (DrpReader, TruncatedFilesFailCleanly)
{
    // Every cut of a whole file is refused (an error) or reported (a warning): never a smaller
    // project without a word.
    const auto bytes = richFile();
    EXPECT_FALSE (refusedOrReported (bytes));
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        const DrpBytes prefix (bytes.begin(), bytes.begin() + (std::ptrdiff_t) n);
        EXPECT_TRUE (refusedOrReported (prefix)) << "cut at " << n;
        EXPECT_TRUE (refusedOrReported (prefix, 1)) << "preset cut at " << n;
        EXPECT_TRUE (kelv::isValidUtf8 (drp::peekVersion (prefix)));
        EXPECT_FALSE (drp::looksLikeMixerState (prefix)) << n; // the rich file has channels
    }
}

TEST (DrpReader, RandomBytesFailCleanly)
{
    std::mt19937 rng (1234);
    const auto base = richFile();
    int refused = 0;
    for (int round = 0; round < 3000; ++round)
    {
        DrpBytes bytes;
        const bool noise = round % 3 == 0;
        if (noise)
        {
            // the header of a whole file followed by less noise than its data chunk claims
            bytes.assign (base.begin(), base.begin() + 22);
            const auto n = rng() % 200;
            for (size_t i = 0; i < n; ++i)
                bytes.push_back ((std::uint8_t) rng());
        }
        else
        {
            // a valid file with a few bytes changed
            bytes = base;
            for (int k = 0; k < 1 + round % 6; ++k)
                bytes[22 + rng() % (bytes.size() - 22)] = (std::uint8_t) rng();
        }

        if (noise)
        {
            EXPECT_TRUE (refusedOrReported (bytes)) << "round " << round;
        }
        try
        {
            // A garbled file that still reads gives a project whose texts and values are sound.
            const auto p = read (bytes);
            for (const auto& c : p.channels)
            {
                EXPECT_TRUE (kelv::isValidUtf8 (c.name));
                EXPECT_TRUE (kelv::isValidUtf8 (c.pluginName));
                EXPECT_TRUE (kelv::isValidUtf8 (c.samplePath));
                EXPECT_TRUE (std::isfinite (c.stretchTime) && c.stretchTime >= 0.0f);
                EXPECT_LT (c.type == 255 ? 0 : c.type, 6);
            }
            for (const auto& i : p.inserts)
                EXPECT_TRUE (kelv::isValidUtf8 (i.name));
            EXPECT_TRUE (p.mixerTrackCount == 0 || (p.mixerTrackCount >= 3 && p.mixerTrackCount <= 502));
            expectConsistentImport (kelv::importDrp (p, {}));
            read (bytes, 1);
        }
        catch (const drp::Error& e)
        {
            ++refused;
            EXPECT_FALSE (std::string (e.what()).empty());
        }
        EXPECT_TRUE (kelv::isValidUtf8 (drp::peekVersion (bytes)));
        drp::looksLikeMixerState (bytes);
    }
    EXPECT_GT (refused, 300); // the noise rounds that end inside an event at least
}
