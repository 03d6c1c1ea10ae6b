#include "io/JsonReader.h"
#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

#include "fx/drbasic/SendTarget.h"

namespace kelv::ProjectFile
{
using namespace pjson;

namespace
{
    constexpr int maxPlaylistTracks = 500;
    constexpr int sendKind = 84;

    // ---- Writing ------------------------------------------------------------------------------
    juce::var markerToJson (const Marker& m)
    {
        auto a = newArray();
        push (a, integer (m.tick));
        push (a, text (m.name));
        push (a, m.numerator);
        push (a, m.denominator);
        if (m.action != 0)
            push (a, m.action);
        return a;
    }

    juce::var markersToJson (const std::vector<Marker>& markers)
    {
        auto list = newArray();
        for (const auto& m : markers)
            push (list, markerToJson (m));
        return list;
    }

    juce::var noteToJson (const Note& n)
    {
        auto a = newArray();
        push (a, integer (n.position));
        push (a, integer (n.length));
        push (a, n.channel);
        push (a, n.key);
        push (a, roundF (n.velocity, 3));
        const bool extended = n.releaseVelocity != 0.5f || n.modX != 0.5f || n.modY != 0.5f || n.colourGroup != 0 || n.noteTag != 0;
        if (n.pan != 0.0f || n.finePitch != 0.0f || n.muted || n.slide || n.porta || extended)
        {
            push (a, roundF (n.pan, 3));
            push (a, roundF (n.finePitch, 1));
            push (a, n.muted);
            push (a, n.slide);
        }
        if (extended || n.porta)
            push (a, n.porta);
        if (extended)
        {
            push (a, roundF (n.releaseVelocity, 3));
            push (a, roundF (n.modX, 3));
            push (a, roundF (n.modY, 3));
        }
        if (n.colourGroup != 0 || n.noteTag != 0)
            push (a, n.colourGroup);
        if (n.noteTag != 0)
            push (a, n.noteTag);
        return a;
    }

    juce::var loopToJson (std::int64_t start, std::int64_t end)
    {
        auto a = newArray();
        push (a, integer (start));
        push (a, integer (end));
        return a;
    }

    juce::var patternToJson (const Pattern& p)
    {
        auto v = newObject();
        auto& o = obj (v);
        o.setProperty ("name", text (p.name));
        if (p.uid != 0)
            o.setProperty ("uid", uidToJson (p.uid));
        if (p.length > 0)
            o.setProperty ("length", integer (p.length));
        if (p.colour != 0)
            o.setProperty ("colour", colourText (p.colour));
        if (p.loopOn)
            o.setProperty ("loopOn", true);
        setIfNotEmpty (o, "loopSprouterGenre", p.loopSprouterGenre);
        if (p.loopMode != 1)
            o.setProperty ("loopMode", (int) p.loopMode);
        if (! p.channelLoops.empty())
        {
            auto loops = newArray();
            for (const auto& l : p.channelLoops)
            {
                auto a = newArray();
                push (a, l.channel);
                push (a, l.length);
                push (loops, a);
            }
            o.setProperty ("channelLoops", loops);
        }
        if (! p.markers.empty())
            o.setProperty ("markers", markersToJson (p.markers));
        auto notes = newArray();
        notes.getArray()->ensureStorageAllocated ((int) p.notes.size());
        for (const auto& n : p.notes)
            push (notes, noteToJson (n));
        o.setProperty ("notes", notes);

        auto lanes = newArray();
        for (const auto& lane : p.events)
        {
            if (lane.target.type == 0 || lane.points.empty())
                continue;
            auto lv = newObject();
            obj (lv).setProperty ("target", targetToJson (lane.target));
            auto events = newArray();
            for (const auto& pt : lane.points)
            {
                auto a = newArray();
                push (a, integer (pt.tick));
                push (a, roundF (pt.value, 4));
                push (events, a);
            }
            obj (lv).setProperty ("events", events);
            push (lanes, lv);
        }
        if (size (lanes) > 0)
            o.setProperty ("events", lanes);
        return v;
    }

    juce::var automationToJson (const Automation& a)
    {
        auto v = newObject();
        auto& o = obj (v);
        o.setProperty ("name", text (a.name));
        if (a.uid != 0)
            o.setProperty ("uid", uidToJson (a.uid));
        o.setProperty ("target", targetToJson (a.target));
        auto points = newArray();
        for (const auto& p : a.points)
        {
            auto e = newArray();
            push (e, integer (p.tick));
            push (e, roundF (p.value, 4));
            push (e, roundF (p.tension, 3));
            push (points, e);
        }
        o.setProperty ("points", points);
        if (a.source[0] >= 0 || a.source[3] >= 0)
        {
            auto source = newArray();
            for (auto x : a.source)
                push (source, x);
            o.setProperty ("source", source);
            auto curve = newArray();
            for (float x : a.curve)
                push (curve, roundF (x, 4));
            o.setProperty ("curve", curve);
        }
        return v;
    }

