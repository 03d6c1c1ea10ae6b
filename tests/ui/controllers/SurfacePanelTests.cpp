#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "fx/EffectSlotRules.h"
#include "instruments/InstrumentKind.h"
#include "model/Song.h"
#include "ui/channelsettings/ChannelSettingsWindows.h"
#include "ui/controllers/SurfacePanel.h"
#include "ui/fxeditor/SlotEditorWindow.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
SurfaceControl control (std::uint8_t kind, const char* name, float x, float y, float value = 0.5f)
{
    SurfaceControl c;
    c.kind = kind;
    c.name = name;
    c.x = x;
    c.y = y;
    c.value = value;
    return c;
}

/** A song with a control surface in insert 1, slot 0 and a Dashboard as channel 0. */
struct SurfaceFixture
{
    AudioEngine engine { false };
    std::unique_ptr<juce::Component> owner;
    SurfacePanel* panel = nullptr;

    SurfaceFixture (bool dashboard, std::vector<SurfaceControl> controls)
    {
        Song song;
        song.mixer = makeMixerInserts (4);
        auto slot = initEffectSlot (EffectKind::controlSurface);
        slot.patcher.surface = dashboard ? std::vector<SurfaceControl>() : controls;
        surface::syncSlotParams (slot);
        song.mixer[1].effects.push_back (slot);
        ChannelDef c;
        c.name = "Dash";
        c.instrument = (std::uint8_t) InstrumentKind::dashboard;
        c.patcher.surface = dashboard ? controls : std::vector<SurfaceControl>();
        song.channels.push_back (c);
        engine.setSong (std::move (song));
        open (dashboard ? makeDashboardEditor (engine, 0) : makeControlSurfaceEditorForSlot (engine, 1, 0));
    }
    void open (std::unique_ptr<juce::Component> made)
    {
        owner = std::move (made);
        panel = dynamic_cast<SurfacePanel*> (owner.get());
        panel->resized();
    }
    const std::vector<SurfaceControl>& dashControls() const { return engine.getSong().channels[0].patcher.surface; }
    const EffectSlot& slot() const { return engine.getSong().mixer[1].effects[0]; }

    // panel point of a content position
    static juce::Point<float> at (float x, float y) { return { x, y + SurfacePanel::toolbarHeight }; }

    void press (juce::Point<float> p, juce::ModifierKeys mods = test::leftButton()) { panel->mouseDown (test::mouseAt (*panel, p, mods, 1, p)); }
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = test::leftButton())
    {
        panel->mouseDrag (test::mouseAt (*panel, to, mods, 1, from));
    }
    void release (juce::Point<float> p) { panel->mouseUp (test::mouseAt (*panel, p, {}, 1, p)); }

    void choose (const juce::PopupMenu& menu, const juce::String& text)
    {
        const auto items = test::itemsOf (menu);
        const auto* item = test::findItem (items, text);
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->action);
        item->action();
    }
};
} // namespace

TEST (SurfacePanel, EmptyDashboardOpensSmallAndPlusPlacesKnobsOnTheGrid)
{
    SurfaceFixture f (true, {});
    EXPECT_EQ (f.panel->getWidth(), 560);
    EXPECT_EQ (f.panel->getHeight(), 380);
    ASSERT_NE (f.panel->midiButtonIfAny(), nullptr);

    f.choose (f.panel->addMenu ({ 40.0f, 60.0f }, &f.panel->addButton()), "Knob");
    ASSERT_EQ (f.dashControls().size(), 1u);
    EXPECT_EQ (f.dashControls()[0].name, "Knob 1");
    EXPECT_EQ (f.dashControls()[0].x, 40.0f);
    EXPECT_EQ (f.dashControls()[0].y, 30.0f);
    EXPECT_EQ (f.dashControls()[0].value, 0.5f);

    f.choose (f.panel->addMenu ({ 40.0f, 60.0f }, &f.panel->addButton()), "Knob");
    ASSERT_EQ (f.dashControls().size(), 2u);
    EXPECT_EQ (f.dashControls()[1].name, "Knob 2");
    EXPECT_EQ (f.dashControls()[1].x, 120.0f);
    EXPECT_EQ (f.dashControls()[1].y, 30.0f);

    // a right-click on empty space adds where it was clicked; an XY pad starts at 0 / 0.5
    f.choose (f.panel->addMenu (f.at (304, 205), nullptr), "XY pad");
    ASSERT_EQ (f.dashControls().size(), 3u);
    EXPECT_EQ (f.dashControls()[2].name, "XY pad 1");
    EXPECT_EQ (f.dashControls()[2].x, 300.0f);
    EXPECT_EQ (f.dashControls()[2].y, 210.0f);
    EXPECT_EQ (f.dashControls()[2].value, 0.0f);
    EXPECT_EQ (f.dashControls()[2].value2, 0.5f);
}

