#pragma once

// Byte records of DR patterns, playlists, automation clips and links for import tests, written
// with the event writer of the project fixture.

#include "tests/support/DrpFixture.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace kelv::test
{
/** A payload of n zero bytes, filled field by field. */
struct Payload
{
    DrpBytes bytes;
    explicit Payload (size_t n) : bytes (n, 0) {}
    Payload& u8 (size_t at, std::uint8_t v) { bytes.at (at) = v; return *this; }
    Payload& u16 (size_t at, std::uint16_t v) { return put (at, v, 2); }
    Payload& u32 (size_t at, std::uint32_t v) { return put (at, v, 4); }
    Payload& f32 (size_t at, float v) { return u32 (at, floatBits (v)); }
    Payload& f64 (size_t at, double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, 8);
        return put (at, bits, 8);
    }
    Payload& put (size_t at, std::uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes.at (at + (size_t) i) = (std::uint8_t) (v >> (8 * i));
        return *this;
    }
    operator const DrpBytes&() const { return bytes; }
};

inline DrpBytes concat (std::initializer_list<DrpBytes> parts)
{
    DrpBytes out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

/** One note in DR's 24-byte record. */
struct DrNoteRecord
{
    std::uint32_t position = 0;
    std::uint32_t length = 24;
    std::uint16_t channel = 0;
    std::uint16_t key = 60;
    std::uint16_t flags = 0x4000;
    std::uint16_t group = 0;
    std::uint8_t finePitch = 120;
    std::uint8_t pan = 64;
    std::uint8_t velocity = 100;
    std::uint8_t colourByte = 0;
};

inline DrpBytes drNotes (const std::vector<DrNoteRecord>& notes)
{
    DrpBytes out;
    for (const auto& n : notes)
    {
        const auto record = Payload (24).u32 (0, n.position).u16 (4, n.flags).u16 (6, n.channel).u32 (8, n.length).u16 (12, n.key)
                                .u16 (14, n.group).u8 (16, n.finePitch).u8 (18, 64).u8 (19, n.colourByte).u8 (20, n.pan)
                                .u8 (21, n.velocity).u8 (22, 128).u8 (23, 128);
        out.insert (out.end(), record.bytes.begin(), record.bytes.end());
    }
    return out;
}

/** One controller value {position, control id, raw value}. */
struct DrControlRecord
{
    std::uint32_t position = 0;
    std::uint32_t control = 0;
    std::int32_t value = 0;
};

inline DrpBytes drControlValues (const std::vector<DrControlRecord>& events)
{
    DrpBytes out;
    for (const auto& e : events)
    {
        const auto record = Payload (12).u32 (0, e.position).u32 (4, e.control).u32 (8, (std::uint32_t) e.value);
        out.insert (out.end(), record.bytes.begin(), record.bytes.end());
    }
    return out;
}

/** One playlist item in the 80-byte form (DR 24.2.99 and later without format flags). A pattern
    item names its pattern; a channel item its channel. */
struct DrItemRecord
{
    std::uint32_t position = 0;
    std::uint32_t length = 96;
    int number = 1;
    bool channelItem = false;
    int track = 0;
    std::int32_t patternOffset = 0; // pattern items
    float startOffset = 0.0f;       // channel items
    float endOffset = 0.0f;
    float fadeIn = 0.0f, fadeOut = 0.0f, gain = 1.0f, pitch = 0.0f;
    double speed = 1.0;
    bool flag = false;
};

inline DrpBytes drItems (const std::vector<DrItemRecord>& items)
{
    constexpr std::uint32_t base = 20480;
    DrpBytes out;
    for (const auto& i : items)
    {
        Payload p (80);
        p.u32 (0, i.position).u16 (4, (std::uint16_t) base).u16 (6, (std::uint16_t) (i.channelItem ? i.number : (int) base + i.number));
        p.u32 (8, i.length).u16 (12, (std::uint16_t) (499 - i.track));
        if (i.channelItem)
            p.f32 (24, i.startOffset).f32 (28, i.endOffset);
        else
            p.u32 (24, (std::uint32_t) i.patternOffset);
        p.f32 (36, i.fadeIn).f32 (44, i.fadeOut).f32 (52, i.gain).f32 (60, i.pitch).f64 (64, i.speed).u8 (72, i.flag ? 1 : 0);
        out.insert (out.end(), p.bytes.begin(), p.bytes.end());
    }
    return out;
}

/** One playlist track in its 62-byte record; the defaults are DR's. */
struct DrTrackRecord
{
    int index = 0;
    std::uint32_t fileColour = 0x565148; // DR's default grey as stored (0x??BBGGRR)
    int icon = 0;
    bool enabled = true;
    float height = 1.0f;
    int lockedHeight = -1;
    bool locked = false;
    int motion = 0, press = 0, triggerSync = 5;
    bool queued = false, tolerant = true;
    int positionSync = 0;
    bool grouped = false;
    int trackMode = 0, insert = -1, channel = -1;
    bool groupExpanded = true;
};

inline DrpBytes drTrack (const DrTrackRecord& t)
{
    return Payload (62).u32 (0, (std::uint32_t) (t.index + 1)).u32 (4, t.fileColour).u32 (8, (std::uint32_t) t.icon).u8 (12, t.enabled ? 1 : 0)
        .f32 (13, t.height).u32 (17, (std::uint32_t) t.lockedHeight).u8 (21, t.locked ? 1 : 0).u32 (22, (std::uint32_t) t.motion)
        .u32 (26, (std::uint32_t) t.press).u32 (30, (std::uint32_t) t.triggerSync).u32 (34, t.queued ? 1 : 0).u32 (38, t.tolerant ? 1 : 0)
        .u32 (42, (std::uint32_t) t.positionSync).u8 (46, t.grouped ? 1 : 0).u32 (49, (std::uint32_t) t.trackMode)
        .u32 (53, (std::uint32_t) t.insert).u32 (57, (std::uint32_t) t.channel).u8 (61, t.groupExpanded ? 1 : 0);
}

/** One point of an automation clip: the distance in beats from the previous point. */
struct DrPointRecord
{
    double distance = 0.0;
    double value = 0.0;
    float tension = 0.0f;
    std::uint8_t shape = 0;
};

inline DrpBytes drAutomationPoints (const std::vector<DrPointRecord>& points)
{
    auto out = Payload (21).u32 (17, (std::uint32_t) points.size()).bytes;
    for (const auto& p : points)
    {
        const auto record = Payload (24).f64 (0, p.distance).f64 (8, p.value).f32 (16, p.tension).u8 (20, p.shape);
        out.insert (out.end(), record.bytes.begin(), record.bytes.end());
    }
    return out;
}

/** Links of event 227: an automation clip (its channel number) or a controller output to a control. */
inline DrpBytes drAutomationLink (int clipChannel, std::uint32_t target)
{
    return Payload (20).u32 (0, (std::uint32_t) clipChannel << 16).u32 (8, target).u8 (12, 8);
}

inline DrpBytes drControllerLink (std::uint32_t source, std::uint32_t target)
{
    return Payload (20).u32 (0, source).u32 (8, target).u8 (12, 8);
}

/** DR's control ids. */
inline std::uint32_t drChannelControl (int channel, std::uint32_t code) { return ((std::uint32_t) channel << 16) | code; }
inline std::uint32_t drMixerControl (int insert, int slot, std::uint32_t code)
{
    return 0x70000000u + ((std::uint32_t) insert << 22) + ((std::uint32_t) slot << 16) + code;
}
constexpr std::uint32_t drTempoControl = 0x40000005u;
} // namespace kelv::test

