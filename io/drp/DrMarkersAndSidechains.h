#pragma once

#include "io/drp/DrpProject.h"
#include "model/Marker.h"

#include <cstdint>
#include <map>
#include <vector>

namespace kelv
{
/** A DR arrangement or pattern marker as a song marker: its tick at 960 a beat, its name without
    surrounding spaces, its action, or for a time-signature marker (DR action 8) its signature. */
Marker markerFromDr (std::int64_t ppq, const drp::TimeMarker& marker);

/** The inserts routing into each insert, gathered from the DR inserts' routes. */
using DrSidechainSources = std::map<std::int32_t, std::vector<std::int32_t>>;
DrSidechainSources drSidechainSources (const std::vector<drp::Insert>& inserts);

/** The insert that DR's sidechain input k of an insert names: 1 is the lowest-numbered insert
    routing into it, 2 the next one, and so on; -1 for k below 1, past the list or at or beyond
    insertCount. */
int drSidechainSource (const DrSidechainSources& sources, int insertCount, int insert, int k);
} // namespace kelv
