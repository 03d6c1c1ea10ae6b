// Press routing and the clip gestures of the playlist. Every gesture is one undo step: the engine
// folds the edits of one held mouse button into one history entry.
#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/edit/ClipQueries.h"
#include "ui/hints/HintBar.h"
#include "ui/theme/EditorGlobals.h"

#include <cmath>
#include <numeric>

namespace kelv
{
namespace
{
bool listHas (const std::vector<int>& list, int value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}

double gainToDb (float gain)
{
    return gain <= 0.0f ? -96.1 : juce::jlimit (-96.1, 36.0, 20.0 * std::log10 ((double) gain));
}
} // namespace

void PlaylistComponent::updateHover (juce::Point<int> p)
{
    const auto target = hoverTargetAt (p);
    const bool grip = p.x >= getWidth() - scrollBarWidth && p.x < getWidth() && p.y >= 32 && p.y < lanesTop;
    if (dragMode == dragNone)
        updateMouseCursor (juce::ModifierKeys::getCurrentModifiers());
    if (target == hover && grip == gripHovered)
        return;
    hover = target;
    gripHovered = grip;
    repaint();
}

void PlaylistComponent::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
}

void PlaylistComponent::mouseExit (const juce::MouseEvent&)
{
    if (hover == HoverTarget {} && ! gripHovered)
        return;
    hover = {};
    gripHovered = false;
    repaint();
}

void PlaylistComponent::mouseDown (const juce::MouseEvent& e)
{
    pressMods = e.mods;
    pressPos = e.getPosition();
    hover = {};
    eraseFromEmpty = eraseDidDelete = eraseMoved = false;

    if (e.mods.isMiddleButtonDown())
    {
        if (e.x >= headerWidth)
            pressMiddle (e);
        return;
    }
    if (e.mods.isLeftButtonDown() && e.x >= getWidth() - scrollBarWidth && e.x < getWidth() && e.y >= 32 && e.y < lanesTop)
    {
        zoomAtPress = trackZoom;
        dragMode = dragZoomGrip;
        return;
    }
    if (e.mods.isLeftButtonDown() && trackEdgeAt (e.getPosition()) >= 0)
    {
        resizeTrack = trackEdgeAt (e.getPosition());
        resizeAllTracks = e.mods.isShiftDown();
        resizeStartHeight = trackHeight (resizeTrack);
        dragMode = dragTrackResize;
        return;
    }
    if (e.x < headerWidth)
    {
        pressHeader (e);
        return;
    }
    if (e.y >= rulerTop && e.y < lanesTop)
    {
        pressRuler (e);
        return;
    }
    if (! lanesArea().contains (e.getPosition()))
        return;

    bool atEnd = false, atStart = false;
    const int k = clipAt (e.x, e.y, atEnd, atStart);
    const auto tool = currentTool();
    if (k < 0 && e.mods.isRightButtonDown() && e.mods.isCtrlDown())
    {
        toggleWholeSongZoom();
        return;
    }
    if (k >= 0 && e.mods.isLeftButtonDown() && ! e.mods.isCtrlDown() && clipMenuBoxBounds (k).contains (e.getPosition()))
    {
        showClipMenu (k);
        return;
    }
    if (e.mods.isRightButtonDown() && ! e.mods.isAltDown() && tool == EditTool::zoom)
    {
        zoomOutAt (e.x);
        return;
    }
    if (e.mods.isRightButtonDown() && e.mods.isAltDown() && k >= 0)
    {
        startPreview (k, e.x);
        return;
    }
    if (e.mods.isRightButtonDown() && k >= 0 && song().playlist[(size_t) k].kind == Clip::audioClip
        && gainHandleBounds (k).expanded (2.0f).contains (e.position))
    {
        showGainMenu (k);
        return;
    }
    if (e.mods.isRightButtonDown())
    {
        pressRightButton (e, k);
        return;
    }
    if (! e.mods.isLeftButtonDown())
        return;
    if (tool == EditTool::zoom)
    {
        startZoomBox();
        return;
    }
    if (tool == EditTool::listen)
    {
        dragMode = dragListen;
        seekTo (e.x, ! e.mods.isAltDown());
        engine.play();
        return;
    }
    if (e.mods.isCtrlDown() && k >= 0 && tool != EditTool::lasso)
    {
        auto selection = selectedClips;
        if (isClipSelected (k))
            selection.erase (std::find (selection.begin(), selection.end(), k));
        else
            selection.push_back (k);
        setSelectedClips (selection);
        return;
    }
    if (tool == EditTool::lasso || (k < 0 && (e.mods.isCtrlDown() || (e.mods.isShiftDown() && tool != EditTool::brush))))
    {
        startSelectionBox (e, k);
        return;
    }
    switch (tool)
    {
        case EditTool::pencil:
        case EditTool::brush:
            if (k < 0)
                startNewClip (e);
            else
                pressOnClipWithPencil (e, k, atEnd, atStart);
            break;
        case EditTool::eraser:
            setSelectedClips ({});
            dragMode = dragErase;
            if (k >= 0)
            {
                removeClip (k);
                eraseDidDelete = true;
            }
            break;
        case EditTool::mute:
            startMute (k, k < 0);
            break;
        case EditTool::knife:
            knifeFrom = knifeTo = e.position;
            dragMode = dragKnife;
            repaint();
            break;
        case EditTool::slip:
            if (k >= 0)
            {
                dragAnchor = k;
                beginClipDrag (dragSlide);
            }
            break;
        default:
            break;
    }
}

