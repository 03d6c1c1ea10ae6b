#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrEffectConversion.h"
#include "model/Song.h"
#include "engine/DoRodiveAccess.h"
#include "presets/files/EffectHeaderBar.h"
#include "presets/files/EffectNames.h"
#include "presets/files/FactoryPresets.h"
#include "presets/files/PresetText.h"
#include "tests/presets/MenuTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
namespace ph = pluginheader;
using ph::Part;

/** A kind with factory presets and a "Mix" parameter. */
EffectKind kindWithPresetsAndMix()
{
    for (auto k : kindsWithFactoryPresets())
        if (findParamByName ((EffectKind) k, "Mix") >= 0 && factoryPresets ((EffectKind) k).size() >= 2)
            return (EffectKind) k;
    return EffectKind {};
}

/** A kind without factory presets that a DO Rodive plugin stands for. */
EffectKind kindOfDrPresets()
{
    for (int k = 1; k <= 115; ++k)
        if (factoryPresets ((EffectKind) k).empty() && ! drPluginNamesFor ((EffectKind) k).empty())
            return (EffectKind) k;
    return EffectKind {};
}

/** An engine whose song holds one slot of the kind at insert 1, slot 0, and a strip on it
    with a clock the test moves. */
struct HeaderFixture
{
    explicit HeaderFixture (EffectKind k) : kind (k)
    {
        Song song;
        song.mixer = makeMixerInserts (4);
        song.mixer[1].effects = { initEffectSlot (kind) };
        engine.setSong (std::move (song));
        presetsFolder().deleteRecursively();
        bar = std::make_unique<ph::PresetBar> (engine, 1, 0);
        bar->clock = [this] { return now; };
        auto& h = ph::historyFor (1, 0, kind);
        h.undo.clear();
        h.redo.clear();
        editor.setSize (500, 26);
    }
    ~HeaderFixture() { presetsFolder().deleteRecursively(); }

    juce::File presetsFolder() const { return ph::presetsFolder (kind); }
    const EffectSlot& slot() const { return engine.getSong().mixer[1].effects[0]; }
    void set (int index, float value)
    {
        bar->recordUndoStep();
        engine.edit ([index, value] (Song& s) { s.mixer[1].effects[0].params[(size_t) index] = value; }, false);
    }
    void click (Part part, const ph::PresetBar::DrPresets* dr = nullptr) { bar->click (part, editor, dr); }
    ph::SlotHistory& history() { return ph::historyFor (1, 0, kind); }

    EffectKind kind;
    AudioEngine engine { false };
    std::unique_ptr<ph::PresetBar> bar;
    juce::Component editor;
    std::uint32_t now = 1000;
};

} // namespace

TEST (EffectHeaderBar, LayoutFromTheRightAndHitTesting)
{
    HeaderFixture f (EffectKind (1));
    struct Case { float w, title, presetWidth; bool copy; };
    for (const auto& c : std::initializer_list<Case> { { 300, 0, 78, false }, { 1000, 0, 180, true }, { 250, 100, 70, false },
                                                       { 420, 0, 109.2f, true }, { 419, 0, 108.94f, false }, { 600, 300, 156, false } })
    {
        const auto title = f.bar->layout ({ 10, 0, c.w, 26 }, true, c.title);
        EXPECT_NEAR (f.bar->presetsRect.getWidth(), c.presetWidth, 0.01f) << c.w;
        EXPECT_EQ (! f.bar->copyRect.isEmpty(), c.copy) << c.w << " " << c.title;
        EXPECT_FLOAT_EQ (f.bar->nextRect.getRight(), 10 + c.w - 4);
        EXPECT_FLOAT_EQ (f.bar->presetsRect.getRight(), f.bar->previousRect.getX() - 2);
        EXPECT_FLOAT_EQ (f.bar->undoRect.getRight(), f.bar->redoRect.getX());
        EXPECT_FLOAT_EQ (f.bar->settingARect.getX() - f.bar->redoRect.getRight(), 8);
        EXPECT_FLOAT_EQ (title.getRight(), std::max (10.0f, f.bar->undoRect.getX() - 6));
        EXPECT_FLOAT_EQ (f.bar->undoRect.getHeight(), 20);
        EXPECT_FLOAT_EQ (f.bar->undoRect.getY(), 3);
    }
    EXPECT_EQ (ph::PresetBar::minimumWidth (true), 210.0f);
    EXPECT_EQ (ph::PresetBar::minimumWidth (false), 94.0f);

    f.bar->layout ({ 0, 0, 500, 26 }, true, 0);
    EXPECT_EQ (f.bar->partAt (f.bar->undoRect.getCentre()), Part::undo);
    EXPECT_EQ (f.bar->partAt (f.bar->settingBRect.getTopLeft()), Part::settingB);
    EXPECT_EQ (f.bar->partAt (f.bar->settingARect.getTopRight()), Part::settingB) << "right edges belong to the next part";
    EXPECT_EQ (f.bar->partAt (f.bar->presetsRect.getCentre()), Part::presets);
    EXPECT_EQ (f.bar->partAt (f.bar->nextRect.getCentre()), Part::nextPreset);
    EXPECT_EQ (f.bar->partAt ({ 2, 2 }), Part::none);
    EXPECT_TRUE (f.bar->hover (f.bar->copyRect.getCentre()));
    EXPECT_FALSE (f.bar->hover (f.bar->copyRect.getCentre()));
    EXPECT_EQ (f.bar->hovered, Part::copyAB);

    const auto title = f.bar->layout ({ 0, 0, 300, 26 }, false, 0);
    EXPECT_TRUE (f.bar->presetsRect.isEmpty());
    EXPECT_FLOAT_EQ (f.bar->settingBRect.getRight(), 296);
    EXPECT_FLOAT_EQ (title.getWidth(), 296 - 90);
    EXPECT_EQ (ph::tooltipFor (Part::copyAB), "Copy the setting you hear to the other one (A / B)");
    EXPECT_EQ (ph::tooltipFor ((Part) 9), "");
}

