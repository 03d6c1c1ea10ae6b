#pragma once

#include "fx/blocks/VocoderBank.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct EffectSlot;

namespace effectspanel
{
/** A 0..1 control position of the insert EQ as the stored value (dB, Hz or width) and back;
    part 0 is a band's gain, 1 its frequency, 2 its width. */
float eqStoredValue (int part, double position);
double eqPosition (int part, float stored);
/** The text of an EQ control at a 0..1 position. */
juce::String eqValueText (int part, double position);
/** The summed response of the insert EQ in dB (clamped to +-18) at every second pixel of a plot
    gw pixels wide spanning 20 Hz..20 kHz; bands at 0 dB add nothing. */
std::vector<float> eqResponse (const std::array<float, 9>& eq, double sampleRate, int gw);
} // namespace effectspanel

/** A vocoder slot's band settings: its stored band state (or the defaults) with its parameters laid
    over it. */
VocoderBandState vocoderBands (const EffectSlot& slot);

/** How the EQ section folds, shared by every panel and not stored: 0 by itself when the panel
    is short, 1 never, 2 always. */
inline int eqFoldMode = 0;

/** The focused insert's column at the right of the mixer: title, input, the ten effect slot
    rows, the selected slot's own area and the bottom EQ and output section. Reads the song on
    every use; edits only through the engine. */
