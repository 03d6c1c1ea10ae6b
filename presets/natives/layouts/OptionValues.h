#pragma once

#include <vector>

namespace kelv
{
/** The normalised value of each option of a control with n options, i / (n - 1) as the nearest
    float: the values the evenly spaced rule gives, for layouts that carry them explicitly. */
extern const std::vector<float> optionValues2;
extern const std::vector<float> optionValues3;
extern const std::vector<float> optionValues4;
extern const std::vector<float> optionValues7;
extern const std::vector<float> optionValues6;
extern const std::vector<float> optionValues9;
} // namespace kelv
