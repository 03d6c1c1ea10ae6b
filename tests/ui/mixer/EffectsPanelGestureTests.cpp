#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "model/Song.h"
#include "ui/mixer/EffectKindMenu.h"
#include "ui/mixer/EffectsPanel.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace kelv;

namespace
{
EffectSlot slotOf (EffectKind kind, int row = -1)
{
    auto s = initEffectSlot (kind);
    s.row = row;
    return s;
}

struct GestureFixture
{
    AudioEngine engine { false };
    std::unique_ptr<EffectsPanel> panel;

    void make (std::vector<EffectSlot> slots, int inserts = 4)
    {
        Song song;
        song.mixer = makeMixerInserts (inserts);
        song.mixer[1].name = "Drums";
        song.mixer[1].effects = std::move (slots);
        engine.setSong (std::move (song));
        panel = std::make_unique<EffectsPanel> (engine);
        panel->setViewport (300, 1200, 8);
        panel->setInsert (1);
    }
    const std::vector<EffectSlot>& slots() const { return engine.getSong().mixer[1].effects; }
    juce::MouseEvent at (juce::Point<int> p, juce::ModifierKeys mods = test::leftButton(), int clicks = 1, juce::Point<int> down = { -1, -1 })
    {
        return test::mouseAt (*panel, p.toFloat(), mods, clicks, (down.x < 0 ? p : down).toFloat());
    }
    void press (juce::Point<int> p, juce::ModifierKeys mods = test::leftButton(), int clicks = 1) { panel->mouseDown (at (p, mods, clicks)); }
    void drag (juce::Point<int> from, juce::Point<int> to) { panel->mouseDrag (at (to, test::leftButton(), 1, from)); }
    void release (juce::Point<int> p, juce::Point<int> down) { panel->mouseUp (at (p, {}, 1, down)); }
    void wheel (juce::Point<int> p, float dy, bool smooth)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        w.isSmooth = smooth;
        panel->mouseWheelMove (at (p, {}), w);
    }
    juce::Point<int> led (int row) const { return panel->ledBounds (row).getCentre(); }
    juce::Point<int> mix (int row) const { return panel->mixKnobBounds (row).getCentre(); }
    juce::Point<int> name (int row) const { return { 100, 70 + 24 * row }; }
};

struct Gesture
{
    const char* what;
    std::vector<EffectSlot> slots;
    std::function<void (GestureFixture&)> run;
    std::function<void (GestureFixture&)> check;
    int undoSteps;
};
} // namespace

