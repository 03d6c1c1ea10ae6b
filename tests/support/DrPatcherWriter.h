#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelv::test
{
using Bytes = std::vector<std::uint8_t>;

/** Writes the records of a saved DR Patcher state. */
struct DrPatcherWriter
{
    Bytes bytes;

    template <typename T>
    static void put (Bytes& b, T v)
    {
        std::uint8_t raw[sizeof (T)];
        std::memcpy (raw, &v, sizeof v);
        b.insert (b.end(), raw, raw + sizeof v);
    }

    static Bytes record (std::int32_t id, const Bytes& payload)
    {
        Bytes r;
        put (r, id);
        put (r, (std::int64_t) payload.size());
        r.insert (r.end(), payload.begin(), payload.end());
        return r;
    }

    static Bytes text (const std::string& s, bool wide)
    {
        Bytes b;
        for (unsigned char c : s)
        {
            b.push_back (c);
            if (wide)
                b.push_back (0);
        }
        return b;
    }

    bool wide;
    explicit DrPatcherWriter (std::uint32_t version = 4) : wide (version == 4) { put (bytes, version); }

    void object (const std::vector<Bytes>& records)
    {
        Bytes payload;
        for (const auto& r : records)
            payload.insert (payload.end(), r.begin(), r.end());
        append (record (0, payload));
    }
    void append (const Bytes& r) { bytes.insert (bytes.end(), r.begin(), r.end()); }

    void patcherPort (std::int64_t id, int type, bool sends, int index, const std::string& name = {})
    {
        Bytes p;
        put (p, id);
        put (p, (std::int32_t) type);
        put (p, (std::uint32_t) (sends ? 1 : 0));
        p.push_back (0);
        put (p, (std::int32_t) index);
        object ({ record (1400, p), record (1402, text (name, wide)) });
    }

    /** A module with one audio input port (id base) and audio outputs base + 1 + k for each bus k. */
    void module (const std::string& name, std::int64_t id, std::int64_t base, int outputs = 1, bool generator = false)
    {
        Bytes head;
        put (head, (std::uint32_t) (generator ? 3 : 0));
        put (head, id);
        put (head, (std::int32_t) 0);
        std::vector<Bytes> records { record (5000, head), record (5008, text (name, wide)), record (5005, Bytes { 1, 2, 3 }) };
        auto port = [&] (int index, std::int64_t portId, bool input)
        {
            Bytes p;
            put (p, (std::int32_t) 0);
            put (p, (std::int32_t) index);
            put (p, portId);
            put (p, (std::uint32_t) (input ? 1 : 0));
            records.push_back (record (5009, p));
        };
        port (0, base, true);
        for (int k = 0; k < outputs; ++k)
            port (k, base + 1 + k, false);
        object (records);
    }

    void wire (std::int64_t from, std::int64_t to, float gain = 1.0f)
    {
        Bytes p;
        put (p, to);
        put (p, from);
        put (p, gain);
        put (p, (std::uint32_t) 2);
        p.push_back (0);
        object ({ record (1300, p) });
    }

    void position (std::int64_t id, float x, float y)
    {
        Bytes p;
        put (p, id);
        put (p, x);
        put (p, y);
        append (record (1600, p));
    }
    struct Pin
    {
        std::int32_t type = 0; // 0 audio, 1 MIDI, 2 control
        std::int32_t index = 0;
        std::int64_t id = 0;
        bool input = false;
        bool exposesParameter = false;
    };

    /** A module with the given pins, flags (4: switched off), label and state. */
    void moduleWith (const std::string& name, std::int64_t id, const std::vector<Pin>& pins, const std::string& label = {},
                     std::int32_t flags = 0, const Bytes& state = {}, bool generator = false)
    {
        Bytes head;
        put (head, (std::uint32_t) (generator ? 3 : 0));
        put (head, id);
        put (head, flags);
        std::vector<Bytes> records { record (5000, head), record (5008, text (name, wide)), record (5005, state) };
        if (! label.empty())
            records.push_back (record (5010, text (label, wide)));
        for (const auto& pin : pins)
        {
            Bytes p;
            put (p, pin.type);
            put (p, pin.index);
            put (p, pin.id);
            put (p, (std::int32_t) ((pin.input ? 1 : 0) | (pin.exposesParameter ? 2 : 0)));
            records.push_back (record (5009, p));
        }
        object (records);
    }

    /** A cable of a kind (0 audio, 1 notes, 2 control), switched off when ignored. */
    void typedWire (std::int64_t from, std::int64_t to, int type, float gain = 1.0f, bool ignored = false)
    {
        Bytes p;
        put (p, to);
        put (p, from);
        put (p, gain);
        put (p, (std::uint32_t) (2 | (ignored ? 1 : 0)));
        p.push_back ((std::uint8_t) type);
        object ({ record (1300, p) });
    }

    /** A published control: the pin's parameter at a published index. */
    void published (std::int64_t pin, std::int32_t index)
    {
        Bytes p;
        put (p, pin);
        put (p, index);
        append (record (1100, p));
    }
};
} // namespace kelv::test
