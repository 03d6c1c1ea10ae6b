#pragma once

#include "model/Clip.h"
#include "model/PlaylistTrack.h"
#include "ui/theme/IconButton.h"
#include "ui/theme/OverviewBar.h"
#include "ui/theme/ToolStrip.h"
#include "ui/widgets/Hints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;
struct Song;
struct ChannelDef;
struct CloneTrackOptions;

/** The pattern's colour: its stored colour, else one generated from its index. */
juce::Colour patternColour (const Song& song, int index);
/** The clip colour of a channel: the default clip colour, or its own colour toned down. */
juce::Colour clipColourForChannel (const ChannelDef& channel);
/** The tone every clip fill gets: saturation times 0.8, brightness at most 0.72. */
juce::Colour clipTone (juce::Colour colour);

/** Fills of clips without a colour of their own: automation clips, and audio clips of no channel. */
inline const juce::Colour automationClipColour { 0xff4cc9c0 };
inline const juce::Colour defaultClipColour { 0xff5a87b8 };

/** A clip gain in decibels, -96.1 for silence, at most 36. */
double clipGainDb (float gain);
/** "-INF dB" for silence, else the decibels with one decimal and " dB". */
juce::String clipGainText (float gain);
/** The decibels a typed gain stands for: "inf" is silence, a comma is a decimal point, junk is 0. */
double typedGainDb (const juce::String& text);

/** The clips last copied or cut in a playlist, shared by every playlist of the process and never saved. */
std::vector<Clip>& playlistClipboard();
/** Frames of a channel's sample played per song tick, from its stretch, pitch and the clip speed. */
double audioFramesPerTick (const ChannelDef& channel, std::int64_t frames, double sampleRate, double bpm, double speed);

/** The arrangement view: toolbar row, overview bar, ruler, track headers and the clip lanes of the
    current arrangement. Reads the engine's song and changes it only through AudioEngine::edit. */
