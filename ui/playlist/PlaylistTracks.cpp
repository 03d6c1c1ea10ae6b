#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/NewProjectTemplates.h"
#include "model/Song.h"
#include "model/edit/EditHelpers.h"
#include "ui/hints/HintBar.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/Theme.h"

#include <cmath>

namespace kelv
{
juce::Colour patternColour (const Song& song, int index)
{
    if (index >= 0 && index < (int) song.patterns.size() && song.patterns[(size_t) index].colour != 0)
        return juce::Colour (song.patterns[(size_t) index].colour | 0xff000000u);
    double hue = (double) index * 0.618034 + 0.08;
    hue -= std::floor (hue);
    return juce::Colour::fromHSV ((float) hue, 0.45f, 0.75f, 1.0f);
}

juce::Colour clipTone (juce::Colour colour)
{
    return colour.withSaturation (colour.getSaturation() * 0.8f).withBrightness (juce::jmin (0.72f, colour.getBrightness()));
}

juce::Colour clipColourForChannel (const ChannelDef& channel)
{
    if (channel.colour == 0)
        return defaultClipColour;
    return clipTone (juce::Colour (channel.colour | 0xff000000u));
}

namespace
{
int zoomedDefaultRow (double zoom)
{
    return juce::jlimit (8, 640, (int) std::lround (PlaylistComponent::defaultRowHeight * zoom));
}
} // namespace

int PlaylistComponent::trackHeight (int track) const
{
    const auto& s = song();
    if (track >= 0 && s.groupCollapsed (track))
        return 7;
    int base = defaultRowHeight;
    if (juce::isPositiveAndBelow (track, (int) s.playlistTracks.size()))
    {
        const auto& record = s.playlistTracks[(size_t) track];
        if (record.lockValue > 0)
            return juce::jlimit (20, 160, (int) record.lockValue);
        if (record.height > 0)
            base = juce::jlimit (20, 160, (int) record.height);
    }
    return juce::jlimit (8, 640, (int) std::lround (base * trackZoom));
}

int PlaylistComponent::visibleTrackCount() const
{
    const int option = newProjectOptions().playlistTracks;
    const int n = juce::jlimit (1, maxTracks, option < 2 ? 1 : option);
    const int extra = option < 2 ? 1 : juce::jmin (n / 2, 7);
    int highest = 0;
    for (const auto& clip : song().playlist)
        highest = juce::jmax (highest, (int) clip.track);
    const int used = highest + 1 + extra;
    return used < n ? n : juce::jmin (used, maxTracks);
}

void PlaylistComponent::rebuildTrackTops()
{
    const int count = visibleTrackCount();
    trackTops.assign ((size_t) count + 1, 0);
    for (int i = 0; i < count; ++i)
        trackTops[(size_t) i + 1] = trackTops[(size_t) i] + trackHeight (i);
}

int PlaylistComponent::contentHeight() const
{
    if (trackTops.empty())
        return visibleTrackCount() * zoomedDefaultRow (trackZoom);
    return trackTops.back();
}

int PlaylistComponent::trackTopY (int track) const
{
    int top;
    const int size = (int) trackTops.size();
    if (size == 0)
        top = track * zoomedDefaultRow (trackZoom);
    else if (juce::jmax (track, 0) < size)
        top = trackTops[(size_t) juce::jmax (track, 0)];
    else
        top = trackTops.back() + (track - size + 1) * zoomedDefaultRow (trackZoom);
    return top - scrollY + lanesTop;
}

int PlaylistComponent::trackAtY (int y) const
{
    const int last = visibleTrackCount() - 1;
    const int stackY = y + scrollY - lanesTop;
    if (trackTops.size() >= 2)
    {
        if (stackY < 0)
            return 0;
        const auto it = std::upper_bound (trackTops.begin(), trackTops.end(), stackY);
        return juce::jlimit (0, juce::jmax (0, last), (int) (it - trackTops.begin()) - 1);
    }
    const int row = stackY / zoomedDefaultRow (trackZoom);
    return juce::jlimit (0, juce::jmax (0, last), row);
}

int PlaylistComponent::trackEdgeAt (juce::Point<int> p) const
{
    if (p.x >= headerWidth || p.y < lanesTop || p.y >= lanesTop + lanesHeight())
        return -1;
    const int r = trackAtY (p.y);
    for (int candidate : { r - 1, r })
    {
        if (candidate < 0 || song().groupCollapsed (candidate))
            continue;
        const int bottom = trackTopY (candidate) + scrollY - lanesTop + trackHeight (candidate);
        if (std::abs (p.y + scrollY - lanesTop - bottom) <= 3)
            return candidate;
    }
    return -1;
}

void PlaylistComponent::setTrackZoom (double factor, int anchorY)
{
    factor = juce::jlimit (0.5, 4.0, factor);
    if (std::abs (factor - trackZoom) < 0.0001)
        return;
    anchorY = juce::jlimit (lanesTop, juce::jmax (lanesTop, lanesTop + lanesHeight() - 1), anchorY);
    const int a = trackAtY (anchorY);
    const int oldTop = trackTopY (a) + scrollY - lanesTop;
    const double fraction = (double) (scrollY + anchorY - lanesTop - oldTop) / juce::jmax (1, trackHeight (a));
    trackZoom = factor;
    rebuildTrackTops();
    const int newTop = trackTopY (a) + scrollY - lanesTop;
    scrollY = juce::jmax (0, newTop + (int) std::lround (fraction * trackHeight (a)) - (anchorY - lanesTop));
    updateScrollBars();
    repaint();
    ui::setTransientHint ({ "Track height (vertical zoom)", juce::String (std::lround (trackZoom * 100)) + "%", false, false }, 1200);
}

void PlaylistComponent::setTrackHeights (std::vector<int> tracks, int height)
{
    engine.edit (
        [tracks, height] (Song& s) {
            for (int t : tracks)
            {
                if (t < 0)
                    continue;
                edithelpers::growTracks (s, t);
                auto& record = s.playlistTracks[(size_t) t];
                record.height = height == defaultRowHeight ? 0 : juce::jlimit (20, 160, height);
                record.releaseSizeLock();
            }
        },
        true);
    rebuildTrackTops();
    updateScrollBars();
    repaint();
}

juce::Rectangle<int> PlaylistComponent::clipBounds (int clip) const
{
    const auto& clips = song().playlist;
    if (! juce::isPositiveAndBelow (clip, (int) clips.size()))
        return {};
    const auto& c = clips[(size_t) clip];
    const float left = (float) tickToX ((double) c.start);
    const float right = (float) tickToX ((double) (c.start + c.length));
    const float w = juce::jmax (right - left - 1.0f, 3.0f);
    const auto r = juce::Rectangle<float> (left, (float) trackTopY (c.track) + 1.0f, w, (float) trackHeight (c.track) - 3.0f);
    return r.getSmallestIntegerContainer();
}

juce::Rectangle<int> PlaylistComponent::clipMenuBoxBounds (int clip) const
{
    const auto r = clipBounds (clip);
    if (r.getWidth() < 40)
        return {};
    return { r.getX() + 2, r.getY() + 1, 13, 11 };
}

juce::Rectangle<float> PlaylistComponent::gainHandleBounds (int clip) const
{
    const auto& clips = song().playlist;
    if (! juce::isPositiveAndBelow (clip, (int) clips.size()) || clips[(size_t) clip].kind != Clip::audioClip)
        return {};
    const auto r = clipBounds (clip).toFloat();
    if (r.getWidth() < 30.0f || r.getHeight() < 29.0f)
        return {};
    return { r.getX() + r.getWidth() / 2.0f - 5.0f, r.getBottom() - 6.0f, 10.0f, 6.0f };
}

// ---- Snapping -------------------------------------------------------------------------------

std::int64_t PlaylistComponent::snapGridTicks() const
{
    const auto& option = snapOptions()[(size_t) snapOptionIndex()];
    const auto bar = song().barTicks();
    switch (option.kind)
    {
        case SnapOption::none: return 1;
        case SnapOption::fixed: return option.ticks;
        case SnapOption::bar: return bar;
        default: return adaptiveGridStep (pixelsPerTick, bar, 16.0);
    }
}

std::vector<std::int64_t> PlaylistComponent::snapCandidates() const
{
    std::vector<std::int64_t> out;
    const auto& clips = song().playlist;
    for (size_t i = 0; i < clips.size(); ++i)
    {
        if (dragMode != dragNone && std::find (draggedClips.begin(), draggedClips.end(), (int) i) != draggedClips.end())
            continue;
        out.push_back (clips[i].start);
        out.push_back (clips[i].start + clips[i].length);
    }
    return out;
}

std::int64_t PlaylistComponent::snapTick (double tick, bool snap) const
{
    if (! snap)
        return (std::int64_t) std::floor (tick);
    const auto& option = snapOptions()[(size_t) snapOptionIndex()];
    const auto grid = snapGridTicks();
    if (option.kind == SnapOption::edges)
        return snapToNearest (tick, snapCandidates(), 10.0 / pixelsPerTick, grid);
    if (grid == song().barTicks())
        return song().loopRangeAt (juce::jmax ((std::int64_t) 0, (std::int64_t) std::floor (tick))).start;
    return snapDown (tick, grid);
}

std::int64_t PlaylistComponent::snapAt (double tick, const juce::ModifierKeys& mods) const
{
    return snapTick (tick, ! mods.isAltDown());
}

std::int64_t PlaylistComponent::nearestAt (double tick) const
{
    return snapTick (tick + (double) snapGridTicks() / 2.0, true);
}

// ---- Header hit rectangles -----------------------------------------------------------------

juce::Rectangle<int> PlaylistComponent::headerButtonBounds (int track) const
{
    return { 79, trackTopY (track) + trackHeight (track) / 2 - 6, 12, 12 };
}

juce::Rectangle<int> PlaylistComponent::headerButton2Bounds (int track) const
{
    const auto& s = song();
    if (s.audioTrackInsert (track) < 0 || s.groupCollapsed (track))
        return {};
    return { s.trackHasGroupedNext (track) ? 49 : 64, trackTopY (track) + trackHeight (track) / 2 - 6, 12, 12 };
}

juce::Rectangle<int> PlaylistComponent::headerButton3Bounds (int track) const
{
    const auto arm = headerButton2Bounds (track);
    if (arm.isEmpty() || trackHeight (track) < 52)
        return {};
    return arm.translated (-15, 0);
}

juce::Rectangle<int> PlaylistComponent::groupToggleBounds (int track) const
{
    if (! song().trackHasGroupedNext (track))
        return {};
    return { 64, trackTopY (track) + trackHeight (track) / 2 - 7, 13, 14 };
}

juce::String PlaylistComponent::markerLabel (const Marker& marker) const
{
    auto name = platform::toText (marker.name);
    juce::String label = name;
    if (marker.numerator > 0)
    {
        const auto signature = juce::String (marker.numerator) + "/" + juce::String (marker.denominator);
        if (name != signature)
            label = name.isEmpty() ? signature : signature + " " + name;
    }
    else if ((marker.action >= 1 && marker.action <= 8) || marker.action > 10)
    {
        if (name.isEmpty())
            name = TRANS (platform::toText (markerActionName (marker.action)));
        label = platform::toText (markerActionSymbol (marker.action)) + " " + name;
    }
    return label.isEmpty() ? juce::String ("*") : label;
}
} // namespace kelv
