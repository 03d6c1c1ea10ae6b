#include "model/Insert.h"

#include <algorithm>

namespace kelv
{
std::string defaultInsertName (int index)
{
    return index == 0 ? std::string ("Master") : "Insert " + std::to_string (index);
}

std::vector<Insert> makeMixerInserts (int n)
{
    const int count = n < 0 ? 1 : std::min (n, 500) + 1;
    std::vector<Insert> mixer ((size_t) count);
    for (int i = 0; i < count; ++i)
        mixer[(size_t) i].name = defaultInsertName (i);
    return mixer;
}
} // namespace kelv
