#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "fx/EffectSlotRules.h"
#include "model/Song.h"
#include "ui/controllers/ControllerWindows.h"
#include "ui/controllers/SurfacePanel.h"
#include "ui/controllers/XyEditor.h"
#include "ui/fxeditor/SlotEditorWindow.h"
#include "ui/fxeditor/SlotWindowRegistry.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
struct ControllerWindowsFixture
{
    AudioEngine engine { false };

    ControllerWindowsFixture()
    {
        Song song;
        song.mixer = makeMixerInserts (4);
        song.mixer[0].name = "Main";
        song.mixer[2].name = "Pads";
        song.mixer[3].name.clear();
        song.mixer[0].effects.push_back (initEffectSlot (EffectKind::xyController));
        song.mixer[2].effects.push_back (initEffectSlot (EffectKind::reverb));
        song.mixer[2].effects.push_back (initEffectSlot (EffectKind::xyzController));
        song.mixer[3].effects.push_back (initEffectSlot (EffectKind::controlSurface));
        engine.setSong (std::move (song));
    }

    /** Lets the message loop run until the slot's window is gone, for at most a few seconds. */
    bool closesByItself (int insert, int slot)
    {
        for (int i = 0; i < 500 && Controller164Windows::find (insert, slot) != nullptr; ++i)
        {
            juce::Thread::sleep (10);
            test::pumpMessages();
        }
        return Controller164Windows::find (insert, slot) == nullptr;
    }
};
} // namespace

TEST (ControllerWindows, ControllerKindsAndSlotLocations)
{
    for (int kind : { 103, 104, 105 })
        EXPECT_TRUE (isControllerKind (kind)) << kind;
    for (int kind : { 0, 4, 90, 91, 102, 106 })
        EXPECT_FALSE (isControllerKind (kind)) << kind;

    ControllerWindowsFixture f;
    const auto& song = f.engine.getSong();
    EXPECT_EQ (slotLocationText (song, 0, 0), "Master (slot 1)");
    EXPECT_EQ (slotLocationText (song, 2, 1), "Pads (slot 2)");
    EXPECT_EQ (slotLocationText (song, 3, 9), "Insert 3 (slot 10)");
}

TEST (ScreenControllerWindows, OneWindowPerSlotThatClosesWithItsSlot)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    ControllerWindowsFixture f;

    // Positions that hold no slot open nothing.
    for (auto [insert, slot] : { std::pair { -1, 0 }, { 0, -1 }, { 4, 0 }, { 0, 1 } })
        Controller164Windows::open (f.engine, insert, slot);
    EXPECT_EQ (SlotWindowRegistry<ControllerWindow>::count(), 0);

    openMixerSlotEditor (f.engine, 0, 0);
    Controller164Windows::open (f.engine, 0, 0);
    EXPECT_EQ (SlotWindowRegistry<ControllerWindow>::count(), 1);
    auto* xyWindow = Controller164Windows::find (0, 0);
    ASSERT_NE (xyWindow, nullptr);
    EXPECT_EQ (findSlotEditor (f.engine, 0, 0), xyWindow);
    EXPECT_EQ (xyWindow->getName(), "X-Y Controller - Master (slot 1)");
    EXPECT_NE (dynamic_cast<XyEditor*> (xyWindow->getContentComponent()), nullptr);

    Controller164Windows::open (f.engine, 2, 1);
    Controller164Windows::open (f.engine, 3, 0);
    ASSERT_NE (Controller164Windows::find (2, 1), nullptr);
    EXPECT_EQ (Controller164Windows::find (2, 1)->getName(), "X-Y-Z Controller - Pads (slot 2)");
    auto* surfaceWindow = Controller164Windows::find (3, 0);
    ASSERT_NE (surfaceWindow, nullptr);
    EXPECT_EQ (surfaceWindow->getName(), "Control Surface - Insert 3 (slot 1)");
    EXPECT_NE (dynamic_cast<SurfacePanel*> (surfaceWindow->getContentComponent()), nullptr);
    test::saveShot (xyWindow->createComponentSnapshot (xyWindow->getLocalBounds()), "controller-window-xy", 1);
    test::saveShot (surfaceWindow->createComponentSnapshot (surfaceWindow->getLocalBounds()), "controller-window-surface", 1);

    // Two clicks on the close button before the deferred call runs delete the window once.
    xyWindow->closeButtonPressed();
    xyWindow->closeButtonPressed();
    EXPECT_EQ (Controller164Windows::find (0, 0), xyWindow);
    test::pumpMessages();
    EXPECT_EQ (Controller164Windows::find (0, 0), nullptr);
    EXPECT_EQ (SlotWindowRegistry<ControllerWindow>::count(), 2);

    // Another controller of the same kind in the place keeps the window; another kind closes it,
    // and so does deleting the slot.
    f.engine.edit ([] (Song& s) { s.mixer[3].effects[0] = initEffectSlot (EffectKind::controlSurface); }, true);
    f.engine.edit ([] (Song& s) { s.mixer[2].effects[1] = initEffectSlot (EffectKind::reverb); }, true);
    EXPECT_TRUE (f.closesByItself (2, 1));
    EXPECT_NE (Controller164Windows::find (3, 0), nullptr);
    f.engine.edit ([] (Song& s) { s.mixer[3].effects.clear(); }, true);
    EXPECT_TRUE (f.closesByItself (3, 0));

    Controller164Windows::open (f.engine, 0, 0);
    closeAllSlotEditors (f.engine);
    EXPECT_EQ (SlotWindowRegistry<ControllerWindow>::count(), 0);
    test::pumpMessages();
}
} // namespace kelv
