#include "io/MidiFile.h"

#include "app/platform/Utf8Text.h"

#include "io/PlaylistNotes.h"
#include "io/StandardMidiFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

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

    /** A text of the file as UTF-8: bytes that are not UTF-8 are Latin-1, as older writers
        stored names. Zero bytes are dropped. */
    std::string textFromBytes (const std::uint8_t* data, size_t size)
    {
        const bool utf8 = isValidUtf8 (std::string_view ((const char*) data, size));
        std::string out;
        for (size_t i = 0; i < size; ++i)
        {
            const auto c = data[i];
            if (c == 0)
                continue;
            if (utf8 || c < 0x80)
            {
                out += (char) c;
            }
            else
            {
                out += (char) (0xc0 | (c >> 6));
                out += (char) (0x80 | (c & 0x3f));
            }
        }
        return out;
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
            bpm = tempoAtStart();
            return true;
        }

        const std::uint8_t* payload (const smf::Event& e) const
        {
            return static_cast<const std::uint8_t*> (bytes.getData()) + e.payload;
        }

        /** The tempo in force at tick 0. A 120 there, often written before the real one, gives
            way to another tempo event at tick 0; tempo changes later in the file are not
            applied. */
        double tempoAtStart() const
        {
            double found = 120.0;
            for (const auto& events : file.tracks)
            {
                for (const auto& e : events)
                {
                    if (e.tick > 0)
                        break;
                    if (found != 120.0 || ! e.isMeta (0x51) || e.length < 3)
                        continue;
                    const auto* d = payload (e);
                    const auto micros = ((unsigned) d[0] << 16) | ((unsigned) d[1] << 8) | d[2];
                    if (micros > 0)
                        found = std::clamp (60.0 / (micros / 1000000.0), 20.0, 999.0);
                }
            }
            return found;
        }

        std::int64_t ticksOf (std::int64_t fileTick) const noexcept
        {
            if (file.division > 0)
                return toTicks ((double) fileTick * songTicksPerBeat / (double) file.division);
            const double seconds = (double) fileTick * smf::smpteSecondsPerTick (file.division);
            return toTicks (seconds * bpm / 60.0 * songTicksPerBeat);
        }

        /** Keeps the first time signature. */
        void takeSignature (const smf::Event& e)
        {
            if (e.isMeta (0x58) && numerator == 0 && e.length >= 2)
            {
                const auto* d = payload (e);
                if (d[0] > 0 && d[1] < 31)
                {
                    numerator = d[0];
                    denominator = 1 << d[1];
                }
            }
        }

        std::string textOf (const smf::Event& e) const { return textFromBytes (payload (e), e.length); }

        /** The channel events of one track that the readers keep, in file order, in song ticks. */
        std::vector<MidiEvent> channelEvents (size_t track) const
        {
            std::vector<MidiEvent> out;
            for (const auto& e : file.tracks[track])
            {
                const auto kind = e.status & 0xf0;
                if (e.size < 2 || (kind != 0x80 && kind != 0x90 && kind != 0xb0 && kind != 0xc0 && kind != 0xe0))
                    continue;
                out.push_back ({ (std::int32_t) track, ticksOf (e.tick), e.status, e.data1, e.size >= 3 ? e.data2 : (std::uint8_t) 0 });
            }
            return out;
        }

        /** The first track name of a track. */
        std::string nameOf (size_t track) const
        {
            for (const auto& e : file.tracks[track])
                if (e.isMeta (0x03))
                    if (auto name = textOf (e); ! name.empty())
                        return name;
            return {};
        }
    };
} // namespace

std::vector<PairedNote> pairNotes (const std::vector<MidiEvent>& events, bool zeroVelocityNotes)
{
    struct Open
    {
        size_t note;
        std::int64_t endedAnotherAt; // the tick where this note's note-on ended the one before, else -1
    };
    std::unordered_map<std::int64_t, Open> open; // by track, MIDI channel and key
    std::vector<PairedNote> notes;

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        const auto kind = e.status & 0xf0;
        if (kind != 0x80 && kind != 0x90)
            continue;

        const auto voice = ((std::int64_t) e.track << 11) | ((e.status & 0x0f) << 7) | (e.data1 & 0x7f);
        const auto found = open.find (voice);
        if (kind == 0x80 || (e.data2 == 0 && ! zeroVelocityNotes))
        {
            if (found == open.end())
                continue;
            if (found->second.endedAnotherAt == e.tick)
            {
                found->second.endedAnotherAt = -1; // the note-off of the note already ended here
                continue;
            }
            notes[found->second.note].end = e.tick;
            open.erase (found);
            continue;
        }

        std::int64_t endedAnotherAt = -1;
        if (found != open.end())
        {
            notes[found->second.note].end = e.tick;
            endedAnotherAt = e.tick;
        }
        open[voice] = { notes.size(), endedAnotherAt };
        notes.push_back ({ i, -1 });
    }
    return notes;
}

