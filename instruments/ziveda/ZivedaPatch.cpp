#include "instruments/ziveda/ZivedaPatch.h"

#include <cmath>
#include <cstring>

namespace kelv::ziveda
{
namespace
{
int32_t readI32 (const std::vector<uint8_t>& bytes, size_t offset) noexcept
{
    if (offset + 4 > bytes.size())
        return 0;
    uint32_t v = (uint32_t) bytes[offset] | ((uint32_t) bytes[offset + 1] << 8) | ((uint32_t) bytes[offset + 2] << 16)
                 | ((uint32_t) bytes[offset + 3] << 24);
    return (int32_t) v;
}

uint8_t readByte (const std::vector<uint8_t>& bytes, size_t offset) noexcept
{
    return offset < bytes.size() ? bytes[offset] : 0;
}
} // namespace

uint8_t OperatorShape::byteAt (int offset) const noexcept { return readByte (bytes, (size_t) offset); }
int32_t OperatorShape::i32At (int offset) const noexcept { return readI32 (bytes, (size_t) offset); }

float OperatorShape::f32At (int offset) const noexcept
{
    auto bits = (uint32_t) readI32 (bytes, (size_t) offset);
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

int32_t StateFields::param (int index) const noexcept
{
    return index >= 0 && index < 200 ? readI32 (params, (size_t) index * 4) : 0;
}

uint8_t StateFields::extraByte (int index) const noexcept
{
    return index >= 0 ? readByte (extra, (size_t) index) : 0;
}

int32_t StateFields::fmCell (int row, int column) const noexcept
{
    if (row < 0 || row > 8 || column < 0 || column > 8)
        return 0;
    const int cell = 9 * row + column;
    return readByte (params, (size_t) (fmOffOffset + cell)) != 0 ? 0 : param (3 + cell);
}

int32_t StateFields::rmCell (int row, int column) const noexcept
{
    if (row < 0 || row > 8 || column < 0 || column > 5)
        return 0;
    const int cell = 9 * row + column;
    return readByte (params, (size_t) (rmOffOffset + cell)) != 0 ? 0 : param (84 + cell);
}

double levelCurve (double v, double scale) noexcept
{
    const double x = std::abs (v) / scale;
    const double g = x != 1.0 ? (std::pow (11.0, x) - 1.0) / 10.0 : 1.0;
    return v < 0.0 ? -g : g;
}

float matrixGain (int32_t cell) noexcept { return (float) levelCurve (cell, 256.0); }

int Patch::articulatorIndex (int section, int k) noexcept
{
    if (section < 6)
        return section * 6 + k;
    if (section < 9)
        return 36 + (section - 6) * 8 + k;
    return 60 + k;
}
} // namespace kelv::ziveda