    void writePlaylistTracks (Object& root, const std::vector<PlaylistTrack>& tracks)
    {
        const PlaylistTrack def;
        auto lists = std::array<juce::var, 8> { newArray(), newArray(), newArray(), newArray(),
                                                newArray(), newArray(), newArray(), newArray() };
        for (int i = 0; i < (int) tracks.size(); ++i)
        {
            const auto& t = tracks[(size_t) i];
            auto entry = [&] (std::initializer_list<juce::var> rest)
            {
                auto a = newArray();
                push (a, i);
                for (const auto& x : rest)
                    push (a, x);
                return a;
            };
            if (! t.name.empty() || t.muted)
                push (lists[0], entry ({ text (t.name), t.muted }));
            if (t.height > 0)
                push (lists[1], entry ({ t.height }));
            if (t.colour != 0)
                push (lists[2], entry ({ (int) (t.colour & 0xffffffu) }));
            if (t.grouped || t.collapsed)
                push (lists[3], entry ({ t.grouped ? 1 : 0, t.collapsed ? 1 : 0 }));
            if (t.locked || t.lockValue != -1)
                push (lists[4], entry ({ t.locked ? 1 : 0, t.lockValue }));
            if (t.mode != 0)
                push (lists[5], entry ({ juce::String (t.mode == 1 ? "audio" : "instrument"), t.insert, t.channel }));
            const auto& p = t.performance;
            if (! (p == def.performance))
                push (lists[6], entry ({ (int) p.trackMode, (int) p.motion, (int) p.triggerSync, p.queue ? 1 : 0,
                                         p.tolerant ? 1 : 0, (int) p.positionSync }));
            if (t.icon != 0)
                push (lists[7], entry ({ t.icon }));
        }
        const char* keys[] = { "playlistTracks", "playlistTrackHeights", "playlistTrackColours", "playlistTrackGroups",
                               "playlistTrackLocks", "playlistTrackModes", "playlistTrackPerformance", "playlistTrackIcons" };
        for (size_t k = 0; k < 8; ++k)
            if (size (lists[k]) > 0)
                root.setProperty (keys[k], lists[k]);
    }

    /** Re-expresses the Send targets that stay below insert 128 on the 127 scale. */
    void sendTargetPass (const Song& song, juce::var& root)
    {
        const auto mixer = get (root, "mixer");
        for (int i = 0; i < (int) song.mixer.size() && i < size (mixer); ++i)
        {
            const auto effects = get (at (mixer, i), "effects");
            const auto& slots = song.mixer[(size_t) i].effects;
            for (int j = 0; j < (int) slots.size() && j < size (effects); ++j)
            {
                const auto& slot = slots[(size_t) j];
                if (slot.kind != sendKind)
                    continue;
                auto slotObject = at (effects, j);
                const int span = drbasic::sendSpanFor (song, i, j);
                if (auto* so = slotObject.getDynamicObject())
                    so->setProperty ("sendSpan", span);
                if (span != 127)
                    continue;

                auto convert = [span] (float x) { return roundF (drbasic::sendTargetToSpan (x, span), 4); };
                auto params = get (slotObject, "params");
                if (size (params) > 3)
                    params.getArray()->set (3, convert (slot.params[3]));
                auto ab = get (slotObject, "abOther");
                if (size (ab) > 3 && slot.abOther.size() > 3)
                    ab.getArray()->set (3, convert (slot.abOther[3]));

                const AutomationTarget target { AutomationTarget::effectParam, i, j, 3 };
                auto convertPoints = [&] (juce::var& element, const char* key)
                {
                    if (auto* eo = element.getDynamicObject())
                        eo->setProperty ("sendSpan", span);
                    if (const auto* points = array (get (element, key)))
                        for (auto& p : *points)
                            if (size (p) >= 2)
                                p.getArray()->set (1, roundF (drbasic::sendTargetToSpan ((float) toDouble (at (p, 1)), span), 4));
                };
                const auto automations = get (root, "automations");
                for (int a = 0; a < (int) song.automations.size() && a < size (automations); ++a)
                    if (song.automations[(size_t) a].target == target)
                    {
                        auto element = at (automations, a);
                        convertPoints (element, "points");
                    }
                const auto patterns = get (root, "patterns");
                for (int p = 0; p < (int) song.patterns.size() && p < size (patterns); ++p)
                {
                    const auto lanes = get (at (patterns, p), "events");
                    int written = 0;
                    for (const auto& lane : song.patterns[(size_t) p].events)
                    {
                        if (lane.target.type == 0 || lane.points.empty())
                            continue;
                        auto element = at (lanes, written++);
                        if (lane.target == target)
                            convertPoints (element, "events");
                    }
                }
            }
        }
    }

    // ---- Reading ------------------------------------------------------------------------------
    std::optional<Marker> markerFromJson (const juce::var& e)
    {
        const int n = size (e);
        if (n != 4 && n != 5)
            return std::nullopt;
        Marker m;
        m.tick = toTicks (at (e, 0), 0);
        m.name = toText (at (e, 1));
        m.numerator = (std::int32_t) clampI (toInt64 (at (e, 2)), 0, 32);
        m.denominator = (std::int32_t) clampI (toInt64 (at (e, 3)), 1, 32);
        m.action = n == 5 ? (std::int32_t) clampI (toInt64 (at (e, 4)), 0, 255) : 0;
        return m;
    }

