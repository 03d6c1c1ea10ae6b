#include "live/SongParts.h"

#include "live/SongRefs.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <tuple>
#include <unordered_set>

namespace kelv::live::parts
{
namespace
{
    enum RefList
    {
        channelList = 0,
        patternList = 1,
        automationList = 2
    };

    template <typename List>
    bool validIndex (const List& list, std::int32_t i)
    {
        return i >= 0 && i < (std::int32_t) list.size();
    }

    template <typename Map>
    int find (const Map& map, std::uint64_t uid)
    {
        const auto it = map.find (uid);
        return it == map.end() ? -1 : it->second;
    }

    template <typename List>
    void indexUids (const List& list, std::unordered_map<std::uint64_t, int>& map)
    {
        map.clear();
        for (size_t i = 0; i < list.size(); ++i)
            map.emplace (list[i].uid, (int) i);
    }

    // ---- Reference maps ----------------------------------------------------------------------

    /** Positions of one song to uid numbers shared by the songs compared. */
    struct ToIds
    {
        const Song& song;
        RefSpace& space;

        template <typename List>
        void map (const List& list, RefList kind, std::int32_t& i)
        {
            i = validIndex (list, i) ? space.number (kind, list[(size_t) i].uid) : -1;
        }
        void channel (std::int32_t& i) { map (song.channels, channelList, i); }
        void pattern (std::int32_t& i) { map (song.patterns, patternList, i); }
        void automation (std::int32_t& i) { map (song.automations, automationList, i); }
    };

    /** Positions of one song to the positions of the entities with the same uids in another;
        -1 where the other has none. */
    struct Between
    {
        const Song& from;
        const Unfolded& to;

        template <typename List>
        static void map (const List& list, const std::unordered_map<std::uint64_t, int>& at, std::int32_t& i)
        {
            i = validIndex (list, i) ? find (at, list[(size_t) i].uid) : -1;
        }
        void channel (std::int32_t& i) { map (from.channels, to.channelAt, i); }
        void pattern (std::int32_t& i) { map (from.patterns, to.patternAt, i); }
        void automation (std::int32_t& i) { map (from.automations, to.automationAt, i); }
    };

    /** Old positions to new ones after lists were reordered. */
    struct Renumber
    {
        std::vector<int> channels, patterns, automations;

        static void map (const std::vector<int>& table, std::int32_t& i)
        {
            if (i >= 0 && i < (std::int32_t) table.size())
                i = table[(size_t) i];
        }
        void channel (std::int32_t& i) { map (channels, i); }
        void pattern (std::int32_t& i) { map (patterns, i); }
        void automation (std::int32_t& i) { map (automations, i); }
    };

    // ---- Song-wide settings ------------------------------------------------------------------

    /** Copies the song-wide settings; the work time is the receiving copy's own. */
    void copySettings (Song& to, const Song& from)
    {
        to.bpm = from.bpm;
        to.beatsPerBar = from.beatsPerBar;
        to.swing = from.swing;
        to.channelGroups = from.channelGroups;
        to.masterPitch = from.masterPitch;
        const auto workSeconds = to.info.workSeconds;
        to.info = from.info;
        to.info.workSeconds = workSeconds;
        to.projectId = from.projectId;
        to.performanceMode = from.performanceMode;
        to.substitutesBypassed = from.substitutesBypassed;
        to.cleanMixer = from.cleanMixer;
        to.autoCrossfades = from.autoCrossfades;
        to.playTruncatedNotes = from.playTruncatedNotes;
        to.fastDeclick = from.fastDeclick;
        to.panLaw = from.panLaw;
        to.autoPdc = from.autoPdc;
        to.compensateAutomations = from.compensateAutomations;
        to.timeSettings = from.timeSettings;
        to.scaleRoot = from.scaleRoot;
        to.scale = from.scale;
        to.dataFolder = from.dataFolder;
        to.patternBlocks = from.patternBlocks;
    }

    Song settingsOf (const Song& song)
    {
        Song settings;
        copySettings (settings, song);
        return settings;
    }

    // ---- Parts as comparable values ----------------------------------------------------------