TEST (EffectsPanelGestures, EachGestureLeavesItsSong)
{
    auto mixAt = [] (float v) { auto s = slotOf (EffectKind::limiter); s.mix = v; return s; };
    auto off = [] (EffectKind k) { auto s = slotOf (k); s.on = false; return s; };
    const Gesture gestures[] = {
        { "press on the light toggles and selects", { slotOf (EffectKind::limiter), slotOf (EffectKind::delay) },
          [] (GestureFixture& f) { f.press (f.led (1)); },
          [] (GestureFixture& f) { EXPECT_FALSE (f.slots()[1].on); EXPECT_EQ (f.panel->selectedSlot, 1); }, 1 },
        { "shift press on the light toggles as well", { slotOf (EffectKind::limiter) },
          [] (GestureFixture& f) { f.press (f.led (0), test::leftButton (juce::ModifierKeys::shiftModifier)); },
          [] (GestureFixture& f) { EXPECT_FALSE (f.slots()[0].on); }, 1 },
        { "the FX badge switches all off when one is on", { slotOf (EffectKind::limiter), off (EffectKind::delay) },
          [] (GestureFixture& f) { f.press (f.panel->allSwitchBounds().getCentre()); },
          [] (GestureFixture& f) { EXPECT_FALSE (f.slots()[0].on); EXPECT_FALSE (f.slots()[1].on); }, 1 },
        { "the FX badge switches all on when none is on", { off (EffectKind::limiter), off (EffectKind::delay) },
          [] (GestureFixture& f) { f.press (f.panel->allSwitchBounds().getCentre()); },
          [] (GestureFixture& f) { EXPECT_TRUE (f.slots()[0].on); EXPECT_TRUE (f.slots()[1].on); }, 1 },
        { "a reset click on the mix sets 100%", { mixAt (0.3f) },
          [] (GestureFixture& f) { f.press (f.mix (0), test::leftButton (juce::ModifierKeys::altModifier)); },
          [] (GestureFixture& f) { EXPECT_FLOAT_EQ (f.slots()[0].mix, 1.0f); }, 1 },
        { "a double click on the mix sets 100%", { mixAt (0.3f) },
          [] (GestureFixture& f) { f.panel->mouseDoubleClick (f.at (f.mix (0), test::leftButton(), 2)); },
          [] (GestureFixture& f) { EXPECT_FLOAT_EQ (f.slots()[0].mix, 1.0f); }, 1 },
        { "dragging the mix up half its travel adds half the range", { mixAt (0.2f) },
          [] (GestureFixture& f) {
              f.press (f.mix (0));
              f.drag (f.mix (0), f.mix (0) - juce::Point<int> (0, 75));
              f.release (f.mix (0) - juce::Point<int> (0, 75), f.mix (0));
          },
          [] (GestureFixture& f) { EXPECT_NEAR (f.slots()[0].mix, 0.7f, 1.0e-4f); EXPECT_EQ (f.panel->dragTarget, -1); }, 1 },
        { "a parameter drag and a reset click", { slotOf (EffectKind::limiter) },
          [] (GestureFixture& f) {
              const auto k = f.panel->paramCellBounds (1).getCentre().withY (f.panel->paramCellBounds (1).getY() + 10);
              f.press (k);
              f.drag (k, k - juce::Point<int> (0, 30));
              f.release (k, k);
          },
          [] (GestureFixture& f) {
              const float start = describeNativeEffect (EffectKind::limiter).params[1].defaultValue;
              EXPECT_NEAR (f.slots()[0].params[1], std::min (start + 0.2f, 1.0f), 1.0e-4f);
          }, 1 },
        { "a double click on a knob restores its default", { [] { auto s = slotOf (EffectKind::limiter); s.params[0] = 0.9f; return s; }() },
          [] (GestureFixture& f) { f.panel->mouseDoubleClick (f.at (f.panel->paramCellBounds (0).getCentre(), test::leftButton(), 2)); },
          [] (GestureFixture& f) { EXPECT_FLOAT_EQ (f.slots()[0].params[0], describeNativeEffect (EffectKind::limiter).params[0].defaultValue); }, 1 },
        { "dragging a slot onto an occupied row swaps the two", { slotOf (EffectKind::limiter), slotOf (EffectKind::delay, 3) },
          [] (GestureFixture& f) {
              f.press (f.name (0));
              f.drag (f.name (0), f.name (3));
              f.release (f.name (3), f.name (0));
          },
          [] (GestureFixture& f) {
              EXPECT_EQ (f.slots()[f.panel->slotAtRow (3)].kind, (int) EffectKind::limiter);
              EXPECT_EQ (f.slots()[f.panel->slotAtRow (0)].kind, (int) EffectKind::delay);
              EXPECT_EQ (f.panel->selectedSlot, f.panel->slotAtRow (3));
          }, 1 },
        { "dragging a slot onto an empty row moves it there", { slotOf (EffectKind::limiter) },
          [] (GestureFixture& f) {
              f.press (f.name (0));
              f.drag (f.name (0), f.name (6));
              f.release (f.name (6), f.name (0));
          },
          [] (GestureFixture& f) { EXPECT_EQ (f.panel->slotAtRow (6), 0); EXPECT_EQ (f.panel->slotAtRow (0), -1); }, 1 },
        { "dropping a slot on its own row makes no edit", { slotOf (EffectKind::limiter, 2) },
          [] (GestureFixture& f) {
              f.press (f.name (2));
              f.drag (f.name (2), f.name (2) + juce::Point<int> (20, 3));
              f.release (f.name (2), f.name (2));
          },
          [] (GestureFixture& f) { EXPECT_EQ (f.panel->slotAtRow (2), 0); }, 0 },
        { "a smooth wheel of 0.25 moves nothing, a second one moves one row up", { slotOf (EffectKind::limiter, 4) },
          [] (GestureFixture& f) {
              f.wheel (f.name (4), 0.25f, true);
              EXPECT_EQ (f.panel->slotAtRow (4), 0);
              f.wheel (f.name (4), 0.25f, true);
          },
          [] (GestureFixture& f) { EXPECT_EQ (f.panel->slotAtRow (3), 0); EXPECT_NEAR (f.panel->wheelRemainder, 0.2, 1.0e-9); }, 1 },
        { "a wheel turn the other way starts from nothing", { slotOf (EffectKind::limiter, 4) },
          [] (GestureFixture& f) {
              f.wheel (f.name (4), 0.25f, true);
              f.wheel (f.name (4), -0.25f, true);
          },
          [] (GestureFixture& f) { EXPECT_EQ (f.panel->slotAtRow (4), 0); }, 0 },
        { "a notched wheel down moves one row down, wrapping from the last row", { slotOf (EffectKind::limiter, 9) },
          [] (GestureFixture& f) { f.wheel (f.name (9), -1.0f, false); },
          [] (GestureFixture& f) { EXPECT_EQ (f.panel->slotAtRow (0), 0); EXPECT_EQ (f.panel->wheelSlot, 0); }, 1 },
        { "the wheel over a knob turns it", { slotOf (EffectKind::limiter) },
          [] (GestureFixture& f) { f.wheel (f.mix (0), -1.0f, false); },
          [] (GestureFixture& f) { EXPECT_LT (f.slots()[0].mix, 1.0f); }, 1 },
    };
    for (const auto& g : gestures)
    {
        SCOPED_TRACE (g.what);
        ui::lastScrollTime = 0.0;
        GestureFixture f;
        f.make (g.slots);
        const int before = f.engine.currentHistoryStep();
        g.run (f);
        g.check (f);
        EXPECT_EQ (f.engine.currentHistoryStep() - before, g.undoSteps);
    }
}

