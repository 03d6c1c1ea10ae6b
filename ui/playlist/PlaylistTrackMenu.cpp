// The track menu of a header's right click, the track-wide lock and reset commands, and cloning.
#include "ui/playlist/PlaylistComponent.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "model/edit/ClipQueries.h"
#include "model/edit/EditHelpers.h"
#include "model/edit/PatternOps.h"
#include "model/edit/TrackOps.h"
#include "ui/export/RenderToClips.h"
#include "ui/theme/MenuKey.h"
#include "ui/widgets/ColourPicker.h"
#include "ui/widgets/MenuHeader.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/TrackIcons.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelv
{
namespace
{
constexpr int maxClonedTracks = 250;
constexpr int clonesAskedAbove = 4;

PlaylistTrack trackRecord (const Song& song, int track)
{
    return juce::isPositiveAndBelow (track, (int) song.playlistTracks.size()) ? song.playlistTracks[(size_t) track] : PlaylistTrack {};
}

bool trackHoldsClip (const Song& song, int track)
{
    return std::any_of (song.playlist.begin(), song.playlist.end(), [track] (const Clip& c) { return c.track == track; });
}

juce::String shownTrackName (const Song& song, int track)
{
    const auto record = trackRecord (song, track);
    return record.name.empty() ? trArgs ("Track {0}", { juce::String (track + 1) }) : platform::toText (record.name);
}

juce::Rectangle<int> atMouse()
{
    const auto p = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    return { p.x, p.y, 1, 1 };
}

void warnNoInsert (const char* title)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr (title), tr ("There are no available mixer tracks."));
}

/** The clone dialog: six toggles that say what the clone takes along. */
class CloneTracksWindow final : public juce::AlertWindow
{
public:
    explicit CloneTracksWindow (bool groupedDefault)
        : juce::AlertWindow (tr ("Clone"), tr ("What do you want to clone along with the track?"), juce::MessageBoxIconType::QuestionIcon)
    {
        const std::pair<juce::ToggleButton*, bool> toggles[] = { { &patterns, true },  { &audioClips, true }, { &automations, true },
                                                                 { &effects, true },   { &routing, false },   { &grouped, groupedDefault } };
        const char* texts[] = { "Patterns", "Audio clips", "Automations", "Effects", "Mixer track routing", "Grouped tracks" };
        for (size_t i = 0; i < 6; ++i)
        {
            auto* toggle = toggles[i].first;
            toggle->setButtonText (tr (texts[i]));
            toggle->setToggleState (toggles[i].second, juce::dontSendNotification);
            toggle->setSize (300, 24);
            addCustomComponent (toggle);
        }
        addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    CloneTrackOptions options() const
    {
        CloneTrackOptions o;
        o.patterns = patterns.getToggleState();
        o.audioClips = audioClips.getToggleState();
        o.automations = automations.getToggleState();
        o.effects = effects.getToggleState();
        o.routing = routing.getToggleState();
        o.groupedTracks = grouped.getToggleState();
        return o;
    }

private:
    juce::ToggleButton patterns, audioClips, automations, effects, routing, grouped;
};
} // namespace

std::function<void()> PlaylistComponent::menuAction (std::function<void (PlaylistComponent&)> action)
{
    return [safe = juce::Component::SafePointer<PlaylistComponent> (this), action] {
        if (safe != nullptr)
            action (*safe);
    };
}

std::function<void()> PlaylistComponent::menuEdit (std::function<void (Song&)> edit)
{
    return menuAction ([edit] (PlaylistComponent& p) { p.engine.edit (edit, true); });
}

std::vector<int> PlaylistComponent::tracksForMenu (int track) const
{
    const bool inSelection = track == selectedTrack || std::find (selectedTracks.begin(), selectedTracks.end(), track) != selectedTracks.end();
    if (! inSelection || selectedTracks.size() < 2)
        return { track };
    auto set = selectedTracks;
    if (std::find (set.begin(), set.end(), track) == set.end())
        set.push_back (track);
    std::sort (set.begin(), set.end());
    set.erase (std::unique (set.begin(), set.end()), set.end());
    return set;
}

