#include "model/edit/MidiImportMerge.h"

#include "instruments/MidiOutState.h"
#include "model/edit/EditHelpers.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kelv
{
namespace midiimport
{
    namespace
    {
        bool passesFilters (const MidiEvent& e, const Options& options)
        {
            return (options.track == -1 || options.track == e.track) && ((options.midiChannels >> (e.status & 0x0f)) & 1) != 0;
        }

        int groupKey (const MidiEvent& e, const Options& options)
        {
            return options.perTrack ? e.track : (e.status & 0x0f);
        }

        void addPoint (std::vector<EventPoint>& points, std::int64_t tick, float value)
        {
            if (! points.empty() && points.back().tick == tick)
                points.back().value = value;
            else
                points.push_back ({ tick, value });
        }

        struct Lane
        {
            std::uint8_t type = 0;
            std::int32_t c = 0;
            float value = 0.0f;
        };

        /** The lane an event of a MIDI Out channel goes to; type 0 when it is dropped. */
        Lane laneFor (const MidiEvent& e)
        {
            const auto kind = e.status & 0xf0;

            if (kind == 0xc0)
                return { AutomationTarget::channelParam, 0, (float) std::min (e.data1 + 1, 128) / 128.0f };

            if (kind == 0xe0)
                return { AutomationTarget::channelParam, 4240 + (e.status & 0x0f),
                         (float) ((e.data2 & 0x7f) * 128 + (e.data1 & 0x7f)) / 16383.0f };

            if (kind == 0xb0)
            {
                if (e.data1 == 7)
                    return { AutomationTarget::channelVolume, 0, std::min ((float) e.data2 / 128.0f, 1.0f) };
                if (e.data1 == 10)
                    return { AutomationTarget::channelPan, 0, std::min ((float) e.data2 / 128.0f, 1.0f) };

                const auto control = midiout::parameterForController (e.data1);
                if (control >= 0)
                    return { AutomationTarget::channelParam, control, (float) (e.data2 & 0x7f) / 127.0f };
            }

            return {};
        }

        struct SortedNote
        {
            Note note;
            int key; // group key
            int midiChannel;
            int track;
        };
    } // namespace

    std::vector<ImportGroup> groupNotes (const ParsedMidi& midi, const Options& options)
    {
        // open notes per (track, MIDI channel, key), oldest first: indexes into `notes`
        std::map<std::tuple<int, int, int>, std::vector<size_t>> open;
        std::vector<SortedNote> notes;

        auto closeOldest = [&] (const std::tuple<int, int, int>& id, std::int64_t tick) {
            auto found = open.find (id);
            if (found == open.end() || found->second.empty())
                return;

            auto& n = notes[found->second.front()].note;
            n.length = std::max<std::int64_t> (tick - n.position, 1);
            found->second.erase (found->second.begin());
        };

        for (const auto& e : midi.events)
        {
            const auto kind = e.status & 0xf0;
            if ((kind != 0x80 && kind != 0x90) || ! passesFilters (e, options))
                continue;

            const std::tuple<int, int, int> id { e.track, e.status & 0x0f, e.data1 & 0x7f };
            const bool noteOff = kind == 0x80 || (e.data2 == 0 && ! options.zeroVelocityNotes);

            if (noteOff)
            {
                closeOldest (id, e.tick);
                continue;
            }

            if (options.zeroVelocityNotes)
                while (open.count (id) != 0 && ! open[id].empty())
                    closeOldest (id, e.tick);

            Note n;
            n.position = e.tick;
            n.length = 240;
            n.key = e.data1 & 0x7f;
            n.velocity = velocityOf (e.data2);
            n.channel = 0;

            open[id].push_back (notes.size());
            notes.push_back ({ n, groupKey (e, options), e.status & 0x0f, e.track });
        }

        std::stable_sort (notes.begin(), notes.end(),
                          [] (const SortedNote& a, const SortedNote& b) { return a.note.position < b.note.position; });

        std::map<int, size_t> groupOfKey;
        std::vector<std::pair<int, ImportGroup>> groups;

        for (const auto& n : notes)
        {
            auto found = groupOfKey.find (n.key);
            if (found == groupOfKey.end())
            {
                ImportGroup g;
                g.midiChannel = n.midiChannel;
                if (options.perTrack)
                {
                    g.track = n.track;
                    const bool named = n.track >= 0 && n.track < (int) midi.trackNames.size() && ! midi.trackNames[(size_t) n.track].empty();
                    g.name = named ? midi.trackNames[(size_t) n.track] : "MIDI " + std::to_string (n.track + 1);
                }
                else
                {
                    g.track = -1;
                    g.name = "MIDI channel " + std::to_string (n.midiChannel + 1);
                }

                found = groupOfKey.emplace (n.key, groups.size()).first;
                groups.push_back ({ n.key, std::move (g) });
            }

            groups[found->second].second.notes.push_back (n.note);
        }

        if (options.controller >= 0)
        {
            for (const auto& e : midi.events)
            {
                if ((e.status & 0xf0) != 0xb0 || e.data1 != options.controller || ! passesFilters (e, options))
                    continue;

                const auto found = groupOfKey.find (groupKey (e, options));
                if (found != groupOfKey.end())
                    addPoint (groups[found->second].second.controllerPoints, e.tick, (float) e.data2 / 127.0f);
            }
        }

        if (options.midiOutChannels)
        {
            for (const auto& e : midi.events)
            {
                const auto kind = e.status & 0xf0;
                if ((kind != 0xb0 && kind != 0xc0 && kind != 0xe0) || ! passesFilters (e, options))
                    continue;

                const auto found = groupOfKey.find (groupKey (e, options));
                if (found == groupOfKey.end())
                    continue;

                const auto lane = laneFor (e);
                if (lane.type == 0)
                    continue;

                auto& lanes = groups[found->second].second.lanes;
                auto it = std::find_if (lanes.begin(), lanes.end(), [&] (const ImportLane& l) {
                    return l.target.type == lane.type && l.target.c == lane.c;
                });
                if (it == lanes.end())
                {
                    lanes.push_back ({ AutomationTarget { lane.type, -1, 0, lane.c }, {} });
                    it = lanes.end() - 1;
                }

                addPoint (it->points, e.tick, lane.value);
            }
        }

        std::stable_sort (groups.begin(), groups.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        std::vector<ImportGroup> result;
        for (auto& g : groups)
            result.push_back (std::move (g.second));
        return result;
    }

    namespace
    {
        std::int64_t realignOffset (const std::vector<ImportGroup>& groups, const Options& options)
        {
            if (! options.realign)
                return 0;

            bool any = false;
            std::int64_t smallest = 0;
            for (const auto& g : groups)
                for (const auto& n : g.notes)
                {
                    smallest = any ? std::min (smallest, n.position) : n.position;
                    any = true;
                }
            return smallest;
        }
    } // namespace

    AutomationTarget controllerTarget (std::int32_t controllerNumber, std::int32_t channel)
    {
        if (controllerNumber == 7 || controllerNumber == 11)
            return { AutomationTarget::channelVolume, channel, 0, 0 };
        if (controllerNumber == 10)
            return { AutomationTarget::channelPan, channel, 0, 0 };
        return { AutomationTarget::none, 0, 0, 0 };
    }

    bool mergeIntoSong (Song& song, const ParsedMidi& midi, const Options& options, const std::string& patternName,
                        std::string& error)
    {
        const auto groups = groupNotes (midi, options);
        if (groups.empty())
        {
            error = "the selection has no notes";
            return false;
        }

        if (options.newProject)
        {
            song = Song {};
            song.bpm = midi.bpm;
            song.mixer = makeMixerInserts (16);
            song.patterns.clear();

            if (options.timeSignature && midi.numerator > 0 && midi.denominator == 4)
                song.beatsPerBar = std::min (midi.numerator, 16);
        }

        const auto offset = realignOffset (groups, options);

        Pattern merged;
        merged.name = patternName;

        for (const auto& g : groups)
        {
            ChannelDef channel;
            channel.name = g.name;

            if (options.midiOutChannels)
            {
                channel.instrument = 40;
                auto state = midiout::generalMidiState();
                state.channel = std::clamp (g.midiChannel, 0, 15);
                channel.pluginState = midiout::encodeState (state);
            }
            else
            {
                channel.instrument = 4;
                channel.volume = 0.6f;
            }

            channel.mixer = options.routeToInserts ? song.claimFreeInsert() : 0;
            song.channels.push_back (std::move (channel));
            const auto ch = (std::int32_t) song.channels.size() - 1;

            for (auto n : g.notes)
            {
                n.position = std::max<std::int64_t> (n.position - offset, 0);
                n.channel = ch;
                merged.notes.push_back (n);
            }

            if (options.midiOutChannels)
            {
                for (const auto& lane : g.lanes)
                {
                    auto target = lane.target;
                    target.a = ch;
                    merged.addEventPoints (target, lane.points, offset);
                }
            }
            else
            {
                merged.addEventPoints (controllerTarget (options.controller, ch), g.controllerPoints, offset);
            }
        }

        merged.sortNotes();
        song.patterns.push_back (std::move (merged));
        song.currentPattern = (std::int32_t) song.patterns.size() - 1;
        return true;
    }

    std::vector<std::int32_t> importIntoChannel (Song& song, std::int32_t k, const ParsedMidi& midi, Options options,
                                                 std::string& error)
    {
        if (k < 0 || song.patterns.empty() || k >= (std::int32_t) song.channels.size())
        {
            error = "no channel";
            return {};
        }

        options.perTrack = true;
        const auto groups = groupNotes (midi, options);
        if (groups.empty())
        {
            error = "the selection has no notes";
            return {};
        }

        const auto offset = realignOffset (groups, options);
        const auto p = std::clamp (song.currentPattern, 0, (std::int32_t) song.patterns.size() - 1);
        auto& pattern = song.patterns[(size_t) p];

        if (! options.blend)
            pattern.notes.erase (std::remove_if (pattern.notes.begin(), pattern.notes.end(),
                                                 [k] (const Note& n) { return n.channel == k; }),
                                 pattern.notes.end());

        std::vector<Note> added;
        std::vector<EventPoint> points;
        for (const auto& g : groups)
        {
            for (auto n : g.notes)
            {
                n.position = std::max<std::int64_t> (n.position - offset, 0);
                n.channel = k;
                added.push_back (n);
            }
            points.insert (points.end(), g.controllerPoints.begin(), g.controllerPoints.end());
        }

        std::stable_sort (points.begin(), points.end(), [] (const EventPoint& a, const EventPoint& b) { return a.tick < b.tick; });
        pattern.addEventPoints (controllerTarget (options.controller, k), points, offset);

        pattern.notes.insert (pattern.notes.end(), added.begin(), added.end());
        pattern.sortNotes();

        std::vector<bool> matched (added.size(), false);
        std::vector<std::int32_t> result;

        for (size_t i = 0; i < pattern.notes.size(); ++i)
        {
            const auto& n = pattern.notes[i];
            for (size_t j = 0; j < added.size(); ++j)
            {
                const auto& a = added[j];
                if (! matched[j] && a.position == n.position && a.key == n.key && a.length == n.length && n.channel == k)
                {
                    matched[j] = true;
                    result.push_back ((std::int32_t) i);
                    break;
                }
            }
        }

        return result;
    }

    std::vector<std::int32_t> tracksWithEvents (const ParsedMidi& midi)
    {
        std::vector<std::int32_t> tracks;
        for (const auto& e : midi.events)
        {
            const auto kind = e.status & 0xf0;
            if (kind == 0x90 || kind == 0xb0)
                tracks.push_back (e.track);
        }

        std::sort (tracks.begin(), tracks.end());
        tracks.erase (std::unique (tracks.begin(), tracks.end()), tracks.end());
        return tracks;
    }
} // namespace midiimport

void Pattern::addEventPoints (const AutomationTarget& target, const std::vector<EventPoint>& points, std::int64_t offset)
{
    if (target.type == AutomationTarget::none || points.empty())
        return;

    auto lane = std::find_if (events.begin(), events.end(), [&] (const PatternEvents& e) { return e.target == target; });
    if (lane == events.end())
    {
        events.push_back ({ target, {} });
        lane = events.end() - 1;
    }

    for (const auto& point : points)
    {
        const auto tick = std::max<std::int64_t> (point.tick - offset, 0);
        const auto value = target.type == AutomationTarget::channelVolume ? std::clamp (point.value, 0.0f, 1.0f) : point.value;

        auto& list = lane->points;
        auto at = std::find_if (list.begin(), list.end(), [tick] (const EventPoint& p) { return p.tick >= tick; });

        if (at != list.end() && at->tick == tick)
            at->value = value;
        else
            list.insert (std::find_if (list.begin(), list.end(), [tick] (const EventPoint& p) { return p.tick > tick; }),
                         { tick, value });
    }
}
} // namespace kelv
