// Gestures on the track headers, the track edges, the ruler and the view itself.
#include "ui/playlist/PlaylistComponent.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/edit/EditHelpers.h"
#include "ui/hints/HintBar.h"
#include "ui/theme/EditorGlobals.h"

#include <cmath>

namespace kelv
{
void PlaylistComponent::editTrack (int track, std::function<void (PlaylistTrack&)> fn)
{
    if (track < 0)
        return;
    engine.edit (
        [track, fn] (Song& s) {
            edithelpers::growTracks (s, track);
            fn (s.playlistTracks[(size_t) track]);
        },
        true);
}

void PlaylistComponent::pressHeader (const juce::MouseEvent& e)
{
    const int bottom = lanesTop + lanesHeight();
    if (e.y < lanesTop || e.y >= bottom)
        return;
    const int t = trackAtY (e.y);
    const auto& s = song();
    if (s.groupCollapsed (t))
        return;
    const auto p = e.getPosition();
    if (! headerButtonBounds (t).expanded (3).contains (p))
    {
        if (e.mods.isPopupMenu())
        {
            showTrackMenu (t);
            return;
        }
        if (groupToggleBounds (t).contains (p))
        {
            const bool collapsed = t < (int) s.playlistTracks.size() && s.playlistTracks[(size_t) t].collapsed;
            engine.edit ([t, collapsed] (Song& song) { song.setTrackGroup (t, ! collapsed); }, true);
        }
        else if (e.mods.isCtrlDown())
        {
            if (selectedTracks.empty() && selectedTrack >= 0)
                selectedTracks.push_back (selectedTrack);
            const auto it = std::find (selectedTracks.begin(), selectedTracks.end(), t);
            if (it != selectedTracks.end())
                selectedTracks.erase (it);
            else
                selectedTracks.push_back (t);
            selectedTrack = t;
        }
        else if (e.mods.isShiftDown() && selectedTrack >= 0)
        {
            selectedTracks.clear();
            for (int i = juce::jmin (t, selectedTrack); i <= juce::jmax (t, selectedTrack); ++i)
                selectedTracks.push_back (i);
            selectedTrack = t;
        }
        else
        {
            selectedTracks = { t };
            selectedTrack = t;
        }
        repaint (0, lanesTop, headerWidth, getHeight() - lanesTop);
        return;
    }
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        const int shown = visibleTrackCount();
        engine.edit ([t, shown] (Song& song) { song.soloPlaylistTrack (t, shown); }, true);
        return;
    }
    editTrack (t, [] (PlaylistTrack& track) { track.muted = ! track.muted; });
}

std::int64_t PlaylistComponent::snapTickNearest (double tick) const
{
    if (snapOptions()[(size_t) snapOptionIndex()].kind == SnapOption::edges)
        return snapTick (tick, true);
    const auto g = snapGridTicks();
    if (g == song().barTicks())
    {
        const auto range = song().loopRangeAt (juce::jmax ((std::int64_t) 0, (std::int64_t) std::floor (tick)));
        return (double) (tick - (double) range.start) >= (double) range.length / 2.0 ? range.start + range.length : range.start;
    }
    return g * (std::int64_t) std::floor (tick / (double) g + 0.5);
}

void PlaylistComponent::seekTo (int x, bool snap)
{
    auto t = xToTick (x);
    if (snap)
        t = (double) snapTickNearest (t);
    t = juce::jmax (0.0, t);
    if (song().mode != 1)
        engine.edit ([] (Song& s) { s.mode = 1; }, false);
    engine.seekPlaylist (t);
    lastPlayheadTick = t;
    repaint();
}

void PlaylistComponent::zoomAround (int x, double newPixelsPerTick)
{
    const double old = pixelsPerTick;
    setPixelsPerTick (newPixelsPerTick);
    viewStartTick = juce::jmax (0.0, viewStartTick + (x - headerWidth) / old - (x - headerWidth) / pixelsPerTick);
    updateScrollBars();
    repaint();
}

void PlaylistComponent::zoomOutAt (int x) { zoomAround (x, pixelsPerTick / 2.0); }
void PlaylistComponent::zoomInAt (int x) { zoomAround (x, pixelsPerTick * 2.0); }

void PlaylistComponent::zoomToTicks (double a, double b)
{
    if (b - a < 1.0)
        return;
    setPixelsPerTick (lanesWidth() / (b - a));
    viewStartTick = juce::jmax (0.0, a);
    updateScrollBars();
    repaint();
}

void PlaylistComponent::toggleWholeSongZoom()
{
    if (savedPixelsPerTick <= 0.0)
    {
        savedPixelsPerTick = pixelsPerTick;
        savedViewStartTick = viewStartTick;
        showWholeSong();
        return;
    }
    pixelsPerTick = savedPixelsPerTick;
    viewStartTick = savedViewStartTick;
    savedPixelsPerTick = 0.0;
    updateScrollBars();
    repaint();
}

void PlaylistComponent::startZoomBox()
{
    zoomBox = {};
    dragMode = dragZoomBox;
}

