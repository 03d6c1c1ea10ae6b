#include "io/MidiFile.h"

#include "app/platform/Text.h"

#include "io/PlaylistNotes.h"
#include "io/StandardMidiFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace kelv::midiimport
{
namespace
{
    constexpr double songTicksPerBeat = 960.0;
    constexpr int maxFileBytes = 200 * 1024 * 1024;

    /** Rounds a tick time to the nearest integer, halves away from zero, kept inside 64 bits. */
    std::int64_t toTicks (double t) noexcept
    {
        if (! std::isfinite (t))
            return 0;
        constexpr double limit = 9.0e18;
        return (std::int64_t) std::round (std::clamp (t, -limit, limit));
    }

    /** The file, its bytes kept for the payloads of meta events, and the time bookkeeping of
        both readers. */
    struct Reader
    {
        juce::MemoryBlock bytes;
        smf::File file;
        double bpm = 120.0;
        std::int32_t numerator = 0;
        std::int32_t denominator = 4;

        bool open (juce::InputStream& stream)
        {
            if (stream.readIntoMemoryBlock (bytes, maxFileBytes) <= 0)
                return false;
            auto parsed = smf::read (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
            if (! parsed)
                return false;
            file = std::move (*parsed);
            return true;
        }

        const std::uint8_t* payload (const smf::Event& e) const
        {
            return static_cast<const std::uint8_t*> (bytes.getData()) + e.payload;
        }

        std::int64_t ticksOf (std::int64_t fileTick) const noexcept
        {
            if (file.division > 0)
                return toTicks ((double) fileTick * songTicksPerBeat / (double) file.division);
            const double seconds = (double) fileTick * smf::smpteSecondsPerTick (file.division);
            return toTicks (seconds * bpm / 60.0 * songTicksPerBeat);
        }

        /** Applies the tempo and time-signature rules; true when the event was one of those. */
        bool takeTempoOrSignature (const smf::Event& e, bool wantSignature)
        {
            if (e.isMeta (0x51))
            {
                if (bpm == 120.0 && e.length >= 3)
                {
                    const auto* d = payload (e);
                    const auto micros = ((unsigned) d[0] << 16) | ((unsigned) d[1] << 8) | d[2];
                    const double seconds = micros / 1000000.0;
                    if (seconds > 0.0)
                        bpm = std::clamp (60.0 / seconds, 20.0, 999.0);
                }
                return true;
            }
            if (wantSignature && e.isMeta (0x58))
            {
                if (numerator == 0 && e.length >= 2)
                {
                    const auto* d = payload (e);
                    if (d[0] > 0 && d[1] < 31)
                    {
                        numerator = d[0];
                        denominator = 1 << d[1];
                    }
                }
                return true;
            }
            return false;
        }

        std::string textOf (const smf::Event& e) const { return platform::validUtf8 (payload (e), e.length); }
    };
} // namespace

std::optional<ParsedNotes> parseNotes (const juce::File& fileToRead, juce::String& error)
{
    juce::FileInputStream stream (fileToRead);
    Reader reader;
    if (! stream.openedOk() || ! reader.open (stream))
    {
        error = "not a valid MIDI file";
        return std::nullopt;
    }

    ParsedNotes result;
    for (const auto& events : reader.file.tracks)
    {
        // Pair each note-on with the next note-off of its key and channel in file order; another
        // note-on of that key ends it as well. A note-off at the note's own tick counts.
        std::vector<std::int64_t> endTick (events.size(), -1);
        std::vector<std::int32_t> open (16 * 128, -1);
        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto& e = events[i];
            if (! e.isNoteOn() && ! e.isNoteOff())
                continue;
            auto& slot = open[(size_t) ((e.status & 0x0f) * 128 + (e.data1 & 0x7f))];
            if (slot >= 0)
                endTick[(size_t) slot] = e.tick;
            slot = e.isNoteOn() ? (std::int32_t) i : -1;
        }

        std::string name;
        std::vector<Note> notes;
        for (size_t i = 0; i < events.size(); ++i)
        {
            const auto& e = events[i];
            if (reader.takeTempoOrSignature (e, false))
                continue;
            if (e.isMeta (0x03))
            {
                if (name.empty())
                    name = reader.textOf (e);
                continue;
            }
            if (! e.isNoteOn())
                continue;

            const auto start = reader.ticksOf (e.tick);
            const auto end = endTick[i] >= 0 ? reader.ticksOf (endTick[i]) : start + 240;
            Note n;
            n.position = start;
            const auto length = end - start;
            n.length = length < 2 ? 1 : length;
            n.channel = 0;
            n.key = e.data1 & 0x7f;
            n.velocity = (float) (e.data2 & 0x7f) / 127.0f;
            n.pan = 0.0f;
            n.finePitch = 0.0f;
            n.muted = n.slide = n.porta = false;
            n.releaseVelocity = 0.5f;
            n.modX = n.modY = 0.5f;
            n.colourGroup = e.status & 0x0f;
            n.noteTag = 0;
            notes.push_back (n);
        }

        if (! notes.empty())
        {
            result.tracks.push_back (std::move (notes));
            result.names.push_back (std::move (name));
        }
    }
    result.bpm = reader.bpm;

    if (result.tracks.empty())
    {
        error = "the file has no notes";
        return std::nullopt;
    }
    return result;
}

std::optional<ParsedMidi> parseStream (juce::InputStream& stream, bool opened, juce::String& error)
{
    Reader reader;
    if (! opened || ! reader.open (stream))
    {
        error = "not a valid MIDI file";
        return std::nullopt;
    }

    ParsedMidi result;
    for (size_t t = 0; t < reader.file.tracks.size(); ++t)
    {
        // A track's events in time order, note-offs before note-ons of the same time.
        auto events = reader.file.tracks[t];
        std::stable_sort (events.begin(), events.end(), [] (const smf::Event& a, const smf::Event& b)
        {
            if (a.tick != b.tick)
                return a.tick < b.tick;
            return a.isNoteOff() && b.isNoteOn();
        });

        std::string name;
        for (const auto& e : events)
        {
            if (reader.takeTempoOrSignature (e, true))
                continue;
            if (e.isMeta (0x03))
            {
                if (name.empty())
                    name = reader.textOf (e);
                continue;
            }
            if (e.size < 2)
                continue;
            const auto kind = e.status & 0xf0;
            if (kind != 0x80 && kind != 0x90 && kind != 0xb0 && kind != 0xc0 && kind != 0xe0)
                continue;

            MidiEvent m;
            m.track = (std::int32_t) t;
            m.tick = reader.ticksOf (e.tick);
            m.status = e.status;
            m.data1 = e.data1;
            m.data2 = e.size >= 3 ? e.data2 : 0;
            result.events.push_back (m);
        }
        result.trackNames.push_back (std::move (name));
    }
    result.bpm = reader.bpm;
    result.numerator = reader.numerator;
    result.denominator = reader.denominator;
    return result;
}

std::optional<ParsedMidi> parseFile (const juce::File& file, juce::String& error)
{
    juce::FileInputStream stream (file);
    return parseStream (stream, stream.openedOk(), error);
}

std::optional<ParsedMidi> parseMemory (const void* data, size_t size, juce::String& error)
{
    juce::MemoryInputStream stream (data, size, false);
    return parseStream (stream, size != 0 && data != nullptr, error);
}

std::optional<ParsedMidi> parseData (const void* data, size_t size, juce::String& error)
{
    return parseMemory (data, size, error);
}
} // namespace kelv::midiimport