void PlaylistComponent::pressOnClipWithPencil (const juce::MouseEvent& e, int k, bool atEnd, bool atStart)
{
    if (song().playlist[(size_t) k].kind == Clip::automationClip && ! e.mods.isShiftDown() && pressAutomationLeft (e, k))
        return;
    const auto& s = song();
    const auto& clip = s.playlist[(size_t) k];
    if (const int fade = fadeHandleAt (k, e.getPosition()); fade != 0)
    {
        setSelectedClips ({});
        dragAnchor = k;
        draggedClips = { k };
        dragOriginals = { clip };
        dragMode = fade == 1 ? dragFadeIn : dragFadeOut;
        return;
    }
    if (clip.kind == Clip::audioClip && gainHandleBounds (k).expanded (2.0f).contains (e.position))
    {
        dragAnchor = k;
        dragClip = k;
        draggedClips.clear();
        if (isClipSelected (k))
        {
            for (int i : selectedClips)
                if (s.playlist[(size_t) i].kind == Clip::audioClip)
                    draggedClips.push_back (i);
        }
        else
        {
            draggedClips = { k };
        }
        gainStartDb.clear();
        for (int i : draggedClips)
            gainStartDb.push_back (gainToDb (s.playlist[(size_t) i].gain));
        gainStartY = e.y;
        dragMode = dragClipGain;
        showDragStatus();
        return;
    }
    const bool onEdge = atEnd || atStart;
    if (e.mods.isShiftDown() && e.mods.isAltDown() && ! onEdge)
    {
        dragAnchor = k;
        beginClipDrag (dragSlide);
        return;
    }
    if (e.mods.isShiftDown() && ! onEdge)
    {
        startCopyDrag (e, k);
        return;
    }
    dragAnchor = k;
    const int mode = atEnd ? dragResizeEnd : (atStart ? dragResizeStart : dragMove);
    beginClipDrag (mode);
    stretchSnapshot.clear();
    if (stretchMode && onEdge)
        stretchSnapshot = s.playlist;
    if (mode == dragResizeEnd && rippleMode)
    {
        setSelectedClips ({});
        draggedClips = { k };
        dragOriginals = { s.playlist[(size_t) k] };
        rippleSnapshot = s.playlist;
    }
    if (clip.kind == Clip::patternClip && clip.pattern != s.currentPattern && juce::isPositiveAndBelow (clip.pattern, (int) s.patterns.size()))
    {
        const int pattern = clip.pattern;
        engine.edit ([pattern] (Song& song) { song.currentPattern = pattern; }, false);
    }
}

void PlaylistComponent::beginClipDrag (int mode)
{
    const int k = dragAnchor;
    if (! isClipSelected (k))
        setSelectedClips ({});
    draggedClips = selectedClips.empty() ? std::vector<int> { k } : selectedClips;
    dragOriginals.clear();
    for (int i : draggedClips)
        dragOriginals.push_back (song().playlist[(size_t) i]);
    dragMode = mode;
    grabOffset = song().playlist[(size_t) k].start - snapAt (xToTick (pressPos.x), pressMods);
}

