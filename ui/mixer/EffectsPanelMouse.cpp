// Presses, drags, wheel, hover and hints of the effects panel; every change goes through the engine.
#include "ui/mixer/EffectsPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "model/Song.h"
#include "model/edit/EffectSlotGrid.h"
#include "ui/hints/HintBar.h"
#include "ui/mixer/MixerInput.h"
#include "ui/widgets/ValueTip.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
int EffectsPanel::rowAt (juce::Point<int> p) const
{
    if (p.x < 8 || p.x >= getWidth() - 8 || p.y < 60)
        return -1;
    const int r = (p.y - 60) / 24;
    return r < rowCount && p.y < 81 + 24 * r ? r : -1;
}

bool EffectsPanel::onArrow (int row, juce::Point<int> p) const
{
    return row >= 0 && p.x >= 8 && p.x < std::min (26, getWidth() - 8);
}

bool EffectsPanel::onMixKnob (int row, juce::Point<int> p) const
{
    const int b = std::max (getWidth(), 36);
    return row >= 0 && p.x >= b - 28 - std::min (b - 36, 24) && p.x < b - 28;
}

bool EffectsPanel::onLed (int row, juce::Point<int> p) const
{
    const int w = getWidth();
    return row >= 0 && p.x >= w - std::min (w, 36) + 8 && p.x < w - 8;
}

int EffectsPanel::mixKnobAt (juce::Point<int> p) const
{
    const int r = rowAt (p);
    return r >= 0 && onMixKnob (r, p) ? slotAtRow (r) : -1;
}

int EffectsPanel::slotBodyAt (juce::Point<int> p) const
{
    const int r = rowAt (p);
    if (r < 0 || onArrow (r, p) || onMixKnob (r, p) || onLed (r, p))
        return -1;
    return slotAtRow (r);
}

