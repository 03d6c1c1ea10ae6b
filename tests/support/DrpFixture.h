#pragma once

// Builds DO Rodive project files (".drp") in memory for tests.
//
// The usual way: describe the project with DrpFile and turn it into bytes with drpBytes (or
// write a file with writeDrpFile):
//
//     kelv::test::DrpFile file;
//     file.tempo = 128.0;
//     file.channels.push_back ({ .number = 0, .type = 0, .name = "Kick", .samplePath = "C:\\Samples\\kick.wav" });
//     file.channels.push_back ({ .number = 1, .type = 2, .name = "Lead", .pluginName = "Rurodi Wrapper",
//                                .pluginState = kelv::test::drWrapperState ({ .name = "Big Synth", .format = 2 }) });
//     file.inserts.push_back ({ .index = 1, .name = "Drums",
//                               .slots = { { .index = 0, .pluginName = "Rurodi Wrapper",
//                                            .state = kelv::test::drWrapperState ({ .name = "Verb" }) } } });
//     auto bytes = kelv::test::drpBytes (file);
//
// For damaged or unusual streams, DrpEvents writes single events and wraps them in the header
// and data chunk (DrpEvents::bytes); tests then cut or change the bytes as they need.

#include "io/drp/DrpReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace kelv::test
{
using DrpBytes = std::vector<std::uint8_t>;

inline void putLe (DrpBytes& out, std::uint64_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

inline std::uint32_t floatBits (float f)
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, 4);
    return bits;
}

/** UTF-16 little-endian of a UTF-8 text, followed by a zero unit (the way DR 11.5.5 and later
    store texts). */
inline DrpBytes utf16Text (const std::string& utf8)
{
    DrpBytes out;
    auto unit = [&] (std::uint32_t u) { putLe (out, u, 2); };
    for (size_t i = 0; i < utf8.size();)
    {
        const auto b = (std::uint8_t) utf8[i];
        std::uint32_t cp = b;
        int extra = 0;
        if (b >= 0xF0)
        {
            cp = b & 0x07;
            extra = 3;
        }
        else if (b >= 0xE0)
        {
            cp = b & 0x0F;
            extra = 2;
        }
        else if (b >= 0xC0)
        {
            cp = b & 0x1F;
            extra = 1;
        }
        ++i;
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | ((std::uint8_t) utf8[i] & 0x3F);
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            unit (0xD800 + (cp >> 10));
            unit (0xDC00 + (cp & 0x3FF));
        }
        else
        {
            unit (cp);
        }
    }
    unit (0);
    return out;
}

/** Writes single events into a DRP event stream. */
class DrpEvents
{
public:
    std::uint16_t format = 0;
    std::uint16_t channelCount = 0;
    std::uint16_t ppq = 96;
    /** Texts byte for byte (DR before 11.5.5, or no version event) or as UTF-16; version() sets it. */
    bool utf16 = false;
    DrpBytes events;

    DrpEvents& byteEvent (std::uint8_t id, std::uint8_t value)
    {
        events.push_back (id);
        events.push_back (value);
        return *this;
    }

    DrpEvents& word (std::uint8_t id, std::uint16_t value)
    {
        events.push_back (id);
        putLe (events, value, 2);
        return *this;
    }

    DrpEvents& dword (std::uint8_t id, std::uint32_t value)
    {
        events.push_back (id);
        putLe (events, value, 4);
        return *this;
    }

    /** A data event (ids 192 and up) with its base-128 length. */
    DrpEvents& data (std::uint8_t id, const DrpBytes& payload)
    {
        events.push_back (id);
        std::uint64_t n = payload.size();
        do
        {
            auto b = (std::uint8_t) (n & 0x7F);
            n >>= 7;
            if (n != 0)
                b |= 0x80;
            events.push_back (b);
        } while (n != 0);
        events.insert (events.end(), payload.begin(), payload.end());
        return *this;
    }