void PlaylistComponent::showTrackMenu (int track)
{
    buildTrackMenu (track).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

juce::PopupMenu PlaylistComponent::buildTrackMenu (int track)
{
    juce::PopupMenu menu;
    if (track < 0)
        return menu;
    const auto& s = song();
    const auto record = trackRecord (s, track);
    const auto set = tracksForMenu (track);
    const bool holdsClip = trackHoldsClip (s, track);
    const auto run = [this] (std::function<void (PlaylistComponent&)> action) { return menuAction (std::move (action)); };
    const auto editSong = [this] (std::function<void (Song&)> fn) { return menuEdit (std::move (fn)); };
    // Also called later, from the colour and icon pickers, so it keeps its own weak reference.
    const auto editThis = [safe = juce::Component::SafePointer<PlaylistComponent> (this), track] (std::function<void (PlaylistTrack&)> fn) {
        return [safe, track, fn] {
            if (safe != nullptr)
                safe->editTrack (track, fn);
        };
    };

    ui::addMenuHeader (menu, tr ("Playlist track"), shownTrackName (s, track), record.colour, {});
    menu.addItem (theme::markMenuKey (tr ("Rename and color..."), 'R'), run ([track] (PlaylistComponent& p) { p.renameTrack (track); }));
    menu.addSubMenu (tr ("Change color"), ui::colourMenu (record.colour, [editThis] (unsigned colour) {
                         editThis ([colour] (PlaylistTrack& t) { t.colour = colour; })();
                     }, atMouse()));
    menu.addItem (tr ("Random color"), [editThis] {
        const auto colour = colourChoices()[juce::Random::getSystemRandom().nextInt (12)];
        editThis ([colour] (PlaylistTrack& t) { t.colour = colour; })();
    });
    menu.addItem (tr ("Change icon..."), run ([track, editThis] (PlaylistComponent& p) {
                      ui::showTrackIconPicker (atMouse(), trackRecord (p.song(), track).icon,
                                               [editThis] (int icon) { editThis ([icon] (PlaylistTrack& t) { t.icon = icon; })(); });
                  }));
    menu.addItem (theme::markMenuKey (tr ("Auto name"), 'A'), editSong ([set] (Song& song) {
                      for (int t : set)
                          song.autoNameTrack (t);
                  }));
    menu.addItem (tr ("Reset"), editThis ([] (PlaylistTrack& t) {
                      t.name.clear();
                      t.muted = false;
                      t.height = 0;
                      t.colour = 0;
                  }));
    menu.addSeparator();

    // Track mode.
    juce::PopupMenu mode, instruments;
    mode.addItem (theme::markMenuKey (tr ("Unassigned"), 'U'), true, record.mode == 0, editSong ([track] (Song& song) { song.unassignTrack (track); }));
    mode.addItem (theme::markMenuKey (tr ("Audio track"), 'A'), true, record.mode == 1, run ([track] (PlaylistComponent& p) {
                      bool made = false;
                      p.engine.edit ([track, &made] (Song& song) { made = song.makeAudioTrack ((std::uint32_t) track); }, true);
                      if (! made)
                          warnNoInsert ("Can't create new audio track");
                  }));
    for (int c = 0; c < (int) s.channels.size(); ++c)
    {
        const auto& channel = s.channels[(size_t) c];
        if (channel.instrument == 6 || channel.instrument == 8)
            continue;
        instruments.addItem (platform::toText (channel.name), true, record.mode == 2 && record.channel == c,
                             run ([track, c] (PlaylistComponent& p) {
                                 bool made = false;
                                 p.engine.edit ([track, c, &made] (Song& song) { made = song.makeInstrumentTrack ((std::uint32_t) track, c); }, true);
                                 if (! made)
                                     warnNoInsert ("Can't create new instrument track");
                             }));
    }
    mode.addSubMenu (theme::markMenuKey (tr ("Instrument track"), 'I'), instruments, instruments.getNumItems() > 0, nullptr, record.mode == 2);
    menu.addSubMenu (theme::markMenuKey (tr ("Track mode"), 'T'), mode);

    // Performance settings, for the whole set; ticks show the clicked track.
    const auto perf = record.performance;
    const auto editSet = [editSong, set] (std::function<void (TrackPerformance&)> fn) {
        return editSong ([set, fn] (Song& song) {
            for (int t : set)
                if (t >= 0)
                {
                    edithelpers::growTracks (song, t);
                    fn (song.playlistTracks[(size_t) t].performance);
                }
        });
    };
    juce::PopupMenu performance;
    const auto addValues = [&] (const char* header, std::initializer_list<const char*> texts, int current,
                                std::uint8_t TrackPerformance::*field) {
        if (header != nullptr)
            performance.addSectionHeader (tr (header));
        int value = 0;
        for (const char* text : texts)
        {
            const auto v = (std::uint8_t) value++;
            performance.addItem (tr (text), true, current == v, editSet ([field, v] (TrackPerformance& p) { p.*field = v; }));
        }
    };
    const std::initializer_list<const char*> syncTexts = { "Off", "1/4 beat", "1/2 beat", "1 beat", "2 beats", "4 beats", "Auto" };
    addValues ("Press", { "Retrigger", "Hold & stop", "Hold & motion", "Latch" }, perf.trackMode, &TrackPerformance::trackMode);
    addValues ("Motion", { "Stay", "One shot", "March & wrap", "March & stay", "March & stop", "Random", "Exclusive random" },
               perf.motion, &TrackPerformance::motion);
    addValues ("Trigger sync", syncTexts, perf.triggerSync, &TrackPerformance::triggerSync);
    performance.addSeparator();
    performance.addItem (tr ("Queue"), true, perf.queue, editSet ([] (TrackPerformance& p) { p.queue = ! p.queue; }));
    performance.addItem (tr ("Tolerant"), true, perf.tolerant, editSet ([] (TrackPerformance& p) { p.tolerant = ! p.tolerant; }));
    addValues ("Position sync", syncTexts, perf.positionSync, &TrackPerformance::positionSync);
    menu.addSubMenu (theme::markMenuKey (tr ("Performance settings"), 'P'), performance);
    menu.addSeparator();

    // Sizes.
    juce::PopupMenu size, everyTrack;
    std::vector<int> shown ((size_t) visibleTrackCount());
    std::iota (shown.begin(), shown.end(), 0);
    const int currentHeight = trackHeight (track);
    for (int percent : { 33, 50, 100, 150, 200 })
    {
        const int h = juce::jlimit (20, 160, (int) std::lround (percent * defaultRowHeight / 100.0));
        const bool ticked = juce::jlimit (8, 640, (int) std::lround (h * trackZoom)) == currentHeight;
        const auto text = juce::String (percent) + "%";
        size.addItem (text, true, ticked, run ([track, h] (PlaylistComponent& p) { p.setTrackHeights ({ track }, h); }));
        everyTrack.addItem (text, run ([shown, h] (PlaylistComponent& p) { p.setTrackHeights (shown, h); }));
    }
    size.addSeparator();
    size.addSubMenu (tr ("Every track"), everyTrack);
    menu.addSubMenu (theme::markMenuKey (tr ("Size"), 'S'), size);
    menu.addItem (theme::markMenuKey (tr ("Lock to this size"), 'L'), true, record.lockValue > 0, run ([set, currentHeight] (PlaylistComponent& p) {
                      p.engine.edit ([set, currentHeight] (Song& song) { song.lockTrackSize (set, juce::jmax (1, currentHeight)); }, true);
                      p.rebuildTrackTops();
                      p.updateScrollBars();
                      p.repaint();
                  }));
    menu.addSeparator();

    // Groups.
    const bool grouped = record.grouped && track > 0;
    const int header = s.groupHeader (track);
    menu.addItem (theme::markMenuKey (tr ("Group with above track"), 'G'), ! record.grouped && track > 0, grouped,
                  editSong ([track] (Song& song) { song.groupWithAbove (track); }));
    menu.addItem (theme::markMenuKey (tr ("Ungroup"), 'n'), grouped, false, editSong ([track] (Song& song) { song.ungroupTrack (track); }));
    menu.addItem (tr ("Auto color group"), header >= 0, false, editSong ([track] (Song& song) { song.colourGroupLikeHeader (track); }));
    const bool collapsed = header >= 0 && s.groupCollapsed (header);
    menu.addItem (tr ("Collapse grouped tracks"), header >= 0, collapsed,
                  editSong ([header, collapsed] (Song& song) { song.setTrackGroup (header, ! collapsed); }));
    menu.addSeparator();

    // Clips of the track.
    juce::PopupMenu sources;
    std::vector<std::pair<int, int>> seen;
    for (const auto& c : s.playlist)
    {
        if (c.track != track)
            continue;
        const int index = c.kind == Clip::patternClip ? c.pattern : c.kind == Clip::audioClip ? c.channel : c.automation;
        const std::pair<int, int> source { c.kind, index };
        if (std::find (seen.begin(), seen.end(), source) != seen.end())
            continue;
        seen.push_back (source);
        juce::String name;
        if (c.kind == Clip::patternClip && juce::isPositiveAndBelow (index, (int) s.patterns.size()))
            name = platform::toText (s.patterns[(size_t) index].name);
        else if (c.kind == Clip::audioClip && juce::isPositiveAndBelow (index, (int) s.channels.size()))
            name = platform::toText (s.channels[(size_t) index].name);
        else if (c.kind == Clip::automationClip && juce::isPositiveAndBelow (index, (int) s.automations.size()))
            name = platform::toText (s.automations[(size_t) index].name);
        const bool ticked = c.kind == placeKind && (c.kind == Clip::patternClip ? index == s.currentPattern : index == placeIndex);
        const int kind = c.kind;
        sources.addItem (name, true, ticked, run ([kind, index] (PlaylistComponent& p) {
                             if (kind == Clip::patternClip)
                             {
                                 p.setPlacement (0, -1);
                                 if (juce::isPositiveAndBelow (index, (int) p.song().patterns.size()))
                                     p.engine.edit ([index] (Song& song) { song.currentPattern = index; }, false);
                             }
                             else
                                 p.setPlacement (kind, index);
                             p.engine.sendChangeMessage();
                         }));
    }
    menu.addSubMenu (tr ("Current clip source"), sources, holdsClip);
    menu.addItem (tr ("Lock to content"), true, record.locked, editSong ([set] (Song& song) { song.toggleTrackLock (set); }));
    juce::PopupMenu consolidateMenu;
    for (const bool fromSongStart : { false, true })
        consolidateMenu.addItem (fromSongStart ? theme::markMenuKey (tr ("From song start"), 's') : theme::markMenuKey (tr ("From track start"), 'F'),
                                 holdsClip, false,
                                 run ([track, fromSongStart] (PlaylistComponent& p) { consolidatePlaylistTrack (p.engine, track, fromSongStart); }));
    menu.addSubMenu (theme::markMenuKey (tr ("Consolidate track"), 'o'), consolidateMenu, holdsClip);
    menu.addItem (tr ("Merge clips"), holdsClip, false, run ([track] (PlaylistComponent& p) {
                      p.setSelectedClips ({});
                      p.engine.edit ([track] (Song& song) { mergeTrackClips (song, track); }, true);
                      p.sortClips ({});
                  }));
    menu.addItem (tr ("Send pattern instances here"), run ([track] (PlaylistComponent& p) {
                      const auto clips = p.selectedClips;
                      p.engine.edit ([track, clips] (Song& song) {
                          song.sendPatternClipsToTrack (track, clips);
                          if (trackRecord (song, track).name.empty())
                              song.autoNameTrack (track);
                      }, true);
                      p.sortClips ({});
                  }));
    const auto muteAll = [editSong, track] (bool muted) {
        return editSong ([track, muted] (Song& song) {
            for (auto& c : song.playlist)
                if (c.track == track)
                    c.muted = muted;
        });
    };
    menu.addItem (tr ("Mute all clips"), holdsClip, false, muteAll (true));
    menu.addItem (tr ("Unmute all clips"), holdsClip, false, muteAll (false));
    menu.addSeparator();

    // Track order.
    menu.addItem (theme::markMenuKey (tr ("Insert one"), 'I'), run ([track] (PlaylistComponent& p) {
                      p.setSelectedClips ({});
                      p.engine.edit ([track] (Song& song) { song.insertPlaylistTrack (track); }, true);
                      p.rebuildTrackTops();
                  }));
    menu.addItem (theme::markMenuKey (tr ("Clone..."), 'o'), run ([set] (PlaylistComponent& p) { p.cloneTracksWithDialog (set); }));
    menu.addItem (theme::markMenuKey (tr ("Delete"), 'e'), run ([track] (PlaylistComponent& p) {
                      p.setSelectedClips ({});
                      p.engine.edit ([track] (Song& song) { song.deletePlaylistTrack (track); }, true);
                      p.rebuildTrackTops();
                  }));
    menu.addSeparator();
    menu.addItem (theme::markMenuKey (tr ("Move up"), 'u'), track > 0, false, editSong ([track] (Song& song) { song.movePlaylistTrack (track, track - 1); }));
    menu.addItem (theme::markMenuKey (tr ("Move down"), 'd'), track + 1 < visibleTrackCount(), false,
                  editSong ([track] (Song& song) { song.movePlaylistTrack (track, track + 1); }));
    return menu;
}

void PlaylistComponent::renameTrack (int track)
{
    if (track < 0)
        return;
    juce::Component::SafePointer<PlaylistComponent> safe (this);
    showNameAndColourDialog (tr ("Rename track"), shownTrackName (song(), track), trackRecord (song(), track).colour,
                             [safe, track] (const juce::String& name, unsigned colour) {
                                 if (safe != nullptr)
                                     safe->setTrackNameAndColour (track, name, colour);
                             });
}

void PlaylistComponent::setTrackNameAndColour (int track, const juce::String& name, unsigned colour)
{
    editTrack (track, [text = name.trim().toStdString(), colour] (PlaylistTrack& t) {
        t.name = text;
        t.colour = colour;
    });
}

void PlaylistComponent::lockAllTracks (bool lock)
{
    juce::Component::SafePointer<PlaylistComponent> safe (this);
    const auto message = lock ? tr ("Also resize all playlist tracks to their minimum size?")
                              : tr ("Also resize all playlist tracks to their default size?");
    juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, tr ("Resize tracks?"), message, tr ("Yes"), tr ("No"),
                                           tr ("Cancel"), nullptr, juce::ModalCallbackFunction::create ([safe, lock] (int result) {
                                               if (safe != nullptr && result != 0)
                                                   safe->lockAllTracksNow (lock, result == 1);
                                           }));
}