void EffectsPanel::mouseDown (const juce::MouseEvent& e)
{
    if (! isValidInsert())
        return;
    const auto p = e.getPosition();
    const bool right = e.mods.isPopupMenu();
    const int insert = insertIndex;

    if (eqShown() && e.mods.isLeftButtonDown() && eqHeaderBounds().contains (p))
    {
        eqFoldMode = 2 - (eqFolded ? 1 : 0);
        updateLayout();
        repaint();
        return;
    }
    if (outputRowBounds().contains (p))
    {
        showOutputMenu();
        return;
    }
    if (const int code = eqHitTest (p); code != 0)
    {
        if (code <= -200)
        {
            dragTarget = code;
            setEqFromGraph (-200 - code, p);
        }
        else if (right)
            ui::showValueMenu (*this, &engine, specFor (code, -1), valueFor (code, -1), [this, code] (double v) { setValue (code, -1, v); });
        else if (ui::isResetClick (e))
            setValue (code, -1, specFor (code, -1).defaultValue);
        else
        {
            dragTarget = code;
            valueDrag.begin (e, valueFor (code, -1));
            showValueFeedback (code, -1, false);
        }
        return;
    }
    if (insert > 0 && armButtonBounds().contains (p))
    {
        if (right)
            mixerinput::chooseRecordTo (engine, insert);
        else
            armInsertToggle (engine, insert);
        repaint();
        return;
    }
    if (p.x >= 38 && p.x < getWidth() - 8 && p.y >= 32 && p.y < 54)
    {
        mixerinput::showMenu (engine, insert, this, {});
        return;
    }
    const auto& effects = engine.getSong().mixer[(size_t) insert].effects;
    if (! effects.empty() && allSwitchBounds().contains (p))
    {
        if (right)
            togglePluginWindows();
        else
            engine.edit ([insert] (Song& s) { s.setInsertEffectsOn (insert, ! s.anyInsertEffectOn (insert)); }, true);
        return;
    }
    if (const int r = rowAt (p); r >= 0)
    {
        const int slot = slotAtRow (r);
        if (slot < 0)
        {
            showAddMenu (r);
            return;
        }
        selectedSlot = slot;
        repaint();
        if (onArrow (r, p))
        {
            showSlotMenu (slot);
            return;
        }
        if (onMixKnob (r, p))
        {
            if (right)
                ui::showValueMenu (*this, &engine, specFor (mixControl, slot), valueFor (mixControl, slot),
                                   [this, slot] (double v) { setValue (mixControl, slot, v); });
            else if (ui::isResetClick (e))
            {
                setValue (mixControl, slot, 1.0);
                showValueFeedback (mixControl, slot, true);
            }
            else
            {
                dragTarget = mixControl;
                dragStartValue = effects[(size_t) slot].mix;
                valueDrag.begin (e, dragStartValue);
                showValueFeedback (mixControl, slot, false);
            }
            return;
        }
        if (right || (e.mods.isShiftDown() && ! onLed (r, p)))
        {
            showSlotMenu (slot);
            return;
        }
        if (! onLed (r, p))
        {
            dragSlot = slot;
            return;
        }
        engine.edit ([insert, slot] (Song& s) {
            if (insert < (int) s.mixer.size() && slot < (int) s.mixer[(size_t) insert].effects.size())
                s.mixer[(size_t) insert].effects[(size_t) slot].on = ! s.mixer[(size_t) insert].effects[(size_t) slot].on;
        }, true);
        return;
    }

    const auto* slot = selectedSlotRecord();
    if (slot == nullptr)
        return;
    const auto kind = (EffectKind) slot->kind;
    const bool inOpen = p.x >= 20 && p.x < getWidth() - 20 && p.y >= 330 && p.y < 360;
    const bool inEqDisplay = p.x >= 20 && p.x < getWidth() - 20 && p.y >= 330 && p.y < 500;
    if ((kind == EffectKind::plugin && inOpen) || ((kind == EffectKind::peq || kind == EffectKind::facetEq) && inEqDisplay)
        || (slot->isSingleBranchParallel() && inOpen))
    {
        openSlotEditor (selectedSlot);
        return;
    }
    if (kind != EffectKind::volumeGate && kind != EffectKind::vocoder && kind != EffectKind::plugin && kind != EffectKind::parallel
        && editorButtonBounds().contains (p))
    {
        openSlotEditor (selectedSlot);
        return;
    }
    if (kind == EffectKind::vocoder && bandLevelsBounds().contains (p))
    {
        if (right)
            showBandLevelMenu();
        else
        {
            dragTarget = bandLevelsControl;
            setBandLevel (p);
        }
        return;
    }
    if (kind == EffectKind::kelvTune && tuneKeysBounds().contains (p))
    {
        toggleTuneNote (p);
        return;
    }
    if (kind == EffectKind::volumeGate && gateStepsBounds().contains (p))
    {
        if (right)
            showGatePatterns();
        else
        {
            dragTarget = gateStepsControl;
            setGateStep (p);
        }
        return;
    }
    const int k = paramAt (p);
    dragTarget = k;
    if (k < 0)
        return;
    const int s = selectedSlot;
    if (right)
    {
        dragTarget = noControl;
        ui::showValueMenu (*this, &engine, specFor (k, s), valueFor (k, s), [this, k, s] (double v) { setValue (k, s, v); });
    }
    else if (ui::isResetClick (e))
    {
        dragTarget = noControl;
        setValue (k, s, specFor (k, s).defaultValue);
        showValueFeedback (k, s, true);
    }
    else
    {
        dragStartValue = slot->params[(size_t) k];
        valueDrag.begin (e, dragStartValue);
        showValueFeedback (k, s, false);
    }
}

void EffectsPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (dragSlot >= 0)
    {
        if (e.getDistanceFromDragStart() <= 4)
            return;
        const int row = std::clamp ((e.y - 60) / 24, 0, rowCount - 1);
        if (row != dropRow)
        {
            dropRow = row;
            setMouseCursor (juce::MouseCursor::DraggingHandCursor);
            repaint();
        }
        return;
    }
    if (dragTarget == gateStepsControl)
    {
        setGateStep (e.getPosition());
        return;
    }
    if (dragTarget == bandLevelsControl)
    {
        setBandLevel (e.getPosition());
        return;
    }
    if (dragTarget <= -200 && dragTarget >= -202)
    {
        setEqFromGraph (-200 - dragTarget, e.getPosition());
        return;
    }
    if (dragTarget == mixControl || dragTarget >= 0 || isEqCode (dragTarget))
    {
        const int slot = isEqCode (dragTarget) ? -1 : selectedSlot;
        const int code = dragTarget;
        setValue (code, slot, valueDrag.update (e, specFor (code, slot)));
        showValueFeedback (code, slot, false);
    }
}

