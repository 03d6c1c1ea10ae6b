#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The MIDI clipboard: the bytes of a Standard MIDI File held under the clipboard format
// "Standard MIDI File". This desktop's clipboard carries text only, so the format lives in the
// program: one store per process, shared by every editor that copies or pastes MIDI.
namespace kelv
{
/** The clipboard format name the MIDI bytes are kept under. */
inline constexpr const char* midiClipboardFormat = "Standard MIDI File";

/** Whether the clipboard holds data of the MIDI format. */
bool clipboardHasMidi();

/** Empties the clipboard and places the bytes under the MIDI format; false for empty bytes. */
bool copyMidiToClipboard (const juce::MemoryBlock& bytes);

/** The bytes held under the MIDI format; nothing when absent. */
std::optional<juce::MemoryBlock> midiFromClipboard();

/** Empties the MIDI clipboard. */
void clearMidiClipboard();
} // namespace kelv
