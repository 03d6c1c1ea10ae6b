// What the playlist says in the hint bar, and its mouse cursor.
#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/hints/HintBar.h"

#include <cmath>

namespace kelv
{
namespace
{
juce::String fill (const juce::String& text, const juce::String& value)
{
    return TRANS (text).replace ("{0}", value);
}

} // namespace

double clipGainDb (float gain)
{
    return gain <= 0.0f ? -96.1 : juce::jlimit (-96.1, 36.0, 20.0 * std::log10 ((double) gain));
}

juce::String clipGainText (float gain)
{
    const auto db = clipGainDb (gain);
    if (gain <= 0.0f || db <= -96.099999)
        return "-INF dB";
    return juce::String (db, 1) + " dB";
}

juce::String PlaylistComponent::positionText (std::int64_t tick) const
{
    const auto t = juce::jmax ((std::int64_t) 0, tick);
    const auto range = song().loopRangeAt (t);
    return juce::String (range.number) + ":" + juce::String ((t - range.start) / 960 + 1);
}

juce::String PlaylistComponent::trackName (int track) const
{
    const auto& tracks = song().playlistTracks;
    if (juce::isPositiveAndBelow (track, (int) tracks.size()) && ! tracks[(size_t) track].name.empty())
        return platform::toText (tracks[(size_t) track].name);
    return fill ("Track {0}", juce::String (track + 1));
}

ui::Hint PlaylistComponent::getHint (juce::Point<int> p)
{
    ui::Hint hint;
    const auto& s = song();
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    if (p.x >= getWidth() - scrollBarWidth && p.x < getWidth() && p.y >= 32 && p.y < lanesTop)
        return { TRANS ("Track height (vertical zoom): [LMB] drag up / down  [Alt][Wheel] over the Playlist  [2xLMB] 100%"),
                 juce::String (std::lround (trackZoom * 100)) + "%", false, false };
    const auto h = hoverTargetAt (p);
    if (h.inHeader)
    {
        if (h.edgeTrack >= 0)
            return { TRANS ("Track divider: [LMB] drag resizes this track  [Shift][LMB] drag: all tracks  [2xLMB] default height"),
                     juce::String (trackHeight (h.edgeTrack)) + " px", false, false };
        if (h.onArmButton)
            hint.text = TRANS ("Audio track: [LMB] arm / disarm recording (its mixer track)");
        else if (h.onInputButton)
            hint.text = TRANS ("Audio track: [LMB] audio input source and monitoring (its mixer track)");
        else if (h.onMuteButton)
            hint.text = TRANS ("Track: [LMB] mute / unmute  [Ctrl][LMB] or [RMB] solo");
        else if (h.onGroupToggle)
            hint.text = TRANS ("Track group: [LMB] collapse / expand the grouped tracks");
        else
            hint.text = TRANS ("Track: [LMB] select  [Ctrl][LMB] add / remove  [Shift][LMB] range  [RMB] menu  [2xLMB] open the clip source  [Shift][Wheel] move up / down");
        hint.value = trackName (h.track);
        const auto mode = platform::toText (s.trackModeLabel (h.track));
        if (mode.startsWith ("(Audio"))
            hint.value << " " << fill ("(Audio track, linked to mixer track {0})", juce::String (s.audioTrackInsert (h.track)));
        else if (mode.isNotEmpty())
            hint.value << " " << TRANS ("(Instrument track)");
        hint.hasMenu = ! (h.onArmButton || h.onInputButton || h.onMuteButton || h.onGroupToggle);
        return hint;
    }
    if (p.x >= headerWidth && p.y >= rulerTop && p.y < lanesTop)
    {
        const int m = markerAt (p.x, p.y);
        hint.hasMenu = true;
        if (m < 0)
        {
            hint.text = TRANS ("Ruler: [LMB] song position  [RMB] or [Ctrl][LMB] or [2xLMB] drag: time selection (loop)  [Shift][LMB] drag: move it  "
                               "[Ctrl][RMB] drag or [Ctrl][Wheel] or a pinch: zoom  [RMB] click: menu  [Alt] no snap");
            return hint;
        }
        const auto& marker = s.markers()[(size_t) m];
        hint.text = TRANS ("Marker: [LMB] jump to it (while playing: at the next Quantize song jumps step)  [Ctrl][LMB] select up to the next marker  "
                           "[RMB] action, rename, delete");
        hint.value = markerLabel (marker);
        const auto action = platform::toText (markerActionName (marker.numerator > 0 ? 8 : marker.action));
        if (action.isNotEmpty())
            hint.value << " (" << TRANS (action) << ")";
        return hint;
    }
    if (! lanesArea().contains (p))
        return hint;

    const auto tool = currentTool();
    const bool onClip = h.clip >= 0;
    int kind = 0;
    if (h.zone == clipMenuBox)
        kind = 20;
    else if (mods.isCtrlDown())
        kind = onClip ? 8 : 9;
    else if (tool == EditTool::lasso || (! onClip && mods.isShiftDown() && tool != EditTool::brush))
        kind = 9;
    else if (tool == EditTool::pencil || tool == EditTool::brush)
    {
        switch (h.zone)
        {
            case fadeHandle: kind = 15; break;
            case gainHandle: kind = 16; break;
            case automationPoint: kind = mods.isShiftDown() ? 4 : 17; break;
            case automationCurve: kind = mods.isShiftDown() ? 4 : 18; break;
            case tensionHandle: kind = mods.isShiftDown() ? 4 : 19; break;
            case clipBody: kind = mods.isShiftDown() && mods.isAltDown() ? 7 : (mods.isShiftDown() ? 4 : 3); break;
            case clipStart: kind = 6; break;
            case clipEnd: kind = 5; break;
            default: kind = tool == EditTool::pencil ? 1 : 2; break;
        }
    }
    else
    {
        switch (tool)
        {
            case EditTool::mute: kind = 11; break;
            case EditTool::knife: kind = 12; break;
            case EditTool::zoom: kind = 13; break;
            case EditTool::listen: kind = 14; break;
            case EditTool::slip: kind = onClip ? 7 : 0; break;
            default: kind = 10; break;
        }
    }
    hint.text = toolHint (kind, true);
    if (! onClip)
    {
        hint.value = trackName (h.track);
        return hint;
    }
    const auto& clip = s.playlist[(size_t) h.clip];
    if (h.zone == clipMenuBox)
        hint.text = clip.kind == Clip::audioClip
                        ? TRANS ("Clip menu: [LMB] or [RMB] opens it (pitch, fit to tempo, reverse, chop, make unique...)")
                        : TRANS ("Clip menu: [LMB] or [RMB] opens it (make unique, rename and colour, chop, select source...)");
    else if (h.zone != gainHandle && ! mods.isCtrlDown())
    {
        const auto bounds = clipBounds (h.clip);
        if (p.y < bounds.getY() + 13)
            hint.text << "  " << TRANS ("The icon at the top left opens the clip menu (make unique, rename...)");
        else if (canEditAutomation (h.clip) && automationArea (clip).contains (p.toFloat()))
            hint.text << "  " << TRANS ("[RMB] adds a point here (hold and drag to place it)  [Shift][RMB] on the curve");
        else
            hint.text << "  " << TRANS ("[Shift][V] + drag: a unique copy  [Alt][RMB] hold: hear it");
    }
    if (h.zone == gainHandle)
        hint.value = fill ("Gain: {0}", clipGainText (clip.gain));
    else if (clip.kind == Clip::automationClip && juce::isPositiveAndBelow (clip.automation, (int) s.automations.size()))
        hint.value = platform::toText (s.automations[(size_t) clip.automation].name);
    else if (clip.kind == Clip::audioClip && juce::isPositiveAndBelow (clip.channel, (int) s.channels.size()))
        hint.value = platform::toText (s.channels[(size_t) clip.channel].name);
    else if (clip.kind == Clip::patternClip && juce::isPositiveAndBelow (clip.pattern, (int) s.patterns.size()))
        hint.value = platform::toText (s.patterns[(size_t) clip.pattern].name);
    hint.hasMenu = true;
    return hint;
}

void PlaylistComponent::showDragStatus()
{
    const auto& s = song();
    const auto n = juce::String (juce::jmax (1, (int) draggedClips.size()));
    const Clip* a = juce::isPositiveAndBelow (dragAnchor, (int) s.playlist.size()) ? &s.playlist[(size_t) dragAnchor] : nullptr;
    const auto loopText = [&] { return positionText (s.loopStart) + " - " + positionText (s.loopEnd); };
    ui::Hint hint;
    switch (dragMode)
    {
        case dragMove:
            if (a == nullptr)
                return;
            hint = { fill ("Moving {0} clip(s)  [Alt] no snap", n), positionText (a->start) + "  " + fill ("Track {0}", juce::String (a->track + 1)), false, false };
            break;
        case dragResizeEnd:
        case dragResizeStart:
            if (a == nullptr)
                return;
            hint = { fill ("Resizing {0} clip(s)  [Alt] no snap", n), positionText (dragMode == dragResizeEnd ? a->end() : a->start), false, false };
            break;
        case dragSlide: hint.text = TRANS ("Sliding the content inside the clip  [Alt] no snap"); break;
        case dragErase: hint.text = TRANS ("Deleting what the mouse crosses"); break;
        case dragSeek: hint = { TRANS ("Song position  [Alt] no snap"), positionText ((std::int64_t) lastPlayheadTick), false, false }; break;
        case dragTimeSelect: hint = { TRANS ("Time selection  [Alt] no snap"), loopText(), false, false }; break;
        case dragLasso: hint = { TRANS ("Selecting  [Shift] adds to the selection"), fill ("{0} selected", juce::String ((int) selectedClips.size())), false, false }; break;
        case dragFadeIn:
        case dragFadeOut: hint.text = TRANS ("Setting the fade  [Alt] no snap"); break;
        case dragPaint: hint.text = TRANS ("Painting clips  [Alt] no snap"); break;
        case dragMute: hint.text = TRANS ("Muting / unmuting what the mouse crosses"); break;
        case dragKnife: hint.text = TRANS ("Cutting along the line  [Alt] no snap"); break;
        case dragMoveSelectionClips: hint.text = TRANS ("Moving the time selection with its clips  [Alt] no snap"); break;
        case dragMoveSelection: hint = { TRANS ("Moving the time selection  [Alt] no snap"), loopText(), false, false }; break;
        case dragAutomationPoint: hint.text = TRANS ("Moving the point: then [Shift] keeps time  [Ctrl] keeps value"); break;
        case dragAutomationSegment: hint.text = TRANS ("Bending the segment: drag up / down  [Ctrl] fine"); break;
        case dragClipGain:
            if (a == nullptr)
                return;
            hint = { fill ("Clip gain: drag up / down ({0} clip(s))", n), fill ("Gain: {0}", clipGainText (a->gain)), false, false };
            break;
        default: return;
    }
    ui::setTransientHint (hint, 1200);
}

void PlaylistComponent::updateMouseCursor (juce::ModifierKeys mods)
{
    const auto p = getMouseXYRelative();
    const auto h = hoverTargetAt (p);
    const bool grip = p.x >= getWidth() - scrollBarWidth && p.x < getWidth() && p.y >= 32 && p.y < lanesTop;
    int id = 0;
    if (grip || (h.inHeader && h.edgeTrack >= 0))
        id = 6;
    else if (h.inHeader)
        id = (h.onMuteButton || h.onArmButton || h.onInputButton || h.onGroupToggle) ? 14 : 0;
    else if (p.x >= headerWidth && p.y >= rulerTop && p.y < lanesTop)
        id = mods.isCtrlDown() ? 10 : 14;
    else if (lanesArea().contains (p))
    {
        const auto tool = currentTool();
        if (h.zone == clipMenuBox)
            id = 14;
        else if (mods.isCtrlDown() || tool == EditTool::lasso || (h.clip < 0 && mods.isShiftDown() && tool != EditTool::brush))
            id = 10;
        else if (tool == EditTool::pencil || tool == EditTool::brush)
        {
            switch (h.zone)
            {
                case fadeHandle: id = 5; break;
                case gainHandle: id = 6; break;
                case automationPoint:
                case automationCurve:
                case tensionHandle: id = mods.isShiftDown() ? 4 : 14; break;
                case clipBody: id = mods.isShiftDown() && mods.isAltDown() ? 13 : (mods.isShiftDown() ? 4 : 3); break;
                case clipStart:
                case clipEnd: id = 5; break;
                default: id = tool == EditTool::pencil ? 1 : 2; break;
            }
        }
        else
        {
            const int ids[] = { 1, 2, 0, 7, 8, 9, 10, 11, 12, 13 };
            id = ids[(size_t) tool];
        }
    }
    setMouseCursor (toolCursor (id));
}

void PlaylistComponent::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    if (dragMode == dragNone)
        updateMouseCursor (mods);
}
} // namespace kelv