TEST (SurfacePanel, KnobDragsResetsAndWheelsEachAsOneUndoStep)
{
    SurfaceFixture f (true, { control (0, "K", 40, 30) });
    const auto centre = f.at (68, 58);
    struct Case
    {
        float pixelsUp;
        int mods;
        float expected;
    } cases[] = { { 100, 0, 1.0f }, { 300, 0, 1.0f }, { 100, juce::ModifierKeys::shiftModifier, 0.6f }, { -50, 0, 0.25f } };
    for (const auto& c : cases)
    {
        f.engine.edit ([] (Song& s) { s.channels[0].patcher.surface[0].value = 0.5f; }, false);
        const int before = f.engine.currentHistoryStep();
        f.press (centre);
        f.drag (centre, centre - juce::Point<float> (0, c.pixelsUp), test::leftButton (c.mods));
        f.release (centre);
        EXPECT_NEAR (f.dashControls()[0].value, c.expected, 1e-5f) << c.pixelsUp;
        EXPECT_EQ (f.engine.currentHistoryStep(), before + 1);
    }

    f.press (centre, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (f.dashControls()[0].value, 0.5f);
    f.drag (centre, centre - juce::Point<float> (0, 80)); // no drag after a reset
    EXPECT_EQ (f.dashControls()[0].value, 0.5f);
    f.release (centre);

    f.panel->mouseWheelMove (test::mouseAt (*f.panel, centre), test::wheel (0, 1.0f));
    EXPECT_NEAR (f.dashControls()[0].value, 0.55f, 1e-5f);
    f.panel->mouseWheelMove (test::mouseAt (*f.panel, centre, juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)), test::wheel (0, -1.0f));
    EXPECT_NEAR (f.dashControls()[0].value, 0.54f, 1e-5f);
}

TEST (SurfacePanel, ButtonsAreMomentaryCheckBoxesToggleAndPadsJump)
{
    SurfaceFixture f (true, { control (2, "B", 20, 20, 0.0f), control (3, "C", 20, 80), control (4, "P", 200, 20, 0.0f) });
    const auto button = f.at (50, 30);
    f.press (button);
    EXPECT_EQ (f.dashControls()[0].value, 1.0f);
    f.release (button);
    EXPECT_EQ (f.dashControls()[0].value, 0.0f);

    const auto box = f.at (30, 90);
    f.press (box); // exactly 0.5 turns on
    f.release (box);
    EXPECT_EQ (f.dashControls()[1].value, 1.0f);
    f.press (box);
    f.release (box);
    EXPECT_EQ (f.dashControls()[1].value, 0.0f);

    const auto pad = f.at (200 + 35, 20 + 105); // x 1/4 across, y 1/4 up
    f.press (pad);
    EXPECT_NEAR (f.dashControls()[2].value, 0.25f, 1e-5f);
    EXPECT_NEAR (f.dashControls()[2].value2, 0.25f, 1e-5f);
    f.drag (pad, f.at (500, -40)); // beyond the pad: clamped
    EXPECT_EQ (f.dashControls()[2].value, 1.0f);
    EXPECT_EQ (f.dashControls()[2].value2, 1.0f);
    f.release (pad);

    // the wheel over a button neither changes it nor scrolls; in the toolbar it scrolls
    f.panel->mouseWheelMove (test::mouseAt (*f.panel, button), test::wheel (0, 1.0f));
    EXPECT_EQ (f.dashControls()[0].value, 0.0f);
}