void PlaylistComponent::lockAllTracksNow (bool lock, bool resize)
{
    const int count = visibleTrackCount();
    engine.edit ([count, lock, resize] (Song& s) { s.lockAllTracks (count, lock, resize); }, true);
    rebuildTrackTops();
    updateScrollBars();
    repaint();
}

void PlaylistComponent::resetEmptyTracksAsked()
{
    juce::Component::SafePointer<PlaylistComponent> safe (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, tr ("Reset empty tracks?"),
                                        tr ("Reset all empty playlist tracks in the current arrangement?"), tr ("OK"), tr ("Cancel"), nullptr,
                                        juce::ModalCallbackFunction::create ([safe] (int result) {
                                            if (safe == nullptr || result != 1)
                                                return;
                                            safe->engine.edit ([] (Song& s) { s.resetEmptyTracks(); }, true);
                                            safe->rebuildTrackTops();
                                            safe->repaint();
                                        }));
}

void PlaylistComponent::cloneTracksWithDialog (std::vector<int> tracks)
{
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [] (int t) { return t < 0; }), tracks.end());
    if (tracks.empty())
        return;
    if ((int) tracks.size() > maxClonedTracks)
    {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::WarningIcon, tr ("Error"),
            trArgs ("It isn't possible to clone more than {0} playlist tracks at once. Please select fewer tracks and try again.",
                    { juce::String (maxClonedTracks) }));
        return;
    }
    const auto& s = song();
    const bool groupedDefault = std::any_of (tracks.begin(), tracks.end(), [&s] (int t) { return s.trackHasGroupedNext (t); });
    CloneTrackOptions dryRunOptions;
    dryRunOptions.routing = false;
    dryRunOptions.groupedTracks = false;
    auto copy = s;
    if (copy.cloneTracks (tracks, dryRunOptions) < 0)
    {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, tr ("Nothing to clone"),
            tr ("All selected playlist tracks are empty. Since empty tracks can't be cloned, there is nothing to do."));
        return;
    }
    juce::Component::SafePointer<PlaylistComponent> safe (this);
    auto* window = new CloneTracksWindow (groupedDefault);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([safe, tracks, window] (int result) {
                                 if (result != 1 || safe == nullptr)
                                     return;
                                 const auto options = window->options();
                                 if ((int) tracks.size() <= clonesAskedAbove)
                                 {
                                     safe->cloneTracksNow (tracks, options);
                                     return;
                                 }
                                 juce::AlertWindow::showOkCancelBox (
                                     juce::MessageBoxIconType::QuestionIcon, tr ("This may take a while"),
                                     trArgs ("Are you sure you want to clone {0} playlist tracks at once? Cloning multiple tracks may take a long time.",
                                             { juce::String ((int) tracks.size()) }),
                                     tr ("Yes"), tr ("No"), nullptr, juce::ModalCallbackFunction::create ([safe, tracks, options] (int answer) {
                                         if (answer == 1 && safe != nullptr)
                                             safe->cloneTracksNow (tracks, options);
                                     }));
                             }),
                             true);
}

void PlaylistComponent::cloneTracksNow (const std::vector<int>& tracks, const CloneTrackOptions& options)
{
    setSelectedClips ({});
    engine.edit ([tracks, options] (Song& s) { s.cloneTracks (s.expandTrackSelection (tracks, options.groupedTracks), options); }, true);
    sortClips ({});
    rebuildTrackTops();
    updateScrollBars();
    repaint();
}
} // namespace kelv
