// The knife, the mouse wheel and pinch, and files and patterns dropped on the playlist.
#include "ui/playlist/PlaylistComponent.h"

#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "engine/samples/AudioFormats.h"
#include "engine/samples/SampleData.h"
#include "model/Song.h"
#include "model/edit/EditHelpers.h"
#include "ui/browser/DragDescriptions.h"
#include "ui/hints/HintBar.h"
#include "ui/theme/EditTools.h"
#include "app/Translation.h"

#include <cmath>

namespace kelv
{
namespace
{
constexpr float smallWheelStep = 0.17578125f;
constexpr juce::uint32 nudgeUndoGapMs = 700;

/** Makes a channel for an audio file (or reuses one) and puts a clip of it on a track. */
bool addAudioClip (AudioEngine& engine, const juce::File& file, std::int64_t tick, int track, bool reuseChannel)
{
    if (! isAudioFile (file))
        return false;
    const auto sample = loadSample (engine.getFormats(), file.getFullPathName());
    if (sample == nullptr || sample->frames() <= 0 || sample->sampleRate <= 0.0)
        return false;
    const auto path = file.getFullPathName().toStdString();
    const auto name = file.getFileNameWithoutExtension().toStdString();
    const double seconds = (double) sample->frames() / sample->sampleRate;
    engine.edit (
        [path, name, seconds, tick, track, reuseChannel] (Song& s) {
            const auto length = juce::jmax ((std::int64_t) 240, (std::int64_t) (seconds * s.bpm / 60.0 * 960.0));
            int channel = -1;
            if (reuseChannel)
                for (int c = (int) s.channels.size() - 1; c >= 0 && channel < 0; --c)
                    if (s.channels[(size_t) c].instrument == 6 && s.channels[(size_t) c].sample == path)
                        channel = c;
            if (channel < 0)
            {
                ChannelDef def;
                def.instrument = 6;
                def.name = name;
                def.sample = path;
                const int insert = s.audioTrackInsert (track);
                def.mixer = insert > 0 ? insert : s.claimFreeInsert();
                s.channels.push_back (def);
                channel = (int) s.channels.size() - 1;
            }
            Clip clip;
            clip.kind = Clip::audioClip;
            clip.track = juce::jmax (0, track);
            clip.start = juce::jmax ((std::int64_t) 0, tick);
            clip.length = length;
            clip.channel = channel;
            s.playlist.push_back (clip);
        },
        true);
    return true;
}
} // namespace

// ---- Knife ------------------------------------------------------------------------------------

void PlaylistComponent::cutWithKnife (juce::Point<int> a, juce::Point<int> b, bool snap)
{
    const double half = snap ? (double) (snapGridTicks() / 2) : 0.0;
    const auto& s = song();
    std::vector<std::pair<int, std::int64_t>> cuts;
    const auto cutAt = [&] (int clip, int x) {
        const auto tick = snapTick (xToTick (x) + half, snap);
        const auto& c = s.playlist[(size_t) clip];
        if (c.start < tick && tick < c.end())
            cuts.emplace_back (clip, tick);
    };
    if ((int) a.getDistanceFrom (b) < 3)
    {
        bool atEnd = false, atStart = false;
        if (const int k = clipAt (a.x, a.y, atEnd, atStart); k >= 0)
            cutAt (k, a.x);
    }
    else
    {
        const int yMin = juce::jmin (a.y, b.y), yMax = juce::jmax (a.y, b.y);
        for (int i = 0; i < (int) s.playlist.size(); ++i)
        {
            const int track = s.playlist[(size_t) i].track;
            const int top = trackTopY (track), h = trackHeight (track);
            if (top > yMax || yMin - h / 2 > top + h / 2)
                continue;
            const int y = juce::jlimit (yMin, yMax, top + h / 2);
            const double x = a.y == b.y ? (double) a.x : a.x + (double) (y - a.y) * (b.x - a.x) / (double) (b.y - a.y);
            cutAt (i, (int) std::lround (x));
        }
    }
    if (cuts.empty())
        return;
    setSelectedClips ({});
    engine.edit (
        [cuts] (Song& song) {
            for (const auto& [clip, tick] : cuts)
                if (edithelpers::validIndex (song.playlist, clip))
                {
                    auto& c = song.playlist[(size_t) clip];
                    if (c.start < tick && tick < c.end())
                        song.playlist.push_back (splitClip (c, tick));
                }
        },
        true);
    sortClips ({});
}

// ---- Clip preview -----------------------------------------------------------------------------

void PlaylistComponent::startPreview (int clip, int x)
{
    const auto& s = song();
    if (! edithelpers::validIndex (s.playlist, clip))
        return;
    previewReturnTick = engine.currentTick();
    previewPattern = -1;
    previewWasSongMode = false;
    dragMode = dragPreview;
    const auto c = s.playlist[(size_t) clip];
    const double t = juce::jlimit ((double) c.start, (double) c.end(), xToTick (x));
    double start = t;
    if (c.kind == Clip::patternClip && edithelpers::validIndex (s.patterns, c.pattern))
    {
        previewWasSongMode = s.mode == 1;
        previewPattern = s.currentPattern;
        const auto length = (double) juce::jmax ((std::int64_t) 1, s.patterns[(size_t) c.pattern].lengthTicks (s.beatsPerBar));
        engine.edit (
            [pattern = c.pattern] (Song& song) {
                song.mode = 0;
                song.currentPattern = pattern;
            },
            false);
        start = std::fmod ((double) c.offset + t - (double) c.start, length);
    }
    else if (s.mode != 1)
        engine.edit ([] (Song& song) { song.mode = 1; }, false);
    engine.setPosition (start);
    engine.play();
    setMouseCursor (toolCursor (12));
    ui::setTransientHint ({ tr ("Previewing the clip: release the mouse to stop"), {}, false, false }, 60000);
}

void PlaylistComponent::stopPreview()
{
    engine.stop();
    if (previewPattern >= 0)
        engine.edit (
            [pattern = previewPattern, songMode = previewWasSongMode] (Song& song) {
                if (edithelpers::validIndex (song.patterns, pattern))
                    song.currentPattern = pattern;
                if (songMode)
                    song.mode = 1;
            },
            false);
    engine.setPosition (previewReturnTick);
    previewPattern = -1;
    ui::clearTransientHint();
}

// ---- Wheel and pinch ------------------------------------------------------------------------

void PlaylistComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto m = e.mods;
    float dx = wheel.deltaX, dy = wheel.deltaY;
    const bool small = (dx != 0.0f && std::abs (dx) < smallWheelStep) || (dy != 0.0f && std::abs (dy) < smallWheelStep);
    const bool precise = wheel.isSmooth || small;
    if (small)
    {
        dx = dx / 0.234375f / 7.0f;
        dy = dy / 0.234375f / 7.0f;
    }
    const double p = juce::jlimit (-1.0, 1.0, (double) dy) * 7.0;
    const double factor = precise ? std::pow (1.2, p) : dy > 0.0f ? 1.2 : dy < 0.0f ? 1.0 / 1.2 : 1.0;

