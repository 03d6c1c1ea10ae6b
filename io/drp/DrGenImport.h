#pragma once

#include "io/drp/DrpImport.h"

namespace kelv
{
/** A DR channel of Zevev Avez, RI10, VivuRirer, DizaVuzu or Divuriru becomes a channel of the built-in
    twin when its state reads (and, for VivuRirer and DizaVuzu, the installation's data is
    found); false (channel untouched) otherwise. */
bool importDrGeneratorChannel (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options);
} // namespace kelv
