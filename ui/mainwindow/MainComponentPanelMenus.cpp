// The panel-specific items of each workspace panel's title-bar menu.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"

namespace kelv
{
void MainComponent::addActionItem (juce::PopupMenu& menu, const char* actionId, const juce::String& text, bool enabled, bool ticked)
{
    menu.addItem (text + shortcutSuffix (actionId), enabled, ticked, [this, actionId] { runAction (actionId); });
}

juce::PopupMenu MainComponent::addZoomItems (const juce::String& prefix)
{
    juce::PopupMenu menu;
    const std::pair<const char*, const char*> zooms[] = {
        { "zoomIn", "Zoom in" },          { "zoomOut", "Zoom out" },
        { "zoom1", "Zoom: one bar" },     { "zoom2", "Zoom: four bars" },
        { "zoom3", "Zoom: sixteen bars" }, { "zoomAll", "Zoom to show everything" },
        { "zoomSelection", "Zoom to the selection" }, { "centrePlayhead", "Centre the view on the playhead" },
    };
    for (const auto& [suffix, text] : zooms)
        if (const auto* action = keys::findAction ((prefix + suffix).toStdString()))
            addActionItem (menu, action->id, tr (text), true, false);
    return menu;
}

void MainComponent::addPanelMenuItems (int panel, juce::PopupMenu& menu)
{
    const auto& song = engine.getSong();
    const auto& globals = EditorGlobals::instance();
    switch (panel)
    {
        case workspace::playlist:
        {
            menu.addItem (tr ("Maximize or restore the Playlist") + shortcutSuffix ("panel.maximisePlaylist"), [this] {
                workspace.toggleMaximised (workspace::playlist);
                refreshPanelButtons();
            });
            menu.addSeparator();
            addActionItem (menu, "playlist.ripple", tr ("Ripple editing (resizing and deleting move the later clips)"), true, false);
            addActionItem (menu, "playlist.rippleDelete", tr ("Delete the selected clips and close the gaps"), true, false);
            addActionItem (menu, "playlist.autoCrossfades", tr ("Automatic crossfades (current project)"), true, song.autoCrossfades);
            addActionItem (menu, "playlist.patternBlocks", tr ("Pattern blocks (current project)"), true, song.patternBlocks);
            addActionItem (menu, "playlist.blocksToClips", tr ("Turn pattern blocks into clips"), ! song.blocks.empty(), false);
            addActionItem (menu, "playlist.follow", tr ("Follow the playhead (auto scrolling)"), true,
                           globals.followFor (EditorGlobals::playlistEditor));
            addActionItem (menu, "playlist.pitchClipsDown", tr ("Pitch selected audio clips one semitone down"), true, false);
            addActionItem (menu, "playlist.pitchClipsUp", tr ("Pitch selected audio clips one semitone up"), true, false);
            addActionItem (menu, "playlist.reverseClips", tr ("Reverse selected audio clips"), true, false);
            addActionItem (menu, "playlist.quantizeStarts", tr ("Quantize the clips' starts"), true, false);
            addActionItem (menu, "playlist.quantizeHalf", tr ("Quantize the clips' starts 50% (halfway to the grid)"), true, false);
            addActionItem (menu, "playlist.muteClips", tr ("Mute"), true, false);
            addActionItem (menu, "playlist.unmuteClips", tr ("Unmute"), true, false);
            addActionItem (menu, "playlist.makeUnique", tr ("Make unique"), true, false);
            addActionItem (menu, "playlist.mergePatternClips", tr ("Merge pattern clips"), true, false);
            addActionItem (menu, "playlist.purgeUnusedAudio", tr ("Purge unused audio clips"), true, false);
            addActionItem (menu, "playlist.stretchMode", tr ("Stretch audio when resizing audio clips"), true, false);
            addActionItem (menu, "playlist.createVariants", tr ("Create variants when stretching audio clips"), true,
                           globals.createVariants);
            juce::PopupMenu tools;
            addActionItem (tools, "playlist.cloneTracks", tr ("Clone selected playlist track(s)"), true, false);
            addActionItem (tools, "playlist.lockAllToContent", tr ("Lock all playlist tracks to content"), true, false);
            addActionItem (tools, "playlist.unlockAllFromContent", tr ("Unlock all playlist tracks from content"), true, false);
            addActionItem (tools, "playlist.resetEmptyTracks", tr ("Reset empty playlist tracks"), true, false);
            addActionItem (tools, "playlist.collapseAllGroups", tr ("Collapse all grouped tracks"), true, false);
            addActionItem (tools, "playlist.expandAllGroups", tr ("Expand all grouped tracks"), true, false);
            menu.addSubMenu (tr ("Tools"), tools);
            juce::PopupMenu consolidate;
            addActionItem (consolidate, "tools.consolidateSelection", tr ("From selection start"), true, false);
            addActionItem (consolidate, "tools.consolidateSelectionSongStart", tr ("From song start"), true, false);
            menu.addSubMenu (tr ("Consolidate playlist selection"), consolidate);
            menu.addSubMenu (tr ("Zoom"), addZoomItems ("playlist."));
            menu.addSeparator();
            addActionItem (menu, "playlist.performanceMode", tr ("Performance mode"), true, song.performanceMode);
            addActionItem (menu, "playlist.zoomPerformance", tr ("Zoom on performance clips"),
                           song.performanceMode && song.startMarkerTick() > 0, false);
            addActionItem (menu, "playlist.perfClipProgress", tr ("Performance clip progress"), true, false);
            addActionItem (menu, "playlist.perfTrackProgress", tr ("Performance track progress"), true, false);
            break;
        }
        case workspace::channelDeck:
        {
            menu.addSubMenu (tr ("Pattern"), makePatternMenu ({}));
            menu.addSeparator();
            addActionItem (menu, "rack.graphEditor", tr ("Graph lanes (velocity, pan, pitch...)"), true, channelDeck.graphEditor);
            addActionItem (menu, "rack.pianoRollView", tr ("Piano-roll view of all channels"), true, channelDeck.pianoRollView);
            addActionItem (menu, "rack.rotateLeft", tr ("Rotate the selected channels' steps left"), true, false);
            addActionItem (menu, "rack.rotateRight", tr ("Rotate the selected channels' steps right"), true, false);
            addActionItem (menu, "rack.groupSelected", tr ("Group selected..."), true, false);
            menu.addSectionHeader (tr ("Options"));
            menu.addItem (tr ("Mute removed steps"), true, viewOptions().muteRemovedSteps.load(), [this] {
                viewOptions().muteRemovedSteps = ! viewOptions().muteRemovedSteps.load();
                saveUiOptions();
            });
            break;
        }
        case workspace::pianoRoll:
        {
            juce::PopupMenu tools;
            for (const char* id : { "pianoRoll.riffLoom", "pianoRoll.chordProgression", "pianoRoll.articulate",
                                    "pianoRoll.quantize", "pianoRoll.chop", "pianoRoll.arpeggiate", "pianoRoll.strum",
                                    "pianoRoll.flam", "pianoRoll.clasp", "pianoRoll.limit", "pianoRoll.flip",
                                    "pianoRoll.randomise", "pianoRoll.scaleLevels", "pianoRoll.lfo" })
                if (const auto* action = keys::findAction (id))
                    addActionItem (tools, action->id, tr (action->description), true, false);
            menu.addSubMenu (tr ("Tools"), tools);
            addActionItem (menu, "pianoRoll.quickQuantize", tr ("Quick quantize (starts and lengths)"), true, false);
            addActionItem (menu, "pianoRoll.quantizeStarts", tr ("Quantize starts"), true, false);
            addActionItem (menu, "pianoRoll.quantizeHalf", tr ("Quantize starts 50% (halfway to the grid)"), true, false);
            addActionItem (menu, "pianoRoll.follow", tr ("Follow the playhead (auto scrolling)"), true,
                           globals.followFor (EditorGlobals::pianoRollEditor));
            menu.addSubMenu (tr ("Zoom"), addZoomItems ("pianoRoll."));
            break;
        }
        case workspace::mixer:
            addActionItem (menu, "mixer.moveLeft", tr ("Move the selected inserts left"), true, false);
            addActionItem (menu, "mixer.moveRight", tr ("Move the selected inserts right"), true, false);
            menu.addSeparator();
            addActionItem (menu, "mixer.linkChannels", tr ("Link the selected channels to the selected insert"), true, false);
            addActionItem (menu, "mixer.linkChannelsFrom", tr ("Link the selected channels to inserts starting from the selected one"), true, false);
            addActionItem (menu, "mixer.selectLinkedChannels", tr ("Select the channels linked to the selected insert"), true, false);
            break;
        case workspace::browser:
            addActionItem (menu, "browser.search", tr ("Search the Browser"), true, false);
            addActionItem (menu, "view.sampleBrowser", tr ("Sample browser (separate window)"), true, false);
            break;
        default:
            break;
    }
}
} // namespace kelv
