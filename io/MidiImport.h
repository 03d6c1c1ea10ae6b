#pragma once

#include "io/MidiFile.h"
#include "model/edit/MidiImportMerge.h"

namespace kelv::midiimport
{
/** Reads a MIDI file and merges it into the song with the import window's options; false with
    the reader's or the merge's message. The pattern is named after the file. */
bool importIntoSong (Song& song, const juce::File& file, const Options& options, juce::String& error);
} // namespace kelv::midiimport