    template <typename T>
    std::optional<T> entityAt (const std::vector<T>& list, const std::unordered_map<std::uint64_t, int>& at,
                               std::uint64_t uid)
    {
        const int i = find (at, uid);
        if (i < 0)
            return std::nullopt;
        return list[(size_t) i];
    }

    /** The record with its references turned into uid numbers. */
    template <typename T>
    std::optional<T> withIds (std::optional<T> record, const Song& song, RefSpace& space)
    {
        if (record)
        {
            ToIds ids { song, space };
            refs::visit (*record, ids);
        }
        return record;
    }

    std::optional<ChannelDef> channelPart (const Unfolded& u, std::uint64_t uid, RefSpace& space)
    {
        return withIds (entityAt (u.song.channels, u.channelAt, uid), u.song, space);
    }

    /** A pattern without its notes: copied whole and emptied, so every other field takes part. */
    std::optional<Pattern> patternPart (const Unfolded& u, std::uint64_t uid, RefSpace& space)
    {
        auto pattern = entityAt (u.song.patterns, u.patternAt, uid);
        if (pattern)
            pattern->notes.clear();
        return withIds (std::move (pattern), u.song, space);
    }

    /** A total order on floats, so that sorting stays well defined with NaN. */
    std::int32_t orderedBits (float f)
    {
        const auto bits = std::bit_cast<std::int32_t> (f);
        return bits ^ ((bits >> 31) & 0x7fffffff);
    }

    auto noteFields (const Note& n)
    {
        return std::make_tuple (n.position, n.key, n.length, orderedBits (n.velocity), orderedBits (n.pan),
                                orderedBits (n.finePitch), n.muted, n.slide, n.porta, orderedBits (n.releaseVelocity),
                                orderedBits (n.modX), orderedBits (n.modY), n.colourGroup, n.noteTag);
    }

    bool isNoteOf (const Song& song, const Note& note, std::uint64_t channelUid)
    {
        return validIndex (song.channels, note.channel) && song.channels[(size_t) note.channel].uid == channelUid;
    }