void PlaylistComponent::pressMiddle (const juce::MouseEvent& e)
{
    const bool inLanes = lanesArea().contains (e.getPosition());
    const bool onRuler = e.y >= rulerTop && e.y < lanesTop;
    if (inLanes && e.mods.isCtrlDown() && ! e.mods.isAltDown())
    {
        const int r = trackAtY (e.y);
        vzoomAnchorTop = trackTopY (r);
        vzoomAnchorHeight = trackHeight (r);
        zoomAtPress = trackZoom;
        vzoomAccum = 0.0;
        vzoomLastY = e.y;
        dragMode = dragVerticalZoom;
    }
    else if (onRuler || (inLanes && e.mods.isAltDown()))
    {
        const double w = lanesWidth() > 0 ? lanesWidth() : 1.0;
        spanAtPress = span = juce::jmax (w / pixelsPerTick, 1.0e-9);
        zoomCentreTick = viewStartTick + w / 2.0 / pixelsPerTick;
        zoomAccum = 0.0;
        zoomLastPos = e.getPosition();
        dragMode = dragHorizontalZoom;
    }
    else
    {
        panStartTick = viewStartTick;
        panStartY = scrollY;
        dragMode = dragPan;
    }
}

void PlaylistComponent::pressRuler (const juce::MouseEvent& e)
{
    rulerPressTick = juce::jmax ((std::int64_t) 0, snapAt (xToTick (e.x), e.mods));
    rulerDoubleClick = rulerRightPress = false;
    const int m = markerAt (e.x, e.y);
    const auto& s = song();
    const bool hasSelection = s.loopStart < s.loopEnd;
    const auto tool = currentTool();
    if (e.mods.isLeftButtonDown())
    {
        if (tool == EditTool::zoom)
        {
            startZoomBox();
            return;
        }
        if (! e.mods.isCtrlDown() && e.getNumberOfClicks() < 2 && ! e.mods.isShiftDown() && tool != EditTool::lasso)
        {
            if (m < 0)
            {
                dragMode = dragSeek;
                seekTo (e.x, ! e.mods.isAltDown());
                EditorGlobals::instance().rememberedSeek = (double) rulerPressTick;
            }
            else
            {
                engine.jumpToMarker (m);
                lastPlayheadTick = (double) s.markers()[(size_t) m].tick;
                repaint();
            }
            return;
        }
        if (e.mods.isShiftDown() && hasSelection)
        {
            const double pressTick = xToTick (e.x);
            loopStartAtPress = s.loopStart;
            loopEndAtPress = s.loopEnd;
            if (e.mods.isCtrlDown() && pressTick >= (double) s.loopStart && pressTick < (double) s.loopEnd)
            {
                loopMoveSnapshot = s.playlist;
                dragMode = dragMoveSelectionClips;
            }
            else
            {
                dragMode = dragMoveSelection;
            }
            return;
        }
        if (m >= 0)
        {
            const auto& markers = s.markers();
            const auto from = markers[(size_t) m].tick;
            auto end = juce::jmax (s.lengthTicks(), from);
            for (const auto& other : markers)
                if (other.tick > from && other.tick < end)
                    end = other.tick;
            if (end > from)
                setTimeSelection (from, end);
            return;
        }
        dragMode = dragTimeSelect;
        rulerDoubleClick = e.getNumberOfClicks() >= 2;
        return;
    }
    if (! e.mods.isRightButtonDown())
        return;
    if (e.mods.isCtrlDown() || tool == EditTool::zoom)
    {
        startZoomBox();
        return;
    }
    if (m >= 0 && tool != EditTool::lasso)
    {
        showRulerMenu (e.x);
        return;
    }
    dragMode = dragTimeSelect;
    if (hasSelection)
    {
        const auto press = rulerPressTick;
        const bool nearerEnd = std::abs ((double) (press - s.loopEnd)) < std::abs ((double) (press - s.loopStart));
        rulerPressTick = nearerEnd ? s.loopStart : s.loopEnd;
        setTimeSelection (juce::jmin (press, rulerPressTick), juce::jmax (press, rulerPressTick));
    }
    else
    {
        rulerRightPress = true;
    }
}