    std::vector<Marker> markersFromJson (const juce::var& list)
    {
        std::vector<Marker> markers;
        if (const auto* entries = array (list))
            for (const auto& e : *entries)
                if (auto m = markerFromJson (e))
                    markers.push_back (std::move (*m));
        std::stable_sort (markers.begin(), markers.end(), [] (const Marker& a, const Marker& b) { return a.tick < b.tick; });
        return markers;
    }

    std::optional<Note> noteFromJson (const juce::var& e, int channelCount)
    {
        const int n = size (e);
        if (n < 5)
            return std::nullopt;
        const auto channel = toInt64 (at (e, 2));
        if (channel < 0 || channel >= channelCount)
            return std::nullopt;
        Note note;
        note.position = toTicks (at (e, 0));
        note.length = toTicks (at (e, 1), 1);
        note.channel = (std::int32_t) channel;
        note.key = (std::int32_t) clampI (toInt64 (at (e, 3)), 0, 127);
        note.velocity = clampNarrow (toDouble (at (e, 4)), 0.0f, 1.0f);
        note.pan = 0.0f;
        note.finePitch = 0.0f;
        note.muted = note.slide = note.porta = false;
        note.releaseVelocity = note.modX = note.modY = 0.5f;
        note.colourGroup = 0;
        note.noteTag = 0;
        if (n >= 8)
        {
            note.pan = clampNarrow (toDouble (at (e, 5)), -1.0f, 1.0f);
            note.finePitch = clampNarrow (toDouble (at (e, 6)), -120.0f, 120.0f);
            note.muted = toBool (at (e, 7));
        }
        if (n >= 9)
            note.slide = toBool (at (e, 8));
        if (n >= 10)
            note.porta = toBool (at (e, 9));
        if (n >= 13)
        {
            note.releaseVelocity = clampNarrow (toDouble (at (e, 10)), 0.0f, 1.0f);
            note.modX = clampNarrow (toDouble (at (e, 11)), 0.0f, 1.0f);
            note.modY = clampNarrow (toDouble (at (e, 12)), 0.0f, 1.0f);
        }
        if (n >= 14)
            note.colourGroup = (std::int32_t) clampI (toInt64 (at (e, 13)), 0, 15);
        if (n >= 15)
        {
            const auto tag = toInt64 (at (e, 14));
            note.noteTag = tag < 1 ? 0 : (std::int32_t) std::min<std::int64_t> (tag, std::numeric_limits<std::int32_t>::max());
        }
        return note;
    }

    std::vector<EventPoint> eventPointsFromJson (const juce::var& list)
    {
        std::vector<EventPoint> points;
        if (const auto* entries = array (list))
            for (const auto& e : *entries)
                if (size (e) >= 2)
                    points.push_back ({ toTicks (at (e, 0), 0), clampNarrow (toDouble (at (e, 1)), 0.0f, 1.0f) });
        std::stable_sort (points.begin(), points.end(), [] (const EventPoint& a, const EventPoint& b) { return a.tick < b.tick; });
        return points;
    }

    Pattern patternFromJson (const juce::var& o, int channelCount)
    {
        Pattern p;
        p.name = textOr (o, "name");
        p.uid = uidFromJson (get (o, "uid"));
        p.length = ticksOr (o, "length", 0);
        if (has (o, "colour"))
            p.colour = colourFromText (get (o, "colour"));
        p.loopOn = boolOr (o, "loopOn", false);
        p.loopSprouterGenre = textOr (o, "loopSprouterGenre");
        p.loopMode = (std::uint8_t) clampI (int64Or (o, "loopMode", 1), 1, 3);
        if (const auto* loops = array (get (o, "channelLoops")))
        {
            for (const auto& e : *loops)
            {
                if (size (e) < 2)
                    continue;
                const auto channel = toInt64 (at (e, 0));
                if (channel < 0)
                    continue;
                auto length = toInt64 (at (e, 1));
                if (length < -2)
                    length = -3;
                p.channelLoops.push_back ({ (std::int32_t) std::min<std::int64_t> (channel, std::numeric_limits<std::int32_t>::max()),
                                            (std::int32_t) std::min<std::int64_t> (length, std::numeric_limits<std::int32_t>::max()) });
            }
        }
        p.markers = markersFromJson (get (o, "markers"));
        if (const auto* notes = array (get (o, "notes")))
        {
            p.notes.reserve ((size_t) notes->size());
            for (const auto& e : *notes)
                if (auto n = noteFromJson (e, channelCount))
                    p.notes.push_back (*n);
        }
        p.sortNotes();
        if (const auto* lanes = array (get (o, "events")))
        {
            for (const auto& e : *lanes)
            {
                PatternEvents lane;
                lane.target = targetFromJson (get (e, "target"));
                lane.points = eventPointsFromJson (get (e, "events"));
                if (lane.target.type != 0 && ! lane.points.empty())
                    p.events.push_back (std::move (lane));
            }
        }
        return p;
    }

