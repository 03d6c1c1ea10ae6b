#pragma once

#include "model/PatcherDoc.h"

namespace kelv::test
{
/** A patcher wire of a kind (0 audio, 1 MIDI, 2 control) between two pins. */
inline PatchWire patchWire (int kind, int from, int fromPin, int to, int toPin, float gain = 1.0f)
{
    PatchWire w;
    w.kind = (std::uint8_t) kind;
    w.from = from;
    w.fromPin = fromPin;
    w.to = to;
    w.toPin = toPin;
    w.gain = gain;
    return w;
}
} // namespace kelv::test