void PlaylistComponent::startCopyDrag (const juce::MouseEvent&, int k)
{
    const auto sources = isClipSelected (k) ? selectedClips : std::vector<int> { k };
    // With V held the copies get their own patterns and automations (audio copies share the channel).
    const bool unique = uniqueCopyKeyDown && uniqueCopyKeyDown();
    std::vector<int> added;
    int anchorCopy = -1;
    engine.edit (
        [&] (Song& s) {
            for (int i : sources)
            {
                s.playlist.push_back (s.playlist[(size_t) i]);
                added.push_back ((int) s.playlist.size() - 1);
                if (i == k)
                    anchorCopy = added.back();
            }
            if (unique)
                makeClipsUnique (s, added);
        },
        true);
    setSelectedClips (added);
    draggedClips = added;
    dragOriginals.clear();
    for (int i : added)
        dragOriginals.push_back (song().playlist[(size_t) i]);
    dragAnchor = anchorCopy;
    dragMode = dragMove;
    grabOffset = song().playlist[(size_t) anchorCopy].start - snapAt (xToTick (pressPos.x), pressMods);
}

Clip PlaylistComponent::newClipAt (int track, std::int64_t tick) const
{
    const auto& s = song();
    Clip clip;
    clip.kind = Clip::patternClip;
    clip.pattern = s.currentPattern;
    clip.track = track;
    clip.start = juce::jmax ((std::int64_t) 0, tick);
    clip.offset = 0;
    clip.channel = -1;
    clip.automation = -1;
    clip.gain = 1.0f;
    clip.speed = 1.0;
    const auto patternLength = juce::isPositiveAndBelow (s.currentPattern, (int) s.patterns.size())
                                   ? s.patterns[(size_t) s.currentPattern].lengthTicks (s.beatsPerBar)
                                   : s.barTicks();
    clip.length = patternLength;
    if (placeKind == 2 && juce::isPositiveAndBelow (placeIndex, (int) s.automations.size()))
    {
        clip.kind = Clip::automationClip;
        clip.automation = placeIndex;
        clip.pattern = 0;
        clip.length = s.barTicks() * 4;
    }
    else if (placeKind == 1 && juce::isPositiveAndBelow (placeIndex, (int) s.channels.size())
             && s.channels[(size_t) placeIndex].instrument == 6)
    {
        clip.kind = Clip::audioClip;
        clip.channel = placeIndex;
        clip.pattern = 0;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (juce::File (platform::toText (s.channels[(size_t) placeIndex].sample))));
        if (reader != nullptr && reader->sampleRate > 0)
            clip.length = juce::jmax ((std::int64_t) 240, (std::int64_t) ((double) reader->lengthInSamples / reader->sampleRate * s.bpm / 60.0 * 960.0));
    }
    return clip;
}

void PlaylistComponent::startNewClip (const juce::MouseEvent& e)
{
    setSelectedClips ({});
    const int t = trackAtY (e.y);
    const auto& tracks = song().playlistTracks;
    if (placeKind == 0 && juce::isPositiveAndBelow (t, (int) tracks.size()) && tracks[(size_t) t].mode == 2)
    {
        // An instrument track draws its own channel's pattern.
        engine.edit (
            [t] (Song& s) {
                if (const int pattern = s.instrumentTrackPattern (t); pattern >= 0)
                    s.currentPattern = pattern;
            },
            true);
        engine.selectChannel (tracks[(size_t) t].channel);
    }
    auto clip = newClipAt (t, snapAt (xToTick (e.x), e.mods));
    if (clip.kind == Clip::patternClip)
        setPlacement (0, -1);
    engine.edit (
        [clip] (Song& s) {
            s.playlist.push_back (clip);
            s.mode = 1;
        },
        true);
    dragAnchor = (int) song().playlist.size() - 1;
    draggedClips = { dragAnchor };
    dragOriginals = { clip };
    grabOffset = 0;
    if (currentTool() == EditTool::brush)
    {
        paintTemplate = clip;
        paintNextStart = clip.start + clip.length;
        dragMode = dragPaint;
    }
    else
    {
        dragMode = dragMove;
    }
}

void PlaylistComponent::startSelectionBox (const juce::MouseEvent& e, int k)
{
    dragAnchor = k;
    boxStartSelection = e.mods.isShiftDown() ? selectedClips : std::vector<int> {};
    lassoRect = {};
    setSelectedClips (boxStartSelection);
    dragMode = dragLasso;
}