void PlaylistComponent::dragViewStep (const juce::MouseEvent& e)
{
    const auto moved = e.getPosition() - pressPos;
    switch (dragMode)
    {
        case dragTrackResize:
        {
            const int base = juce::jlimit (20, 160, (int) std::lround ((resizeStartHeight + moved.y) / trackZoom));
            const int shown = juce::jlimit (8, 640, (int) std::lround (trackZoom * base));
            std::vector<int> tracks;
            if (resizeAllTracks)
                for (int i = 0; i < visibleTrackCount(); ++i)
                    tracks.push_back (i);
            else
                tracks = { resizeTrack };
            if (trackHeight (resizeTrack) != shown)
                setTrackHeights (tracks, base);
            ui::setTransientHint ({ resizeAllTracks ? "Resizing every track" : "Resizing the track", juce::String (shown) + " px", false, false }, 1200);
            break;
        }
        case dragZoomGrip: setTrackZoom (zoomAtPress * std::pow (2.0, -moved.y / 80.0), lanesTop); break;
        case dragVerticalZoom:
        {
            vzoomAccum += (vzoomLastY - e.y) * (e.mods.isCtrlDown() ? 1.0 : 4.0);
            vzoomLastY = e.y;
            const int h = juce::jlimit (8, 640, vzoomAnchorHeight + 2 * (int) std::lround (vzoomAccum / 16.0));
            setTrackZoom (h * zoomAtPress / vzoomAnchorHeight, vzoomAnchorTop);
            break;
        }
        case dragHorizontalZoom:
        {
            const double w = lanesWidth() > 0 ? lanesWidth() : 1.0;
            zoomAccum += juce::jlimit (-32, 32, zoomLastPos.y - e.y);
            span = spanAtPress * std::pow (2.0, -zoomAccum * 0.01);
            if (! e.mods.isCtrlDown())
                zoomCentreTick = juce::jmax (0.0, zoomCentreTick + (e.x - zoomLastPos.x) * span * 0.005);
            zoomLastPos = e.getPosition();
            setPixelsPerTick (w / span);
            viewStartTick = juce::jmax (0.0, zoomCentreTick - w / 2.0 / pixelsPerTick);
            savedPixelsPerTick = 0.0;
            updateScrollBars();
            repaint();
            ui::setTransientHint ({ "Zooming: drag up = closer, sideways = scroll  [Ctrl] zoom only", {}, false, false }, 1200);
            break;
        }
        case dragPan:
            viewStartTick = juce::jmax (0.0, panStartTick - moved.x / pixelsPerTick);
            scrollY = juce::jmax (0, panStartY - moved.y);
            updateScrollBars();
            repaint();
            break;
        case dragZoomBox:
            if (moved.getDistanceFromOrigin() > 2 || ! zoomBox.isEmpty())
            {
                const auto lanes = lanesArea();
                const int a = juce::jlimit (lanes.getX(), lanes.getRight(), juce::jmin (pressPos.x, e.x));
                const int b = juce::jlimit (lanes.getX(), lanes.getRight(), juce::jmax (pressPos.x, e.x));
                zoomBox = { a, lanes.getY(), b - a, lanes.getHeight() };
                lassoRect = zoomBox;
                repaint();
            }
            break;
        case dragSeek:
        case dragListen: seekTo (e.x, ! e.mods.isAltDown()); break;
        case dragTimeSelect:
        {
            const auto t = e.mods.isAltDown() ? juce::jmax ((std::int64_t) 0, (std::int64_t) std::floor (xToTick (e.x)))
                                              : juce::jmax ((std::int64_t) 0, snapTick (xToTick (e.x) + snapGridTicks() / 2.0, true));
            setTimeSelection (juce::jmin (rulerPressTick, t), juce::jmax (rulerPressTick, t));
            break;
        }
        case dragMoveSelection:
        case dragMoveSelectionClips:
        {
            const auto d = juce::jmax (-loopStartAtPress, juce::jmax ((std::int64_t) 0, snapAt (xToTick (e.x), e.mods)) - rulerPressTick);
            if (dragMode == dragMoveSelection)
            {
                setTimeSelection (loopStartAtPress + d, loopEndAtPress + d);
                break;
            }
            std::vector<int> moved2;
            const auto a = loopStartAtPress, b = loopEndAtPress;
            engine.edit (
                [this, a, b, d, &moved2] (Song& s) {
                    s.playlist = loopMoveSnapshot;
                    moved2 = moveTimeRange (s.playlist, a, b, d, false);
                    s.loopStart = a + d;
                    s.loopEnd = b + d;
                },
                true);
            setSelectedClips (moved2);
            break;
        }
        default: break;
    }
}

void PlaylistComponent::releaseViewGesture (const juce::MouseEvent& e)
{
    switch (dragMode)
    {
        case dragTrackResize: resizeTrack = -1; break;
        case dragListen: engine.stop(); break;
        case dragMoveSelectionClips: loopMoveSnapshot.clear(); sortClips ({}); break;
        case dragZoomBox:
            if (zoomBox.getWidth() < 5)
                zoomInAt (e.x);
            else
                zoomToTicks (xToTick (zoomBox.getX()), xToTick (zoomBox.getRight()));
            zoomBox = {};
            break;
        case dragTimeSelect:
        {
            const auto moved = e.getPosition() - pressPos;
            if (moved.getDistanceFromOrigin() < 3 && ! rulerRightPress && ! pressMods.isRightButtonDown())
            {
                setTimeSelection (0, 0);
            }
            else
            {
                if (rulerRightPress && moved.x * moved.x + moved.y * moved.y < 9)
                    showRulerMenu (pressPos.x);
                if (rulerDoubleClick && song().loopStart < song().loopEnd)
                {
                    engine.seekPlaylist ((double) song().loopStart);
                    lastPlayheadTick = (double) song().loopStart;
                }
            }
            rulerDoubleClick = rulerRightPress = false;
            break;
        }
        default: break;
    }
}
} // namespace kelv
