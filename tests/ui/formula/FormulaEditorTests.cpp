#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "fx/EffectSlotRules.h"
#include "fx/formula/FormulaEffect.h"
#include "model/Song.h"
#include "ui/formula/FormulaEditor.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct FormulaFixture
{
    AudioEngine engine { false };

    FormulaFixture()
    {
        Song song;
        song.mixer = makeMixerInserts (6);
        for (auto& insert : song.mixer)
            insert.name.clear();
        song.mixer[3].name = "Drums";
        song.mixer[3].effects.push_back (initEffectSlot (EffectKind::reverb));
        song.mixer[3].effects.push_back (initEffectSlot (EffectKind::reverb));
        song.mixer[3].effects.push_back (initEffectSlot (EffectKind::formulaController));
        song.mixer[3].effects.back().state = formula::writeState ({ 2, 0, 0, 0, "a*2" });
        engine.setSong (std::move (song));
    }
    const EffectSlot& slot() const { return engine.getSong().mixer[3].effects[2]; }
};

TEST (FormulaEditor, CompileStatusAndStoredFormula)
{
    FormulaFixture f;
    FormulaEditor editor (f.engine, 3, 2);
    EXPECT_EQ (editor.formulaBox.getText(), "a*2");
    EXPECT_EQ (editor.statusLabel.getText(), "Compiled OK");

    const auto before = f.slot().state;
    editor.compile (true); // the same formula: nothing stored
    EXPECT_EQ (f.slot().state, before);

    editor.formulaBox.setText ("foo", false);
    editor.formulaBox.onTextChange();
    EXPECT_EQ (editor.statusLabel.getText(), "Not compiled yet (Enter or Compile)");
    editor.compile (true);
    EXPECT_EQ (editor.statusLabel.getText(), "Error: Unknown identifier 'foo'");
    EXPECT_EQ (editor.statusLabel.findColour (juce::Label::textColourId), juce::Colour (0xffff3b3f));
    EXPECT_EQ (f.slot().state, before);

    const auto items = test::itemsOf (editor.makeExamplesMenu());
    ASSERT_EQ (items.size(), 12u);
    const auto* square = test::findItem (items, "Square LFO   a*Round(0.5*Sin(SongTime*Pi*2*b)+0.5)+c");
    ASSERT_NE (square, nullptr);
    square->action();
    EXPECT_EQ (editor.formulaBox.getText(), "a*Round(0.5*Sin(SongTime*Pi*2*b)+0.5)+c");
    EXPECT_EQ (formula::formulaText (f.slot().state), "a*Round(0.5*Sin(SongTime*Pi*2*b)+0.5)+c");
}

TEST (FormulaEditor, KnobsEditTheSlotClamped)
{
    FormulaFixture f;
    FormulaEditor editor (f.engine, 3, 2);
    editor.setSize (600, 330);
    auto& b = *editor.knobs[1];
    EXPECT_EQ (b.getSpec().name, "b");
    ASSERT_TRUE (b.getSpec().target.has_value());
    EXPECT_EQ (b.getSpec().target->type, AutomationTarget::effectParam);
    EXPECT_EQ (b.getSpec().target->c, 1);
    EXPECT_EQ (*b.getSpec().fromText ("0.25"), 0.25);
    EXPECT_EQ (*b.getSpec().fromText ("7"), 1.0);
    EXPECT_EQ (*b.getSpec().fromText ("none"), 0.0);
    EXPECT_EQ (b.getSpec().toText (0.5), "0.500");
    b.mouseDoubleClick (test::mouseAt (b, { 36, 30 }, test::leftButton(), 2));
    b.mouseDown (test::mouseAt (b, { 36, 30 }, test::leftButton()));
    b.mouseDrag (test::mouseAt (b, { 36, -400 }, test::leftButton(), 1, { 36, 30 }));
    b.mouseUp (test::mouseAt (b, { 36, -400 }, {}, 1, { 36, 30 }));
    EXPECT_EQ (f.slot().params[1], 1.0f);
    EXPECT_GE (f.engine.currentHistoryStep(), 1);

    // The layout leaves the header and margins.
    EXPECT_EQ (editor.knobs[0]->getBounds(), juce::Rectangle<int> (14, 38, 72, 92));
    EXPECT_EQ (editor.examplesButton.getRight(), 586);
    const auto image = test::paintToImage (editor);
    test::saveShot (image, "formula-editor", 1);
}

TEST (SlotGoneWatcher, ReportsOnceWhenTheSlotChangesKind)
{
    FormulaFixture f;
    int gone = 0;
    ui::SlotGoneWatcher watcher (f.engine, 3, 2, [&] { ++gone; });
    ui::SlotGoneWatcher never (f.engine, 3, 7, [&] { gone += 100; });
    watcher.check();
    EXPECT_EQ (gone, 0);
    f.engine.edit ([] (Song& s) { s.mixer[3].effects[2] = initEffectSlot (EffectKind::reverb); }, true);
    watcher.check();
    watcher.check();
    never.check();
    EXPECT_EQ (gone, 1);
}

TEST (ScreenFormulaWindow, OneWindowPerSlotWithItsTitle)
{
    KELV_NEEDS_DISPLAY();
    FormulaFixture f;
    openFormulaWindow (f.engine, 3, 2);
    openFormulaWindow (f.engine, 3, 2);
    auto* window = findFormulaWindow (3, 2);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Formula Controller - Drums (slot 3)");
    openFormulaWindow (f.engine, 4, 0);
    ASSERT_NE (findFormulaWindow (4, 0), nullptr);
    EXPECT_EQ (findFormulaWindow (4, 0)->getName(), "Formula Controller - Insert 4 (slot 1)");
    FormulaWindow::closeAll();
    EXPECT_EQ (findFormulaWindow (3, 2), nullptr);
    test::pumpMessages();
}
} // namespace
