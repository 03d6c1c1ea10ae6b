#include "io/ProjectFile.h"
#include "io/ProjectJson.h"

namespace kelv::ProjectFile
{
using namespace pjson;

namespace
{
    /** Six significant digits, halves away from zero; 0 for a gain of 0 or less. */
    double gainForm (float g)
    {
        if (! (g > 0.0f) || ! std::isfinite (g))
            return 0.0;
        const double x = g;
        const double s = std::pow (10.0, 5.0 - std::floor (std::log10 (x)));
        return std::round (x * s) / s;
    }

    constexpr std::int64_t maxPlaylistTrack = 499;
} // namespace

juce::var clipsToJson (const std::vector<Clip>& clips)
{
    auto list = newArray();
    for (const auto& c : clips)
    {
        auto a = newArray();
        push (a, c.pattern);
        push (a, c.track);
        push (a, integer (c.start));
        push (a, integer (c.length));
        push (a, integer (c.offset));
        push (a, (int) c.kind);
        push (a, c.kind == Clip::automationClip ? c.automation : c.channel);

        const double offsetFraction = roundF (c.offsetFraction, 4);
        const double pan = roundF (c.pan, 3);
        const double pitch = roundF (c.pitch, 3);
        const double speed = roundAway (c.speed, 6);

        int last = 6;
        if (c.uid != 0) last = 16;
        else if (speed != 1.0) last = 15;
        else if (c.reversed) last = 14;
        else if (pitch != 0.0) last = 13;
        else if (pan != 0.0) last = 12;
        else if (offsetFraction != 0.0) last = 11;
        else if (c.muted) last = 10;
        else if (c.fadeIn > 0 || c.fadeOut > 0 || c.gain != 1.0f) last = 9;

        if (last >= 9)
        {
            push (a, integer (c.fadeIn));
            push (a, integer (c.fadeOut));
            push (a, gainForm (c.gain));
        }
        if (last >= 10) push (a, c.muted);
        if (last >= 11) push (a, offsetFraction);
        if (last >= 12) push (a, pan);
        if (last >= 13) push (a, pitch);
        if (last >= 14) push (a, c.reversed);
        if (last >= 15) push (a, speed);
        if (last >= 16) push (a, uidToJson (c.uid));
        push (list, a);
    }
    return list;
}

std::vector<Clip> clipsFromJson (const juce::var& list, const Song& song)
{
    std::vector<Clip> clips;
    const auto* entries = array (list);
    if (entries == nullptr)
        return clips;

    for (const auto& e : *entries)
    {
        const int n = size (e);
        if (n < 5)
            continue;
        Clip c;
        c.pattern = toInt (at (e, 0));
        c.track = (std::int32_t) clampI (toInt64 (at (e, 1)), 0, maxPlaylistTrack);
        c.start = toTicks (at (e, 2), 0);
        c.length = toTicks (at (e, 3));
        c.offset = toTicks (at (e, 4), 0);
        if (n >= 10)
        {
            c.fadeIn = toTicks (at (e, 7), 0);
            c.fadeOut = toTicks (at (e, 8), 0);
            c.gain = clampNarrow (toDouble (at (e, 9)), 0.0f, 63.1f);
            if (n > 10) c.muted = toBool (at (e, 10));
            if (n > 11) c.offsetFraction = clampNarrow (toDouble (at (e, 11)), -0.5f, 0.5f);
            if (n > 12) c.pan = clampNarrow (toDouble (at (e, 12)), -1.0f, 1.0f);
            if (n > 13) c.pitch = clampNarrow (toDouble (at (e, 13)), -12.0f, 12.0f);
            if (n > 14) c.reversed = toBool (at (e, 14));
            if (n > 15) c.speed = std::clamp (toDouble (at (e, 15)), 0.01, 100.0);
            if (n > 16) c.uid = uidFromJson (at (e, 16));
        }

        const auto kind = n >= 7 ? toInt64 (at (e, 5)) : 0;
        const auto index = n >= 7 ? toInt64 (at (e, 6)) : -1;
        if (c.length <= 0)
            continue;
        if (kind == 2)
        {
            if (index < 0 || index >= (std::int64_t) song.automations.size())
                continue;
            c.kind = Clip::automationClip;
            c.automation = (std::int32_t) index;
            c.channel = -1;
        }
        else if (kind == 1)
        {
            if (index < 0 || index >= (std::int64_t) song.channels.size())
                continue;
            c.kind = Clip::audioClip;
            c.channel = (std::int32_t) index;
            c.automation = -1;
        }
        else
        {
            if (c.pattern < 0 || c.pattern >= (int) song.patterns.size())
                continue;
            c.kind = Clip::patternClip;
            c.channel = -1;
            c.automation = -1;
        }
        c.autoFadeIn = c.autoFadeOut = 0;
        clips.push_back (c);
    }
    return clips;
}

juce::var blocksToJson (const std::vector<PatternBlock>& blocks)
{
    auto list = newArray();
    for (const auto& b : blocks)
    {
        auto a = newArray();
        push (a, b.pattern);
        push (a, integer (b.tick));
        push (list, a);
    }
    return list;
}

std::vector<PatternBlock> blocksFromJson (const juce::var& list, const Song& song)
{
    std::vector<PatternBlock> blocks;
    if (const auto* entries = array (list))
        for (const auto& e : *entries)
            if (size (e) == 2)
                blocks.push_back ({ toInt (at (e, 0)), toTicks (at (e, 1)) });
    prunePatternBlocks (blocks, (int) song.patterns.size());
    return blocks;
}

juce::var standInsToJson (const std::vector<StandIn>& standIns)
{
    auto list = newArray();
    for (const auto& s : standIns)
    {
        auto v = newObject();
        auto& o = obj (v);
        if (s.pattern != 0)
            o.setProperty ("pattern", uidToJson (s.pattern));
        if (s.loop)
            o.setProperty ("loop", true);
        o.setProperty ("path", text (s.path));
        o.setProperty ("hash", text (s.hash));
        o.setProperty ("length", integer (s.length));
        setIfNotEmpty (o, "plugin", s.plugin);
        setIfNotEmpty (o, "by", s.by);
        push (list, v);
    }
    return list;
}

std::vector<StandIn> standInsFromJson (const juce::var& list)
{
    std::vector<StandIn> out;
    if (const auto* entries = array (list))
    {
        for (const auto& e : *entries)
        {
            StandIn s;
            if (has (e, "pattern"))
                s.pattern = uidFromJson (get (e, "pattern"));
            s.loop = boolOr (e, "loop", false);
            s.path = textOr (e, "path");
            s.hash = textOr (e, "hash");
            s.length = ticksOr (e, "length", 0, 0);
            s.plugin = textOr (e, "plugin");
            s.by = textOr (e, "by");
            if (! s.path.empty())
                out.push_back (std::move (s));
        }
    }
    return out;
}
} // namespace kelv::ProjectFile