void PlaylistComponent::pressRightButton (const juce::MouseEvent& e, int k)
{
    if (pressAutomationRight (e, k))
        return;
    if (k >= 0 && clipMenuBoxBounds (k).contains (e.getPosition()))
    {
        showClipMenu (k);
        return;
    }
    const auto now = juce::Time::getMillisecondCounter();
    const bool second = lastRightPressMs != 0 && now - lastRightPressMs < 500
                        && (int) lastRightPressPos.getDistanceFrom (e.getPosition()) <= 5;
    lastRightPressMs = second ? 0 : now;
    lastRightPressPos = e.getPosition();
    rightPressMs = now;
    if (second)
    {
        startMute (k, false);
        return;
    }
    dragMode = dragErase;
    eraseFromEmpty = k < 0;
    setSelectedClips ({});
    if (k >= 0)
    {
        removeClip (k);
        eraseDidDelete = true;
    }
}

void PlaylistComponent::startMute (int k, bool fromEmptySpace)
{
    muteCrossed.clear();
    muteValueSet = false;
    muteValue = true;
    if (fromEmptySpace && currentTool() == EditTool::mute)
        muteValueSet = true;
    dragMode = dragMute;
    crossForMute (k);
}

void PlaylistComponent::crossForMute (int k)
{
    if (k < 0 || listHas (muteCrossed, k))
        return;
    muteCrossed.push_back (k);
    if (! muteValueSet)
    {
        muteValue = ! song().playlist[(size_t) k].muted;
        muteValueSet = true;
    }
    const bool value = muteValue;
    engine.edit ([k, value] (Song& s) { s.playlist[(size_t) k].muted = value; }, true);
}

void PlaylistComponent::removeClip (int clip)
{
    if (! juce::isPositiveAndBelow (clip, (int) song().playlist.size()))
        return;
    engine.edit ([clip] (Song& s) { s.playlist.erase (s.playlist.begin() + clip); }, true);
    selectionClipCount = (std::int64_t) song().playlist.size();
}

// ---- Drag steps ---------------------------------------------------------------------------

void PlaylistComponent::mouseDrag (const juce::MouseEvent& e)
{
    switch (dragMode)
    {
        case dragMove: dragMoveStep (e); break;
        case dragResizeEnd:
        case dragResizeStart: dragResizeStep (e); break;
        case dragSlide: dragSlideStep (e); break;
        case dragFadeIn:
        case dragFadeOut: dragFadeStep (e); break;
        case dragClipGain: dragGainStep (e); break;
        case dragErase: dragEraseStep (e); break;
        case dragMute: dragMuteStep (e); break;
        case dragPaint: dragPaintStep (e); break;
        case dragLasso: dragLassoStep (e); break;
        case dragAutomationPoint: dragAutomationPointStep (e); break;
        case dragAutomationSegment: dragAutomationSegmentStep (e); break;
        case dragKnife:
            knifeTo = e.position;
            repaint();
            break;
        default: dragViewStep (e); break;
    }
    if ((dragMode >= dragMove && dragMode <= dragAutomationSegment) || dragMode == dragClipGain)
        showDragStatus();
}

void PlaylistComponent::dragMoveStep (const juce::MouseEvent& e)
{
    const auto anchorIt = std::find (draggedClips.begin(), draggedClips.end(), dragAnchor);
    if (anchorIt == draggedClips.end())
        return;
    const auto& a = dragOriginals[(size_t) (anchorIt - draggedClips.begin())];
    const auto newStart = juce::jmax ((std::int64_t) 0, snapAt (xToTick (e.x), e.mods) + grabOffset);
    auto dt = newStart - a.start;
    int dr = trackAtY (e.y) - a.track;
    for (const auto& o : dragOriginals)
    {
        dt = juce::jmax (dt, -o.start);
        dr = juce::jlimit (-o.track, maxTracks - 1 - o.track, dr);
    }
    const auto& current = song().playlist[(size_t) dragAnchor];
    if (current.start == a.start + dt && current.track == a.track + dr)
        return;
    engine.edit (
        [this, dt, dr] (Song& s) {
            for (size_t i = 0; i < draggedClips.size(); ++i)
            {
                auto& clip = s.playlist[(size_t) draggedClips[i]];
                clip.start = dragOriginals[i].start + dt;
                clip.track = dragOriginals[i].track + dr;
            }
        },
        true);
}

