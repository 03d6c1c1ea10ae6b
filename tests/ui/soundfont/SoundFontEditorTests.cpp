#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "instruments/soundfont/SoundFontParams.h"
#include "model/Song.h"
#include "tests/instruments/soundfont/FontBuilder.h"
#include "ui/soundfont/SoundFontEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kelv;

namespace
{
/** An engine whose channel 0 plays a small font written for the test. */
struct EditorFixture
{
    sftest::ScratchFolder folder { "sf-editor" };
    std::string fontPath = (folder.root / "Keys.sf2").string();
    AudioEngine engine { false };

    explicit EditorFixture (int inserts = 17)
    {
        sftest::FontPlan plan;
        plan.name = "Keys";
        plan.samples.push_back (sftest::sineSample (440.0));
        plan.instruments.push_back ({ { sftest::useSample (0) } });
        for (const auto& [name, bank, program] : std::initializer_list<std::tuple<const char*, int, int>> {
                 { "Grand", 0, 5 }, { "Electric", 0, 7 }, { "Kit", 128, 0 } })
            plan.presets.push_back ({ name, program, bank, { { sftest::useInstrument (0) } } });
        const auto bytes = sftest::buildFont (plan);
        std::ofstream (fontPath, std::ios::binary).write ((const char*) bytes.data(), (std::streamsize) bytes.size());
        sf::acquireFontAndWait (sf::FontCache::instance(), fontPath);
        Song song;
        song.mixer = makeMixerInserts (inserts);
        song.channels.push_back (sf::makeChannel (fontPath, 0, 5));
        song.channels.push_back (ChannelDef {});
        engine.setSong (std::move (song));
    }

    const ChannelDef& channel() const { return engine.getSong().channels[0]; }
    float param (int i) const { return sf::cleanParams (channel().modelParams)[(size_t) i]; }