    /** A text event in the stream's text form (see utf16). */
    DrpEvents& text (std::uint8_t id, const std::string& utf8)
    {
        if (utf16)
            return data (id, utf16Text (utf8));
        DrpBytes raw (utf8.begin(), utf8.end());
        raw.push_back (0);
        return data (id, raw);
    }

    /** The version event (always one byte per character); later texts take that version's form. */
    DrpEvents& version (const std::string& text)
    {
        utf16 = drp::versionNumber (text) >= 11005005u;
        DrpBytes raw (text.begin(), text.end());
        raw.push_back (0);
        return data (199, raw);
    }

    /** The whole file: "DRhd" (length 6: format, channel count, PPQ), then "DRdt" and the events. */
    DrpBytes bytes() const
    {
        DrpBytes out { 'D', 'R', 'h', 'd' };
        putLe (out, 6, 4);
        putLe (out, format, 2);
        putLe (out, channelCount, 2);
        putLe (out, ppq, 2);
        out.insert (out.end(), { 'D', 'R', 'd', 't' });
        putLe (out, events.size(), 4);
        out.insert (out.end(), events.begin(), events.end());
        return out;
    }
};

/** The plugin a DR wrapper hosts. format: 1 VST2, 2 VST3, 3 CLAP, 4 other. */
struct DrWrapped
{
    std::string name = "Plugin";
    int format = 1;
    std::string file {};
    std::string pluginId {};
    std::int32_t uniqueId = 0;
    DrpBytes state {}; // the hosted plugin's own state
    std::uint32_t wrapperVersion = 10;
};

/** The saved state of DR's plugin wrapper hosting that plugin. */
inline DrpBytes drWrapperState (const DrWrapped& w)
{
    DrpBytes out;
    putLe (out, w.wrapperVersion, 4);
    auto record = [&] (std::int32_t id, const DrpBytes& payload)
    {
        putLe (out, (std::uint32_t) id, 4);
        putLe (out, payload.size(), 8);
        out.insert (out.end(), payload.begin(), payload.end());
    };
    auto textOf = [] (const std::string& s) { return DrpBytes (s.begin(), s.end()); };
    const std::uint32_t type = w.format == 2 ? 7 : w.format == 3 ? 11 : w.format == 4 ? 99 : 0;
    DrpBytes typeBytes;
    putLe (typeBytes, type, 4);
    record (50, typeBytes);
    record (54, textOf (w.name));
    if (! w.file.empty())
        record (55, textOf (w.file));
    if (! w.pluginId.empty())
        record (58, textOf (w.pluginId));
    DrpBytes id;
    putLe (id, (std::uint32_t) w.uniqueId, 4);
    record (51, id);
    record (53, w.state);
    return out;
}

/** One channel. Stretch fields are written (in a channel parameter block) only when one of them
    is not 0. */
struct DrpChannel
{
    int number = 0;
    int type = 0; // 0 sampler, 2 generator plugin, 4 audio clip, 5 automation clip
    std::string name {};
    std::string samplePath {};
    std::string pluginName {};
    DrpBytes pluginState {};
    int insert = -1; // mixer insert, not written when negative
    bool enabled = true;
    float stretchTime = 0.0f; // DR's stretch time (192 per beat)
    int stretchMode = 0;
    int stretchMultiplier = 0;
    int stretchPitch = 0;
};

/** One effect slot of an insert. flags: DR's slot flags, not written when negative. */
struct DrpSlot
{
    int index = 0;
    std::string pluginName {};
    DrpBytes state {};
    int flags = -1;
};

/** One mixer insert by its index (0 the master); inserts between the listed ones are written
    empty, so list them in ascending order. */
struct DrpInsert
{
    int index = 0;
    std::string name {};
    std::vector<DrpSlot> slots {};
    std::vector<int> routes {}; // inserts this one sends to; written after its slots when not empty
};

struct DrpFile
{
    std::uint16_t ppq = 96;
    std::string version = "20.9.2.2800"; // empty: no version event; before 11.5.5 texts are byte for byte
    double tempo = 140.0;                // written exactly (to 1/1000 BPM)
    int mixerTrackCount = 0;             // written when 3..502
    bool floatStretchTimes = true;       // how stretch times are stored
    std::vector<DrpChannel> channels {};
    std::vector<DrpInsert> inserts {};
};

