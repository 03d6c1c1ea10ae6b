#include "ui/mixer/EffectsPanel.h"

#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "model/Song.h"
#include "model/edit/EffectSlotGrid.h"
#include "plugins/PluginWindows.h"
#include "ui/fxeditor/SlotEditorWindow.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
EffectsPanel::EffectsPanel (AudioEngine& e) : engine (e)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    engine.addChangeListener (this);
    startTimer (30);
}

EffectsPanel::~EffectsPanel()
{
    // the windows hold the engine and live plugins: they go with the mixer, before the engine
    closeAllSlotEditors (engine);
    closeAllEffectPluginWindows();
    stopTimer();
    engine.removeChangeListener (this);
}

const std::vector<EffectSlot>* EffectsPanel::selectedEffects() const
{
    const auto& mixer = engine.getSong().mixer;
    if (insertIndex < 0 || insertIndex >= (int) mixer.size())
        return nullptr;
    return &mixer[(size_t) insertIndex].effects;
}

const EffectSlot* EffectsPanel::selectedSlotRecord() const
{
    const auto* effects = selectedEffects();
    if (effects == nullptr || selectedSlot < 0 || selectedSlot >= (int) effects->size())
        return nullptr;
    return &(*effects)[(size_t) selectedSlot];
}

int EffectsPanel::selectedKind() const
{
    const auto* slot = selectedSlotRecord();
    return slot == nullptr ? -1 : (int) slot->kind;
}

bool EffectsPanel::isGateSelected() const { return selectedKind() == (int) EffectKind::volumeGate; }
bool EffectsPanel::isVocoderSelected() const { return selectedKind() == (int) EffectKind::vocoder; }
bool EffectsPanel::isTuneSelected() const { return selectedKind() == (int) EffectKind::kelvTune; }

int EffectsPanel::slotAtRow (int row) const
{
    const auto* effects = selectedEffects();
    return effects == nullptr ? -1 : slotIndexAtRow (*effects, row);
}

int EffectsPanel::rowOfSlot (int slot) const
{
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return -1;
    return effectSlotRows (*effects)[(size_t) slot];
}

void EffectsPanel::setInsert (int insert)
{
    insertIndex = insert;
    const auto* effects = selectedEffects();
    selectedSlot = insert >= 0 && effects != nullptr && ! effects->empty() ? 0 : -1;
    updateLayout();
    repaint();
}

void EffectsPanel::setViewport (int width, int height, int scrollbar)
{
    viewportWidth = width;
    viewportHeight = height;
    scrollbarWidth = scrollbar;
    updateLayout();
}

int EffectsPanel::eqSectionHeight (bool folded) const
{
    if (engine.getSong().cleanMixer)
        return 38;
    return folded ? 54 : 194;
}

juce::Rectangle<int> EffectsPanel::arrowBounds (int row) const
{
    const int w = getWidth();
    return { 8, 60 + 24 * row, w >= 34 ? 18 : w - 16, 21 };
}

juce::Rectangle<int> EffectsPanel::mixKnobBounds (int row) const
{
    const int b = std::max (getWidth(), 36);
    const int m = std::min (b - 36, 24);
    return { b - m - 28, 60 + 24 * row, m, 21 };
}

juce::Rectangle<int> EffectsPanel::ledBounds (int row) const
{
    const int m = std::min (getWidth(), 36);
    return { getWidth() - m + 8, 60 + 24 * row, m - 16, 21 };
}

int EffectsPanel::visibleParamCount (int slot) const
{
    const auto* effects = selectedEffects();
    if (effects == nullptr || slot < 0 || slot >= (int) effects->size())
        return 0;
    const auto& s = (*effects)[(size_t) slot];
    int count = (int) describeNativeEffect ((EffectKind) s.kind).params.size();
    if (s.kind == (int) EffectKind::kelvTune)
        count = std::min (count, 13);
    if (s.kind == (int) EffectKind::rhythmGain)
        count = std::min (count, 2 + 3 * (int) std::lround (12.0f * s.params[1]));
    return count;
}

juce::Rectangle<int> EffectsPanel::paramCellBounds (int i, int available) const
{
    const auto* slot = selectedSlotRecord();
    const bool gate = slot != nullptr && slot->kind == (int) EffectKind::volumeGate;
    int columns = 3, pitch = 86;
    if (slot != nullptr && ! gate)
    {
        const int count = visibleParamCount (selectedSlot);
        if (count >= 10)
        {
            columns = 4;
            pitch = std::clamp ((available - 344) / std::max (1, (count + 3) / 4), 64, 86);
        }
    }
    const int cw = (getWidth() - 16) / columns;
    int y0 = 340;
    if (gate)
    {
        if (i < 32)
            return {};
        i -= 32;
        y0 = 452;
    }
    else if (slot != nullptr && slot->kind == (int) EffectKind::vocoder)
        y0 = 432;
    else if (slot != nullptr && slot->kind == (int) EffectKind::kelvTune)
        y0 = 416;
    return { 8 + cw * (i % columns), y0 + pitch * (i / columns), cw, pitch - 4 };
}