float velocityOf (std::uint8_t dataByte) noexcept
{
    return (float) std::min<std::uint8_t> (dataByte, 127) / 127.0f;
}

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
    for (size_t t = 0; t < reader.file.tracks.size(); ++t)
    {
        const auto events = reader.channelEvents (t);
        std::vector<Note> notes;
        for (const auto& paired : pairNotes (events, false))
        {
            const auto& e = events[paired.on];
            Note n;
            n.position = e.tick;
            const auto length = paired.end >= 0 ? paired.end - e.tick : 240;
            n.length = length < 2 ? 1 : length;
            n.channel = 0;
            n.key = e.data1 & 0x7f;
            n.velocity = velocityOf (e.data2);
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
            result.names.push_back (reader.nameOf (t));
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
        // File order is time order; at equal ticks it is the order the notes pair in.
        for (const auto& e : reader.file.tracks[t])
            reader.takeSignature (e);
        const auto events = reader.channelEvents (t);
        result.events.insert (result.events.end(), events.begin(), events.end());
        result.trackNames.push_back (reader.nameOf (t));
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

    /** Where a note starts and ends in the file, before overlaps are resolved: a length below
        2 counts as 1, a negative position as 0. The end may lie past lastMidiFileTick. */
    std::pair<std::int64_t, std::int64_t> fileSpan (const Note& note) noexcept
    {
        const auto start = std::max<std::int64_t> (note.position, 0);
        const auto length = note.length < 2 ? 1 : note.length;
        const auto end = length > std::numeric_limits<std::int64_t>::max() - start ? std::numeric_limits<std::int64_t>::max()
                                                                                   : start + length;
        return { start, end };
    }

    /** The note events of one track as they are written, and its name at tick 0 after any note
        starting there. Of two notes of one MIDI channel and key that overlap, the earlier ends
        where the later starts, and at one tick note-offs come before note-ons, so that a reader
        pairs every note-off with its own note. Ticks past lastMidiFileTick are cut there.
        Sorting keeps this n log n however many notes overlap. */
    juce::MidiMessageSequence noteTrack (const std::vector<Note>& notes, const std::string& name)
    {
        struct Span
        {
            std::int64_t start, end;
            int channel, key;
        };
        std::vector<Span> spans;
        spans.reserve (notes.size());
        for (const auto& note : notes)
        {
            const auto [start, end] = fileSpan (note);
            spans.push_back ({ std::min (start, lastMidiFileTick), std::min (end, lastMidiFileTick),
                               std::clamp (note.colourGroup, 0, 15) + 1, std::clamp (note.key, 0, 127) });
        }

        std::vector<size_t> byVoice (spans.size());
        for (size_t i = 0; i < byVoice.size(); ++i)
            byVoice[i] = i;
        std::sort (byVoice.begin(), byVoice.end(), [&] (size_t a, size_t b)
        {
            const auto& x = spans[a];
            const auto& y = spans[b];
            return std::tie (x.channel, x.key, x.start, a) < std::tie (y.channel, y.key, y.start, b);
        });
        for (size_t i = 0; i + 1 < byVoice.size(); ++i)
        {
            auto& note = spans[byVoice[i]];
            const auto& next = spans[byVoice[i + 1]];
            if (next.channel == note.channel && next.key == note.key)
                note.end = std::min (note.end, next.start);
        }

        // At one tick: the note-offs of notes that began earlier, then each note starting there
        // with, when it was cut to nothing, its own note-off right after it.
        struct Event
        {
            std::int64_t tick;
            int phase;
            size_t note;
            bool off;
        };
        std::vector<Event> events;
        events.reserve (spans.size() * 2);
        for (size_t i = 0; i < spans.size(); ++i)
        {
            events.push_back ({ spans[i].start, 1, i, false });
            events.push_back ({ spans[i].end, spans[i].end > spans[i].start ? 0 : 1, i, true });
        }
        std::sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
        { return std::tie (a.tick, a.phase, a.note, a.off) < std::tie (b.tick, b.phase, b.note, b.off); });

        juce::MidiMessageSequence sequence;
        for (const auto& e : events)
        {
            const auto& span = spans[e.note];
            sequence.addEvent (e.off ? juce::MidiMessage::noteOff (span.channel, span.key, (juce::uint8) 0)
                                     : juce::MidiMessage::noteOn (span.channel, span.key, velocityByte (notes[e.note].velocity)),
                               (double) e.tick);
        }
        sequence.addEvent (juce::MidiMessage::textMetaEvent (3, juce::String::fromUTF8 (name.data(), (int) name.size())), 0.0);
        return sequence;
    }

    juce::String tooFarMessage (const Note& note)
    {
        return "the note at tick " + juce::String (note.position) + " ends past tick " + juce::String (lastMidiFileTick)
               + ", the last a MIDI file can hold";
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

    std::map<int, std::vector<Note>> byChannel;
    for (const auto& note : song.patterns[(size_t) patternIndex].notes)
    {
        if (fileSpan (note).second > lastMidiFileTick)
        {
            error = tooFarMessage (note);
            return false;
        }
        byChannel[note.channel].push_back (note);
    }

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (tempoTrack (song.bpm, song.beatsPerBar));
    for (const auto& [channel, notes] : byChannel)
    {
        const bool known = channel >= 0 && channel < (int) song.channels.size();
        midi.addTrack (noteTrack (notes, known ? song.channels[(size_t) channel].name : std::string ("Channel")));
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
juce::MemoryBlock sequenceFromNotes (const Song& song, const std::vector<Note>& notes, const std::string& name,
                                     juce::String* warning)
{
    std::vector<Note> played;
    for (const auto& note : notes)
    {
        if (note.muted)
            continue;
        if (warning != nullptr && warning->isEmpty() && fileSpan (note).second > lastMidiFileTick)
            *warning = tooFarMessage (note) + "; it was cut there";
        played.push_back (note);
    }

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    const double bpm = std::isfinite (song.bpm) ? std::max (song.bpm, 1.0) : 120.0;
    midi.addTrack (tempoTrack (bpm, song.beatsPerBar < 2 ? 1 : song.beatsPerBar));
    midi.addTrack (noteTrack (played, name));

    juce::MemoryOutputStream out (256);
    midi.writeTo (out, 1);
    return out.getMemoryBlock();
}
} // namespace kelv::midifile
