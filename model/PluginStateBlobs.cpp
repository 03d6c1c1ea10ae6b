#include "model/PluginStateBlobs.h"

#include "app/platform/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace kelv
{
namespace
{
    /** Bounds-checked little-endian reader. */
    struct ByteReader
    {
        const std::uint8_t* data;
        size_t size;
        size_t pos = 0;

        size_t remaining() const noexcept { return size - pos; }

        template <typename T>
        bool read (T& value) noexcept
        {
            if (remaining() < sizeof (T))
                return false;
            std::uint64_t v = 0;
            for (size_t i = 0; i < sizeof (T); ++i)
                v |= (std::uint64_t) data[pos + i] << (8 * i);
            pos += sizeof (T);
            if constexpr (std::is_same_v<T, float>)
            {
                const auto bits = (std::uint32_t) v;
                std::memcpy (&value, &bits, sizeof (float));
            }
            else
            {
                value = (T) v;
            }
            return true;
        }

        bool skip (size_t n) noexcept
        {
            if (remaining() < n)
                return false;
            pos += n;
            return true;
        }
    };

    template <typename T>
    T readAt (const std::uint8_t* p) noexcept
    {
        ByteReader r { p, sizeof (T) };
        T v {};
        r.read (v);
        return v;
    }

    /** Walks the record list after a 4-byte version: fn (id, payload, length). */
    template <typename Fn>
    void forEachRecord (const std::vector<std::uint8_t>& blob, Fn&& fn)
    {
        ByteReader r { blob.data(), blob.size(), 4 };
        while (r.remaining() >= 12)
        {
            std::int32_t id = 0;
            std::int64_t length = 0;
            r.read (id);
            r.read (length);
            if ((std::uint64_t) length > r.remaining())
                return;
            fn (id, blob.data() + r.pos, (size_t) length);
            r.pos += (size_t) length;
        }
    }

    std::string latin1ToUtf8 (const std::uint8_t* p, size_t n)
    {
        std::string s;
        for (size_t i = 0; i < n; ++i)
        {
            const auto b = p[i];
            if (b >= 0x80)
            {
                s += (char) (0xC0 | (b >> 6));
                s += (char) (b & 0xBF);
            }
            else
            {
                s += (char) b;
            }
        }
        return s;
    }

    std::string payloadText (const std::uint8_t* p, size_t n, bool latin1)
    {
        const auto* end = std::find (p, p + n, (std::uint8_t) 0);
        const auto length = (size_t) (end - p);
        return latin1 ? latin1ToUtf8 (p, length) : validUtf8 (p, length);
    }

    template <typename T>
    void write (std::vector<std::uint8_t>& out, T value)
    {
        std::uint64_t v;
        if constexpr (std::is_same_v<T, float>)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &value, sizeof (float));
            v = bits;
        }
        else
        {
            v = (std::uint64_t) value;
        }
        for (size_t i = 0; i < sizeof (T); ++i)
            out.push_back ((std::uint8_t) (v >> (8 * i)));
    }

    bool bit (std::uint32_t word, int n) noexcept { return (word >> n) & 1u; }
} // namespace

bool parseDrWrapperState (const std::vector<std::uint8_t>& blob, ForeignPlugin& out)
{
    if (blob.size() < 4)
        return false;
    const auto version = readAt<std::uint32_t> (blob.data());
    if (version < 5 || version > 12)
        return false;

    out = ForeignPlugin {};
    out.format = 0;
    out.midiInPort = out.midiOutPort = -1;
    out.bendRange = -1;
    out.wrapperVersion = version;
    if (blob.size() - 4 < 12)
        return false;

    const bool latin1 = version <= 8;
    bool hasType = false;
    std::uint32_t type = 0;
    forEachRecord (blob, [&] (std::int32_t id, const std::uint8_t* p, size_t n)
    {
        switch (id)
        {
            case 1:
                if (n < 8)
                    break;
                out.midiInPort = readAt<std::int32_t> (p);
                out.midiOutPort = readAt<std::int32_t> (p + 4);
                if (n >= 12)
                    out.bendRange = readAt<std::int32_t> (p + 8);
                break;
            case 2:
                if (n < 17)
                    break;
                out.flags = readAt<std::uint32_t> (p + 9);
                out.flags2 = readAt<std::uint32_t> (p + 13);
                out.hasFlags = true;
                if (n >= 25)
                {
                    out.flags3 = readAt<std::uint32_t> (p + 21);
                    out.hasFlags3 = true;
                }
                break;
            case 50:
                if (n < 4)
                    break;
                type = readAt<std::uint32_t> (p);
                hasType = true;
                break;
            case 51:
                if (n >= 4)
                    out.uniqueId = readAt<std::int32_t> (p);
                break;
            case 52:
                if (n < 16)
                    break;
                std::copy (p, p + 16, out.classId.begin());
                out.hasClassId = std::any_of (out.classId.begin(), out.classId.end(), [] (std::uint8_t b) { return b != 0; });
                break;
            case 53: out.state.assign (p, p + n); break;
            case 54: out.name = payloadText (p, n, latin1); break;
            case 55: out.file = payloadText (p, n, latin1); break;
            case 58: out.pluginId = payloadText (p, n, latin1); break;
            default: break;
        }
    });

    if (! hasType)
        return false;
    switch (type)
    {
        case 0: case 4: out.format = 1; break;
        case 7: case 8: out.format = 2; break;
        case 11: case 12: out.format = 3; break;
        default: out.format = 4; break;
    }
    return true;
}