TEST (EffectsPanelGestures, HoverAndHints)
{
    GestureFixture f;
    f.make ({ slotOf (EffectKind::limiter, 1) });
    struct Case
    {
        juce::Point<int> p;
        const char* startsWith;
        bool menu;
    };
    const Case cases[] = {
        { f.name (0), "Empty slot", false },
        { f.name (1), "Effect slot: click", true },
        { f.panel->arrowBounds (1).getCentre(), "Effect slot options", true },
        { f.mix (1), "Drums - ", true },
        { f.panel->paramCellBounds (0).getCentre(), "Drums - ", true },
        { f.panel->allSwitchBounds().getCentre(), "All effects of this insert", true },
        { { 100, 40 }, "Audio input source", true },
        { { 150, 2 }, "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.startsWith);
        const auto hint = f.panel->getHint (c.p);
        EXPECT_TRUE (hint.text.startsWith (c.startsWith)) << hint.text;
        EXPECT_EQ (hint.hasMenu, c.menu);
    }
    EXPECT_TRUE (f.panel->getHint (f.mix (1)).text.contains ("Mix"));

    f.panel->mouseMove (f.at (f.mix (1)));
    EXPECT_EQ (f.panel->hoverRow, 1);
    EXPECT_EQ (f.panel->hoverPart, -2);
    f.panel->mouseMove (f.at (f.led (1)));
    EXPECT_TRUE (f.panel->ledHover);
    f.panel->mouseMove (f.at (f.panel->paramCellBounds (2).getCentre()));
    EXPECT_EQ (f.panel->hoverRow, -1);
    EXPECT_EQ (f.panel->hoverPart, 2);
    f.panel->mouseExit (f.at ({ 0, 0 }));
    EXPECT_EQ (f.panel->hoverPart, -1);
}

TEST (EffectsPanelControls, InsertEqConversions)
{
    using namespace effectspanel;
    struct Row
    {
        int part;
        double position;
        float stored;
        const char* text;
    };
    const Row rows[] = {
        { 0, 0.5, 0.0f, "0.0 dB" },     { 0, 0.0, -18.0f, "-18.0 dB" }, { 0, 1.0, 18.0f, "18.0 dB" },  { 0, 1.7, 18.0f, "18.0 dB" },
        { 1, 0.0, 10.0f, "10 Hz" },     { 1, 1.0, 16000.0f, "16.00 kHz" }, { 2, 0.267, 0.267f, "0.27" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.text);
        EXPECT_FLOAT_EQ (eqStoredValue (r.part, r.position), r.stored);
        EXPECT_EQ (eqValueText (r.part, r.position), r.text);
    }
    EXPECT_NEAR (eqPosition (1, 8000.0f), 0.9060, 1.0e-4);
    EXPECT_NEAR (eqPosition (1, 90.0f), 0.2978, 1.0e-4);
    EXPECT_EQ (eqValueText (1, eqPosition (1, 1000.0f)), "1.00 kHz");
}

TEST (EffectsPanelControls, SpecsValuesAndWrites)
{
    GestureFixture f;
    f.make ({ slotOf (EffectKind::limiter) });
    auto& panel = *f.panel;

    const auto freq = panel.specFor (EffectsPanel::eqCode (1, 1), -1);
    EXPECT_EQ (freq.name, "Drums - EQ band 2 (Peak) frequency");
    EXPECT_NEAR (panel.specFor (EffectsPanel::eqCode (2, 1), -1).defaultValue, 0.9060, 1.0e-4);
    EXPECT_FALSE (freq.target.has_value());
    // a typed 3 dB reads back to the position whose text is nearest
    const auto typed = panel.specFor (EffectsPanel::eqCode (0, 0), -1).fromText ("3");
    ASSERT_TRUE (typed.has_value());
    EXPECT_FLOAT_EQ (effectspanel::eqStoredValue (0, *typed), 3.0f);

    const auto mix = panel.specFor (EffectsPanel::mixControl, 0);
    EXPECT_DOUBLE_EQ (mix.defaultValue, 1.0);
    ASSERT_TRUE (mix.target.has_value());
    EXPECT_EQ (mix.target->type, AutomationTarget::effectMix);
    EXPECT_EQ (mix.target->a, 1);
    EXPECT_EQ (mix.target->c, 0);

    const auto& descriptor = describeNativeEffect (EffectKind::limiter);
    const auto param = panel.specFor (0, 0);
    EXPECT_EQ (param.name, juce::String ("Drums - ") + descriptor.name + " - " + descriptor.params[0].name);
    EXPECT_EQ (param.target->type, AutomationTarget::effectParam);
    EXPECT_TRUE (panel.specFor ((int) descriptor.params.size(), 0).name.isEmpty());
    EXPECT_TRUE (panel.specFor (0, 7).name.isEmpty());

    panel.setValue (0, 0, 1.3);
    EXPECT_FLOAT_EQ (f.slots()[0].params[0], 1.3f); // slot values are not clamped here
    panel.setValue (EffectsPanel::eqCode (0, 0), -1, 1.3);
    EXPECT_FLOAT_EQ (f.engine.getSong().mixer[1].eq[0], 18.0f);
    panel.setValue (EffectsPanel::eqCode (2, 1), -1, panel.specFor (EffectsPanel::eqCode (2, 1), -1).defaultValue);
    EXPECT_FLOAT_EQ (f.engine.getSong().mixer[1].eq[5], 8000.0f);
    const int steps = f.engine.currentHistoryStep();
    panel.setValue (EffectsPanel::mixControl, 0, 1.0); // unchanged, still one step
    panel.setValue (EffectsPanel::mixControl, 5, 0.5); // no such slot: nothing
    EXPECT_EQ (f.engine.currentHistoryStep() - steps, 1);
    EXPECT_DOUBLE_EQ (panel.valueFor (EffectsPanel::mixControl, 5), 0.0);
}

namespace
{
/** Runs the action of the first item (searching submenus) whose text starts with the path's
    last entry, after descending through the submenus the path names. */
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, std::vector<juce::String> path)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (! item.text.startsWith (path.front()))
            continue;
        if (path.size() == 1)
            return &item;
        if (item.subMenu != nullptr)
            return findItem (*item.subMenu, { path.begin() + 1, path.end() });
    }
    return nullptr;
}
} // namespace