    /** An editor whose font is loaded and whose rows are built. */
    std::unique_ptr<sf::SoundFontEditor> editor (int width = 800, int height = 500)
    {
        auto e = std::make_unique<sf::SoundFontEditor> (engine, sf::SfTarget::rack (0));
        e->setSize (width, height);
        auto handle = sf::acquireFontAndWait (sf::FontCache::instance(), fontPath);
        e->syncFromChannel();
        return e;
    }
};

TEST (SoundFontEditorControls, ValueSpecsAndTexts)
{
    struct Case
    {
        int param;
        double dragPixels;
        bool automatable;
    };
    const std::vector<Case> cases = { { 20, 288, true }, { 30, 300, true }, { 3, 60, true }, { 2, 150, true },
                                      { 0, 300, false }, { 1, 300, false }, { 5, 300, false }, { 9, 300, false } };
    for (const auto& c : cases)
    {
        const auto spec = sf::specFor (sf::SfTarget::rack (2), c.param, "Piano");
        EXPECT_EQ (spec.dragPixels, c.dragPixels) << c.param;
        EXPECT_EQ (spec.target.has_value(), c.automatable) << c.param;
        if (spec.target)
        {
            EXPECT_EQ (spec.target->type, AutomationTarget::channelParam);
            EXPECT_EQ (spec.target->a, 2);
            EXPECT_EQ (spec.target->c, c.param);
        }
        EXPECT_FALSE (sf::specFor (sf::SfTarget::rack (-1), c.param, "x").target.has_value());
    }
    EXPECT_EQ (sf::specFor (sf::SfTarget::rack (0), 10, "Piano").name, "Piano - Attack");
    EXPECT_EQ (sf::controlValueText (26, 64.0f), "64 voices");
    EXPECT_EQ (sf::controlValueText (5, 3.0f), "Insert 3");
    EXPECT_EQ (sf::controlValueText (5, -1.0f), "None");
    EXPECT_EQ (sf::controlValueText (9, 0.0f), "Master");
}

TEST (SoundFontEditorControls, GesturesChangeTheChannelWithOneUndoStep)
{
    EditorFixture f;
    sf::SfKnob knob (f.engine, sf::SfTarget::rack (0), 28, "Volume");
    knob.setSize (60, 80);
    knob.mouseDown (test::mouseAt (knob, { 30, 40 }, test::leftButton()));
    for (int i = 1; i <= 10; ++i)
        knob.mouseDrag (test::mouseAt (knob, { 30.0f, 40.0f - 3.0f * (float) i }, test::leftButton(), 1, { 30, 40 }));
    knob.mouseUp (test::mouseAt (knob, { 30, 10 }, {}, 1, { 30, 40 }));
    EXPECT_NEAR (f.param (28), 0.0 + 30.0 * 60.0 / 150.0, 0.01); // 30 pixels of 150 over -48..12
    knob.mouseDoubleClick (test::mouseAt (knob, { 30, 40 }, test::leftButton(), 2));
    EXPECT_EQ (f.param (28), 0.0f);
    knob.mouseDown (test::mouseAt (knob, { 30, 40 }, test::leftButton (juce::ModifierKeys::altModifier)));
    EXPECT_EQ (f.param (28), 0.0f);

    f.engine.edit ([] (Song& s) { s.channels[0].modelParams[27] = 0.5f; }, true);
    sf::SfToggle loops (f.engine, sf::SfTarget::rack (0), 27, "Use loops", "tip");
    loops.mouseDown (test::mouseAt (loops, { 5, 5 }, test::leftButton()));
    EXPECT_EQ (f.param (27), 0.0f);
    loops.mouseDown (test::mouseAt (loops, { 5, 5 }, test::leftButton()));
    EXPECT_EQ (f.param (27), 1.0f);

    f.engine.edit ([] (Song& s) { s.channels[0].modelParams[29] = 3.0f; }, true);
    sf::SfChoice curve (f.engine, sf::SfTarget::rack (0), 29, "Velocity curve", {});
    const auto items = test::itemsOf (curve.makeMenu());
    ASSERT_EQ (items.size(), 5u);
    EXPECT_TRUE (items[3].isTicked);
    EXPECT_EQ (items[3].text, "Hard");
    items[1].action();
    EXPECT_EQ (f.param (29), 1.0f);

    // A target that is not a SoundFont channel shows defaults and changes nothing.
    sf::SfKnob other (f.engine, sf::SfTarget::rack (1), 28, "Volume");
    EXPECT_EQ (sf::currentParam (f.engine, sf::SfTarget::rack (1), 26), 64.0f);
    sf::setParam (f.engine, sf::SfTarget::rack (1), 28, 5.0f);
    EXPECT_TRUE (f.engine.getSong().channels[1].modelParams.empty());
}

TEST (SoundFontEditor, TitlePresetsAndStepping)
{
    EditorFixture f;
    auto editor = f.editor();
    ASSERT_EQ (editor->presets.size(), 3u);
    EXPECT_EQ (editor->titleText, "Keys  (Keys.sf2)");
    EXPECT_EQ (editor->patchButton.getButtonText(), "000:005  Grand");
    editor->stepPreset (-1); // wraps to the last
    EXPECT_EQ (f.param (0), 128.0f);
    EXPECT_EQ (editor->patchButton.getButtonText(), "128:000  Kit");
    editor->stepPreset (1);
    EXPECT_EQ (f.param (1), 5.0f);
    f.engine.edit ([] (Song& s) { s.channels[0].modelParams[1] = 99.0f; }, true);
    editor->syncFromChannel();
    EXPECT_EQ (editor->patchButton.getButtonText(), "000:099  --");
    editor->stepPreset (1); // no match: from index 0 to index 1
    EXPECT_EQ (f.param (1), 7.0f);

    const auto patchItems = test::itemsOf (editor->makePatchMenu());
    ASSERT_EQ (patchItems.size(), 3u);
    EXPECT_TRUE (patchItems[1].isTicked);
    EXPECT_EQ (patchItems[2].text, "128:000  Kit");

    // Undo reaches the window through its timer's check.
    f.engine.undo();
    editor->syncFromChannel();
    EXPECT_EQ (editor->patchButton.getButtonText(), "000:099  --");
}

TEST (SoundFontEditor, RouteMenuListsInserts)
{
    EditorFixture f (200);
    f.engine.edit ([] (Song& s)
    {
        for (auto& insert : s.mixer)
            insert.name.clear();
        s.mixer[2].name = "Drums";
    }, true);
    auto editor = f.editor();
    int chosen = -5;
    const auto items = test::itemsOf (editor->makeRouteMenu (5, [&] (int v) { chosen = v; }));
    ASSERT_EQ (items.size(), 127u); // None, Master, inserts 1..125
    EXPECT_EQ (items[0].text, "None");
    EXPECT_TRUE (items[0].isTicked);
    EXPECT_EQ (items[1].text, "Master");
    EXPECT_EQ (items[126].text, "Insert 125");
    EXPECT_EQ (items[3].text, "2: Drums");
    items[3].action();
    EXPECT_EQ (chosen, 2);
}

TEST (SoundFontEditor, ListRowsSearchAndStatus)
{
    EditorFixture f;
    auto editor = f.editor();
    EXPECT_EQ (editor->list.getNumRows(), 3);
    EXPECT_EQ (editor->list.getSelectedRow(), 0);
    EXPECT_EQ (editor->statusLabel.getText(), "3 presets");
    EXPECT_EQ (editor->list.getTooltipForRow (0).upToFirstOccurrenceOf ("\n", false, false), "Grand (Keys, 0:5)");
    std::string file;
    int bank = -1, program = -1;
    ASSERT_TRUE (sf::parsePresetDragText (editor->list.getDragSourceDescription (editor->list.getSelectedRows()).toString(), file, bank, program));
    EXPECT_EQ (file, f.fontPath);
    EXPECT_EQ (program, 5);

    // Typing switches to the library search, with the font column.
    editor->searchBox.setText ("kit", false);
    editor->searchBox.onTextChange();
    EXPECT_TRUE (editor->searchAll);
    EXPECT_TRUE (editor->list.showFont);
    EXPECT_TRUE (editor->statusLabel.getText().contains ("shown"));
    // Back to this font, the word still filters by name or category.
    editor->thisFontButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (editor->searchAll);
    EXPECT_EQ (editor->list.getNumRows(), 1);
    EXPECT_EQ (editor->statusLabel.getText(), "3 presets");

    // Activating a row loads it into the channel.
    editor->list.onActivate (editor->list.rows[0]);
    EXPECT_EQ (f.param (0), 128.0f);

    // Two rows of the same preset: the later one is selected.
    std::vector<sf::Row> rows (2, sf::Row { "/a.sf2", "A", "x", "Piano", 0, 1 });
    editor->list.setRows (rows, "/a.sf2", 0, 1);
    EXPECT_EQ (editor->list.getSelectedRow(), 1);
}

TEST (SoundFontEditor, LayoutFollowsTheWidth)
{
    EditorFixture f;
    auto editor = f.editor (699, 600);
    EXPECT_GT (editor->list.getY(), editor->patchButton.getBottom() + 300); // under the controls
    editor->setSize (700, 600);
    EXPECT_LT (editor->list.getY(), editor->patchButton.getBottom() + 120); // beside them
    ASSERT_EQ (editor->sections.size(), 7u);
    EXPECT_EQ (editor->sections[0].title, "Envelope");
    EXPECT_EQ (editor->sections[6].title, "Options");
    editor->setSize (800, 500);
    EXPECT_EQ ((int) editor->sections[0].bounds.getHeight(), 96); // (460 - 70) / 3 capped at 96
    editor->setSize (40, 30);
    for (const auto& s : editor->sections)
    {
        EXPECT_GE (s.bounds.getWidth(), 0.0f);
        EXPECT_GE (s.bounds.getHeight(), 0.0f);
    }

    editor->setSize (800, 500);
    test::AppLook look;
    const auto image = test::paintToImage (*editor);
    test::saveShot (image, "soundfont-editor", 1);
    // The list's dark screen and the sections are drawn.
    EXPECT_NE (image.getPixelAt (editor->list.getX() - 1, editor->list.getY() + 40), image.getPixelAt (4, 4));
}
} // namespace

#include "ui/channelsettings/ChannelSettingsWindows.h"

namespace
{
TEST (ScreenSoundFontEditor, ChannelSettingsOfASoundFontChannelShowTheEditor)
{
    KELV_NEEDS_DISPLAY();
    EditorFixture f;
    test::AppLook look;
    showChannelSettings (f.engine, 0);
    test::pumpMessages();
    sf::SoundFontEditor* editor = nullptr;
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* found = test::firstDescendant<sf::SoundFontEditor> (*juce::Desktop::getInstance().getComponent (i)))
            editor = found;
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isShowing());
    EXPECT_EQ (editor->titleText, "Keys  (Keys.sf2)");
    test::saveShot (editor->createComponentSnapshot (editor->getLocalBounds()), "soundfont-editor-window", 1);
    closeChannelSettings (0);
    test::pumpMessages();
}
} // namespace