void PlaylistComponent::dragResizeStep (const juce::MouseEvent& e)
{
    const auto anchorIt = std::find (draggedClips.begin(), draggedClips.end(), dragAnchor);
    if (anchorIt == draggedClips.end())
        return;
    const auto a = dragOriginals[(size_t) (anchorIt - draggedClips.begin())];
    const bool alt = e.mods.isAltDown();
    const auto t = alt ? (std::int64_t) xToTick (e.x) : nearestAt (xToTick (e.x));
    const auto minLen = alt ? (std::int64_t) 10 : juce::jmax ((std::int64_t) 10, snapGridTicks());
    const auto& current = song().playlist[(size_t) dragAnchor];
    const bool stretch = stretchMode && a.kind == Clip::audioClip && ! stretchSnapshot.empty();
    const bool createVariants = EditorGlobals::instance().createVariants;

    if (dragMode == dragResizeEnd)
    {
        const auto newLen = juce::jmax (t - a.start, minLen);
        if (newLen == current.length)
            return;
        const auto delta = newLen - a.length;
        if (stretch)
        {
            engine.edit (
                [this, delta, minLen, createVariants] (Song& s) {
                    s.playlist = stretchSnapshot;
                    for (size_t i = 0; i < draggedClips.size(); ++i)
                        if (dragOriginals[i].kind == Clip::audioClip)
                            s.stretchAudioClip (stretchSnapshot, draggedClips[i], dragOriginals[i].start,
                                                juce::jmax (dragOriginals[i].length + delta, minLen), createVariants);
                },
                true);
        }
        else if (rippleMode && ! rippleSnapshot.empty())
        {
            const int anchor = dragAnchor;
            engine.edit (
                [this, anchor, newLen, minLen] (Song& s) {
                    s.playlist = rippleSnapshot;
                    resizeClipRippling (s.playlist, anchor, juce::jmax (newLen, minLen));
                },
                true);
        }
        else
        {
            engine.edit (
                [this, delta, minLen] (Song& s) {
                    for (size_t i = 0; i < draggedClips.size(); ++i)
                    {
                        auto& clip = s.playlist[(size_t) draggedClips[i]];
                        clip.length = juce::jmax (dragOriginals[i].length + delta, minLen);
                        clip.clampFades();
                    }
                },
                true);
        }
        return;
    }

    const auto delta = t - a.start;
    auto trimmed = a;
    trimmed.trimStartTo (a.start + delta, minLen);
    if (trimmed.start == current.start)
        return;
    if (stretch)
    {
        engine.edit (
            [this, delta, minLen, createVariants] (Song& s) {
                s.playlist = stretchSnapshot;
                for (size_t i = 0; i < draggedClips.size(); ++i)
                {
                    const auto& o = dragOriginals[i];
                    if (o.kind != Clip::audioClip)
                        continue;
                    const auto newStart = juce::jlimit ((std::int64_t) 0, juce::jmax ((std::int64_t) 0, o.end() - minLen), o.start + delta);
                    s.stretchAudioClip (stretchSnapshot, draggedClips[i], newStart, o.end() - newStart, createVariants);
                }
            },
            true);
        return;
    }
    engine.edit (
        [this, delta, minLen] (Song& s) {
            for (size_t i = 0; i < draggedClips.size(); ++i)
            {
                auto clip = dragOriginals[i];
                clip.trimStartTo (clip.start + delta, minLen);
                s.playlist[(size_t) draggedClips[i]] = clip;
            }
        },
        true);
}

void PlaylistComponent::dragSlideStep (const juce::MouseEvent& e)
{
    const auto anchorIt = std::find (draggedClips.begin(), draggedClips.end(), dragAnchor);
    if (anchorIt == draggedClips.end())
        return;
    const auto& a = dragOriginals[(size_t) (anchorIt - draggedClips.begin())];
    const auto d = snapAt (xToTick (e.x), e.mods) - snapAt (xToTick (pressPos.x), e.mods);
    if (juce::jmax ((std::int64_t) 0, a.offset - d) == song().playlist[(size_t) dragAnchor].offset)
        return;
    engine.edit (
        [this, d] (Song& s) {
            for (size_t i = 0; i < draggedClips.size(); ++i)
                s.playlist[(size_t) draggedClips[i]].offset = juce::jmax ((std::int64_t) 0, dragOriginals[i].offset - d);
        },
        true);
}