void DrWrapperState::applyTo (const ForeignPlugin& d, PluginRef& t)
{
    if (! d.hasFlags || bit (d.flags, 22))
        return;
    const bool fixed = bit (d.flags, 1);
    t.fixedBuffers = fixed;
    t.notifyRender = bit (d.flags, 2);
    t.maxSizeBuffers = fixed && bit (d.flags2, 0);
    t.hostMaxBuffer = fixed && bit (d.flags2, 1);
    if (d.wrapperVersion >= 7)
        t.threaded = bit (d.flags, 12);
    if (d.wrapperVersion >= 8)
        t.separateProcess = bit (d.flags, 18);
    if (d.wrapperVersion >= 10)
    {
        t.allowIdleBypass = bit (d.flags, 29);
        t.sendBendRange = bit (d.flags, 0);
        t.releaseVelocity = ! bit (d.flags, 5);
        t.sendLoopPosition = bit (d.flags, 11);
        t.modXAftertouch = bit (d.flags, 17);
        t.resetOnFlush = ! bit (d.flags, 25);
        if (d.hasFlags3)
            t.allNotesOffOnStop = ! bit (d.flags3, 12);
    }
    if (d.bendRange >= 1 && d.bendRange <= 48)
        t.bendRange = d.bendRange;
}

bool splitPluginState (const std::vector<std::uint8_t>& blob, std::vector<std::uint8_t>& component,
                       std::vector<std::uint8_t>& controller)
{
    component.clear();
    controller.clear();
    if (blob.size() < 4 || readAt<std::uint32_t> (blob.data()) > 1)
        return false;
    forEachRecord (blob, [&] (std::int32_t type, const std::uint8_t* p, size_t n)
    {
        if (type == 3)
            component.assign (p, p + n);
        else if (type == 2)
            controller.assign (p, p + n);
    });
    return ! component.empty() || ! controller.empty();
}

std::vector<std::int32_t> stateIntRecord (const std::vector<std::uint8_t>& blob)
{
    std::vector<std::int32_t> result;
    if (blob.size() < 4 || readAt<std::uint32_t> (blob.data()) >= 2)
        return result;
    forEachRecord (blob, [&] (std::int32_t type, const std::uint8_t* p, size_t n)
    {
        if (type != 4 || n < 4)
            return;
        const auto count = readAt<std::uint32_t> (p);
        if ((n - 4) / 4 < count)
            return;
        result.resize (count);
        for (std::uint32_t i = 0; i < count; ++i)
            result[i] = readAt<std::int32_t> (p + 4 + 4 * i);
    });
    return result;
}

std::vector<std::int32_t> wrapperParameterOrder (const std::vector<std::int32_t>& savedIds,
                                                 const std::vector<std::int32_t>& currentIds)
{
    std::vector<std::int32_t> result (savedIds.size(), -1);
    std::vector<bool> taken (currentIds.size(), false);
    for (size_t i = 0; i < savedIds.size(); ++i)
    {
        if (savedIds[i] == -1)
            continue;
        for (size_t j = 0; j < currentIds.size(); ++j)
            if (! taken[j] && currentIds[j] == savedIds[i])
            {
                result[i] = (std::int32_t) j;
                taken[j] = true;
                break;
            }
    }
    for (size_t j = 0; j < currentIds.size(); ++j)
        if (! taken[j])
            result.push_back ((std::int32_t) j);
    return result;
}

