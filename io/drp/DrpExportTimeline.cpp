// The time-based content of the DR export: patterns with their notes and event lanes, automation
// clips and their links, initial control values, arrangements with items, tracks and markers, and
// the DR control that each automation target reaches.
#include "io/drp/DrpExportConverter.h"

#include "fx/drmap/DrParamMapping.h"
#include "instruments/InstrumentKind.h"

#include <cstring>

namespace kelv::drpexport::detail
{
namespace
{
    /** A pattern item keeps its start and end as integers in the bytes of the two offsets. */
    float intBits (std::int32_t v)
    {
        float f;
        std::memcpy (&f, &v, sizeof f);
        return f;
    }

    /** The inverse of a rising or falling conversion on 0..1, by 40 halvings. */
    std::function<float (float)> inverseOf (std::function<float (float)> g)
    {
        const bool rising = g (1.0f) >= g (0.0f);
        return [g = std::move (g), rising] (float v)
        {
            double low = 0.0, high = 1.0;
            for (int i = 0; i < 40; ++i)
            {
                const double mid = (low + high) * 0.5;
                const bool lower = v <= g ((float) mid);
                if (lower == rising)
                    high = mid;
                else
                    low = mid;
            }
            return (float) ((low + high) * 0.5);
        };
    }
} // namespace

std::optional<std::uint32_t> Converter::controlFor (const AutomationTarget& t, std::function<float (float)>* valueMap) const
{
    const int channels = (int) song->channels.size();
    const auto a = (std::uint32_t) t.a;
    switch (t.type)
    {
        case AutomationTarget::channelVolume:
            if (t.a >= 0 && t.a < channels)
                return a * 65536u;
            return std::nullopt;
        case AutomationTarget::channelPan:
            if (t.a >= 0 && t.a < channels)
                return a * 65536u + 1u;
            return std::nullopt;
        case AutomationTarget::channelParam:
            if (t.a >= 0 && t.a < channels && t.c >= 0 && t.c <= 32767
                && song->channels[(size_t) t.a].instrument == (std::uint8_t) InstrumentKind::plugin
                && (size_t) t.a < project.channels.size() && project.channels[(size_t) t.a].pluginName == drp::wrapperPluginName)
                return a * 65536u + 0x8000u + (std::uint32_t) t.c;
            return std::nullopt;
        case AutomationTarget::mixerVolume: return 0x70001FC0u + a * 0x400000u;
        case AutomationTarget::mixerPan: return 0x70001FC1u + a * 0x400000u;
        case AutomationTarget::tempo: return 0x40000005u;
        case AutomationTarget::mixerSend: return 0x70002000u + a * 0x400000u + (std::uint32_t) t.b;
        case AutomationTarget::effectMix:
        {
            const auto it = slotPositions.find ({ t.a, t.b });
            if (it == slotPositions.end())
                return std::nullopt;
            return 0x70001F01u + a * 0x400000u + (std::uint32_t) it->second * 0x10000u;
        }
        case AutomationTarget::effectParam:
        {
            const auto it = slotPositions.find ({ t.a, t.b });
            if (it == slotPositions.end())
                return std::nullopt;
            const auto base = 0x70008000u + a * 0x400000u + (std::uint32_t) it->second * 0x10000u;
            const auto& name = slotPluginNames.at ({ t.a, t.b });
            if (name == drp::wrapperPluginName)
                return base + (std::uint32_t) t.c;
            for (int f = 0; f < 512; ++f)
            {
                auto mapping = effectParamFromDr (name, f);
                if (! mapping || mapping->index != t.c)
                    continue;
                if (valueMap != nullptr && mapping->convert)
                    *valueMap = inverseOf (std::move (mapping->convert));
                return base + (std::uint32_t) f;
            }
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

drp::TimeMarker Converter::markerOf (const Marker& m) const
{
    drp::TimeMarker r;
    r.position = (std::int32_t) std::max<std::int64_t> (fileTicks (m.tick), 0);
    r.name = m.name;
    if (m.numerator >= 1)
    {
        r.action = 8;
        r.numerator = m.numerator;
        r.denominator = m.denominator;
    }
    else
    {
        r.action = m.action;
        r.numerator = 4;
        r.denominator = 4;
    }
    return r;
}

void Converter::convertMarkers (const std::vector<Marker>& from, std::vector<drp::TimeMarker>& to) const
{
    for (const auto& m : from)
        to.push_back (markerOf (m));
}

void Converter::convertPatterns()
{
    const int channels = (int) song->channels.size();
    for (size_t k = 0; k < song->patterns.size(); ++k)
    {
        const auto& p = song->patterns[k];
        drp::Pattern r;
        r.number = (std::int32_t) k + 1;
        r.name = p.name;
        if (p.colour != 0)
        {
            r.colour = (std::int32_t) (p.colour & 0xFFFFFFu);
            r.hasColour = true;
        }
        r.length = p.length < 1 ? 0 : (std::int32_t) std::clamp<std::int64_t> (fileTicks (p.length), 0, INT32_MAX);
        r.looped = p.loopOn;
        r.loopMode = p.loopMode;
        for (const auto& loop : p.channelLoops)
            r.channelLoops.push_back ({ loop.channel, loop.length });
        convertMarkers (p.markers, r.markers);

        r.notes.reserve (p.notes.size());
        for (const auto& n : p.notes)
        {
            if (n.channel < 0 || n.channel >= channels)
                continue;
            drp::Note d;
            d.position = (std::uint32_t) std::clamp<std::int64_t> (fileTicks (n.position), 0, UINT32_MAX);
            d.rackChannel = (std::uint16_t) n.channel;
            const auto& target = project.channels[(size_t) n.channel];
            const bool step = n.length == 240 && n.position % 240 == 0 && (target.type == 0 || target.type == 4);
            d.length = step ? 0u : (std::uint32_t) std::clamp<std::int64_t> (fileTicks (n.length), 1, UINT32_MAX);
            d.key = (std::uint16_t) std::clamp (n.key, 0, 131);
            d.velocity = (std::uint8_t) roundClamped (n.velocity * 128.0, 0, 128);
            d.pan = (std::uint8_t) roundClamped (n.pan * 64.0 + 64.0, 0, 128);
            d.finePitch = (std::uint8_t) roundClamped (n.finePitch + 120.0, 0, 240);
            d.release = (std::uint8_t) roundClamped (n.releaseVelocity * 128.0, 0, 128);
            d.modX = (std::uint8_t) roundClamped (n.modX * 256.0, 0, 255);
            d.modY = (std::uint8_t) roundClamped (n.modY * 256.0, 0, 255);
            d.flags = (std::uint16_t) (0x4000 + (n.slide ? 8 : 0));
            d.group = (std::uint16_t) std::max (n.noteTag, 0);
            d.midiChannel = (std::uint8_t) ((n.colourGroup & 15) | (n.porta ? 16 : 0) | (n.muted ? 32 : 0));
            d.extra = 0;
            r.notes.push_back (d);
        }
        std::stable_sort (r.notes.begin(), r.notes.end(), [] (const drp::Note& x, const drp::Note& y) { return x.position < y.position; });

        for (const auto& lane : p.events)
        {
            std::function<float (float)> map;
            const auto control = controlFor (lane.target, &map);
            if (! control)
            {
                if (lane.target.type != AutomationTarget::none)
                    written->dropped.push_back ("Pattern '" + p.name + "': an event lane (its target has no DR equivalent)");
                continue;
            }
            for (const auto& point : lane.points)
            {
                const double v = map ? map (point.value) : point.value;
                r.controlEvents.push_back ({ (std::uint32_t) std::clamp<std::int64_t> (fileTicks (point.tick), 0, UINT32_MAX), *control,
                                             controlValue (lane.target.type, v) });
            }
        }
        project.patterns.push_back (std::move (r));
    }
    written->exact.push_back (std::to_string (song->patterns.size()) + " patterns (notes with every property, names, colours)");
}

void Converter::convertAutomations()
{
    int made = 0;
    for (int i = 0; i < (int) song->automations.size(); ++i)
    {
        const auto& a = song->automations[(size_t) i];
        if (a.source[0] >= 0 || a.source[3] >= 0)
        {
            written->dropped.push_back ("Automation '" + a.name + "': a live controller link");
            continue;
        }
        std::function<float (float)> map;
        const auto control = controlFor (a.target, &map);
        if (! control && a.target.type != AutomationTarget::none)
        {
            written->dropped.push_back ("Automation '" + a.name + "': its target has no DR equivalent");
            continue;
        }
        drp::Channel r;
        r.number = (std::int32_t) project.channels.size();
        r.type = 5;
        r.name = a.name;
        r.enabled = true;
        r.hasLevels = true;
        r.pan = 0;
        r.volume = 12800;
        float previousTension = 0.0f;
        bool first = true;
        for (const auto& point : a.points)
        {
            drp::AutomationPoint d;
            d.position = (double) point.tick / 960.0;
            d.value = std::clamp ((double) (map ? map (point.value) : point.value), 0.0, 1.0);
            d.tension = first ? 0.0f : -previousTension;
            d.shape = 0;
            previousTension = point.tension;
            first = false;
            r.automation.push_back (d);
        }
        if (a.points.empty())
        {
            // A target that does not exist reads as -1; DR keeps automation values in 0..1.
            const float now = song->valueOf (a.target);
            const double value = map ? map (now) : now;
            r.automation.push_back ({ 0.0, std::clamp (value, 0.0, 1.0), 0.0f, 0 });
        }
        automationChannels[i] = r.number;
        if (control)
            project.automationLinks.push_back ({ r.number, *control });
        project.channels.push_back (std::move (r));
        ++made;
    }
    if (made > 0)
        written->exact.push_back (std::to_string (made) + " automation clips (points, curves, links)");
}

void Converter::convertInitialValues()
{
    for (const auto& v : song->initialValues)
        if (const auto control = controlFor (v.target, nullptr))
            project.controlEvents.push_back ({ 0, *control, controlValue (v.target.type, v.value) });
}

void Converter::convertArrangements()
{
    const auto& s = *song;
    const double bpm = s.bpm > 0.0 ? s.bpm : 130.0;
    const double msPerTick = 60000.0 / bpm / 960.0;
    const int channels = (int) s.channels.size();
    const int patterns = (int) s.patterns.size();

    std::vector<drp::Track> tracks;
    for (int t = 0; t < (int) s.playlistTracks.size() && t < 500; ++t)
    {
        const auto& pt = s.playlistTracks[(size_t) t];
        drp::Track d;
        d.index = t;
        d.name = pt.name;
        d.enabled = ! pt.muted;
        d.colour = pt.colour == 0 ? 0x485156 : (std::int32_t) (pt.colour & 0xFFFFFFu);
        d.grouped = pt.grouped;
        d.groupExpanded = ! pt.collapsed;
        d.contentLocked = pt.locked;
        d.lockedHeight = pt.lockValue;
        d.trackMode = pt.mode == 1 ? 1 : pt.mode == 2 ? 3 : 0;
        d.trackInsert = pt.insert;
        d.trackChannel = pt.channel;
        d.icon = pt.icon;
        d.motion = pt.performance.motion;
        d.press = pt.performance.trackMode;
        d.triggerSync = pt.performance.triggerSync;
        d.positionSync = pt.performance.positionSync;
        d.queued = pt.performance.queue;
        d.tolerant = pt.performance.tolerant;
        tracks.push_back (std::move (d));
    }

    for (int i = 0; i < (int) s.arrangements.size(); ++i)
    {
        const bool current = i == s.currentArrangement;
        const auto& arrangement = s.arrangements[(size_t) i];
        drp::Arrangement r;
        r.number = i;
        r.name = arrangement.name;
        convertMarkers (current ? s.markers() : arrangement.markers, r.markers);
        const auto& clips = current ? s.playlist : arrangement.clips;
        int muted = 0;
        for (const auto& c : clips)
        {
            if (c.muted)
            {
                ++muted;
                continue;
            }
            drp::PlaylistItem d;
            d.track = std::clamp (c.track, 0, 499);
            d.position = (std::int32_t) std::clamp<std::int64_t> (fileTicks (c.start), 0, INT32_MAX);
            d.flags = 0;
            if (c.kind == Clip::patternClip && c.pattern >= 0 && c.pattern < patterns)
            {
                d.isChannelItem = 0;
                d.number = c.pattern + 1;
                d.length = (std::int32_t) std::clamp<std::int64_t> (fileTicks (c.length), 1, INT32_MAX);
                const bool offset = c.offset > 0;
                d.startOffset = intBits (offset ? (std::int32_t) std::clamp<std::int64_t> (fileTicks (c.offset), 0, INT32_MAX) : -1);
                d.endOffset = intBits (offset ? (std::int32_t) std::clamp<std::int64_t> (fileTicks (c.offset + c.length), 0, INT32_MAX) : -1);
                d.fadeIn = d.fadeOut = d.gain = d.pitch = 0.0f;
                d.itemFlag = false;
                d.speed = 1.0;
            }
            else if (c.kind == Clip::audioClip && c.channel >= 0 && c.channel < channels)
            {
                d.isChannelItem = 1;
                d.number = c.channel;
                const double speed = c.speed > 0.0 ? c.speed : 1.0;
                d.length = (std::int32_t) std::clamp<std::int64_t> (fileTicks (std::llround ((double) c.length / speed)), 1, INT32_MAX);
                double stretch = 1.0;
                const auto& source = s.channels[(size_t) c.channel];
                if (source.samplerSettings.stretchBeats > 0.0f && options->sampleLength)
                    if (const double seconds = options->sampleLength (source.sample); seconds > 0.0)
                        stretch = (seconds * 1000.0) / (source.samplerSettings.stretchBeats * 60000.0 / bpm);
                const double start = ((double) c.offset + c.offsetFraction) / speed;
                d.startOffset = (float) (stretch * start * msPerTick);
                d.endOffset = (float) (stretch * (start + (double) c.length / speed) * msPerTick);
                d.fadeIn = (float) ((double) c.fadeIn * msPerTick);
                d.fadeOut = (float) ((double) c.fadeOut * msPerTick);
                d.gain = c.gain;
                d.pitch = c.pitch;
                d.itemFlag = c.reversed;
                d.speed = speed;
            }
            else if (c.kind == Clip::automationClip && automationChannels.count (c.automation) != 0)
            {
                d.isChannelItem = 1;
                d.number = automationChannels.at (c.automation);
                d.length = (std::int32_t) std::clamp<std::int64_t> (fileTicks (c.length), 1, INT32_MAX);
                const bool offset = c.offset > 0;
                d.startOffset = offset ? (float) ((double) c.offset / 960.0) : -1.0f;
                d.endOffset = offset ? (float) ((double) (c.offset + c.length) / 960.0) : -1.0f;
                d.gain = 1.0f;
                d.pitch = d.fadeIn = d.fadeOut = 0.0f;
                d.itemFlag = false;
                d.speed = 1.0;
            }
            else
            {
                continue;
            }
            r.items.push_back (d);
        }
        std::stable_sort (r.items.begin(), r.items.end(), [] (const drp::PlaylistItem& x, const drp::PlaylistItem& y) { return x.position < y.position; });
        r.tracks = tracks;
        if (muted > 0)
            written->worthKnowing.push_back ("Arrangement '" + arrangement.name + "': " + std::to_string (muted) + " muted clip(s) left out");
        project.arrangements.push_back (std::move (r));
    }
    written->exact.push_back ("Playlist: " + std::to_string (s.arrangements.size()) + " arrangement(s), tracks, markers");
}
} // namespace kelv::drpexport::detail
