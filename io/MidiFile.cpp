#include "io/MidiFile.h"

#include "io/PlaylistNotes.h"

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

    /** Rounds a tick time to the nearest integer, halves away from zero, kept inside 64 bits. */
    std::int64_t toTicks (double t) noexcept
    {
        if (! std::isfinite (t))
            return 0;
        constexpr double limit = 9.0e18;
        return (std::int64_t) std::round (std::clamp (t, -limit, limit));
    }

    /** Bytes to a UTF-8 text; invalid sequences become '?'. */
    std::string validUtf8 (const juce::uint8* data, int size)
    {
        std::string out;
        int i = 0;
        while (i < size)
        {
            const auto c = data[i];
            int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
            bool ok = extra >= 0 && i + extra < size;
            for (int k = 1; ok && k <= extra; ++k)
                ok = (data[i + k] & 0xc0) == 0x80;
            if (ok && c != 0)
            {
                out.append (reinterpret_cast<const char*> (data + i), (size_t) extra + 1);
                i += extra + 1;
            }
            else
            {
                if (c != 0)
                    out += '?';
                ++i;
            }
        }
        return out;
    }

    /** The payload of a meta event, its size checked against the message. */
    bool metaPayload (const juce::MidiMessage& m, const juce::uint8*& data, int& length)
    {
        if (! m.isMetaEvent() || m.getRawDataSize() < 3)
            return false;
        length = m.getMetaEventLength();
        data = m.getMetaEventData();
        const auto* end = m.getRawData() + m.getRawDataSize();
        return length >= 0 && data >= m.getRawData() && data + length <= end;
    }

    std::string trackNameOf (const juce::MidiMessage& m)
    {
        const juce::uint8* data = nullptr;
        int length = 0;
        if (! metaPayload (m, data, length))
            return {};
        return validUtf8 (data, length);
    }

    /** Shared time and tempo bookkeeping of both readers. */
    struct TimeBase
    {
        short division = 96;
        double bpm = 120.0;
        std::int32_t numerator = 0;
        std::int32_t denominator = 4;

        std::int64_t ticksOf (double timeStamp) const noexcept
        {
            if (division > 0)
                return toTicks (timeStamp * songTicksPerBeat / (double) division);
            return toTicks (timeStamp * bpm / 60.0 * songTicksPerBeat);
        }

        /** Applies the tempo and time-signature rules; true when the event was one of those. */
        bool takeTempoOrSignature (const juce::MidiMessage& m, bool wantSignature)
        {
            if (m.isTempoMetaEvent())
            {
                const juce::uint8* data = nullptr;
                int length = 0;
                if (bpm == 120.0 && metaPayload (m, data, length) && length >= 3)
                {
                    const auto micros = ((unsigned) data[0] << 16) | ((unsigned) data[1] << 8) | data[2];
                    const double seconds = micros / 1000000.0;
                    if (seconds > 0.0)
                        bpm = std::clamp (60.0 / seconds, 20.0, 999.0);
                }
                return true;
            }
            if (wantSignature && m.isTimeSignatureMetaEvent())
            {
                const juce::uint8* data = nullptr;
                int length = 0;
                if (numerator == 0 && metaPayload (m, data, length) && length >= 2)
                {
                    const int n = data[0];
                    const int power = data[1];
                    if (n > 0 && power < 31)
                    {
                        numerator = n;
                        denominator = 1 << power;
                    }
                }
                return true;
            }
            return false;
        }
    };

    bool readMidi (juce::InputStream& stream, juce::MidiFile& file, TimeBase& time)
    {
        if (! file.readFrom (stream, true))
            return false;
        time.division = file.getTimeFormat();
        if (time.division <= 0)
            file.convertTimestampTicksToSeconds();
        return true;
    }
} // namespace

std::optional<ParsedNotes> parseNotes (const juce::File& fileToRead, juce::String& error)
{
    juce::FileInputStream stream (fileToRead);
    juce::MidiFile file;
    TimeBase time;
    if (! stream.openedOk() || ! readMidi (stream, file, time))
    {
        error = "not a valid MIDI file";
        return std::nullopt;
    }

    ParsedNotes result;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence sequence (*file.getTrack (t));
        sequence.updateMatchedPairs();

        std::string name;
        std::vector<Note> notes;
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto* holder = sequence.getEventPointer (i);
            const auto& m = holder->message;
            if (time.takeTempoOrSignature (m, false))
                continue;
            if (m.isTrackNameEvent())
            {
                if (name.empty())
                    name = trackNameOf (m);
                continue;
            }
            if (! m.isNoteOn())
                continue;

            const auto start = time.ticksOf (m.getTimeStamp());
            auto end = start + 240;
            if (holder->noteOffObject != nullptr)
                end = time.ticksOf (holder->noteOffObject->message.getTimeStamp());

            Note n;
            n.position = start;
            const auto length = end - start;
            n.length = length < 2 ? 1 : length;
            n.channel = 0;
            n.key = m.getNoteNumber();
            n.velocity = m.getFloatVelocity();
            n.pan = 0.0f;
            n.finePitch = 0.0f;
            n.muted = n.slide = n.porta = false;
            n.releaseVelocity = 0.5f;
            n.modX = n.modY = 0.5f;
            n.colourGroup = std::clamp (m.getChannel() - 1, 0, 15);
            n.noteTag = 0;
            notes.push_back (n);
        }

        if (! notes.empty())
        {
            result.tracks.push_back (std::move (notes));
            result.names.push_back (std::move (name));
        }
    }
    result.bpm = time.bpm;

    if (result.tracks.empty())
    {
        error = "the file has no notes";
        return std::nullopt;
    }
    return result;
}

std::optional<ParsedMidi> parseStream (juce::InputStream& stream, bool opened, juce::String& error)
{
    juce::MidiFile file;
    TimeBase time;
    if (! opened || ! readMidi (stream, file, time))
    {
        error = "not a valid MIDI file";
        return std::nullopt;
    }

    ParsedMidi result;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& sequence = *file.getTrack (t);
        std::string name;
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& m = sequence.getEventPointer (i)->message;
            if (time.takeTempoOrSignature (m, true))
                continue;
            if (m.isTrackNameEvent())
            {
                if (name.empty())
                    name = trackNameOf (m);
                continue;
            }
            const auto* raw = m.getRawData();
            const int size = m.getRawDataSize();
            if (size < 2)
                continue;
            const auto kind = raw[0] & 0xf0;
            if (kind != 0x80 && kind != 0x90 && kind != 0xb0 && kind != 0xc0 && kind != 0xe0)
                continue;

            MidiEvent e;
            e.track = t;
            e.tick = time.ticksOf (m.getTimeStamp());
            e.status = raw[0];
            e.data1 = raw[1];
            e.data2 = size >= 3 ? raw[2] : 0;
            result.events.push_back (e);
        }
        result.trackNames.push_back (std::move (name));
    }
    result.bpm = time.bpm;
    result.numerator = time.numerator;
    result.denominator = time.denominator;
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

    file.deleteFile();
    juce::FileOutputStream out (file, 16384);
    if (out.openedOk() && midi.writeTo (out, 1))
    {
        out.flush();
        if (out.getStatus().wasOk())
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
