#include "tests/ui/widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "model/Song.h"
#include "ui/fxeditor/LayoutEditor.h"
#include "ui/fxeditor/SlotEditorWindow.h"
#include "ui/layouts/LayoutCatalogue.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
struct LayoutEditorFixture : ::testing::Test
{
    AudioEngine engine { false };
    std::unique_ptr<LayoutEditor> editor;

    void open (EffectKind kind, int page = 0, std::function<void (EffectSlot&)> prepare = {})
    {
        Song song;
        song.mixer = makeMixerInserts (2);
        auto slot = initEffectSlot (kind);
        if (prepare)
            prepare (slot);
        song.mixer[1].effects = { slot };
        engine.setSong (std::move (song));
        editor = std::make_unique<LayoutEditor> (engine, 1, 0, (int) kind, 1.0f, page);
    }

    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, editor.get(), editor.get(), now, down, now, 1, false);
    }

    const EffectSlot& slot() const { return engine.getSong().mixer[1].effects[0]; }
    float param (const char* name) const { return slot().params[(size_t) findParamIndex (slot().kind, name)]; }

    /** Presses and releases at a point of a control's rectangle given in parts of its size. */
    void click (int control, float fx, float fy, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const auto r = editor->controlArea (editor->layoutInUse().controls[(size_t) control]);
        const juce::Point<float> at (r.getX() + r.getWidth() * fx, r.getY() + r.getHeight() * fy);
        const auto e = event (at, at, mods);
        editor->mouseDown (e);
        editor->mouseUp (e);
    }

    void dragVertically (int control, float pixels)
    {
        const auto r = editor->controlArea (editor->layoutInUse().controls[(size_t) control]);
        const auto start = r.getCentre();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        editor->mouseDown (event (start, start, mods));
        const auto moved = event (start.translated (0, -pixels), start, mods);
        editor->mouseDrag (moved);
        editor->mouseUp (moved);
    }
};

TEST_F (LayoutEditorFixture, OpensOnTheKindsOwnPageUnlessAnotherIsAsked)
{
    struct Case
    {
        EffectKind kind;
        int asked;
        float spaceEngine;
        int expected;
    };
    for (const auto& c : { Case { EffectKind::rurodiLimiter, 0, 0, 0 }, Case { EffectKind::rurodiLimiter, 1, 0, 1 },
                           Case { EffectKind::diraRizi, 0, 0.0f, 0 }, Case { EffectKind::diraRizi, 0, 0.5f, 1 },
                           Case { EffectKind::diraRizi, 2, 1.0f, 2 }, Case { EffectKind::rozo, 0, 0, 3 },
                           Case { EffectKind::zavovar, 0, 0, 3 } })
    {
        open (c.kind, c.asked, [&] (EffectSlot& s) { s.params[53] = c.spaceEngine; });
        EXPECT_EQ (editor->getPage(), c.expected) << (int) c.kind << " asked " << c.asked;
    }
}

TEST_F (LayoutEditorFixture, WindowSizeFollowsTheLayoutAndTheHintStrip)
{
    open (EffectKind::rurodiDelay3);
    EXPECT_EQ (editor->getWidth(), 752);
    EXPECT_EQ (editor->getHeight(), 26 + 220);
    open (EffectKind::compressor); // the system's own effects get the hint strip
    EXPECT_EQ (editor->getHeight(), 26 + getLayout (1).height + 20);
    EXPECT_EQ (editor->layoutInUse().width, getLayout (1).width);
    open (EffectKind::ember);
    EXPECT_EQ (editor->layoutInUse().height, 380);
}

