#include "fx/pitch/EditModel.h"

#include <algorithm>
#include <cmath>

namespace kelv::tonovofx
{
namespace
{
bool off (double value, double neutral) noexcept { return ! (std::abs (value - neutral) <= 1e-6); }
} // namespace

bool noteIsEdited (const Note& n, double formantFactor) noexcept
{
    return off (n.pitchOffset, 0.0) || off (n.drift, 1.0) || off (n.stretch, 1.0) || n.start != n.origStart || off (n.volume, 1.0)
           || off (n.formant * formantFactor, 1.0) || ! n.on || n.vibratoPeriod > 0.0 || off (n.tremolo, 0.0) || off (n.fadeInGain, 1.0)
           || off (n.fadeOutGain, 1.0) || off (n.rampIn, 0.0) || off (n.rampOut, 0.0);
}

bool anyModelEdited (const std::vector<EditModel>& models) noexcept
{
    return std::any_of (models.begin(), models.end(), [] (const EditModel& m) { return m.edited; });
}
} // namespace kelv::tonovofx