    /** The notes of one channel in one pattern, in a fixed order (their list order is no part). */
    std::vector<Note> notesPart (const Unfolded& u, std::uint64_t patternUid, std::uint64_t channelUid)
    {
        std::vector<Note> notes;
        const int p = find (u.patternAt, patternUid);
        if (p < 0)
            return notes;
        for (const auto& note : u.song.patterns[(size_t) p].notes)
            if (isNoteOf (u.song, note, channelUid))
            {
                notes.push_back (note);
                notes.back().channel = 0;
            }
        std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return noteFields (a) < noteFields (b); });
        return notes;
    }

    std::optional<Automation> automationPart (const Unfolded& u, std::uint64_t uid, RefSpace& space)
    {
        return withIds (entityAt (u.song.automations, u.automationAt, uid), u.song, space);
    }

    /** An arrangement without its clips; its loop is machine-local. */
    std::optional<Arrangement> arrangementPart (const Unfolded& u, std::uint64_t uid, RefSpace& space)
    {
        auto arrangement = entityAt (u.song.arrangements, u.arrangementAt, uid);
        if (arrangement)
        {
            arrangement->clips.clear();
            arrangement->loopStart = arrangement->loopEnd = 0;
        }
        return withIds (std::move (arrangement), u.song, space);
    }

    /** A clip with the uid of the arrangement it lies in; the automatic crossfades are derived. */
    std::optional<std::pair<std::uint64_t, Clip>> clipPart (const Unfolded& u, std::uint64_t uid, RefSpace& space)
    {
        const auto it = u.clipAt.find (uid);
        if (it == u.clipAt.end())
            return std::nullopt;
        const Arrangement& a = u.song.arrangements[(size_t) it->second.first];
        Clip clip = a.clips[(size_t) it->second.second];
        clip.autoFadeIn = clip.autoFadeOut = 0;
        ToIds ids { u.song, space };
        refs::visit (clip, ids);
        return std::make_pair (a.uid, clip);
    }

    std::optional<Insert> insertPart (const Unfolded& u, std::uint64_t position)
    {
        if (position >= u.song.mixer.size())
            return std::nullopt;
        Insert insert = u.song.mixer[(size_t) position];
        insert.drInput = -1;
        return insert;
    }

    std::optional<PlaylistTrack> rowPart (const Unfolded& u, std::uint64_t position, RefSpace& space)
    {
        if (position >= u.song.playlistTracks.size())
            return std::nullopt;
        PlaylistTrack track = u.song.playlistTracks[(size_t) position];
        track.height = 0;
        track.collapsed = false;
        ToIds ids { u.song, space };
        refs::visit (track, ids);
        return track;
    }

    std::pair<std::vector<MidiLink>, std::vector<InitialValue>> linksPart (const Unfolded& u, RefSpace& space)
    {
        auto links = std::make_pair (u.song.midiLinks, u.song.initialValues);
        ToIds ids { u.song, space };
        for (auto& link : links.first)
            refs::visit (link, ids);
        for (auto& value : links.second)
            refs::visit (value, ids);
        return links;
    }

    template <typename T>
    std::vector<std::uint64_t> idsInOrder (const std::vector<T>& list)
    {
        std::vector<std::uint64_t> ids;
        ids.reserve (list.size());
        for (const auto& item : list)
            ids.push_back (item.uid);
        return ids;
    }

    /** The uids both lists hold stand in the same relative order. */
    bool sameRelativeIds (const std::vector<std::uint64_t>& a, const std::vector<std::uint64_t>& b)
    {
        const std::unordered_set<std::uint64_t> inA (a.begin(), a.end()), inB (b.begin(), b.end());
        std::vector<std::uint64_t> sharedA, sharedB;
        std::copy_if (a.begin(), a.end(), std::back_inserter (sharedA), [&] (auto uid) { return inB.count (uid) > 0; });
        std::copy_if (b.begin(), b.end(), std::back_inserter (sharedB), [&] (auto uid) { return inA.count (uid) > 0; });
        return sharedA == sharedB;
    }

    template <typename Same>
    bool sameOrder (const Song& a, const Song& b, Same&& same)
    {
        return same (idsInOrder (a.channels), idsInOrder (b.channels)) && same (idsInOrder (a.patterns), idsInOrder (b.patterns))
               && same (idsInOrder (a.automations), idsInOrder (b.automations))
               && same (idsInOrder (a.arrangements), idsInOrder (b.arrangements));
    }

    // ---- Writing parts -----------------------------------------------------------------------

    /** The same plugin may carry another identifier on this computer: keep the local one. */
    void keepLocalPluginId (PluginRef& incoming, const PluginRef& local)
    {
        if (incoming.id != local.id && ! local.id.empty() && incoming.name == local.name)
            incoming.id = local.id;
    }

    template <typename T, typename Pred>
    void eraseIf (std::vector<T>& list, Pred&& pred)
    {
        list.erase (std::remove_if (list.begin(), list.end(), pred), list.end());
    }

    bool lostChannel (const AutomationTarget& target) { return target.isChannelTarget() && target.a < 0; }

    /** The target's record of the uid with its references turned into the result's positions,
        and the result's record it is to replace; nothing when either song lacks the uid. */
    template <typename T>
    std::optional<std::pair<T, T*>> carried (std::vector<T>& local, const std::unordered_map<std::uint64_t, int>& localAt,
                                             const std::vector<T>& from,
                                             const std::unordered_map<std::uint64_t, int>& fromAt, std::uint64_t uid,
                                             Between& map)
    {
        const int ri = find (localAt, uid), ti = find (fromAt, uid);
        if (ri < 0 || ti < 0)
            return std::nullopt;
        T value = from[(size_t) ti];
        refs::visit (value, map);
        return std::make_pair (std::move (value), &local[(size_t) ri]);
    }

    /** An arrangement keeps its own clips and loop. */
    void writeArrangement (Unfolded& r, const Unfolded& t, std::uint64_t uid)
    {
        Between map { t.song, r };
        auto c = carried (r.song.arrangements, r.arrangementAt, t.song.arrangements, t.arrangementAt, uid, map);
        if (! c)
            return;
        auto& [value, local] = *c;
        value.clips = std::move (local->clips);
        value.loopStart = local->loopStart;
        value.loopEnd = local->loopEnd;
        eraseIf (value.blocks, [] (const PatternBlock& b) { return b.pattern < 0; });
        *local = std::move (value);
    }

    void writeChannel (Unfolded& r, const Unfolded& t, std::uint64_t uid)
    {
        Between map { t.song, r };
        auto c = carried (r.song.channels, r.channelAt, t.song.channels, t.channelAt, uid, map);
        if (! c)
            return;
        auto& [value, local] = *c;
        eraseIf (value.layer.children, [] (std::int32_t child) { return child < 0; });
        value.instanceId = local->instanceId; // the rack keeps its live instrument
        keepLocalPluginId (value.plugin, local->plugin);
        *local = std::move (value);
    }

    /** A pattern keeps its own notes; they are keys of their own. */
    void writePattern (Unfolded& r, const Unfolded& t, std::uint64_t uid)
    {
        Between map { t.song, r };
        auto c = carried (r.song.patterns, r.patternAt, t.song.patterns, t.patternAt, uid, map);
        if (! c)
            return;
        auto& [value, local] = *c;
        value.notes = std::move (local->notes);
        eraseIf (value.events, [] (const PatternEvents& lane) { return lostChannel (lane.target); });
        eraseIf (value.channelLoops, [] (const ChannelLoop& loop) { return loop.channel < 0; });
        *local = std::move (value);
    }

    void writeNotes (Unfolded& r, const Unfolded& t, std::uint64_t patternUid, std::uint64_t channelUid)
    {
        const int ri = find (r.patternAt, patternUid);
        if (ri < 0)
            return;
        Pattern& local = r.song.patterns[(size_t) ri];
        eraseIf (local.notes, [&] (const Note& n) { return isNoteOf (r.song, n, channelUid); });

        const int channel = find (r.channelAt, channelUid), ti = find (t.patternAt, patternUid);
        if (channel >= 0 && ti >= 0)
            for (const auto& note : t.song.patterns[(size_t) ti].notes)
                if (isNoteOf (t.song, note, channelUid))
                {
                    local.notes.push_back (note);
                    local.notes.back().channel = channel;
                }
        local.sortNotes();
    }

    void writeAutomation (Unfolded& r, const Unfolded& t, std::uint64_t uid)
    {
        Between map { t.song, r };
        auto c = carried (r.song.automations, r.automationAt, t.song.automations, t.automationAt, uid, map);
        if (! c)
            return;
        auto& [value, local] = *c;
        if (lostChannel (value.target))
            value.target.type = AutomationTarget::none;
        *local = std::move (value);
    }

    void writeInsert (Unfolded& r, const Unfolded& t, std::uint64_t position)
    {
        if (position >= t.song.mixer.size())
            return;
        auto& mixer = r.song.mixer;
        if (mixer.size() <= position)
            mixer.resize ((size_t) position + 1);
        Insert& local = mixer[(size_t) position];
        Insert value = t.song.mixer[(size_t) position];
        value.drInput = local.drInput;
        for (size_t i = 0; i < std::min (value.effects.size(), local.effects.size()); ++i)
        {
            value.effects[i].id = local.effects[i].id; // the rack keeps its live effect
            keepLocalPluginId (value.effects[i].plugin, local.effects[i].plugin);
        }
        local = std::move (value);
    }

    void writeRow (Unfolded& r, const Unfolded& t, std::uint64_t position)
    {
        if (position >= t.song.playlistTracks.size())
            return;
        auto& tracks = r.song.playlistTracks;
        if (tracks.size() <= position)
            tracks.resize ((size_t) position + 1);
        PlaylistTrack& local = tracks[(size_t) position];
        PlaylistTrack value = t.song.playlistTracks[(size_t) position];
        value.height = local.height;
        value.collapsed = local.collapsed;
        Between map { t.song, r };
        refs::visit (value, map);
        local = std::move (value);
    }

    void writeLinks (Unfolded& r, const Unfolded& t)
    {
        Between map { t.song, r };
        r.song.midiLinks = t.song.midiLinks;
        for (auto& link : r.song.midiLinks)
            refs::visit (link, map);
        eraseIf (r.song.midiLinks, [] (const MidiLink& l) { return lostChannel (l.target()); });
        r.song.initialValues = t.song.initialValues;
        for (auto& value : r.song.initialValues)
            refs::visit (value, map);
        eraseIf (r.song.initialValues, [] (const InitialValue& v) { return lostChannel (v.target); });
    }

    void writeKey (Unfolded& r, const Unfolded& t, const Key& key)
    {
        switch (key.kind)
        {
            case Key::settings: copySettings (r.song, t.song); break;
            case Key::participants: r.song.session.participants = t.song.session.participants; break;
            case Key::links: writeLinks (r, t); break;
            case Key::arrangement: writeArrangement (r, t, key.id); break;
            case Key::channel: writeChannel (r, t, key.id); break;
            case Key::pattern: writePattern (r, t, key.id); break;
            case Key::notes: writeNotes (r, t, key.id, key.sub); break;
            case Key::automation: writeAutomation (r, t, key.id); break;
            case Key::insert: writeInsert (r, t, key.id); break;
            case Key::row: writeRow (r, t, key.id); break;
            default: break; // clips and order are written as a whole, later
        }
    }

    /** Removes the channels, patterns, automation clips and arrangements the target lacks, with
        the song model's own removals, which take the notes and clips of a removed entity along
        and renumber the references to later ones. */
    void removeEntities (Song& song, const Unfolded& target, const std::vector<Key>& keys)
    {
        std::set<int, std::greater<>> channels, patterns, automations, arrangements;
        auto collect = [] (const auto& list, std::uint64_t uid, std::set<int, std::greater<>>& into)
        {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].uid == uid)
                {
                    into.insert ((int) i);
                    return;
                }
        };
        for (const auto& key : keys)
        {
            if (presentIn (target, key))
                continue;
            if (key.kind == Key::channel)
                collect (song.channels, key.id, channels);
            else if (key.kind == Key::pattern)
                collect (song.patterns, key.id, patterns);
            else if (key.kind == Key::automation)
                collect (song.automations, key.id, automations);
            else if (key.kind == Key::arrangement)
                collect (song.arrangements, key.id, arrangements);
        }
        for (int i : channels)
            song.removeChannel (i);
        for (int i : patterns)
            song.removePattern (i);
        for (int i : automations)
            song.removeAutomation (i);
        for (int i : arrangements)
            song.removeArrangement (i);
    }

    /** Appends a blank with the uid for every entity only the target has; its value follows.
        Runs before the removals, so that removing the last pattern or arrangement never leaves
        a stand-in behind. */
    void createEntities (Song& song, const Unfolded& target, const std::vector<Key>& keys)
    {
        auto create = [] (auto& list, std::uint64_t uid)
        {
            if (std::none_of (list.begin(), list.end(), [uid] (const auto& item) { return item.uid == uid; }))
            {
                list.emplace_back();
                list.back().uid = uid;
            }
        };
        for (const auto& key : keys)
        {
            if (! presentIn (target, key))
                continue;
            if (key.kind == Key::channel)
                create (song.channels, key.id);
            else if (key.kind == Key::pattern)
                create (song.patterns, key.id);
            else if (key.kind == Key::automation)
                create (song.automations, key.id);
            else if (key.kind == Key::arrangement)
                create (song.arrangements, key.id);
        }
    }

    /** Clips leave wherever they lie and arrive, at the end, in the arrangement that holds them
        in the target; a clip whose pattern, channel or automation is gone does not arrive. */
    void writeClips (Unfolded& r, const Unfolded& t, const std::vector<Key>& keys)
    {
        std::unordered_set<std::uint64_t> uids;
        for (const auto& key : keys)
            if (key.kind == Key::clip)
                uids.insert (key.id);
        if (uids.empty())
            return;

        for (auto& arrangement : r.song.arrangements)
            eraseIf (arrangement.clips, [&] (const Clip& c) { return uids.count (c.uid) > 0; });

        Between map { t.song, r };
        for (const auto& key : keys)
        {
            if (key.kind != Key::clip)
                continue;
            const auto at = t.clipAt.find (key.id);
            if (at == t.clipAt.end())
                continue;
            const Arrangement& holder = t.song.arrangements[(size_t) at->second.first];
            const int into = find (r.arrangementAt, holder.uid);
            if (into < 0)
                continue;
            Clip clip = holder.clips[(size_t) at->second.second];
            refs::visit (clip, map);
            const bool lost = (clip.kind == Clip::patternClip && clip.pattern < 0)
                              || (clip.kind == Clip::audioClip && clip.channel < 0)
                              || (clip.kind == Clip::automationClip && clip.automation < 0);
            if (! lost)
                r.song.arrangements[(size_t) into].clips.push_back (clip);
        }
    }

    /** Inserts and rows the target lacks: the last one is dropped, an inner one is reset, so the
        positions other records refer to never shift. Machine-local values stay. */
    void trimPositions (Unfolded& r, const Unfolded& t, const std::vector<Key>& keys)
    {
        std::set<std::uint64_t, std::greater<>> inserts, rows;
        for (const auto& key : keys)
            if (! presentIn (t, key))
            {
                if (key.kind == Key::insert)
                    inserts.insert (key.id);
                else if (key.kind == Key::row)
                    rows.insert (key.id);
            }

        for (auto n : inserts)
        {
            auto& mixer = r.song.mixer;
            if (n + 1 == mixer.size())
                mixer.pop_back();
            else if (n < mixer.size())
            {
                Insert reset;
                reset.drInput = mixer[(size_t) n].drInput;
                mixer[(size_t) n] = std::move (reset);
            }
        }
        for (auto n : rows)
        {
            auto& tracks = r.song.playlistTracks;
            if (n + 1 == tracks.size())
                tracks.pop_back();
            else if (n < tracks.size())
            {
                PlaylistTrack reset;
                reset.height = tracks[(size_t) n].height;
                reset.collapsed = tracks[(size_t) n].collapsed;
                tracks[(size_t) n] = reset;
            }
        }
    }

    /** Puts the entities the model lists into the model's relative order, on the positions they
        already take; entities the model does not list keep their places. Returns the new
        position of every old one. */
    template <typename T>
    std::vector<int> reorderLike (std::vector<T>& list, const std::vector<T>& model)
    {
        std::unordered_map<std::uint64_t, int> rank;
        for (size_t i = 0; i < model.size(); ++i)
            rank.emplace (model[i].uid, (int) i);

        std::vector<int> slots;
        for (size_t i = 0; i < list.size(); ++i)
            if (rank.count (list[i].uid) > 0)
                slots.push_back ((int) i);
        std::vector<int> moved = slots;
        std::stable_sort (moved.begin(), moved.end(),
                          [&] (int a, int b) { return rank[list[(size_t) a].uid] < rank[list[(size_t) b].uid]; });

        std::vector<int> takeFrom (list.size()), newIndex (list.size());
        for (size_t i = 0; i < list.size(); ++i)
            takeFrom[i] = (int) i;
        for (size_t j = 0; j < slots.size(); ++j)
            takeFrom[(size_t) slots[j]] = moved[j];

        std::vector<T> result;
        result.reserve (list.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            result.push_back (std::move (list[(size_t) takeFrom[i]]));
            newIndex[(size_t) takeFrom[i]] = (int) i;
        }
        list = std::move (result);
        return newIndex;
    }

    void writeOrder (Unfolded& r, const Unfolded& t)
    {
        Renumber renumber;
        renumber.channels = reorderLike (r.song.channels, t.song.channels);
        renumber.patterns = reorderLike (r.song.patterns, t.song.patterns);
        renumber.automations = reorderLike (r.song.automations, t.song.automations);
        reorderLike (r.song.arrangements, t.song.arrangements);
        refs::visitSong (r.song, renumber);
        r.reindex();
    }

    // ---- Folding the working playlist back ---------------------------------------------------

    /** What unfolding the result moved aside, to be put back when folding. */
    struct FoldState
    {
        int working = 0;
        std::uint64_t workingUid = 0;
        std::vector<Clip> storedClips;
        std::vector<PatternBlock> storedBlocks;
        int currentPattern = 0;
        std::optional<std::uint64_t> currentPatternUid;
    };

    template <typename List>
    int findPreferring (const List& list, int preferred, std::uint64_t uid)
    {
        if (validIndex (list, preferred) && list[(size_t) preferred].uid == uid)
            return preferred;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[(size_t) i].uid == uid)
                return (int) i;
        return -1;
    }

    Unfolded unfoldKeeping (Song song, FoldState& state)
    {
        if (song.arrangements.empty())
            song.arrangements = Song::defaultArrangements();
        state.working = std::clamp (song.currentArrangement, 0, (int) song.arrangements.size() - 1);
        auto& arrangement = song.arrangements[(size_t) state.working];
        state.workingUid = arrangement.uid;
        state.storedClips = std::move (arrangement.clips);
        state.storedBlocks = std::move (arrangement.blocks);
        state.currentPattern = song.currentPattern;
        if (validIndex (song.patterns, song.currentPattern))
            state.currentPatternUid = song.patterns[(size_t) song.currentPattern].uid;
        return unfold (std::move (song));
    }

    Song foldBack (Unfolded u, FoldState& state)
    {
        Song song = std::move (u.song);
        if (song.arrangements.empty())
            song.arrangements = Song::defaultArrangements();
        int k = findPreferring (song.arrangements, state.working, state.workingUid);
        const bool same = k >= 0;
        if (! same)
            k = std::clamp (state.working, 0, (int) song.arrangements.size() - 1);

        auto& arrangement = song.arrangements[(size_t) k];
        song.playlist = std::move (arrangement.clips);
        song.blocks = std::move (arrangement.blocks);
        arrangement.clips.clear();
        arrangement.blocks.clear();
        if (same)
        {
            arrangement.clips = std::move (state.storedClips);
            arrangement.blocks = std::move (state.storedBlocks);
        }
        else
        {
            song.loopStart = arrangement.loopStart;
            song.loopEnd = arrangement.loopEnd;
        }
        song.currentArrangement = k;

        int pattern = state.currentPatternUid ? findPreferring (song.patterns, state.currentPattern, *state.currentPatternUid)
                                              : -1;
        if (pattern < 0)
            pattern = std::clamp (song.currentPattern, 0, std::max (0, (int) song.patterns.size() - 1));
        song.currentPattern = pattern;
        return song;
    }
} // namespace