TEST_F (LayoutEditorFixture, PageSwitchesSetThePageAndTheirParameter)
{
    open (EffectKind::rurodiLimiter);
    click (8, 0.75f, 0.5f); // "Comp"
    EXPECT_EQ (editor->getPage(), 1);
    EXPECT_EQ (editor->controlAt (editor->controlArea (editor->layoutInUse().controls[18]).getCentre()), 18);
    click (8, 0.25f, 0.5f);
    EXPECT_EQ (editor->getPage(), 0);
    EXPECT_EQ (editor->controlAt (editor->controlArea (editor->layoutInUse().controls[12]).getCentre()), 12);

    open (EffectKind::diraRizi);
    click (66, 0.9f, 0.5f); // "Space"
    EXPECT_EQ (editor->getPage(), 1);
    EXPECT_EQ (param ("Space engine"), 1.0f);
    click (66, 0.1f, 0.5f);
    EXPECT_EQ (editor->getPage(), 0);
    EXPECT_EQ (param ("Space engine"), 0.0f);

    // the bank switch strides by three, the value switch by one
    open (EffectKind::rozo);
    editor->setPage (0);
    click (4, 3.5f / 9.0f, 0.5f); // bank "3"
    EXPECT_EQ (editor->getPage(), 9);
    click (5, 0.5f, 0.5f); // "Pan"
    EXPECT_EQ (editor->getPage(), 10);
    click (4, 0.5f / 9.0f, 0.5f); // "M"
    EXPECT_EQ (editor->getPage(), 1);
}

TEST_F (LayoutEditorFixture, ControlsEditTheirParametersThroughTheEngine)
{
    open (EffectKind::rurodiDelay3);
    // option list of four rows: the third is "Ping pong" at 2/3
    click (9, 0.5f, 0.6f);
    EXPECT_FLOAT_EQ (param ("Delay type"), 2.0f / 3.0f);
    // two options without explicit values: "Sat" sets 1
    click (30, 0.5f, 0.9f);
    EXPECT_EQ (param ("Saturation type"), 1.0f);
    // a toggle flips
    const float sync = param ("Tempo sync");
    click (4, 0.1f, 0.5f);
    EXPECT_EQ (param ("Tempo sync"), sync >= 0.5f ? 0.0f : 1.0f);
    // a horizontal slider follows the mouse over its box less four units at each end
    click (6, 0.5f, 0.5f);
    EXPECT_NEAR (param ("Time smoothing"), 0.5f, 0.01f);
    // a knob drag moves the value up
    const float before = param ("Feedback");
    dragVertically (12, 40.0f);
    EXPECT_GT (param ("Feedback"), before);

    open (EffectKind::rurodiLimiter);
    // the curve stepper moves by whole steps of 1/7
    const float curve = param ("Attack curve");
    click (16, 0.95f, 0.3f);
    EXPECT_NEAR (param ("Attack curve"), std::min (1.0f, std::round (curve * 7.0f) / 7.0f + 1.0f / 7.0f), 1e-5f);

    open (EffectKind::vorixChorus); // an xy pad drives two parameters
    click (1, 0.25f, 0.25f);
    EXPECT_NEAR (param ("Delay"), 0.25f, 0.02f);
    EXPECT_NEAR (param ("Feedback"), 0.75f, 0.02f);
}

TEST_F (LayoutEditorFixture, ShowConditionsHideControlsFromTheMouse)
{
    open (EffectKind::diraRizi, 0, [] (EffectSlot& s) { s.params[(size_t) findParamIndex (51, "Pitch type")] = 0.0f; });
    const auto& controls = editor->layoutInUse().controls;
    // rows 36 and 26 (feedback and feed-forward groups) share the pitch section
    EXPECT_EQ (editor->controlAt (editor->controlArea (controls[35]).getCentre()), 35);
    open (EffectKind::diraRizi, 0, [] (EffectSlot& s) { s.params[(size_t) findParamIndex (51, "Pitch type")] = 1.0f; });
    EXPECT_NE (editor->controlAt (editor->controlArea (controls[35]).getCentre()), 35);
}

