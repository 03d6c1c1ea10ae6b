#include "ui/notetools/MidiClipboard.h"

namespace kelv
{
namespace
{
// Touched only on the message thread.
std::optional<juce::MemoryBlock>& store()
{
    static std::optional<juce::MemoryBlock> bytes;
    return bytes;
}
} // namespace

bool clipboardHasMidi() { return store().has_value(); }

bool copyMidiToClipboard (const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return false;
    store() = bytes;
    return true;
}

std::optional<juce::MemoryBlock> midiFromClipboard() { return store(); }

void clearMidiClipboard() { store().reset(); }
} // namespace kelv
