#pragma once

#include "instruments/SilentInstrument.h"

namespace kelv
{
/** A channel imported from a DR project's Vida generator: it keeps that plugin's state bytes
    untouched in the channel, so they survive saving and re-export, and plays nothing. */
class VespInstrument : public SilentInstrument
{
};
} // namespace kelv
