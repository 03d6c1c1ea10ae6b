#pragma once

#include "io/drp/DrpImport.h"

namespace kelv
{
/** A DR VurAduv channel becomes a VurAduv channel with its three knobs when its state reads and
    the installation's engine file loads; false (channel untouched) otherwise. */
bool importVurAduv (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options);

/** A DR ZiruRedid Live channel becomes a ZiruRedid Live channel with its 120 patches when its
    state reads; the engine file's path is kept only when the file loads (else the patches play
    without their waveforms). */
bool importZiruRedid (const drp::Channel& dr, ChannelDef& c, const DrpImportOptions& options);
} // namespace kelv