TEST (SurfacePanel, EditModeMovesOnTheGridAndNotPastTheEdge)
{
    SurfaceFixture f (true, { control (0, "K", 40, 30), control (1, "S", 200, 30) });
    f.panel->editButton().triggerClick();
    test::pumpMessages();
    ASSERT_TRUE (f.panel->editButton().getToggleState());
    const auto grab = f.at (50, 40);
    f.press (grab);
    f.drag (grab, grab + juce::Point<float> (23, 47));
    EXPECT_EQ (f.dashControls()[0].x, 60.0f);
    EXPECT_EQ (f.dashControls()[0].y, 80.0f);
    EXPECT_EQ (f.dashControls()[0].value, 0.5f); // moving plays nothing
    f.drag (grab, grab - juce::Point<float> (300, 300));
    EXPECT_EQ (f.dashControls()[0].x, 0.0f);
    EXPECT_EQ (f.dashControls()[0].y, 0.0f);
    f.release (grab);

    EXPECT_EQ (f.panel->badgeOf (1), "2");
    f.panel->setMidi (1, 0, 74, 0, 127);
    EXPECT_EQ (f.panel->badgeOf (1), "2 CC74");
    f.panel->setMidi (1, 5, 60, 0, 127);
    EXPECT_EQ (f.panel->badgeOf (1), "2 C4");
    f.panel->setMidi (1, 3, 0, 0, 127);
    EXPECT_EQ (f.panel->badgeOf (1), "2 AT");
}

TEST (SurfacePanel, ControlMenuSizesSendMidiAndDeleteRenumbers)
{
    auto sized = control (0, "A", 20, 20);
    sized.size = 1.004f;
    SurfaceFixture f (true, { sized, control (0, "B", 100, 20), control (0, "C", 180, 20), control (4, "P", 300, 20) });

    const auto menu = f.panel->controlMenu (0);
    const auto* sizes = test::findSubMenu (menu, "Size");
    ASSERT_NE (sizes, nullptr);
    const auto sizeItems = test::itemsOf (*sizes);
    ASSERT_EQ (sizeItems.size(), 4u);
    for (const auto& item : sizeItems)
        EXPECT_EQ (item.isTicked, item.text == "100%") << item.text;
    // a Dashboard panel of a channel index names the channel's value as automation target
    EXPECT_NE (test::findItem (test::itemsOf (menu), "Rename..."), nullptr);
    EXPECT_GT (test::itemsOf (menu).size(), 4u);

    const auto* midi = test::findSubMenu (menu, "Send MIDI");
    ASSERT_NE (midi, nullptr);
    EXPECT_TRUE (test::findItem (test::itemsOf (*midi), "Controller output only")->isTicked);
    EXPECT_EQ (test::findSubMenu (f.panel->controlMenu (3), "Send MIDI"), nullptr); // not for an XY pad

    f.choose (*sizes, "150%");
    EXPECT_EQ (f.dashControls()[0].size, 1.5f);

    EXPECT_EQ (f.panel->badgeOf (1), "2");
    EXPECT_EQ (f.panel->badgeOf (2), "3");
    f.choose (f.panel->controlMenu (0), "Delete");
    ASSERT_EQ (f.dashControls().size(), 3u);
    EXPECT_EQ (f.dashControls()[0].name, "B");
    EXPECT_EQ (f.panel->badgeOf (0), "1");
    EXPECT_EQ (f.panel->badgeOf (1), "2");
}

