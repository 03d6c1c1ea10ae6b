#include "io/drp/DrMarkersAndSidechains.h"

#include <algorithm>

namespace kelv
{
Marker markerFromDr (std::int64_t ppq, const drp::TimeMarker& dr)
{
    Marker m;
    m.tick = ppq > 0 ? (std::int64_t) dr.position * 960 / ppq : 0;
    const auto first = dr.name.find_first_not_of (' ');
    if (first != std::string::npos)
        m.name = dr.name.substr (first, dr.name.find_last_not_of (' ') - first + 1);
    m.numerator = 0;
    m.denominator = 4;
    m.action = 0;
    if (dr.action == 8)
    {
        if (dr.numerator >= 1 && dr.numerator <= 32 && dr.denominator >= 1 && dr.denominator <= 32)
        {
            m.numerator = dr.numerator;
            m.denominator = dr.denominator;
        }
    }
    else if (dr.action >= 1 && dr.action <= 255)
    {
        m.action = dr.action;
    }
    return m;
}

DrSidechainSources drSidechainSources (const std::vector<drp::Insert>& inserts)
{
    DrSidechainSources sources;
    for (const auto& insert : inserts)
        if (insert.hasRoutes)
            for (const auto target : insert.routes)
                if (target >= 1 && target != insert.index)
                    sources[target].push_back (insert.index);
    return sources;
}

int drSidechainSource (const DrSidechainSources& sources, int insertCount, int insert, int k)
{
    if (k < 1)
        return -1;
    std::vector<std::int32_t> list;
    if (const auto it = sources.find (insert); it != sources.end())
        list = it->second;
    std::sort (list.begin(), list.end());
    list.erase (std::unique (list.begin(), list.end()), list.end());
    list.insert (list.begin(), insert);
    if (k >= (int) list.size() || list[(size_t) k] >= insertCount)
        return -1;
    return list[(size_t) k];
}
} // namespace kelv
