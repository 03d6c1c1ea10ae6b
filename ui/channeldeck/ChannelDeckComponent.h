#pragma once

#include "model/edit/ChannelOps.h"
#include "ui/mainwindow/NoteAudition.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
class AudioEngine;
struct Pattern;

/** Whether a channel is shown under a filter: -1 all, -2 audio clips, -3 unsorted, 0 and up a
    channel group (groups named exactly "Audio clips" or "Unsorted" fold into those filters). */
bool channelMatchesFilter (const Song& song, int channel, int group);

/** One row of the rack clipboard: a channel's notes (channel 0) and its loop entry. */
using RackClipRow = ChannelNotesCopy;
/** The process-wide rack clipboard (not the system clipboard; replaced whole by each copy). */
extern std::vector<RackClipRow> rackClipboard;

/** The index names a channel of the song. */
bool validChannel (const Song& song, int channel);

/** New channels of the built-in kinds the add and replace menus offer, named by kind. */
std::vector<ChannelDef> builtInChannels();

/** The song's current pattern, null when it has none. */
const Pattern* currentPatternOf (const Song& song);
Pattern* currentPatternOf (Song& song);

/** The channel deck: the step-sequencer view of the current pattern. One row per shown channel
    with its left column of controls (mute light, pan and volume knobs, insert box, name button,
    select light) and the pattern's step cells, or a mini piano roll; under the focused channel an
    optional graph lane. It reads the engine's song and selection and changes them only through
    the engine. Hit testing and layout are plain functions of its state and size. */