int EffectsPanel::paramAt (juce::Point<int> p) const
{
    const auto* slot = selectedSlotRecord();
    if (slot == nullptr || slot->kind == (int) EffectKind::peq || slot->kind == (int) EffectKind::facetEq)
        return -1;
    const bool gate = slot->kind == (int) EffectKind::volumeGate;
    const int count = gate ? 35 : visibleParamCount (selectedSlot);
    for (int i = gate ? 32 : 0; i < count; ++i)
        if (paramCellBounds (i).contains (p))
            return i;
    return -1;
}

int EffectsPanel::contentHeight() const
{
    const auto* slot = selectedSlotRecord();
    if (slot == nullptr)
        return 364;
    if (slot->kind == (int) EffectKind::plugin || slot->isSingleBranchParallel())
        return 434;
    if (slot->kind == (int) EffectKind::peq || slot->kind == (int) EffectKind::facetEq)
        return 490;
    if (slot->kind == (int) EffectKind::parallel)
    {
        const int b = 340 + 22 * (int) slot->branches.size();
        return b >= 373 ? b - 8 : 364;
    }
    const int count = slot->kind == (int) EffectKind::volumeGate ? 35 : visibleParamCount (selectedSlot);
    if (count <= 0)
        return 364;
    int height = 364;
    for (int i = 0; i < count; ++i)
    {
        const auto cell = paramCellBounds (i, 0);
        if (cell.isEmpty())
            continue;
        const int h = cell.getHeight();
        height = std::max (height, cell.getY() + (h < 60 ? 62 : (h < 74 ? h + 2 : 76)));
    }
    return height;
}

void EffectsPanel::updateLayout()
{
    if (viewportWidth < 1 || viewportHeight < 1)
        return;
    const bool clean = engine.getSong().cleanMixer;
    const int content = contentHeight();
    bool folded = eqFoldMode == 2;
    if (eqFoldMode == 0)
        folded = viewportHeight < content + (clean ? 38 : 194) + 6;
    const int needed = content + eqSectionHeight (folded) + 6;
    const int width = viewportHeight < needed ? viewportWidth - scrollbarWidth : viewportWidth;
    const int height = std::max (needed, viewportHeight);
    const bool foldChanged = folded != eqFolded;
    eqFolded = folded;
    if (width != getWidth() || height != getHeight())
        setSize (width, height);
    else if (foldChanged)
        repaint();
}

void EffectsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& mixer = engine.getSong().mixer;
    if (insertIndex < 0 || insertIndex >= (int) mixer.size())
        insertIndex = 0;
    const auto* effects = selectedEffects();
    const int count = effects == nullptr ? 0 : (int) effects->size();
    if (selectedSlot >= count)
        selectedSlot = count - 1;
    updateLayout();
    repaint();
}

void EffectsPanel::timerCallback()
{
    const auto& mixer = engine.getSong().mixer;
    const bool valid = insertIndex >= 0 && insertIndex < (int) mixer.size();
    float peakLeft = 0.0f, peakRight = 0.0f;
    if (valid && insertIndex <= 500 && mixer[(size_t) insertIndex].inputChannel >= 0)
    {
        // the strips take the pending peaks; the panel reads the copy they leave
        peakLeft = engine.shownInputPeak (insertIndex, 0);
        peakRight = engine.shownInputPeak (insertIndex, 1);
    }
    auto decay = [] (float old, float peak) {
        const float v = std::max (0.8f * old, peak);
        return v < 0.0001f ? 0.0f : v;
    };
    const float left = decay (meterLeft, peakLeft), right = decay (meterRight, peakRight);
    const bool moved = std::abs (left - meterLeft) > 0.0001f || std::abs (right - meterRight) > 0.0001f;
    meterLeft = left;
    meterRight = right;
    if (moved && isShowing())
        repaint (inputBoxBounds());
    if (valid && isShowing())
    {
        const int kind = selectedKind();
        if (selectedSlot != lastSlot || kind != lastKind)
        {
            lastSlot = selectedSlot;
            lastKind = kind;
            updateLayout();
        }
    }
}
} // namespace kelv
