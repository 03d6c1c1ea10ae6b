#pragma once

#include "model/edit/MidiImportMerge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kelv
{
/** Sixteen MIDI channel cells in two rows: click toggles one, right-click keeps only that one
    (or brings all back). */
class MidiChannelFilter final : public juce::Component, public juce::SettableTooltipClient
{
public:
    MidiChannelFilter();
    ~MidiChannelFilter() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    std::uint16_t mask = 0xffff; // bit n: MIDI channel n + 1
};

/** The options offered before the first import (one channel per track, time signatures and
    mixer tracks on; all tracks, all channels, no controller). */
midiimport::Options firstMidiImportOptions();

/** Asks what to import from a parsed MIDI file; onAccept gets the edited options on "Accept". */
void showMidiImportDialog (const juce::String& message, const midiimport::ParsedMidi& parsed,
                           const midiimport::Options& options, bool intoPattern,
                           std::function<void (const midiimport::Options&)> onAccept);

/** The dialog for a small sample file, in the new-channels mode (screenshots and tests). */
std::unique_ptr<juce::AlertWindow> makeMidiImportWindow();
std::unique_ptr<juce::AlertWindow> makeMidiImportWindow (const juce::String& message, const midiimport::ParsedMidi& parsed,
                                                         const midiimport::Options& options, bool intoPattern);

/** The options the window's controls describe, based on the caller's options. */
midiimport::Options midiImportOptionsOf (juce::AlertWindow& window);
} // namespace kelv
