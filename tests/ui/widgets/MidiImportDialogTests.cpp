#include "WidgetTestSupport.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/MidiImportDialog.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
    using M = juce::ModifierKeys;

    juce::StringArray itemTexts (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    midiimport::ParsedMidi sampleFile (bool withPan)
    {
        midiimport::ParsedMidi midi;
        midi.trackNames = { "Drums" };
        midi.events = { { 0, 0, 0x90, 36, 100 }, { 3, 0, 0x92, 60, 90 }, { 4, 0, 0x80, 60, 0 } };
        if (withPan)
            midi.events.push_back ({ 4, 10, 0xb5, 10, 64 });
        return midi;
    }
} // namespace

TEST (MidiChannelFilter, ClicksToggleAndRightClicksSolo)
{
    MidiChannelFilter filter;
    EXPECT_EQ (filter.getWidth(), 240);
    EXPECT_EQ (filter.getHeight(), 44);
    EXPECT_TRUE (filter.getTooltip().isNotEmpty());

    const auto cell = [&] (int i) { return juce::Point<float> ((i % 8) * 30.0f + 15.0f, (i / 8) * 22.0f + 11.0f); };

    filter.mouseDown (test::mouseAt (filter, cell (2), M (M::rightButtonModifier)));
    EXPECT_EQ (filter.mask, 1u << 2);
    filter.mouseDown (test::mouseAt (filter, cell (2), M (M::rightButtonModifier)));
    EXPECT_EQ (filter.mask, 0xffffu);
    filter.mouseDown (test::mouseAt (filter, cell (10), M (M::leftButtonModifier | M::ctrlModifier)));
    EXPECT_EQ (filter.mask, 1u << 10);

    filter.mouseDown (test::mouseAt (filter, cell (10), M (M::leftButtonModifier)));
    EXPECT_EQ (filter.mask, 0u); // nothing left is allowed
    filter.mouseDown (test::mouseAt (filter, cell (15), M (M::leftButtonModifier)));
    filter.mouseDown (test::mouseAt (filter, { 500.0f, 30.0f }, M (M::leftButtonModifier))); // clamped to column 7
    EXPECT_EQ (filter.mask, 0u);
    filter.mouseDown (test::mouseAt (filter, { 0.0f, 22.0f }, M (M::leftButtonModifier))); // row 1 starts at height / 2
    EXPECT_EQ (filter.mask, 1u << 8);

    filter.mask = 0x0001;
    const auto image = test::paintToImage (filter);
    EXPECT_EQ (image.getPixelAt (5, 5), theme::accent);
    EXPECT_EQ (image.getPixelAt (35, 5), theme::controlFill);
}

TEST (ScreenMidiImport, SampleWindowLists)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    auto window = makeMidiImportWindow();
    EXPECT_EQ (window->getName(), "Import MIDI data");

    auto boxes = test::descendantsOf<juce::ComboBox> (*window);
    ASSERT_EQ (boxes.size(), 3u);
    auto* tracks = boxes[0];
    EXPECT_EQ (itemTexts (*tracks), juce::StringArray ({ "All tracks", "2. Piano", "3. Strings" }));
    EXPECT_EQ (tracks->getSelectedId(), 1);
    EXPECT_EQ (itemTexts (*boxes[1]), juce::StringArray ({ "Tavlen synth", "MIDI Out" }));
    EXPECT_EQ (itemTexts (*boxes[2]).size(), 2);
    EXPECT_TRUE (itemTexts (*boxes[2])[1].startsWith ("CC 7"));

    auto switches = test::descendantsOf<juce::ToggleButton> (*window);
    ASSERT_EQ (switches.size(), 6u);
    EXPECT_EQ (switches[0]->getButtonText(), "Start new project");
    EXPECT_EQ (switches[0]->getParentComponent()->getHeight(), 232);
    // three switches a column
    EXPECT_EQ (switches[0]->getX(), switches[2]->getX());
    EXPECT_GT (switches[3]->getX(), switches[0]->getX());
    EXPECT_EQ (switches[3]->getY(), switches[0]->getY());
    EXPECT_EQ (switches[1]->getY() - switches[0]->getY(), 26);

    const auto options = midiImportOptionsOf (*window);
    EXPECT_TRUE (options.perTrack);
    EXPECT_TRUE (options.timeSignature);
    EXPECT_TRUE (options.routeToInserts);
    EXPECT_FALSE (options.newProject);
    EXPECT_EQ (options.track, -1);
    EXPECT_EQ (options.midiChannels, 0xffff);
    EXPECT_EQ (options.controller, -1);

    test::saveShot (test::paintToImage (*window), "midi-import-dialog", 2);
}