TEST (EffectHeaderBar, QuickChangesMergeIntoOneUndoStep)
{
    HeaderFixture f (EffectKind (1));
    for (int i = 0; i < 20; ++i) // every 500 ms for 10 s
    {
        f.set (0, (float) i / 20.0f);
        f.now += 500;
    }
    EXPECT_EQ (f.history().undo.size(), 1u);
    f.now += 101; // 601 ms after the last call
    f.set (0, 0.9f);
    EXPECT_EQ (f.history().undo.size(), 2u);

    // the same values again after a pause keep one entry but still clear the redo list
    f.history().redo.push_back ({});
    f.now += 5000;
    f.bar->recordUndoStep();
    f.now += 5000;
    f.bar->recordUndoStep();
    EXPECT_EQ (f.history().undo.size(), 3u);
    EXPECT_TRUE (f.history().redo.empty());

    // at most 100 steps are kept
    for (int i = 0; i < 120; ++i)
    {
        f.now += 1000;
        f.set (1, (float) i / 200.0f);
    }
    EXPECT_EQ (f.history().undo.size(), 100u);
    EXPECT_FLOAT_EQ (f.history().undo.front().params[1], 19.0f / 200.0f);
}

TEST (EffectHeaderBar, UndoAndRedoRestoreTheSlotAsApplicationSteps)
{
    HeaderFixture f (EffectKind (1));
    const float before = f.slot().params[0];
    f.set (0, 0.125f);
    const auto appSteps = f.engine.historyStepCount();
    f.click (Part::undo);
    EXPECT_FLOAT_EQ (f.slot().params[0], before);
    EXPECT_EQ (f.history().redo.size(), 1u);
    EXPECT_EQ (f.engine.historyStepCount(), appSteps + 1);
    f.click (Part::redo);
    EXPECT_FLOAT_EQ (f.slot().params[0], 0.125f);
    EXPECT_EQ (f.engine.historyStepCount(), appSteps + 2);
    EXPECT_TRUE (f.bar->startNewStep);
    // empty lists make the buttons inert
    f.click (Part::redo);
    EXPECT_FLOAT_EQ (f.slot().params[0], 0.125f);
    EXPECT_EQ (f.engine.historyStepCount(), appSteps + 2);
}

