#include "../widgets/ChannelPageShot.h"
#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "instruments/MidiOutState.h"
#include "model/Song.h"
#include "ui/midiout/ControlSettings.h"
#include "ui/automation/AutomationItems.h"
#include "ui/midiout/MidiOutEditor.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct MidiOutFixture
{
    AudioEngine engine { false };
    std::unique_ptr<juce::Component> owner;
    MidiOutEditor* editor = nullptr;

    explicit MidiOutFixture (const midiout::State* initial = nullptr, bool fromPatcher = false)
    {
        Song song;
        song.mixer = makeMixerInserts (4);
        ChannelDef out;
        out.name = "Out";
        out.instrument = (std::uint8_t) InstrumentKind::midiOut;
        if (initial != nullptr)
            out.pluginState = midiout::encodeState (*initial);
        song.channels.push_back (out);
        for (const char* name : { "Keys", "Pads" })
        {
            ChannelDef plugin;
            plugin.name = name;
            plugin.instrument = (std::uint8_t) InstrumentKind::plugin;
            song.channels.push_back (plugin);
        }
        engine.setSong (std::move (song));
        owner = fromPatcher ? makeMidiOutEditorFor (engine, [] (Song& s) { return &s.channels[0]; }) : makeMidiOutEditor (engine, 0);
        editor = dynamic_cast<MidiOutEditor*> (owner.get());
    }

    midiout::State stored() const { return midiout::decodeState (engine.getSong().channels[0].pluginState); }

    static midiout::State withControl (int k, midiout::Control c, int value = 0)
    {
        auto s = midiout::defaultState();
        s.controls[(size_t) k] = std::move (c);
        s.values[(size_t) k] = value;
        return s;
    }
};

midiout::Control cc (int number, bool active, int low = 0, int high = 127)
{
    midiout::Control c;
    c.number = number;
    c.active = active;
    c.low = low;
    c.high = high;
    return c;
}

} // namespace

TEST (MidiOutEditor, ShowsTheDefaultState)
{
    MidiOutFixture f;
    ASSERT_NE (f.editor, nullptr);
    auto& e = *f.editor;
    EXPECT_EQ (e.getWidth(), 800);
    EXPECT_EQ (e.getHeight(), 514);
    EXPECT_EQ (e.channelBox.getText(), "1");
    EXPECT_EQ (e.patchBox.getText(), "(none)");
    EXPECT_EQ (e.patchBox.getItemText (1), "1 Acoustic Grand Piano");
    EXPECT_EQ (e.patchBox.getItemText (128), "128 Gunshot");
    EXPECT_EQ (e.bankMsb.getTextFromValue (e.bankMsb.getValue()), "-");
    EXPECT_EQ (e.bankLsb.getTextFromValue (e.bankLsb.getValue()), "-");
    EXPECT_EQ (e.port.getTextFromValue (e.port.getValue()), "0");
    ASSERT_EQ (e.pageBox.getNumItems(), 8);
    EXPECT_EQ (e.pageBox.getText(), "1. Page 1");
    EXPECT_EQ (e.pageBox.getItemText (7), "8. Page 8");
    EXPECT_TRUE (e.sendPanVolumePitch.getToggleState());
    EXPECT_FALSE (e.noteColorToChannel.getToggleState());
    EXPECT_TRUE (e.connect.isVisible());
    EXPECT_EQ (e.info.getText(), "No plugin listens on port 0 yet: use \"Send to a plugin...\" or the plugin's Processing > MIDI input port.");

    const auto options = test::itemsOf (e.makeOptionsMenu());
    int ticked = 0;
    for (const auto& item : options)
        ticked += item.isTicked ? 1 : 0;
    EXPECT_EQ (ticked, 6);
    EXPECT_TRUE (test::findItem (options, "Send all control values now")->isEnabled);
}

