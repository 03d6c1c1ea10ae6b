// The in-panel editors of the volume gate (32 steps), the pitch correction (target notes) and the
// vocoder (band levels).
#include "ui/mixer/EffectsPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "fx/EffectKind.h"
#include "fx/pitch/TuneParams.h"
#include "fx/pitch/TuneScales.h"
#include "model/Song.h"
#include "ui/channeldeck/TextCache.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
constexpr int tuneNoteParam = 13;
constexpr int blackKeys[] = { 1, 3, 6, 8, 10 };
constexpr int whiteIndex[] = { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 };
constexpr int blackRightWhite[] = { 0, 1, 0, 2, 0, 0, 4, 0, 5, 0, 6, 0 };
const char* const gatePatternNames[] = { "All open", "1/2 beat gate", "1 beat gate", "Offbeat", "Sidechain (ramp per beat)", "Trance gate",
                                         "Fade-in over the bar", "Fade-out over the bar" };

const char* const bandLevelPresetNames[] = { "Reset band levels", "Brighter (tilt up)", "Darker (tilt down)" };

/** Level of band i of n for a band-level preset: flat, rising or falling between 0.5 and 1.5. */
float bandLevelPreset (int preset, int i, int n)
{
    const float m = n < 3 ? 1.0f : (float) (n - 1);
    switch (preset)
    {
        case 1: return (float) i / m + 0.5f;
        case 2: return 1.5f - (float) i / m;
        default: return 1.0f;
    }
}

/** Changes the band levels of a vocoder slot and stores them back into its state bytes. */
void changeBands (EffectSlot& slot, const std::function<void (VocoderBandState&)>& change)
{
    auto bands = vocoderBands (slot);
    change (bands);
    slot.state = ravizad::writeBandState (bands);
}

/** The pitch classes of the correction's scale on its root (bit 0 = C); every key for the
    custom scale. */
int scaleMaskOf (const EffectSlot& slot)
{
    const int scale = kelvtune::effectiveScale (slot.params[kelvtune::scaleParam], slot.params[kelvtune::moreScalesParam]);
    return kelvtune::scaleMask (scale, kelvtune::rootFromParam (slot.params[kelvtune::keyParam]), 0xFFF);
}

/** One undo step on the selected slot of the focused insert. */
void editSelectedSlot (AudioEngine& engine, int insert, int slot, std::function<void (EffectSlot&)> change)
{
    engine.edit ([insert, slot, change] (Song& s) {
        if (insert >= 0 && insert < (int) s.mixer.size() && slot >= 0 && slot < (int) s.mixer[(size_t) insert].effects.size())
            change (s.mixer[(size_t) insert].effects[(size_t) slot]);
    }, true);
}
} // namespace

VocoderBandState vocoderBands (const EffectSlot& slot)
{
    const auto stored = ravizad::parseBandState (slot.state).value_or (VocoderBandState {});
    return ravizad::withParams (stored, slot.params.data());
}

float EffectsPanel::gatePattern (int k, int s)
{
    switch (k)
    {
        case 0: return 1.0f;
        case 1: return s % 4 < 2 ? 1.0f : 0.0f;
        case 2: return s % 8 < 4 ? 1.0f : 0.0f;
        case 3: return s % 8 > 3 ? 1.0f : 0.0f;
        case 4: return std::min (1.0f, (float) (s % 8) / 5.0f + 0.15f);
        case 5: return s % 4 == 3 ? 0.0f : (s % 16 < 12 ? 1.0f : 0.4f);
        case 6: return (float) (s + 1) / 32.0f;
        case 7: return 1.0f - (float) s / 32.0f;
        default: return 0.0f;
    }
}

juce::Rectangle<float> EffectsPanel::tuneKeyBounds (int n) const
{
    const float d = (float) (getWidth() - 20) / 7.0f;
    if (whiteIndex[n] >= 0)
        return { 10.0f + (float) whiteIndex[n] * d, 340.0f, d, 54.0f };
    const float centre = 10.0f + (float) blackRightWhite[n] * d;
    return { centre - 0.3f * d, 340.0f, 0.6f * d, 31.32f };
}

