#pragma once

namespace kelv::midiout
{
/** The General MIDI Level 1 name of program 1..128; empty outside. */
const char* programName (int program) noexcept;
} // namespace kelv::midiout
