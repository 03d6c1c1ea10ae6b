#pragma once

#include <string>
#include <vector>

namespace kelv::banks
{
/** One parameter of the spectral generator's stored state. */
struct ZareParamRecord
{
    int index = 0;
    std::string name;
    float minimum = 0.0f, maximum = 0.0f;
    bool whole = true;
};

/** The spectral generator's parameters, sorted by index; built once on first use. */
const std::vector<ZareParamRecord>& zareParamTable();
/** The same with the Magic Dust amount (63) of the variant. */
const std::vector<ZareParamRecord>& dodararParamTable();
/** The record of an index by binary search, or null. */
const ZareParamRecord* findZareParam (const std::vector<ZareParamRecord>& table, int index) noexcept;
} // namespace kelv::banks
