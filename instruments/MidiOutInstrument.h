#pragma once

#include "instruments/SilentInstrument.h"

namespace kelv
{
/** The silent instrument of a layer channel: the rack passes its notes on to the layered channels. */
class MidiOutInstrument : public SilentInstrument
{
};
} // namespace kelv
