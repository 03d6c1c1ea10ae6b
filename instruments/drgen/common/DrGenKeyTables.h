#pragma once

#include <array>

namespace kelv::drgen
{
using KeyTable = std::array<float, 128>;

/** Fills three per-key tables (gain left, gain right, pitch): each active key computes its own
    values; an inactive key takes those of the nearest active key below it, keys below the lowest
    active key take that key's, and with no active key every value is 0. Real-time safe. */
template <typename IsActive, typename Compute>
void fillKeyTables (KeyTable& left, KeyTable& right, KeyTable& pitch, IsActive&& isActive, Compute&& compute) noexcept
{
    int lowest = -1;
    for (int k = 0; k < 128; ++k)
    {
        const auto i = (size_t) k;
        if (isActive (k))
        {
            compute (k, left[i], right[i], pitch[i]);
            if (lowest < 0)
                for (size_t below = 0; below < i; ++below)
                {
                    left[below] = left[i];
                    right[below] = right[i];
                    pitch[below] = pitch[i];
                }
            lowest = k;
        }
        else if (lowest >= 0)
        {
            left[i] = left[(size_t) lowest];
            right[i] = right[(size_t) lowest];
            pitch[i] = pitch[(size_t) lowest];
        }
        else
            left[i] = right[i] = pitch[i] = 0.0f;
    }
}
} // namespace kelv::drgen