TEST (EffectHeaderBar, SettingsAAndBSwapAndCopy)
{
    HeaderFixture f (EffectKind (1));
    const auto a = f.slot().params;
    f.click (Part::settingA);
    EXPECT_TRUE (f.slot().abOther.empty()) << "the audible setting clicked again does nothing";
    f.click (Part::settingB);
    EXPECT_TRUE (f.slot().abB);
    EXPECT_EQ (f.slot().params, a) << "the first switch changes nothing audible";
    EXPECT_EQ (f.slot().abOther.size(), 192u);
    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0].params[0] = 0.7f; }, false);
    f.click (Part::settingA);
    EXPECT_FALSE (f.slot().abB);
    EXPECT_EQ (f.slot().params, a);
    EXPECT_FLOAT_EQ (f.slot().abOther[0], 0.7f);

    // a short other setting replaces only its own values
    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0].abOther = { 0.25f, 0.5f }; s.mixer[1].effects[0].params[5] = 0.9f; }, false);
    f.click (Part::settingB);
    EXPECT_FLOAT_EQ (f.slot().params[0], 0.25f);
    EXPECT_FLOAT_EQ (f.slot().params[1], 0.5f);
    EXPECT_FLOAT_EQ (f.slot().params[5], 0.9f);
    EXPECT_EQ (f.slot().abOther.size(), 192u);

    f.click (Part::copyAB);
    EXPECT_TRUE (f.slot().abB);
    EXPECT_TRUE (std::equal (f.slot().params.begin(), f.slot().params.end(), f.slot().abOther.begin()));
}

TEST (EffectHeaderBar, AStripWithoutItsSlotStaysInert)
{
    HeaderFixture f (EffectKind (1));
    for (auto [insert, slot] : { std::pair { -1, 0 }, { 1, 5 }, { 9, 0 } })
    {
        ph::PresetBar lost (f.engine, insert, slot);
        lost.clock = [] { return 5000u; };
        lost.recordUndoStep();
        EXPECT_EQ (lost.lastChangeMs, 0u);
        EXPECT_EQ (lost.currentSlot(), nullptr);
    }
    // the slot replaced by another kind
    f.set (0, 0.3f);
    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0] = initEffectSlot (EffectKind (2)); }, false);
    const auto steps = f.engine.historyStepCount();
    f.click (Part::undo);
    f.click (Part::settingB);
    EXPECT_EQ (f.engine.historyStepCount(), steps);
    juce::Image image (juce::Image::ARGB, 500, 26, true);
    juce::Graphics g (image);
    f.bar->layout ({ 0, 0, 500, 26 }, true, 0);
    f.bar->paint (g, juce::Colours::red);
    for (int x = 0; x < 500; x += 7)
        EXPECT_EQ (image.getPixelAt (x, 13).getAlpha(), 0);
    // a strip of the new kind starts with an empty history for the same place
    ph::PresetBar fresh (f.engine, 1, 0);
    fresh.recordUndoStep();
    EXPECT_EQ (ph::historyFor (1, 0, EffectKind (2)).undo.size(), 1u);
}

