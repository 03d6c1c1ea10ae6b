#pragma once

#include "model/Song.h"

namespace kelv::mixerops
{
/** How a route command connects a source insert to a target. */
enum class RouteKind : int
{
    Route = 0,         // add a route at level 1.0 (the master route for target 0)
    RouteOnly = 1,     // drop every other route of the source first
    Sidechain = 2,     // a silent send that feeds the target's side-chain effects
    SidechainOnly = 3  // drop every other route of the source first
};
} // namespace kelv::mixerops
