#include "fx/suites/mixsuite/LinkedEdits.h"

#include "fx/suites/mixsuite/Leveler.h"
#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>

namespace kelv::mixsuite
{
namespace glow
{
    std::vector<ParamEdit> linkedEdits (const float* p, int index, float value)
    {
        std::vector<ParamEdit> edits { { index, value } };
        const bool was = p[6] >= 0.5f, now = value >= 0.5f;
        if (index != 6 || was == now || p[7] < 0.5f || p[8] < 0.5f)
            return edits;
        if (now)
            edits.push_back ({ 11, p[0] });
        else
        {
            const double db = gainDialToDb (100.0 * clampUnit (p[1])) + makeupCurveDb (100.0 * clampUnit (p[0])) - makeupCurveDb (100.0 * clampUnit (p[11]));
            edits.push_back ({ 1, (float) (gainDbToDial (db) / 100.0) });
        }
        return edits;
    }
} // namespace glow

namespace ridge
{
    std::vector<ParamEdit> kilnLinkedEdits (const float* p, int index, float value)
    {
        std::vector<ParamEdit> edits { { index, value } };
        if (index == 0 && p[9] >= 0.5f)
            edits.push_back ({ 1, std::clamp (p[1] - (value - p[0]), 0.0f, 1.0f) });
        return edits;
    }
} // namespace ridge

namespace ember
{
    float classicOutputCompensation (float output, float oldDrive, float newDrive) noexcept
    {
        const double o = clampUnit (output), from = clampUnit (oldDrive), to = clampUnit (newDrive);
        return (float) clampUnit ((24.0 * o - 24.0 - 1.6 * (10.0 * to - 10.0 * from) + 24.0) / 24.0);
    }

    std::vector<ParamEdit> linkedEdits (const float* p, int index, float value)
    {
        std::vector<ParamEdit> edits { { index, value } };
        if (index == 74 && p[158] >= 0.5f)
            edits.push_back ({ 82, classicOutputCompensation (p[82], p[74], value) });
        return edits;
    }
} // namespace ember
} // namespace kelv::mixsuite