class PlaylistComponent : public juce::Component,
                          public ui::HintSource,
                          public juce::ChangeListener,
                          public juce::Timer,
                          public juce::ScrollBar::Listener,
                          public juce::FileDragAndDropTarget,
                          public juce::DragAndDropTarget
{
public:
    explicit PlaylistComponent (AudioEngine& engine);
    ~PlaylistComponent() override;

    // Fixed geometry (component pixels).
    static constexpr int headerWidth = 96;
    static constexpr int scrollBarWidth = 12;
    static constexpr int lanesTop = 72;
    static constexpr int rulerTop = 48;
    static constexpr int defaultRowHeight = 38;
    static constexpr int maxTracks = 500;
    static constexpr double minPixelsPerTick = 1.0 / 960.0;
    static constexpr double maxPixelsPerTick = 200.0 / 960.0;

    // Callbacks the main window assigns (an empty one does nothing).
    std::function<void()> onShowChannelDeck;
    std::function<void()> onShowPianoRoll;
    std::function<void (int pattern)> onRenamePattern;
    std::function<void (int audioSource)> onOpenInSamplerChannel;
    /** Whether the key that makes drag copies unique (V) is held; replaceable where no keyboard is. */
    std::function<bool()> uniqueCopyKeyDown = [] { return juce::KeyPress::isKeyCurrentlyDown ('v') || juce::KeyPress::isKeyCurrentlyDown ('V'); };

    // What the main window calls.
    /** Adds an audio file as a clip at the playhead, on the first track free there; false when it is not audio. */
    bool addAudioFileAtPlayhead (const juce::File& file);
    bool handleKey (const juce::KeyPress& key);
    bool runToolAction (const std::string& id);
    bool runAction (const std::string& id);
    void refreshToolKeys (std::function<juce::String (const char*)> keyText);

    // ---- Coordinates, zoom and scrolling -------------------------------------------------------
    double tickToX (double tick) const noexcept { return (tick - viewStartTick) * pixelsPerTick + headerWidth; }
    double xToTick (int x) const noexcept { return (x - headerWidth) / pixelsPerTick + viewStartTick; }
    int lanesWidth() const noexcept { return juce::jmax (0, getWidth() - headerWidth - scrollBarWidth); }
    int lanesHeight() const noexcept { return juce::jmax (0, getHeight() - lanesTop - patternBlocksLaneHeight()); }
    juce::Rectangle<int> lanesArea() const;
    int patternBlocksLaneHeight() const;
    void setBlocksLaneHeight (int h);
    void setPixelsPerTick (double value) { pixelsPerTick = juce::jlimit (minPixelsPerTick, maxPixelsPerTick, value); }
    double getPixelsPerTick() const noexcept { return pixelsPerTick; }
    double getViewStartTick() const noexcept { return viewStartTick; }
    int getScrollY() const noexcept { return scrollY; }
    void setTitleBarSpace (int left, int right);
    void updateScrollBars();
    void scrollByTicks (double delta);
    void zoomToFitSong();
    void showWholeSong();
    void setViewBars (double pixelsPerBar, int firstBar, int firstTrack);
    bool isFitPending() const noexcept { return fitPending; }
    /** The tick where the playhead is painted, -1 for none. */
    double getPlayheadTick() const noexcept { return lastPlayheadTick; }

    // ---- Selection --------------------------------------------------------------------------
    void setSelectedClips (std::vector<int> clips);
    bool isClipSelected (int clip) const;
    const std::vector<int>& getSelectedClips() const noexcept { return selectedClips; }
    void setTimeSelection (std::int64_t a, std::int64_t b);
    void setTimeSelectionBars (int fromBar, int toBar);
    bool isTrackSelected (int track) const;

    // ---- Track rows, clip geometry and snapping ----------------------------------------------
    int trackHeight (int track) const;
    int visibleTrackCount() const;
    void rebuildTrackTops();
    int contentHeight() const;
    int trackTopY (int track) const;
    int trackAtY (int y) const;
    int trackEdgeAt (juce::Point<int> p) const;
    void setTrackZoom (double factor, int anchorY);
    double getTrackZoom() const noexcept { return trackZoom; }
    void setTrackHeights (std::vector<int> tracks, int height);
    juce::Rectangle<int> clipBounds (int clip) const;
    juce::Rectangle<int> clipMenuBoxBounds (int clip) const;
    juce::Rectangle<float> gainHandleBounds (int clip) const;
    std::int64_t snapGridTicks() const;
    std::vector<std::int64_t> snapCandidates() const;
    std::int64_t snapTick (double tick, bool snap) const;
    /** Index into snapOptions() that the snap box stands for ("Main" follows the toolbar). */
    int snapOptionIndex() const;
    juce::ComboBox& getSnapBox() noexcept { return snapBox; }
    ToolStrip& getToolStrip() noexcept { return toolStrip; }

    // ---- Header hit rectangles -------------------------------------------------------------
    juce::Rectangle<int> headerButtonBounds (int track) const;
    juce::Rectangle<int> headerButton2Bounds (int track) const;
    juce::Rectangle<int> headerButton3Bounds (int track) const;
    juce::Rectangle<int> groupToggleBounds (int track) const;
    juce::String markerLabel (const struct Marker& marker) const;

    // ---- Hit testing -------------------------------------------------------------------------
    enum HoverZone
    {
        zoneNone = 0,
        clipBody = 1,
        clipStart = 2,
        clipEnd = 3,
        fadeHandle = 4,
        gainHandle = 5,
        automationPoint = 6,
        automationCurve = 7,
        tensionHandle = 8,
        clipMenuBox = 9
    };

    struct HoverTarget
    {
        int clip = -1;
        int track = -1;
        HoverZone zone = zoneNone;
        bool inHeader = false;
        bool onMuteButton = false, onGroupToggle = false, onArmButton = false, onInputButton = false;
        int edgeTrack = -1;

        bool operator== (const HoverTarget&) const = default;
    };

    enum DragMode
    {
        dragNone = 0,
        dragMove = 1,
        dragResizeEnd = 2,
        dragResizeStart = 3,
        dragSlide = 4,
        dragErase = 5,
        dragSeek = 6,
        dragTimeSelect = 7,
        dragLasso = 8,
        dragFadeIn = 9,
        dragFadeOut = 10,
        dragPaint = 11,
        dragMute = 12,
        dragKnife = 13,
        dragZoomBox = 14,
        dragListen = 15,
        dragPan = 16,
        dragMoveSelectionClips = 17,
        dragMoveSelection = 18,
        dragAutomationPoint = 19,
        dragAutomationSegment = 20,
        dragTrackResize = 21,
        dragPreview = 22,
        dragZoomGrip = 23,
        dragVerticalZoom = 24,
        dragHorizontalZoom = 25,
        dragPerformance = 26,
        dragClipGain = 27
    };

    int clipAt (int x, int y, bool& atEnd, bool& atStart) const;
    int fadeHandleAt (int clip, juce::Point<int> p) const;
    juce::Rectangle<float> automationArea (const Clip& clip) const;
    bool canEditAutomation (int clip) const;
    int automationPointAt (int clip, juce::Point<int> p) const;
    bool isOnAutomationCurve (int clip, juce::Point<int> p) const;
    juce::Point<float> tensionHandlePos (int clip, int segment) const;
    int tensionHandleAt (int clip, juce::Point<int> p) const;
    int markerAt (int x, int y) const;
    HoverTarget hoverTargetAt (juce::Point<int> p) const;
    int getDragMode() const noexcept { return dragMode; }
    EditTool currentTool() const noexcept { return toolStrip.getTool(); }

    // ---- Clip gestures ---------------------------------------------------------------------
    void beginClipDrag (int mode);
    void sortClips (std::vector<int> moved);
    Clip newClipAt (int track, std::int64_t tick) const;
    /** The source new clips come from: 0 the current pattern, 1 an audio channel, 2 an automation. */
    void setPlacement (int kind, int index);
    bool isRippleMode() const noexcept { return rippleMode; }
    void setRippleMode (bool on);
    bool isStretchMode() const noexcept { return stretchMode; }
    void setStretchMode (bool on);

    // ---- Arrangements and pattern blocks ---------------------------------------------------------
    void refreshArrangementBox();
    void arrangementChosen();
    void renameArrangement();
    void togglePatternBlocks();
    void turnBlocksIntoClips();
    juce::ComboBox& getArrangementBox() noexcept { return arrangementBox; }

    // ---- Track menu ------------------------------------------------------------------------------
    /** The tracks a track-menu command acts on: the selected tracks when the clicked one is among
        two or more of them, else the clicked track alone. */
    std::vector<int> tracksForMenu (int track) const;
    juce::PopupMenu buildTrackMenu (int track);
    void showTrackMenu (int track);
    void renameTrack (int track);
    void setTrackNameAndColour (int track, const juce::String& name, unsigned colour);
    /** Asks whether to resize too, then locks or unlocks every shown track. */
    void lockAllTracks (bool lock);
    void lockAllTracksNow (bool lock, bool resize);
    void resetEmptyTracksAsked();
    /** Asks what to take along, then clones the tracks below themselves. */
    void cloneTracksWithDialog (std::vector<int> tracks);
    void cloneTracksNow (const std::vector<int>& tracks, const CloneTrackOptions& options);

    // ---- Automation clip points ------------------------------------------------------------------
    /** Left press with the pencil or brush on an automation clip: point drag, bend or a new point. */
    bool pressAutomationLeft (const juce::MouseEvent& e, int clip);
    /** Right press on an automation clip: point menu, straight segment or a new point. */
    bool pressAutomationRight (const juce::MouseEvent& e, int clip);
    juce::PopupMenu buildAutomationPointMenu (int clip, int point);
    void showAutomationPointMenu (int clip, int point);

    // ---- Clip gain menu ------------------------------------------------------------------------
    /** The gain menu of an audio clip; it acts on the selected audio clips when the clip is selected. */
    juce::PopupMenu buildGainMenu (int clip);
    void showGainMenu (int clip);
    /** Sets the gain of the listed clips in decibels (below -96.1 the quietest gain, never 0). */
    void setClipGainsDb (const std::vector<int>& clips, double db);

    // ---- Knife, wheel, pinch and drops ---------------------------------------------------------------
    /** Cuts the clips crossed by the line from a to b (a click cuts the clip under it). */
    void cutWithKnife (juce::Point<int> a, juce::Point<int> b, bool snap);
    /** Plays a clip from x while the button is held; stopPreview puts transport and pattern back. */
    void startPreview (int clip, int x);
    void stopPreview();
    void zoomHorizontallyAt (int x, double factor);
    void smoothScrollBy (double ticks, double pixels, bool immediate);
    /** Moves the selected clips one grid step; a burst of steps is one undo step. */
    void nudgeSelection (int direction);
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scale) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // ---- Actions and the commands behind them ---------------------------------------------------
    /** Zooms keeping the tick at the middle of the lanes in place. */
    void zoomByFactor (double factor);
    /** Shows a number of bars from the bar where the view starts. */
    void zoomToBars (int bars);
    /** Shows the selected clips, else the time selection, else the whole song. */
    void zoomToSelection();
    void centrePlayhead();
    /** Shows the performance area, from 0 to the Start marker. */
    void zoomPerformance();
    /** Mutes or unmutes the selected clips (all when none is) that start in the time selection. */
    void muteClipsInTimeSelection (bool muted);
    /** Moves clip starts towards the grid: 1 onto it, 0.5 half way. */
    void quantizeClips (double strength);
    void togglePerformanceMode();
    void collapseAllGroups (bool collapse);
    /** Sets the time selection around the selected clips (or the view); again clears it. */
    void selectTimeAroundSelection();
    /** Moves the time selection by its own length, seeking to its start. */
    void moveTimeSelection (int direction);
    /** Merges the selected pattern clips (all when none is selected) into one new pattern. */
    void mergePatternClipsByKey();

    // ---- Clip menu and clip operations ------------------------------------------------------------
    /** The menu of a clip clicked at component x; it acts on the selection when the clip is in it. */
    juce::PopupMenu buildClipMenu (int clip, int x);
    /** The clip's menu as if clicked at its horizontal centre. */
    juce::PopupMenu clipMenuFor (int clip);
    void showClipMenu (int clip);
    /** Sets each listed audio clip's gain so the loudest sample it plays reaches full scale. */
    void normalizeClips (const std::vector<int>& clips);
    void reverseSelectedAudioClips();
    void pitchSelectedAudioClips (int semitones);
    /** Gives the selected clips their own sources, asking first for many clips. */
    void makeSelectionUnique();
    void makeClipsUniqueNow (const std::vector<int>& clips);
    /** Where a clip lay when a question about it was asked; the answer acts only on clips still there. */
    struct ClipPlace
    {
        int clip = -1, track = 0;
        std::int64_t start = 0;
    };
    /** Asks, one channel after the other, whether moved audio clips get their own channel routed to their audio track. */
    void askToMakeClipsUnique (std::vector<int> clips, std::vector<int> channels);
    /** Gives the clips still at their places that play the channel a channel of their own, routed to their track. */
    void routeClipsOfChannelUnique (const std::vector<ClipPlace>& places, int channel);
    /** Stretches the clip's sample to a number of beats (0 = none); its clips keep their audio. */
    void stretchAudioChannel (int clip, double beats, bool keepPitch);
    /** Plays the clip's sample backwards for every clip of its channel. */
    void reverseAudioChannel (int clip);
    /** Opens a pattern clip's pattern in the editor that suits it; alternate picks the other one. */
    void openClipSource (int clip, bool alternate);
    /** The length of a channel's whole sample in ticks; 0 when it does not load. */
    std::int64_t sampleLengthTicks (const ChannelDef& channel, double speed) const;

    // ---- Ruler menu and markers ------------------------------------------------------------------
    juce::PopupMenu buildRulerMenu (int x);
    void showRulerMenu (int x);
    void editMarkerName (std::int64_t tick, int index);
    void addMarkerByKey();
    void addAutoMarker();
    void placeLoopMarker();
    /** Asks for a time signature and places it at the time selection or the playhead. */
    void addSignatureChangeByKey();

    // ---- Clipboard, delete and time commands ---------------------------------------------------
    void deleteSelection();
    void rippleDeleteSelection();
    void copySelection();
    /** Pastes the clip clipboard moved to start at `at`; -1 = at the playhead, else their own times. */
    void pasteClips (std::int64_t at);
    void duplicateSelection();
    void insertTimeSelection();
    void deleteTimeSelection();

    // ---- Header, ruler and view gestures --------------------------------------------------------
    void seekTo (int x, bool snap);
    std::int64_t snapTickNearest (double tick) const;
    void zoomOutAt (int x);
    void zoomInAt (int x);
    void zoomToTicks (double a, double b);
    void editTrack (int track, std::function<void (PlaylistTrack&)> fn);

    // ---- Hints, status texts and cursor ---------------------------------------------------------
    void showDragStatus();
    juce::String positionText (std::int64_t tick) const;
    juce::String trackName (int track) const;
    void updateMouseCursor (juce::ModifierKeys mods);

    // ---- Painting -------------------------------------------------------------------------
    /** Rectangles of narrow clips collected during one paint, filled one colour at a time. */
    struct SmallClips
    {
        std::map<juce::uint32, juce::RectangleList<float>> fills, notes, edges;
        std::map<juce::uint32, juce::Path> waveforms;
        int count = 0;
    };
    void addSmallClip (SmallClips& batch, float scale, const Clip& clip, juce::Rectangle<float> r, bool currentPattern) const;
    void drawSmallClips (juce::Graphics& g, const SmallClips& batch) const;
    juce::Rectangle<float> paintClipBody (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour,
                                          const juce::String& label, int kind) const;
    void paintClipFrame (juce::Graphics& g, juce::Rectangle<float> r, bool selected, bool currentPattern) const;
    void paintPatternClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r) const;
    void paintAudioClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r) const;
    void paintAutomationClip (juce::Graphics& g, const Clip& clip, juce::Rectangle<float> r) const;
    void paintFade (juce::Graphics& g, juce::Rectangle<float> q, float xFrom, float xTo, bool fadeIn, bool automatic,
                    juce::Colour shade, juce::Colour curve) const;
    void paintOverview (juce::Graphics& g, juce::Rectangle<float> area, double total) const;

    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    ui::Hint getHint (juce::Point<int> position) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void scrollBarMoved (juce::ScrollBar*, double start) override;

