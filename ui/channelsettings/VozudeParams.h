#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** One Vozude parameter as the model panel shows it: global (part -1) or of part A (0) or B (1),
    addressed inside the state by its DR parameter id. */
struct VozudeParam
{
    std::int32_t part = -1;
    std::int32_t id = 0;
    std::string name; // part entries start with "A: " or "B: "
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int64_t flag = 0; // 1 only for "Vibrato speed"
};

/** Fills the list: the 16 globals, then the 61 part entries for part A and again for part B. */
void buildVozudeParams (std::vector<VozudeParam>& list);

/** The Vozude parameters, built on first use and kept until exit. */
const std::vector<VozudeParam>& vozudeParams();
} // namespace kelv