    if (m.isShiftDown() && ! m.isCtrlDown() && e.x <= headerWidth - 1 && e.y >= lanesTop && dy != 0.0f)
    {
        const int r = trackAtY (e.y);
        const int target = dy > 0.0f ? r - 1 : r + 1;
        if (target < 0 || target >= visibleTrackCount())
            return;
        setSelectedClips ({});
        engine.edit ([r, target] (Song& s) { s.movePlaylistTrack (r, target); }, true);
        rebuildTrackTops();
        const auto centre = localPointToGlobal (juce::Point<int> (e.x, trackTopY (target) + trackHeight (target) / 2));
        if (isShowing())
            juce::Desktop::setMousePosition (centre);
        repaint();
        return;
    }
    if (m.isAltDown() && ! m.isShiftDown())
    {
        setTrackZoom (trackZoom * factor, e.y);
        return;
    }
    if (m.isAltDown() && m.isShiftDown())
    {
        if (dy != 0.0f && ! selectedClips.empty())
            nudgeSelection (dy > 0.0f ? 1 : -1);
        return;
    }
    if (m.isCtrlDown())
    {
        zoomHorizontallyAt (e.x, factor);
        return;
    }
    if (m.isShiftDown())
    {
        const double pixels = precise ? -120.0 * 7.0 * dy : dy > 0.0f ? -120.0 : dy < 0.0f ? 120.0 : 0.0;
        smoothScrollBy (pixels / pixelsPerTick, 0.0, precise);
        return;
    }
    const double row = juce::jlimit (8, 640, (int) std::lround (defaultRowHeight * trackZoom));
    const double across = precise ? -80.0 * 7.0 * dx : dx > 0.0f ? -80.0 : dx < 0.0f ? 80.0 : 0.0;
    const double down = precise ? -2.0 * row * 7.0 * dy : dy > 0.0f ? -2.0 * row : dy < 0.0f ? 2.0 * row : 0.0;
    smoothScrollBy (across / pixelsPerTick, down, precise);
}

