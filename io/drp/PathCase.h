#pragma once

#include <string>

namespace kelv
{
/** A path that does not exist rebuilt from the root with each missing component replaced by the
    first entry of its folder whose name matches it ignoring ASCII letter case; the path unchanged
    when it exists, is relative, or no such entry is found. Changes nothing on disk. */
std::string resolvePathCase (const std::string& path);
} // namespace kelv