TEST (SurfacePanel, ControlSurfaceMirrorsParametersAndStopsAt192Values)
{
    std::vector<SurfaceControl> many;
    for (int i = 0; i < 191; ++i)
        many.push_back (control (0, "K", (float) (i % 10) * 60, (float) (i / 10) * 80, 0.0f));
    SurfaceFixture f (false, many);
    EXPECT_EQ (f.panel->midiButtonIfAny(), nullptr);
    EXPECT_EQ (test::findSubMenu (f.panel->controlMenu (0), "Send MIDI"), nullptr);
    EXPECT_EQ (f.panel->getWidth(), 620);
    EXPECT_EQ (f.panel->getHeight(), 900);

    f.choose (f.panel->addMenu ({ 40.0f, 60.0f }, nullptr), "XY pad");
    EXPECT_EQ (f.slot().patcher.surface.size(), 191u);
    f.choose (f.panel->addMenu ({ 40.0f, 60.0f }, nullptr), "Knob");
    ASSERT_EQ (f.slot().patcher.surface.size(), 192u);
    EXPECT_EQ (f.slot().patcher.surface[191].name, "Knob 192");
    f.choose (f.panel->addMenu ({ 40.0f, 60.0f }, nullptr), "Button");
    EXPECT_EQ (f.slot().patcher.surface.size(), 192u);

    const int before = f.engine.currentHistoryStep();
    f.panel->setValue (5, 0.75f, 0.0f);
    EXPECT_EQ (f.slot().patcher.surface[5].value, 0.75f);
    EXPECT_EQ (f.slot().params[5], 0.75f);
    EXPECT_EQ (f.engine.currentHistoryStep(), before + 1);
    f.engine.undo();
    EXPECT_EQ (f.slot().params[5], 0.0f);

    // the slot's controls offer the automation of the slot's effect parameter
    const auto items = test::itemsOf (f.panel->controlMenu (5));
    EXPECT_GT (items.size(), 4u);
}

TEST (SurfacePanel, PanelsWithoutOwnerShowNothingAndChangeNothing)
{
    SurfaceFixture f (false, { control (0, "K", 40, 30) });
    auto emptyBefore = test::paintToImage (*f.panel);
    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0] = initEffectSlot (EffectKind::controlSurface); s.mixer[1].effects[0].kind = 0; }, true);
    EXPECT_EQ (f.panel->controlAt (f.at (60, 50)), -1);
    f.choose (f.panel->addMenu ({ 40.0f, 60.0f }, nullptr), "Knob");
    EXPECT_TRUE (f.slot().patcher.surface.empty());
    f.press (f.at (60, 50));
    EXPECT_TRUE (f.panel->controlMenu (0).getNumItems() == 0);

    // without a base target the controls have no automation items
    SurfaceFixture g (false, { control (0, "K", 40, 30) });
    g.open (makeControlSurfaceEditor (g.engine, mixerSlot (1, 0), std::nullopt));
    EXPECT_EQ (test::itemsOf (g.panel->controlMenu (0)).front().text, "Rename...");

    for (const int index : { -1, 7 })
    {
        SurfaceFixture d (true, { control (0, "K", 40, 30) });
        d.open (makeDashboardEditor (d.engine, index));
        EXPECT_EQ (d.panel->controlAt (d.at (60, 50)), -1);
        EXPECT_EQ (d.panel->contentSize(), juce::Point<int>());
        d.panel->setValue (0, 1.0f, 0.0f);
        EXPECT_EQ (d.dashControls()[0].value, 0.5f);
    }
    juce::ignoreUnused (emptyBefore);
}

TEST (SurfacePanel, WideContentOpensWideWithScrollBarAndWheelScrolls)
{
    SurfaceFixture f (true, { control (0, "Far", 1944, 500) });
    EXPECT_EQ (f.panel->getWidth(), 1400);
    EXPECT_EQ (f.panel->getHeight(), 628);
    EXPECT_TRUE (f.panel->horizontalBar().isVisible());
    EXPECT_FALSE (f.panel->verticalBar().isVisible());

    // the wheel in the toolbar scrolls sideways with Shift
    f.panel->mouseWheelMove (test::mouseAt (*f.panel, { 100, 10 }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), test::wheel (0, -1.0f));
    test::pumpMessages();
    EXPECT_EQ (f.panel->horizontalBar().getCurrentRangeStart(), 120.0);
    EXPECT_EQ (f.panel->controlAt ({ 1944 - 120 + 10, 500 + 34 + 10 }), 0);
}