//==============================================================================
bool parseVst2State (const std::vector<std::uint8_t>& blob, Vst2State& out)
{
    out = Vst2State {};
    ByteReader r { blob.data(), blob.size() };
    std::int32_t tag = 0;
    if (! r.read (tag) || tag < -9 || tag > -1)
        return false;
    out.tag = tag;

    auto readSize = [&] (std::int64_t& size)
    {
        std::int32_t s = 0;
        if (! r.read (s))
            return false;
        if (s == -2)
            return r.read (size);
        size = s;
        return true;
    };
    auto readChunk = [&] (std::int64_t size)
    {
        if (size > 0 && (std::uint64_t) size > r.remaining())
            return false;
        if (size > 0)
        {
            out.chunk.assign (blob.data() + r.pos, blob.data() + r.pos + (size_t) size);
            r.pos += (size_t) size;
        }
        return true;
    };
    auto readParams = [&]
    {
        std::int32_t count = 0;
        if (! r.read (count) || count < 0 || (std::uint64_t) count * 4 > r.remaining())
            return false;
        out.params.resize ((size_t) count);
        for (auto& v : out.params)
            r.read (v);
        return true;
    };
    auto readNames = [&] (bool single)
    {
        if (r.remaining() < 4)
            return true;
        std::int32_t count = 0;
        r.read (count);
        if (count <= 0)
            return true;
        if (single)
            count = 1;
        for (std::int32_t i = 0; i < count; ++i)
        {
            if (r.remaining() < 25)
                return true;
            out.programNames.push_back (payloadText (blob.data() + r.pos, 25, true));
            r.pos += 25;
        }
        return true;
    };
    auto paramsFollow = [] (std::int64_t size) { return size == 0 || size == -1; };

    std::int64_t size = 0;
    switch (tag)
    {
        case -9: case -8: case -7: case -6:
            if (! r.read (out.flags) || ! readSize (size))
                return false;
            if (tag == -7 && size == 0 && ! r.skip (4))
                return false;
            if (! r.read (out.program) || ! readChunk (size))
                return false;
            if (paramsFollow (size) && ! readParams())
                return false;
            return readNames (true);
        case -5:
            if (! readSize (size) || ! r.read (out.program) || ! readChunk (size))
                return false;
            if (paramsFollow (size) && ! readParams())
                return false;
            return readNames (false);
        case -4:
            if (! r.read (out.program) || ! readSize (size) || ! readChunk (size))
                return false;
            return readNames (false);
        case -2:
            if (! readSize (size) || ! readChunk (size))
                return false;
            if (! (size < 0 && size != -1) && ! readParams())
                return false;
            return readNames (false);
        default: // -3, -1
            if (! readSize (size) || ! readChunk (size))
                return false;
            return readNames (false);
    }
}

std::vector<std::uint8_t> serializeVst2State (const Vst2State& s)
{
    std::vector<std::uint8_t> out;
    write<std::int32_t> (out, -9);
    write<std::uint8_t> (out, s.flags);
    write<std::int32_t> (out, -2);
    write<std::int64_t> (out, (std::int64_t) s.chunk.size());
    write<std::int32_t> (out, s.program);
    if (! s.chunk.empty())
    {
        out.insert (out.end(), s.chunk.begin(), s.chunk.end());
        return out;
    }
    write<std::int32_t> (out, (std::int32_t) s.params.size());
    for (float v : s.params)
        write<float> (out, v);
    write<std::int32_t> (out, s.programNames.empty() ? 0 : 1);
    if (! s.programNames.empty())
    {
        std::uint8_t slot[25] = {};
        const auto& name = s.programNames.front();
        std::memcpy (slot, name.data(), std::min<size_t> (name.size(), 24));
        out.insert (out.end(), slot, slot + 25);
    }
    return out;
}

const std::vector<WrapperSettingDef>& wrapperSettingDefs()
{
    static const std::vector<WrapperSettingDef> defs {
        { "Processing", "Notify about rendering mode", "Let the plugin know when rendering to an audio file", &PluginRef::notifyRender, false, false },
        { "Processing", "Allow threaded processing", "Allow the plugin to be multi-threaded (off: always on the audio thread)", &PluginRef::threaded, false, false },
        { "Processing", "Make bridged", "Load the plugin in a separate process (bridged)", &PluginRef::separateProcess, true, false },
        { "Processing", "Allow idle bypass", "Allow idle bypass for the plugin (off: it is always processed)", &PluginRef::allowIdleBypass, false, false },
        { "MIDI", "Send note release velocity", "Send release velocity in note off messages", &PluginRef::releaseVelocity, true, false },
        { "MIDI", "Send pitch bend range (semitones)", "Send a pitch bend range MIDI RPN", &PluginRef::sendBendRange, true, false },
        { "MIDI", "Send MOD X as polyphonic aftertouch", "Send each note's Modulation X as polyphonic aftertouch", &PluginRef::modXAftertouch, true, false },
        { "MIDI", "Send All Notes Off when playback stops", "Off: only the notes still held get their note off", &PluginRef::allNotesOffOnStop, true, false },
        { "Compatibility", "Reset plugin when KELV resets", "Reset the plugin before an export and on panic (clears its tails and held notes)", &PluginRef::resetOnFlush, true, false },
        { "Compatibility", "Send loop position", "Let the plugin know about loop start and end points", &PluginRef::sendLoopPosition, true, false },
        { "Compatibility", "Use fixed size buffers", "Constant 2 ms blocks, for plugins that need equal buffers (adds latency)", &PluginRef::fixedBuffers, true, false },
        { "Compatibility", "Process maximum size buffers", "With fixed size buffers: the whole device buffer instead of 2 ms blocks", &PluginRef::maxSizeBuffers, true, true },
        { "Compatibility", "Use maximum buffer size from host", "With fixed size buffers: prepare the plugin for the host's largest block", &PluginRef::hostMaxBuffer, true, true },
    };
    return defs;
}
} // namespace kelv
