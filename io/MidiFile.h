#pragma once

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::midiimport
{
/** One raw channel event of a standard MIDI file, its time already in song ticks (960 a beat). */
struct MidiEvent
{
    std::int32_t track = 0;
    std::int64_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    bool operator== (const MidiEvent&) const = default;
};

/** A standard MIDI file as the event reader sees it. */
struct ParsedMidi
{
    std::vector<std::string> trackNames; // one per track of the file, empty when unnamed
    std::vector<MidiEvent> events;       // track after track, each in its sorted order
    double bpm = 120.0;                  // the first tempo other than 120, clamped 20..999
    std::int32_t numerator = 0;          // 0: the file has no time signature
    std::int32_t denominator = 4;
};

/** Complete notes per track, as the note reader collects them. */
struct ParsedNotes
{
    std::vector<std::vector<Note>> tracks; // only tracks holding notes, in file order
    std::vector<std::string> names;        // one per entry of tracks
    double bpm = 120.0;
};

std::optional<ParsedNotes> parseNotes (const juce::File& file, juce::String& error);

/** Reads the raw events of a MIDI stream; fails ("not a valid MIDI file") when `opened` is
    false or the data is not a standard MIDI file. */
std::optional<ParsedMidi> parseStream (juce::InputStream& stream, bool opened, juce::String& error);
std::optional<ParsedMidi> parseFile (const juce::File& file, juce::String& error);
std::optional<ParsedMidi> parseMemory (const void* data, size_t size, juce::String& error);
/** The same as parseMemory. */
std::optional<ParsedMidi> parseData (const void* data, size_t size, juce::String& error);
} // namespace kelv::midiimport

namespace kelv
{
/** A new song made from a MIDI file: one synth channel per track with notes, one pattern. */
std::optional<Song> importMidiFileAsSong (const juce::File& file, juce::String& error);

/** Writes one pattern as a format-1 MIDI file at 960 ticks a quarter, one track per channel. */
bool exportPatternAsMidi (const Song& song, int patternIndex, const juce::File& file, juce::String& error);

/** Writes the notes the song plays (playlist or current pattern) as a MIDI file. */
bool writeMidiForPattern (const Song& song, const juce::File& file, juce::String& error);
/** The same as writeMidiForPattern. */
bool exportSongAsMidi (const Song& song, const juce::File& file, juce::String& error);
} // namespace kelv

namespace kelv::midifile
{
/** The bytes of a MIDI file holding the unmuted notes in one track named `name`. */
juce::MemoryBlock sequenceFromNotes (const Song& song, const std::vector<Note>& notes, const std::string& name);
} // namespace kelv::midifile