TEST (SurfacePanel, DashboardMidiSettingsAreOneUndoStep)
{
    SurfaceFixture f (true, {});
    const int before = f.engine.currentHistoryStep();
    surface::DashboardMidi m;
    m.channel = 3;
    m.program = 5;
    m.bankMsb = 2;
    auto* editor = dynamic_cast<SurfacePanel*> (f.owner.get());
    ASSERT_NE (editor, nullptr);
    // the dialog reads its fields and hands them to the owner's setter
    struct Field
    {
        const char* text;
        int expected;
    };
    for (const auto& [text, expected] : std::initializer_list<Field> { { "0", 0 }, { "1", 0 }, { "16", 15 }, { "17", 15 }, { "-4", 0 }, { "x", 0 } })
        EXPECT_EQ (SurfacePanel::channelFromField (text), expected) << text;
    for (const auto& [text, expected] : std::initializer_list<Field> { { "", 0 }, { " ", 0 }, { "0", 1 }, { "12abc", 12 }, { "999", 128 } })
        EXPECT_EQ (SurfacePanel::optionalField (text, 1, 128, 0), expected) << text;
    EXPECT_EQ (SurfacePanel::optionalField ("", 0, 127, -1), -1);
    EXPECT_EQ (SurfacePanel::fieldInteger ("20000", 0, 16383), 16383);
    EXPECT_EQ (SurfacePanel::fieldInteger ("20000", 0, 127), 127);
    EXPECT_EQ (SurfacePanel::fieldInteger ("99999999999999", 0, 127), 127);

    f.engine.edit ([m] (Song& s) { surface::writeDashboardMidi (s.channels[0].pluginState, m); }, true);
    EXPECT_EQ (f.engine.currentHistoryStep(), before + 1);
    EXPECT_EQ (surface::readDashboardMidi (f.engine.getSong().channels[0].pluginState), m);
}

TEST (SurfacePanel, PaintsEveryKindInBothModes)
{
    auto midiKnob = control (0, "Cutoff frequency of the filter", 20, 30, 0.8f);
    midiKnob.midiType = 0;
    midiKnob.midiNumber = 74;
    auto on = control (2, "Go", 100, 40, 1.0f);
    auto pad = control (4, "Pad", 360, 30, 0.25f);
    pad.value2 = 0.75f;
    SurfaceFixture f (true, { midiKnob, control (1, "Level", 200, 30, 0.3f), on, control (3, "Hold", 100, 100, 1.0f), pad });
    test::AppLook look;
    const auto play = test::paintToImage (*f.panel);
    test::saveShot (play, "surface-panel-play", 2);
    // the held-on button fills with the accent colour, the pad's point sits at (0.25, 0.75)
    EXPECT_EQ (play.getPixelAt (110, 34 + 45), theme::accent);
    EXPECT_EQ (play.getPixelAt ((int) (360 + 35), (int) (34 + 30 + 140 * 0.25f)), theme::valueLight);
    f.panel->editButton().triggerClick();
    test::pumpMessages();
    const auto edit = test::paintToImage (*f.panel);
    test::saveShot (edit, "surface-panel-edit", 2);
    // the edit-mode outline is drawn around the slider
    EXPECT_NE (edit.getPixelAt (198, 80), play.getPixelAt (198, 80));
}

namespace
{
juce::AlertWindow* openAlert (const juce::String& title)
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            if (box->getName() == title)
                return box;
    return nullptr;
}
} // namespace

