#include "instruments/nfx/SequencerSettings.h"

#include <algorithm>
#include <cstring>

namespace kelv::nfx
{
namespace
{
struct Spec
{
    bool perProgram;
    int lo, hi, def;
};

constexpr Spec fixedSpecs[20] = {
    { false, 0, 127, 17 }, { false, -1, 15, -1 }, { false, 0, 15, 0 }, { false, 0, 5, 0 },     { false, 0, 13, 0 },
    { false, 0, 6, 1 },    { false, 0, 0, 0 },    { false, 0, 120, 120 }, { false, 0, 127, 3 }, { false, 0, 5, 3 },
    { false, 1, 16, 8 },   { false, -1, 15, -1 }, { false, 0, 8, 5 },   { false, 0, 1, 1 },     { false, 0, 3, 0 },
    { false, 0, 2, 0 },    { false, 0, 1, 0 },    { false, 0, 2, 0 },   { false, 0, 2, 0 },     { false, 0, 1, 0 },
};

constexpr bool P = true, B = false;
constexpr Spec valueSpecs[43] = {
    { B, 0, 127, 17 }, { P, 0, 64, 16 }, { P, 1, 125, 90 }, { P, 0, 12, 4 },  { B, 0, 1, 0 },     { P, 0, 4, 0 },
    { B, 0, 127, 0 },  { B, 0, 127, 127 }, { B, 0, 127, 0 }, { B, 0, 127, 127 }, { P, 0, 7, 0 },   { P, 0, 127, 64 },
    { P, -3, 3, 0 },   { B, 0, 8, 1 },   { B, -12, 12, 0 }, { B, 0, 1, 0 },   { P, -50, 50, 0 },  { B, 0, 3, 0 },
    { P, 0, 13, 0 },   { P, 0, 14, 0 },  { P, 0, 1, 0 },    { B, 0, 1, 0 },   { B, 0, 3, 0 },     { B, -8, 8, 0 },
    { B, 0, 127, 0 },  { B, 0, 127, 127 }, { P, 0, 1, 0 },  { P, 0, 1, 0 },   { P, 0, 2, 0 },     { B, 0, 4, 0 },
    { P, 0, 1, 0 },    { P, 0, 100, 0 }, { P, 0, 100, 0 },  { P, 0, 100, 0 }, { B, 0, 1, 0 },     { B, 0, 1, 1 },
    { B, 0, 1, 1 },    { B, 0, 1, 1 },   { B, 0, 1, 0 },    { B, 0, 3, 3 },   { B, 0, 1, 0 },     { P, -7, 7, 0 },
    { P, 0, 1, 0 },
};

constexpr Spec laneSpecs[6] = { { P, -12, 12, 0 }, { P, 0, 127, 8 }, { P, 0, 5, 1 }, { P, 0, 127, 4 }, { P, 0, 127, 96 }, { P, -3, 16, 0 } };

const Spec* specOf (int id) noexcept
{
    if (id >= 0 && id < 20)
        return &fixedSpecs[id];
    if (id >= 39 && id <= 81)
        return &valueSpecs[id - 39];
    if (id >= 128 && id < 512)
        return &laneSpecs[(id - 128) / 64];
    return nullptr;
}

int readByte (const std::vector<std::uint8_t>& bytes, size_t index, const Spec& spec) noexcept
{
    if (index >= bytes.size())
        return spec.def;
    return std::clamp ((int) (std::int8_t) bytes[index], spec.lo, spec.hi);
}

void writeByte (std::vector<std::uint8_t>& bytes, size_t index, const Spec& spec, int v)
{
    if (bytes.size() <= index)
        bytes.resize (index + 1, (std::uint8_t) (std::int8_t) spec.def);
    bytes[index] = (std::uint8_t) (std::int8_t) std::clamp (v, spec.lo, spec.hi);
}

// ---- bytes --------------------------------------------------------------------------------

struct Reader
{
    const std::uint8_t* data;
    size_t size;

