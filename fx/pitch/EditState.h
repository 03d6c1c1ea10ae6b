#pragma once

#include "fx/pitch/EditModel.h"
#include "fx/pitch/TimeWarp.h"

#include <cstdint>
#include <optional>
#include <vector>

// The state bytes of a pitch-edit or time-warp slot: the program's own "KVTO" and "KVZZ" chunks,
// with an imported DO Rodive state as the fallback.
namespace kelv::tonovofx
{
std::vector<std::uint8_t> encodeEditState (const EditModel& model);
std::optional<EditModel> decodeEditState (const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> encodeWarpState (const WarpModel& model);
std::optional<WarpModel> decodeWarpState (const std::vector<std::uint8_t>& bytes);

/** The slot's pitch edit: its own chunk, else the first track of a DR state unless that is a warp. */
std::optional<EditModel> loadEditModel (const std::vector<std::uint8_t>& bytes);
/** The slot's warp: its own chunk, else the first timeline-warp track of a DR state. */
std::optional<WarpModel> loadWarpModel (const std::vector<std::uint8_t>& bytes);
/** Warp markers from the note places of a DR timeline-warp track. */
std::optional<WarpModel> warpFromTrack (const EditModel& track);
} // namespace kelv::tonovofx