TEST (ScreenMidiImport, UnnamedTracksControllersAndTheCallersChoices)
{
    KELV_NEEDS_DISPLAY();
    midiimport::Options caller;
    caller.track = 7;         // not used by the file
    caller.controller = 11;   // kept in the list although the file has none
    caller.midiChannels = 0x00f0;
    caller.blend = true;
    caller.newProject = true; // new-channel options pass through an into-pattern dialog

    auto window = makeMidiImportWindow ("a.mid", sampleFile (true), caller, true);
    auto boxes = test::descendantsOf<juce::ComboBox> (*window);
    ASSERT_EQ (boxes.size(), 2u); // no channel type into a pattern
    EXPECT_EQ (itemTexts (*boxes[0]), juce::StringArray ({ "All tracks", "1. Drums", "4. Track 4", "5. Track 5" }));
    EXPECT_EQ (boxes[0]->getSelectedId(), 1);

    juce::ComboBox* controllers = nullptr;
    for (auto* b : boxes)
        if (b->getItemText (0) == "None")
            controllers = b;
    ASSERT_NE (controllers, nullptr);
    EXPECT_EQ (itemTexts (*controllers).size(), 3);
    EXPECT_TRUE (itemTexts (*controllers)[1].startsWith ("CC 11"));
    EXPECT_TRUE (itemTexts (*controllers)[2].startsWith ("CC 10"));
    EXPECT_EQ (controllers->getSelectedId(), 2);

    auto switches = test::descendantsOf<juce::ToggleButton> (*window);
    ASSERT_EQ (switches.size(), 3u);
    EXPECT_EQ (switches[0]->getParentComponent()->getHeight(), 176);
    EXPECT_TRUE (switches[0]->getToggleState());
    EXPECT_EQ (switches[0]->getX(), switches[1]->getX()); // two on the left, one on the right
    EXPECT_GT (switches[2]->getX(), switches[0]->getX());

    switches[0]->setToggleState (false, juce::dontSendNotification);
    switches[1]->setToggleState (true, juce::dontSendNotification);
    boxes[0]->setSelectedId (3, juce::dontSendNotification);
    controllers->setSelectedId (3, juce::dontSendNotification);
    test::descendantsOf<MidiChannelFilter> (*window).front()->mask = 0x0003;

    const auto result = midiImportOptionsOf (*window);
    EXPECT_FALSE (result.blend);
    EXPECT_TRUE (result.realign);
    EXPECT_EQ (result.track, 3);
    EXPECT_EQ (result.controller, 10);
    EXPECT_EQ (result.midiChannels, 0x0003);
    EXPECT_TRUE (result.newProject);

    auto plain = makeMidiImportWindow ("b.mid", sampleFile (false), midiimport::Options {}, false);
    auto plainBoxes = test::descendantsOf<juce::ComboBox> (*plain);
    for (auto* b : plainBoxes)
        if (b->getItemText (0) == "None")
            EXPECT_EQ (b->getNumItems(), 1);
    midiimport::Options keepsBlend;
    keepsBlend.blend = true;
    auto channels = makeMidiImportWindow ("c.mid", sampleFile (false), keepsBlend, false);
    EXPECT_TRUE (midiImportOptionsOf (*channels).blend);
}
} // namespace kelv
