#include "instruments/MidiOutState.h"
#include "app/platform/Utf8Text.h"

#include <algorithm>
#include <cmath>

namespace kelv::midiout
{
namespace
{
    struct Writer
    {
        std::vector<std::uint8_t> bytes;

        void u32 (std::uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back ((std::uint8_t) (v >> (8 * i)));
        }
        void i32 (std::int32_t v) { u32 ((std::uint32_t) v); }
        void u8 (std::uint8_t v) { bytes.push_back (v); }
        void text (const std::string& s)
        {
            u32 ((std::uint32_t) s.size());
            bytes.insert (bytes.end(), s.begin(), s.end());
        }
    };

    /** Bounds-checked little-endian reader: once a read runs past the end, every read fails. */
    struct Reader
    {
        const std::vector<std::uint8_t>& bytes;
        size_t pos = 0;
        bool ok = true;

        bool u32 (std::uint32_t& v)
        {
            if (! ok || pos > bytes.size() || bytes.size() - pos < 4)
                return ok = false;
            v = 0;
            for (int i = 0; i < 4; ++i)
                v |= (std::uint32_t) bytes[pos + (size_t) i] << (8 * i);
            pos += 4;
            return true;
        }
        bool i32 (std::int32_t& v)
        {
            std::uint32_t u = 0;
            if (! u32 (u))
                return false;
            v = (std::int32_t) u;
            return true;
        }
        bool u8 (std::uint8_t& v)
        {
            if (! ok || pos >= bytes.size())
                return ok = false;
            v = bytes[pos++];
            return true;
        }
        bool text (std::string& s)
        {
            std::uint32_t n = 0;
            if (! u32 (n) || n > bytes.size() - pos)
                return ok = false;
            s = validUtf8 (bytes.data() + pos, n); // stored by songs from outside: JUCE gets valid text
            pos += n;
            return true;
        }
    };

    float clamp01 (float x)
    {
        return std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f;
    }
} // namespace

State::State()
{
    const struct
    {
        int index;
        const char* name;
        int controller;
    } standard[] = {
        { 0, "Mod", 1 },         { 1, "Breath", 2 },  { 2, "Foot", 4 },        { 3, "Port. Time", 5 },
        { 4, "Reverb", 91 },     { 5, "Chorus", 93 }, { 9, "Damper", 64 },     { 10, "Porta.", 65 },
        { 11, "Sustenuto", 66 }, { 12, "Soft pedal", 67 }, { 13, "Legato", 68 }, { 14, "Hold 2", 69 },
    };

    for (const auto& s : standard)
    {
        controls[(size_t) s.index].name = s.name;
        controls[(size_t) s.index].controller = s.controller;
    }
}

float State::controlValue01 (int n) const
{
    if (n == 0)
        return (float) std::clamp (program, 0, 128) / 128.0f;

    if (n >= 1 && n <= numControls)
    {
        const auto& c = controls[(size_t) n - 1];
        if (c.max == c.min)
            return 0.0f;
        return std::clamp ((float) (c.value - c.min) / (float) (c.max - c.min), 0.0f, 1.0f);
    }

    return 0.0f;
}

bool State::setControlValue01 (int n, float x)
{
    const auto v = clamp01 (x);

    if (n == 0)
    {
        program = (std::int32_t) std::lround (v * 128.0f);
        return true;
    }

    if (n >= 1 && n <= numControls)
    {
        auto& c = controls[(size_t) n - 1];
        c.value = c.min + (std::int32_t) std::lround ((float) (c.max - c.min) * v);
        if (c.controller >= 0)
            c.changed = true;
        return true;
    }

    return false;
}

std::vector<std::uint8_t> encodeState (const State& state)
{
    Writer w;
    w.u32 (7);
    w.i32 (state.midiChannel);
    w.i32 (state.port);
    w.u8 (state.mapNoteColour ? 1 : 0);
    w.i32 (state.program);
    w.u32 ((std::uint32_t) state.controls.size());

    for (const auto& c : state.controls)
    {
        w.text (c.name);
        w.i32 (c.controller);
        w.i32 (c.min);
        w.i32 (c.max);
        w.i32 (c.value);
        w.u8 (c.changed ? 1 : 0);
    }

    return w.bytes;
}

State decodeState (const std::vector<std::uint8_t>& bytes)
{
    State state;
    Reader r { bytes };

    std::uint32_t version = 0, count = 0;
    std::uint8_t flag = 0;
    State read;

    if (! r.u32 (version) || version != 7 || ! r.i32 (read.midiChannel) || ! r.i32 (read.port) || ! r.u8 (flag)
        || ! r.i32 (read.program) || ! r.u32 (count) || count != (std::uint32_t) State::numControls)
        return state;

    read.mapNoteColour = flag != 0;

    for (auto& c : read.controls)
    {
        std::uint8_t changed = 0;
        if (! r.text (c.name) || ! r.i32 (c.controller) || ! r.i32 (c.min) || ! r.i32 (c.max) || ! r.i32 (c.value)
            || ! r.u8 (changed))
            return state;
        c.changed = changed != 0;
    }

    read.midiChannel = std::clamp (read.midiChannel, 0, 15);
    read.port = std::clamp (read.port, 0, 255);
    read.program = std::clamp (read.program, 0, 128);
    return read;
}

Routing readRouting (const std::vector<std::uint8_t>& bytes)
{
    // The state keeps no bank select of its own, so the banks stay unset.
    const auto state = decodeState (bytes);
    Routing r;
    r.channel = state.midiChannel;
    r.port = state.port;
    r.patch = state.program;
    return r;
}

std::int32_t controlIndexForCc (std::int32_t controller)
{
    switch (controller)
    {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        case 5: return 4;
        case 91: return 5;
        case 93: return 6;
        default: break;
    }

    if (controller >= 64 && controller <= 69)
        return controller - 64 + 10;

    return -1;
}
} // namespace kelv::midiout