#include "model/Song.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv::test
{
/** What every imported song must hold whatever the bytes were: references inside the song's own
    lists, finite values, a current pattern and arrangement. */
inline void expectConsistentImport (const Song& song)
{
    const auto channels = (std::int32_t) song.channels.size(), patterns = (std::int32_t) song.patterns.size();
    const auto automations = (std::int32_t) song.automations.size(), inserts = (std::int32_t) song.mixer.size();
    ASSERT_GE (patterns, 1);
    EXPECT_TRUE (song.currentPattern >= 0 && song.currentPattern < patterns);
    EXPECT_TRUE (song.currentArrangement >= 0 && song.currentArrangement < (std::int32_t) song.arrangements.size());
    for (const auto& p : song.patterns)
    {
        for (const auto& n : p.notes)
        {
            EXPECT_TRUE (n.channel >= 0 && n.channel < channels);
            EXPECT_GE (n.position, 0);
            EXPECT_GT (n.length, 0);
            EXPECT_TRUE (n.velocity >= 0.0f && n.velocity <= 1.0f && n.pan >= -1.0f && n.pan <= 1.0f);
        }
        EXPECT_TRUE (std::is_sorted (p.notes.begin(), p.notes.end(), [] (const Note& a, const Note& b) { return a.position < b.position; }));
        for (const auto& lane : p.events)
            for (const auto& point : lane.points)
                EXPECT_TRUE (point.value >= 0.0f && point.value <= 1.0f);
        for (const auto& loop : p.channelLoops)
            EXPECT_TRUE (loop.channel >= 0 && loop.channel < channels);
    }
    for (const auto& a : song.automations)
        for (const auto& point : a.points)
            EXPECT_TRUE (std::isfinite (point.value) && std::isfinite (point.tension) && point.value >= 0.0f && point.value <= 1.0f);
    auto checkClips = [&] (const std::vector<Clip>& clips)
    {
        for (const auto& c : clips)
        {
            EXPECT_GE (c.length, 0);
            EXPECT_TRUE (c.fadeIn >= 0 && c.fadeIn <= c.length && c.fadeOut >= 0 && c.fadeOut <= c.length);
            EXPECT_TRUE (std::isfinite (c.offsetFraction) && std::isfinite (c.gain) && std::isfinite (c.speed));
            if (c.kind == Clip::patternClip)
                EXPECT_TRUE (c.pattern >= 0 && c.pattern < patterns);
            else if (c.kind == Clip::automationClip)
                EXPECT_TRUE (c.automation >= 0 && c.automation < automations);
            else
                EXPECT_TRUE (c.channel >= 0 && c.channel < channels);
        }
    };
    checkClips (song.playlist);
    for (const auto& a : song.arrangements)
        checkClips (a.clips);
    EXPECT_LE (song.playlistTracks.size(), 500u);
    for (const auto& t : song.playlistTracks)
    {
        if (t.mode == 1)
            EXPECT_TRUE (t.insert >= 1 && t.insert < inserts);
        if (t.mode == 2)
            EXPECT_TRUE (t.channel >= 0 && t.channel < channels);
    }
}
} // namespace kelv::test
