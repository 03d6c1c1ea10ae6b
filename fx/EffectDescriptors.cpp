#include "fx/EffectDescriptors.h"

#include "fx/EffectDescriptorTables.h"

#include <array>
#include <deque>
#include <string>
#include <utility>

namespace kelv
{
namespace
{
// Names of the rows the tables write once for a group, kept for the whole process.
struct GeneratedNames
{
    std::deque<std::string> texts;

    const char* add (const char* pattern, const std::string& member)
    {
        std::string text (pattern);
        const auto at = text.find ('#');
        if (at != std::string::npos)
            text.replace (at, 1, member);
        return texts.emplace_back (std::move (text)).c_str();
    }
};

EffectDescriptor build (int kind, GeneratedNames& names)
{
    EffectDescriptor d;
    d.name = descriptortables::displayName (kind);

    const auto table = descriptortables::fixedList (kind);
    for (std::size_t i = 0; i < table.count; ++i)
    {
        const auto& row = table.entries[i];
        if (row.count <= 0)
        {
            d.params.push_back ({ row.name, row.defaultValue });
            continue;
        }
        const auto* group = row.fields != nullptr ? row.fields : table.entries + i + 1;
        for (int member = 0; member < row.count; ++member)
        {
            const std::string text = row.labels != nullptr ? std::string (row.labels[member]) : std::to_string (row.first + member);
            for (int r = 0; r < row.rows; ++r)
            {
                const auto& field = group[r];
                d.params.push_back ({ names.add (field.name, text), field.defaults != nullptr ? field.defaults[member] : field.defaultValue });
            }
        }
        if (row.fields == nullptr)
            i += (std::size_t) row.rows;
    }
    return d;
}

struct AllDescriptors
{
    GeneratedNames names;
    std::array<EffectDescriptor, 116> byKind;

    AllDescriptors()
    {
        for (int k = 0; k <= lastEffectKind; ++k)
            byKind[(size_t) k] = build (k, names);
        byKind[0].params = { { "Low", 0.5f }, { "Mid", 0.5f }, { "Mid freq.", 0.5f }, { "High", 0.5f }, { "Output", 0.5f } };
    }
};
} // namespace

const EffectDescriptor& describeNativeEffect (EffectKind kind) noexcept
{
    // Built once under the thread-safe initialisation of a function-local static.
    static const AllDescriptors all;
    const auto k = static_cast<int> (kind);
    return all.byKind[(k >= 1 && k <= lastEffectKind) ? (size_t) k : 0];
}
} // namespace kelv
