#include "presets/natives/layouts/OptionValues.h"

namespace kelv
{
namespace
{
    std::vector<float> evenlySpaced (int count)
    {
        std::vector<float> values;
        for (int i = 0; i < count; ++i)
            values.push_back ((float) i / (float) (count - 1));
        return values;
    }
} // namespace

const std::vector<float> optionValues2 = evenlySpaced (2);
const std::vector<float> optionValues3 = evenlySpaced (3);
const std::vector<float> optionValues4 = evenlySpaced (4);
const std::vector<float> optionValues7 = evenlySpaced (7);
const std::vector<float> optionValues6 = evenlySpaced (6);
const std::vector<float> optionValues9 = evenlySpaced (9);
} // namespace kelv
