#include "instruments/MidiOutState.h"
#include "app/platform/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::midiout
{
namespace
{
    using Bytes = std::vector<std::uint8_t>;

    struct Writer
    {
        Bytes bytes;

        void u32 (std::uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back ((std::uint8_t) (v >> (8 * i)));
        }
        void i32 (std::int32_t v) { u32 ((std::uint32_t) v); }
        void u8 (std::uint8_t v) { bytes.push_back (v); }
        void text (const std::string& s)
        {
            if (s.size() >= 255)
            {
                u8 (0xFF);
                u32 ((std::uint32_t) s.size());
            }
            else
                u8 ((std::uint8_t) s.size());
            bytes.insert (bytes.end(), s.begin(), s.end());
        }
    };

    /** Bounds-checked little-endian reader: once a read runs past the end, every read fails. */
    struct Reader
    {
        const Bytes& bytes;
        size_t pos = 0;
        bool ok = true;

        size_t left() const { return pos <= bytes.size() ? bytes.size() - pos : 0; }
        bool u32 (std::uint32_t& v)
        {
            if (! ok || left() < 4)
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
            if (! ok || left() < 1)
                return ok = false;
            v = bytes[pos++];
            return true;
        }
        bool text (std::string& s)
        {
            std::uint8_t head = 0;
            if (! u8 (head))
                return false;
            std::uint32_t n = head;
            if (head == 0xFF && ! u32 (n))
                return false;
            if (n > 0x100000 || n > left())
                return ok = false;
            // Stored by songs and presets from outside: JUCE gets valid text.
            s = validUtf8 (bytes.data() + pos, n);
            pos += n;
            while (! s.empty() && (unsigned char) s.back() < 32)
                s.pop_back();
            return true;
        }
    };

    int channelOf (const State& s, const Control& c) noexcept { return (c.channelOverride >= 0 ? c.channelOverride : s.channel) & 15; }
    std::int32_t pack (int status, int a, int b) noexcept { return (status & 0xFF) | (a & 0x7F) << 8 | (b & 0x7F) << 16; }
    float clamp01 (float x) noexcept { return std::isfinite (x) ? std::clamp (x, 0.0f, 1.0f) : 0.0f; }
} // namespace

std::int32_t Control::valueFromNormal (float x) const noexcept
{
    if (! std::isfinite (x))
        return 0;
    return low + (std::int32_t) std::lround ((double) (high - low) * std::clamp (x, 0.0f, 1.0f));
}

float Control::normalFromValue (std::int32_t v) const noexcept
{
    if (low == high)
        return 0.0f;
    return std::clamp ((float) ((double) (v - low) / (double) (high - low)), 0.0f, 1.0f);
}

State defaultState()
{
    return State {};
}

State generalMidiState()
{
    State s;
    s.patch = 1;
    s.pageNames[0] = "Basic controllers";
    s.pageNames[1] = "Boolean controllers";
    const struct
    {
        int index, cc;
        const char *full, *brief;
    } table[] = {
        { 0, 1, "Modulation wheel", "Mod" },   { 1, 2, "Breath control", "Breath" },  { 2, 4, "Foot controller", "Foot" },
        { 3, 5, "Portamento time", "Port. Time" }, { 4, 91, "Reverb send level", "Reverb" }, { 5, 93, "Chorus send level", "Chorus" },
        { 9, 64, "Damper pedal", "Damper" },   { 10, 65, "Portamento", "Porta." },     { 11, 66, "Sustenuto", "Sustenuto" },
        { 12, 67, "Soft pedal", "Soft pedal" }, { 13, 68, "Legato Footswitch", "Legato" }, { 14, 69, "Hold 2", "Hold 2" },
    };
    for (const auto& t : table)
    {
        auto& c = s.controls[(size_t) t.index];
        c.number = t.cc;
        c.fullName = t.full;
        c.shortName = t.brief;
    }
    return s;
}

int parameterForController (int cc) noexcept
{
    switch (cc)
    {
        case 1: return 1;
        case 2: return 2;
        case 4: return 3;
        case 5: return 4;
        case 91: return 5;
        case 93: return 6;
        default: return cc >= 64 && cc <= 69 ? cc - 64 + 10 : -1;
    }
}

Bytes encodeState (const State& s)
{
    Writer w;
    w.u32 (7);
    w.i32 (std::clamp (s.channel, 0, 15));
    w.i32 (s.reserved);
    w.i32 (s.bankMsb);
    w.i32 (s.bankLsb);
    w.i32 (std::clamp (s.page, 0, 7));
    w.i32 (std::clamp (s.port, 0, 255));
    w.u8 (s.sendPanVolumePitch ? 1 : 0);
    w.u8 (s.noteColorToChannel ? 1 : 0);
    w.i32 (std::clamp (s.patch, 0, 128));
    for (auto v : s.values)
        w.i32 (v);
    for (int i = 0; i < State::numControls; ++i)
    {
        const auto& c = s.controls[(size_t) i];
        if (c.number < 0 && c.fullName.empty() && c.shortName.empty())
            continue;
        w.u8 ((std::uint8_t) i);
        w.u32 (c.number < 0 ? 0xFFFFFFFFu : ((std::uint32_t) c.number & 0x7FFFFFFFu) | (c.active ? 0u : 0x80000000u));
        w.i32 (c.type);
        w.i32 (c.low);
        w.i32 (c.high);
        w.i32 (c.channelOverride);
        w.i32 (c.noteOff);
        w.text (c.fullName);
        w.text (c.shortName);
    }
    w.u8 (0xFF);
    for (const auto& name : s.pageNames)
        w.text (name);
    w.u32 (~(std::uint32_t) s.resetOptions & 0x3F);
    return w.bytes;
}

std::optional<State> parseState (const Bytes& bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    Reader r { bytes };
    std::uint32_t version = 0;
    r.u32 (version);
    if (version > 64)
        return std::nullopt;
    const size_t needed = 24 + (version >= 2 ? 4 : 0) + (version >= 4 ? 2 : 0);
    if (bytes.size() < needed)
        return std::nullopt;
    State s;
    s.version = (std::int32_t) version;
    r.i32 (s.channel);
    r.i32 (s.reserved);
    r.i32 (s.bankMsb);
    r.i32 (s.bankLsb);
    r.i32 (s.page);
    if (version >= 2)
        r.i32 (s.port);
    if (version >= 4)
    {
        std::uint8_t a = 0, b = 0;
        r.u8 (a);
        r.u8 (b);
        s.sendPanVolumePitch = a != 0;
        s.noteColorToChannel = b != 0;
    }
    bool allValues = false;
    if (r.left() >= 4)
    {
        r.i32 (s.patch);
        allValues = true;
        for (auto& v : s.values)
            if (r.left() >= 4)
                r.i32 (v);
            else
                allValues = false;
    }
    s.channel = std::clamp (s.channel, 0, 15);
    s.page = std::clamp (s.page, 0, 7);
    s.port = std::clamp (s.port, 0, 255);
    s.patch = std::clamp (s.patch, 0, 128);
    s.bankMsb = s.bankMsb < 0 ? -1 : std::min (s.bankMsb, 127);
    s.bankLsb = s.bankLsb < 0 ? -1 : std::min (s.bankLsb, 127);
    if (version <= 5)
        s.resetOptions = (version < 4 || s.sendPanVolumePitch) ? 63 : 4;
    if (! allValues)
        return s;

    bool ended = false;
    for (int record = 0; record < 73; ++record)
    {
        if (r.left() == 0)
            return s;
        std::uint8_t index = 0;
        r.u8 (index);
        if (index == 0xFF)
        {
            ended = true;
            break;
        }
        Control c;
        std::uint32_t word = 0;
        r.u32 (word);
        r.i32 (c.type);
        r.i32 (c.low);
        r.i32 (c.high);
        if (version >= 3)
            r.i32 (c.channelOverride);
        if (version >= 7)
            r.i32 (c.noteOff);
        else
            c.noteOff = c.low;
        r.text (c.fullName);
        r.text (c.shortName);
        if (! r.ok)
            return std::nullopt;
        if (word == 0xFFFFFFFFu)
            c.number = -1;
        else
        {
            c.number = (std::int32_t) (word & 0x7FFFFFFFu);
            c.active = (word & 0x80000000u) == 0;
        }
        c.type = std::clamp (c.type, 0, 4);
        c.channelOverride = c.channelOverride < 0 ? -1 : std::min (c.channelOverride, 15);
        if (index < State::numControls)
            s.controls[index] = std::move (c);
    }
    (void) ended;
    for (auto& name : s.pageNames)
    {
        std::string read;
        if (! r.text (read))
            return s;
        name = std::move (read);
    }
    std::uint32_t mask = 0;
    if (version >= 6 && r.left() >= 4 && r.u32 (mask))
        s.resetOptions = (std::int32_t) (~mask & 0x3F);
    return s;
}

State decodeState (const Bytes& bytes)
{
    return parseState (bytes).value_or (defaultState());
}

Routing readRouting (const Bytes& bytes)
{
    const auto s = parseState (bytes);
    if (! s)
        return {};
    return { s->channel, s->port, s->patch, s->bankMsb, s->bankLsb };
}

void updateState (Bytes& blob, const Routing& routing)
{
    auto s = decodeState (blob);
    s.channel = std::clamp (routing.channel, 0, 15);
    s.port = std::clamp (routing.port, 0, 255);
    s.patch = std::clamp (routing.patch, 0, 128);
    s.bankMsb = std::clamp (routing.bankMsb, -1, 127);
    s.bankLsb = std::clamp (routing.bankLsb, -1, 127);
    blob = encodeState (s);
}

float parameterValue (const State& s, int index) noexcept
{
    if (index == 0)
        return normalFromPatch (s.patch);
    if (index >= 1 && index <= State::numControls)
        return s.controls[(size_t) index - 1].normalFromValue (s.values[(size_t) index - 1]);
    return 0.0f;
}

std::optional<int> setParameterValue (State& s, int index, float value01) noexcept
{
    const float x = clamp01 (value01);
    if (index == 0)
        return s.patch = patchFromNormal (x);
    if (index < 1 || index > State::numControls)
        return std::nullopt;
    auto& c = s.controls[(size_t) index - 1];
    s.values[(size_t) index - 1] = c.valueFromNormal (x);
    if (c.number >= 0)
        c.active = true;
    return s.values[(size_t) index - 1];
}

std::string typeName (int type)
{
    switch (type)
    {
        case 1: return "RPN";
        case 2: return "NRPN";
        case 3: return "Channel aftertouch";
        case 4: return "Note";
        default: return "CC";
    }
}

std::string controlShortLabel (const Control& c)
{
    if (c.number < 0)
        return {};
    if (! c.shortName.empty())
        return c.shortName;
    if (! c.fullName.empty())
        return c.fullName;
    if (c.type == 3)
        return "Aftertouch";
    return typeName (c.type) + " " + std::to_string (c.number);
}

std::string controlFullName (const Control& c)
{
    if (c.number < 0)
        return {};
    std::string text = c.fullName;
    if (! text.empty())
        text += " ";
    text += c.type == 3 ? std::string ("Channel aftertouch") : typeName (c.type) + " " + std::to_string (c.number);
    if (c.channelOverride >= 0)
        text += " Chan #" + std::to_string (c.channelOverride + 1);
    return text;
}

int patchFromNormal (float x) noexcept { return (int) std::lround (clamp01 (x) * 128.0f); }
float normalFromPatch (int p) noexcept { return (float) std::clamp (p, 0, 128) / 128.0f; }

int controlMessages (const State& s, int index, int value, int& soundingNote, std::int32_t* out)
{
    if (index < 0 || index >= State::numControls)
        return 0;
    const auto& c = s.controls[(size_t) index];
    if (c.number < 0 || ! c.active || c.type < 0 || c.type > 4)
        return 0;
    const int ch = channelOf (s, c);
    const int v = std::min (std::max (value, c.low), c.high);
    const bool wide = c.high >= 128;
    int n = 0;
    switch (c.type)
    {
        case 0:
            if (! wide)
                out[n++] = pack (0xB0 | ch, c.number, v);
            else
            {
                out[n++] = pack (0xB0 | ch, c.number, v >> 7);
                out[n++] = pack (0xB0 | ch, c.number + 32, v);
            }
            break;
        case 1:
        case 2:
            out[n++] = pack (0xB0 | ch, c.type == 1 ? 101 : 99, c.number >> 7);
            out[n++] = pack (0xB0 | ch, c.type == 1 ? 100 : 98, c.number);
            if (! wide)
                out[n++] = pack (0xB0 | ch, 6, v);
            else
            {
                out[n++] = pack (0xB0 | ch, 6, v >> 7);
                out[n++] = pack (0xB0 | ch, 38, v);
            }
            break;
        case 3: out[n++] = pack (0xD0 | ch, v, 0); break;
        case 4:
            if (soundingNote >= 0 && v == soundingNote && v != c.noteOff)
                break;
            if (soundingNote >= 0)
            {
                out[n++] = pack (0x80 | ch, soundingNote, c.number);
                soundingNote = -1;
            }
            if (v >= 0 && v <= 127 && v != c.noteOff)
            {
                out[n++] = pack (0x90 | ch, v, c.number);
                soundingNote = v;
            }
            break;
        default: break;
    }
    return n;
}

int programChangeMessage (const State& s, std::int32_t* out)
{
    if (s.patch <= 0 || (s.resetOptions & sendProgramChange) == 0)
        return 0;
    out[0] = pack (0xC0 | (s.channel & 15), s.patch - 1, 0);
    return 1;
}

std::int32_t resetAllControllersMessage (const State& s)
{
    return pack (0xB0 | (s.channel & 15), 121, 0);
}

int sendAllMessages (const State& s, int pan, int volume, int bend, int* soundingNotes, std::int32_t* out)
{
    const int ch = s.channel & 15;
    int n = 0;
    if ((s.resetOptions & sendBendRange) != 0)
    {
        out[n++] = pack (0xB0 | ch, 101, 0);
        out[n++] = pack (0xB0 | ch, 100, 0);
        out[n++] = pack (0xB0 | ch, 6, 12);
    }
    if (s.bankMsb >= 0)
        out[n++] = pack (0xB0 | ch, 0, s.bankMsb);
    if (s.bankLsb >= 0)
        out[n++] = pack (0xB0 | ch, 32, s.bankLsb);
    if (pan > 0 && (s.resetOptions & sendPan) != 0)
        out[n++] = pack (0xB0 | ch, 10, pan);
    if (volume > 0 && (s.resetOptions & sendVolume) != 0)
        out[n++] = pack (0xB0 | ch, 7, volume);
    if (bend > 0 && (s.resetOptions & sendPitch) != 0)
        out[n++] = pack (0xE0 | ch, bend, bend >> 7);
    n += programChangeMessage (s, out + n);
    for (int i = 0; i < State::numControls; ++i)
        n += controlMessages (s, i, s.values[(size_t) i], soundingNotes[i], out + n);
    return n;
}

int panToController (float pan) noexcept
{
    const float p = std::isfinite (pan) ? std::clamp (pan, -1.0f, 1.0f) : 0.0f;
    return std::clamp ((int) std::lround ((p + 1.0f) * 64.0f), 0, 127);
}

int volumeToController (float volume) noexcept
{
    const float v = std::isfinite (volume) ? std::clamp (volume, 0.0f, 1.0f) : 0.0f;
    return std::clamp ((int) std::lround (v * 128.0f), 0, 127);
}

int centsToBend (float cents) noexcept
{
    const long b = std::isfinite (cents) ? std::lround (cents * 8192.0 / 1200.0) : 0;
    if (b < -8192)
        return 0;
    if (b < 8191)
        return (int) b + 8192;
    return 16383;
}

const char* controllerName (int cc) noexcept
{
    static const char* names[128] = {};
    static const bool filled = []
    {
        const struct
        {
            int cc;
            const char* name;
        } table[] = {
            { 0, "Bank select MSB" }, { 1, "Modulation wheel" }, { 2, "Breath controller" }, { 4, "Foot controller" },
            { 5, "Portamento time" }, { 6, "Data entry MSB" }, { 7, "Main volume" }, { 8, "Balance" }, { 10, "Pan" },
            { 11, "Expression controller" }, { 12, "Control 1" }, { 13, "Control 2" },
            { 16, "General purpose controller 1" }, { 17, "General purpose controller 2" }, { 18, "General purpose controller 3" },
            { 19, "General purpose controller 4" }, { 32, "Bank select LSB" }, { 33, "Modulation wheel LSB" },
            { 34, "Davuri controller LSB" }, { 36, "Foot controller LSB" }, { 37, "Portamento time LSB" }, { 38, "Data entry LSB" },
            { 39, "Main volume LSB" }, { 40, "Balance LSB" }, { 42, "Pan LSB" }, { 43, "Expression controller LSB" },
            { 44, "Control 1 LSB" }, { 45, "Control 2 LSB" }, { 48, "General purpose controller 1 LSB" },
            { 49, "General purpose controller 2 LSB" }, { 50, "General purpose controller 3 LSB" }, { 51, "General purpose controller 4 LSB" },
            { 64, "Damper pedal (sustain)" }, { 65, "Portamento" }, { 66, "Sostenuto" }, { 67, "Soft pedal" },
            { 68, "Legato footswitch" }, { 69, "Hold 2" }, { 70, "Sound variation" }, { 71, "Harmonic content" },
            { 72, "Release time" }, { 73, "Attack time" }, { 74, "Brightness" }, { 75, "Sound controller 6" },
            { 76, "Sound controller 7" }, { 77, "Sound controller 8" }, { 78, "Sound controller 9" }, { 79, "Sound controller 10" },
            { 80, "General purpose controller 5" }, { 81, "General purpose controller 6" }, { 82, "General purpose controller 7" },
            { 83, "General purpose controller 8" }, { 84, "Portamento control" }, { 91, "Reverb depth" }, { 92, "Tremolo depth" },
            { 93, "Chorus depth" }, { 94, "Celeste depth" }, { 95, "Phaser depth" }, { 96, "Data increment" },
            { 97, "Data decrement" }, { 98, "NRPN LSB" }, { 99, "NRPN MSB" }, { 100, "RPN LSB" }, { 101, "RPN MSB" },
            { 120, "All sound off" }, { 121, "Reset all controllers" }, { 122, "Local control on/off" }, { 123, "All notes off" },
            { 124, "Omni mode off" }, { 125, "Omni mode on" }, { 126, "Mono mode on" }, { 127, "Poly mode on" },
        };
        for (auto& n : names)
            n = "";
        for (const auto& t : table)
            names[t.cc] = t.name;
        return true;
    }();
    (void) filled;
    return cc >= 0 && cc <= 127 ? names[cc] : "";
}

Bytes drstPayload (const Bytes& file)
{
    if (file.size() <= 21 || std::memcmp (file.data(), "DRhd", 4) != 0)
        return {};
    std::int32_t h = 0;
    std::memcpy (&h, file.data() + 4, 4);
    const size_t start = (size_t) std::max (h, 0);
    if (file.size() < start + 16 || std::memcmp (file.data() + start + 8, "DRdt", 4) != 0)
        return {};
    size_t at = start + 16;
    while (at < file.size())
    {
        const int id = file[at++];
        std::uint64_t size = 0;
        if (id < 64)
            size = 1;
        else if (id < 128)
            size = 2;
        else if (id < 192)
            size = 4;
        else
        {
            bool complete = false;
            for (int shift = 0; shift < 35 && at < file.size(); shift += 7)
            {
                const auto b = file[at++];
                size |= (std::uint64_t) (b & 0x7F) << shift;
                if ((b & 0x80) == 0)
                {
                    complete = true;
                    break;
                }
            }
            if (! complete)
                return {};
        }
        if (size > file.size() - at)
            return {};
        if (id == 213)
            return Bytes (file.begin() + (std::ptrdiff_t) at, file.begin() + (std::ptrdiff_t) (at + size));
        at += (size_t) size;
    }
    return {};
}

Bytes writeDrst (const State& state)
{
    Bytes events;
    auto event = [&events] (int id, const Bytes& payload)
    {
        events.push_back ((std::uint8_t) id);
        auto n = payload.size();
        do
        {
            const auto b = (std::uint8_t) (n & 0x7F);
            n >>= 7;
            events.push_back (n != 0 ? (std::uint8_t) (b | 0x80) : b);
        } while (n != 0);
        events.insert (events.end(), payload.begin(), payload.end());
    };
    auto text = [] (const char* t)
    {
        Bytes b (t, t + std::strlen (t));
        b.push_back (0);
        return b;
    };
    event (199, text ("2.9.0"));
    event (201, text ("MIDI out"));
    event (213, encodeState (state));

    Writer w;
    for (char c : std::string ("DRhd"))
        w.u8 ((std::uint8_t) c);
    w.u32 (6);
    for (std::uint8_t b : { 0x30, 0x00, 0x02, 0x00, 0x60, 0x00 })
        w.u8 (b);
    for (char c : std::string ("DRdt"))
        w.u8 ((std::uint8_t) c);
    w.u32 ((std::uint32_t) events.size());
    w.bytes.insert (w.bytes.end(), events.begin(), events.end());
    return w.bytes;
}
} // namespace kelv::midiout
