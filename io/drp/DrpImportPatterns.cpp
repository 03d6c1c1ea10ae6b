// DR patterns into song patterns: notes, markers, loops and event lanes, then the control values
// DR keeps outside patterns.
#include "io/drp/DrControlTargets.h"
#include "io/drp/DrMarkersAndSidechains.h"
#include "io/drp/DrpImportPhases.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kelv::drpimport
{
namespace
{
    constexpr std::int32_t uncolouredPattern = 0x485156;

    Note noteFromDr (const DrpImportContext& context, const drp::Note& dr, std::int32_t channel)
    {
        Note n;
        n.position = context.ticks (dr.position);
        n.length = dr.length == 0 ? Song::ticksPerStep : context.ticks (dr.length);
        n.channel = channel;
        n.key = dr.key;
        n.velocity = std::min (dr.velocity / 128.0f, 1.0f);
        n.pan = std::clamp ((dr.pan - 64) / 64.0f, -1.0f, 1.0f);
        n.finePitch = (float) (std::min<int> (dr.finePitch, 240) - 120);
        n.slide = (dr.flags & 0x0F) == 8;
        const auto colourByte = dr.midiChannel; // DR's colour byte: colour, porta and the skip flag
        n.porta = (colourByte & 0x10) != 0;
        n.muted = (colourByte & 0x20) != 0;
        n.releaseVelocity = 0.5f;
        n.modX = 0.5f;
        n.modY = 0.5f;
        n.colourGroup = colourByte & 0x0F;
        n.noteTag = dr.group;
        return n;
    }

    Pattern patternFromDr (const DrpImportContext& context, const drp::Pattern& dr)
    {
        Pattern p;
        p.name = dr.name.empty() ? "Pattern " + std::to_string (dr.number) : dr.name;
        if (dr.hasColour && dr.colour != uncolouredPattern)
            p.colour = 0xFF000000u | (std::uint32_t) dr.colour;
        for (const auto& m : dr.markers)
            p.markers.push_back (markerFromDr ((std::int64_t) context.ppq(), m));
        std::stable_sort (p.markers.begin(), p.markers.end(), [] (const Marker& a, const Marker& b) { return a.tick < b.tick; });
        p.loopOn = dr.looped;
        p.loopMode = (std::uint8_t) std::clamp (dr.loopMode, 1, 3);
        p.length = context.ticks ((std::uint32_t) dr.length);

        for (const auto& loop : dr.channelLoops)
        {
            const auto it = context.channelIndexByDrId.find (loop.channel);
            if (it == context.channelIndexByDrId.end())
                continue;
            const bool known = std::any_of (p.channelLoops.begin(), p.channelLoops.end(),
                                            [&] (const ChannelLoop& l) { return l.channel == it->second; });
            if (! known)
                p.channelLoops.push_back ({ it->second, loop.length < -2 ? -3 : loop.length });
        }

        p.notes.reserve (dr.notes.size());
        for (const auto& note : dr.notes)
            if (const auto it = context.channelIndexByDrId.find (note.rackChannel); it != context.channelIndexByDrId.end())
                p.notes.push_back (noteFromDr (context, note, it->second));
        p.sortNotes();
        return p;
    }

    using TargetKey = std::tuple<std::uint8_t, std::int32_t, std::int32_t, std::int32_t>;
    TargetKey keyOf (const AutomationTarget& t) { return { t.type, t.a, t.b, t.c }; }

    /** One event lane per control of the DR pattern, replacing lanes of the same target. */
    void importPatternEvents (DrpImportContext& context, const drp::Pattern& dr, Pattern& pattern)
    {
        auto& lanes = pattern.events;
        std::map<TargetKey, std::vector<std::int32_t>> lanesOf;
        std::vector<bool> replaced (lanes.size(), false);
        for (size_t i = 0; i < lanes.size(); ++i)
            lanesOf[keyOf (lanes[i].target)].push_back ((std::int32_t) i);

        // The events of each control, the controls in order of first appearance.
        std::vector<drp::ControlId> controls;
        std::map<drp::ControlId, std::vector<const drp::ControlEvent*>> eventsOf;
        for (const auto& e : dr.controlEvents)
        {
            auto& list = eventsOf[e.control];
            if (list.empty())
                controls.push_back (e.control);
            list.push_back (&e);
        }

        for (const auto control : controls)
        {
            AutomationTarget target;
            const auto convert = drControlValueFunction (context, control, target);
            if (! convert)
                continue;
            std::vector<EventPoint> points;
            for (const auto* e : eventsOf[control])
                points.push_back ({ context.ticks (e->position), convert (e->value) });
            std::stable_sort (points.begin(), points.end(), [] (const EventPoint& a, const EventPoint& b) { return a.tick < b.tick; });
            std::vector<EventPoint> merged;
            for (const auto& point : points)
            {
                if (! merged.empty() && merged.back().tick == point.tick)
                    merged.back().value = point.value;
                else
                    merged.push_back (point);
            }
            // A later lane of a target replaces the earlier one and takes its place at the end.
            auto& same = lanesOf[keyOf (target)];
            for (const auto index : same)
                replaced[(size_t) index] = true;
            same.assign (1, (std::int32_t) lanes.size());
            lanes.push_back ({ target, std::move (merged) });
            replaced.push_back (false);
            if (auto* report = context.report())
                DrpImportReport::count (report->converted, "Pattern events");
        }

        size_t kept = 0;
        for (size_t i = 0; i < lanes.size(); ++i)
        {
            if (replaced[i])
                continue;
            if (kept != i)
                lanes[kept] = std::move (lanes[i]);
            ++kept;
        }
        lanes.resize (kept);
    }
} // namespace

void importPatterns (DrpImportContext& context)
{
    auto& song = context.song;
    for (const auto& dr : context.project.patterns)
    {
        auto pattern = patternFromDr (context, dr);
        if (pattern.notes.empty() && dr.controlEvents.empty() && pattern.markers.empty())
            continue;
        context.patternIndexByDrId[dr.number] = (std::int32_t) song.patterns.size();
        song.patterns.push_back (std::move (pattern));
    }

    for (const auto& dr : context.project.patterns)
    {
        if (dr.controlEvents.empty())
            continue;
        const auto it = context.patternIndexByDrId.find (dr.number);
        if (it != context.patternIndexByDrId.end())
            importPatternEvents (context, dr, song.patterns[(size_t) it->second]);
    }

    for (const auto& e : context.project.controlEvents)
    {
        AutomationTarget target;
        if (const auto convert = drControlValueFunction (context, e.control, target))
        {
            const float v = convert (e.value);
            song.setValue (target, v);
            song.setInitialValue (target, v);
        }
    }
}

void chooseCurrentPattern (DrpImportContext& context)
{
    auto& song = context.song;
    const auto selected = context.project.selectedPattern;
    if (const auto it = context.patternIndexByDrId.find (selected); selected >= 1 && it != context.patternIndexByDrId.end())
    {
        song.currentPattern = it->second;
        return;
    }
    auto best = std::clamp (song.currentPattern, 0, std::max (0, (int) song.patterns.size() - 1));
    for (size_t i = 0; i < song.patterns.size(); ++i)
        if (song.patterns[i].notes.size() > song.patterns[(size_t) best].notes.size())
            best = (int) i;
    song.currentPattern = best;
}
} // namespace kelv::drpimport