void PlaylistComponent::dragFadeStep (const juce::MouseEvent& e)
{
    const auto& clip = song().playlist[(size_t) dragAnchor];
    const auto t = e.mods.isAltDown() ? (std::int64_t) xToTick (e.x) : nearestAt (xToTick (e.x));
    const bool in = dragMode == dragFadeIn;
    auto v = juce::jlimit ((std::int64_t) 0, clip.length, in ? t - clip.start : clip.start + clip.length - t);
    v = juce::jmin (v, clip.length - (in ? clip.fadeOut : clip.fadeIn));
    if (v == (in ? clip.fadeIn : clip.fadeOut))
        return;
    const int k = dragAnchor;
    engine.edit ([k, v, in] (Song& s) { (in ? s.playlist[(size_t) k].fadeIn : s.playlist[(size_t) k].fadeOut) = v; }, true);
}

void PlaylistComponent::dragGainStep (const juce::MouseEvent& e)
{
    const double rise = (gainStartY - e.y) * 0.05;
    engine.edit (
        [this, rise] (Song& s) {
            for (size_t i = 0; i < draggedClips.size(); ++i)
                s.playlist[(size_t) draggedClips[i]].gain = (float) std::pow (10.0, juce::jlimit (-96.1, 36.0, gainStartDb[i] + rise) / 20.0);
        },
        true);
    repaint();
}

void PlaylistComponent::dragEraseStep (const juce::MouseEvent& e)
{
    const bool moved = e.getPosition().getDistanceFrom (pressPos) > 3;
    if (moved)
        eraseMoved = true;
    bool atEnd = false, atStart = false;
    const int k = clipAt (e.x, e.y, atEnd, atStart);
    if (k >= 0)
    {
        removeClip (k);
        eraseDidDelete = true;
    }
}

void PlaylistComponent::dragMuteStep (const juce::MouseEvent& e)
{
    bool atEnd = false, atStart = false;
    crossForMute (clipAt (e.x, e.y, atEnd, atStart));
}

void PlaylistComponent::dragPaintStep (const juce::MouseEvent& e)
{
    const auto t = snapAt (xToTick (e.x), e.mods);
    const auto step = juce::jmax ((std::int64_t) 1, paintTemplate.length);
    const int track = trackAtY (e.y);
    for (int n = 0; n < 64 && paintNextStart <= t; ++n)
    {
        auto clip = paintTemplate;
        clip.start = paintNextStart;
        clip.track = track;
        paintNextStart += step;
        if (clipOverlapsSame (song().playlist, clip))
            continue;
        engine.edit ([clip] (Song& s) { s.playlist.push_back (clip); }, true);
    }
}

void PlaylistComponent::dragLassoStep (const juce::MouseEvent& e)
{
    if (e.getPosition().getDistanceFrom (pressPos) <= 2 && lassoRect.isEmpty())
        return;
    lassoRect = juce::Rectangle<int> (pressPos, e.getPosition()).getIntersection (lanesArea());
    auto selection = boxStartSelection;
    const double from = xToTick (lassoRect.getX()), to = xToTick (lassoRect.getRight());
    const int topTrack = trackAtY (lassoRect.getY()), bottomTrack = trackAtY (lassoRect.getBottom());
    const auto& clips = song().playlist;
    for (size_t i = 0; i < clips.size(); ++i)
        if (from < (double) clips[i].end() && (double) clips[i].start < to && clips[i].track >= topTrack && clips[i].track <= bottomTrack)
            selection.push_back ((int) i);
    setSelectedClips (selection);
}

void PlaylistComponent::sortClips (std::vector<int> moved)
{
    const auto selectionCount = selectedClips.size();
    std::vector<int> list = selectedClips;
    list.insert (list.end(), moved.begin(), moved.end());
    std::vector<int> renumbered;
    std::vector<std::int32_t> movedAfter, shared;
    engine.edit (
        [&] (Song& s) {
            std::vector<int> order ((size_t) s.playlist.size());
            std::iota (order.begin(), order.end(), 0);
            std::stable_sort (order.begin(), order.end(), [&s] (int a, int b) { return s.playlist[(size_t) a].start < s.playlist[(size_t) b].start; });
            std::vector<int> newIndex (order.size());
            std::vector<Clip> sorted;
            sorted.reserve (order.size());
            for (size_t i = 0; i < order.size(); ++i)
            {
                newIndex[(size_t) order[i]] = (int) i;
                sorted.push_back (s.playlist[(size_t) order[i]]);
            }
            s.playlist = std::move (sorted);
            for (int i : list)
                renumbered.push_back (juce::isPositiveAndBelow (i, (int) newIndex.size()) ? newIndex[(size_t) i] : i);
            for (size_t i = selectionCount; i < renumbered.size(); ++i)
                movedAfter.push_back (renumbered[i]);
            if (! movedAfter.empty())
            {
                shared = s.sharedAudioChannels (movedAfter);
                s.routeTrackAudioClips (movedAfter, false);
            }
        },
        false);
    setSelectedClips (std::vector<int> (renumbered.begin(), renumbered.begin() + (long) selectionCount));
    if (! shared.empty())
        askToMakeClipsUnique (std::vector<int> (movedAfter.begin(), movedAfter.end()), std::vector<int> (shared.begin(), shared.end()));
}