    Automation automationFromJson (const juce::var& o)
    {
        Automation a;
        a.name = textOr (o, "name");
        a.uid = uidFromJson (get (o, "uid"));
        a.target = targetFromJson (get (o, "target"));
        if (const auto* points = array (get (o, "points")))
        {
            for (const auto& e : *points)
            {
                const int n = size (e);
                if (n < 2)
                    continue;
                a.points.push_back ({ toTicks (at (e, 0), 0), clampNarrow (toDouble (at (e, 1)), 0.0f, 1.0f),
                                      n >= 3 ? clampNarrow (toDouble (at (e, 2)), -1.0f, 1.0f) : 0.0f });
            }
        }
        std::stable_sort (a.points.begin(), a.points.end(), [] (const AutomationPoint& x, const AutomationPoint& y) { return x.tick < y.tick; });
        const auto source = get (o, "source");
        if (size (source) >= 3)
        {
            a.source = { toInt (at (source, 0)), toInt (at (source, 1)), toInt (at (source, 2)), size (source) >= 4 ? toInt (at (source, 3)) : -1 };
        }
        if (const auto* curve = array (get (o, "curve")))
            for (const auto& x : *curve)
                a.curve.push_back (clampNarrow (toDouble (x), 0.0f, 1.0f));
        return a;
    }

    void readLoop (const juce::var& value, std::int64_t& start, std::int64_t& end)
    {
        if (size (value) != 2)
            return;
        start = toTicks (at (value, 0), 0);
        end = toTicks (at (value, 1), start);
    }

    /** The track entry i of a playlist track list, growing the list; null when i is out of range. */
    PlaylistTrack* trackAt (Song& song, const juce::var& entry)
    {
        const auto i = toInt64 (at (entry, 0));
        if (i < 0 || i >= maxPlaylistTracks)
            return nullptr;
        if ((std::int64_t) song.playlistTracks.size() <= i)
            song.playlistTracks.resize ((size_t) i + 1);
        return &song.playlistTracks[(size_t) i];
    }

    template <typename Fn>
    void forEachTrackEntry (Song& song, const juce::var& root, const char* key, Fn&& fn)
    {
        if (const auto* entries = array (get (root, key)))
            for (const auto& e : *entries)
                fn (e);
    }

    void readPlaylistTracks (Song& song, const juce::var& root)
    {
        forEachTrackEntry (song, root, "playlistTracks", [&] (const juce::var& e)
        {
            if (size (e) != 3)
                return;
            if (auto* t = trackAt (song, e))
            {
                *t = PlaylistTrack {};
                t->name = toText (at (e, 1));
                t->muted = toBool (at (e, 2));
            }
        });
        forEachTrackEntry (song, root, "playlistTrackHeights", [&] (const juce::var& e)
        {
            if (size (e) == 2)
                if (auto* t = trackAt (song, e))
                    t->height = (std::int32_t) clampI (toInt64 (at (e, 1)), 0, 400);
        });
        forEachTrackEntry (song, root, "playlistTrackColours", [&] (const juce::var& e)
        {
            if (size (e) == 2)
                if (auto* t = trackAt (song, e))
                    t->colour = colourFromNumber (at (e, 1));
        });
        forEachTrackEntry (song, root, "playlistTrackGroups", [&] (const juce::var& e)
        {
            if (size (e) != 3)
                return;
            const bool first = toInt64 (at (e, 0)) == 0;
            if (auto* t = trackAt (song, e))
            {
                t->grouped = ! first && toInt64 (at (e, 1)) != 0;
                t->collapsed = toInt64 (at (e, 2)) != 0;
            }
        });
        forEachTrackEntry (song, root, "playlistTrackLocks", [&] (const juce::var& e)
        {
            if (size (e) < 3)
                return;
            if (auto* t = trackAt (song, e))
            {
                t->locked = toInt64 (at (e, 1)) != 0;
                t->lockValue = (std::int32_t) clampI (toInt64 (at (e, 2)), -1000, 1000);
            }
        });
        forEachTrackEntry (song, root, "playlistTrackPerformance", [&] (const juce::var& e)
        {
            if (size (e) < 7)
                return;
            if (auto* t = trackAt (song, e))
            {
                auto& p = t->performance;
                p.trackMode = (std::uint8_t) clampI (toInt64 (at (e, 1)), 0, 3);
                p.motion = (std::uint8_t) clampI (toInt64 (at (e, 2)), 0, 6);
                p.triggerSync = (std::uint8_t) clampI (toInt64 (at (e, 3)), 0, 6);
                p.queue = toInt64 (at (e, 4)) != 0;
                p.tolerant = toInt64 (at (e, 5)) != 0;
                p.positionSync = (std::uint8_t) clampI (toInt64 (at (e, 6)), 0, 6);
            }
        });
        forEachTrackEntry (song, root, "playlistTrackIcons", [&] (const juce::var& e)
        {
            if (size (e) >= 2)
                if (auto* t = trackAt (song, e))
                    t->icon = (std::int32_t) clampI (toInt64 (at (e, 1)), 0, 65535);
        });
    }