TEST (ScreenSurfacePanel, DialogsReadTheirFieldsIntoOneUndoStepEach)
{
    KELV_NEEDS_DISPLAY();
    auto cc = control (0, "K", 20, 20);
    cc.midiType = 0;
    cc.midiNumber = 74;
    SurfaceFixture f (true, { cc });

    f.panel->editMidiSettings();
    auto* box = openAlert ("Dashboard MIDI");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTextEditorContents ("channel"), "1");
    EXPECT_EQ (box->getTextEditorContents ("program"), "");
    box->getTextEditor ("channel")->setText ("17");
    box->getTextEditor ("program")->setText ("0");
    box->getTextEditor ("msb")->setText (" 300 ");
    const int before = f.engine.currentHistoryStep();
    box->exitModalState (1);
    test::pumpMessages();
    const auto midi = surface::readDashboardMidi (f.engine.getSong().channels[0].pluginState);
    EXPECT_EQ (midi.channel, 15);
    EXPECT_EQ (midi.program, 1);
    EXPECT_EQ (midi.bankMsb, 127);
    EXPECT_EQ (midi.bankLsb, -1);
    EXPECT_EQ (f.engine.currentHistoryStep(), before + 1);

    // another type proposes its own defaults; a wide parameter number is kept up to 16383
    f.panel->editControlMidi (0, 2);
    box = openAlert ("Send MIDI");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTextEditorContents ("number"), "0");
    EXPECT_EQ (box->getTextEditorContents ("low"), "0");
    EXPECT_EQ (box->getTextEditorContents ("high"), "127");
    box->getTextEditor ("number")->setText ("20000");
    box->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (f.dashControls()[0].midiType, 2);
    EXPECT_EQ (f.dashControls()[0].midiNumber, 16383);

    f.panel->editControlMidi (0, 0);
    box = openAlert ("Send MIDI");
    ASSERT_NE (box, nullptr);
    box->getTextEditor ("number")->setText ("20000");
    box->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (f.dashControls()[0].midiNumber, 127);

    // channel pressure has no number field
    f.panel->editControlMidi (0, 3);
    box = openAlert ("Send MIDI");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getTextEditor ("number"), nullptr);
    box->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (f.dashControls()[0].midiType, 3);
    EXPECT_EQ (f.dashControls()[0].midiNumber, 0);

    // an empty name changes nothing; a closed panel drops the answer
    f.panel->rename (0);
    box = openAlert ("Rename");
    ASSERT_NE (box, nullptr);
    box->getTextEditor ("name")->setText ("   ");
    box->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (f.dashControls()[0].name, "K");
    f.panel->rename (0);
    box = openAlert ("Rename");
    ASSERT_NE (box, nullptr);
    box->getTextEditor ("name")->setText (" Cutoff ");
    f.owner.reset();
    box->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (f.dashControls()[0].name, "K");
}

TEST (ScreenSurfacePanel, SlotAndChannelWindowsOpenThePanel)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    SurfaceFixture f (false, { control (0, "Drive", 20, 20), control (4, "Pad", 100, 20) });
    f.engine.edit ([] (Song& s) { s.channels[0].patcher.surface = { control (2, "Go", 20, 20), control (3, "Hold", 20, 70) }; }, false);

    openMixerSlotEditor (f.engine, 1, 0);
    auto* slotWindow = findSlotEditor (f.engine, 1, 0);
    ASSERT_NE (slotWindow, nullptr);
    auto* slotPanel = dynamic_cast<SurfacePanel*> (slotWindow->getContentComponent());
    ASSERT_NE (slotPanel, nullptr);
    EXPECT_EQ (slotPanel->midiButtonIfAny(), nullptr);
    test::saveShot (slotWindow->createComponentSnapshot (slotWindow->getLocalBounds()), "surface-slot-window", 1);

    showChannelSettings (f.engine, 0);
    auto* channelWindow = findChannelSettings (0, 0);
    ASSERT_NE (channelWindow, nullptr);
    auto* dashPanel = test::firstDescendant<SurfacePanel> (*channelWindow);
    ASSERT_NE (dashPanel, nullptr);
    EXPECT_NE (dashPanel->midiButtonIfAny(), nullptr);
    EXPECT_EQ (dashPanel->getWidth(), 560);
    EXPECT_EQ (dashPanel->getHeight(), 380);
    test::saveShot (channelWindow->createComponentSnapshot (channelWindow->getLocalBounds()), "surface-dashboard-window", 1);

    closeAllChannelSettings();
    closeAllSlotEditors (f.engine);
    test::pumpMessages();
}