TEST (EffectsPanelMenus, SlotMenuItems)
{
    GestureFixture f;
    auto vocoder = slotOf (EffectKind::vocoder);
    vocoder.params[16] = 0.0f;
    f.make ({ slotOf (EffectKind::compressor), vocoder });
    f.engine.edit ([] (Song& s) { s.mixer[2].name = ""; }, true);

    auto menu = f.panel->makeSlotMenu (0);
    const auto* sidechain = findItem (menu, { "Sidechain from" });
    ASSERT_NE (sidechain, nullptr);
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (*sidechain->subMenu); it.next();)
        texts.push_back (it.getItem().text);
    // neither the master nor the focused insert; an unnamed insert shows its number and a space
    EXPECT_EQ (texts, (std::vector<juce::String> { "None", "2 ", "3 Insert 3", "4 Insert 4" }));
    findItem (menu, { "Sidechain from", "3" })->action();
    EXPECT_EQ (f.slots()[0].sidechain, 3);

    auto vocoderMenu = f.panel->makeSlotMenu (1);
    findItem (vocoderMenu, { "Modulator from", "None" })->action();
    EXPECT_FLOAT_EQ (f.slots()[1].params[16], 0.0f);
    findItem (vocoderMenu, { "Modulator from", "2" })->action();
    EXPECT_EQ (f.slots()[1].sidechain, 2);
    EXPECT_FLOAT_EQ (f.slots()[1].params[16], 1.0f);
    findItem (vocoderMenu, { "Carrier from", "3" })->action();
    EXPECT_EQ (f.slots()[1].sidechain2, 3);

    // A/B: store, change, swap keeps only the on state of the current settings
    findItem (f.panel->makeSlotMenu (0), { "A/B compare", "Store" })->action();
    EXPECT_TRUE (f.panel->hasStoredB (0));
    EXPECT_NE (findItem (f.panel->makeSlotMenu (0), { "A/B compare (B stored)" }), nullptr);
    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0].mix = 0.25f; s.mixer[1].effects[0].on = false; }, true);
    findItem (f.panel->makeSlotMenu (0), { "A/B compare", "Swap with B" })->action();
    EXPECT_FLOAT_EQ (f.slots()[0].mix, 1.0f);
    EXPECT_FALSE (f.slots()[0].on);
    EXPECT_FLOAT_EQ (f.panel->abStore.at ({ 1, 0 }).mix, 0.25f);
    findItem (f.panel->makeSlotMenu (0), { "A/B compare", "Forget B" })->action();
    EXPECT_FALSE (f.panel->hasStoredB (0));

    findItem (f.panel->makeSlotMenu (0), { "Idle bypass" })->action();
    EXPECT_FALSE (f.slots()[0].idleBypass);

    findItem (f.panel->makeSlotMenu (0), { "Move up" })->action(); // row 0 wraps to row 9
    EXPECT_EQ (f.panel->rowOfSlot (f.panel->selectedSlot), 9);
    EXPECT_EQ (f.slots()[(size_t) f.panel->selectedSlot].kind, (int) EffectKind::compressor);

    findItem (f.panel->makeSlotMenu (f.panel->selectedSlot), { "Delete" })->action();
    ASSERT_EQ (f.slots().size(), 1u);
    EXPECT_EQ (f.panel->selectedSlot, 0);
    EXPECT_EQ (findItem (f.panel->makeSlotMenu (0), { "DR presets" }), nullptr);
    EXPECT_FALSE (findItem (f.panel->makeSlotMenu (0), { "Nodalize all" })->isEnabled);
}

TEST (EffectsPanelMenus, AddMenuListsEveryBuiltInKindOnce)
{
    GestureFixture f;
    f.make ({});
    const auto menu = f.panel->makeAddMenu (0);
    std::set<juce::String> names;
    int items = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu == nullptr && ! it.getItem().isSeparator && it.getItem().text.isNotEmpty())
        {
            ++items;
            names.insert (it.getItem().text);
        }
    EXPECT_EQ (items, 114);
    EXPECT_NE (findItem (menu, { "Plugin (VST/VST3/CLAP)" }), nullptr);
}

