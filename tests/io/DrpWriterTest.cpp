#include "io/drp/DrWrapperState.h"
#include "io/drp/DrpReader.h"
#include "io/drp/DrpWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv::drpexport;

namespace
{
/** The events of a written file, in order. */
std::vector<drp::Event> eventsOf (const ByteVector& file)
{
    drp::Reader reader (file);
    std::vector<drp::Event> out;
    drp::Event e;
    while (reader.next (e))
        out.push_back (e);
    return out;
}

const drp::Event* firstEvent (const std::vector<drp::Event>& events, std::uint32_t id)
{
    for (const auto& e : events)
        if (e.id == id)
            return &e;
    return nullptr;
}

int countEvents (const std::vector<drp::Event>& events, std::uint32_t id)
{
    int n = 0;
    for (const auto& e : events)
        n += e.id == id ? 1 : 0;
    return n;
}

ByteVector payload (const drp::Event& e) { return ByteVector (e.data, e.data + e.length); }

std::uint32_t u32 (const ByteVector& b, size_t at)
{
    return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16) | ((std::uint32_t) b[at + 3] << 24);
}
} // namespace

TEST (DrpWriter, HeaderAndHeadLimitsFollowTheProject)
{
    struct Case
    {
        double tempo;
        std::int32_t pattern, swing, pitch, beats;
        std::uint32_t tempoOut, patternOut, swingOut;
        std::int16_t pitchOut;
        std::uint32_t beatsOut;
    };
    const Case cases[] = {
        { 5.0, 0, -3, -5000, 0, 10000, 1, 0, -1200, 1 },
        { 600.0, 1500, 200, 5000, 40, 522000, 999, 128, 1200, 32 },
        { 128.25, 7, 64, -1200, 3, 128250, 7, 64, -1200, 3 },
    };
    for (const auto& c : cases)
    {
        drp::Project p;
        p.tempo = c.tempo;
        p.selectedPattern = c.pattern;
        p.swing = c.swing;
        p.mainPitch = c.pitch;
        p.timeSigNumerator = c.beats;
        const auto file = encodeDrp (p, DrTarget {});
        const auto events = eventsOf (file);
        EXPECT_EQ (firstEvent (events, 156)->value, c.tempoOut);
        EXPECT_EQ (firstEvent (events, 67)->value, c.patternOut);
        EXPECT_EQ (firstEvent (events, 11)->value, c.swingOut);
        EXPECT_EQ ((std::int16_t) firstEvent (events, 80)->value, c.pitchOut);
        EXPECT_EQ (firstEvent (events, 17)->value, c.beatsOut);
        EXPECT_EQ (u32 (file, 18), file.size() - 22);
    }

    drp::Project zeroPpq;
    zeroPpq.ppq = 0;
    EXPECT_EQ (encodeDrp (zeroPpq, {})[12], 96);
    drp::Project fine;
    fine.ppq = 960;
    const auto f = encodeDrp (fine, {});
    EXPECT_EQ (f[12] | (f[13] << 8), 960);
}

TEST (DrpWriter, TextsVersionAndGroups)
{
    EXPECT_EQ (toUtf16Text ("\xc3\xa9"), (ByteVector { 0xE9, 0, 0, 0 }));
    EXPECT_EQ (toUtf16Text ("\xf0\x9f\x98\x80"), (ByteVector { 0x3D, 0xD8, 0x00, 0xDE, 0, 0 }));
    EXPECT_EQ (toUtf16Text (""), (ByteVector { 0, 0 }));

    drp::Project p;
    p.comments = "a\r\nb";
    const auto file = encodeDrp (p, {});
    const auto events = eventsOf (file);
    EXPECT_EQ (payload (*firstEvent (events, 195)), (ByteVector { 'a', 0, 13, 0, 13, 0, 'b', 0, 0, 0 }));
    EXPECT_EQ (firstEvent (events, 197), nullptr);
    EXPECT_EQ (firstEvent (events, 194)->length, 2u);
    const auto version = payload (*firstEvent (events, 199));
    EXPECT_EQ (version.size(), 12u);
    EXPECT_EQ (std::string ((const char*) version.data()), "26.1.7.5654");
    ASSERT_EQ (countEvents (events, 231), 1);
    EXPECT_EQ (drp::decodeText (*firstEvent (events, 231), 26001007), "Unsorted");

    p.groupNames = { "A", "B" };
    const auto grouped = encodeDrp (p, {});
    EXPECT_EQ (countEvents (eventsOf (grouped), 231), 2);

    ByteVector big;
    putDataEvent (big, 200, ByteVector (200, 1));
    EXPECT_EQ (big[1], 0xC8);
    EXPECT_EQ (big[2], 0x01);
}