TEST (EffectHeaderBar, FactoryAndUserPresetsStepSaveAndDelete)
{
    const auto kind = kindWithPresetsAndMix();
    ASSERT_NE ((int) kind, 0);
    HeaderFixture f (kind);
    const auto& factory = factoryPresets (kind);
    const int fCount = (int) factory.size();

    f.bar->stepPreset (1, nullptr);
    EXPECT_EQ (f.slot().preset, factory[0].name);
    EXPECT_EQ (f.history().undo.size(), 1u) << "the state before a load is an undo step";
    f.bar->stepPreset (-1, nullptr);
    EXPECT_EQ (f.slot().preset, factory[(size_t) fCount - 1].name);
    f.bar->stepPreset (1, nullptr);
    EXPECT_EQ (f.slot().preset, factory[0].name) << "next wraps to the first";

    // saving: trimmed name; a colon becomes an underscore in the file name only
    f.bar->saveNamed ("  Wide: Room  ");
    const auto file = f.presetsFolder().getChildFile ("Wide_ Room.kelvpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (f.slot().preset, "Wide: Room");
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));
    f.bar->saveNamed ("   ");
    EXPECT_EQ (f.presetsFolder().findChildFiles (juce::File::findFiles, false, "*.kelvpreset").size(), 1);

    for (auto* name : { "b", "A", "Preset 10", "Preset 2" })
        f.presetsFolder().getChildFile (juce::String (name) + ".kelvpreset")
            .replaceWithText (writeNativePreset (kind, name, f.slot().params.data(), nullptr));
    juce::StringArray order;
    for (const auto& u : ph::userPresetFiles (kind))
        order.add (u.getFileNameWithoutExtension());
    EXPECT_EQ (order.joinIntoString ("|"), "A|b|Preset 2|Preset 10|Wide_ Room");

    auto menu = test::menuTexts (f.bar->buildPresetMenu (f.editor, nullptr));
    EXPECT_EQ (menu[0], "[Tavlen presets]");
    EXPECT_TRUE (menu.contains ("[Your presets]"));
    EXPECT_TRUE (menu.contains ("Wide_ Room *"));
    EXPECT_TRUE (menu.contains ("Delete preset \"Wide_ Room\""));
    EXPECT_TRUE (menu.contains ("Keep the Mix when loading presets"));
    EXPECT_EQ (menu[menu.size() - 1], "Show the presets folder");

    // next from the saved file (the last user file) wraps to the first factory preset
    f.bar->stepPreset (1, nullptr);
    EXPECT_EQ (f.slot().preset, factory[0].name);
    f.bar->stepPreset (-1, nullptr);
    EXPECT_EQ (f.slot().preset, "Wide: Room");

    ASSERT_TRUE (test::chooseMenuItem (f.bar->buildPresetMenu (f.editor, nullptr), "Delete preset \"Wide_ Room\""));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (f.slot().preset, "");
    EXPECT_EQ (f.bar->presetName (nullptr), "(no preset)");

    // keep the Mix
    const int mix = findParamByName (kind, "Mix");
    f.engine.edit ([mix] (Song& s) { s.mixer[1].effects[0].params[(size_t) mix] = 0.123f; }, false);
    ASSERT_TRUE (test::chooseMenuItem (f.bar->buildPresetMenu (f.editor, nullptr), "Keep the Mix when loading presets"));
    EXPECT_TRUE (ph::keepMixEnabled (kind));
    EXPECT_TRUE (test::menuTexts (f.bar->buildPresetMenu (f.editor, nullptr)).contains ("Keep the Mix when loading presets *"));
    for (int i = 0; i < fCount + 5; ++i)
    {
        f.bar->stepPreset (1, nullptr);
        EXPECT_FLOAT_EQ (f.slot().params[(size_t) mix], 0.123f) << f.slot().preset;
    }
    ph::toggleKeepMix (kind);
    EXPECT_FALSE (ph::keepMixEnabled (kind));
}

