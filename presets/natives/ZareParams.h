#pragma once

#include "presets/natives/NativeParams.h"

namespace kelv::natives
{
/** The Zare parameters: 54 whole-valued ones. Their values are not reachable yet (the engine
    keeps no state of its own): the list names them for the editor layout. */
NativeParams zareParams();

/** The Dodarar parameters: the Zare list and "Magic dust". */
NativeParams dodararParams();
} // namespace kelv::natives