private:
    const Song& song() const;
    void addAudioClipItems (juce::PopupMenu& menu, int clip, const std::vector<int>& targets);
    void beginPointDrag (int clip, int point);
    void dragAutomationPointStep (const juce::MouseEvent& e);
    void dragAutomationSegmentStep (const juce::MouseEvent& e);
    /** A menu item's action: runs later on this view, nothing once the view is gone. */
    std::function<void()> menuAction (std::function<void (PlaylistComponent&)> action);
    /** A menu item's action that is one edit with undo. */
    std::function<void()> menuEdit (std::function<void (Song&)> edit);
    juce::Colour clipColour (const Clip& clip) const;
    void paintLanes (juce::Graphics& g);
    void paintRuler (juce::Graphics& g);
    void paintHeaders (juce::Graphics& g);
    void paintFrames (juce::Graphics& g);
    void updateHover (juce::Point<int> p);
    void pressInLanes (const juce::MouseEvent& e);
    void pressOnClipWithPencil (const juce::MouseEvent& e, int k, bool atEnd, bool atStart);
    void startCopyDrag (const juce::MouseEvent& e, int k);
    void startNewClip (const juce::MouseEvent& e);
    void startSelectionBox (const juce::MouseEvent& e, int k);
    void pressRightButton (const juce::MouseEvent& e, int k);
    void startMute (int k, bool fromEmptySpace);
    void crossForMute (int k);
    void dragMoveStep (const juce::MouseEvent& e);
    void dragResizeStep (const juce::MouseEvent& e);
    void dragSlideStep (const juce::MouseEvent& e);
    void dragFadeStep (const juce::MouseEvent& e);
    void dragGainStep (const juce::MouseEvent& e);
    void dragEraseStep (const juce::MouseEvent& e);
    void dragMuteStep (const juce::MouseEvent& e);
    void dragPaintStep (const juce::MouseEvent& e);
    void dragLassoStep (const juce::MouseEvent& e);
    void removeClip (int clip);
    void pressHeader (const juce::MouseEvent& e);
    void pressRuler (const juce::MouseEvent& e);
    void pressMiddle (const juce::MouseEvent& e);
    void toggleWholeSongZoom();
    void startZoomBox();
    void dragViewStep (const juce::MouseEvent& e);
    void releaseViewGesture (const juce::MouseEvent& e);
    void zoomAround (int x, double newPixelsPerTick);
    std::int64_t barStartNearView() const;
    std::int64_t snapAt (double tick, const juce::ModifierKeys& mods) const;
    std::int64_t nearestAt (double tick) const;

    AudioEngine& engine;

    double pixelsPerTick = 0.025;
    double viewStartTick = 0.0;
    int scrollY = 0;
    double trackZoom = 1.0;
    std::vector<int> trackTops;
    bool fitPending = false;
    int titleBarLeft = 0, titleBarRight = 0;
    int blocksLaneUserHeight = 0;
    bool blocksLaneShown = false;
    double lastPlayheadTick = -1.0;
    std::vector<int> selectedClips;
    std::int64_t selectionClipCount = 0;
    int selectedTrack = -1;
    std::vector<int> selectedTracks;
    int placeKind = 0, placeIndex = -1;
    int lastCurrentPattern = 0;
    int dragMode = dragNone;
    HoverTarget hover;
    bool gripHovered = false;
    bool perfClipProgress = true, perfTrackProgress = true;
    bool rippleMode = false;
    bool stretchMode = false;
    std::int64_t overviewHash = 0;
    juce::Rectangle<int> lassoRect;
    juce::Point<float> knifeFrom, knifeTo;
    int dragClip = -1;

    // Drag state (reset on release).
    int dragAnchor = -1;
    std::vector<int> draggedClips;
    std::vector<Clip> dragOriginals;
    std::int64_t grabOffset = 0;
    std::vector<Clip> stretchSnapshot, rippleSnapshot;
    std::vector<int> boxStartSelection;
    std::vector<int> muteCrossed;
    bool muteValueSet = false, muteValue = true;
    bool eraseFromEmpty = false, eraseDidDelete = false, eraseMoved = false;
    juce::uint32 lastRightPressMs = 0;
    juce::uint32 lastNudgeMs = 0;
    int pointClip = -1, pointIndex = -1;
    float tensionStart = 0.0f, tensionSign = -1.0f;
    double previewReturnTick = 0.0;
    int previewPattern = -1;
    bool previewWasSongMode = false;
    juce::uint32 rightPressMs = 0;
    juce::Point<int> lastRightPressPos;
    Clip paintTemplate;
    std::int64_t paintNextStart = 0;
    std::vector<double> gainStartDb;
    int gainStartY = 0;
    juce::Point<int> pressPos;
    // View gestures.
    int resizeTrack = -1;
    bool resizeAllTracks = false;
    int resizeStartHeight = 0;
    double zoomAtPress = 1.0;
    int vzoomAnchorTop = 0, vzoomAnchorHeight = 1, vzoomLastY = 0;
    double vzoomAccum = 0.0;
    double spanAtPress = 1.0, span = 1.0, zoomCentreTick = 0.0, zoomAccum = 0.0;
    juce::Point<int> zoomLastPos;
    double panStartTick = 0.0;
    int panStartY = 0;
    juce::Rectangle<int> zoomBox;
    double savedPixelsPerTick = 0.0, savedViewStartTick = 0.0;
    std::int64_t rulerPressTick = 0;
    bool rulerDoubleClick = false, rulerRightPress = false;
    std::vector<Clip> loopMoveSnapshot;
    std::int64_t loopStartAtPress = 0, loopEndAtPress = 0;
    juce::ModifierKeys pressMods;

    std::function<juce::String (const char*)> toolKeyText;

    juce::ComboBox arrangementBox { "arrangement" };
    ToolStrip toolStrip { true };
    juce::ComboBox snapBox { "playlistSnap" };
    IconButton followButton { "follow", 66 };
    IconButton stretchButton { "stretch", 69 };
    OverviewBar overview;
    juce::ScrollBar hScroll { false };
    juce::ScrollBar vScroll { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaylistComponent)
};

/** The list of patterns beside the playlist. */
class PatternPicker : public juce::Component
{
public:
    PatternPicker (AudioEngine& engine, PlaylistComponent& playlist);

    std::function<void()> onShowChannelDeck;
    std::function<void()> onPatternMenu;
    std::function<void()> onNewPattern;

    /** The selected pattern indices that exist in the song. */
    std::vector<int> selectedPatterns() const;

    static constexpr int rowHeight = 20;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    AudioEngine& engine;
    PlaylistComponent& playlist;
    std::vector<int> selection;
};
} // namespace kelv