//==============================================================================
void Unfolded::reindex()
{
    indexUids (song.channels, channelAt);
    indexUids (song.patterns, patternAt);
    indexUids (song.automations, automationAt);
    indexUids (song.arrangements, arrangementAt);
    clipAt.clear();
    for (size_t a = 0; a < song.arrangements.size(); ++a)
        for (size_t c = 0; c < song.arrangements[a].clips.size(); ++c)
            clipAt.emplace (song.arrangements[a].clips[c].uid, std::make_pair ((int) a, (int) c));
}

Unfolded unfold (Song song)
{
    if (song.arrangements.empty())
        song.arrangements = Song::defaultArrangements();
    auto& working = song.arrangements[(size_t) std::clamp (song.currentArrangement, 0, (int) song.arrangements.size() - 1)];
    working.clips = std::move (song.playlist);
    working.blocks = std::move (song.blocks);
    song.playlist.clear();
    song.blocks.clear();
    // No arrangement is current now, so the song model's clip and block visitors see them all.
    song.currentArrangement = -1;

    Unfolded u { std::move (song), {}, {}, {}, {}, {} };
    u.reindex();
    return u;
}

std::int32_t RefSpace::number (int list, std::uint64_t uid)
{
    auto& map = numbers[list];
    return map.emplace (uid, (std::int32_t) map.size()).first->second;
}

