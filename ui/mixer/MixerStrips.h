#pragma once

#include "model/edit/MixerRouting.h"
#include "ui/mixer/MixerMetrics.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct EffectSlot;
struct Song;

/** Renders a list of mixer tracks to files, then reports the written files (the callback may be
    empty). Installed by the main window; not called while empty. */
inline std::function<void (std::vector<int> tracks, std::function<void (std::vector<juce::File>)> done)> mixerRenderHook;

/** The row of mixer strips, one per insert (the master first), grouped by dock, with an add
    slot after the middle group. Layout and hit testing are plain functions of the song, the
    layout and the size; every edit goes through the engine. */
class MixerStrips : public juce::Component,
                    public ui::HintSource,
                    public juce::DragAndDropTarget,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    enum Part
    {
        Nothing = 0,
        Pan = 1,
        Stereo = 2,
        Fader = 3,
        Meter = 4,
        Mute = 5,
        Solo = 6,
        Route = 7,
        Send = 8,
        Header = 9,
        Body = 10,
        AddInsert = 11,
        Arm = 12,
        InputMeter = 13
    };

    /** One channel of one insert's peak meter. */
    struct MeterState
    {
        float level = 0.0f;
        float peakHold = 0.0f;
        int holdTicks = 0;
        bool clipped = false;
    };

    struct Gap
    {
        int x = 0;
        int group = 0;
    };

    struct GroupValue
    {
        int insert = 0;
        float startValue = 0.0f;
    };

    explicit MixerStrips (AudioEngine& engine);
    ~MixerStrips() override;

    std::function<void (int insert)> onSelectInsert;
    std::function<void (int insert, const EffectSlot&)> onEffectDropped;
    std::function<void (int insert, const ChannelDef&)> onChannelDropped;
    std::function<void()> onLayoutChanged;

    /** The strip layout these strips draw (also stored in `mixerLayout`). */
    int layout = mixerLayout;
    MixerMetrics layoutMetrics = metricsForLayout (mixerLayout);

    std::vector<int> stripX;
    std::vector<bool> hidden;
    std::set<int> forcedVisible;
    std::vector<Gap> dividers, separators;
    int groupStart[3] {}, groupEnd[3] {};
    int totalWidth = 0;
    int hoverPart = Nothing, hoverInsert = -1;
    int movingInsert = -1;
    bool moving = false;
    int rangeAnchor = -1;
    bool rangeAdds = true;
    std::vector<int> rangeSnapshot;
    std::vector<int> selection { 0 };
    std::vector<GroupValue> dragGroup;
    float dragStartValue = 0.0f;
    int current = 0;
    int stripHeight = 400;
    int dragPart = Nothing, dragInsert = -1;
    float dragValue = 0.0f;
    ui::ValueDrag valueDrag;
    std::vector<MeterState> meters;
    std::vector<float> inputLevels;
    int timerTicks = 0;

    // ---- Layout and hit testing ---------------------------------------------------------------
    void syncWithSong();
    void setStripHeight (int h);
    void setLayout (int newLayout);
    void selectInsert (int insert);
    void clearCachedState() {}
    const MixerMetrics& metrics() const noexcept { return layoutMetrics; }
    MixerRows rows() const noexcept { return mixerRows (metrics(), getHeight()); }
    int insertCount() const;
    /** Full width of an insert's strip (master or not). */
    int fullWidth (int insert) const noexcept;
    /** Drawn width: the full width less the gap. */
    int drawnWidth (int insert) const noexcept { return fullWidth (insert) - metrics().gap; }
    /** How far a pinned dock group is shifted to stay at the viewport's edge. */
    int dockShift (int group) const;
    int xOf (int insert) const;
    int insertAt (int x) const;
    Part partAt (int insert, juce::Point<int> p) const;
    juce::Rectangle<int> controlBounds (Part part, int insert) const;
    /** A region rectangle of a strip (empty where the layout has none). */
    juce::Rectangle<int> regionBounds (Part part, int insert) const;
    juce::Rectangle<int> faderBounds (int insert) const;
    juce::Rectangle<int> meterBounds (int insert) const;
    float liveVolume (int insert) const;
    float livePan (int insert) const;
    float liveSend (int from, int to) const;
    void setHover (Part part, int insert);

    // ---- Controls -----------------------------------------------------------------------------
    ui::ValueSpec specFor (Part part, int insert) const;
    double valueOf (Part part, int insert) const;
    void setValue (Part part, int insert, double value);
    void soloExclusive (int insert);
    void showValueTip (Part part, int insert, bool flash);
    void setSelection (std::vector<int> tracks, int focus);
    void extendRange (int track);
    /** Routes the selection to a target in one edit (hint when a side-chain has no listener). */
    void routeSelection (int target, mixerops::RouteKind kind);
    /** The route button's menu for a target: route, route only, side-chain, remove. */
    juce::PopupMenu makeSendMenu (int target);
    /** The send knob's value menu with its remove item. */
    juce::PopupMenu makeSendValueMenu (int target);
    /** Moves the selected inserts one place (-1 left, +1 right) in one undo step. */
    bool moveSelected (int direction);

    /** Routes the engine's selected channels to the focused track (or one per track from it). */
    void linkSelectedChannels (bool startingFromFocus);
    /** The channels routed to the focused track become the engine's channel selection. */
    void selectChannelsOfCurrent();
    /** The record-arm hint of a track: its record file and source, then the usage. */
    juce::String armHint (int track) const;

    // ---- Track menu ---------------------------------------------------------------------------
    /** The context menu of a track (empty for an invalid index). */
    juce::PopupMenu buildMenu (int track);
    void showTrackMenu (int track);
    /** Runs the enabled item of the focused track's menu whose text (before any tab) matches;
        false when there is none. */
    bool runMenuItem (const juce::String& text);
    /** The "Insert multiple" window for a position. */
    void askInsertMultiple (int track);
    /** Inserts n blank inserts at a position (clamped to 1..count) and focuses the first;
        false with a warning when more than fit. */
    bool insertMultiple (int track, int n);
    /** The add slot's menu: add one, add multiple, add from a state file. */
    juce::PopupMenu makeAddSlotMenu();
    /** Shows, selects and reveals a new insert made by a menu, a drop or a state. */
    void revealNewInsert (int insert);
    AudioEngine& getEngine() noexcept { return engine; }

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    // ---- Meters -------------------------------------------------------------------------------
    /** One meter update (every second timer tick): reads and resets the engine's peaks. */
    void updateMeters();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    /** Pinned dock groups follow the viewport's scroll. */
    void moved() override { repaint(); }
    ui::Hint getHint (juce::Point<int> position) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

private:
    AudioEngine& engine;
    // (volume, pan, stereo) per insert as last painted, and the publication they came from
    std::vector<std::array<float, 3>> controlCache;
    std::uint64_t cachedGeneration = 0;
    // inserts whose controls automation moves, from the playback snapshot of this serial
    std::vector<int> automatedInserts;
    std::int32_t automationSerial = -1;
public:
    /** The open or save chooser of the track menu's state items (one at a time). */
    std::unique_ptr<juce::FileChooser> stateChooser;

private:
    // the last dragged file asked about, and whether it is a mixer state
    juce::String lastDraggedFile;
    bool lastDraggedIsState = false;

    void layoutStrips();
    void rebuildControlCache();
    void refreshAutomatedControls();
    void paintStrip (juce::Graphics& g, const Song& song, int insert);
    void paintMeter (juce::Graphics& g, int insert);
    void paintFader (juce::Graphics& g, const Song& song, int insert);
    void paintRouting (juce::Graphics& g, const Song& song, int insert);
    void paintWires (juce::Graphics& g, const Song& song);
    void repaintInsert (int insert);
};
} // namespace kelv