TEST (MidiOutEditor, EveryFieldIsOneUndoableEditOfTheChannelState)
{
    MidiOutFixture f;
    auto& e = *f.editor;
    const int before = f.engine.currentHistoryStep();

    e.channelBox.setSelectedId (10, juce::sendNotificationSync);
    e.patchBox.setSelectedId (42, juce::sendNotificationSync);
    e.bankMsb.setValue (5, juce::sendNotificationSync);
    e.bankLsb.setValue (e.bankLsb.getValueFromText ("-"), juce::sendNotificationSync); // stays -1: no change
    e.bankLsb.setValue (3, juce::sendNotificationSync);
    e.bankLsb.setValue (e.bankLsb.getValueFromText ("-"), juce::sendNotificationSync);
    e.port.setValue (12, juce::sendNotificationSync);
    e.pageBox.setSelectedId (3, juce::sendNotificationSync);
    e.sendPanVolumePitch.triggerClick();
    e.noteColorToChannel.triggerClick();
    test::pumpMessages();

    const auto s = f.stored();
    EXPECT_EQ (s.channel, 9);
    EXPECT_EQ (s.patch, 41);
    EXPECT_EQ (s.bankMsb, 5);
    EXPECT_EQ (s.bankLsb, -1);
    EXPECT_EQ (s.port, 12);
    EXPECT_EQ (s.page, 2);
    EXPECT_FALSE (s.sendPanVolumePitch);
    EXPECT_TRUE (s.noteColorToChannel);
    EXPECT_EQ (f.engine.currentHistoryStep(), before + 9);
    EXPECT_EQ (e.pageBox.getText(), "3. Page 3");

    f.engine.undo();
    test::pumpMessages();
    EXPECT_FALSE (f.stored().noteColorToChannel);
    EXPECT_FALSE (e.noteColorToChannel.getToggleState()); // the engine's change message refreshed the editor

    test::triggerItem (e.makeOptionsMenu(), "Send pitch bend range");
    EXPECT_EQ (f.stored().resetOptions, 63 & ~midiout::sendBendRange);
    test::triggerItem (e.makeOptionsMenu(), "Cut playing notes");
    EXPECT_EQ (f.stored().resetOptions, 63 & ~midiout::sendBendRange & ~midiout::cutPlayingNotes);
}

TEST (MidiOutEditor, KnobCellsDragClickAndWheelTheControlsOfTheShownPage)
{
    auto initial = MidiOutFixture::withControl (9 + 4, cc (74, false), 10); // page 2, cell 4
    initial.controls[9 + 5] = cc (20, true, 30, 30);                       // low = high
    initial.page = 1;
    MidiOutFixture f (&initial);
    auto& cell = f.editor->cell (4);
    EXPECT_EQ (cell.control(), 13);
    const auto spec = cell.spec();
    EXPECT_EQ (spec.name, "CC 74");
    ASSERT_TRUE (spec.target.has_value());
    EXPECT_EQ (spec.target->c, 14);

    const auto knob = cell.knobArea().getCentre().toFloat();
    cell.mouseDown (test::mouseAt (cell, knob, test::leftButton()));
    cell.mouseDrag (test::mouseAt (cell, knob.translated (0, -75), test::leftButton(), 1, knob));
    cell.mouseUp (test::mouseAt (cell, knob.translated (0, -75), {}, 1, knob));
    auto s = f.stored();
    EXPECT_NEAR (s.values[13], 10 + 64, 1);
    EXPECT_TRUE (s.controls[13].active) << "a set value activates the control";

    // The name row toggles the control on and off.
    const auto name = cell.nameArea().getCentre().toFloat();
    cell.mouseDown (test::mouseAt (cell, name, test::leftButton()));
    EXPECT_FALSE (f.stored().controls[13].active);
    cell.mouseDown (test::mouseAt (cell, name, test::leftButton()));
    EXPECT_TRUE (f.stored().controls[13].active);

    // Alt-click resets to the low end.
    cell.mouseDown (test::mouseAt (cell, knob, test::leftButton (juce::ModifierKeys::altModifier)));
    EXPECT_EQ (f.stored().values[13], 0);

    cell.mouseWheelMove (test::mouseAt (cell, knob), test::wheel (0.0f, 1.0f));
    EXPECT_GT (f.stored().values[13], 0);

    // low = high: the knob spans low..low + 1, but a set stores low.
    auto& flat = f.editor->cell (5);
    EXPECT_EQ (flat.spec().min, 30.0);
    EXPECT_EQ (flat.spec().max, 31.0);
    flat.set (31.0);
    EXPECT_EQ (f.stored().values[14], 30);

    // An unassigned control ignores presses and the wheel.
    auto& empty = f.editor->cell (0);
    const auto before = f.engine.currentHistoryStep();
    const auto emptyKnob = empty.knobArea().getCentre().toFloat();
    empty.mouseDown (test::mouseAt (empty, empty.nameArea().getCentre().toFloat(), test::leftButton()));
    empty.mouseDown (test::mouseAt (empty, emptyKnob, test::leftButton()));
    empty.mouseDrag (test::mouseAt (empty, emptyKnob.translated (0, -50), test::leftButton(), 1, emptyKnob));
    empty.mouseWheelMove (test::mouseAt (empty, emptyKnob), test::wheel (0.0f, 1.0f));
    EXPECT_EQ (f.engine.currentHistoryStep(), before);
    EXPECT_EQ (empty.spec().name, "Control 10");

    // Hints: the cog, the name row of an assigned control, its body, an unassigned control.
    auto hintAt = [] (MidiOutEditor::KnobCell& c, juce::Point<int> p)
    {
        c.mouseMove (test::mouseAt (c, p.toFloat()));
        return c.getProperties()["kelvHint"].toString();
    };
    EXPECT_EQ (hintAt (cell, cell.cogArea().getCentre()), "Configure...");
    EXPECT_EQ (hintAt (cell, cell.nameArea().getCentre()), "CC 74: click to activate / deactivate");
    EXPECT_EQ (hintAt (cell, cell.knobArea().getCentre()), "CC 74");
    EXPECT_TRUE ((bool) cell.getProperties()["kelvHintAuto"]);
    EXPECT_EQ (hintAt (empty, empty.knobArea().getCentre()), "(right click to configure) Unassigned");

    // Deactivate all.
    f.editor->deactivateAll.triggerClick();
    test::pumpMessages();
    for (const auto& c : f.stored().controls)
        EXPECT_FALSE (c.active);
}

