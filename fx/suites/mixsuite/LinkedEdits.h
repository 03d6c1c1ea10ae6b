#pragma once

#include <vector>

// Edits that move other parameters along with the one the user changed; the editor applies the
// whole list (the edit itself first) as one change. Pure functions, any thread.
namespace kelv::mixsuite
{
struct ParamEdit
{
    int index = 0;
    float value = 0.0f;
    bool operator== (const ParamEdit&) const = default;
};

namespace glow
{
    /** "Auto makeup" switched with the measured voicing and law: keeps the heard level. */
    std::vector<ParamEdit> linkedEdits (const float* params, int index, float value);
}
namespace ridge
{
    /** "Input" with "Link I/O" on moves "Output" the other way. */
    std::vector<ParamEdit> kilnLinkedEdits (const float* params, int index, float value);
}
namespace ember
{
    /** "Classic drive" with "Classic auto" on lowers "Classic output" 1.6 dB per unit of drive. */
    std::vector<ParamEdit> linkedEdits (const float* params, int index, float value);
    /** The output value after a drive change from oldDrive to newDrive (all normalised). */
    float classicOutputCompensation (float output, float oldDrive, float newDrive) noexcept;
}
} // namespace kelv::mixsuite