void PlaylistComponent::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    const double s = std::isnormal (scale) && scale > 0.0f ? juce::jlimit (0.5, 2.0, (double) scale) : 1.0;
    if (e.mods.isAltDown())
        setTrackZoom (s * trackZoom, e.y);
    else
        zoomHorizontallyAt (e.x, s);
}

void PlaylistComponent::zoomHorizontallyAt (int x, double factor)
{
    const double d = juce::jmax (0, x - headerWidth);
    const double before = pixelsPerTick;
    setPixelsPerTick (before * factor);
    viewStartTick = juce::jmax (0.0, viewStartTick + d / before - d / pixelsPerTick);
    savedPixelsPerTick = 0.0;
    updateScrollBars();
    repaint();
}

void PlaylistComponent::smoothScrollBy (double ticks, double pixels, bool)
{
    // Scrolls at once; the scroll bars keep both positions inside the content.
    viewStartTick = juce::jmax (0.0, viewStartTick + ticks);
    scrollY = juce::jlimit (0, juce::jmax (0, contentHeight() - lanesHeight()), (int) std::lround (scrollY + pixels));
    updateScrollBars();
    repaint();
}

void PlaylistComponent::nudgeSelection (int direction)
{
    const auto list = selectedClips;
    const auto& s = song();
    std::int64_t step = direction * juce::jmax ((std::int64_t) 1, snapGridTicks());
    for (int i : list)
        if (edithelpers::validIndex (s.playlist, i))
            step = juce::jmax (step, -s.playlist[(size_t) i].start);
    if (step == 0)
        return;
    const auto now = juce::Time::getMillisecondCounter();
    const bool undo = lastNudgeMs == 0 || now - lastNudgeMs > nudgeUndoGapMs;
    lastNudgeMs = now;
    engine.edit (
        [list, step] (Song& song) {
            for (int i : list)
                if (edithelpers::validIndex (song.playlist, i))
                    song.playlist[(size_t) i].start += step;
        },
        undo);
    sortClips ({});
}

// ---- Drops ------------------------------------------------------------------------------------

bool PlaylistComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    return std::any_of (files.begin(), files.end(), [] (const juce::String& f) { return isAudioFile (juce::File (f)); });
}

void PlaylistComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    const auto tick = juce::jmax ((std::int64_t) 0, snapTick (xToTick (x), true));
    int track = trackAtY (y);
    for (const auto& f : files)
        if (juce::File::isAbsolutePath (f) && addAudioClip (engine, juce::File (f), tick, track, false))
            ++track;
    sortClips ({});
}

bool PlaylistComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return isFileDrag (description) || isPatternDrag (description) >= 0;
}

void PlaylistComponent::itemDropped (const SourceDetails& details)
{
    const auto description = details.description.toString();
    const int pattern = isPatternDrag (description);
    if (edithelpers::validIndex (song().patterns, pattern))
    {
        const auto tick = juce::jmax ((std::int64_t) 0, snapTick (xToTick (details.localPosition.x), true));
        const int track = juce::jmax (0, trackAtY (details.localPosition.y));
        engine.edit (
            [pattern, tick, track] (Song& s) {
                if (! edithelpers::validIndex (s.patterns, pattern))
                    return;
                Clip clip;
                clip.pattern = pattern;
                clip.track = track;
                clip.start = tick;
                clip.length = juce::jmax ((std::int64_t) 960, s.patterns[(size_t) pattern].lengthTicks (s.beatsPerBar));
                s.playlist.push_back (clip);
                s.mode = 1;
            },
            true);
        sortClips ({});
        return;
    }
    if (const auto file = fileFromDrag (description); file != juce::File())
        filesDropped ({ file.getFullPathName() }, details.localPosition.x, details.localPosition.y);
}

bool PlaylistComponent::addAudioFileAtPlayhead (const juce::File& file)
{
    const auto& s = song();
    const double position = engine.currentTick();
    const auto tick = s.mode == 1 && position >= 1.0 ? (std::int64_t) std::floor (position) : (std::int64_t) 0;
    int track = 0;
    while (std::any_of (s.playlist.begin(), s.playlist.end(), [track, tick] (const Clip& c) { return c.track == track && c.start <= tick && tick < c.end(); }))
        ++track;
    const bool added = addAudioClip (engine, file, tick, track, true);
    if (added)
        sortClips ({});
    return added;
}
} // namespace kelv