void EffectsPanel::mouseUp (const juce::MouseEvent& e)
{
    if (dragSlot >= 0 && dropRow < 0 && ! e.mouseWasDraggedSinceMouseDown() && e.getNumberOfClicks() == 1)
    {
        const int slot = dragSlot;
        dragSlot = -1;
        toggleSlotWindow (slot);
    }
    if (dragSlot >= 0)
    {
        if (dropRow >= 0 && rowOfSlot (dragSlot) != dropRow)
        {
            bool moved = false;
            engine.editWithPluginStates ([insert = insertIndex, slot = dragSlot, row = dropRow, &moved] (Song& s) {
                moved = s.setSlotRow (insert, slot, row);
            });
            if (moved)
                selectedSlot = slotAtRow (dropRow);
        }
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    dragSlot = dropRow = -1;
    repaint();
    dragTarget = noControl;
    ui::hideValueTip();
    ui::clearTransientHint();
}

void EffectsPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isValidInsert())
        return;
    const auto p = e.getPosition();
    if (const int code = eqHitTest (p); code != 0)
    {
        if (code <= -200)
            setValue (eqCode (-200 - code, 0), -1, specFor (eqCode (0, 0), -1).defaultValue);
        else
            setValue (code, -1, specFor (code, -1).defaultValue);
        return;
    }
    const auto& effects = engine.getSong().mixer[(size_t) insertIndex].effects;
    const auto rows = effectSlotRows (effects);
    for (int slot = 0; slot < (int) effects.size(); ++slot)
    {
        const int r = rows[(size_t) slot];
        if (rowAt (p) != r)
            continue;
        if (onMixKnob (r, p))
        {
            engine.edit ([insert = insertIndex, slot] (Song& s) {
                if (insert < (int) s.mixer.size() && slot < (int) s.mixer[(size_t) insert].effects.size())
                    s.mixer[(size_t) insert].effects[(size_t) slot].mix = 1.0f;
            }, true);
            return;
        }
        if (! onArrow (r, p) && ! onLed (r, p))
        {
            // the release of this double click must not toggle the window again
            dragSlot = -1;
            openSlotEditor (slot);
            return;
        }
    }
    if (const int k = paramAt (p); k >= 0)
    {
        const auto* slot = selectedSlotRecord();
        const auto& params = describeNativeEffect ((EffectKind) slot->kind).params;
        if (k < (int) params.size())
            setValue (k, selectedSlot, params[(size_t) k].defaultValue);
    }
}

void EffectsPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (ui::recentlyScrolled() || ! isValidInsert())
    {
        ui::noteScroll();
        Component::mouseWheelMove (e, wheel);
        return;
    }
    const auto p = e.getPosition();
    auto turn = [&] (int code, int slot) {
        if (const auto v = ui::wheelValue (valueFor (code, slot), e, wheel, specFor (code, slot)))
        {
            setValue (code, slot, *v);
            showValueFeedback (code, slot, true);
        }
    };
    if (int code = eqHitTest (p); code != 0)
    {
        if (code <= -200)
            code = eqCode (-200 - code, 2);
        if (const auto v = ui::wheelValue (valueFor (code, -1), e, wheel, specFor (code, -1)))
        {
            setValue (code, -1, *v);
            showValueFeedback (code, -1, true);
        }
        return;
    }
    if (const int slot = mixKnobAt (p); slot >= 0)
        return turn (mixControl, slot);
    if (const int k = paramAt (p); k >= 0)
        return turn (k, selectedSlot);
    const int s = slotBodyAt (p);
    if (s < 0)
    {
        ui::noteScroll();
        Component::mouseWheelMove (e, wheel);
        return;
    }
    double delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    if (wheel.isReversed)
        delta = -delta;
    const auto now = juce::Time::getMillisecondCounter();
    if (s != wheelSlot || now - wheelTime > 400)
        wheelRemainder = 0.0;
    wheelSlot = s;
    wheelTime = now;
    if (delta == 0.0 || wheel.isInertial)
        return;
    int steps = 0;
    if (wheel.isSmooth)
    {
        const double r = (wheelRemainder > 0.0) == (delta > 0.0) ? wheelRemainder : 0.0;
        steps = (int) ((delta + r) / 0.3);
        wheelRemainder = delta + r - 0.3 * steps;
        if (steps == 0)
            return;
    }
    else
    {
        wheelRemainder = 0.0;
        steps = delta > 0.0 ? 1 : -1;
    }
    int moved = -1;
    engine.editWithPluginStates ([insert = insertIndex, s, d = steps > 0 ? -1 : 1, &moved] (Song& song) {
        moved = song.moveSlotRow (insert, s, d);
    });
    if (moved >= 0)
    {
        wheelSlot = selectedSlot = moved;
        if (isShowing())
            juce::Desktop::setMousePosition (localPointToGlobal (juce::Point<int> (p.x, 70 + 24 * rowOfSlot (moved))));
    }
    repaint();
}

void EffectsPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const int oldTop = topHover, oldRow = hoverRow, oldPart = hoverPart;
    const bool oldLed = ledHover, oldArrow = arrowHover, oldOutput = outputHover;
    const int oldEq = eqHover;
    topHover = 0;
    if (insertIndex > 0 && armButtonBounds().contains (p))
        topHover = 1;
    else if (insertIndex >= 0 && p.x >= 38 && p.x < getWidth() - 8 && p.y >= 32 && p.y < 54)
        topHover = 2;
    const int r = rowAt (p);
    hoverRow = r;
    hoverPart = r >= 0 ? (onMixKnob (r, p) && slotAtRow (r) >= 0 ? mixControl : -1) : paramAt (p);
    ledHover = onLed (r, p);
    arrowHover = onArrow (r, p);
    eqHover = eqHitTest (p);
    outputHover = outputRowBounds().contains (p);
    if (topHover != oldTop || hoverRow != oldRow || hoverPart != oldPart || ledHover != oldLed || arrowHover != oldArrow
        || eqHover != oldEq || outputHover != oldOutput)
        repaint();
}

void EffectsPanel::mouseExit (const juce::MouseEvent&)
{
    if (topHover == 0 && hoverRow < 0 && hoverPart < 0 && ! ledHover && ! arrowHover && eqHover == 0 && ! outputHover)
        return;
    topHover = 0;
    hoverRow = hoverPart = -1;
    ledHover = arrowHover = outputHover = false;
    eqHover = 0;
    repaint();
}

ui::Hint EffectsPanel::getHint (juce::Point<int> p)
{
    auto value = [this] (int code, int slot) {
        auto hint = ui::valueHint (specFor (code, slot), valueFor (code, slot), ui::knobHint());
        hint.hasMenu = true;
        return hint;
    };
    if (isEqCode (dragTarget))
        return value (dragTarget, -1);
    if (const int code = eqHitTest (p); code <= -200)
    {
        const int b = -200 - code;
        const char* const bands[] = { "Low shelf", "Peak", "High shelf" };
        return { tr ("EQ: [LMB] drag the band's frequency and level  [Wheel] width  [2xLMB] back to 0 dB"),
                 trArgs ("Band {0}", { juce::String (b + 1) }) + " - " + tr (bands[b]), false, false };
    }
    else if (code != 0)
        return value (code, -1);
    if (isValidInsert() && eqHeaderBounds().contains (p))
        return { tr (eqFolded ? "Insert EQ (folded): [LMB] unfold it" : "Insert EQ: [LMB] fold it (it folds by itself when the mixer is short)"), {}, false, false };
    if (isValidInsert() && outputRowBounds().contains (p))
        return { tr (insertIndex > 0 ? "Audio output target: through the Master by default; optional: also straight to an output of your audio interface (a mono output too)  [LMB] choose"
                                     : "Audio output target: the outputs of your audio device the Master plays on  [LMB] choose"),
                 outputText(), false, true };
    if (dragTarget == mixControl)
        return value (mixControl, std::max (selectedSlot, 0));
    if (const int slot = mixKnobAt (p); slot >= 0)
        return value (mixControl, slot);
    if (const int k = paramAt (p); k >= 0)
        return value (k, selectedSlot);
    if (! isValidInsert())
        return {};
    if (const auto* slot = selectedSlotRecord(); slot != nullptr && slot->kind != (int) EffectKind::plugin
                                                 && slot->kind != (int) EffectKind::parallel && editorButtonBounds().contains (p))
        return { tr ("Open the effect's window (its full controls, as in DR); clicking the slot's name does the same"), {}, false, false };
    if (insertIndex > 0 && armButtonBounds().contains (p))
        return { armHint ? armHint (insertIndex) : juce::String(), {}, false, true };
    if (p.x >= 38 && p.x < getWidth() - 8 && p.y >= 32 && p.y < 54)
        return { tr (insertIndex > 0 ? "Audio input source: the microphone or interface input this insert plays and records  [LMB] choose"
                                     : "Audio input source: the microphone or interface input the Master plays (through its effects)  [LMB] choose"),
                 {}, false, true };
    if (! engine.getSong().mixer[(size_t) insertIndex].effects.empty() && allSwitchBounds().contains (p))
        return { tr ("All effects of this insert on/off; right-click opens or closes their plugin windows"), {}, false, true };
    if (const int r = rowAt (p); r >= 0)
    {
        if (slotAtRow (r) < 0)
            return { tr ("Empty slot: click to add an effect"), {}, false, false };
        if (onArrow (r, p))
            return { tr ("Effect slot options: replace, move, delete..."), {}, false, true };
        return { tr ("Effect slot: click shows or hides its window (and its knobs below), the LED bypasses, the wheel or a drag moves it up or down, right-click: options"),
                 {}, false, true };
    }
    return {};
}
} // namespace kelv
