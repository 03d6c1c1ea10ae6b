#pragma once

#include <functional>
#include <string>

namespace kelv::safety
{
/** The next version name of a project: a base ending in "_" and 1 to 9 digits (not at its
    start) counts on from that number, any other base from 1; the first stem + "_" + n that
    `exists` does not report is the answer ("Song" gives "Song_2", "Beat_09" gives "Beat_10"). */
std::string nextVersionName (const std::string& base, const std::function<bool (const std::string&)>& exists);
} // namespace kelv::safety
