#pragma once

#include "io/drp/DrpImport.h"
#include "model/EffectSlot.h"

#include <string>

namespace kelv
{
/** After a DR effect slot was converted: counts a note in the report's approximated effects when
    the slot did not become the emulation its DR name calls for. drName is the name exactly as the
    project stores it. Nothing is recorded without a report. */
void noteDrEffectApproximation (DrpImportReport* report, const std::string& drName, const EffectSlot& slot);
} // namespace kelv
