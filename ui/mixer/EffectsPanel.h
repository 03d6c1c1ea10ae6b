#pragma once

#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct EffectSlot;

/** How the EQ section folds, shared by every panel and not stored: 0 by itself when the panel
    is short, 1 never, 2 always. */
inline int eqFoldMode = 0;

/** The focused insert's column at the right of the mixer: title, input, the ten effect slot
    rows, the selected slot's own area and the bottom EQ and output section. Reads the song on
    every use; edits only through the engine. */
class EffectsPanel : public juce::Component,
                     public ui::HintSource,
                     public juce::ChangeListener,
                     public juce::Timer
{
public:
    static constexpr int rowCount = 10;

    explicit EffectsPanel (AudioEngine& engine);
    ~EffectsPanel() override;

    std::function<void (int insert, const ChannelDef&)> onGeneratorDrop;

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

    void paint (juce::Graphics&) override;
    ui::Hint getHint (juce::Point<int> position) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

private:
    AudioEngine& engine;

    int selectedKind() const;
};
} // namespace kelv
