#pragma once

#include "io/MidiFile.h"
#include "model/edit/MidiImportMerge.h"
#include "model/Pattern.h"
#include "ui/mainwindow/NoteAudition.h"
#include "ui/notetools/KeyRows.h"
#include "ui/pianoroll/NoteNames.h"
#include "ui/theme/IconButton.h"
#include "ui/theme/IconComboBox.h"
#include "ui/theme/OverviewBar.h"
#include "ui/theme/ToolStrip.h"
#include "ui/widgets/DelayedCalls.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/NoteInspector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <bitset>
#include <map>
#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;
struct Song;
struct BackgroundWave;

/** Ghost notes of the pattern clips that play at the same time as the earliest unmuted clip of
    the pattern, on one channel, in that clip's pattern time; at most maxCount. */
std::vector<Note> ghostNotesFromClips (const Song& song, int pattern, int channel, size_t maxCount);

/** The play position inside a pattern: in pattern mode the position wrapped into the pattern, in
    song mode the position inside the earliest clip of the pattern that covers it; -1 when the
    pattern does not play. */
double patternPlayPosition (const Song& song, int patternIndex, double position, bool songMode);

/** A copy of the notes stretched from `from`: [from, to) becomes [from, newTo), lengths at least m. */
std::vector<Note> stretchNotes (const std::vector<Note>& notes, std::int64_t from, std::int64_t to, std::int64_t newTo,
                                std::int64_t m);

/** The colour of a note colour group: group 0 is the default note colour at a proportion between
    its low and high shade; groups 1..15 have a hue each, their brightness scaled by the factor. */
juce::Colour noteGroupColour (int group, float proportion, float brightness);

/** The piano roll: the current pattern's notes for the focused channel (or every channel) on key
    rows against time, with its toolbar, keyboard column, ruler, overview and event lane. It reads
    the song from the engine and changes it only through the engine's edit entry. */