TEST_F (LayoutEditorFixture, OptionsMenuAndHintStrip)
{
    open (EffectKind::vintageChorus);
    EXPECT_EQ (editor->optionsMenuItems(), juce::StringArray ({ "Reset to defaults", "", "Link Chorus 1&2", "", "Bypass" }));
    open (EffectKind::rurodiFilter);
    EXPECT_EQ (editor->optionsMenuItems(), juce::StringArray ({ "Reset to defaults", "", "", "Bypass" }));

    open (EffectKind::kilnChannel, 0, [] (EffectSlot& s) { s.params[2] = 1.0f; });
    EXPECT_EQ (editor->stripText(), juce::String::fromUTF8 ("Console: Tube \xe2\x80\x94 a tube desk: round, dark, the most noise"));
    open (EffectKind::rurodiDelay2);
    EXPECT_TRUE (editor->stripText().isEmpty());
}

TEST_F (LayoutEditorFixture, PaintsEveryLayout)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {});
    for (int k = 0; k <= 115; ++k)
    {
        if (k == (int) EffectKind::plugin || k == (int) EffectKind::parallel)
            continue;
        open ((EffectKind) k);
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (image);
            editor->paint (g);
        }
        // the header is drawn, and the body holds more than the background
        EXPECT_NE (image.getPixelAt (2, 2).getARGB(), 0u) << k;
        if (dir.isNotEmpty())
        {
            juce::FileOutputStream out (juce::File (dir).getChildFile ("layout-" + juce::String (k) + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
    }
}
TEST_F (LayoutEditorFixture, HeaderStripUndoesTheEditorsChangesAndSwitchesSettings)
{
    open (EffectKind::rurodiDelay3);
    const auto at = [this] (juce::Point<float> p) {
        const auto e = event (p, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        editor->mouseMove (e);
        editor->mouseDown (e);
        editor->mouseUp (e);
    };
    auto& header = editor->headerBar();
    const float before = param ("Delay type");
    click (9, 0.5f, 0.6f);
    ASSERT_NE (param ("Delay type"), before);
    at (header.undoRect.getCentre());
    EXPECT_FLOAT_EQ (param ("Delay type"), before);
    at (header.redoRect.getCentre());
    EXPECT_NE (param ("Delay type"), before);

    at (header.settingBRect.getCentre());
    EXPECT_TRUE (slot().abB);
    click (9, 0.5f, 0.1f);
    const float inB = param ("Delay type");
    at (header.settingARect.getCentre());
    EXPECT_FALSE (slot().abB);
    EXPECT_NE (param ("Delay type"), inB);
    EXPECT_EQ (editor->getHint (header.copyRect.getCentre().toInt()).text.isEmpty(), header.copyRect.isEmpty());
    EXPECT_EQ (editor->getHint (header.settingARect.getCentre().toInt()).text, "Setting A: compare two settings (A / B)");

    // the title keeps the space left of the strip
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        editor->paint (g);
    }
    test::saveShot (image.getClippedImage ({ 0, 0, editor->getWidth(), LayoutEditor::headerHeight }), "layout-editor-header", 2);
    EXPECT_GT (header.undoRect.getX(), 60.0f);
}

struct ScreenLayoutEditor : LayoutEditorFixture
{
};

TEST_F (ScreenLayoutEditor, SlotWindowShowsTheLayoutAtItsSize)
{
    KELV_NEEDS_DISPLAY();
    for (auto kind : { EffectKind::diraRizi, EffectKind::rurodiMultiband, EffectKind::vintageChorus })
    {
        open (kind);
        openMixerSlotEditor (engine, 1, 0);
        auto* window = findSlotEditor (engine, 1, 0);
        ASSERT_NE (window, nullptr);
        auto* content = dynamic_cast<LayoutEditor*> (window->getContentComponent());
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (content->getWidth(), getLayout ((std::uint8_t) kind).width);
        EXPECT_EQ (content->getHeight(), LayoutEditor::headerHeight + getLayout ((std::uint8_t) kind).height);
        test::pumpMessages();
        if (const auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
        {
            const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
            juce::FileOutputStream out (juce::File (dir).getChildFile ("window-" + juce::String ((int) kind) + ".png"));
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (image, out);
        }
        EXPECT_TRUE (closeSlotWindows (engine, 1, 0));
        test::pumpMessages();
    }
    closeAllSlotEditors (engine);
}
} // namespace
} // namespace kelv