TEST (DrpWriter, ChannelEventsAndRecords)
{
    drp::Project p;
    drp::Channel c;
    c.number = 0;
    c.type = 5;
    c.colour = 0x112233;
    c.cutGroup = 3;
    c.cutByGroup = 5;
    c.insert = -1;
    c.groupIndex = -1;
    c.layerChildren = { 4, 2, 7 };
    c.timeGate = 70000;
    c.automation = { { 0.0, 0.5, 0.0f, 0 }, { 1.5, 0.25, 0.0f, 0 }, { 4.0, 1.0, 0.0f, 0 } };
    p.channels.push_back (c);
    drp::Channel plain;
    plain.number = 1;
    plain.pluginName = drp::wrapperPluginName;
    p.channels.push_back (plain);
    const auto file = encodeDrp (p, {}); // the events point into it
    const auto events = eventsOf (file);

    EXPECT_EQ (firstEvent (events, 128)->value, 0x00332211u);
    EXPECT_EQ (firstEvent (events, 132)->value, 0x00050003u);
    EXPECT_EQ (firstEvent (events, 104)->value, 0u);
    EXPECT_EQ (firstEvent (events, 145)->value, 0u);
    EXPECT_EQ (countEvents (events, 94), 3);
    EXPECT_EQ (firstEvent (events, 213), nullptr);
    EXPECT_EQ (firstEvent (events, 135), nullptr);
    EXPECT_EQ (firstEvent (events, 143)->value, 2u);
    const auto params = payload (*firstEvent (events, 215));
    ASSERT_EQ (params.size(), 168u);
    EXPECT_EQ (params[64] | (params[65] << 8), 0xFFFF);

    const auto automation = payload (*firstEvent (events, 234));
    ASSERT_EQ (automation.size(), 21u + 3 * 24 + 112);
    double second;
    std::memcpy (&second, automation.data() + 21 + 24 + 0, 8);
    double third;
    std::memcpy (&third, automation.data() + 21 + 48, 8);
    EXPECT_EQ (second, 1.5);
    EXPECT_EQ (third, 2.5);

    // the first channel: no plugin; the second: the wrapper with its default flags
    const drp::Event* wrappers[2] {};
    int n = 0;
    for (const auto& e : events)
        if (e.id == 212 && n < 2)
            wrappers[n++] = &e;
    const auto first = payload (*wrappers[0]), second212 = payload (*wrappers[1]);
    EXPECT_EQ (u32 (first, 8), 0xFFFFFFFFu);
    EXPECT_EQ (u32 (first, 16), 80u);
    EXPECT_EQ (u32 (first, 20), 3u);
    EXPECT_EQ (u32 (second212, 8), 2u);
    EXPECT_EQ (u32 (second212, 16), 336u);
    EXPECT_EQ (u32 (second212, 20), 0u);
    EXPECT_EQ (countEvents (events, 218), 10);
    EXPECT_EQ (countEvents (events, 170), 2);
}