std::set<Key> keysOf (const Unfolded& u)
{
    std::set<Key> keys { { Key::settings, 0, 0 }, { Key::participants, 0, 0 }, { Key::links, 0, 0 }, { Key::order, 0, 0 } };
    const Song& song = u.song;
    for (const auto& arrangement : song.arrangements)
    {
        keys.insert ({ Key::arrangement, arrangement.uid, 0 });
        for (const auto& clip : arrangement.clips)
            keys.insert ({ Key::clip, clip.uid, 0 });
    }
    for (const auto& channel : song.channels)
        keys.insert ({ Key::channel, channel.uid, 0 });
    for (const auto& pattern : song.patterns)
    {
        keys.insert ({ Key::pattern, pattern.uid, 0 });
        for (const auto& note : pattern.notes)
            if (validIndex (song.channels, note.channel))
                keys.insert ({ Key::notes, pattern.uid, song.channels[(size_t) note.channel].uid });
    }
    for (const auto& automation : song.automations)
        keys.insert ({ Key::automation, automation.uid, 0 });
    for (size_t i = 0; i < song.mixer.size(); ++i)
        keys.insert ({ Key::insert, i, 0 });
    for (size_t i = 0; i < song.playlistTracks.size(); ++i)
        keys.insert ({ Key::row, i, 0 });
    return keys;
}

