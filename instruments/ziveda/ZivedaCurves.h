#pragma once

#include "instruments/ziveda/ZivedaPatch.h"

namespace kelv::ziveda
{
/** Replaces out with the runtime form of curve, its values taken relative to level. */
void buildCurveState (CurveState& out, const Curve& curve, double level, bool clampUnit);

/** Fills the patch's 62 articulator states and its list of active articulators. */
void buildArticulatorStates (Patch& patch);

/** Samples each filter's shaper curve into its lookup table when the filter asks for one. */
void buildShaperTables (Patch& patch);
} // namespace kelv::ziveda