void PlaylistComponent::mouseUp (const juce::MouseEvent& e)
{
    switch (dragMode)
    {
        case dragMove:
        {
            std::vector<int> changedTrack;
            for (size_t i = 0; i < draggedClips.size(); ++i)
                if (juce::isPositiveAndBelow (draggedClips[i], (int) song().playlist.size())
                    && song().playlist[(size_t) draggedClips[i]].track != dragOriginals[i].track)
                    changedTrack.push_back (draggedClips[i]);
            sortClips (changedTrack);
            break;
        }
        case dragResizeEnd:
        case dragResizeStart: sortClips ({}); break;
        case dragPaint:
        {
            std::vector<int> painted;
            for (int i = juce::jmax (0, dragAnchor); i < (int) song().playlist.size(); ++i)
                painted.push_back (i);
            sortClips (painted);
            break;
        }
        case dragLasso:
            if (lassoRect.isEmpty() && dragAnchor >= 0)
            {
                auto selection = boxStartSelection;
                if (listHas (selection, dragAnchor))
                    selection.erase (std::find (selection.begin(), selection.end(), dragAnchor));
                else
                    selection.push_back (dragAnchor);
                setSelectedClips (selection);
            }
            break;
        case dragPreview: stopPreview(); break;
        case dragAutomationPoint:
        case dragAutomationSegment:
            pointClip = pointIndex = -1;
            break;
        case dragKnife:
            knifeTo = e.position;
            cutWithKnife (knifeFrom.roundToInt(), knifeTo.roundToInt(), ! e.mods.isAltDown());
            repaint();
            break;
        default: releaseViewGesture (e); break;
    }
    ui::setTransientHint ({}, 0);
    rippleSnapshot.clear();
    stretchSnapshot.clear();
    draggedClips.clear();
    dragOriginals.clear();
    muteCrossed.clear();
    lassoRect = {};
    dragMode = dragNone;
    dragAnchor = -1;
    dragClip = -1;
    selectionClipCount = (std::int64_t) song().playlist.size();
    hover = {};
    updateHover (e.getPosition());
    repaint();
}

void PlaylistComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.x >= getWidth() - scrollBarWidth && e.y >= 32 && e.y < lanesTop)
    {
        setTrackZoom (1.0, lanesTop);
        return;
    }
    if (const int edge = trackEdgeAt (e.getPosition()); edge >= 0)
    {
        setTrackHeights ({ edge }, defaultRowHeight);
        return;
    }
    if (e.x < headerWidth && e.y >= lanesTop && e.y < lanesTop + lanesHeight())
    {
        const int t = trackAtY (e.y);
        const auto p = e.getPosition();
        const bool onButton = headerButtonBounds (t).expanded (3).contains (p) || headerButton2Bounds (t).contains (p)
                              || headerButton3Bounds (t).contains (p) || groupToggleBounds (t).contains (p);
        if (onButton)
            return;
        int earliest = -1;
        const auto& clips = song().playlist;
        for (int i = 0; i < (int) clips.size(); ++i)
            if (clips[(size_t) i].track == t && (earliest < 0 || clips[(size_t) i].start < clips[(size_t) earliest].start))
                earliest = i;
        if (earliest >= 0)
            openClipSource (earliest, e.mods.isAltDown());
        else
            renameTrack (t);
        return;
    }
    bool atEnd = false, atStart = false;
    const int k = clipAt (e.x, e.y, atEnd, atStart);
    if (k < 0 || e.x < headerWidth || e.y < lanesTop)
        return;
    openClipSource (k, e.mods.isAltDown());
}
} // namespace kelv