    std::uint64_t le (size_t at, int n) const noexcept
    {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= (std::uint64_t) data[at + (size_t) i] << (8 * i);
        return v;
    }
};

void putLe (std::vector<std::uint8_t>& out, std::uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.push_back ((std::uint8_t) (v >> (8 * i)));
}

void putSub (std::vector<std::uint8_t>& out, const char* tag, const void* data, size_t n)
{
    out.insert (out.end(), tag, tag + 4);
    putLe (out, n, 4);
    const auto* p = static_cast<const std::uint8_t*> (data);
    out.insert (out.end(), p, p + n);
}

bool tagIs (const std::uint8_t* p, const char* tag) noexcept
{
    return std::memcmp (p, tag, 4) == 0;
}

/** Reads one "prog" sub-chunk; false when its sub-chunks do not end exactly at its end. */
bool readProgram (const std::uint8_t* data, size_t size, SequencerSettings::Program& program)
{
    size_t pos = 0;
    while (size - pos >= 8)
    {
        const auto* head = data + pos;
        const size_t m = (size_t) Reader { head + 4, 4 }.le (0, 4);
        if (m > size - pos - 8)
            return false;
        const auto* body = head + 8;
        if (tagIs (head, "prgp"))
            program.values.assign (body, body + m);
        else if (tagIs (head, "pgnm"))
            std::memcpy (program.name.data(), body, std::min<size_t> (m, 48));
        else if (std::memcmp (head, "stp", 3) == 0 && head[3] >= '0' && head[3] <= '5' && m == 64)
            std::memcpy (program.lanes[(size_t) (head[3] - '0')].data(), body, 64);
        else
            program.extras.emplace_back (head, body + m);
        pos += 8 + m;
    }
    return pos == size;
}

bool readBank (const std::uint8_t* data, size_t size, SequencerSettings& s)
{
    if (size < 12 || ! tagIs (data + 4, "bbnk"))
        return false;
    s.bankVersion = (std::uint32_t) Reader { data, size }.le (0, 4);
    const size_t length = (size_t) Reader { data, size }.le (8, 4);
    if (length > size - 12)
        return false;
    const auto* content = data + 12;
    size_t pos = 0;
    bool skipPrograms = false;
    while (length - pos >= 8)
    {
        const auto* head = content + pos;
        const size_t m = (size_t) Reader { head + 4, 4 }.le (0, 4);
        if (m > length - pos - 8)
            return false;
        const auto* body = head + 8;
        if (tagIs (head, "fixp"))
            s.fixedValues.assign (body, body + m);
        else if (tagIs (head, "fpgp"))
            s.sharedValues.assign (body, body + m);
        else if (tagIs (head, "chnp"))
        {
            s.chains.emplace_back();
            s.chains.back().params.assign (body, body + m);
        }
        else if (tagIs (head, "chns"))
        {
            if (! s.chains.empty())
                std::memcpy (s.chains.back().sequence.data(), body, std::min<size_t> (m, 8));
        }
        else if (tagIs (head, "chnn"))
        {
            if (! s.chains.empty())
                std::memcpy (s.chains.back().name.data(), body, std::min<size_t> (m, 48));
        }
        else if (tagIs (head, "prog"))
        {
            s.programs.emplace_back();
            if (! skipPrograms && ! readProgram (body, m, s.programs.back()))
                skipPrograms = true; // later programs of a damaged bank are not trusted
        }
        else
            s.bankExtras.emplace_back (head, body + m);
        pos += 8 + m;
    }
    return pos == length;
}

// ---- the factory bank --------------------------------------------------------------------

void setName (std::array<char, 48>& name, const std::string& text)
{
    name.fill (0);
    std::memcpy (name.data(), text.data(), std::min<size_t> (text.size(), 47));
}

template <typename Pattern>
void fillLane (SequencerSettings::Program& p, int lane, Pattern&& valueAtStep)
{
    for (int step = 0; step < 64; ++step)
        p.lanes[(size_t) lane][(size_t) step] = (std::int8_t) valueAtStep (step);
}

void keys (SequencerSettings::Program& p, std::initializer_list<int> pattern)
{
    const std::vector<int> k (pattern);
    fillLane (p, 3, [&] (int s) { return 2 << k[(size_t) s % k.size()]; }); // N1 = 4, N2 = 8 …
}

void sixteen (SequencerSettings::Program& p, int lane, std::initializer_list<int> pattern)
{
    const std::vector<int> v (pattern);
    fillLane (p, lane, [&] (int s) { return v[(size_t) s % 16]; });
}
} // namespace

SequencerSettings SequencerSettings::bare()
{
    SequencerSettings s;
    s.fixedValues.clear();
    s.sharedValues.clear();
    s.chains.clear();
    s.programs.clear();
    return s;
}

SequencerSettings::SequencerSettings()
{
    extra2 = { 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0 };
    for (int v : { 17, -1, 0, 0, 0, 1, 0, 120, 2, 3, 8, -1, 5, 1, 0, 0, 0, 0, 0, 0 })
        fixedValues.push_back ((std::uint8_t) (std::int8_t) v);
    sharedValues = { 17, 16, 90, 4, 0, 0, 0, 127, 0, 127, 0, 64, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                     0,  0,  0,  0, 127, 0, 0, 0,   0, 0,   0, 0,  0, 0, 1, 1, 1, 0, 3, 0, 0 };
    for (int c = 1; c <= 16; ++c)
    {
        chains.emplace_back();
        setName (chains.back().name, std::string ("Chain ") + (c < 10 ? "0" : "") + std::to_string (c));
    }

    Program initial;
    initial.values = sharedValues;
    setName (initial.name, "Initial");
    const int laneStart[6] = { 0, 8, 1, 4, 96, 0 };
    for (int lane = 0; lane < 6; ++lane)
        initial.lanes[(size_t) lane].fill ((std::int8_t) laneStart[lane]);
    programs.assign (128, initial);

    const auto edit = [&] (int index, const char* name, std::initializer_list<std::pair<int, int>> values)
    {
        auto& p = programs[(size_t) index];
        setName (p.name, name);
        for (auto [id, v] : values)
            writeByte (p.values, (size_t) (id - 39), valueSpecs[id - 39], v);
        return std::ref (p);
    };
    constexpr int steps = 40, gate = 41, stepLength = 42, missing = 44, swing = 55, scaleKey = 57, scale = 58;
    edit (1, "Thru", { { steps, 0 } });
    keys (edit (2, "Up 4 keys", { { gate, 50 }, { missing, 3 } }), { 1, 2, 3, 4 });
    keys (edit (3, "Down 4 keys", { { gate, 50 }, { missing, 2 } }), { 4, 3, 2, 1 });
    keys (edit (4, "Up and down 3 keys", { { gate, 60 }, { missing, 3 } }), { 1, 2, 3, 2 });
    {
        auto& p = edit (5, "Up 2 octaves", { { steps, 12 }, { gate, 60 }, { missing, 1 } }).get();
        keys (p, { 1, 2, 3 });
        for (int s : { 3, 4, 5, 9, 10, 11 })
            p.lanes[1][(size_t) s] = 16;
    }
    fillLane (edit (6, "Chord stabs", { { gate, 40 } }), 2, [] (int s)
    {
        const int t = s % 16;
        return t == 0 || t == 3 || t == 6 || t == 10 || t == 12 ? 4 : 0;
    });
    sixteen (edit (7, "Gated chords", { { gate, 70 } }), 2, { 4, 4, 0, 4, 4, 0, 4, 4, 4, 0, 4, 4, 0, 4, 0, 4 });
    fillLane (edit (8, "Random notes", { { gate, 50 } }), 2, [] (int) { return 5; });
    {
        auto& p = edit (9, "Octave bass", { { gate, 40 } }).get();
        fillLane (p, 1, [] (int s) { return s % 2 == 0 ? 8 : 16; });
        fillLane (p, 4, [] (int s) { return s % 4 == 0 ? 120 : 90; });
    }
    sixteen (edit (10, "A minor run", { { gate, 70 }, { scaleKey, 11 }, { scale, 3 } }), 0, { 0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, -1 });
    {
        auto& p = edit (11, "Scale of the chord", { { gate, 70 }, { scaleKey, 1 }, { scale, 1 } }).get();
        fillLane (p, 3, [] (int) { return 2; });
        sixteen (p, 0, { 0, 2, 4, 7, 4, 2, 0, -1, 0, 2, 4, 5, 7, 5, 4, 2 });
    }
    {
        auto& p = edit (12, "Accents", { { gate, 55 }, { missing, 1 } }).get();
        keys (p, { 1, 2, 3, 4 });
        static constexpr int accents[4] = { 127, 64, 96, 64 };
        fillLane (p, 4, [] (int s) { return accents[s % 4]; });
    }
    {
        auto& p = edit (13, "Legato ties", { { gate, 90 }, { missing, 1 } }).get();
        keys (p, { 1, 2, 3, 2 });
        fillLane (p, 2, [] (int s) { return s % 4 == 1 ? 3 : (s % 8 == 7 ? 2 : 1); });
    }
    keys (edit (14, "Triplets up", { { steps, 12 }, { stepLength, 5 }, { gate, 60 }, { missing, 1 } }), { 1, 2, 3 });
    keys (edit (15, "Swing eighths", { { steps, 8 }, { stepLength, 6 }, { gate, 50 }, { swing, 30 }, { missing, 1 } }), { 1, 3, 2, 3 });
}

int SequencerSettings::currentProgram() const noexcept
{
    if (programs.empty())
        return 0;
    const int stored = fixedValues.size() >= 9 ? (int) (std::int8_t) fixedValues[8] : 0;
    return std::clamp (stored, 0, (int) programs.size() - 1);
}

int SequencerSettings::minimum (int id) noexcept
{
    const auto* spec = specOf (id);
    return spec != nullptr ? spec->lo : 0;
}

int SequencerSettings::maximum (int id) noexcept
{
    const auto* spec = specOf (id);
    return spec != nullptr ? spec->hi : 0;
}

bool SequencerSettings::isPerProgram (int id) noexcept
{
    return id >= 39 && id <= 81 && valueSpecs[id - 39].perProgram;
}

int SequencerSettings::value (int id, int program) const noexcept
{
    const auto* spec = specOf (id);
    if (spec == nullptr)
        return 0;
    if (id < 20)
        return readByte (fixedValues, (size_t) id, *spec);
    const int p = programs.empty() ? -1 : std::clamp (program, 0, (int) programs.size() - 1);
    if (id >= 128)
        return p < 0 ? 0 : programs[(size_t) p].lanes[(size_t) (id - 128) / 64][(size_t) id % 64];
    if (! spec->perProgram)
        return readByte (sharedValues, (size_t) (id - 39), *spec);
    return p < 0 ? spec->def : readByte (programs[(size_t) p].values, (size_t) (id - 39), *spec);
}

void SequencerSettings::setValue (int id, int v)
{
    const auto* spec = specOf (id);
    if (spec == nullptr)
        return;
    if (id < 20)
        writeByte (fixedValues, (size_t) id, *spec, v);
    else if (id >= 128)
    {
        if (! programs.empty())
            program().lanes[(size_t) (id - 128) / 64][(size_t) id % 64] = (std::int8_t) std::clamp (v, spec->lo, spec->hi);
    }
    else if (! spec->perProgram)
        writeByte (sharedValues, (size_t) (id - 39), *spec, v);
    else if (! programs.empty())
        writeByte (program().values, (size_t) (id - 39), *spec, v);
}

std::string SequencerSettings::programName (int index) const
{
    if (index < 0 || index >= (int) programs.size())
        return {};
    const auto& name = programs[(size_t) index].name;
    return std::string (name.data(), std::find (name.begin(), name.end(), '\0'));
}

void SequencerSettings::setProgramName (int index, const std::string& text)
{
    if (index >= 0 && index < (int) programs.size())
        setName (programs[(size_t) index].name, text);
}

void SequencerSettings::rotate (int n)
{
    if (programs.empty())
        return;
    const int count = std::clamp (value (40), 1, 64);
    for (auto& lane : program().lanes)
    {
        auto copy = lane;
        for (int s = 0; s < count; ++s)
            lane[(size_t) (((s + n) % count + count) % count)] = copy[(size_t) s];
    }
}

std::optional<SequencerSettings> decodeSequencer (const std::vector<std::uint8_t>& payload)
{
    if (payload.size() < 16 || Reader { payload.data(), payload.size() }.le (0, 4) != 2)
        return std::nullopt;
    auto s = SequencerSettings::bare();
    s.extra2.clear();
    size_t pos = 4;
    bool bankRead = false;
    while (payload.size() - pos >= 12)
    {
        const Reader r { payload.data() + pos, payload.size() - pos };
        const auto id = (std::uint32_t) r.le (0, 4);
        const auto n = r.le (4, 8);
        if (n > payload.size() - pos - 12)
            return std::nullopt;
        const auto* data = payload.data() + pos + 12;
        if (id == 1)
        {
            if (! readBank (data, (size_t) n, s))
                return std::nullopt;
            bankRead = true;
        }
        else if (id == 2)
            s.extra2.assign (data, data + n);
        else if (id == 3)
            s.extra3.assign (data, data + n);
        pos += 12 + (size_t) n;
    }
    if (! bankRead || s.programs.empty() || s.fixedValues.size() < 20)
        return std::nullopt;
    return s;
}

std::vector<std::uint8_t> encodeSequencer (const SequencerSettings& s)
{
    std::vector<std::uint8_t> bank;
    putSub (bank, "fixp", s.fixedValues.data(), s.fixedValues.size());
    putSub (bank, "fpgp", s.sharedValues.data(), s.sharedValues.size());
    for (const auto& c : s.chains)
    {
        putSub (bank, "chnp", c.params.data(), c.params.size());
        putSub (bank, "chns", c.sequence.data(), 8);
        putSub (bank, "chnn", c.name.data(), 48);
    }
    for (const auto& p : s.programs)
    {
        std::vector<std::uint8_t> prog;
        putSub (prog, "prgp", p.values.data(), p.values.size());
        putSub (prog, "pgnm", p.name.data(), 48);
        for (int lane = 0; lane < 6; ++lane)
        {
            const char tag[5] = { 's', 't', 'p', (char) ('0' + lane), 0 };
            putSub (prog, tag, p.lanes[(size_t) lane].data(), 64);
        }
        for (const auto& extra : p.extras)
            prog.insert (prog.end(), extra.begin(), extra.end());
        putSub (bank, "prog", prog.data(), prog.size());
    }
    for (const auto& extra : s.bankExtras)
        bank.insert (bank.end(), extra.begin(), extra.end());

    std::vector<std::uint8_t> out;
    putLe (out, (std::uint32_t) s.version, 4);
    putLe (out, 1, 4);
    putLe (out, 12 + bank.size(), 8);
    putLe (out, s.bankVersion, 4);
    out.insert (out.end(), { 'b', 'b', 'n', 'k' });
    putLe (out, bank.size(), 4);
    out.insert (out.end(), bank.begin(), bank.end());
    for (const auto& [id, extra] : { std::pair<int, const std::vector<std::uint8_t>*> { 2, &s.extra2 }, { 3, &s.extra3 } })
        if (! extra->empty())
        {
            putLe (out, (std::uint32_t) id, 4);
            putLe (out, extra->size(), 8);
            out.insert (out.end(), extra->begin(), extra->end());
        }
    return out;
}
} // namespace kelv::nfx
