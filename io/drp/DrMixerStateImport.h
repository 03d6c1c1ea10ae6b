#pragma once

#include "io/drp/DrpImport.h"
#include "model/Insert.h"

#include <optional>

namespace kelv
{
/** One DR mixer track saved on its own (a ".drst" state) as an insert: its effect chain as the
    DR import converts it, its DR name and colour. Empty for bytes that hold no such track or
    cannot be read; never throws for bad bytes. */
std::optional<Insert> importDrMixerState (drp::Bytes bytes, const DrpImportOptions& options);
} // namespace kelv