void EffectsPanel::setGateStep (juce::Point<int> p)
{
    const int W = getWidth();
    const int step = std::clamp ((32 * p.x - 320) / (W < 22 ? 1 : W - 20), 0, 31);
    const float level = std::clamp ((430.0f - (float) p.y) / 90.0f, 0.0f, 1.0f);
    editSelectedSlot (engine, insertIndex, selectedSlot, [step, level] (EffectSlot& s) { s.params[(size_t) step] = level; });
}

void EffectsPanel::toggleTuneNote (juce::Point<int> p)
{
    if (p.y < 340)
        return;
    int found = -1;
    for (int n : blackKeys)
        if (found < 0 && tuneKeyBounds (n).contains (p.toFloat()))
            found = n;
    for (int n = 0; n < 12 && found < 0; ++n)
        if (tuneKeyBounds (n).contains (p.toFloat()))
            found = n;
    if (found < 0)
        return;
    editSelectedSlot (engine, insertIndex, selectedSlot, [found] (EffectSlot& s) {
        auto& v = s.params[(size_t) (tuneNoteParam + found)];
        v = v >= 0.5f ? 0.0f : 1.0f;
    });
}

juce::PopupMenu EffectsPanel::makeGatePatternMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<EffectsPanel> safe (this);
    for (int k = 0; k < 8; ++k)
        menu.addItem (tr (gatePatternNames[k]), [safe, k, insert = insertIndex, slot = selectedSlot] {
            if (safe != nullptr)
                editSelectedSlot (safe->engine, insert, slot, [k] (EffectSlot& s) {
                    for (int step = 0; step < 32; ++step)
                        s.params[(size_t) step] = gatePattern (k, step);
                });
        });
    return menu;
}

void EffectsPanel::showGatePatterns()
{
    makeGatePatternMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void EffectsPanel::setBandLevel (juce::Point<int> p)
{
    const auto* slot = selectedSlotRecord();
    if (slot == nullptr || slot->kind != (int) EffectKind::vocoder)
        return;
    const int W = getWidth();
    const int n = (int) vocoderBands (*slot).bands;
    const int band = std::clamp (n * (p.x - 10) / (W < 22 ? 1 : W - 20), 0, n - 1);
    float level = std::clamp ((410.0f - (float) p.y) * 2.0f / 70.0f, 0.0f, 2.0f);
    if (std::abs (level - 1.0f) <= 0.04f)
        level = 1.0f;
    editSelectedSlot (engine, insertIndex, selectedSlot, [band, level] (EffectSlot& s) {
        if (s.kind == (int) EffectKind::vocoder)
            changeBands (s, [band, level] (VocoderBandState& b) {
                if (band < (int) b.bands)
                    b.levels[(size_t) band] = level;
            });
    });
}

juce::PopupMenu EffectsPanel::makeBandLevelMenu()
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<EffectsPanel> safe (this);
    for (int k = 0; k < 3; ++k)
        menu.addItem (tr (bandLevelPresetNames[k]), [safe, k, insert = insertIndex, slot = selectedSlot] {
            if (safe != nullptr)
                editSelectedSlot (safe->engine, insert, slot, [k] (EffectSlot& s) {
                    if (s.kind == (int) EffectKind::vocoder)
                        changeBands (s, [k] (VocoderBandState& b) {
                            const int n = (int) b.bands;
                            for (int i = 0; i < n; ++i)
                                b.levels[(size_t) i] = bandLevelPreset (k, i, n);
                        });
                });
        });
    return menu;
}

