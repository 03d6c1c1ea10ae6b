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
    std::vector<MidiEvent> events;       // track after track, each in file order
    double bpm = 120.0;                  // the tempo in force at tick 0, clamped 20..999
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

/** One note found by pairNotes: the index of the event that starts it, and the tick where it
    ends (-1 when nothing ends it). */
struct PairedNote
{
    size_t on = 0;
    std::int64_t end = -1;
};

/** Pairs the note-ons of events in file order with their ends, so that every road into the song
    reads the same notes from one file. A note ends at the next note-off of its track, MIDI channel
    and key, or at the next note-on of that key. A note-off at the tick where a note-on ended the
    note before it belongs to that earlier note (writers put the next note-on before the last
    note-off of the same tick). With zeroVelocityNotes a note-on of velocity 0 starts a note
    instead of ending one. Notes come back in the order they start in the file. */
std::vector<PairedNote> pairNotes (const std::vector<MidiEvent>& events, bool zeroVelocityNotes);

/** The velocity of a note-on's data byte, 0..1; a byte above 127, which some files hold, counts as 127. */
float velocityOf (std::uint8_t dataByte) noexcept;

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

/** The last tick a MIDI file can hold: a delta time has at most 28 bits. */
constexpr std::int64_t lastMidiFileTick = 0x0fffffff;

/** Writes one pattern as a format-1 MIDI file at 960 ticks a quarter, one track per channel.
    Of two notes of one MIDI channel and key that overlap, the earlier ends where the later
    starts. Refuses (nothing written) a pattern with a note ending past lastMidiFileTick. */
bool exportPatternAsMidi (const Song& song, int patternIndex, const juce::File& file, juce::String& error);

/** Writes the notes the song plays (playlist or current pattern) as a MIDI file. */
bool writeMidiForPattern (const Song& song, const juce::File& file, juce::String& error);
/** The same as writeMidiForPattern. */
bool exportSongAsMidi (const Song& song, const juce::File& file, juce::String& error);
} // namespace kelv

namespace kelv::midifile
{
/** The bytes of a MIDI file holding the unmuted notes in one track named `name`. Notes reaching
    past lastMidiFileTick are cut there; when that happens and `warning` is given, it says so. */
juce::MemoryBlock sequenceFromNotes (const Song& song, const std::vector<Note>& notes, const std::string& name,
                                     juce::String* warning = nullptr);
} // namespace kelv::midifile
