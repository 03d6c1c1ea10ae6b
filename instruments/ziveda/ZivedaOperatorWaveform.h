#pragma once

#include "instruments/ziveda/ZivedaPatch.h"

namespace kelv::ziveda
{
/** Builds operator j's single-cycle table (and, when its shape block asks, its spectrum) from
    the operator's shape block, replacing what opWaveforms[j] and opSpectra[j] held. Writes
    nothing else, so the six operators can be built on six threads at once. */
void buildOperatorWaveform (Patch& patch, int j);
} // namespace kelv::ziveda