    void readPlaylistTrackModes (Song& song, const juce::var& root)
    {
        const auto inserts = (std::int64_t) song.mixer.size();
        forEachTrackEntry (song, root, "playlistTrackModes", [&] (const juce::var& e)
        {
            if (size (e) != 4)
                return;
            const auto i = toInt64 (at (e, 0));
            if (i < 0 || i >= maxPlaylistTracks)
                return;
            const auto insert = toInt64 (at (e, 2));
            const auto channel = toInt64 (at (e, 3));
            const bool insertOk = insert >= 1 && insert < inserts;
            if (toText (at (e, 1)) == "audio")
            {
                if (! insertOk)
                    return;
                auto* t = trackAt (song, e);
                t->mode = 1;
                t->insert = (std::int32_t) insert;
                t->channel = -1;
            }
            else
            {
                if (channel < 0 || channel >= (std::int64_t) song.channels.size())
                    return;
                auto* t = trackAt (song, e);
                t->mode = 2;
                t->channel = (std::int32_t) channel;
                t->insert = insertOk ? (std::int32_t) insert : -1;
            }
        });
    }

    void readSession (Song& song, const juce::var& o)
    {
        song.session.me = (std::int32_t) clampI (int64Or (o, "me", 1), 1, 16777215);
        if (const auto* list = array (get (o, "participants")))
        {
            for (const auto& e : *list)
            {
                if (song.session.participants.size() >= 4)
                    break;
                Participant p;
                p.tag = (std::int32_t) clampI (int64Or (e, "tag", 1), 1, 16777215);
                if (std::any_of (song.session.participants.begin(), song.session.participants.end(),
                                 [&] (const Participant& q) { return q.tag == p.tag; }))
                    continue;
                p.name = textOr (e, "name");
                p.colour = has (e, "colour") ? colourFromText (get (e, "colour")) : 0u;
                const auto inserts = get (e, "inserts");
                if (size (inserts) == 2)
                {
                    p.insertStart = (std::int32_t) clampI (toInt64 (at (inserts, 0)), 0, 501);
                    p.insertCount = (std::int32_t) clampI (toInt64 (at (inserts, 1)), 0, 501);
                }
                const auto rows = get (e, "rows");
                if (size (rows) == 2)
                {
                    p.rowStart = (std::int32_t) std::clamp<std::int64_t> (toInt64 (at (rows, 0)), 0, std::numeric_limits<std::int32_t>::max());
                    p.rowCount = (std::int32_t) clampI (toInt64 (at (rows, 1)), 0, 100000);
                }
                p.keepFull = boolOr (e, "keepFull", false);
                song.session.participants.push_back (std::move (p));
            }
        }
    }
} // namespace

int sendSpanOf (const juce::var& root, const AutomationTarget& target, const juce::var& element)
{
    if (has (element, "sendSpan"))
        return toInt (get (element, "sendSpan"));
    const auto slot = at (get (at (get (root, "mixer"), target.a), "effects"), target.b);
    if (has (slot, "sendSpan"))
        return toInt (get (slot, "sendSpan"));
    return 127;
}

juce::String toJson (const Song& song)
{
    auto rootVar = newObject();
    auto& root = obj (rootVar);
    root.setProperty ("format", "kelv-project");
    root.setProperty ("version", 1);
    root.setProperty ("bpm", std::isfinite (song.bpm) ? song.bpm : 130.0);
    root.setProperty ("beatsPerBar", song.beatsPerBar);
    if (song.swing > 0.0f)
        root.setProperty ("swing", roundF (song.swing, 3));
    if (! song.channelGroups.empty())
    {
        auto groups = newArray();
        for (const auto& g : song.channelGroups)
            push (groups, text (g));
        root.setProperty ("channelGroups", groups);
    }
    if (song.masterPitch != 0.0f)
        root.setProperty ("masterPitch", asIs (song.masterPitch));
    if (song.substitutesBypassed) root.setProperty ("substitutesBypassed", true);
    if (song.cleanMixer) root.setProperty ("cleanMixer", true);
    if (song.performanceMode) root.setProperty ("performanceMode", true);
    if (song.autoCrossfades) root.setProperty ("autoCrossfades", true);
    if (song.playTruncatedNotes) root.setProperty ("playTruncatedNotes", true);
    if (song.fastDeclick) root.setProperty ("fastDeclick", true);
    if (song.panLaw == 1) root.setProperty ("panLaw", "triangular");
    if (! song.autoPdc) root.setProperty ("autoPdc", false);
    if (! song.compensateAutomations) root.setProperty ("compensateAutomations", false);
    if (song.timeSettings == 1) root.setProperty ("timeSettings", "signature");
    if (song.scaleRoot != -2 || song.scale != 0)
    {
        auto a = newArray();
        push (a, song.scaleRoot);
        push (a, song.scale);
        root.setProperty ("scaleHighlight", a);
    }
    setIfNotEmpty (root, "dataFolder", song.dataFolder);
    if (! song.info.isEmpty())
    {
        auto iv = newObject();
        auto& io = obj (iv);
        setIfNotEmpty (io, "title", song.info.title);
        setIfNotEmpty (io, "author", song.info.author);
        setIfNotEmpty (io, "genre", song.info.genre);
        setIfNotEmpty (io, "url", song.info.url);
        setIfNotEmpty (io, "comments", song.info.comments);
        if (song.info.showOnOpen)
            io.setProperty ("showOnOpen", true);
        if (song.info.created > 0.0)
            io.setProperty ("created", song.info.created);
        if (song.info.workSeconds > 0.0)
            io.setProperty ("workSeconds", song.info.workSeconds);
        root.setProperty ("info", iv);
    }
    root.setProperty ("currentPattern", song.currentPattern);

    auto channels = newArray();
    for (const auto& c : song.channels)
        push (channels, channelToJson (c));
    root.setProperty ("channels", channels);

    auto patterns = newArray();
    for (const auto& p : song.patterns)
        push (patterns, patternToJson (p));
    root.setProperty ("patterns", patterns);

    if (! song.automations.empty())
    {
        auto automations = newArray();
        for (const auto& a : song.automations)
            push (automations, automationToJson (a));
        root.setProperty ("automations", automations);
    }
    if (! song.midiLinks.empty())
    {
        auto links = newArray();
        for (const auto& l : song.midiLinks)
        {
            auto a = newArray();
            push (a, l.controller);
            push (a, l.channel);
            push (a, targetTypeName (l.type));
            push (a, l.a);
            push (a, l.b);
            push (a, l.c);
            push (links, a);
        }
        root.setProperty ("midiLinks", links);
    }
    if (! song.initialValues.empty())
    {
        auto values = newArray();
        for (const auto& iv : song.initialValues)
        {
            auto a = newArray();
            push (a, targetTypeName (iv.target.type));
            push (a, iv.target.a);
            push (a, iv.target.b);
            push (a, iv.target.c);
            push (a, asIs (iv.value));
            push (values, a);
        }
        root.setProperty ("initialValues", values);
    }

    root.setProperty ("playlist", clipsToJson (song.playlist));
    if (song.patternBlocks)
        root.setProperty ("patternBlocks", true);
    if (! song.blocks.empty())
        root.setProperty ("blocks", blocksToJson (song.blocks));

    writePlaylistTracks (root, song.playlistTracks);

    // A single arrangement with its own name is written too, so that the name is kept.
    const bool writeArrangements = song.arrangements.size() >= 2
                                   || std::any_of (song.arrangements.begin(), song.arrangements.end(),
                                                   [] (const Arrangement& a)
                                                   { return ! a.markers.empty() || ! a.blocks.empty() || a.name != "Arrangement 1"; });
    if (writeArrangements)
    {
        auto list = newArray();
        for (int k = 0; k < (int) song.arrangements.size(); ++k)
        {
            const auto& a = song.arrangements[(size_t) k];
            auto av = newObject();
            auto& ao = obj (av);
            ao.setProperty ("name", text (a.name));
            if (k != song.currentArrangement)
            {
                ao.setProperty ("clips", clipsToJson (a.clips));
                if (! a.blocks.empty())
                    ao.setProperty ("blocks", blocksToJson (a.blocks));
                if (a.loopStart < a.loopEnd)
                    ao.setProperty ("loop", loopToJson (a.loopStart, a.loopEnd));
            }
            if (! a.markers.empty())
                ao.setProperty ("markers", markersToJson (a.markers));
            push (list, av);
        }
        root.setProperty ("arrangements", list);
        root.setProperty ("currentArrangement", song.currentArrangement);
    }

    auto mixer = newArray();
    for (const auto& in : song.mixer)
        push (mixer, insertToJson (in));
    root.setProperty ("mixer", mixer);

    sendTargetPass (song, rootVar);

    root.setProperty ("mode", song.mode == 1 ? "song" : "pattern");
    if (song.loopStart < song.loopEnd)
        root.setProperty ("loop", loopToJson (song.loopStart, song.loopEnd));
    setIfNotEmpty (root, "projectId", song.projectId);
    if (song.nextUid != 0)
        root.setProperty ("nextUid", uidToJson (song.nextUid));
    if (std::any_of (song.arrangements.begin(), song.arrangements.end(), [] (const Arrangement& a) { return a.uid != 0; }))
    {
        auto uids = newArray();
        for (const auto& a : song.arrangements)
            push (uids, uidToJson (a.uid));
        root.setProperty ("arrangementUids", uids);
    }
    if (song.session.me != 1 || ! song.session.participants.empty())
    {
        auto sv = newObject();
        obj (sv).setProperty ("me", song.session.me);
        auto list = newArray();
        for (const auto& p : song.session.participants)
        {
            auto pv = newObject();
            auto& po = obj (pv);
            po.setProperty ("tag", p.tag);
            po.setProperty ("name", text (p.name));
            po.setProperty ("colour", colourText (p.colour));
            if (p.insertCount > 0)
                po.setProperty ("inserts", loopToJson (p.insertStart, p.insertCount));
            if (p.rowCount > 0)
                po.setProperty ("rows", loopToJson (p.rowStart, p.rowCount));
            if (p.keepFull)
                po.setProperty ("keepFull", true);
            push (list, pv);
        }
        obj (sv).setProperty ("participants", list);
        root.setProperty ("session", sv);
    }

    return juce::JSON::toString (rootVar, false, 15);
}

std::optional<Song> parse (const juce::String& textIn, juce::String& error)
{
    juce::var root;
    const auto parsed = json::parse (textIn, root);
    if (parsed.failed())
    {
        error = "invalid JSON: " + parsed.getErrorMessage();
        return std::nullopt;
    }
    const auto format = pjson::isObj (root) ? textOr (root, "format") : std::string();
    if (format != "kelv-project" && format != "daw-project")
    {
        error = "not a project from this DAW";
        return std::nullopt;
    }
    if (int64Or (root, "version", 0) >= 2)
    {
        error = "project saved by a newer version of Tavlen";
        return std::nullopt;
    }

    Song song;
    song.bpm = std::clamp (doubleOr (root, "bpm", 130.0), 10.0, 999.0);
    song.beatsPerBar = (std::int32_t) clampI (int64Or (root, "beatsPerBar", 4), 1, 32);
    song.swing = clampNarrow (doubleOr (root, "swing", 0.0), 0.0f, 1.0f);
    if (const auto* groups = array (get (root, "channelGroups")))
        for (const auto& g : *groups)
            song.channelGroups.push_back (toText (g));
    song.masterPitch = clampNarrow (doubleOr (root, "masterPitch", 0.0), -1200.0f, 1200.0f);
    song.substitutesBypassed = boolOr (root, "substitutesBypassed", false);
    song.cleanMixer = boolOr (root, "cleanMixer", false);
    song.performanceMode = boolOr (root, "performanceMode", false);
    song.autoCrossfades = boolOr (root, "autoCrossfades", false);
    song.playTruncatedNotes = boolOr (root, "playTruncatedNotes", false);
    song.fastDeclick = boolOr (root, "fastDeclick", false);
    song.panLaw = textOr (root, "panLaw") == "triangular" ? 1 : 0;
    song.autoPdc = boolOr (root, "autoPdc", true);
    song.compensateAutomations = boolOr (root, "compensateAutomations", true);
    song.timeSettings = textOr (root, "timeSettings") == "signature" ? 1 : 0;
    const auto scale = get (root, "scaleHighlight");
    if (size (scale) >= 2)
    {
        const auto rootKey = std::min<std::int64_t> (toInt64 (at (scale, 0)), 255);
        song.scaleRoot = (std::int32_t) (rootKey < -2 ? -3 : rootKey);
        song.scale = (std::int32_t) clampI (toInt64 (at (scale, 1)), 0, 11);
    }
    song.dataFolder = textOr (root, "dataFolder");
    const auto info = get (root, "info");
    if (pjson::isObj (info))
    {
        song.info.title = textOr (info, "title");
        song.info.author = textOr (info, "author");
        song.info.genre = textOr (info, "genre");
        song.info.url = textOr (info, "url");
        song.info.comments = textOr (info, "comments");
        song.info.showOnOpen = boolOr (info, "showOnOpen", false);
        song.info.created = std::max (doubleOr (info, "created", 0.0), 0.0);
        song.info.workSeconds = std::max (doubleOr (info, "workSeconds", 0.0), 0.0);
    }
    song.currentPattern = toInt (get (root, "currentPattern"));

    if (const auto* channels = array (get (root, "channels")))
    {
        song.channels.reserve ((size_t) channels->size());
        for (const auto& c : *channels)
            song.channels.push_back (channelFromJson (c, song));
    }

    if (! has (root, "panLaw"))
        for (const auto& c : song.channels)
            if (c.samplerSettings.drChannel.size() == 90 && c.samplerSettings.drChannel.back() == 2)
                song.panLaw = 1;

    if (const auto* patterns = array (get (root, "patterns")))
        for (const auto& p : *patterns)
            song.patterns.push_back (patternFromJson (p, (int) song.channels.size()));
    if (song.patterns.empty())
    {
        song.patterns.emplace_back();
        song.patterns.back().name = "Pattern 1";
    }

    if (const auto* automations = array (get (root, "automations")))
        for (const auto& a : *automations)
            song.automations.push_back (automationFromJson (a));

    song.playlist = clipsFromJson (get (root, "playlist"), song);
    song.patternBlocks = boolOr (root, "patternBlocks", false);
    song.blocks = blocksFromJson (get (root, "blocks"), song);

    if (const auto* links = array (get (root, "midiLinks")))
    {
        for (const auto& e : *links)
        {
            if (size (e) != 6)
                continue;
            MidiLink l;
            l.controller = (std::int32_t) clampI (toInt64 (at (e, 0)), 0, 127);
            const auto channel = toInt64 (at (e, 1));
            l.channel = channel < 0 ? -1 : (std::int32_t) std::min<std::int64_t> (channel, 15);
            l.type = (std::uint8_t) targetTypeFromName (at (e, 2).isString() ? at (e, 2).toString() : juce::String());
            l.a = toInt (at (e, 3));
            l.b = toInt (at (e, 4));
            l.c = toInt (at (e, 5));
            song.midiLinks.push_back (l);
        }
    }
    if (const auto* values = array (get (root, "initialValues")))
    {
        for (const auto& e : *values)
        {
            if (size (e) != 5)
                continue;
            AutomationTarget t;
            t.type = (std::uint8_t) targetTypeFromName (at (e, 0).isString() ? at (e, 0).toString() : juce::String());
            t.a = toInt (at (e, 1));
            t.b = toInt (at (e, 2));
            t.c = toInt (at (e, 3));
            song.setInitialValue (t, clampNarrow (toDouble (at (e, 4)), 0.0f, 1.0f));
        }
    }

    readPlaylistTracks (song, root);

    const auto arrangements = get (root, "arrangements");
    if (size (arrangements) > 0)
    {
        song.arrangements.clear();
        for (const auto& e : *arrangements.getArray())
        {
            Arrangement a;
            a.name = textOr (e, "name");
            a.clips = clipsFromJson (get (e, "clips"), song);
            a.blocks = blocksFromJson (get (e, "blocks"), song);
            readLoop (get (e, "loop"), a.loopStart, a.loopEnd);
            a.markers = markersFromJson (get (e, "markers"));
            song.arrangements.push_back (std::move (a));
        }
        song.currentArrangement = (std::int32_t) clampI (int64Or (root, "currentArrangement", 0), 0, (std::int64_t) song.arrangements.size() - 1);
        auto& current = song.arrangements[(size_t) song.currentArrangement];
        current.clips.clear();
        current.blocks.clear();
    }

    song.mode = textOr (root, "mode") == "song" ? 1 : 0;
    readLoop (get (root, "loop"), song.loopStart, song.loopEnd);

    if (const auto* mixer = array (get (root, "mixer")))
    {
        for (const auto& e : *mixer)
        {
            if (song.mixer.size() > (size_t) Song::maxInserts)
                break;
            song.mixer.push_back (insertFromJson (e));
        }
    }
    if (song.mixer.empty())
        song.mixer = makeMixerInserts (16);
    for (const auto& c : song.channels)
        if (c.mixer >= (int) song.mixer.size())
            song.validInsert (c.mixer);
    const auto insertCount = (int) song.mixer.size();
    for (auto& in : song.mixer)
        in.sends.erase (std::remove_if (in.sends.begin(), in.sends.end(),
                                        [&] (const Send& s) { return s.target < 1 || s.target >= insertCount; }),
                        in.sends.end());

    readPlaylistTrackModes (song, root);

    // Send targets of automations and event lanes back onto the model's scale.
    const auto automationList = get (root, "automations");
    for (int n = 0; n < (int) song.automations.size() && n < size (automationList); ++n)
    {
        auto& a = song.automations[(size_t) n];
        if (! drbasic::isSendTargetParam (song, a.target))
            continue;
        const int span = sendSpanOf (root, a.target, at (automationList, n));
        for (auto& p : a.points)
            p.value = drbasic::sendTargetFromSpan (p.value, span);
    }
    const auto patternList = get (root, "patterns");
    for (int n = 0; n < (int) song.patterns.size() && n < size (patternList); ++n)
    {
        const auto lanes = get (at (patternList, n), "events");
        int next = 0;
        for (auto& lane : song.patterns[(size_t) n].events)
        {
            juce::var element;
            while (next < size (lanes))
            {
                const auto candidate = at (lanes, next++);
                if (size (get (candidate, "target")) == 4 && size (get (candidate, "events")) > 0)
                {
                    element = candidate;
                    break;
                }
            }
            if (element.isVoid())
                break;
            if (! drbasic::isSendTargetParam (song, lane.target))
                continue;
            const int span = sendSpanOf (root, lane.target, element);
            for (auto& p : lane.points)
                p.value = drbasic::sendTargetFromSpan (p.value, span);
        }
    }

    song.currentPattern = std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1);
    song.projectId = textOr (root, "projectId");
    song.nextUid = uidFromJson (get (root, "nextUid"));
    const auto uids = get (root, "arrangementUids");
    if (size (uids) == (int) song.arrangements.size())
        for (int i = 0; i < size (uids); ++i)
            song.arrangements[(size_t) i].uid = uidFromJson (at (uids, i));

    const auto session = get (root, "session");
    if (pjson::isObj (session))
        readSession (song, session);
    return song;
}
} // namespace kelv::ProjectFile