bool presentIn (const Unfolded& u, const Key& key)
{
    switch (key.kind)
    {
        case Key::settings:
        case Key::participants:
        case Key::links:
        case Key::order:
            return true;
        case Key::arrangement: return u.arrangementAt.count (key.id) > 0;
        case Key::channel: return u.channelAt.count (key.id) > 0;
        case Key::pattern: return u.patternAt.count (key.id) > 0;
        case Key::notes: return ! notesPart (u, key.id, key.sub).empty();
        case Key::automation: return u.automationAt.count (key.id) > 0;
        case Key::clip: return u.clipAt.count (key.id) > 0;
        case Key::insert: return key.id < u.song.mixer.size();
        case Key::row: return key.id < u.song.playlistTracks.size();
        default: return false;
    }
}

bool sameAt (const Unfolded& a, const Unfolded& b, const Key& key, RefSpace& space)
{
    switch (key.kind)
    {
        case Key::settings: return settingsOf (a.song) == settingsOf (b.song);
        case Key::participants: return a.song.session.participants == b.song.session.participants;
        case Key::links: return linksPart (a, space) == linksPart (b, space);
        case Key::order: return sameOrder (a.song, b.song, std::equal_to<>());
        case Key::arrangement: return arrangementPart (a, key.id, space) == arrangementPart (b, key.id, space);
        case Key::channel: return channelPart (a, key.id, space) == channelPart (b, key.id, space);
        case Key::pattern: return patternPart (a, key.id, space) == patternPart (b, key.id, space);
        case Key::notes: return notesPart (a, key.id, key.sub) == notesPart (b, key.id, key.sub);
        case Key::automation: return automationPart (a, key.id, space) == automationPart (b, key.id, space);
        case Key::clip: return clipPart (a, key.id, space) == clipPart (b, key.id, space);
        case Key::insert: return insertPart (a, key.id) == insertPart (b, key.id);
        case Key::row: return rowPart (a, key.id, space) == rowPart (b, key.id, space);
        default: return true;
    }
}

bool sameRelativeOrder (const Unfolded& a, const Unfolded& b)
{
    return sameOrder (a.song, b.song, sameRelativeIds);
}

bool stillHolds (const Unfolded& current, const Unfolded& source, const Key& key, RefSpace& space)
{
    if (key.kind == Key::order)
        return sameRelativeOrder (current, source);
    return sameAt (current, source, key, space);
}

Song applyKeys (const Song& current, const Unfolded& target, const std::vector<Key>& keys)
{
    Song song = current;
    createEntities (song, target, keys);
    removeEntities (song, target, keys);

    FoldState fold;
    Unfolded r = unfoldKeeping (std::move (song), fold);
    for (const auto& key : keys)
        if (presentIn (target, key) || key.kind == Key::notes)
            writeKey (r, target, key);
    writeClips (r, target, keys);
    trimPositions (r, target, keys);
    if (std::find (keys.begin(), keys.end(), Key { Key::order, 0, 0 }) != keys.end())
        writeOrder (r, target);

    Song result = foldBack (std::move (r), fold);
    result.nextUid = std::max (current.nextUid, target.song.nextUid);
    return result;
}
} // namespace kelv::live::parts