TEST (EffectKindMenu, OrderNamesAndGroups)
{
    const auto& order = effectMenuOrder();
    ASSERT_EQ (order.size(), 114u);
    std::set<int> seen (order.begin(), order.end());
    EXPECT_EQ (seen.size(), 114u);
    for (int k = 0; k <= 115; ++k)
        EXPECT_EQ (seen.count (k), k == 4 || k == 15 ? 0u : 1u) << k;

    for (const auto kind : { EffectKind::zavovar, EffectKind::ravizad, EffectKind::rozo, EffectKind::roderizizo, EffectKind::vizoFildor,
                             EffectKind::gozoBeat, EffectKind::convolver })
    {
        EXPECT_FALSE (isEffectAvailable ((int) kind));
        EXPECT_TRUE (effectMenuName ((int) kind).endsWith ("(requires DO Rodive)"));
        EXPECT_FALSE (makeEffectSlotFor ((int) kind, 120.0).has_value());
    }
    for (const auto kind : { EffectKind::drPitchShifter, EffectKind::rozevorEveraz, EffectKind::squeeze, EffectKind::rhythmGain,
                             EffectKind::tonovo, EffectKind::zizidar })
    {
        EXPECT_TRUE (isEffectAvailable ((int) kind));
        EXPECT_EQ (effectMenuName ((int) kind), juce::String (describeNativeEffect (kind).name));
        EXPECT_TRUE (makeEffectSlotFor ((int) kind, 120.0).has_value());
    }
    EXPECT_EQ (effectMenuName (13), juce::String (describeNativeEffect (EffectKind::pitchShift).name) + " (Tavlen)");
    EXPECT_FALSE (makeEffectSlotFor (4, 120.0).has_value());

    EXPECT_FALSE (isSecondGroupEffect (1));
    EXPECT_FALSE (isSecondGroupEffect (92));
    EXPECT_TRUE (isSecondGroupEffect (90));
    EXPECT_TRUE (isSecondGroupEffect (91));
    EXPECT_TRUE (isSecondGroupEffect (64));
    EXPECT_FALSE (isSecondGroupEffect (106));
    EXPECT_FALSE (isSecondGroupEffect (4));
}

TEST (EffectsPanelDrops, DroppedEffectsReplaceLandOrAppend)
{
    GestureFixture f;
    f.make ({ slotOf (EffectKind::limiter), slotOf (EffectKind::delay, 4) });
    auto dropped = slotOf (EffectKind::reverb, 7);
    dropped.mix = 0.5f;
    EXPECT_TRUE (f.panel->dropEffect (dropped, f.name (4))); // occupied: the whole record is replaced
    EXPECT_EQ (f.slots()[1].kind, (int) EffectKind::reverb);
    EXPECT_FLOAT_EQ (f.slots()[1].mix, 0.5f);
    EXPECT_EQ (f.panel->selectedSlot, 1);

    EXPECT_TRUE (f.panel->dropEffect (slotOf (EffectKind::chorus), f.name (2))); // an empty row
    EXPECT_EQ (f.slots()[(size_t) f.panel->slotAtRow (2)].kind, (int) EffectKind::chorus);
    EXPECT_EQ (f.panel->selectedSlot, f.panel->slotAtRow (2));

    EXPECT_TRUE (f.panel->dropEffect (slotOf (EffectKind::filter), { 100, 320 })); // below the rows: appended
    EXPECT_EQ (f.slots().back().kind, (int) EffectKind::filter);

    std::vector<EffectSlot> full;
    for (int r = 0; r < 10; ++r)
        full.push_back (slotOf (EffectKind::limiter));
    f.make (full);
    EXPECT_FALSE (f.panel->dropEffect (slotOf (EffectKind::reverb), { 100, 320 }));
    EXPECT_TRUE (f.panel->dropEffect (slotOf (EffectKind::reverb), f.name (5)));
    EXPECT_EQ (f.slots()[5].kind, (int) EffectKind::reverb);
    EXPECT_EQ (f.slots().size(), 10u);

    // a preset that is not one gives a message box and changes nothing
    EXPECT_FALSE (f.panel->isInterestedInFileDrag ({ "/a.drst", "/b.drst" }));
    EXPECT_TRUE (f.panel->isInterestedInFileDrag ({ "/a.DRST" }));
    EXPECT_FALSE (f.panel->dropPreset (juce::File ("/nonexistent/x.drst"), f.name (0)));
}

TEST (EffectsPanelSlots, DeletingKeepsTheSelectionInRange)
{
    GestureFixture f;
    f.make ({ slotOf (EffectKind::limiter), slotOf (EffectKind::delay, 5) });
    f.panel->selectedSlot = 1;
    f.panel->deleteSlot (1);
    EXPECT_EQ (f.panel->selectedSlot, 0);
    EXPECT_EQ (f.panel->slotAtRow (0), 0);
    f.panel->deleteSlot (0);
    EXPECT_EQ (f.panel->selectedSlot, -1);
    f.panel->deleteSlot (0); // nothing left: nothing happens
    EXPECT_TRUE (f.slots().empty());
}