TEST (DrpWriter, PatternsPlaylistAndMixer)
{
    drp::Project p;
    drp::Pattern pattern;
    pattern.number = 1;
    for (std::uint32_t position : { 96u, 0u, 96u })
    {
        drp::Note n;
        n.position = position;
        n.key = (std::uint16_t) (60 + pattern.notes.size());
        pattern.notes.push_back (n);
    }
    pattern.looped = true;
    pattern.loopMode = 7;
    drp::TimeMarker sig;
    sig.action = 8;
    sig.numerator = 0;
    sig.denominator = 64;
    sig.position = 0x1234567;
    pattern.markers.push_back (sig);
    p.patterns.push_back (pattern);
    drp::Pattern named;
    named.number = 2;
    named.name = "Named";
    p.patterns.push_back (named);

    drp::Arrangement a;
    drp::PlaylistItem item;
    item.number = 3;
    item.track = 0;
    a.items.push_back (item);
    drp::Track coloured;
    coloured.index = 2;
    coloured.colour = 0x112233;
    a.tracks.push_back (coloured);
    p.arrangements.push_back (a);

    drp::Insert five;
    five.index = 5;
    five.routes = { 3, 1, 5, -1, 900 };
    five.slots.push_back ({ 1, drp::wrapperPluginName, {}, -1 });
    p.inserts.push_back (five);
    p.mixerParams.push_back ({ mixerParamId (2, 0, 0x1FC0), 777 });
    p.mixerParams.push_back ({ 0x7FFF0000u, 5 });

    const auto file = encodeDrp (p, DrTarget { "26.1.7.5654", 5654, 0, 0 });
    const auto events = eventsOf (file);
    const auto notes = payload (*firstEvent (events, 224));
    ASSERT_EQ (notes.size(), 72u);
    EXPECT_EQ (u32 (notes, 0), 0u);
    EXPECT_EQ (notes[12], 61);
    EXPECT_EQ (notes[24 + 12], 60);
    EXPECT_EQ (notes[48 + 12], 62);
    EXPECT_EQ (firstEvent (events, 162)->value, 3u);
    EXPECT_EQ (firstEvent (events, 148)->value, 0x08234567u);
    EXPECT_EQ (firstEvent (events, 33)->value, 1u);
    EXPECT_EQ (firstEvent (events, 34)->value, 32u);
    EXPECT_EQ (countEvents (events, 193), 1);
    EXPECT_EQ (drp::decodeText (*firstEvent (events, 241), 26001007), "Arrangement");
    const auto items = payload (*firstEvent (events, 233));
    ASSERT_EQ (items.size(), 88u);
    EXPECT_EQ (items[6] | (items[7] << 8), 20483);
    EXPECT_EQ (items[12] | (items[13] << 8), 499);
    EXPECT_EQ (countEvents (events, 238), 500);
    int colouredFlags = 0;
    for (const auto& e : events)
        colouredFlags += e.id == 43 && e.value == 1 ? 1 : 0;
    EXPECT_EQ (colouredFlags, 1);

    EXPECT_EQ (firstEvent (events, 103)->value, 7u); // index 5 + 2
    // insert 5's routes: 3 and 1, not itself, -1 or 900
    int insertNumber = -1;
    for (const auto& e : events)
    {
        if (e.id == 236)
            ++insertNumber;
        if (e.id == 235 && insertNumber == 5)
            EXPECT_EQ (payload (e), (ByteVector { 0, 1, 0, 1 }));
        if (e.id == 147 && insertNumber == 0)
            EXPECT_EQ (e.value, 0u);
        if (e.id == 147 && insertNumber == 5)
            EXPECT_EQ (e.value, 0xFFFFFFFFu);
        if (e.id == 212 && insertNumber == 5)
            EXPECT_EQ (u32 (payload (e), 16), 320u);
    }
    const auto table = payload (*firstEvent (events, 225));
    ASSERT_EQ (table.size() % 12, 0u);
    bool foundVolume = false;
    for (size_t at = 0; at < table.size(); at += 12)
        if (u32 (table, at + 4) == mixerParamId (2, 0, 0x1FC0))
        {
            EXPECT_EQ (u32 (table, at + 8), 777u);
            EXPECT_LT (at, table.size() - 12); // kept in place, not appended
            foundVolume = true;
        }
    EXPECT_TRUE (foundVolume);
    EXPECT_EQ (u32 (table, table.size() - 8), 0x7FFF0000u);
    const auto scale = payload (*firstEvent (events, 243));
    EXPECT_EQ ((std::int32_t) u32 (scale, 0), -2);

    // the reader takes all of it back
    const auto back = drp::readProject (file, 0);
    ASSERT_EQ (back.patterns.size(), 2u);
    EXPECT_EQ (back.patterns[1].name, "Named");
    EXPECT_EQ (back.inserts.size(), 7u);
    EXPECT_EQ (back.inserts[5].routes, (std::vector<std::int32_t> { 1, 3 }));
    ASSERT_EQ (back.inserts[5].slots.size(), 1u);
    EXPECT_EQ (back.inserts[5].slots[0].index, 1);
}