class EffectsPanel : public juce::Component,
                     public ui::HintSource,
                     public juce::DragAndDropTarget,
                     public juce::FileDragAndDropTarget,
                     public juce::ChangeListener,
                     public juce::Timer
{
public:
    static constexpr int rowCount = 10;

    explicit EffectsPanel (AudioEngine& engine);
    ~EffectsPanel() override;

    std::function<void (int insert, const ChannelDef&)> onGeneratorDrop;
    /** The strips' record-arm hint of an insert (set by the mixer view). */
    std::function<juce::String (int insert)> armHint;

    int insertIndex = 0;
    int selectedSlot = -1;
    bool eqFolded = false;
    float meterLeft = 0.0f, meterRight = 0.0f;
    int viewportWidth = 0, viewportHeight = 0, scrollbarWidth = 0;
    int topHover = 0, hoverRow = -1, hoverPart = -1;
    bool ledHover = false, arrowHover = false;
    int eqHover = 0;
    bool outputHover = false;
    int dragSlot = -1, dropRow = -1, dragTarget = -1;
    int lastSlot = -2, lastKind = -2;
    float dragStartValue = 0.0f;
    ui::ValueDrag valueDrag;
    double wheelRemainder = 0.0;
    int wheelSlot = -1;
    juce::uint32 wheelTime = 0;
    /** The B settings of the A/B compare, by (insert, effects index); neither saved nor undone. */
    std::map<std::pair<int, int>, EffectSlot> abStore;
    std::unique_ptr<juce::FileChooser> sampleChooser;

    /** Control codes: parameters 0..191, the mix knob, the gate steps, the band levels, the insert
        EQ's sliders and knobs (eqCode) and its graph handles. */
    static constexpr int noControl = -1, mixControl = -2, gateStepsControl = -3, bandLevelsControl = -4;
    static constexpr int eqCode (int band, int part) { return -100 - 3 * band - part; }
    static constexpr bool isEqCode (int code) { return code <= -100 && code >= -108; }

    void setInsert (int insert);
    void setViewport (int width, int height, int scrollbar);
    void updateLayout();
    int contentHeight() const;
    /** Height of the bottom EQ and output section: 38 clean mixer, 54 folded, 194 unfolded. */
    int eqSectionHeight (bool folded) const;
    const std::vector<EffectSlot>* selectedEffects() const;
    const EffectSlot* selectedSlotRecord() const;
    int slotAtRow (int row) const;
    int rowOfSlot (int slot) const;

    juce::Rectangle<int> titleBounds() const { return { 10, 4, getWidth() - 70, 22 }; }
    juce::Rectangle<int> armButtonBounds() const { return { 8, 32, 24, 22 }; }
    juce::Rectangle<int> inputBoxBounds() const { return { 38, 32, getWidth() - 46, 22 }; }
    juce::Rectangle<int> allSwitchBounds() const { return { getWidth() - 58, 6, 48, 18 }; }
    juce::Rectangle<int> rowBounds (int row) const { return { 8, 60 + 24 * row, getWidth() - 16, 21 }; }
    juce::Rectangle<int> arrowBounds (int row) const;
    juce::Rectangle<int> mixKnobBounds (int row) const;
    juce::Rectangle<int> ledBounds (int row) const;
    juce::Rectangle<int> openButtonBounds() const { return { 20, 330, getWidth() - 40, 30 }; }
    int visibleParamCount (int slot) const;
    /** A parameter cell of the selected slot; available is the height above the bottom section
        (0 while measuring the content). */
    juce::Rectangle<int> paramCellBounds (int index, int available) const;
    juce::Rectangle<int> paramCellBounds (int index) const { return paramCellBounds (index, getHeight() - eqSectionHeight (eqFolded)); }
    int paramAt (juce::Point<int> p) const;
    bool isGateSelected() const;
    bool isVocoderSelected() const;
    bool isTuneSelected() const;

    // ---- Value controls ---------------------------------------------------------------------------
    ui::ValueSpec specFor (int code, int slot) const;
    double valueFor (int code, int slot) const;
    /** One undo step per call, even when the value does not change. */
    void setValue (int code, int slot, double value);
    void showValueFeedback (int code, int slot, bool flash);
    /** Where a control's value tip stands. */
    juce::Rectangle<int> controlAnchor (int code, int slot) const;

    // ---- Insert EQ section and output row ---------------------------------------------------------
    int eqTop() const { return getHeight() - eqSectionHeight (eqFolded); }
    bool eqShown() const;
    juce::Rectangle<int> eqHeaderBounds() const;
    juce::Rectangle<int> eqGraphBounds() const { return { 8, eqTop() + 20, getWidth() - 76, 84 }; }
    juce::Rectangle<int> eqSliderBounds (int band) const { return { getWidth() - 62 + 18 * band, eqTop() + 20, 16, 84 }; }
    /** Row 1 holds the frequency knob, row 2 the width knob. */
    juce::Rectangle<int> eqKnobBounds (int band, int row) const { return { getWidth() - 65 + 18 * band, eqTop() + 84 + 22 * row, 22, 22 }; }
    juce::Point<float> eqHandlePosition (int band) const;
    juce::Rectangle<int> outputRowBounds() const { return { 34, getHeight() - 32, getWidth() - 42, 22 }; }
    /** The EQ control under a point (an EQ code or a graph handle), 0 for none. */
    int eqHitTest (juce::Point<int> p) const;
    /** Sets a band's frequency and gain from a point of the graph in one undo step. */
    void setEqFromGraph (int band, juce::Point<int> p);
    juce::String outputText();
    void showOutputMenu();

    // ---- Gate steps, target notes and band levels --------------------------------------------------------------
    juce::Rectangle<int> gateStepsBounds() const { return { 10, 340, getWidth() - 20, 90 }; }
    juce::Rectangle<int> tuneKeysBounds() const { return { 10, 340, getWidth() - 20, 54 }; }
    juce::Rectangle<int> bandLevelsBounds() const { return { 10, 340, getWidth() - 20, 70 }; }
    /** Key n (0 = C .. 11 = B) of the target-note keyboard. */
    juce::Rectangle<float> tuneKeyBounds (int note) const;
    void setGateStep (juce::Point<int> p);
    void toggleTuneNote (juce::Point<int> p);
    juce::PopupMenu makeGatePatternMenu();
    void showGatePatterns();
    /** Draws one vocoder band's level (0..2, snapping to 1) from a point of the band area. */
    void setBandLevel (juce::Point<int> p);
    juce::PopupMenu makeBandLevelMenu();
    void showBandLevelMenu();
    /** The gate step values (0..1) of pattern k of the gate pattern menu at step s. */
    static float gatePattern (int k, int s);

    // ---- Gestures -------------------------------------------------------------------------------
    int rowAt (juce::Point<int> p) const;
    int mixKnobAt (juce::Point<int> p) const;
    int slotBodyAt (juce::Point<int> p) const;
    bool onLed (int row, juce::Point<int> p) const;
    bool onArrow (int row, juce::Point<int> p) const;
    bool onMixKnob (int row, juce::Point<int> p) const;
    juce::Rectangle<int> editorButtonBounds() const { return { getWidth() - 96, 311, 86, 20 }; }
    bool isValidInsert() const;
    void togglePluginWindows();

    // ---- Menus ----------------------------------------------------------------------------------
    /** Adds a slot on a row (or at the end when the row was taken meanwhile); its index or -1. */
    int addSlot (const EffectSlot& slot, int row);
    juce::PopupMenu makeAddMenu (int row);
    juce::PopupMenu makeSlotMenu (int slot);
    void showAddMenu (int row);
    void showSlotMenu (int slot);
    bool hasStoredB (int slot) const;

    // ---- Windows, drops and deletion ------------------------------------------------------------
    void openSlotEditor (int slot);
    void openPluginWindow (int slot);
    void toggleSlotWindow (int slot);
    bool dropEffect (const EffectSlot& slot, juce::Point<int> point);
    bool dropPreset (const juce::File& file, juce::Point<int> point);
    void deleteSlot (int slot);

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    ui::Hint getHint (juce::Point<int> position) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

private:
    AudioEngine& engine;

    int selectedKind() const;
    void paintEq (juce::Graphics& g);
    void paintGateSteps (juce::Graphics& g, const EffectSlot& slot);
    void paintTuneKeys (juce::Graphics& g, const EffectSlot& slot);
    void paintBandLevels (juce::Graphics& g, const EffectSlot& slot);
    void drawOpenButton (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& label, int icon);
};
} // namespace kelv
