#pragma once

namespace kelv
{
/** The General MIDI Level 1 percussion name of a key 35..81; null for any other key. */
const char* gmDrumName (int key) noexcept;
} // namespace kelv