void EffectsPanel::showBandLevelMenu()
{
    makeBandLevelMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void EffectsPanel::paintBandLevels (juce::Graphics& g, const EffectSlot& slot)
{
    const int W = getWidth();
    const auto colour = slot.on ? theme::accent : theme::textFaint;
    g.setColour (theme::darkest);
    g.fillRoundedRectangle (bandLevelsBounds().toFloat(), 3.0f);
    const auto bands = vocoderBands (slot);
    const int n = (int) bands.bands;
    const float f = (float) (W - 20) / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const float h = std::clamp (bands.levels[(size_t) i] / 2.0f, 0.0f, 1.0f) * 70.0f;
        g.setColour (colour.withMultipliedAlpha (i % 2 == 0 ? 1.0f : 0.8f));
        g.fillRect (10.0f + (float) i * f + (f > 4.0f ? 1.0f : 0.0f), 410.0f - h, std::max (f - (f > 4.0f ? 2.0f : 0.0f), 1.0f), h);
    }
    g.setColour (theme::gridBar);
    g.drawHorizontalLine (375, 10.0f, (float) (W - 10));
    g.setColour (theme::textDim);
    g.setFont (11.0f);
    textcache::drawFittedText (g, tr ("Band levels: draw them; right-click = presets"), { 10, 412, W - 20, 14 }, juce::Justification::centredLeft, 1, 0.8f);
}

void EffectsPanel::paintGateSteps (juce::Graphics& g, const EffectSlot& slot)
{
    const int W = getWidth();
    const auto colour = slot.on ? theme::accent : theme::textFaint;
    g.setColour (theme::darkest);
    g.fillRoundedRectangle (gateStepsBounds().toFloat(), 3.0f);
    const float sw = (float) (W - 20) / 32.0f;
    for (int s = 0; s < 32; ++s)
    {
        const float h = std::clamp (slot.params[(size_t) s], 0.0f, 1.0f) * 90.0f;
        g.setColour (colour.withMultipliedAlpha (s % 16 < 8 ? 1.0f : 0.7f));
        g.fillRect (10.0f + (float) s * sw + 1.0f, 430.0f - h, sw - 2.0f, h);
    }
    g.setColour (theme::gridBar);
    for (int beat = 1; beat < 4; ++beat)
        g.drawVerticalLine ((int) (10.0f + 8.0f * (float) beat * sw), 340.0f, 430.0f);
    g.setColour (theme::textDim);
    g.setFont (11.0f);
    textcache::drawFittedText (g, tr ("1 bar: draw the steps; right-click = patterns"), { 10, 432, W - 20, 14 }, juce::Justification::centredLeft, 1, 0.8f);
}

void EffectsPanel::paintTuneKeys (juce::Graphics& g, const EffectSlot& slot)
{
    const int W = getWidth();
    const auto colour = slot.on ? theme::accent : theme::textFaint;
    const int mask = scaleMaskOf (slot);
    const char* const names[] = { "C", "", "D", "", "E", "F", "", "G", "", "A", "", "B" };
    auto paintKey = [&] (int n) {
        const bool black = whiteIndex[n] < 0;
        const bool inScale = (mask >> n) & 1;
        const bool lit = slot.params[(size_t) (tuneNoteParam + n)] >= 0.5f && inScale;
        const auto key = tuneKeyBounds (n);
        const juce::Rectangle<float> box (key.getX() + 1.0f, 341.0f, std::max (key.getWidth() - 2.0f, 0.0f), black ? 29.32f : 52.0f);
        g.setColour (lit ? colour.withMultipliedAlpha (black ? 0.85f : 0.65f) : (black ? theme::darkest : theme::boxFill));
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (theme::gridBar);
        g.drawRoundedRectangle (box, 2.0f, 1.0f);
        if (inScale && ! lit)
        {
            g.setColour (theme::textDim);
            g.drawLine (box.getX() + 4.0f, box.getBottom() - 3.0f, box.getRight() - 4.0f, box.getBottom() - 14.0f, 1.2f);
        }
        if (! black)
        {
            g.setColour (lit ? theme::text : theme::textDim);
            g.setFont (11.0f);
            textcache::drawText (g, names[n], box.withTrimmedTop (box.getHeight() - 16.0f), juce::Justification::centred, false);
        }
    };
    for (int n = 0; n < 12; ++n)
        if (whiteIndex[n] >= 0)
            paintKey (n);
    for (int n : blackKeys)
        paintKey (n);
    g.setColour (theme::textDim);
    g.setFont (11.0f);
    textcache::drawFittedText (g, tr ("Target notes: click a key to switch it off or on"), { 10, 396, W - 20, 14 }, juce::Justification::centredLeft, 1, 0.8f);
}
} // namespace kelv
