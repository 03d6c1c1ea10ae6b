#pragma once

#include <cstdint>

namespace kelv::rapiddistfx
{
/** The shared transfer table of the table distortion: 8193 signed 16-bit values, full scale 32767,
    entry n the output for an input magnitude of n / 8191. Curve A bends softly, curve B holds
    linear up to a knee and then flattens; the threshold 1..10 (below 1 counts as 1) makes the
    bend stronger. Built once on first use; never fails. */
const std::int16_t* rapidDistTable (bool curveA, int threshold) noexcept;
} // namespace kelv::rapiddistfx