namespace kelv
{
namespace
{
    juce::uint8 velocityByte (float velocity) noexcept
    {
        const float rounded = std::nearbyint (velocity * 127.0f);
        if (! (rounded >= 1.0f))
            return 1; // also NaN
        if (rounded > 126.0f)
            return 127;
        return (juce::uint8) rounded;
    }

    void addNote (juce::MidiMessageSequence& sequence, const Note& note)
    {
        const int channel = std::clamp (note.colourGroup, 0, 15) + 1;
        const int key = std::clamp (note.key, 0, 127);
        const auto start = (double) std::max<std::int64_t> (note.position, 0);
        const auto length = (double) (note.length < 2 ? 1 : note.length);
        sequence.addEvent (juce::MidiMessage::noteOn (channel, key, velocityByte (note.velocity)), start);
        sequence.addEvent (juce::MidiMessage::noteOff (channel, key, (juce::uint8) 0), start + length);
    }

    juce::MidiMessageSequence tempoTrack (double bpm, int beatsPerBar)
    {
        juce::MidiMessageSequence track;
        const double safeBpm = std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
        const auto micros = std::clamp (std::nearbyint (60000000.0 / safeBpm), 1.0, (double) 0xffffff);
        track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) micros), 0.0);
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (std::clamp (beatsPerBar, 1, 255), 4), 0.0);
        return track;
    }

    void finishTrack (juce::MidiMessageSequence& sequence, const std::string& name)
    {
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, juce::String::fromUTF8 (name.data(), (int) name.size())), 0.0);
        sequence.sort();
        sequence.updateMatchedPairs();
    }
} // namespace