class ChannelDeckComponent : public juce::Component,
                             public juce::FileDragAndDropTarget,
                             public juce::DragAndDropTarget,
                             public ui::HintSource,
                             public juce::ChangeListener,
                             public juce::Timer
{
public:
    explicit ChannelDeckComponent (AudioEngine& engine);
    ~ChannelDeckComponent() override;

    enum class Area
    {
        None = 0,
        Mute = 1,
        Pan = 2,
        Volume = 3,
        Insert = 4,
        Name = 5,
        Select = 6,
        Step = 7,
        AddChannel = 8,
        LaneChooser = 9,
        Lane = 10,
        LoopBox = 11
    };

    // Geometry
    static constexpr int rowHeight = 30;
    static constexpr int topMargin = 4;
    static constexpr int nameWidth = 288; // the pinned left column
    static constexpr int stepPitch = 22;
    static constexpr int firstStepX = 289;
    static constexpr int laneHeight = 72;
    static constexpr int maxSteps = 512;
    static constexpr int loopColumnWidth = 44;

    AudioEngine& engine;

    std::function<void()> onOpenPianoRoll;
    std::function<void (int insert)> onShowInsert;
    /** The owner refreshes the rack's title tools (filter name, toggles). */
    std::function<void()> onLayoutChanged;

    int scrollX = 0;
    int extraSteps = 0;
    int loopDragChannel = -1, loopDragStartSteps = 0;
    float loopDragStartY = 0.0f;
    int filterGroup = -1;
    bool graphEditorOpen = false;
    bool pianoRollView = false;
    int graphLane = 0;
    int laneDragStep = -1;
    float laneDragValue = 0.0f;
    int selectDragAnchor = -1;
    bool selectDragAdds = false;
    std::vector<int> selectionAtDragStart;
    int pressedNameChannel = -1;
    bool nameDragged = false, pressedWithAlt = false;
    float pressY = 0.0f;
    int automationGeneration = 0;
    std::vector<int> automatedRows;
    struct KnobValues
    {
        float volume = 0.0f, pan = 0.0f;
    };
    std::vector<KnobValues> knobCache;
    Area hoverRegion = Area::None;
    int hoverChannel = -1, hoverStep = -1;
    int playStep = -1;
    int paintMode = 0, lastPaintChannel = -1, lastPaintStep = -1;
    Area knobDragRegion = Area::None;
    int knobDragChannel = -1;
    ui::ValueDrag knobDrag;
    NoteAudition audition;
    int lastEditorChannel = -1;
    int anchorChannel = 0;
    std::unique_ptr<juce::FileChooser> sampleChooser;

    //==============================================================================
    // Layout, filter and size
    void refreshFilter();
    int stepCount() const;
    int shownStepCount() const;
    bool isChannelShown (int channel) const;
    int visibleRowsBefore (int n) const;
    int visibleRowCount() const;
    void setFilter (int group);
    juce::String filterName() const;
    /** The channel under the graph lane, -1 when the lane is not shown. */
    int laneChannel() const;
    int rowTop (int channel) const;
    int rowAt (int y) const;
    juce::Rectangle<int> rowRect (int channel) const;
    juce::Rectangle<int> stepRect (int channel, int step) const;
    juce::Rectangle<int> laneRect() const;
    Area hitTest (int x, int y, int& channel) const;
    void repaintRegion (Area area, int channel);
    /** The visible right edge (the loop column's right edge). */
    int visibleRight() const;
    bool hasLoopColumn() const;
    /** Steps of the channel's loop when the current pattern loops it shorter than itself, else 0. */
    int loopSteps (int channel) const;
    /** The channel is drawn as a mini piano roll. */
    bool isMiniRoll (int channel) const;

    void setPianoRollView (bool on);
    void toggleGraphEditor();
    void setGraphEditor (bool on);

    // Looping switch of the current pattern
    bool isLooping() const;
    void toggleLooping();
    void setLooping (bool on);

    /** The number of rows the rack shows (kept for the viewport's sizing). */
    int rowCount() const { return visibleRowCount(); }
    /** After the channel list changed: size and repaint. */
    void syncWithSong();

    //==============================================================================
    // Steps, graph lane and mini piano roll
    void applyPaint (const juce::MouseEvent& e);
    void setLaneValue (int step, float value);
    void applyLane (const juce::MouseEvent& e);
    void drawMiniRoll (juce::Graphics& g, int channel, const Pattern& pattern, juce::uint32 channelColour);
    void paintGraphLane (juce::Graphics& g);
    /** The lane's value at a mouse y and its step at a mouse x. */
    float laneValueAt (float y) const;
    int laneStepAt (int x) const;

    //==============================================================================
    // Row controls and hints
    ui::ValueSpec specFor (Area area, int channel) const;
    double controlValue (Area area, int channel) const;
    void setValue (Area area, int channel, double value);
    juce::Rectangle<int> controlRect (Area area, int channel) const;
    void showControlTip (Area area, int channel, bool flash);
    void setHover (Area area, int channel, int step);
    /** The value menu of a pan, volume or insert control. */
    juce::PopupMenu makeValueMenu (Area area, int channel);
    ui::Hint getHint (juce::Point<int> position) override;

    //==============================================================================
    // Selection and operations on the selection
    void setSelection (std::vector<int> channels, int focus);
    void selectByClick (int channel, juce::ModifierKeys mods);
    void moveCurrent (int delta, bool extend);
    void selectAll();
    void selectUnusedChannels();
    void setSwingMixOfSelected (int channel);
    bool moveSelected (int delta);
    void cloneSelected();
    void deleteSelected();
    void sendSelectedToInserts();
    void toggleMute (int channel);
    void solo (int channel);
    void sortChannels (ChannelSort criterion);

    // Channel editors: the plugin window of a plugin channel, the settings window of the others.
    /** Opens the channel's editor, or closes it when open; opening closes the editor the rack
        opened last unless keepOthers or the option "keepEditorsOpen" is on. */
    void toggleChannelEditor (int channel, bool keepOthers);
    bool isChannelEditorOpen (int channel) const;
    void closeChannelWindows (int channel);
    /** Opens (or brings to the front) the plugin window of a plugin channel; a message when the
        plugin is not loaded or crashed. */
    void openPluginWindow (int channel);
    /** After a channel was added or replaced: its plugin window or settings window, by kind. */
    void openEditorOfNewChannel (int channel);
    /** Asks for the channel's new name and colour ("Rename channel"), then renameTo. */
    void rename (int channel);
    /** One undo step setting a channel's name and colour; nothing for a channel not in the list. */
    void renameTo (int channel, const juce::String& name, unsigned colour);
    /** The add-channel menu: appends (at < 0) or inserts at index at. */
    void showAddChannelMenu (int at);
    /** The instrument items shared by the add menus: a pick appends (at < 0) or inserts at at. */
    void addInstrumentItems (juce::PopupMenu& menu, int at);
    /** One undo step adding a channel on a free insert, appended (at < 0) or inserted at at;
        it takes the shown filter group and becomes the selection. Returns its index. */
    int insertNewChannel (ChannelDef channel, int at);
    /** Appends a channel through one undoable edit and returns its index. */
    int addChannel (ChannelDef channel, bool select, int insert);
    // Samples
    /** Asks for a sample file: channel >= 0 takes it; otherwise a new sampler channel is
        appended (at < 0) or inserted at index at. */
    void chooseSample (int channel, int at);
    /** What the sample dialog does with its result. */
    void takeChosenSample (int channel, int at, const juce::File& file);
    /** Gives the file to the channel (channel < 0 or beyond the list: to a new channel). */
    void assignSample (int channel, const juce::File& file);
    void assignSampleNow (int channel, const juce::File& file);
    /** The browser offers a file to the focused channel; true when the channel took it. */
    bool takeBrowserSample (const juce::File& file);

    // Rack clipboard, fill and rotate of the selected channels' notes
    void copySelected();
    void cutSelected();
    void pasteSelected();
    void fillSelected (int every);
    void rotateSelected (int steps);
    /** The Euclidean fill panel for a channel, in the tool window "euclidean". */
    void showAdvancedFill (int channel);

    // Filter groups
    juce::PopupMenu makeFilterMenu();
    void showFilterMenu (juce::Component* target);
    /** Asks for a name, then createGroup. */
    void groupSelected();
    void createGroup (const juce::String& name);
    void renameGroup (int group, const juce::String& name);
    void deleteGroup (int group);
    void moveSelectedToGroup (int group);

    // Looping menus and loop points
    juce::PopupMenu makeLoopMenu();
    void showLoopMenu (juce::Component* target);
    void setLoopType (int type);
    juce::PopupMenu makeLoopPointMenu (int channel);
    void showLoopPointMenu (int channel);
    /** Stores a loop code (998 next beat, 997 next bar in steps) in the current pattern. */
    void setLoopPoint (int channel, int value);

    // Burning loops and note effects into notes, slicing
    /** Writes the loop repetitions of the selected (or of every looping) channel as notes. */
    void burnLoops (bool selectedOnly);
    /** Burns one channel's loop in the current pattern ("Burn to pattern"). */
    void burnLoopOf (int channel);
    /** Writes the notes the channel's note effects play into the current or a new pattern,
        asking first which of the effects that are on to switch off. */
    void burnMidi (int channel, bool toNewPattern);
    /** Cuts a sampler channel's sample into slices, one per key, and appends a pattern that
        plays them in order; the new pattern becomes the current one. */
    void sliceChannel (int channel);

    // Submenus of the channel menu
    /** One undo step changing a channel, nothing when the index names no channel. */
    void editChannelNow (int channel, std::function<void (ChannelDef&)> change);
    juce::PopupMenu makeArpMenu (int channel);
    /** The MIDI input binding of a channel over the given input device names. */
    juce::PopupMenu makeReceiveMenu (int channel, const juce::StringArray& devices);
    /** Binds the channel to (device, MIDI channel 0 any or 1..16), taking the pair from others. */
    void bindMidiInput (int channel, const juce::String& device, int midiChannel);
    juce::PopupMenu makeChannelLoopMenu (int channel);
    juce::PopupMenu makeReplaceMenu (int channel);
    /** Puts a new instrument in place of the channel, keeping its insert, levels, group and colour. */
    void replaceChannel (int channel, ChannelDef replacement);

    /** The right-click menu of a channel: view, identity, clone and delete items in the first
        column; clipboard, fill, rotate, loop point, timing and order items in the second. */
    juce::PopupMenu buildChannelMenu (int channel);
    void showChannelMenu (int channel);

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void moved() override;
    void parentSizeChanged() override;
    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int, int) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

private:
    void layoutChanged();
    bool isSelected (int channel) const;
    void paintRow (juce::Graphics& g, int channel, int shown, int play);
    void paintLeftColumn (juce::Graphics& g, int channel);
    void pressStep (const juce::MouseEvent& e, int channel);
    void pressLane (const juce::MouseEvent& e, Area area);
    void dragLane (const juce::MouseEvent& e);
    int loopMappedStep (int channel, int step) const;
    int loopStartSteps (int channel) const;
    void pressLoopBox (const juce::MouseEvent& e, int channel);
    void dragLoopBox (const juce::MouseEvent& e);
    void wheelLoopBox (int channel, const juce::MouseWheelDetails& wheel);
    bool liveValue (int channel, int kind, float& value);

    // Per row while painting: the steps where an unmuted note of the channel starts (reused).
    std::vector<std::uint8_t> noteStarts;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ChannelDeckComponent)
};
} // namespace kelv