/** The bytes of a project file describing `file`. */
inline DrpBytes drpBytes (const DrpFile& file)
{
    DrpEvents e;
    e.ppq = file.ppq;
    e.channelCount = (std::uint16_t) file.channels.size();
    if (! file.version.empty())
        e.version (file.version);
    e.dword (169, file.floatStretchTimes ? 1u : 0u);
    e.dword (156, (std::uint32_t) std::llround (file.tempo * 1000.0));
    if (file.mixerTrackCount >= 3 && file.mixerTrackCount <= 502)
        e.word (103, (std::uint16_t) file.mixerTrackCount);

    for (const auto& c : file.channels)
    {
        e.word (64, (std::uint16_t) c.number);
        e.byteEvent (21, (std::uint8_t) c.type);
        if (! c.enabled)
            e.byteEvent (0, 0);
        if (! c.name.empty())
            e.text (203, c.name);
        if (! c.pluginName.empty())
            e.text (201, c.pluginName);
        if (! c.pluginState.empty())
            e.data (213, c.pluginState);
        if (! c.samplePath.empty())
            e.text (196, c.samplePath);
        if (c.insert >= 0)
            e.word (104, (std::uint16_t) c.insert);
        if (c.stretchTime != 0.0f || c.stretchMode != 0 || c.stretchMultiplier != 0 || c.stretchPitch != 0)
        {
            DrpBytes params (112, 0);
            auto at = [&] (size_t offset, std::uint32_t v)
            {
                for (int i = 0; i < 4; ++i)
                    params[offset + (size_t) i] = (std::uint8_t) (v >> (8 * i));
            };
            at (96, file.floatStretchTimes ? floatBits (c.stretchTime) : (std::uint32_t) (std::int32_t) std::lround (c.stretchTime));
            at (100, (std::uint32_t) c.stretchPitch);
            at (104, (std::uint32_t) c.stretchMultiplier);
            at (108, (std::uint32_t) c.stretchMode);
            e.data (215, params);
        }
    }

    int next = 0;
    for (const auto& insert : file.inserts)
    {
        for (; next <= insert.index; ++next)
        {
            if (next == insert.index && ! insert.name.empty())
                e.text (204, insert.name);
            DrpBytes record;
            putLe (record, 0, 4); // latency 0.0f
            putLe (record, 76, 4); // default flags
            e.data (236, record);
        }
        for (const auto& s : insert.slots)
        {
            e.text (201, s.pluginName);
            DrpBytes wrapper (20, 0);
            for (int i = 0; i < 4; ++i)
            {
                wrapper[(size_t) i] = (std::uint8_t) ((std::uint32_t) insert.index >> (8 * i));
                wrapper[4 + (size_t) i] = (std::uint8_t) ((std::uint32_t) s.index >> (8 * i));
            }
            const auto flags = (std::uint32_t) (s.flags < 0 ? 0 : s.flags);
            wrapper[16] = (std::uint8_t) flags;
            wrapper[17] = (std::uint8_t) (flags >> 8);
            e.data (212, s.flags < 0 ? DrpBytes (wrapper.begin(), wrapper.begin() + 8) : wrapper);
            e.data (213, s.state);
            e.word (98, (std::uint16_t) s.index);
        }
        if (! insert.routes.empty())
        {
            DrpBytes routes ((size_t) *std::max_element (insert.routes.begin(), insert.routes.end()) + 1, 0);
            for (const auto target : insert.routes)
                routes[(size_t) target] = 1;
            e.data (235, routes);
        }
    }
    return e.bytes();
}

/** Writes drpBytes (file) to a path; false when it cannot be written. */
inline bool writeDrpFile (const std::string& path, const DrpFile& file)
{
    const auto bytes = drpBytes (file);
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return (bool) out;
}
} // namespace kelv::test