namespace
{
int visibleEditorWindows()
{
    int n = 0;
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* w = dynamic_cast<juce::DocumentWindow*> (juce::Desktop::getInstance().getComponent (i)); w != nullptr && w->isVisible())
            ++n;
    return n;
}
} // namespace

TEST (ScreenEffectsPanel, AClickOnASlotShowsAndHidesItsEditor)
{
    KELV_NEEDS_DISPLAY();
    GestureFixture f;
    f.make ({ slotOf (EffectKind::limiter), slotOf (EffectKind::delay) });
    const int before = visibleEditorWindows();
    f.press (f.name (1));
    f.release (f.name (1), f.name (1));
    EXPECT_EQ (f.panel->selectedSlot, 1);
    EXPECT_EQ (visibleEditorWindows(), before + 1);
    f.press (f.name (1));
    f.release (f.name (1), f.name (1));
    test::pumpMessages();
    EXPECT_EQ (visibleEditorWindows(), before);

    // a double click opens the editor and its second release does not close it again
    f.press (f.name (0));
    f.release (f.name (0), f.name (0));
    f.press (f.name (0), test::leftButton(), 2);
    f.panel->mouseDoubleClick (f.at (f.name (0), test::leftButton(), 2));
    f.panel->mouseUp (f.at (f.name (0), {}, 2));
    EXPECT_EQ (visibleEditorWindows(), before + 1);

    // the editor closes by itself when its slot goes away
    f.panel->deleteSlot (0);
    test::pumpMessages();
    EXPECT_EQ (visibleEditorWindows(), before);

    // the add action selects the new slot and opens its editor
    const int added = f.panel->addSlot (slotOf (EffectKind::reverb), 5);
    EXPECT_EQ (added, f.panel->slotAtRow (5));
    EXPECT_EQ (f.slots()[(size_t) f.panel->selectedSlot].kind, (int) EffectKind::reverb);
    EXPECT_EQ (visibleEditorWindows(), before + 1);
    // the windows hold the engine: they go with the panel, at once
    f.panel.reset();
    EXPECT_EQ (visibleEditorWindows(), before);
}

