// What lies under a point of the playlist.
#include "ui/playlist/PlaylistComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"

#include <cmath>

namespace kelv
{
int PlaylistComponent::clipAt (int x, int y, bool& atEnd, bool& atStart) const
{
    atEnd = atStart = false;
    const int t = trackAtY (y);
    const auto& clips = song().playlist;
    for (int i = (int) clips.size() - 1; i >= 0; --i)
    {
        const auto& c = clips[(size_t) i];
        if (c.track != t)
            continue;
        const double left = tickToX ((double) c.start);
        const double right = juce::jmax (tickToX ((double) (c.start + c.length)), left + 4.0);
        if (x < left || x >= right)
            continue;
        const double m = juce::jlimit (2.0, 6.0, 0.25 * (right - left));
        if (x >= right - m)
            atEnd = true;
        else if (right - left >= 24.0 && x < left + m)
            atStart = true;
        return i;
    }
    return -1;
}

int PlaylistComponent::fadeHandleAt (int clip, juce::Point<int> p) const
{
    const auto& clips = song().playlist;
    if (! juce::isPositiveAndBelow (clip, (int) clips.size()) || clips[(size_t) clip].kind != Clip::audioClip)
        return 0;
    const auto& c = clips[(size_t) clip];
    if (std::abs (p.y - (trackTopY (c.track) + 16)) > 6)
        return 0;
    const double fadeInX = tickToX ((double) c.start) + (double) c.fadeIn * pixelsPerTick + 2.0;
    const double fadeOutX = tickToX ((double) (c.start + c.length)) - (double) c.fadeOut * pixelsPerTick - 2.0;
    if (std::abs (p.x - fadeInX) <= 6.0)
        return 1;
    if (std::abs (p.x - fadeOutX) <= 6.0)
        return 2;
    return 0;
}

juce::Rectangle<float> PlaylistComponent::automationArea (const Clip& clip) const
{
    const float left = (float) tickToX ((double) clip.start), right = (float) tickToX ((double) (clip.start + clip.length));
    const float top = (float) trackTopY (clip.track) + 1.0f, h = (float) trackHeight (clip.track) - 3.0f;
    const float strip = juce::jmin (0.4f * h, 14.0f);
    return { left + 1.0f, top + strip + 2.0f, juce::jmax (juce::jmax (right - left - 1.0f, 3.0f) - 2.0f, 0.0f),
             juce::jmax (juce::jmax (h - strip, 3.0f) - 4.0f, 0.0f) };
}

namespace
{
const Automation* automationOf (const Song& song, int clip)
{
    if (! juce::isPositiveAndBelow (clip, (int) song.playlist.size()))
        return nullptr;
    const auto& c = song.playlist[(size_t) clip];
    if (c.kind != Clip::automationClip || ! juce::isPositiveAndBelow (c.automation, (int) song.automations.size()))
        return nullptr;
    return &song.automations[(size_t) c.automation];
}
} // namespace

bool PlaylistComponent::canEditAutomation (int clip) const
{
    if (automationOf (song(), clip) == nullptr)
        return false;
    const auto area = automationArea (song().playlist[(size_t) clip]);
    return area.getWidth() > 24.0f && area.getHeight() >= 10.0f;
}

int PlaylistComponent::automationPointAt (int clip, juce::Point<int> p) const
{
    const auto* automation = automationOf (song(), clip);
    if (automation == nullptr)
        return -1;
    const auto& c = song().playlist[(size_t) clip];
    const auto area = automationArea (c);
    for (int i = (int) automation->points.size() - 1; i >= 0; --i)
    {
        const auto& point = automation->points[(size_t) i];
        const auto tick = c.start + point.tick - c.offset;
        if (tick < c.start || tick > c.start + c.length)
            continue;
        const juce::Point<float> at ((float) tickToX ((double) tick), area.getBottom() - point.value * area.getHeight());
        if (at.getDistanceFrom (p.toFloat()) <= 6.0f)
            return i;
    }
    return -1;
}

bool PlaylistComponent::isOnAutomationCurve (int clip, juce::Point<int> p) const
{
    const auto* automation = automationOf (song(), clip);
    if (automation == nullptr)
        return false;
    const auto& c = song().playlist[(size_t) clip];
    const auto area = automationArea (c);
    if (p.x < area.getX() || p.x >= area.getRight() || p.y < area.getY() - 4.0f || p.y > area.getBottom() + 4.0f)
        return false;
    const double t = xToTick (p.x) - (double) c.start + (double) c.offset;
    return std::abs (area.getBottom() - area.getHeight() * automation->valueAt (t) - (float) p.y) <= 5.0f;
}

juce::Point<float> PlaylistComponent::tensionHandlePos (int clip, int segment) const
{
    const juce::Point<float> none (-1.0f, -1.0f);
    if (! canEditAutomation (clip))
        return none;
    const auto& automation = *automationOf (song(), clip);
    if (segment < 0 || segment + 1 >= (int) automation.points.size())
        return none;
    const auto& c = song().playlist[(size_t) clip];
    const auto area = automationArea (c);
    const auto& a = automation.points[(size_t) segment];
    const auto& b = automation.points[(size_t) segment + 1];
    const float x0 = (float) tickToX ((double) (c.start + a.tick - c.offset));
    const float x1 = (float) tickToX ((double) (c.start + b.tick - c.offset));
    if (x1 - x0 < 16.0f)
        return none;
    const float x = (x0 + x1) / 2.0f;
    if (x < area.getX() || x >= area.getRight())
        return none;
    const double middle = (double) (a.tick + b.tick) / 2.0;
    return { x, area.getBottom() - automation.valueAt (middle) * area.getHeight() };
}

int PlaylistComponent::tensionHandleAt (int clip, juce::Point<int> p) const
{
    const auto* automation = automationOf (song(), clip);
    if (automation == nullptr)
        return -1;
    for (int i = 0; i + 1 < (int) automation->points.size(); ++i)
    {
        const auto at = tensionHandlePos (clip, i);
        if (at.x >= 0.0f && at.getDistanceFrom (p.toFloat()) <= 5.0f)
            return i;
    }
    return -1;
}

int PlaylistComponent::markerAt (int x, int y) const
{
    if (y < 60 || y > 71)
        return -1;
    const auto& markers = song().markers();
    const juce::Font font (11.0f, juce::Font::bold);
    for (int i = (int) markers.size() - 1; i >= 0; --i)
    {
        const double mx = tickToX ((double) markers[(size_t) i].tick);
        const double w = font.getStringWidthFloat (markerLabel (markers[(size_t) i]));
        if (x >= mx - 2.0 && x <= mx + w + 8.0)
            return i;
    }
    return -1;
}

PlaylistComponent::HoverTarget PlaylistComponent::hoverTargetAt (juce::Point<int> p) const
{
    HoverTarget target;
    const auto& s = song();
    const int bottom = lanesTop + juce::jmax (0, juce::jmax (0, getHeight() - lanesTop) - patternBlocksLaneHeight());
    if (p.x < headerWidth)
    {
        if (p.y < lanesTop || p.y >= bottom)
            return target;
        target.inHeader = true;
        target.track = trackAtY (p.y);
        target.edgeTrack = trackEdgeAt (p);
        if (target.edgeTrack >= 0 || s.groupCollapsed (target.track))
            return target;
        target.onMuteButton = headerButtonBounds (target.track).expanded (3).contains (p);
        target.onGroupToggle = s.trackHasGroupedNext (target.track) && groupToggleBounds (target.track).contains (p);
        target.onArmButton = headerButton2Bounds (target.track).expanded (2).contains (p);
        target.onInputButton = headerButton3Bounds (target.track).expanded (2).contains (p);
        return target;
    }
    const int right = headerWidth + juce::jmax (12, getWidth() - headerWidth) - 12;
    if (p.y < lanesTop || p.x >= right || p.y >= bottom)
        return target;
    target.track = trackAtY (p.y);
    bool atEnd = false, atStart = false;
    target.clip = clipAt (p.x, p.y, atEnd, atStart);
    if (target.clip < 0)
        return target;
    target.zone = atEnd ? clipEnd : (atStart ? clipStart : clipBody);
    const auto& clip = s.playlist[(size_t) target.clip];
    if (clipMenuBoxBounds (target.clip).contains (p))
        target.zone = clipMenuBox;
    else if (fadeHandleAt (target.clip, p) != 0)
        target.zone = fadeHandle;
    else if (clip.kind == Clip::audioClip && gainHandleBounds (target.clip).expanded (2.0f).contains (p.toFloat()))
        target.zone = gainHandle;
    else if (clip.kind == Clip::automationClip)
    {
        if (automationPointAt (target.clip, p) >= 0)
            target.zone = automationPoint;
        else if (tensionHandleAt (target.clip, p) >= 0)
            target.zone = tensionHandle;
        else if (isOnAutomationCurve (target.clip, p))
            target.zone = automationCurve;
    }
    return target;
}
} // namespace kelv