TEST (DrpWriter, PatternInformationFollowsTheFirstChannelOrTheLinks)
{
    drp::Project p;
    drp::Pattern named;
    named.number = 1;
    named.name = "Verse";
    p.patterns.push_back (named);
    p.automationLinks.push_back ({ 3, 0x40000005u });
    auto order = [] (const drp::Project& project)
    {
        const auto file = encodeDrp (project, {});
        std::vector<std::uint32_t> ids;
        for (const auto& e : eventsOf (file))
            if (e.id == 227 || e.id == 65 || e.id == 64 || e.id == 203)
                ids.push_back (e.id);
        return ids;
    };
    EXPECT_EQ (order (p), (std::vector<std::uint32_t> { 227, 65 }));
    drp::Channel a, b;
    a.number = 0;
    b.number = 1;
    p.channels = { a, b };
    EXPECT_EQ (order (p), (std::vector<std::uint32_t> { 227, 64, 203, 65, 64, 203 }));
}

TEST (DrpWriter, InsertCountFollowsTheTargetAndTheProject)
{
    struct Case
    {
        std::int32_t insertCount;
        int lastIndex; // -1 none
        std::uint32_t expected;
    };
    for (const auto& c : { Case { 127, 130, 132 }, Case { 0, -1, 3 }, Case { 1000, -1, 502 } })
    {
        drp::Project p;
        if (c.lastIndex >= 0)
        {
            drp::Insert i;
            i.index = c.lastIndex;
            p.inserts.push_back (i);
        }
        DrTarget t;
        t.insertCount = c.insertCount;
        const auto file = encodeDrp (p, t);
        EXPECT_EQ (firstEvent (eventsOf (file), 103)->value, c.expected);
    }
}

TEST (DrWrapperState, Vst3EffectLayout)
{
    kelv::ForeignPlugin plugin;
    plugin.format = 2;
    plugin.name = "Abcd";
    plugin.vendor = "Vwxyz";
    for (int i = 0; i < 16; ++i)
        plugin.classId[(size_t) i] = (std::uint8_t) i;
    plugin.state = { 1, 2, 3 };
    const auto effect = wrapperState (plugin, false, nullptr);
    EXPECT_EQ (effect.size(), 253u);
    EXPECT_EQ (u32 (effect, 0), 12u);
    EXPECT_EQ (u32 (effect, 4 + 12 + 8), 12u); // no bend range given: 12
    const size_t options = 4 + 32 + 12 + 9;
    EXPECT_EQ (u32 (effect, options), 0xB4007D8Cu);
    EXPECT_EQ (u32 (effect, options + 8), 1u);

    const auto generator = wrapperState (plugin, true, nullptr);
    const size_t chunk31 = 4 + 32 + 37 + 28;
    EXPECT_EQ (u32 (generator, chunk31 + 12 + 4), 0u);
    EXPECT_EQ (u32 (effect, chunk31 + 12 + 4), 1u);
    EXPECT_EQ (u32 (generator, chunk31 + 24 + 24 + 12), 8u);

    kelv::PluginRef off;
    off.threaded = off.notifyRender = off.releaseVelocity = off.allowIdleBypass = off.resetOnFlush = off.sendLoopPosition = false;
    EXPECT_EQ (wrapperOptionFlags (off), 0x94006588u | 0x02000020u);

    EXPECT_TRUE (vst3PluginState ({}, {}).empty());
    EXPECT_EQ (vst3PluginState ({}, ByteVector (10, 7)).size(), 114u);
}
