// Painting of the effects panel: title, input row, slot rows and the selected slot's knobs.
#include "ui/mixer/EffectsPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/ParamText.h"
#include "model/Song.h"
#include "io/SlotPluginName.h"
#include "ui/channeldeck/TextCache.h"
#include "ui/fxeditor/SlotEditorWindow.h"
#include "ui/mainwindow/UiTrace.h"
#include "ui/peqview/PeqGrid.h"
#include "ui/quickpick/QuickPickNames.h"
#include "ui/theme/ControlDrawing.h"
#include "ui/theme/Icons.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelv
{
namespace
{
juce::String kindName (const EffectSlot& slot)
{
    const char* name = describeNativeEffect ((EffectKind) slot.kind).name;
    return juce::String::fromUTF8 (name != nullptr ? name : "");
}

juce::String inputName (const Insert& ins, const std::vector<std::string>& names)
{
    auto channel = [&names] (int c) {
        return c < (int) names.size() && ! names[(size_t) c].empty() ? juce::String::fromUTF8 (names[(size_t) c].c_str())
                                                                     : "In " + juce::String (c + 1);
    };
    if (ins.inputChannel < 0)
        return tr ("No audio input");
    return ins.inputStereo ? channel (ins.inputChannel) + " - " + channel (ins.inputChannel + 1) : channel (ins.inputChannel);
}
} // namespace

void EffectsPanel::drawOpenButton (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& label, int icon)
{
    g.setColour (theme::controlHover);
    g.fillRoundedRectangle (bounds.toFloat(), 4.0f);
    const juce::Font font (13.0f);
    const int group = std::min (font.getStringWidth (label) + 22, bounds.getWidth() - 12);
    const auto area = juce::Rectangle<int> (group, bounds.getHeight()).withCentre (bounds.getCentre());
    const int side = std::min (group, 16);
    drawIcon (g, icon, juce::Rectangle<int> (area.getX(), area.getCentreY() - side / 2, side, side).toFloat(), theme::textDim);
    g.setFont (font);
    g.setColour (theme::text);
    textcache::drawFittedText (g, label, area.withTrimmedLeft (22), juce::Justification::centredLeft, 1, 0.85f);
}

void EffectsPanel::paint (juce::Graphics& g)
{
    std::optional<uitrace::Scope> trace;
    if (uitrace::enabled())
        trace.emplace ("EffectsPanel paint");
    const int W = getWidth(), H = getHeight();
    g.fillAll (theme::boxFill);
    g.setColour (theme::border);
    g.drawVerticalLine (0, 0.0f, (float) H);
    const auto& song = engine.getSong();
    if (insertIndex < 0 || insertIndex >= (int) song.mixer.size())
        return;
    const auto& ins = song.mixer[(size_t) insertIndex];

    g.setColour (theme::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    textcache::drawText (g, trArgs ("Effects: {0}", { juce::String::fromUTF8 (ins.name.c_str()) }), titleBounds().toFloat(), juce::Justification::centredLeft, true);

    if (insertIndex > 0)
    {
        const bool armed = engine.isInsertArmed (insertIndex);
        g.setColour (armed ? theme::recordRed.withAlpha (0.25f) : (topHover == 1 ? theme::controlDown : theme::controlFill));
        g.fillRoundedRectangle (armButtonBounds().toFloat(), 3.0f);
        const juce::Rectangle<float> dot (14.5f, 37.5f, 11.0f, 11.0f);
        g.setColour (armed ? theme::recordRed : theme::darkest);
        g.fillEllipse (dot);
        g.setColour (armed ? theme::recordRed.brighter (0.3f) : (topHover == 1 ? theme::textDim : theme::outline));
        g.drawEllipse (dot, 1.0f);
        if (ins.recordSafe)
        {
            g.setColour (theme::textFaint);
            g.drawLine (15.5f, 47.5f, 24.5f, 38.5f, 1.2f);
        }
    }

    g.setColour (topHover == 2 ? theme::controlHover : theme::controlFill);
    g.fillRoundedRectangle (inputBoxBounds().toFloat(), 3.0f);
    g.setColour (topHover == 2 ? theme::outline : theme::border);
    g.drawRoundedRectangle (38.5f, 32.5f, (float) std::max (W - 47, 0), 21.0f, 3.0f, 1.0f);
    if (ins.inputChannel >= 0)
    {
        const float length = (float) std::max (W - 54, 0);
        g.setColour (theme::darkest);
        g.fillRect (42.0f, 49.0f, length, 3.0f);
        auto bar = [&] (float meter, float y) {
            const float db = meter > 0.0f ? std::max (20.0f * std::log10 (meter), -60.0f) : -60.0f;
            g.setColour (meter >= 0.99f ? theme::recordRed : theme::meterLow);
            g.fillRect (42.0f, y, std::clamp ((db + 60.0f) / 60.0f, 0.0f, 1.0f) * length, 1.5f);
        };
        bar (meterLeft, 49.0f);
        bar (meterRight, 50.5f);
    }
    const bool hasInput = ins.inputChannel >= 0;
    drawIcon (g, 57, { 43.0f, 33.0f, 14.0f, 18.0f }, hasInput ? theme::text : theme::textFaint);
    g.setFont (13.0f);
    g.setColour (hasInput ? theme::text : theme::textDim);
    textcache::drawText (g, inputName (ins, hasInput ? engine.inputChannelNames() : std::vector<std::string>()),
                         juce::Rectangle<float> (62.0f, 31.0f, (float) std::max (W - 88, 0), 22.0f), juce::Justification::centredLeft, true);
    const int chevron = std::min (W - 46, 18);
    theme::drawChevron (g, juce::Rectangle<int> (W - 6 - chevron, 35, std::max (chevron - 8, 0), 14).toFloat(), theme::textDim);

    if (! ins.effects.empty())
    {
        const bool anyOn = std::any_of (ins.effects.begin(), ins.effects.end(), [] (const EffectSlot& s) { return s.on; });
        g.setColour (anyOn ? theme::controlDown : theme::darkest);
        g.fillRoundedRectangle (allSwitchBounds().toFloat(), 3.0f);
        g.setColour (anyOn ? theme::meterLow : theme::gridBar);
        g.fillEllipse ((float) (W - 49), 12.0f, 6.0f, 6.0f);
        g.setColour (anyOn ? theme::text : theme::textFaint);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        textcache::drawText (g, "FX", juce::Rectangle<float> ((float) (W - 40), 6.0f, 30.0f, 18.0f), juce::Justification::centredLeft, false);
    }

    for (int r = 0; r < rowCount; ++r)
    {
        const int slotIndex = slotAtRow (r);
        const bool hovered = hoverRow == r && dragSlot < 0;
        const float y = (float) (60 + 24 * r);
        const auto row = rowBounds (r).toFloat();
        juce::Colour fill = slotIndex < 0 ? (hovered ? theme::controlFill : theme::boxFill.brighter (0.03f))
                                          : (slotIndex == selectedSlot ? theme::controlDown : (hovered ? theme::controlHover : theme::controlFill));
        g.setColour (fill);
        g.fillRoundedRectangle (row, 3.0f);
        g.setColour (hovered ? theme::outline : theme::border);
        g.drawRoundedRectangle (8.5f, y + 0.5f, (float) (W - 17), 20.0f, 3.0f, 1.0f);
        if (slotIndex >= 0 && slotIndex == selectedSlot)
        {
            g.setColour (theme::accent);
            g.fillRoundedRectangle (8.0f, y + 3.0f, 3.0f, 15.0f, 1.5f);
        }
        const float aw = (float) arrowBounds (r).getWidth() - 2.5f;
        const float a = (aw - 5.0f) / 2.0f + 9.0f;
        juce::Path arrow;
        arrow.addTriangle (a, y + 6.5f, a + 5.0f, y + 10.5f, a, y + 14.5f);
        g.setColour ((hovered && arrowHover ? theme::text : theme::textDim).withAlpha (slotIndex >= 0 ? 1.0f : 0.6f));
        g.fillPath (arrow);

        const int m = std::min (W, 36);
        const float lx = (float) (m - 24) / 2.0f + (float) (W - m + 8);
        const auto knobBox = mixKnobBounds (r);
        const auto knobSquare = juce::Rectangle<float> ((float) knobBox.getX() + (float) (knobBox.getWidth() - 18) / 2.0f, y + 1.5f, 18.0f, 18.0f);
        const int nw = std::max (W - 36, 46) - 46;
        if (slotIndex < 0)
        {
            g.setColour (theme::meterLow.withAlpha (0.3f));
            g.fillEllipse (lx, y + 6.5f, 8.0f, 8.0f);
            theme::drawKnob (g, knobSquare, 1.0f, false, theme::textFaint.withAlpha (0.5f), false);
            g.setFont (13.0f);
            g.setColour (hovered ? theme::textDim : theme::textFaint);
            textcache::drawText (g, trArgs ("Slot {0}", { juce::String (r + 1) }), juce::Rectangle<float> (28.0f, 60.0f + 24.0f * (float) r, (float) nw, 21.0f),
                                 juce::Justification::centredLeft, true);
            continue;
        }
        const auto& slot = ins.effects[(size_t) slotIndex];
        g.setColour (slot.on ? theme::meterLow : theme::gridBar);
        g.fillEllipse (lx, y + 6.5f, 8.0f, 8.0f);
        if (hovered && ledHover)
        {
            g.setColour (theme::textDim);
            g.drawEllipse (lx - 2.0f, y + 4.5f, 12.0f, 12.0f, 1.0f);
        }
        auto name = quickpick::effectId (engine, slot);
        if (slot.sidechain > 0 && slot.sidechain < (int) song.mixer.size())
            name << juce::String::fromUTF8 (" \xe2\x86\x90 ") << juce::String::fromUTF8 (song.mixer[(size_t) slot.sidechain].name.c_str());
        int nameWidth = nw;
        if (! slot.substituteFor.id.empty())
        {
            const int bw = std::min (nw, 34), n = std::max (W - 36, 46);
            const bool bright = slot.on && ! song.substitutesBypassed;
            const juce::Rectangle<float> badge ((float) (n + (bw - 32) / 2 - bw - 18), y + 3.0f, 32.0f, 14.0f);
            g.setColour (theme::blue.withAlpha (bright ? 0.25f : 0.12f));
            g.fillRoundedRectangle (badge, 3.0f);
            g.setColour (bright ? theme::blue : theme::textFaint);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            textcache::drawFittedText (g, "Tavlen", badge.toNearestInt(), juce::Justification::centred, 1, 0.7f);
            nameWidth = nw - bw;
        }
        g.setFont (13.0f);
        g.setColour (slot.on ? theme::text : theme::textFaint);
        textcache::drawText (g, name, juce::Rectangle<float> (28.0f, 60.0f + 24.0f * (float) r, (float) nameWidth, 21.0f), juce::Justification::centredLeft, true);
        const bool mixDragged = dragTarget == -2 && slotIndex == selectedSlot;
        theme::drawKnob (g, knobSquare, slot.mix, false, mixDragged ? theme::accent : (slot.on ? theme::blue : theme::textFaint),
                         (hovered && hoverPart == -2) || mixDragged);
    }

    paintEq (g);
    const int eqTop = H - eqSectionHeight (eqFolded);

    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (0, 0, W, eqTop - 6);
    if (dragSlot >= 0 && dropRow >= 0 && rowOfSlot (dragSlot) != dropRow)
    {
        g.setColour (theme::accent);
        g.drawRoundedRectangle (8.5f, 60.5f + 24.0f * (float) dropRow, (float) (W - 17), 20.0f, 3.0f, 2.0f);
    }
    const auto* slot = selectedSlotRecord();
    if (slot == nullptr)
        return;
    const auto kind = (EffectKind) slot->kind;
    const juce::Rectangle<int> openButton (20, 330, W - 40, 30);
    if (kind == EffectKind::peq || kind == EffectKind::facetEq)
    {
        drawOpenButton (g, openButton, tr (kind == EffectKind::peq ? "Open parametric EQ" : "Open Rezuz ER"), 19);
        const juce::Rectangle<float> display (20.0f, 370.0f, (float) (W - 40), 120.0f);
        const double rate = std::max (engine.getTransport().sampleRate.load(), 8000.0);
        if (kind == EffectKind::peq)
            peqview::drawGrid (g, display, slot->params.data(), rate, slot->on, -1, 24.0, true);
        else
            drawFacetEqPreview (g, display, slot->params.data(), rate, slot->on);
        return;
    }
    if (kind == EffectKind::plugin)
    {
        drawOpenButton (g, openButton, tr ("Open plugin interface"), 31);
        g.setFont (11.0f);
        g.setColour (theme::textDim);
        textcache::drawText (g, quickpick::effectId (engine, *slot), juce::Rectangle<float> (20.0f, 364.0f, (float) (W - 40), 30.0f),
                             juce::Justification::centred, true);
        return;
    }
    if (slot->isSingleBranchParallel())
    {
        drawOpenButton (g, openButton, tr ("Open Vadezizavovor"), 19);
        g.setFont (11.0f);
        g.setColour (theme::textDim);
        textcache::drawFittedText (g, tr ("Approximation (DO Rodive's Vadezizavovor presets were not found on this computer)"), { 20, 364, W - 40, 40 },
                          juce::Justification::centredTop, 2, 0.7f);
        return;
    }
    g.setColour (theme::text);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    if (kind == EffectKind::parallel)
    {
        textcache::drawText (g, kindName (*slot), juce::Rectangle<float> (10.0f, 312.0f, (float) (W - 20), 20.0f), juce::Justification::centredLeft, true);
        g.setFont (12.0f);
        g.setColour (theme::textDim);
        for (size_t i = 0; i < slot->branches.size(); ++i)
        {
            juce::StringArray names;
            for (const auto& e : slot->branches[i].chain)
                names.add (quickpick::effectId (engine, e));
            textcache::drawText (g, trArgs ("Branch {0} (x{1}): {2}", { juce::String ((int) i + 1), juce::String (slot->branches[i].gain, 2),
                                                                      names.isEmpty() ? tr ("dry") : names.joinIntoString (" -> ") }),
                                 juce::Rectangle<float> (14.0f, (float) (312 + 22 * ((int) i + 1)), (float) (W - 24), 20.0f), juce::Justification::centredLeft, true);
        }
        return;
    }
    const bool editorButton = kind != EffectKind::volumeGate && kind != EffectKind::vocoder && hasEditorWindow (kind);
    const auto title = kindName (*slot);
    textcache::drawText (g, title, juce::Rectangle<float> (10.0f, 312.0f, (float) ((editorButton ? W - 102 : W - 10) - 10), 20.0f), juce::Justification::centredLeft, true);
    if (editorButton)
    {
        const auto box = editorButtonBounds();
        g.setColour (isMouseOver() && box.contains (getMouseXYRelative()) ? theme::controlDown : theme::controlHover);
        g.fillRoundedRectangle (box.toFloat(), 4.0f);
        drawIcon (g, 31, { (float) box.getX() + 8.5f, (float) box.getCentreY() - 6.5f, 13.0f, 13.0f }, theme::textDim);
        g.setColour (theme::text);
        g.setFont (12.0f);
        textcache::drawFittedText (g, tr ("Editor"), box.withTrimmedLeft (24), juce::Justification::centredLeft, 1, 0.8f);
    }
    if (! slot->substituteFor.id.empty())
    {
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        const int x = (int) std::ceil (g.getCurrentFont().getStringWidthFloat (title)) + 20;
        g.setFont (11.0f);
        g.setColour (theme::blue);
        const auto plugin = juce::String::fromUTF8 (slotPluginName (*slot).c_str());
        textcache::drawText (g, trArgs (song.substitutesBypassed ? "Tavlen substitute for {0} (bypassed)" : "Tavlen substitute for {0}", { plugin }),
                             juce::Rectangle<float> ((float) x, 312.0f, (float) std::max ((editorButton ? W - 102 : W - 10) - x, 0), 20.0f),
                             juce::Justification::centredLeft, true);
    }
    if (kind == EffectKind::volumeGate)
        paintGateSteps (g, *slot);
    else if (kind == EffectKind::kelvTune)
        paintTuneKeys (g, *slot);
    else if (kind == EffectKind::vocoder)
        paintBandLevels (g, *slot);
    const auto& descriptor = describeNativeEffect (kind);
    const bool gate = kind == EffectKind::volumeGate;
    const int count = gate ? std::min (35, (int) descriptor.params.size()) : visibleParamCount (selectedSlot);
    for (int i = gate ? 32 : 0; i < count; ++i)
    {
        const auto cell = paramCellBounds (i);
        if (cell.isEmpty() || ! g.clipRegionIntersects (cell))
            continue;
        const int h = cell.getHeight();
        const int k = h < 60 ? 30 : (h < 74 ? h - 30 : 44);
        const float side = (float) std::min (k, cell.getWidth()) - 4.0f;
        const bool hot = dragTarget == i || (hoverRow == -1 && hoverPart == i);
        theme::drawKnob (g, juce::Rectangle<float> (side, side).withCentre (juce::Rectangle<int> (cell.getX(), cell.getY(), cell.getWidth(), k).toFloat().getCentre()),
                         slot->params[(size_t) i], false, slot->on ? theme::valueLight : theme::textFaint, hot);
        g.setFont (11.0f);
        g.setColour (theme::textDim);
        const char* paramName = (size_t) i < descriptor.params.size() ? descriptor.params[(size_t) i].name : nullptr;
        textcache::drawFittedText (g, juce::String::fromUTF8 (paramName != nullptr ? paramName : ""), { cell.getX(), cell.getY() + k + 2, cell.getWidth(), 14 },
                          juce::Justification::centred, 1, 0.8f);
        g.setColour (theme::text);
        textcache::drawFittedText (g, juce::String::fromUTF8 (formatEffectParam (kind, (std::uint32_t) i, slot->params[(size_t) i], song.bpm, slot->params.data()).c_str()),
                          { cell.getX(), cell.getY() + k + 16, cell.getWidth(), 14 }, juce::Justification::centred, 1, 0.8f);
    }
}
} // namespace kelv