std::optional<Song> importMidiFileAsSong (const juce::File& file, juce::String& error)
{
    auto parsed = midiimport::parseNotes (file, error);
    if (! parsed)
        return std::nullopt;

    Song song;
    song.bpm = parsed->bpm;
    song.mixer = makeMixerInserts (16);

    Pattern pattern;
    pattern.name = file.getFileNameWithoutExtension().toStdString();

    for (size_t i = 0; i < parsed->tracks.size(); ++i)
    {
        ChannelDef channel;
        channel.name = parsed->names[i].empty() ? "MIDI " + std::to_string (i + 1) : parsed->names[i];
        channel.instrument = 4;
        channel.volume = 0.6f;
        channel.mixer = song.claimFreeInsert();
        song.channels.push_back (std::move (channel));

        for (auto note : parsed->tracks[i])
        {
            note.channel = (std::int32_t) i;
            pattern.notes.push_back (note);
        }
    }
    pattern.sortNotes();
    song.patterns.push_back (std::move (pattern));
    return song;
}

bool exportPatternAsMidi (const Song& song, int patternIndex, const juce::File& file, juce::String& error)
{
    if (patternIndex < 0 || patternIndex >= (int) song.patterns.size())
    {
        error = "pattern does not exist";
        return false;
    }

    std::map<int, juce::MidiMessageSequence> byChannel;
    for (const auto& note : song.patterns[(size_t) patternIndex].notes)
        addNote (byChannel[note.channel], note);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (tempoTrack (song.bpm, song.beatsPerBar));
    for (auto& [channel, sequence] : byChannel)
    {
        const bool known = channel >= 0 && channel < (int) song.channels.size();
        finishTrack (sequence, known ? song.channels[(size_t) channel].name : std::string ("Channel"));
        midi.addTrack (sequence);
    }

    // Written beside the target and moved over it when complete, so a failed export leaves an
    // existing file as it was.
    if (! file.isDirectory())
    {
        juce::TemporaryFile temp (file);
        bool written = false;
        {
            juce::FileOutputStream out (temp.getFile(), 16384);
            if (out.openedOk() && midi.writeTo (out, 1))
            {
                out.flush();
                written = out.getStatus().wasOk();
            }
        }
        if (written && temp.overwriteTargetFileWithTemporary())
            return true;
    }
    error = "could not write " + file.getFullPathName();
    return false;
}

bool writeMidiForPattern (const Song& song, const juce::File& file, juce::String& error)
{
    Song temporary;
    temporary.bpm = song.bpm;
    temporary.beatsPerBar = song.beatsPerBar;
    temporary.channels = song.channels;
    temporary.patterns.resize (1);
    temporary.patterns[0].notes = collectPlaylistNotes (song);
    return exportPatternAsMidi (temporary, 0, file, error);
}

bool exportSongAsMidi (const Song& song, const juce::File& file, juce::String& error)
{
    return writeMidiForPattern (song, file, error);
}
} // namespace kelv

namespace kelv::midifile
{
juce::MemoryBlock sequenceFromNotes (const Song& song, const std::vector<Note>& notes, const std::string& name)
{
    juce::MidiMessageSequence sequence;
    for (const auto& note : notes)
        if (! note.muted)
            addNote (sequence, note);

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    const double bpm = std::isfinite (song.bpm) ? std::max (song.bpm, 1.0) : 120.0;
    midi.addTrack (tempoTrack (bpm, song.beatsPerBar < 2 ? 1 : song.beatsPerBar));
    finishTrack (sequence, name);
    midi.addTrack (sequence);

    juce::MemoryOutputStream out (256);
    midi.writeTo (out, 1);
    return out.getMemoryBlock();
}
} // namespace kelv::midifile