TEST (MidiOutEditor, ValueMenuAndRoutingMenus)
{
    auto initial = MidiOutFixture::withControl (0, cc (7, false));
    initial.port = 3;
    MidiOutFixture f (&initial);
    auto& e = *f.editor;

    auto items = test::itemsOf (e.cell (0).makeMenu());
    ASSERT_FALSE (items.empty());
    EXPECT_EQ (items[0].text, "Configure...");

    // "Send to a plugin..." connects a plugin channel to the port and disconnects it again.
    test::triggerItem (e.makeConnectMenu(), "Pads");
    EXPECT_EQ (f.engine.getSong().channels[2].plugin.midiInPort, 3);
    EXPECT_EQ (e.info.getText(), "Plays: Pads");
    const auto connectItems = test::itemsOf (e.makeConnectMenu());
    EXPECT_TRUE (test::findItem (connectItems, "Pads")->isTicked);
    EXPECT_FALSE (test::findItem (connectItems, "Keys")->isTicked);
    test::triggerItem (e.makeConnectMenu(), "Pads");
    EXPECT_EQ (f.engine.getSong().channels[2].plugin.midiInPort, -1);

    // The controller menu: CC groups, common controllers, aftertouch and bend of the 16 channels.
    juce::PopupMenu controllers;
    addMidiControllerItems (controllers, f.engine, *e.cell (0).spec().target);
    const auto top = test::itemsOf (controllers);
    ASSERT_EQ (top.size(), 1u);
    EXPECT_EQ (top[0].text, "Automate MIDI controller (CC, aftertouch, pitch bend)");
    const auto groups = test::itemsOf (*top[0].subMenu);
    ASSERT_EQ (groups.size(), 7u);
    EXPECT_EQ (groups[3].text, "MIDI CC 96-127");
    EXPECT_EQ (test::itemsOf (*groups[4].subMenu).size(), 8u);
    EXPECT_EQ (test::itemsOf (*groups[4].subMenu)[1].text, "CC 7 Main volume");
    EXPECT_EQ (test::itemsOf (*groups[6].subMenu).size(), 16u);
}

TEST (ScreenMidiOutEditor, ChannelSettingsShowTheEditorForMidiOutChannels)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    MidiOutFixture f;
    test::expectChannelPage<MidiOutEditor> (f.engine, 0, "midiout-window");
}

TEST (MidiOutEditor, InsideAPatcherTheRackFeaturesAreOff)
{
    auto initial = MidiOutFixture::withControl (0, cc (7, true));
    MidiOutFixture f (&initial, true);
    auto& e = *f.editor;
    EXPECT_FALSE (e.connect.isVisible());
    EXPECT_FALSE (e.automate.isVisible());
    EXPECT_FALSE (e.cell (0).spec().target.has_value());
    EXPECT_FALSE (test::findItem (test::itemsOf (e.makeOptionsMenu()), "Send all control values now")->isEnabled);
    EXPECT_TRUE (e.info.getText().startsWith ("Inside a Patcher"));
    e.channelBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().channel, 1);
}

TEST (MidiOutEditor, EditsLeaveAChannelOfAnotherKindAlone)
{
    MidiOutFixture f;
    f.engine.edit ([] (Song& s) { s.channels[0].instrument = (std::uint8_t) InstrumentKind::plugin; }, true);
    f.editor->channelBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (f.engine.getSong().channels[0].pluginState.empty());
}