TEST (EffectsPanelPainting, SelectedSlotAreasByKind)
{
    auto parallel = slotOf (EffectKind::parallel);
    parallel.branches.resize (2);
    parallel.branches[0].chain.push_back (slotOf (EffectKind::delay));
    parallel.branches[0].gain = 0.5f;
    auto substitute = slotOf (EffectKind::compressor);
    substitute.substituteFor.id = "ext-comp";
    substitute.substituteFor.name = "Outside Compressor";
    const struct
    {
        EffectSlot slot;
        bool openButton;
    } cases[] = { { slotOf (EffectKind::plugin), true }, { slotOf (EffectKind::peq), true }, { parallel, false }, { substitute, false },
                  { slotOf (EffectKind::volumeGate), false }, { slotOf (EffectKind::kelvTune), false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.slot.kind);
        GestureFixture f;
        f.make ({ c.slot });
        juce::Image image (juce::Image::ARGB, f.panel->getWidth(), f.panel->getHeight(), true);
        {
            juce::Graphics g (image);
            f.panel->paint (g);
        }
        if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile ("effects-panel-kind" + juce::String (c.slot.kind) + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        // the open button's surface, or the panel background where none is drawn
        EXPECT_EQ (image.getPixelAt (24, 334).getARGB(), c.openButton ? 0xff2c2f37u : 0xff1b1d22u);
        if (c.slot.kind == (int) EffectKind::compressor)
        {
            // the row's badge of a substitute: note colour over the row
            const int n = std::max (f.panel->getWidth() - 36, 46), bw = 34;
            EXPECT_NE (image.getPixelAt (n + (bw - 32) / 2 - bw - 18 + 2, 64).getARGB(), image.getPixelAt (120, 64).getARGB());
        }
    }
}

TEST (EffectsPanelEditors, GateStepsAndPatterns)
{
    GestureFixture f;
    auto gate = slotOf (EffectKind::volumeGate);
    for (int s = 0; s < 32; ++s)
        gate.params[(size_t) s] = 0.0f;
    f.make ({ gate });
    const int W = f.panel->getWidth();
    f.press ({ 10, 385 });
    f.release ({ 10, 385 }, { 10, 385 });
    EXPECT_FLOAT_EQ (f.slots()[0].params[0], 0.5f);
    f.press ({ W - 11, 340 });
    EXPECT_FLOAT_EQ (f.slots()[0].params[31], 1.0f);
    f.drag ({ W - 11, 340 }, { W + 40, 429 }); // a drag past the edge stays on the last step
    EXPECT_NEAR (f.slots()[0].params[31], 1.0f / 90.0f, 1.0e-6f);
    f.release ({ W + 40, 429 }, { W - 11, 340 });
    f.panel->setGateStep ({ W - 10, 500 });
    EXPECT_FLOAT_EQ (f.slots()[0].params[31], 0.0f);

    const float trance[] = { 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0.4f, 0.4f, 0.4f, 0 };
    const float ramp[] = { 0.15f, 0.35f, 0.55f, 0.75f, 0.95f, 1, 1, 1 };
    for (int s = 0; s < 32; ++s)
    {
        EXPECT_FLOAT_EQ (EffectsPanel::gatePattern (5, s), trance[s % 16]) << s;
        EXPECT_NEAR (EffectsPanel::gatePattern (4, s), ramp[s % 8], 1.0e-6f) << s;
    }
    auto menu = f.panel->makeGatePatternMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Offbeat")
            it.getItem().action();
    EXPECT_FLOAT_EQ (f.slots()[0].params[3], 0.0f);
    EXPECT_FLOAT_EQ (f.slots()[0].params[4], 1.0f);
}

TEST (EffectsPanelEditors, TargetNotes)
{
    GestureFixture f;
    auto tune = slotOf (EffectKind::kelvTune);
    for (int n = 0; n < 12; ++n)
        tune.params[(size_t) (13 + n)] = 1.0f;
    f.make ({ tune });
    // where the black key overlaps the white one, the black key wins
    const auto cSharp = f.panel->tuneKeyBounds (1);
    f.press ({ (int) cSharp.getX() + 1, 350 });
    EXPECT_FLOAT_EQ (f.slots()[0].params[14], 0.0f);
    EXPECT_FLOAT_EQ (f.slots()[0].params[13], 1.0f);
    f.press ({ (int) cSharp.getX() + 1, 385 }); // below the black key: C
    EXPECT_FLOAT_EQ (f.slots()[0].params[13], 0.0f);
    f.press ({ (int) cSharp.getX() + 1, 385 });
    EXPECT_FLOAT_EQ (f.slots()[0].params[13], 1.0f);
    f.press ({ f.panel->getWidth() - 12, 385 }); // B
    EXPECT_FLOAT_EQ (f.slots()[0].params[24], 0.0f);
}

TEST (EffectsPanelMenus, SourceSampleOfSampleKinds)
{
    GestureFixture f;
    auto slot = slotOf (EffectKind::tonovo);
    slot.sample = "/samples/voice.wav";
    f.make ({ slot, slotOf (EffectKind::delay) });
    const auto menu = f.panel->makeSlotMenu (0);
    ASSERT_NE (findItem (menu, { "Source sample", "voice.wav" }), nullptr);
    findItem (menu, { "Source sample", "Remove the sample" })->action();
    EXPECT_TRUE (f.slots()[0].sample.empty());
    EXPECT_FALSE (findItem (f.panel->makeSlotMenu (0), { "Source sample", "Remove the sample" })->isEnabled);
    EXPECT_EQ (findItem (f.panel->makeSlotMenu (1), { "Source sample" }), nullptr);
}

TEST (EffectsPanelEditors, BandLevelsDrawnAndTilted)
{
    GestureFixture f;
    auto vocoder = slotOf (EffectKind::vocoder);
    vocoder.params[0] = 0.6f; // 32 bands
    vocoder.state = ravizad::writeBandState (VocoderBandState {}); // stored with 16
    f.make ({ vocoder });
    const int W = f.panel->getWidth();
    EXPECT_EQ (vocoderBands (f.slots()[0]).bands, 32u);

    // a new band count reads every level as 1; the first edit stores all 32 of them
    const int before = f.engine.currentHistoryStep();
    f.press ({ 10, 340 });
    EXPECT_EQ (f.panel->dragTarget, EffectsPanel::bandLevelsControl);
    auto stored = ravizad::parseBandState (f.slots()[0].state);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->bands, 32u);
    EXPECT_FLOAT_EQ (stored->levels[0], 2.0f);
    for (int i = 1; i < 32; ++i)
        EXPECT_FLOAT_EQ (stored->levels[(size_t) i], 1.0f) << i;

    // a drag past the right edge stays on the last band; near the middle line it snaps to 1
    f.drag ({ 10, 340 }, { W + 50, 376 });
    EXPECT_FLOAT_EQ (vocoderBands (f.slots()[0]).levels[31], 1.0f);
    f.drag ({ 10, 340 }, { W - 11, 377 });
    EXPECT_NEAR (vocoderBands (f.slots()[0]).levels[31], 33.0f * 2.0f / 70.0f, 1.0e-5f);
    f.drag ({ 10, 340 }, { W - 11, 470 });
    EXPECT_FLOAT_EQ (vocoderBands (f.slots()[0]).levels[31], 0.0f);
    f.release ({ W - 11, 470 }, { 10, 340 });
    EXPECT_EQ (f.engine.currentHistoryStep() - before, 4);
    EXPECT_EQ (f.panel->dragTarget, EffectsPanel::noControl);

    // the presets tilt every band of the current count
    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0].params[0] = 0.0f; }, true); // 4 bands
    auto menu = f.panel->makeBandLevelMenu();
    ASSERT_NE (findItem (menu, { "Brighter (tilt up)" }), nullptr);
    findItem (menu, { "Brighter (tilt up)" })->action();
    const float brighter[] = { 0.5f, 0.8333333f, 1.1666667f, 1.5f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (vocoderBands (f.slots()[0]).levels[(size_t) i], brighter[i], 1.0e-5f) << i;
    findItem (menu, { "Darker (tilt down)" })->action();
    EXPECT_NEAR (vocoderBands (f.slots()[0]).levels[0], 1.5f, 1.0e-5f);
    EXPECT_NEAR (vocoderBands (f.slots()[0]).levels[3], 0.5f, 1.0e-5f);
    findItem (menu, { "Reset band levels" })->action();
    EXPECT_FLOAT_EQ (vocoderBands (f.slots()[0]).levels[2], 1.0f);

    // painted: band 0 at 2.0 fills the area's top, band 1 at 0.5 only its lower quarter
    f.engine.edit ([] (Song& s) {
        auto bands = vocoderBands (s.mixer[1].effects[0]);
        bands.levels[0] = 2.0f;
        bands.levels[1] = 0.5f;
        s.mixer[1].effects[0].state = ravizad::writeBandState (bands);
    }, true);
    juce::Image image (juce::Image::ARGB, W, f.panel->getHeight(), true);
    {
        juce::Graphics g (image);
        f.panel->paint (g);
    }
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("effects-panel-vocoder.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    const float band = (float) (W - 20) / 4.0f;
    const auto accent = theme::accent.getARGB();
    EXPECT_EQ (image.getPixelAt (10 + (int) (band / 2), 342).getARGB(), accent);
    EXPECT_NE (image.getPixelAt (10 + (int) (band * 1.5f), 380).getARGB(), image.getPixelAt (10 + (int) (band * 1.5f), 400).getARGB());
    EXPECT_EQ (f.panel->paramCellBounds (0).getY(), 432);
}

TEST (EffectsPanelPainting, EqDisplaysDrawTheirResponse)
{
    // one peak of +12 dB at 1 kHz: on a +-24 dB display of 120 pixels it peaks a quarter up
    auto peq = slotOf (EffectKind::peq);
    for (int b = 0; b < 7; ++b)
        peq.params[(size_t) (4 * b)] = 0.0f;
    peq.params[0] = 1.0f / 7.0f;
    peq.params[1] = (float) (std::log (50.0) / std::log (1000.0));
    peq.params[2] = 12.0f / 36.0f + 0.5f;
    peq.params[28] = 0.5f;
    GestureFixture f;
    f.make ({ peq });
    const int W = f.panel->getWidth();
    juce::Image image (juce::Image::ARGB, W, f.panel->getHeight(), true);
    {
        juce::Graphics g (image);
        f.panel->paint (g);
    }
    auto curveRows = [&image] (int x) {
        std::vector<int> rows;
        for (int y = 370; y < 490; ++y)
            if (image.getPixelAt (x, y).getARGB() == theme::accent.getARGB())
                rows.push_back (y);
        return rows;
    };
    const auto atPeak = curveRows (20 + (int) std::lround ((W - 40) * peq.params[1]));
    ASSERT_FALSE (atPeak.empty());
    EXPECT_GE (atPeak.front(), 397);
    EXPECT_LE (atPeak.back(), 402);
    const auto atEdge = curveRows (22);
    ASSERT_FALSE (atEdge.empty());
    EXPECT_GE (atEdge.front(), 427);
    EXPECT_LE (atEdge.back(), 432);

    // the dynamic EQ's preview: its curve and a dot per band that is on
    auto facetSlot = slotOf (EffectKind::facetEq);
    f.make ({ facetSlot });
    juce::Image preview (juce::Image::ARGB, W, f.panel->getHeight(), true);
    {
        juce::Graphics g (preview);
        f.panel->paint (g);
    }
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("effects-panel-facet.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (preview, out);
    }
    int accentPixels = 0;
    for (int x = 20; x < W - 20; ++x)
        for (int y = 370; y < 490; ++y)
            accentPixels += preview.getPixelAt (x, y).getARGB() == theme::accent.getARGB() ? 1 : 0;
    EXPECT_GT (accentPixels, W - 60);
}

TEST (EffectsPanelMenus, HostedPluginSlotsOfferTheirProcessingOptions)
{
    GestureFixture f;
    auto plugin = slotOf (EffectKind::plugin);
    plugin.plugin.id = "ext-plugin";
    plugin.plugin.name = "Outside Delay";
    f.make ({ plugin, slotOf (EffectKind::delay) });
    const auto menu = f.panel->makeSlotMenu (0);
    const auto* threaded = findItem (menu, { "Processing", "Allow threaded processing" });
    ASSERT_NE (threaded, nullptr);
    EXPECT_TRUE (threaded->isTicked);
    threaded->action();
    EXPECT_FALSE (f.slots()[0].plugin.threaded);
    EXPECT_FALSE (findItem (f.panel->makeSlotMenu (0), { "Processing", "Allow threaded processing" })->isTicked);
    // a processing choice for a slot that has gone changes nothing
    const auto stale = f.panel->makeSlotMenu (0);
    f.panel->deleteSlot (0);
    findItem (stale, { "Processing", "Allow idle bypass" })->action();
    EXPECT_EQ (f.slots().size(), 1u);
    EXPECT_EQ (f.slots()[0].kind, (int) EffectKind::delay);
    EXPECT_EQ (findItem (f.panel->makeSlotMenu (0), { "Processing" }), nullptr);
}
