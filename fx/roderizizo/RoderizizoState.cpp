#include "fx/roderizizo/RoderizizoState.h"

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>

namespace kelv::roderizizo
{
namespace
{
using Bytes = std::vector<std::uint8_t>;

bool isHeading (std::int32_t row) noexcept { return row == 0 || row == 20 || row == 27 || row == 38; }

void putU32 (Bytes& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back ((std::uint8_t) (v >> (8 * k)));
}
} // namespace

const std::vector<ImpulseRow>& impulseTable()
{
    static const std::vector<ImpulseRow> rows = []
    {
        struct Entry
        {
            const char* name;
            float gain;
        };
        static const Entry entries[59] = {
            { "-Cabinets Stereo", 0 }, { "Blues", 0.026f },    { "Guitaro", 0.1f },       { "Metal", 0.08f },      { "Muffled", 0.058f },
            { "Wide", 0.086f },        { "Combo 01", 0.15f },  { "Combo 02", 0.136f },    { "Combo 03", 0.128f },  { "Combo 04", 0.1f },
            { "Combo 05", 0.16f },     { "Combo 06", 0.128f }, { "Combo 07", 0.12f },     { "Combo 08", 0.1f },    { "Combo 09", 0.13f },
            { "Combo 10", 0.12f },     { "Combo 11", 0.1f },   { "Combo 12", 0.12f },     { "Combo 13", 0.102f },  { "Combo 14", 0.1f },
            { "-Cabinets Mono", 0 },   { "Closest", 0.158f },  { "Closer", 0.13f },       { "Close", 0.13f },      { "Medium", 0.11f },
            { "Far", 0.096f },         { "Farther", 0.088f },  { "-Ruvovuda Stereo", 0 }, { "Model AB", 0.026f },  { "Model CD", 0.13f },
            { "Model EF", 0.12f },     { "Model GH", 0.2f },   { "Model IJ", 0.07f },     { "Model KL", 0.172f },  { "Model MN", 0.068f },
            { "Model OP", 0.025f },    { "Model QR", 0.056f }, { "Model ST", 0.024f },    { "-Ruvovuda Mono", 0 }, { "Model A", 0.104f },
            { "Model B", 0.12f },      { "Model C", 0.102f },  { "Model D", 0.138f },     { "Model E", 0.12f },    { "Model F", 0.08f },
            { "Model G", 0.12f },      { "Model H", 0.136f },  { "Model I", 0.108f },     { "Model J", 0.148f },   { "Model K", 0.124f },
            { "Model L", 0.14f },      { "Model M", 0.08f },   { "Model N", 0.11f },      { "Model O", 0.056f },   { "Model P", 0.052f },
            { "Model Q", 0.076f },     { "Model R", 0.064f },  { "Model S", 0.092f },     { "Model T", 0.064f },
        };
        std::vector<ImpulseRow> table;
        for (int i = 0; i < 59; ++i)
        {
            std::string file;
            if (!isHeading (i))
                file = std::string (i <= 19 ? "IMP Cabinet Stereo " : (i <= 26 ? "IMP Cabinet Mono " : "IMP Cabinet ")) + entries[i].name
                       + ".wv";
            table.push_back ({ entries[i].name, file, entries[i].gain });
        }
        return table;
    }();
    return rows;
}

RoderizizoState parseDrState (const Bytes& b)
{
    using namespace drbytes;
    RoderizizoState s;
    if (b.size() < 8)
        return s;
    const auto version = i32 (b, 0);
    const auto count = u32 (b, 4);
    if (version < 1 || version > 5 || count > 4)
        return s;
    s.version = version;
    size_t at = 8;
    for (std::uint32_t m = 0; m < count; ++m)
    {
        if (b.size() - at < 4)
            return {};
        ModuleRecord r;
        r.recordVersion = i32 (b, at);
        if (r.recordVersion < 1 || r.recordVersion > 4)
            return {};
        const size_t size = r.recordVersion == 1 ? 223 : (r.recordVersion == 4 ? 231 : 227);
        if (b.size() - at < size)
            return {};
        r.category = std::clamp (i32 (b, at + 4), 0, 3);
        r.distortionType = std::clamp (i32 (b, at + 8), 0, 17);
        r.oversampling = std::clamp (i32 (b, at + 12), 0, 4);
        r.lowCut = b[at + 16] != 0;
        r.off = b[at + 17] != 0;
        r.filterType = std::clamp (i32 (b, at + 18), 0, 21);
        r.filterFlag = b[at + 22] != 0;
        r.impulse = std::clamp (i32 (b, at + 23), 0, 58);
        for (size_t w = 0; w < 49; ++w)
            r.words[w] = i32 (b, at + 27 + 4 * w);
        r.chorusVariant = r.recordVersion == 4 ? i32 (b, at + 227) : 0;
        s.modules.push_back (std::move (r));
        at += size;
    }
    if (at < b.size())
        s.clipper = b[at++] != 0;
    if (version >= 4 && b.size() - at >= 4)
    {
        const auto k = i32 (b, at);
        at += 4;
        for (int i = 0; i < 4 && i < k && b.size() - at >= 4; ++i, at += 4)
            s.slots[(size_t) i] = i32 (b, at);
    }
    s.valid = true;
    return s;
}

RoderizizoState readState (const Bytes& b)
{
    using namespace drbytes;
    if (b.size() < 12 || b[0] != 'K' || b[1] != 'V' || b[2] != 'R' || b[3] != 'D')
        return parseDrState (b);
    const std::uint64_t length = u32 (b, 8);
    if (12 + length > b.size())
        return {};
    auto s = parseDrState (Bytes (b.begin() + 12, b.begin() + 12 + (std::ptrdiff_t) length));
    if (!s.valid || b.size() < length + 16)
        return s;
    const auto count = u32 (b, (size_t) (12 + length));
    std::map<std::int32_t, std::pair<size_t, size_t>> files; // index -> offset, size
    std::uint64_t at = length + 16;
    for (std::uint32_t n = 0; n < count; ++n)
    {
        if (at + 8 > b.size())
            break;
        const auto index = i32 (b, (size_t) at);
        const std::uint64_t size = u32 (b, (size_t) at + 4);
        if (at + 8 + size > b.size())
            break;
        files[index] = { (size_t) at + 8, (size_t) size };
        at += 8 + size;
    }
    for (auto& m : s.modules)
        if (m.category == 3)
            if (const auto f = files.find (m.impulse); f != files.end())
                m.impulseData.assign (b.begin() + (std::ptrdiff_t) f->second.first,
                                      b.begin() + (std::ptrdiff_t) (f->second.first + f->second.second));
    return s;
}

Bytes writeStateChunk (const Bytes& drState, const std::map<std::int32_t, Bytes>& impulseFiles)
{
    Bytes out { 'K', 'V', 'R', 'D' };
    putU32 (out, 1);
    putU32 (out, (std::uint32_t) drState.size());
    out.insert (out.end(), drState.begin(), drState.end());
    putU32 (out, (std::uint32_t) impulseFiles.size());
    for (const auto& [index, file] : impulseFiles) // a map: ascending index
    {
        putU32 (out, (std::uint32_t) index);
        putU32 (out, (std::uint32_t) file.size());
        out.insert (out.end(), file.begin(), file.end());
    }
    return out;
}

std::vector<std::int32_t> usedImpulses (const RoderizizoState& s)
{
    std::vector<std::int32_t> used;
    for (const auto& m : s.modules)
        if (m.category == 3 && !isHeading (m.impulse) && std::find (used.begin(), used.end(), m.impulse) == used.end())
            used.push_back (m.impulse);
    return used;
}

std::string impulsePath (std::int32_t index)
{
    const auto& row = impulseTable()[(size_t) std::clamp (index, 0, 58)];
    return row.fileName.empty() ? std::string() : "Plugins\\Rurodi\\Effects\\Roderizizo\\module\\impulses\\" + row.fileName;
}

std::array<float, 13> stateToParams (const RoderizizoState& s)
{
    std::array<float, 13> p {};
    for (size_t m = 0; m < 4 && m < s.modules.size(); ++m)
        for (size_t k = 0; k < 3; ++k)
            p[3 * m + k] = (float) std::clamp (s.modules[m].words[36 + k] / 10000.0, 0.0, 1.0);
    p[12] = s.clipper ? 1.0f : 0.0f;
    return p;
}

std::string categoryName (const ModuleRecord& r)
{
    static const char* const names[] = { "Distortion", "Filter", "Chorus", "Amp/Cab" };
    return names[std::clamp (r.category, 0, 3)];
}

std::optional<EffectSlot> slotFromDrState (const Bytes& drState, const DrFileReader& reader)
{
    const auto s = parseDrState (drState);
    if (!s.valid)
        return std::nullopt;
    std::map<std::int32_t, Bytes> files;
    if (reader)
        for (const auto index : usedImpulses (s))
            if (auto file = reader (impulsePath (index)); !file.empty())
                files[index] = std::move (file);
    auto slot = initEffectSlot (EffectKind::roderizizo);
    slot.state = writeStateChunk (drState, files);
    const auto params = stateToParams (s);
    std::copy (params.begin(), params.end(), slot.params.begin());
    return slot;
}
} // namespace kelv::roderizizo