TEST (MidiOutEditor, PresetsKeepTheChannelAndPortAndRejectBadFiles)
{
    test::ignoreXErrors(); // with a display, the failed loads open their message boxes
    juce::TemporaryFile temp;
    const auto folder = temp.getFile();
    folder.createDirectory();

    auto initial = MidiOutFixture::withControl (3, cc (11, true), 99);
    initial.patch = 17;
    initial.channel = 2;
    initial.port = 8;
    initial.pageNames[0] = "Filters";
    MidiOutFixture source (&initial);
    ASSERT_TRUE (source.editor->savePreset (folder.getChildFile ("Lead.txt")));
    const auto saved = folder.getChildFile ("Lead.drst");
    ASSERT_TRUE (saved.existsAsFile());
    juce::MemoryBlock bytes;
    saved.loadFileAsData (bytes);
    EXPECT_TRUE (bytes.toString().startsWith ("DRhd"));

    MidiOutFixture f;
    f.editor->channelBox.setSelectedId (6, juce::sendNotificationSync);
    f.editor->port.setValue (40, juce::sendNotificationSync);
    EXPECT_TRUE (f.editor->loadPreset (saved));
    auto s = f.stored();
    EXPECT_EQ (s.channel, 5);
    EXPECT_EQ (s.port, 40);
    EXPECT_EQ (s.patch, 17);
    EXPECT_EQ (s.controls[3], initial.controls[3]);
    EXPECT_EQ (s.values[3], 99);
    EXPECT_EQ (s.pageNames[0], "Filters");
    EXPECT_EQ (f.editor->pageBox.getText(), "1. Filters");

    // Files that hold no readable state leave the channel as it is.
    const auto bad = folder.getChildFile ("Bad.drst");
    const std::vector<std::vector<std::uint8_t>> images {
        {}, { 'D', 'R', 'h', 'd', 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, // header length past the end
        std::vector<std::uint8_t> (bytes.begin(), bytes.begin() + 40), // cut inside the events
    };
    for (const auto& image : images)
    {
        bad.replaceWithData (image.data(), image.size());
        EXPECT_FALSE (f.editor->loadPreset (bad));
        EXPECT_EQ (f.stored(), s);
    }
    EXPECT_FALSE (f.editor->loadPreset (folder.getChildFile ("Missing.drst")));

    // The menu lists presets by natural order and leaves out folders without presets.
    folder.getChildFile ("Empty").getChildFile ("Deeper").createDirectory();
    folder.getChildFile ("Set").createDirectory();
    saved.copyFileTo (folder.getChildFile ("Set").getChildFile ("Lead 10.drst"));
    saved.copyFileTo (folder.getChildFile ("Set").getChildFile ("Lead 2.drst"));
    bad.deleteFile();
    juce::PopupMenu menu;
    f.editor->addFolder (menu, folder);
    const auto items = test::itemsOf (menu);
    ASSERT_EQ (items.size(), 2u);
    EXPECT_EQ (items[0].text, "Set");
    EXPECT_EQ (items[1].text, "Lead");
    const auto inner = test::itemsOf (*items[0].subMenu);
    ASSERT_EQ (inner.size(), 2u);
    EXPECT_EQ (inner[0].text, "Lead 2");
    EXPECT_EQ (inner[1].text, "Lead 10");
    folder.deleteRecursively();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test::pumpMessages();
}

TEST (MidiOutControlSettings, AcceptGivesTheRecordTheEditorStores)
{
    std::optional<midiout::Control> accepted;
    ControlSettings panel (midiout::Control {}, [&] (const midiout::Control& c) { accepted = c; });
    EXPECT_EQ (panel.getWidth(), 400);
    EXPECT_EQ (panel.getHeight(), 274);

    // An unassigned control accepted as it is becomes CC 0, 0..127, active.
    panel.accept.triggerClick();
    test::pumpMessages();
    ASSERT_TRUE (accepted.has_value());
    EXPECT_EQ (accepted->number, 0);
    EXPECT_EQ (accepted->type, 0);
    EXPECT_EQ (accepted->high, 127);
    EXPECT_EQ (accepted->channelOverride, -1);
    EXPECT_TRUE (accepted->active);

    // NRPN 5000 switched to CC is limited to 127; aftertouch keeps the number but disables its field.
    auto nrpn = cc (5000, false);
    nrpn.type = 2;
    panel.load (nrpn);
    EXPECT_EQ (panel.controller.getValue(), 5000.0);
    panel.typeBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (panel.current().number, 127);
    panel.typeBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FALSE (panel.controller.isEnabled());
    EXPECT_FALSE (panel.noteOff.isEnabled());
    EXPECT_EQ (panel.current().number, 127);
    panel.typeBox.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (panel.controllerCaption().getText(), "Velocity");
    EXPECT_TRUE (panel.noteOff.isEnabled());
    panel.overrideBox.setSelectedId (4, juce::sendNotificationSync);
    panel.shortName.setText ("Cut");
    const auto note = panel.current();
    EXPECT_EQ (note.type, 4);
    EXPECT_EQ (note.channelOverride, 2);
    EXPECT_EQ (note.shortName, "Cut");
    EXPECT_FALSE (note.active) << "an assigned inactive control stays inactive";

    // Copy fills the shared clipboard; another panel pastes it.
    panel.copy.triggerClick();
    test::pumpMessages();
    ControlSettings other (cc (1, true), nullptr);
    EXPECT_TRUE (other.paste.isEnabled());
    other.paste.triggerClick();
    test::pumpMessages();
    EXPECT_EQ (other.current().shortName, "Cut");
    EXPECT_EQ (other.current().type, 4);

    // Reset shows a fresh default that accepts as an active CC 0.
    other.reset.triggerClick();
    test::pumpMessages();
    const auto fresh = other.current();
    EXPECT_EQ (fresh.number, 0);
    EXPECT_TRUE (fresh.shortName.empty());
    EXPECT_TRUE (fresh.active);
}

TEST (MidiOutEditor, PaintsItsKnobs)
{
    test::AppLook look;
    auto initial = MidiOutFixture::withControl (0, cc (74, true), 90);
    initial.controls[1] = cc (1, false);
    initial.values[1] = 127;
    initial.controls[2] = cc (7, true, 0, 16383);
    initial.controls[2].shortName = "Volume";
    initial.values[2] = 8192;
    MidiOutFixture f (&initial);
    const auto image = test::paintToImage (*f.editor);
    test::saveShot (image, "midiout-editor", 1);

    // The active control's value arc is drawn in the accent colour; the empty cell has none.
    auto accentPixels = [&] (juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 90 ? 1 : 0;
        return n;
    };
    EXPECT_GT (accentPixels (f.editor->cell (0).getBounds()), 40);
    EXPECT_GT (accentPixels (f.editor->cell (2).getBounds()), 20);
    EXPECT_EQ (accentPixels (f.editor->cell (1).getBounds()), 0) << "an inactive control is dim";
    EXPECT_EQ (accentPixels (f.editor->cell (5).getBounds()), 0);
}

TEST (ScreenMidiOutEditor, ConfigureChangesTheControllerKind)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    auto initial = MidiOutFixture::withControl (0, cc (10, true));
    MidiOutFixture f (&initial);
    f.editor->addToDesktop (0);
    f.editor->setVisible (true);
    f.editor->configure (0);
    test::pumpMessages();
    auto* window = f.editor->openDialog();
    ASSERT_NE (window, nullptr);
    auto* panel = test::firstDescendant<ControlSettings> (*window);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->controller.getValue(), 10.0);
    test::saveShot (window->createComponentSnapshot (window->getLocalBounds()), "midiout-configure", 1);
    panel->typeBox.setSelectedId (2, juce::sendNotificationSync); // RPN
    panel->controller.setValue (1000, juce::sendNotificationSync);
    panel->accept.triggerClick();
    test::pumpMessages();
    const auto c = f.stored().controls[0];
    EXPECT_EQ (c.type, 1);
    EXPECT_EQ (c.number, 1000);
    EXPECT_TRUE (c.active);
    EXPECT_EQ (f.editor->cell (0).spec().name, "RPN 1000");

    // A dialog still open when the editor goes closes with it.
    f.editor->configure (0);
    test::pumpMessages();
    juce::Component::SafePointer<juce::Component> open (f.editor->openDialog());
    ASSERT_NE (open.getComponent(), nullptr);
    f.owner.reset();
    test::pumpMessages();
    EXPECT_EQ (open.getComponent(), nullptr);
}

TEST (ScreenMidiOutEditor, RenamePageTrimsAndBlankGivesTheDefaultName)
{
    KELV_NEEDS_DISPLAY();
    MidiOutFixture f;
    auto rename = [&] (const juce::String& text)
    {
        f.editor->rename.triggerClick();
        test::pumpMessages();
        auto* window = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "Rename this page");
        window->getTextEditor ("name")->setText (text);
        window->exitModalState (1);
        test::pumpMessages();
    };
    rename ("  Leads  ");
    EXPECT_EQ (f.stored().pageNames[0], "Leads");
    EXPECT_EQ (f.editor->pageBox.getText(), "1. Leads");
    rename ("   ");
    EXPECT_EQ (f.editor->pageBox.getText(), "1. Page 1");
}
