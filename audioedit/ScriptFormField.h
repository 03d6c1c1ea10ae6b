#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** One control of a script's dialog. */
struct ScriptFormField
{
    std::int32_t kind = 0; // 0 value 0..1, 1 knob, 2 integer knob, 3 choice list, 4 check box, 5 text, 6 surface entry
    std::string name;      // "Group: Name" inside a group
    std::string hint;
    double value = 0.0; // the number, the choice index, or 0/1
    double minimum = 0.0, maximum = 0.0;
    std::vector<std::string> options;
    std::string text; // the value of a text field
};
} // namespace kelv
