// The playlist's named actions and the view, quantize, mute and time-selection commands behind them.
#include "ui/playlist/PlaylistComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/edit/EditHelpers.h"
#include "model/edit/PatternClipMerge.h"
#include "ui/hints/HintBar.h"
#include "ui/theme/EditorGlobals.h"

#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace kelv
{
bool PlaylistComponent::runAction (const std::string& id)
{
    using Command = std::function<void (PlaylistComponent&)>;
    static const std::map<std::string, Command> commands = {
        { "playlist.zoomIn", [] (PlaylistComponent& p) { p.zoomByFactor (1.25); } },
        { "playlist.zoomOut", [] (PlaylistComponent& p) { p.zoomByFactor (0.8); } },
        { "playlist.zoom1", [] (PlaylistComponent& p) { p.zoomToBars (1); } },
        { "playlist.zoom2", [] (PlaylistComponent& p) { p.zoomToBars (4); } },
        { "playlist.zoom3", [] (PlaylistComponent& p) { p.zoomToBars (16); } },
        { "playlist.zoomAll", [] (PlaylistComponent& p) { p.showWholeSong(); } },
        { "playlist.zoomSelection", [] (PlaylistComponent& p) { p.zoomToSelection(); } },
        { "playlist.centrePlayhead", [] (PlaylistComponent& p) { p.centrePlayhead(); } },
        { "playlist.rippleDelete", [] (PlaylistComponent& p) { p.rippleDeleteSelection(); } },
        { "playlist.ripple", [] (PlaylistComponent& p) { p.setRippleMode (! p.rippleMode); } },
        { "playlist.autoCrossfades", [] (PlaylistComponent& p) { p.engine.edit ([] (Song& s) { s.autoCrossfades = ! s.autoCrossfades; }, true); } },
        { "playlist.patternBlocks", [] (PlaylistComponent& p) { p.togglePatternBlocks(); } },
        { "playlist.blocksToClips", [] (PlaylistComponent& p) { p.turnBlocksIntoClips(); } },
        { "playlist.follow",
          [] (PlaylistComponent& p) {
              auto& globals = EditorGlobals::instance();
              globals.setFollowFor (EditorGlobals::playlistEditor, ! globals.followFor (EditorGlobals::playlistEditor), true);
              p.followButton.setToggleState (globals.followFor (EditorGlobals::playlistEditor), juce::dontSendNotification);
          } },
        { "playlist.selectTimeAround", [] (PlaylistComponent& p) { p.selectTimeAroundSelection(); } },
        { "playlist.timePrevious", [] (PlaylistComponent& p) { p.moveTimeSelection (-1); } },
        { "playlist.timeNext", [] (PlaylistComponent& p) { p.moveTimeSelection (1); } },
        { "playlist.markerAdd", [] (PlaylistComponent& p) { p.addMarkerByKey(); } },
        { "playlist.markerAuto", [] (PlaylistComponent& p) { p.addAutoMarker(); } },
        { "playlist.markerLoop", [] (PlaylistComponent& p) { p.placeLoopMarker(); } },
        { "playlist.markerSignature", [] (PlaylistComponent& p) { p.addSignatureChangeByKey(); } },
        { "playlist.pitchClipsDown", [] (PlaylistComponent& p) { p.pitchSelectedAudioClips (-1); } },
        { "playlist.pitchClipsUp", [] (PlaylistComponent& p) { p.pitchSelectedAudioClips (1); } },
        { "playlist.reverseClips", [] (PlaylistComponent& p) { p.reverseSelectedAudioClips(); } },
        { "playlist.quantizeStarts", [] (PlaylistComponent& p) { p.quantizeClips (1.0); } },
        { "playlist.quantizeHalf", [] (PlaylistComponent& p) { p.quantizeClips (0.5); } },
        { "playlist.performanceMode", [] (PlaylistComponent& p) { p.togglePerformanceMode(); } },
        { "playlist.zoomPerformance", [] (PlaylistComponent& p) { p.zoomPerformance(); } },
        { "playlist.perfClipProgress",
          [] (PlaylistComponent& p) {
              p.perfClipProgress = ! p.perfClipProgress;
              p.repaint();
          } },
        { "playlist.perfTrackProgress",
          [] (PlaylistComponent& p) {
              p.perfTrackProgress = ! p.perfTrackProgress;
              p.repaint();
          } },
        { "playlist.muteClips", [] (PlaylistComponent& p) { p.muteClipsInTimeSelection (true); } },
        { "playlist.unmuteClips", [] (PlaylistComponent& p) { p.muteClipsInTimeSelection (false); } },
        { "playlist.mergePatternClips", [] (PlaylistComponent& p) { p.mergePatternClipsByKey(); } },
        { "playlist.cloneTracks",
          [] (PlaylistComponent& p) {
              auto tracks = p.selectedTracks;
              if (tracks.empty())
                  tracks.push_back (juce::jmax (0, p.selectedTrack));
              std::sort (tracks.begin(), tracks.end());
              p.cloneTracksWithDialog (tracks);
          } },
        { "playlist.makeUnique", [] (PlaylistComponent& p) { p.makeSelectionUnique(); } },
        { "playlist.stretchMode", [] (PlaylistComponent& p) { p.setStretchMode (! p.stretchMode); } },
        { "playlist.createVariants",
          [] (PlaylistComponent&) {
              auto& globals = EditorGlobals::instance();
              globals.createVariants = ! globals.createVariants;
              if (globals.onChange)
                  globals.onChange();
          } },
        { "playlist.lockAllToContent", [] (PlaylistComponent& p) { p.lockAllTracks (true); } },
        { "playlist.unlockAllFromContent", [] (PlaylistComponent& p) { p.lockAllTracks (false); } },
        { "playlist.resetEmptyTracks", [] (PlaylistComponent& p) { p.resetEmptyTracksAsked(); } },
        { "playlist.collapseAllGroups", [] (PlaylistComponent& p) { p.collapseAllGroups (true); } },
        { "playlist.expandAllGroups", [] (PlaylistComponent& p) { p.collapseAllGroups (false); } },
        { "playlist.purgeUnusedAudio",
          [] (PlaylistComponent& p) {
              p.setSelectedClips ({});
              p.engine.edit ([] (Song& s) { s.purgeUnusedAudioChannels(); }, true);
              p.sortClips ({});
          } },
    };
    const auto found = commands.find (id);
    if (found == commands.end())
        return false;
    found->second (*this);
    return true;
}

void PlaylistComponent::collapseAllGroups (bool collapse)
{
    engine.edit ([collapse] (Song& s) { s.collapseAllGroups (collapse); }, true);
    rebuildTrackTops();
    updateScrollBars();
    repaint();
}

void PlaylistComponent::zoomByFactor (double factor)
{
    const int middle = lanesWidth() / 2;
    const double before = pixelsPerTick;
    setPixelsPerTick (factor * before);
    viewStartTick = juce::jmax (0.0, viewStartTick + middle / before - middle / pixelsPerTick);
    updateScrollBars();
    repaint();
}

void PlaylistComponent::zoomToBars (int bars)
{
    const double bar = (double) song().barTicks();
    const double start = std::floor (viewStartTick / bar) * bar;
    if (bars * bar < 1.0)
        return;
    setPixelsPerTick (lanesWidth() / (bars * bar));
    viewStartTick = juce::jmax (0.0, start);
    updateScrollBars();
    repaint();
}

void PlaylistComponent::zoomToSelection()
{
    const auto& s = song();
    const auto showTicks = [this] (double a, double b) {
        if (b - a < 1.0)
            return false;
        setPixelsPerTick (lanesWidth() / (b - a));
        viewStartTick = juce::jmax (0.0, a);
        return true;
    };
    bool changed = false;
    if (selectedClips.empty())
    {
        if (s.loopStart < s.loopEnd)
            changed = showTicks ((double) s.loopStart, (double) s.loopEnd);
        else
            changed = showTicks (0.0, (double) s.lengthTicks());
    }
    else
    {
        std::int64_t first = std::numeric_limits<std::int64_t>::max(), last = std::numeric_limits<std::int64_t>::min();
        int topTrack = std::numeric_limits<int>::max();
        for (int i : selectedClips)
            if (edithelpers::validIndex (s.playlist, i))
            {
                const auto& c = s.playlist[(size_t) i];
                first = juce::jmin (first, c.start);
                last = juce::jmax (last, c.end());
                topTrack = juce::jmin (topTrack, (int) c.track);
            }
        if (topTrack == std::numeric_limits<int>::max())
            return;
        changed = showTicks ((double) first, (double) last);
        const int row = juce::jlimit (8, 640, (int) std::lround (defaultRowHeight * trackZoom));
        int top = topTrack * row;
        if (! trackTops.empty())
            top = topTrack < (int) trackTops.size() ? trackTops[(size_t) juce::jmax (topTrack, 0)]
                                                    : trackTops.back() + (topTrack - (int) trackTops.size() + 1) * row;
        scrollY = juce::jmax (0, top);
        changed = true;
    }
    if (changed)
    {
        updateScrollBars();
        repaint();
    }
}

void PlaylistComponent::centrePlayhead()
{
    const double playhead = juce::jmax (0.0, lastPlayheadTick);
    viewStartTick = juce::jmax (0.0, playhead - 0.5 * lanesWidth() / pixelsPerTick);
    updateScrollBars();
    repaint();
}

void PlaylistComponent::zoomPerformance()
{
    const auto start = song().startMarkerTick();
    if (start < 1)
        return;
    setPixelsPerTick (lanesWidth() / (double) start);
    viewStartTick = 0.0;
    updateScrollBars();
    repaint();
}

void PlaylistComponent::muteClipsInTimeSelection (bool muted)
{
    const auto list = selectedClips;
    const auto& s = song();
    const bool timeSelected = s.loopStart < s.loopEnd;
    const std::int64_t from = timeSelected ? s.loopStart : 0;
    const std::int64_t to = timeSelected ? s.loopEnd : std::numeric_limits<std::int64_t>::max();
    engine.edit (
        [list, from, to, muted] (Song& song) {
            const auto consider = [&] (Clip& c) {
                if (from <= c.start && c.start <= to)
                    c.muted = muted;
            };
            if (list.empty())
                for (auto& c : song.playlist)
                    consider (c);
            for (int i : list)
                if (edithelpers::validIndex (song.playlist, i))
                    consider (song.playlist[(size_t) i]);
        },
        true);
}

void PlaylistComponent::quantizeClips (double strength)
{
    auto list = selectedClips;
    if (list.empty())
    {
        list.resize (song().playlist.size());
        std::iota (list.begin(), list.end(), 0);
    }
    if (list.empty())
        return;
    const auto grid = juce::jmax ((std::int64_t) 1, snapGridTicks());
    const double amount = juce::jlimit (0.0, 1.0, strength);
    engine.edit (
        [list, grid, amount] (Song& song) {
            for (int i : list)
                if (edithelpers::validIndex (song.playlist, i))
                {
                    auto& c = song.playlist[(size_t) i];
                    const auto half = grid / 2;
                    const auto e = ((c.start + half) % grid + grid) % grid;
                    c.start = juce::jmax ((std::int64_t) 0, c.start + (std::int64_t) std::llround ((double) (half - e) * amount));
                }
        },
        true);
    sortClips ({});
}

void PlaylistComponent::togglePerformanceMode()
{
    const bool was = song().performanceMode;
    engine.edit ([was] (Song& s) { s.performanceMode = ! was; }, true);
    if (! was && song().startMarkerTick() <= 0)
        ui::setTransientHint ({ tr ("Performance mode: put a Start marker where the song starts (right-click the ruler); the clips before it "
                                    "are launched with a click while playing"),
                                {}, false, false },
                              6000);
    repaint();
}

void PlaylistComponent::selectTimeAroundSelection()
{
    const auto& s = song();
    std::int64_t a = std::numeric_limits<std::int64_t>::max(), b = std::numeric_limits<std::int64_t>::min();
    for (int i : selectedClips)
        if (edithelpers::validIndex (s.playlist, i))
        {
            a = juce::jmin (a, s.playlist[(size_t) i].start);
            b = juce::jmax (b, s.playlist[(size_t) i].end());
        }
    if (a > b)
    {
        const double start = juce::jmax (0.0, viewStartTick);
        a = std::llround (start);
        b = std::llround (lanesWidth() / pixelsPerTick + start);
    }
    const bool same = a == s.loopStart && b == s.loopEnd;
    engine.edit (
        [a, b, same] (Song& song) {
            song.loopStart = same ? 0 : a;
            song.loopEnd = same ? 0 : b;
        },
        false);
    repaint();
}

void PlaylistComponent::moveTimeSelection (int direction)
{
    const auto& s = song();
    if (s.loopStart >= s.loopEnd)
        return;
    const auto n = s.loopEnd - s.loopStart;
    const auto a = s.loopStart + direction * n;
    if (a < 0)
        return;
    engine.edit (
        [a, n] (Song& song) {
            song.loopStart = a;
            song.loopEnd = a + n;
        },
        false);
    if (song().mode != 1)
        engine.edit ([] (Song& song) { song.mode = 1; }, false);
    engine.seekPlaylist ((double) a);
    lastPlayheadTick = (double) a;
    const double visible = lanesWidth() / pixelsPerTick;
    if ((double) a < viewStartTick || (double) (a + n) > viewStartTick + visible)
    {
        viewStartTick = juce::jmax (0.0, (double) a - 0.1 * visible);
        updateScrollBars();
    }
    repaint();
}

void PlaylistComponent::mergePatternClipsByKey()
{
    const auto& s = song();
    auto list = selectedClips;
    const bool fromSelection = ! list.empty();
    if (! fromSelection)
    {
        list.resize (s.playlist.size());
        std::iota (list.begin(), list.end(), 0);
    }
    std::vector<int> patternClips;
    for (int i : list)
        if (edithelpers::validIndex (s.playlist, i) && s.playlist[(size_t) i].kind == Clip::patternClip)
            patternClips.push_back (i);
    if (fromSelection && patternClips.size() < list.size())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Can't merge"),
                                                tr ("The selection contains different clip types, can't merge."));
        return;
    }
    if (patternClips.size() < 2)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Error"),
                                                tr ("Could not find enough valid pattern clips or instances to merge."));
        return;
    }
    setSelectedClips ({});
    engine.edit ([patternClips] (Song& song) { pltracks::mergePatternClips (song, patternClips, nullptr); }, true);
    sortClips ({});
}
} // namespace kelv