TEST (EffectHeaderBar, ForeignAndNamelessPresetFiles)
{
    const auto kind = kindWithPresetsAndMix();
    HeaderFixture f (kind);
    f.presetsFolder().createDirectory();
    const auto foreign = f.presetsFolder().getChildFile ("Other.kelvpreset");
    const auto otherKind = kind == EffectKind (1) ? EffectKind (2) : EffectKind (1);
    const auto otherSlot = initEffectSlot (otherKind);
    foreign.replaceWithText (writeNativePreset (otherKind, "Other", otherSlot.params.data(), nullptr));
    f.bar->loadPresetFile (foreign);
    EXPECT_EQ (f.slot().preset, "");
    EXPECT_TRUE (f.history().undo.empty());

    auto values = f.slot().params;
    values[0] = 0.0f;
    auto text = juce::String (writeNativePreset (kind, "", values.data(), nullptr));
    const auto nameless = f.presetsFolder().getChildFile ("From File.kelvpreset");
    nameless.replaceWithText (text);
    f.bar->loadPresetFile (nameless);
    EXPECT_EQ (f.slot().preset, "From File");
    EXPECT_FLOAT_EQ (f.slot().params[0], 0.0f);

    // random and truncated bytes never harm the slot
    std::mt19937 random (3);
    const auto seed = text.toStdString();
    for (int round = 0; round < 200; ++round)
    {
        auto bytes = seed;
        if (round % 2 == 0)
            bytes.resize (random() % (bytes.size() + 1));
        else
            for (int i = 0; i < 6; ++i)
                bytes[random() % bytes.size()] = (char) random();
        nameless.replaceWithData (bytes.data(), bytes.size());
        f.bar->loadPresetFile (nameless);
        for (float v : f.slot().params)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (EffectHeaderBar, DoRodivePresetsOfKindsWithoutFactoryPresets)
{
    const auto kind = kindOfDrPresets();
    ASSERT_NE ((int) kind, 0);
    HeaderFixture f (kind);
    EXPECT_FALSE (f.bar->usesOwnPresets());
    f.bar->stepPreset (1, nullptr); // nothing to step through
    EXPECT_EQ (f.slot().preset, "");

    int stepped = 0;
    ph::PresetBar::DrPresets dr;
    dr.step = [&stepped] (int delta) { stepped += delta; };
    dr.currentName = [] { return juce::String ("Dark Hall"); };
    dr.fillMenu = [] (juce::PopupMenu& m) { m.addItem ("Dark Hall", [] {}); };
    f.presetsFolder().createDirectory();
    f.presetsFolder().getChildFile ("Mine.kelvpreset").replaceWithText (writeNativePreset (kind, "Mine", f.slot().params.data(), nullptr));
    f.click (Part::nextPreset, &dr);
    f.click (Part::nextPreset, &dr);
    f.click (Part::previousPreset, &dr);
    EXPECT_EQ (stepped, 1);
    EXPECT_EQ (f.slot().preset, "") << "user files are not stepped through";
    EXPECT_EQ (f.bar->presetName (&dr), "Dark Hall");
    const auto menu = f.bar->buildPresetMenu (f.editor, &dr);
    EXPECT_NE (test::findSubMenu (menu, "DO Rodive presets"), nullptr);
}

TEST (EffectHeaderBar, PaintsItsParts)
{
    test::AppLook look;
    const auto kind = kindWithPresetsAndMix();
    HeaderFixture f (kind);
    f.set (0, 0.5f);
    f.bar->loadFactoryPreset (0);
    f.click (Part::settingB);
    juce::Image image (juce::Image::ARGB, 520, 26, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1b1d22));
        f.bar->layout ({ 0, 0, 520, 26 }, true, 120);
        f.bar->hover (f.bar->nextRect.getCentre());
        f.bar->paint (g, juce::Colour (0xffe5383b));
    }
    test::saveShot (image, "effect-header-bar");
    auto bright = [&image] (juce::Rectangle<float> r) {
        int n = 0;
        for (int x = (int) r.getX(); x < (int) r.getRight(); ++x)
            for (int y = (int) r.getY(); y < (int) r.getBottom(); ++y)
                n += image.getPixelAt (x, y).getBrightness() > 0.6f;
        return n;
    };
    EXPECT_GT (bright (f.bar->presetsRect), 10) << "the preset's name";
    EXPECT_GT (bright (f.bar->settingBRect), 3) << "the audible B";
    EXPECT_FALSE (f.bar->copyRect.isEmpty());
    const auto red = image.getPixelAt ((int) f.bar->nextRect.getCentreX(), (int) f.bar->nextRect.getCentreY());
    EXPECT_GT (red.getRed(), 150) << "the hovered arrow in the accent";
    EXPECT_LT (red.getGreen(), 120);
}

TEST (EffectHeaderBar, DoRodivePresetFilesOfTheEffectAreListedAndStepped)
{
    const auto kind = kindOfDrPresets();
    HeaderFixture f (kind);
    juce::TemporaryFile temp;
    const auto root = temp.getFile();
    natives::DrAccess dr;
    dr.userDataFolder = root.getFullPathName().toStdString();
    const auto folder = root.getChildFile ("Presets/Plugin presets/Effects")
                            .getChildFile (juce::String::fromUTF8 (drPluginNamesFor (kind).front().c_str()));
    for (auto* name : { "Dark.drst", "Rooms/Big.drst", "Rooms/Small.drst" })
    {
        folder.getChildFile (name).getParentDirectory().createDirectory();
        folder.getChildFile (name).replaceWithText ("not a preset");
    }
    const auto callbacks = ph::drPresetsOf (*f.bar, dr);
    EXPECT_EQ (callbacks.count(), 3);
    EXPECT_EQ (callbacks.currentIndex(), -1);
    juce::PopupMenu menu;
    callbacks.fillMenu (menu);
    EXPECT_EQ (test::menuTexts (menu).joinIntoString ("|"), "Dark|Rooms >");
    ASSERT_NE (test::findSubMenu (menu, "Rooms"), nullptr);
    EXPECT_EQ (test::menuTexts (*test::findSubMenu (menu, "Rooms")).joinIntoString ("|"), "Big|Small");

    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0].preset = "big"; }, false);
    EXPECT_EQ (callbacks.currentIndex(), 1);
    // files that hold no preset of this effect change nothing and record no step
    const auto before = f.slot().params;
    f.click (Part::nextPreset, &callbacks);
    callbacks.load (0);
    EXPECT_EQ (f.slot().params, before);
    EXPECT_EQ (f.slot().preset, "big");
    EXPECT_TRUE (f.history().undo.empty());
    root.deleteRecursively();
}
} // namespace kelv