class PianoRollComponent : public juce::Component,
                           public SharesTitleBar,
                           public ui::HintSource,
                           public juce::ChangeListener,
                           public juce::Timer,
                           public juce::ScrollBar::Listener,
                           public juce::FileDragAndDropTarget,
                           public juce::DragAndDropTarget
{
public:
    static constexpr int keyboardWidth = 72;
    static constexpr int gridTop = 70;
    static constexpr int laneHeight = 72;

    enum NoteZone
    {
        none = 0,
        noteBody = 1,
        noteStart = 2,
        noteEnd = 3
    };

    struct HitInfo
    {
        int note = -1;
        int ghostNote = -1;
        int key = -1;
        NoteZone zone = none;
        bool onStretchHandle = false;

        bool operator== (const HitInfo&) const = default;
    };

    enum DragMode
    {
        dragNone = 0,
        moveNotes = 1,
        resizeEnd = 2,
        resizeStart = 3,
        erase = 4,
        playKeys = 5,
        selectBox = 6,
        laneDraw = 7,
        laneLine = 8,
        laneOneValue = 9,
        brushPaint = 10,
        muteNotes = 11,
        knifeLine = 12,
        zoomBox = 13,
        listen = 14,
        pan = 15,
        keyHeightDrag = 16,
        zoomDrag = 17,
        selectKeys = 18,
        selectTimeRange = 19,
        seek = 20,
        drumPaint = 21,
        stretch = 22,
        eventLaneDraw = 23,
        eventLaneErase = 24
    };

    /** The channel box: a combo box whose wheel steps through the channels. */
    class ChannelBox : public juce::ComboBox
    {
    public:
        ChannelBox() : juce::ComboBox ("channel") {}
        /** direction +1 for the next channel (wheel down), -1 for the previous; ctrl when Ctrl is held. */
        std::function<void (int direction, bool ctrl)> onWheel;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    };

    /** The toolbar's colour for new notes: a rounded swatch with the group's number. */
    class ColourSwatch : public juce::Button
    {
    public:
        ColourSwatch() : juce::Button ("noteColour") {}
        /** The colour group new notes get, 0..15. */
        int group = 0;
        void paintButton (juce::Graphics&, bool over, bool down) override;
    };

    struct NoteTemplate
    {
        float velocity = 0.78f, pan = 0.0f, release = 0.5f, finePitch = 0.0f, modX = 0.5f, modY = 0.5f;
    };

    explicit PianoRollComponent (AudioEngine& engine);
    ~PianoRollComponent() override;

    // ---- Callbacks of the main window (an empty one is skipped) ---------------------------------
    std::function<void()> onBrowseScores;
    std::function<void()> onOptionsChanged;
    std::function<void()> onPlayPause;
    std::function<void()> onStopAndReturn;
    /** Older names the main window still sets: play from a tick, stop and rewind. */
    std::function<void (double)> onPlayFrom;
    std::function<void()> onStopAndRewind;

    // ---- Operations the main window calls -------------------------------------------------------
    /** Runs a tool, slide or channel-stepping id; false for any other id. */
    bool runToolAction (const std::string& id);
    /** Fixed keys of the piano roll while it is the focused panel; true when the key was used. */
    bool handleKey (const juce::KeyPress& key);
    /** Moves the selected notes by a time and a number of shown key rows, in one edit. */
    void nudge (std::int64_t ticks, int keys);
    /** Focuses the next or previous channel (optionally one with notes in the pattern); no wrap-around. */
    void stepChannel (int direction, bool onlyWithNotes);
    /** Porta on for the selection (or the visible notes), off when all of them already have it. */
    void togglePorta();
    void setNotesMuted (bool muted);
    /** Runs any other "pianoRoll." id; false for an unknown id. */
    bool runAction (const std::string& id);
    void refreshToolKeys (std::function<juce::String (const char*)> keyText);
    void setTitleBarSpace (int left, int right) override;
    /** Centres the view on the notes of the edited channel; fitZoom also fits the pattern's length. */
    void scrollToNotes (bool fitZoom);
    /** The main window's name for fitting the view to the notes. */
    void centreOnNotes() { scrollToNotes (true); }
    int scaleRoot() const;
    int scaleIndex() const;
    void setFoldToScale (bool on);
    void setSnapToScale (bool on);
    void refreshChannelBox();
    /** Edits every channel's notes at once (on) or the focused channel's; the selection is emptied. */
    void setAllChannels (bool on);
    /** Which channels show as ghost notes: "All", "None" and a toggle per channel. */
    juce::PopupMenu shadowChannelsMenu();
    /** ghostHidden = not decide (channel, shown now) for every channel, without an undo step;
        the ghosts are switched on so the choice can be seen. */
    void setShadowChannels (const std::function<bool (int index, bool shown)>& decide);

    // ---- Coordinates ----------------------------------------------------------------------------
    double tickToX (double tick) const { return (tick - viewStartTick) * pixelsPerTick + keyboardWidth; }
    double xToTick (int x) const { return (x - keyboardWidth) / pixelsPerTick + viewStartTick; }
    int rowForKey (int key) const;
    int keyToY (int key) const { return rowForKey (key) * keyHeight - scrollY + gridTop; }
    int yToKey (int y) const;
    juce::Rectangle<int> gridArea() const;
    juce::Rectangle<int> laneArea() const;
    std::int64_t scrollExtentTicks() const;
    void updateScrollbars();

    // ---- Edit path and selection ----------------------------------------------------------------
    /** The only way a note edit of the piano roll reaches the song. */
    void editNotes (const std::function<void (Pattern&)>& fn, bool undo);
    /** Re-sorts the notes by position keeping the selection and the clicked note on their notes. */
    void sortNotes();
    void setSelection (std::vector<int> indexes);
    bool isSelected (int note) const;
    const std::vector<int>& getSelection() const noexcept { return selectedNotes; }
    std::vector<int> visibleNoteIndexes() const;
    std::vector<int> selectionOrVisible() const;
    void selectAll();

    // ---- Note operations (each one undo step; none when there is nothing to do) ---------------------
    /** Runs op on the current pattern with the selection, or the visible notes when none is selected. */
    void runOperation (const std::function<std::vector<int> (Pattern&, const std::vector<int>&)>& op);
    /** 0 starts, 1 starts and lengths, 2 starts halfway to the grid. */
    void quantizeOperation (int mode);
    /** On the ruler's time selection: 0 insert space, 1 slice and insert space, 2 delete space, 3 trim. */
    void spaceOperation (int mode);
    void deleteAllNotes();
    void deleteSelection();
    void copySelection();
    void cutSelection();
    void paste();
    void duplicateSelection();
    void colourSelection (int group);
    /** Selects the visible notes of a colour group (no undo step). */
    void selectByColour (int group);

    // ---- Menus (rebuilt each time they open; items act after the menu closes) ---------------------
    void showMoreMenu();
    juce::PopupMenu moreMenu();
    juce::PopupMenu editMenu();
    juce::PopupMenu viewMenu();
    juce::PopupMenu selectMenu();
    juce::PopupMenu toolsMenu();
    juce::PopupMenu zoomMenu();
    juce::PopupMenu midiMenu();
    void showColourMenu();
    /** Items 1..16 colour for new notes, 1000 colour the selection with it, 2001..2016 colour the
        selection, 3001..3016 select by colour. */
    juce::PopupMenu colourMenu();
    void colourMenuChosen (int id);

    // ---- Chord names ----------------------------------------------------------------------------
    /** The chord of the keys in the chosen note naming, "/" and the bass for inversions; empty for none. */
    juce::String chordNameFor (const std::vector<int>& keys) const;
    /** The toolbar's chord: of the keys held on the inputs (two or more), else of the selection. */
    void updateChordLabel();
    /** Shows the selection's chord over the grid for two seconds after the selection changes. */
    void updateChordOverlay();
    /** A tab and the key the user's key map binds to the action, or nothing when none is bound. */
    juce::String menuKeyText (const char* actionId) const;
    /** Where a new pattern marker goes: the time selection's start, else the playhead in view, else
        the bar line nearest the view's left edge. */
    std::int64_t markerTick() const;
    /** markerTick without a time selection: the playhead in view, else the nearest bar line. */
    std::int64_t markerTickInView() const;
    /** An "Auto" marker at the snapped marker tick, unless one is there already. */
    void addAutoMarker();
    /** The pattern marker whose line or label lies under x (the last one first); -1 for none. */
    int patternMarkerAt (int x) const;
    juce::PopupMenu markersMenu();
    /** The key menu of a key of the focused channel: labels, the drum map; none without a valid channel or key. */
    std::optional<juce::PopupMenu> keyMenu (int key);
    void showKeyMenu (int key);
    /** The key label dialog for a channel's key. */
    void renameKey (int channel, int key, const juce::String& current);
    /** Sets a key's label (trimmed; empty removes it) in one undo step; nothing for a channel that went away. */
    void setKeyLabel (int channel, int key, const juce::String& text);
    /** One undo step that changes a channel's key labels, when the channel still exists. */
    void editKeyLabels (int channel, const std::function<void (std::map<std::int32_t, std::string>&)>& change);
    juce::PopupMenu patternMarkerMenu (int index);
    void showPatternMarkerMenu (int index);
    /** The name dialog: index < 0 adds a marker at tick, else renames marker index. */
    void editPatternMarker (std::int64_t tick, int index);
    /** What the name dialog's OK does (the name is trimmed; an index that went away changes nothing). */
    void setPatternMarkerName (std::int64_t tick, int index, const juce::String& name);
    /** Removes one marker, or all of them for a negative index. */
    void deletePatternMarker (int index);
    /** The time signature dialog over the time selection, or at the snapped marker place. */
    void addPatternSignatureByKey();
    /** What the signature dialog's OK does: n/d from start, and back to the old one at end (end < 0: none). */
    void addPatternSignature (std::int64_t start, std::int64_t end, int numerator, int denominator);
    /** Writes the current pattern as a MIDI file (".mid" added unless it ends in mid or midi);
        a failure shows the writer's message. */
    bool writeMidiFile (const juce::File& chosen);
    // ---- Score and MIDI files, the MIDI clipboard and dropped files ------------------------------
    juce::PopupMenu fileMenu();
    /** A score, MIDI or audio file by its extension; false for any other file. */
    bool openDroppedFile (const juce::File& file);
    /** Replaces the edited channel's notes with a score file's, in one undo step. */
    bool openScore (const juce::File& file);
    /** The edited channel's notes as a score, or as a MIDI file for the extensions mid and midi. */
    bool writeScore (const juce::File& file);
    /** Asks for the import options, then imports into the edited channel in one undo step. */
    void importMidi (const midiimport::ParsedMidi& parsed, const juce::String& title);
    bool copyToMidiClipboard();
    void pasteFromMidiClipboard();
    /** The import options confirmed last, shared by every piano roll until the program ends. */
    static midiimport::Options& rememberedMidiImportOptions();
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // ---- Background waveform (one for the whole program) ------------------------------------------
    /** Summarises the file on its own thread, then shows it behind the notes. */
    void loadBackgroundWave (const juce::File& file);
    /** Installs a summary on the message thread: an unreadable one only says so. */
    static void installBackgroundWave (std::shared_ptr<const BackgroundWave> wave, PianoRollComponent* roll);
    void setBackgroundWaveShown (bool on);
    bool backgroundWaveShown() const;
    void removeBackgroundWave();
    void paintBackgroundWave (juce::Graphics& g, juce::Rectangle<int> grid) const;

    /** The notes copied last, shared by every piano roll of the process. */
    static std::vector<Note>& noteClipboard();

    // ---- Lane values, wheel and smooth scrolling -------------------------------------------------
    /** The note's property of the lane chosen in the lane box, mapped onto 0..1. */
    float laneValueOf (const Note& note) const;
    void setLaneValue (Note& note, float value) const;
    /** One wheel step of the lane property of a note (note >= 0) or of the selection. */
    void wheelNoteProperty (int note, float delta, bool fine, juce::Point<int> position);
    /** Scrolls by ticks and pixels, at once or animated by the display refresh. */
    void smoothScrollBy (double ticks, double pixels, bool immediate);
    void stepSmoothScroll();

    // ---- Snapping -------------------------------------------------------------------------------
    std::int64_t snapTicks() const;
    std::vector<std::int64_t> snapPoints() const;
    std::int64_t snapTime (double tick, bool snap) const;
    std::int64_t defaultNoteLength() const;
    int snapKeyToScale (int key) const;
    bool isKeyInChosenScale (int key) const;
    bool isShadowChannelShown (int channel) const;

    // ---- Hit testing and hover ------------------------------------------------------------------
    HitInfo hitAt (juce::Point<int> p) const;
    int noteUnder (int x, int y, bool& onEnd, bool& onStart) const;
    int noteUnder (int x, int y) const;
    int ghostNoteAt (int x, int y) const;
    juce::Rectangle<float> stretchHandleRect() const;
    void updateHover (juce::Point<int> p, juce::ModifierKeys mods);
    void updateMouseCursor (juce::ModifierKeys mods);
    ui::Hint getHint (juce::Point<int> position) override;
    /** The hint over the end of the first visible note at a fixed zoom (for pictures of the interface). */
    ui::Hint firstNoteHint();
    juce::String keyName (int key) const;
    juce::String noteDescription (int note) const;
    void previewKey (int key, float velocity);
    /** The velocity a press at x on a key of the keyboard column plays: louder further right. */
    float keyVelocityAt (int x, int key) const;
    /** What the drag in progress is doing, for the hint bar; empty for drags that show nothing. */
    ui::Hint dragStatus (const juce::MouseEvent&) const;

    /** The inspector for the note under a point (the whole selection when that note is selected)
        and, in anchor, the note's rectangle; null when no note is there. */
    std::unique_ptr<NoteInspector> makeNoteInspector (juce::Point<int> p, juce::Rectangle<int>& anchor) const;
    /** Opens the inspector for the selection (every visible note when none is selected), or only
        for its first note. */
    void showInspector (bool firstOnly);

    // ---- Tools that do not draw notes ------------------------------------------------------------
    /** Sounds, through the Listen tool's audition, the edited channel's unmuted notes at x's tick. */
    void listenAt (int x);
    void zoomInAt (int x);
    void zoomOutAt (int x);
    void zoomToRange (double startTick, double endTick);
    /** Cuts the notes the line from a to b crosses (a click: the note under a), in one edit. */
    void cutWithKnife (juce::Point<int> a, juce::Point<int> b, bool snap);
    /** Moves the song position to the tick under x (the ruler's press and scrub). */
    void seekAt (int x, bool snap);
    /** Stores a time selection: (start, end) with 0 <= start < end, else (-1, -1). */
    void setTimeSelection (std::int64_t start, std::int64_t end);

    // ---- Component ------------------------------------------------------------------------------
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    /** On a note: the note inspector for the selection when the note is selected, else for the note. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMagnify (const juce::MouseEvent&, float scale) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    /** The chord stamp's intervals (the chord box's choice); with chordFromTop the clicked key is the top note. */
    std::vector<int> chordIntervals() const;
    /** New notes of the chord stamp on a key: properties from the template, no key twice. */
    std::vector<Note> stampNotes (std::int64_t tick, int key, std::int64_t length) const;
    /** One Brush stamp of paintLength; oneAtATime first removes the channel's notes it overlaps. */
    void paintNoteAt (std::int64_t tick, int key, bool oneAtATime);
    /** One Drum brush note for the grid cell under a point. */
    void drumPaintAt (juce::Point<int> position, bool snap);
    /** The keys to draw as held on the keyboard column. */
    std::bitset<128> heldKeysShown() const;

    // ---- View and editing state (read by the painting and the tests) ----------------------------
    AudioEngine& engine;
    int keyHeight = 14;
    KeyRows keyRows;
    bool foldToScale = false;
    double pixelsPerTick = 0.1;
    double viewStartTick = 0.0;
    int scrollY = 43 * 14;
    int titleBarLeft = 0, titleBarRight = 0;
    bool allChannels = false;
    int lastPattern = -1, lastChannel = -1;
    std::int64_t ownEditNoteCount = 0;
    int clickedNote = -1;
    std::vector<int> draggedNotes;
    int dragMode = dragNone;
    HitInfo hover;
    juce::Point<int> lastMousePos { -1, -1 };
    NoteTemplate noteTemplate;
    std::int64_t lastNoteLength = 480;
    bool snapToScaleOn = false;
    bool chordFromTop = false;
    std::int64_t paintLength = 0, nextPaintTick = 0, lastDrumTick = -1;
    int lastDrumKey = -1;
    bool leftEdgeResize = true;
    bool ghostsOn = true;
    bool ghostsEditable = false;
    std::int64_t timeSelection[2] { -1, -1 };
    double lastPlayheadTick = -1.0;
    std::bitset<128> shownHeldKeys;
    int soundingKey = -1;
    NoteAudition noteAudition, keyAudition;
    std::vector<int> pressedKeys;
    juce::Rectangle<int> lassoRect;
    juce::Point<int> lineStart, lineEnd;
    std::int64_t overviewFingerprint = 0;

    // Gesture state
    juce::ModifierKeys pressModifiers;
    std::vector<Note> dragOriginals;
    std::int64_t grabOffset = 0;
    int lastKeyDelta = 0;
    juce::uint32 lastEmptyClickTime = 0;
    std::int64_t stretchStart = 0, stretchEnd = 0;
    bool rightPressOnEmpty = false, erasedDuringPress = false, pressMoved = false;
    std::vector<int> selectionBase;
    bool muteTarget = true;
    std::vector<int> mutedInDrag;
    int listenChannel = -1;
    double panStartTick = 0.0;
    int panStartScrollY = 0;
    int keyDragAnchorKey = 0, keyDragStartHeight = 14, keyDragAnchorY = 0, keyDragLastY = 0;
    double keyDragAccum = 0.0;
    double zoomDragStartSpan = 1.0, zoomDragSpan = 1.0, zoomDragCentre = 0.0, zoomDragAccum = 0.0;
    juce::Point<int> zoomDragLast;
    juce::uint32 lastWheelEditTime = 0;
    int wheelPreviewSerial = 0;
    DelayedCalls delayedCalls;
    bool scrollAnimating = false;
    double animTick = 0.0, animTargetTick = 0.0, animY = 0.0, animTargetY = 0.0;

    // Children
    IconButton playButton { "play", 1 };
    ChannelBox channelBox;
    ToolStrip toolStrip { false };
    ViewSnapBox snapBox { true };
    IconButton ghostsButton { "ghosts", 54 }, followButton { "follow", 66 }, slideButton { "slide", 72 };
    ColourSwatch colourSwatch;
    IconComboBox chordBox { 73, "chord" }, scaleBox { 45, "scale" };
    IconButton scaleSnapButton { "scaleSnap", 70 }, moreButton { "more", 6 };
    juce::Label chordLabel, overlayLabel;
    /** The selection the chord overlay last saw, and when the overlay hides (millisecond counter). */
    std::vector<int> lastOverlaySelection;
    juce::uint32 overlayHideTime = 0;
    juce::ComboBox laneBox { "lane" };
    OverviewBar overview;
    juce::ScrollBar hScroll { false }, vScroll { true };

    const Pattern& pattern() const;

private:
    int gridWidth() const;
    int gridHeight() const;
    void zoomBy (double factor);
    void zoomToBars (int bars);
    void zoomToPattern();
    void zoomToSelection();
    void centreOnPlayhead();
    void exportMidi();
    /** The open chooser of "pianoRoll.openScore" and "pianoRoll.importMidi". */
    void chooseFileToOpen (const juce::String& title, const juce::String& patterns);
    void chooseScoreToSave();
    /** Copies of the current pattern's notes of the edited channel, in pattern order. */
    std::vector<Note> editedChannelNoteCopies() const;
    std::unique_ptr<juce::FileChooser> chooser;
    /** Adds OK and Cancel and shows the dialog; onOk runs on OK while the piano roll still exists. */
    void launchDialog (std::shared_ptr<juce::AlertWindow> window, std::function<void (PianoRollComponent&, juce::AlertWindow&)> onOk);
    /** The rectangle of a note that the inspector's call-out points at. */
    juce::Rectangle<int> inspectorAnchor (int note) const;

    int editedChannel() const;
    bool showsChannel (int channel) const { return allChannels || channel == editedChannel(); }
    void rebuildKeyRows();
    void pushScaleToEngine();
    void repaintHover (const HitInfo& h);
    void repaintKeyboard();
    void paintOverview (juce::Graphics&, juce::Rectangle<float>, double total);
    void paintRows (juce::Graphics&, int gw, int laneTop);
    void paintNotes (juce::Graphics&, int gw, int laneTop);
    void paintLane (juce::Graphics&, int gw, int laneTop);
    void paintRuler (juce::Graphics&, int gw);
    void paintKeyboard (juce::Graphics&, int laneTop);
    void paintCorners (juce::Graphics&, int laneTop);
    void startPencilNotes (const juce::MouseEvent&);
    /** A new note with the template's properties on the edited channel (no slide). */
    Note newNote (std::int64_t tick, std::int64_t length, int key) const;
    void startBrush (const juce::MouseEvent&);
    void dragBrush (const juce::MouseEvent&);
    void grabNote (int note, const juce::MouseEvent&, bool onEnd, bool onStart);
    void copyAndGrab (int note, const juce::MouseEvent&);
    void dragMove (const juce::MouseEvent&);
    void dragResizeEnd (const juce::MouseEvent&);
    void dragResizeStart (const juce::MouseEvent&);
    void dragStretch (const juce::MouseEvent&);
    void rightPress (const juce::MouseEvent&, int note);
    void startSelectionBox (int note, bool shift);
    void toolPress (EditTool tool, int note, juce::Point<int> at);
    void removeNote (int note);
    void dragErase (const juce::MouseEvent&);
    void dragMute (const juce::MouseEvent&);
    void dragBox (const juce::MouseEvent&);
    void finishToolGesture (const juce::MouseEvent&);
    void zoomAround (int x, double factor);
    // Presses and drags of the middle button, the keyboard column and the ruler.
    void middlePress (const juce::MouseEvent&);
    void keyboardPress (const juce::MouseEvent&);
    void rulerPress (const juce::MouseEvent&);
    bool dragView (const juce::MouseEvent&);
    int verticalScrollLimit() const;
    void showDragStatus (const juce::MouseEvent&);
    /** The press copy of the clicked note among the dragged notes, null when there is none. */
    const Note* clickedPressCopy() const;
    /** One edit that changes every dragged note from its press copy. */
    void editDragged (const std::function<void (Note&, const Note& original)>& change);
    /** Top of a key's row (a folded key takes the next shown row above); nullopt when the row is
        outside [gridTop, bottom). */
    std::optional<int> visibleRowTop (int key, int bottom) const;

    std::vector<int> selectedNotes;
    /** Every note of the edited channel (all with "All"), folded keys included. */
    std::vector<int> editedChannelNotes() const;
    std::function<juce::String (const char*)> toolKeyText;
    int nearestVisibleNote (juce::Point<int> p, bool selectedOnly) const;
    juce::VBlankAttachment vblank { this, [this] { stepSmoothScroll(); } };
};
} // namespace kelv
