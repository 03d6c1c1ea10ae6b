#include "ui/keys/Actions.h"

#include <cstring>

namespace kelv::keys
{
namespace
{
struct FixedEntry
{
    const char* id;
    const char* description;
    const char* defaults; // chord texts joined by "|"
};

// Rows 1 to 224 of the registry, in registry order.
const FixedEntry fixedEntries[] = {
        { "transport.playStop", "Play / stop (back to where playback started)", "Space" },
        { "transport.pause", "Play / pause", "Ctrl+Space" },
        { "transport.playFromStart", "Play, or stop at the start of the song or pattern", "Shift+Space" },
        { "transport.toggleMode", "Pattern / song mode", "L" },
        { "transport.nextMarker", "Jump to the next song marker (Quantize song jumps while playing)", "Alt+Numpad *" },
        { "transport.previousMarker", "Jump to the previous song marker", "Alt+Numpad /" },
        { "view.typingPiano", "Computer keys as piano on/off", "Ctrl+T" },
        { "view.toolbar", "Show or hide the toolbar panels", "Ctrl+F11" },
        { "view.audioEditor", "Open the audio editor", "" },
        { "view.tempoTapper", "Tempo tapper (tap the tempo)", "Ctrl+F5" },
        { "view.sampleBrowser", "Sample browser (separate window)", "" },
        { "panel.playlist", "Show, focus or hide the Playlist", "F5" },
        { "panel.channelDeck", "Show, focus or hide the Channel Deck", "F6" },
        { "panel.pianoRoll", "Show, focus or hide the Piano Roll", "F7" },
        { "panel.browser", "Show, focus or hide the Browser", "Alt+F8" },
        { "panel.quickAdd", "Quick-add palette: instruments and effects (press again to close)", "" },
        { "view.pluginPicker", "Plugin picker: every generator and effect, the categories as tabs (press again to close)", "F8" },
        { "panel.mixer", "Show, focus or hide the Mixer", "F9" },
        { "view.pluginDatabase", "Plugin database (in the Browser)", "Shift+F8" },
        { "view.midiSettings", "MIDI settings (press again to close)", "F10" },
        { "view.projectInfo", "Project info (press again to close)", "F11" },
        { "view.closeWindows", "Close all windows (plugins, channel settings, tools)", "F12" },
        { "view.closePluginWindows", "Close all plugin windows", "Alt+F12" },
        { "view.closeUnfocusedWindows", "Close all windows except the focused one", "Ctrl+F12" },
        { "view.alignChannelEditors", "Align all channel editors", "Shift+F12" },
        { "view.touchKeyboard", "Show or hide the Touch keyboard", "Alt+F7" },
        { "panel.maximisePlaylist", "Maximize or restore the Playlist", "Enter" },
        { "pattern.next", "Next pattern", "Numpad +" },
        { "pattern.previous", "Previous pattern", "Numpad -" },
        { "pattern.nextEmpty", "Next empty pattern (and name it)", "F4" },
        { "pattern.firstEmpty", "First empty pattern (and name it)", "Shift+F4" },
        { "pattern.nextEmptyNoName", "Next empty pattern (no naming)", "Ctrl+F4" },
        { "pattern.rename", "Rename and color the pattern", "F2" },
        { "pattern.insert", "Insert an empty pattern before the current one", "Ctrl+Shift+Insert" },
        { "pattern.clone", "Clone the current pattern", "Ctrl+Shift+C|Alt+C" },
        { "pattern.delete", "Delete the current pattern", "Ctrl+Shift+Delete" },
        { "pattern.moveUp", "Move the current pattern up", "Ctrl+Shift+Up" },
        { "pattern.moveDown", "Move the current pattern down", "Ctrl+Shift+Down" },
        { "transport.record", "Recording on/off", "R" },
        { "transport.metronome", "Metronome on/off", "Ctrl+M" },
        { "record.countIn", "Count-in before recording on/off", "Ctrl+P" },
        { "record.waitForInput", "Recording waits for the first note on/off", "Ctrl+I" },
        { "record.blend", "Blend recorded notes on/off (off: replace)", "Ctrl+B" },
        { "record.loop", "Loop record on/off", "" },
        { "record.stepEdit", "Step edit on/off", "Ctrl+E" },
        { "record.punch", "Punch in/out on the loop region on/off", "" },
        { "record.quickAudio", "Record audio now: arm the selected insert and record (press again to stop)", "Shift+R" },
        { "record.captureMidi", "Capture MIDI: the notes just played without recording into the pattern", "Ctrl+Shift+Alt+R" },
        { "file.new", "New project", "Ctrl+N" },
        { "file.open", "Open project", "Ctrl+O" },
        { "file.save", "Save project", "Ctrl+S" },
        { "file.saveAs", "Save project as", "Ctrl+Shift+S" },
        { "file.saveNewVersion", "Save new version (Song_2, Song_3...)", "Ctrl+Alt+S" },
        { "file.export", "Export audio", "Ctrl+R" },
        { "file.exportMp3", "Export an MP3 file", "Ctrl+Shift+R" },
        { "file.exportMidi", "Export a MIDI file", "Ctrl+Shift+M" },
        { "file.exportMaster", "Export and master the project", "Ctrl+Alt+M" },
        { "tools.consolidateSelection", "Consolidate playlist selection (from selection start)", "Ctrl+Alt+C" },
        { "tools.consolidateSelectionSongStart", "Consolidate playlist selection (from song start)", "Ctrl+Shift+Alt+C" },
        { "edit.undo", "Undo", "Ctrl+Z" },
        { "edit.undoBackwards", "Undo backwards", "Ctrl+Alt+Z" },
        { "edit.redo", "Redo", "Ctrl+Y|Ctrl+Shift+Z" },
        { "edit.history", "Undo history", "Ctrl+Alt+H" },
        { "tools.stopSound", "Stop sound (all notes off)", "Ctrl+H" },
        { "help.shortcuts", "Shortcut sheet (press again to close)", "F1" },
        { "browser.search", "Search the Browser", "Ctrl+F" },
        { "rack.selectPrevious", "Select the channel above", "Up" },
        { "rack.selectNext", "Select the channel below", "Down" },
        { "rack.extendUp", "Extend the selection up", "Shift+Up" },
        { "rack.extendDown", "Extend the selection down", "Shift+Down" },
        { "rack.moveUp", "Move the selected channels up", "Alt+Up" },
        { "rack.moveDown", "Move the selected channels down", "Alt+Down" },
        { "rack.selectAll", "Select all channels", "Ctrl+A" },
        { "rack.clone", "Clone the selected channels", "Alt+C" },
        { "rack.deleteSelected", "Delete the selected channels", "Alt+Delete" },
        { "rack.cut", "Cut the selected channels' steps", "Ctrl+X" },
        { "rack.copy", "Copy the selected channels' steps", "Ctrl+C" },
        { "rack.paste", "Paste steps into the selected channels", "Ctrl+V" },
        { "rack.sendToInserts", "Send the selected channels to free mixer inserts", "Ctrl+L" },
        { "rack.graphEditor", "Step graph lanes on/off", "Ctrl+K" },
        { "rack.pianoRollView", "Piano-roll view of all channels on/off", "" },
        { "rack.follow", "Follow the playhead (page along with the playing step) on/off", "" },
        { "rack.groupSelected", "Put the selected channels in a new filter group", "Alt+G" },
        { "rack.rotateLeft", "Rotate the selected channels' steps left", "Ctrl+Shift+Left" },
        { "rack.rotateRight", "Rotate the selected channels' steps right", "Ctrl+Shift+Right" },
        { "pianoRoll.arpeggiate", "Arpeggiate...", "Alt+A" },
        { "pianoRoll.strum", "Strum...", "Alt+S" },
        { "pianoRoll.flip", "Flip...", "Alt+Y" },
        { "pianoRoll.randomise", "Randomise...", "Alt+R" },
        { "pianoRoll.scaleLevels", "Scale levels...", "Alt+X" },
        { "pianoRoll.limit", "Limit to a range...", "Alt+K" },
        { "pianoRoll.quantize", "Quantize...", "Alt+Q" },
        { "pianoRoll.chop", "Chop...", "Alt+U" },
        { "pianoRoll.flam", "Flam...", "Alt+F" },
        { "pianoRoll.clasp", "Clasp machine...", "Alt+W" },
        { "pianoRoll.lfo", "LFO...", "Alt+O" },
        { "pianoRoll.articulate", "Articulate...", "Alt+L" },
        { "pianoRoll.riffLoom", "Riff loom...", "Alt+E" },
        { "pianoRoll.chordProgression", "Generate chord progression...", "Alt+P" },
        { "pianoRoll.colourSelected", "Colour the selected notes with the note colour", "Alt+C" },
        { "pianoRoll.selectByColour", "Select the notes of the same colour", "Shift+C" },
        { "pianoRoll.invertSelection", "Invert the note selection", "Shift+I" },
        { "pianoRoll.groupNotes", "Group the selected notes", "Shift+G" },
        { "pianoRoll.ungroupNotes", "Ungroup the selected notes", "Alt+G" },
        { "pianoRoll.zoomIn", "Zoom in", "PageUp" },
        { "pianoRoll.zoomOut", "Zoom out", "PageDown" },
        { "pianoRoll.zoom1", "Zoom: one bar", "Shift+1" },
        { "pianoRoll.zoom2", "Zoom: four bars", "Shift+2" },
        { "pianoRoll.zoom3", "Zoom: sixteen bars", "Shift+3" },
        { "pianoRoll.zoomAll", "Zoom to show everything", "Shift+4" },
        { "pianoRoll.zoomSelection", "Zoom to the selection", "Shift+5" },
        { "pianoRoll.centrePlayhead", "Centre the view on the playhead", "Shift+0" },
        { "pianoRoll.quickQuantize", "Quick quantize (starts and lengths)", "Ctrl+Q" },
        { "pianoRoll.quantizeStarts", "Quantize starts", "Shift+Q" },
        { "pianoRoll.quantizeHalf", "Quantize starts 50% (halfway to the grid)", "" },
        { "pianoRoll.follow", "Follow the playhead (auto scrolling) on/off", "" },
        { "pianoRoll.gridHighlights", "Note grid highlights on/off", "Alt+B" },
        { "pianoRoll.backgroundWave", "Background waveform on/off", "Alt+N" },
        { "pianoRoll.showChordName", "Show chord name for selection on/off", "" },
        { "pianoRoll.selectRandomOne", "Select one at random", "Shift+R" },
        { "pianoRoll.selectRandomMore", "Select more at random", "Shift+M" },
        { "pianoRoll.selectOddSteps", "Select odd (swung) notes", "Shift+O" },
        { "pianoRoll.stampNone", "Stamp: none (single notes)", "Shift+N" },
        { "pianoRoll.insertSpace", "Insert space (the time selection)", "Ctrl+Insert" },
        { "pianoRoll.sliceInsertSpace", "Slice & insert space", "Ctrl+Alt+Insert" },
        { "pianoRoll.deleteSpace", "Delete space (the time selection)", "Ctrl+Delete" },
        { "pianoRoll.trimSpace", "Trim to the time selection", "" },
        { "pianoRoll.deleteAll", "Delete all the channel's notes", "" },
        { "pianoRoll.insertControllerValue", "Insert current controller value", "Ctrl+I" },
        { "pianoRoll.importMidi", "Import MIDI file...", "Ctrl+M" },
        { "pianoRoll.exportMidi", "Export as MIDI file...", "Ctrl+Shift+M" },
        { "pianoRoll.pasteMidiClipboard", "Paste from MIDI clipboard...", "Ctrl+Shift+V" },
        { "pianoRoll.copyMidiClipboard", "Copy to MIDI clipboard", "" },
        { "pianoRoll.openScore", "Open score...", "" },
        { "pianoRoll.saveScore", "Save score as...", "" },
        { "pianoRoll.browseScores", "Browse scores", "" },
        { "pianoRoll.markerAdd", "Pattern time markers: Add one...", "Alt+T" },
        { "pianoRoll.markerAuto", "Pattern time markers: Add auto", "Ctrl+T" },
        { "pianoRoll.markerSignature", "Pattern time markers: Add time signature change...", "Shift+Alt+T" },
        { "pianoRoll.tool.pencil", "Tool: Pencil", "P" },
        { "pianoRoll.tool.brush", "Tool: Brush", "B" },
        { "pianoRoll.tool.drumPaint", "Tool: Drum brush", "N" },
        { "pianoRoll.tool.eraser", "Tool: Eraser", "D" },
        { "pianoRoll.tool.mute", "Tool: Mute", "T" },
        { "pianoRoll.tool.knife", "Tool: Knife", "C" },
        { "pianoRoll.tool.lasso", "Tool: Lasso (select)", "E" },
        { "pianoRoll.tool.zoom", "Tool: Zoom", "Z" },
        { "pianoRoll.tool.listen", "Tool: Listen", "Y" },
        { "pianoRoll.slide", "Slide notes on/off (new notes)", "S" },
        { "pianoRoll.previousChannel", "Previous channel", "G" },
        { "pianoRoll.nextChannel", "Next channel", "K" },
        { "pianoRoll.previousChannelWithNotes", "Previous channel with notes", "H" },
        { "pianoRoll.nextChannelWithNotes", "Next channel with notes", "J" },
        { "playlist.zoomIn", "Zoom in", "PageUp" },
        { "playlist.zoomOut", "Zoom out", "PageDown" },
        { "playlist.zoom1", "Zoom: one bar", "Shift+1" },
        { "playlist.zoom2", "Zoom: four bars", "Shift+2" },
        { "playlist.zoom3", "Zoom: sixteen bars", "Shift+3" },
        { "playlist.zoomAll", "Zoom to show everything", "Shift+4" },
        { "playlist.zoomSelection", "Zoom to the selection", "Shift+5" },
        { "playlist.centrePlayhead", "Centre the view on the playhead", "Shift+0" },
        { "playlist.rippleDelete", "Delete the selected clips and close the gaps", "Shift+Delete" },
        { "playlist.ripple", "Ripple editing on/off", "Shift+S" },
        { "playlist.autoCrossfades", "Automatic crossfades (current project) on/off", "" },
        { "playlist.patternBlocks", "Pattern blocks (current project) on/off", "" },
        { "playlist.blocksToClips", "Turn pattern blocks into clips", "" },
        { "playlist.selectTimeAround", "Select time around selection", "Ctrl+Enter" },
        { "playlist.timePrevious", "Select previous time", "Ctrl+Left" },
        { "playlist.timeNext", "Select next time", "Ctrl+Right" },
        { "playlist.markerAdd", "Time markers: Add one...", "Alt+T" },
        { "playlist.markerAuto", "Time markers: Add auto", "Ctrl+T" },
        { "playlist.markerSignature", "Time markers: Add time signature change...", "Shift+Alt+T" },
        { "playlist.markerLoop", "Time markers: Place loop", "Shift+T" },
        { "playlist.pitchClipsDown", "Pitch selected audio clips one semitone down", "7" },
        { "playlist.pitchClipsUp", "Pitch selected audio clips one semitone up", "8" },
        { "playlist.reverseClips", "Reverse selected audio clips", "9" },
        { "playlist.quantizeStarts", "Quantize the clips' starts", "Ctrl+Q" },
        { "playlist.quantizeHalf", "Quantize the clips' starts 50% (halfway to the grid)", "" },
        { "playlist.follow", "Follow the playhead (auto scrolling) on/off", "" },
        { "playlist.tool.pencil", "Tool: Pencil", "P" },
        { "playlist.tool.brush", "Tool: Brush", "B" },
        { "playlist.tool.eraser", "Tool: Eraser", "D" },
        { "playlist.tool.mute", "Tool: Mute", "T" },
        { "playlist.tool.knife", "Tool: Knife", "C" },
        { "playlist.tool.lasso", "Tool: Lasso (select)", "E" },
        { "playlist.tool.zoom", "Tool: Zoom", "Z" },
        { "playlist.tool.listen", "Tool: Listen", "Y" },
        { "playlist.tool.slip", "Tool: Slip", "S" },
        { "playlist.performanceMode", "Performance mode on/off (launch the clips before the Start marker)", "Ctrl+P" },
        { "playlist.zoomPerformance", "Zoom on the performance clips", "Shift+6" },
        { "playlist.perfClipProgress", "Show the performance clips' progress", "" },
        { "playlist.perfTrackProgress", "Show the performance tracks' progress", "" },
        { "playlist.mergePatternClips", "Merge pattern clips", "Ctrl+G" },
        { "playlist.cloneTracks", "Clone selected playlist track(s)", "Ctrl+Shift+B" },
        { "playlist.makeUnique", "Make the selected clips unique", "Ctrl+Shift+V" },
        { "playlist.muteClips", "Mute the selected clips (all when none is selected)", "Alt+M" },
        { "playlist.unmuteClips", "Unmute the selected clips (all when none is selected)", "Shift+Alt+M" },
        { "playlist.stretchMode", "Stretch audio when resizing audio clips on/off", "Shift+M" },
        { "playlist.createVariants", "Create variants when stretching audio clips on/off", "" },
        { "playlist.lockAllToContent", "Lock all playlist tracks to content", "" },
        { "playlist.unlockAllFromContent", "Unlock all playlist tracks from content", "" },
        { "playlist.resetEmptyTracks", "Reset empty playlist tracks", "" },
        { "playlist.collapseAllGroups", "Collapse all grouped tracks", "" },
        { "playlist.expandAllGroups", "Expand all grouped tracks", "" },
        { "playlist.purgeUnusedAudio", "Purge unused audio clips", "" },
        { "browser.previous", "Previous file (preview)", "Up" },
        { "browser.next", "Next file (preview)", "Down" },
        { "browser.swapPrevious", "Previous file into the selected channel", "Shift+Up" },
        { "browser.swapNext", "Next file into the selected channel", "Shift+Down" },
        { "browser.load", "Load the file into the selected channel", "Enter" },
        { "browser.closeFolder", "Close the folder (or go to the parent folder)", "Left" },
        { "browser.openFolder", "Open the folder", "Right" },
        { "browser.rename", "Rename the selected plugin (Plugin database)", "F2" },
        { "mixer.moveLeft", "Move the selected inserts left", "Alt+Left" },
        { "mixer.moveRight", "Move the selected inserts right", "Alt+Right" },
        { "mixer.linkChannels", "Link the selected channels to the selected insert", "Ctrl+L" },
        { "mixer.linkChannelsFrom", "Link the selected channels to inserts starting from the selected one", "Ctrl+Shift+L" },
        { "mixer.selectLinkedChannels", "Select the channels linked to the selected insert", "Alt+L" },
        { "mixer.rename", "Rename and color the selected mixer track", "F2" },
        { "mixer.soloSelected", "Solo the selected mixer track(s)", "S" },
        { "mixer.altSoloSelected", "Alt solo the selected mixer track(s) (with the tracks that feed them)", "Alt+S" },
        { "mixer.renderArmed", "Disk recording: render the armed tracks to wave file(s)", "Alt+R" },
        { "mixer.renderSelected", "Disk recording: render the selected tracks to wave file(s)", "Shift+Alt+R" },
        { "mixer.deleteEffect", "Delete the selected effect slot's plugin", "Delete" },
};

const char* const typingSafeIds[] = {
    "transport.toggleMode",     "pianoRoll.zoom1",          "pianoRoll.zoom2",        "pianoRoll.zoom3",
    "pianoRoll.zoomAll",        "pianoRoll.zoomSelection",  "pianoRoll.centrePlayhead", "pianoRoll.quantizeStarts",
    "pianoRoll.selectRandomOne", "pianoRoll.selectRandomMore", "pianoRoll.selectOddSteps", "pianoRoll.stampNone",
    "playlist.zoom1",           "playlist.zoom2",           "playlist.zoom3",         "playlist.zoomAll",
    "playlist.zoomSelection",   "playlist.centrePlayhead",  "playlist.zoomPerformance",
};

bool startsWith (const char* text, const char* prefix) { return std::strncmp (text, prefix, std::strlen (prefix)) == 0; }

Place placeOf (const char* id)
{
    if (startsWith (id, "rack."))
        return Place::ChannelDeck;
    if (startsWith (id, "pianoRoll."))
        return Place::PianoRoll;
    if (startsWith (id, "playlist."))
        return Place::Playlist;
    if (startsWith (id, "mixer."))
        return Place::Mixer;
    if (startsWith (id, "browser.") && std::strcmp (id, "browser.search") != 0)
        return Place::Browser;
    return Place::Everywhere;
}

std::vector<Chord> parseDefaults (const char* texts)
{
    std::vector<Chord> chords;
    std::string all (texts);
    for (size_t start = 0; start < all.size();)
    {
        auto bar = all.find ('|', start);
        if (bar == std::string::npos)
            bar = all.size();
        if (auto chord = parseChord (all.substr (start, bar - start)))
            chords.push_back (*chord);
        start = bar + 1;
    }
    return chords;
}

std::vector<Action> buildRegistry()
{
    std::vector<Action> registry;
    registry.reserve (253);
    for (const auto& entry : fixedEntries)
    {
        bool typingSafe = false;
        for (const auto* id : typingSafeIds)
            typingSafe = typingSafe || std::strcmp (id, entry.id) == 0;
        registry.push_back ({ entry.id, entry.description, placeOf (entry.id), parseDefaults (entry.defaults), typingSafe });
    }

    static const char* const patternIds[] = { "pattern.select1", "pattern.select2", "pattern.select3",
                                              "pattern.select4", "pattern.select5", "pattern.select6",
                                              "pattern.select7", "pattern.select8", "pattern.select9" };
    for (int n = 1; n <= 9; ++n)
        registry.push_back ({ patternIds[n - 1], "Select pattern {0}", Place::Everywhere,
                              { Chord { keycode::numpad0 + n, 0 } }, false });

    static const char* const muteIds[] = { "rack.mute1", "rack.mute2", "rack.mute3", "rack.mute4", "rack.mute5",
                                           "rack.mute6", "rack.mute7", "rack.mute8", "rack.mute9", "rack.mute10" };
    static const char* const soloIds[] = { "rack.solo1", "rack.solo2", "rack.solo3", "rack.solo4", "rack.solo5",
                                           "rack.solo6", "rack.solo7", "rack.solo8", "rack.solo9", "rack.solo10" };
    for (int n = 1; n <= 10; ++n)
    {
        const std::int32_t digit = '0' + (n % 10);
        registry.push_back ({ muteIds[n - 1], "Mute or unmute channel {0}", Place::ChannelDeck, { Chord { digit, 0 } }, false });
        registry.push_back ({ soloIds[n - 1], "Solo channel {0}", Place::ChannelDeck,
                              { Chord { digit, modifier::ctrl } }, false });
    }
    return registry;
}
} // namespace

const std::vector<Action>& actions()
{
    static const std::vector<Action> registry = buildRegistry();
    return registry;
}

int actionIndex (const std::string& id)
{
    const auto& registry = actions();
    for (size_t i = 0; i < registry.size(); ++i)
    {
        const char* candidate = registry[i].id;
        if (std::strlen (candidate) == id.size() && std::memcmp (candidate, id.data(), id.size()) == 0)
            return (int) i;
    }
    return -1;
}

const Action* findAction (const std::string& id)
{
    const int index = actionIndex (id);
    return index < 0 ? nullptr : &actions()[(size_t) index];
}

std::string describe (const Action& action)
{
    std::string text (action.description);
    const auto marker = text.find ("{0}");
    if (marker == std::string::npos)
        return text;
    std::string id (action.id);
    auto digits = id.find_first_of ("0123456789");
    return text.replace (marker, 3, digits == std::string::npos ? std::string() : id.substr (digits));
}
} // namespace kelv::keys
