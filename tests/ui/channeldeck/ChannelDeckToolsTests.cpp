// Burning, slicing, samples, the Euclidean fill panel and the channel menu's submenus.
#include "tests/ui/channeldeck/DeckFixture.h"
#include "tests/ui/widgets/WidgetTestSupport.h"
#include "instruments/InstrumentKind.h"
#include "ui/channeldeck/EuclideanPanel.h"
#include "ui/channeldeck/NativeDisplayName.h"
#include "ui/channelsettings/ChannelSettingsWindows.h"
#include "ui/mainwindow/UiOptions.h"
#include "ui/theme/MenuKey.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/ToolWindow.h"

namespace kelv
{
using namespace decktest;

namespace
{
/** The steps on which the channel's notes start, in pattern order. */
std::vector<int> stepsOf (const Pattern& p, int channel)
{
    std::vector<int> steps;
    for (const auto& n : p.notes)
        if (n.channel == channel)
            steps.push_back ((int) (n.position / 240));
    return steps;
}

const juce::PopupMenu::Item* itemNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (theme::splitMenuKey (it.getItem().text.upToFirstOccurrenceOf ("\t", false, false)).text == text)
            return &it.getItem();
    return nullptr;
}

bool pick (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = itemNamed (menu, text);
    if (item == nullptr || ! item->isEnabled || ! item->action)
        return false;
    item->action();
    return true;
}

/** A mono WAV file of the given frames: silence with a full-scale click every `clickEvery` frames. */
juce::File writeWav (const juce::String& name, int frames, int clickEvery = 0)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelv-deck-tests").getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::WavAudioFormat format;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
    stream.release();
    juce::AudioBuffer<float> buffer (1, frames);
    buffer.clear();
    if (clickEvery > 0)
        for (int i = 0; i < frames; i += clickEvery)
            for (int k = 0; k < 200 && i + k < frames; ++k)
                buffer.setSample (0, i + k, 0.9f * (k % 2 == 0 ? 1.0f : -1.0f));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    return file;
}
} // namespace

//==============================================================================
TEST_F (Deck, BurningLoopsWritesTheRepetitionsAndStopsTheLoop)
{
    edit ([] (Song& s) {
        auto& p = s.patterns[0];
        p.loopOn = true;
        p.loopMode = 3;
        p.addStepNotes (0, { 0, 2, 6 }, 0.5f);
        p.addStepNotes (1, { 0, 5 }, 0.5f);
        p.sortNotes();
        p.setChannelLoop (0, 4);
    });
    const auto loopMenu = deck.makeLoopMenu();
    ASSERT_NE (itemNamed (loopMenu, "Burn all looping channels"), nullptr);
    EXPECT_TRUE (itemNamed (loopMenu, "Burn selected channels")->isEnabled);

    const int before = undoSteps();
    ASSERT_TRUE (pick (loopMenu, "Burn all looping channels"));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (stepsOf (pattern(), 0), (std::vector<int> { 0, 2, 4, 6, 8, 10, 12, 14 }));
    EXPECT_EQ (stepsOf (pattern(), 1), (std::vector<int> { 0, 5 })); // channel 1 does not loop
    EXPECT_EQ (pattern().channelLoop (0), 0);
    EXPECT_FALSE (itemNamed (deck.makeLoopMenu(), "Burn all looping channels")->isEnabled);

    engine.undo();
    EXPECT_EQ (stepsOf (pattern(), 0), (std::vector<int> { 0, 2, 6 }));
}

TEST_F (Deck, BurnToPatternCutsTheLastCopyAtThePatternEnd)
{
    edit ([] (Song& s) {
        auto& p = s.patterns[0];
        p.loopOn = true;
        p.loopMode = 3;
        p.length = 14 * 240;
        Note n;
        n.channel = 2;
        n.position = 3 * 240;
        n.length = 4 * 240;
        p.notes.push_back (n);
        p.setChannelLoop (2, 4);
    });
    // Both loop point menus offer it; the channel menu's is used here.
    EXPECT_TRUE (itemNamed (deck.makeLoopPointMenu (2), "Burn to pattern")->isEnabled);
    const auto menu = deck.makeChannelLoopMenu (2);
    EXPECT_FALSE (itemNamed (menu, "Don't loop")->isTicked);
    ASSERT_TRUE (pick (menu, "Burn to pattern"));
    ASSERT_EQ (pattern().notes.size(), 3u);
    EXPECT_EQ (pattern().notes[1].position, 7 * 240);
    EXPECT_EQ (pattern().notes[2].position, 11 * 240);
    EXPECT_EQ (pattern().notes[2].length, 3 * 240);
    EXPECT_TRUE (itemNamed (deck.makeChannelLoopMenu (2), "Don't loop")->isTicked);
    EXPECT_FALSE (itemNamed (deck.makeChannelLoopMenu (2), "Burn to pattern")->isEnabled);
}

TEST_F (Deck, ChannelLoopMenuTicksAndBurnCondition)
{
    const auto titleOf = [&] (int channel) {
        const auto menu = deck.buildChannelMenu (channel);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text.startsWith ("Loop point"))
                return it.getItem().text;
        return juce::String();
    };
    edit ([] (Song& s) { s.patterns[0].addStepNotes (1, { 0 }, 0.5f); });
    EXPECT_EQ (titleOf (1), "Loop point");
    EXPECT_FALSE (itemNamed (deck.makeChannelLoopMenu (1), "Burn to pattern")->isEnabled);

    // Four bars, a bar loop of notes in the first bar: 3840 of 15360 ticks.
    edit ([] (Song& s) {
        auto& p = s.patterns[0];
        p.loopOn = true;
        p.length = 4 * 3840;
        p.setChannelLoop (1, -3);
    });
    EXPECT_TRUE (itemNamed (deck.makeChannelLoopMenu (1), "Bar")->isTicked);
    EXPECT_TRUE (itemNamed (deck.makeChannelLoopMenu (1), "Burn to pattern")->isEnabled);
    edit ([] (Song& s) { s.patterns[0].length = 3840; });
    EXPECT_FALSE (itemNamed (deck.makeChannelLoopMenu (1), "Burn to pattern")->isEnabled);

    edit ([] (Song& s) { s.patterns[0].setChannelLoop (1, 6); });
    EXPECT_EQ (titleOf (1), "Loop point (6 steps)");
    const auto menu = deck.makeChannelLoopMenu (1);
    for (const char* text : { "Don't loop", "Step", "Beat", "Bar" })
        EXPECT_FALSE (itemNamed (menu, text)->isTicked) << text;
    EXPECT_TRUE (itemNamed (menu, "Burn to pattern")->isEnabled);
}

TEST_F (Deck, BurnMidiWithoutEffectsBurnsAtOnceIntoANewPattern)
{
    edit ([] (Song& s) {
        s.patterns[0].addStepNotes (0, { 0, 8 }, 0.5f);
        s.patterns[0].addStepNotes (1, { 4 }, 0.5f);
        s.patterns[0].sortNotes();
    });
    const auto notesBefore = pattern().notes;
    const int before = undoSteps();
    deck.burnMidi (0, true);
    EXPECT_EQ (undoSteps(), before + 1);
    ASSERT_EQ (song().patterns.size(), 2u);
    EXPECT_EQ (song().patterns[0].notes, notesBefore);
    EXPECT_EQ (song().patterns[1].name, "Pattern 1 - Kick");
    EXPECT_EQ (stepsOf (song().patterns[1], 0), (std::vector<int> { 0, 8 }));

    // Out-of-range channels do nothing.
    deck.burnMidi (7, false);
    deck.burnMidi (-1, false);
    EXPECT_EQ (undoSteps(), before + 1);
}

TEST (ScreenDeckBurn, ResetDialogOffersTheEffectsThatAreOn)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    AudioEngine engine (false);
    Song song;
    for (const char* name : { "Kick", "Lead" })
        song.channels.push_back (channelNamed (name));
    Pattern p;
    p.addStepNotes (1, { 0, 4 }, 0.5f);
    song.patterns.push_back (p);
    song.swing = 0.5f;
    song.channels[1].arp.direction = 1;
    song.channels[1].swingMix = 0.8f;
    engine.setSong (std::move (song));
    ChannelDeckComponent deck (engine);

    // A channel without notes: only the message.
    const int before = engine.currentHistoryStep();
    deck.burnMidi (0, false);
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Nothing to burn");
    box->exitModalState (0);
    test::pumpMessages();
    EXPECT_EQ (engine.currentHistoryStep(), before);

    deck.burnMidi (1, false);
    auto* dialog = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Reset after burning to MIDI");
    const auto toggles = test::descendantsOf<juce::ToggleButton> (*dialog);
    ASSERT_EQ (toggles.size(), 4u);
    const bool on[] = { true, false, true, false };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (toggles[i]->getToggleState(), on[i]) << i;
        EXPECT_EQ (toggles[i]->isEnabled(), on[i]) << i;
    }
    EXPECT_EQ (toggles[2]->getButtonText(), "Swing mix");
    toggles[2]->setToggleState (false, juce::dontSendNotification);
    dialog->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);
    EXPECT_EQ (engine.getSong().channels[1].arp.direction, 0);
    EXPECT_EQ (engine.getSong().channels[1].swingMix, 0.8f);
    EXPECT_FALSE (engine.getSong().patterns[0].notes.empty());
}

//==============================================================================
TEST_F (Deck, SlicingAShortSampleMakesOneSliceAndTheCurrentPattern)
{
    const auto wav = writeWav ("short.wav", 1000);
    edit ([&] (Song& s) {
        s.bpm = 120.0;
        s.channels[0].instrument = (std::uint8_t) InstrumentKind::sampler;
        s.channels[0].sample = wav.getFullPathName().toStdString();
    });
    const auto menu = deck.buildChannelMenu (0);
    const int before = undoSteps();
    ASSERT_TRUE (pick (menu, "Slice sample (slicer): one slice per key and a pattern with the loop"));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (song().channels[0].samplerSettings.slices, std::vector<float> { 0.0f });
    ASSERT_EQ (song().patterns.size(), 2u);
    EXPECT_EQ (song().currentPattern, 1);
    const auto& sliced = song().patterns[1];
    EXPECT_EQ (sliced.name, "Kick (slices)");
    ASSERT_EQ (sliced.notes.size(), 1u);
    EXPECT_EQ (sliced.notes[0].key, 60);
    EXPECT_EQ (sliced.notes[0].position, 0);
    EXPECT_EQ (sliced.notes[0].length, std::llround (1000.0 / 44100.0 * 1920.0)); // 120 BPM: 1920 ticks a second

    // The menu now offers to undo the slices, which empties the list.
    ASSERT_TRUE (pick (deck.buildChannelMenu (0), "Undo slices (1)"));
    EXPECT_TRUE (song().channels[0].samplerSettings.slices.empty());

    // A channel whose sample does not load is left alone.
    edit ([] (Song& s) { s.channels[1].sample = "/nowhere/missing.wav"; });
    const int after = undoSteps();
    deck.sliceChannel (1);
    EXPECT_EQ (undoSteps(), after);
    wav.deleteFile();
}

TEST_F (Deck, SlicingFindsTheClicksOfASampleAtTheSongTempo)
{
    const auto wav = writeWav ("clicks.wav", 44100, 22050);
    edit ([&] (Song& s) {
        s.bpm = 120.0;
        s.channels[0].instrument = (std::uint8_t) InstrumentKind::sampler;
        s.channels[0].sample = wav.getFullPathName().toStdString();
    });
    deck.sliceChannel (0);
    const auto& slices = song().channels[0].samplerSettings.slices;
    ASSERT_EQ (slices.size(), 2u);
    EXPECT_EQ (slices[0], 0.0f);
    EXPECT_NEAR (slices[1], 0.5f, 0.01f);
    const auto& sliced = song().patterns.back();
    ASSERT_EQ (sliced.notes.size(), 2u);
    EXPECT_NEAR ((double) sliced.notes[1].position, 960.0, 20.0);
    EXPECT_EQ (sliced.notes[1].key, 61);
    EXPECT_EQ (sliced.notes[0].length + sliced.notes[1].length, 1920);
    wav.deleteFile();
}

//==============================================================================
TEST_F (Deck, SamplesGivenToChannelsAndNewSamplerChannels)
{
    const auto kick = writeWav ("kick.wav", 2000);
    edit ([] (Song& s) {
        s.channels[1].name = "Lead";
        s.channels[1].instrument = (std::uint8_t) InstrumentKind::synth;
        s.channels[1].mixer = 7;
        s.channels[2].instrument = (std::uint8_t) InstrumentKind::zizuzuroza;
        s.channels[3].instrument = (std::uint8_t) InstrumentKind::plugin;
        s.channels[4].instrument = (std::uint8_t) InstrumentKind::clap;
        s.channelGroups = { "Drums", "Keys" };
    });

    deck.assignSampleNow (1, kick);
    EXPECT_EQ (song().channels[1].name, "kick");
    EXPECT_EQ (song().channels[1].instrument, (int) InstrumentKind::sampler);
    EXPECT_EQ (song().channels[1].sample, kick.getFullPathName().toStdString());
    EXPECT_EQ (song().channels[1].mixer, 7);

    deck.assignSampleNow (2, kick);
    EXPECT_EQ (song().channels[2].name, "Hat");
    EXPECT_EQ (song().channels[2].instrument, (int) InstrumentKind::zizuzuroza);
    EXPECT_EQ (song().channels[2].sample, kick.getFullPathName().toStdString());

    // The browser's offer: a plugin channel refuses, a clap channel becomes a sampler.
    engine.setChannelSelection ({ 3 }, 3);
    const int before = undoSteps();
    EXPECT_FALSE (deck.takeBrowserSample (kick));
    EXPECT_EQ (undoSteps(), before);
    engine.setChannelSelection ({ 4 }, 4);
    EXPECT_FALSE (deck.takeBrowserSample (kick.withFileExtension ("txt")));
    EXPECT_TRUE (deck.takeBrowserSample (kick));
    EXPECT_EQ (song().channels[4].instrument, (int) InstrumentKind::sampler);

    // A new channel appended for -1 belongs to no group even while the rack shows one; one
    // inserted from the dialog's "Insert" road takes the shown group.
    deck.setFilter (1);
    deck.assignSampleNow (-1, kick);
    ASSERT_EQ (song().channels.size(), 6u);
    EXPECT_EQ (song().channels[5].group, -1);
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 5 });

    deck.takeChosenSample (-1, 2, kick);
    ASSERT_EQ (song().channels.size(), 7u);
    EXPECT_EQ (song().channels[2].name, "kick");
    EXPECT_EQ (song().channels[2].group, 1);
    EXPECT_EQ (song().channels[3].name, "Hat");
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 2 });

    // Folders, missing files and files that do not decode do nothing.
    const int steps = undoSteps();
    deck.takeChosenSample (-1, 0, kick.getParentDirectory());
    deck.takeChosenSample (0, -1, kick.getSiblingFile ("missing.wav"));
    const auto broken = kick.getSiblingFile ("broken.wav");
    broken.replaceWithText ("not audio");
    deck.assignSampleNow (0, broken);
    deck.assignSampleNow (-1, broken);
    EXPECT_EQ (undoSteps(), steps);
    broken.deleteFile();
    kick.deleteFile();
}

TEST_F (Deck, InstrumentItemsInsertAndReplace)
{
    edit ([] (Song& s) {
        s.channels[2].instrument = (std::uint8_t) InstrumentKind::sampler;
        s.channels[2].colour = 0xff336699u;
        s.channels[2].mixer = 9;
        s.channels[2].volume = 0.3f;
        s.channels[2].group = 0;
        s.channelGroups = { "Drums" };
    });
    // "Insert" of channel 2 puts the new channel at 2.
    ASSERT_TRUE (pick (deck.buildChannelMenu (2), "Synth"));
    ASSERT_EQ (song().channels.size(), 6u);
    EXPECT_EQ (song().channels[2].instrument, (int) InstrumentKind::synth);
    EXPECT_EQ (song().channels[3].name, "Hat");
    EXPECT_EQ (engine.getSelectedChannels(), std::vector<int> { 2 });

    // Replacing keeps the insert, levels, group and colour.
    const auto replaceMenu = deck.makeReplaceMenu (3);
    const auto* current = itemNamed (replaceMenu, "Sampler");
    ASSERT_NE (current, nullptr);
    EXPECT_TRUE (current->isTicked);
    ASSERT_TRUE (pick (deck.makeReplaceMenu (3), "Synth"));
    const auto& replaced = song().channels[3];
    EXPECT_EQ (replaced.instrument, (int) InstrumentKind::synth);
    EXPECT_EQ (replaced.name, "Synth");
    EXPECT_EQ (replaced.colour, 0xff336699u);
    EXPECT_EQ (replaced.mixer, 9);
    EXPECT_EQ (replaced.volume, 0.3f);
    EXPECT_EQ (replaced.group, 0);
}

TEST_F (Deck, ChannelMenuInstrumentAndSampleItems)
{
    edit ([] (Song& s) { s.channels[4].instrument = (std::uint8_t) InstrumentKind::audioClip; });
    EXPECT_FALSE (itemNamed (deck.buildChannelMenu (4), "Load sample...")->isEnabled);
    EXPECT_TRUE (itemNamed (deck.buildChannelMenu (0), "Load sample...")->isEnabled);
    EXPECT_FALSE (itemNamed (deck.buildChannelMenu (4), "Nodalize")->isEnabled);
    EXPECT_TRUE (itemNamed (deck.buildChannelMenu (0), "Nodalize")->isEnabled);

    // Three selected: counted texts, no shortcut on the clone item; all selected: no delete.
    engine.setChannelSelection ({ 0, 1, 2 }, 0);
    const auto menu = deck.buildChannelMenu (0);
    EXPECT_NE (test::findItem (test::itemsOf (menu), "&Clone 3 channels"), nullptr);
    EXPECT_NE (test::findItem (test::itemsOf (menu), "&Delete 3 channels\tAlt+Del"), nullptr);
    EXPECT_FALSE (itemNamed (menu, "Nodalize")->isEnabled);
    engine.setChannelSelection ({ 0, 1, 2, 3, 4 }, 0);
    EXPECT_FALSE (itemNamed (deck.buildChannelMenu (0), "Delete 5 channels")->isEnabled);

    // Settings items by kind: a kick gets only the miscellaneous functions.
    engine.setChannelSelection ({ 0 }, 0);
    edit ([] (Song& s) {
        s.channels[0].instrument = (std::uint8_t) InstrumentKind::kick;
        s.channels[1].instrument = (std::uint8_t) InstrumentKind::synth;
        s.channels[2].instrument = (std::uint8_t) InstrumentKind::zizuzuroza;
    });
    const char* settingsItems[] = { "Synth settings (oscillators, envelope, filter)...", "Channel settings...",
                                    "Sampler settings (pitch, envelope, reverse)..." };
    const std::pair<int, int> expectedSettings[] = { { 0, -1 }, { 1, 0 }, { 2, 1 } };
    for (const auto& [channel, which] : expectedSettings)
    {
        const auto m = deck.buildChannelMenu (channel);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (itemNamed (m, settingsItems[i]) != nullptr, i == which) << channel << " " << settingsItems[i];
        EXPECT_NE (itemNamed (m, "Miscellaneous functions (polyphony, cut groups, arpeggiator)..."), nullptr);
    }

    // "Delete..." removes the menu's channel at once.
    engine.setChannelSelection ({ 1 }, 1);
    EXPECT_NE (test::findItem (test::itemsOf (deck.buildChannelMenu (1)), "&Clone\tAlt+C"), nullptr); // key letter C marked
    ASSERT_TRUE (pick (deck.buildChannelMenu (1), "Delete..."));
    ASSERT_EQ (song().channels.size(), 4u);
    EXPECT_EQ (song().channels[1].name, "Hat");
    edit ([] (Song& s) { s.channels.resize (1); });
    EXPECT_FALSE (itemNamed (deck.buildChannelMenu (0), "Delete...")->isEnabled);
}

//==============================================================================
TEST_F (Deck, ArpeggiatorSubmenuSetsOneFieldPerPick)
{
    const auto arpTitle = [&] {
        const auto menu = deck.buildChannelMenu (1);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text.startsWith ("Arpeggiator"))
                return it.getItem().text;
        return juce::String();
    };
    EXPECT_EQ (arpTitle(), "Arpeggiator");
    EXPECT_TRUE (itemNamed (deck.makeArpMenu (1), "Off")->isTicked);
    const auto arpBefore = song().channels[1].arp;

    const int before = undoSteps();
    ASSERT_TRUE (pick (deck.makeArpMenu (1), "Up and down"));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (arpTitle(), "Arpeggiator (on)");
    auto arp = song().channels[1].arp;
    EXPECT_EQ (arp.direction, 3);
    EXPECT_EQ (arp.range, arpBefore.range);
    EXPECT_EQ (arp.time, arpBefore.time);
    EXPECT_EQ (arp.gate, arpBefore.gate);

    ASSERT_TRUE (pick (deck.makeArpMenu (1), "75%"));
    ASSERT_TRUE (pick (deck.makeArpMenu (1), "1/16 triplet"));
    ASSERT_TRUE (pick (deck.makeArpMenu (1), "3 octaves"));
    ASSERT_TRUE (pick (deck.makeArpMenu (1), "4x"));
    arp = song().channels[1].arp;
    EXPECT_EQ (arp.gate, 0.75f);
    EXPECT_EQ (arp.time, 0.16666667f);
    EXPECT_EQ (arp.range, 3);
    EXPECT_EQ (arp.repeat, 4);
    engine.undo();
    EXPECT_EQ (song().channels[1].arp.repeat, arpBefore.repeat);
    EXPECT_EQ (song().channels[1].arp.range, 3);

    // Ticks compare within 0.0001.
    edit ([] (Song& s) { s.channels[1].arp.time = 0.3f; });
    for (const char* text : { "1/4", "1/8", "1/8 triplet", "1/16", "1/16 triplet", "1/32" })
        EXPECT_FALSE (itemNamed (deck.makeArpMenu (1), text)->isTicked) << text;
    edit ([] (Song& s) { s.channels[1].arp.time = 0.33333f; });
    EXPECT_TRUE (itemNamed (deck.makeArpMenu (1), "1/8 triplet")->isTicked);
}

TEST_F (Deck, MidiInputBindingSubmenu)
{
    // No device, no binding.
    auto items = test::itemsOf (deck.makeReceiveMenu (2, {}));
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "&Unlock"); // key letter u marked
    EXPECT_FALSE (items[0].isEnabled);
    EXPECT_TRUE (items[1].isSeparator);
    EXPECT_EQ (items[2].text, "No MIDI input device");
    EXPECT_FALSE (items[2].isEnabled);

    const juce::StringArray devices { "Alpha", "Beta" };
    edit ([] (Song& s) {
        s.channels[2].receiveFrom = "Beta";
        s.channels[2].receiveChannel = 3;
        s.channels[4].receiveFrom = "Alpha";
        s.channels[1].receiveFrom = "Alpha";
        s.channels[1].receiveChannel = 1;
    });
    items = test::itemsOf (deck.makeReceiveMenu (2, devices));
    const auto* beta = test::findItem (items, "Beta");
    ASSERT_NE (beta, nullptr);
    EXPECT_TRUE (beta->isTicked);
    EXPECT_FALSE (test::findItem (items, "Alpha")->isTicked);
    for (juce::PopupMenu::MenuItemIterator it (*beta->subMenu); it.next();)
        EXPECT_EQ (it.getItem().isTicked, it.getItem().text == "MIDI channel 3") << it.getItem().text;

    // Binding (Alpha, any) to channel 2 takes it from channel 4; (Alpha, 1) stays on channel 1.
    ASSERT_TRUE (pick (deck.makeReceiveMenu (2, devices), "Any MIDI channel"));
    EXPECT_EQ (song().channels[2].receiveFrom, "Alpha");
    EXPECT_EQ (song().channels[2].receiveChannel, 0);
    EXPECT_EQ (song().channels[4].receiveFrom, "");
    EXPECT_EQ (song().channels[1].receiveFrom, "Alpha");
    deck.bindMidiInput (2, "Alpha", 0);
    EXPECT_EQ (song().channels[2].receiveFrom, "Alpha");

    // The device is gone: shown as not connected; "Unlock" clears the MIDI channel too.
    edit ([] (Song& s) { s.channels[2].receiveChannel = 5; });
    items = test::itemsOf (deck.makeReceiveMenu (2, { "Beta" }));
    const auto* gone = test::findItem (items, "Alpha (not connected)");
    ASSERT_NE (gone, nullptr);
    EXPECT_FALSE (gone->isEnabled);
    EXPECT_TRUE (gone->isTicked);
    ASSERT_TRUE (pick (deck.makeReceiveMenu (2, { "Beta" }), "Unlock"));
    EXPECT_EQ (song().channels[2].receiveFrom, "");
    EXPECT_EQ (song().channels[2].receiveChannel, 0);
}

//==============================================================================
TEST_F (Deck, EuclideanPanelPreviewsWithoutUndoAndRestoresWhenClosed)
{
    edit ([] (Song& s) {
        Note offGrid;
        offGrid.channel = 1;
        offGrid.position = 250;
        s.patterns[0].notes.push_back (offGrid);
        s.patterns[0].addStepNotes (1, { 2 }, 0.5f);
        s.patterns[0].length = 2 * 3840;
        s.patterns[0].sortNotes();
    });
    const auto original = pattern().notes;
    const int before = undoSteps();
    {
        EuclideanPanel panel (engine, 1);
        EXPECT_EQ (undoSteps(), before);
        const std::vector<int> initial { 0, 1, 4, 7, 10, 13, 16, 20, 23, 26, 29 }; // the off-grid note counts as step 1
        EXPECT_EQ (stepsOf (pattern(), 1), initial);

        panel.length.setValue (8, juce::sendNotificationSync);
        panel.pulses.setValue (3, juce::sendNotificationSync);
        panel.rotation.setValue (-1, juce::sendNotificationSync);
        std::vector<int> expected;
        for (int bar : { 0, 8, 16, 24 })
            for (int s : { 2, 5, 7 })
                expected.push_back (bar + s);
        expected.insert (expected.begin(), 1);
        EXPECT_EQ (stepsOf (pattern(), 1), expected);
        panel.pulses.setValue (12, juce::sendNotificationSync); // more pulses than steps: every step
        EXPECT_EQ (stepsOf (pattern(), 1).size(), 33u);
        EXPECT_EQ (undoSteps(), before);

        const auto image = test::paintToImage (panel);
        test::saveShot (image, "euclidean-panel", 1);
        EXPECT_EQ (image.getPixelAt (190, 160), theme::accent); // step 0's dot at the top of the circle
    }
    EXPECT_EQ (pattern().notes, original);
    EXPECT_EQ (undoSteps(), before);

    {
        EuclideanPanel panel (engine, 1);
        panel.pulses.setValue (3, juce::sendNotificationSync);
        panel.length.setValue (8, juce::sendNotificationSync);
        panel.rotation.setValue (1, juce::sendNotificationSync);
        panel.accept();
        EXPECT_EQ (undoSteps(), before + 1);
    }
    EXPECT_EQ (stepsOf (pattern(), 1), (std::vector<int> { 1, 1, 4, 7, 9, 12, 15, 17, 20, 23, 25, 28, 31 }));
    engine.undo();
    EXPECT_EQ (pattern().notes, original);
}

TEST (ScreenDeckEuclidean, ANewPanelReplacesTheOpenOneAndCancelRestores)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    AudioEngine engine (false);
    Song song;
    for (const char* name : { "Kick", "Snare" })
        song.channels.push_back (channelNamed (name));
    song.patterns.emplace_back();
    song.patterns[0].addStepNotes (0, { 3 }, 0.5f);
    engine.setSong (std::move (song));
    const auto original = engine.getSong().patterns[0].notes;
    {
        ChannelDeckComponent deck (engine);
        deck.showAdvancedFill (0);
        auto* first = findToolWindow ("euclidean");
        ASSERT_NE (first, nullptr);
        EXPECT_EQ (first->getName(), "Euclidean fill");
        deck.showAdvancedFill (1);
        auto* second = findToolWindow ("euclidean");
        ASSERT_NE (second, nullptr);
        // Only the new panel's preview is in the pattern: channel 0 as it was.
        EXPECT_EQ (stepsOf (engine.getSong().patterns[0], 0), std::vector<int> { 3 });
        EXPECT_EQ (stepsOf (engine.getSong().patterns[0], 1).size(), 5u);

        auto* panel = test::firstDescendant<EuclideanPanel> (*second);
        ASSERT_NE (panel, nullptr);
        panel->cancelButton.triggerClick();
        test::pumpMessages();
        EXPECT_EQ (findToolWindow ("euclidean"), nullptr);
        EXPECT_EQ (engine.getSong().patterns[0].notes, original);

        // Closing the rack closes an open panel and restores its pattern.
        deck.showAdvancedFill (1);
    }
    EXPECT_EQ (findToolWindow ("euclidean"), nullptr);
    EXPECT_EQ (engine.getSong().patterns[0].notes, original);
}

//==============================================================================
struct DeckEditors : public Deck
{
    ~DeckEditors() override { closeAllChannelSettings(); }
    juce::Point<float> name (int channel) const { return { 200.0f, (float) deck.rowTop (channel) + 15.0f }; }
    std::vector<int> open() const
    {
        std::vector<int> channels;
        for (int c = 0; c < (int) song().channels.size(); ++c)
            if (hasChannelSettingsOpen (c))
                channels.push_back (c);
        return channels;
    }
};

TEST_F (DeckEditors, NameClicksKeepOneEditorOpenUnlessAltOrTheOptionSaysOtherwise)
{
    click (name (1), leftButton);
    EXPECT_EQ (open(), std::vector<int> { 1 });
    click (name (3), leftButton);
    EXPECT_EQ (open(), std::vector<int> { 3 });
    click (name (4), altLeft);
    EXPECT_EQ (open(), (std::vector<int> { 3, 4 }));
    EXPECT_EQ (deck.lastEditorChannel, 4);

    // A second click closes; the next click then closes nothing else.
    click (name (4), leftButton);
    EXPECT_EQ (open(), std::vector<int> { 3 });
    EXPECT_EQ (deck.lastEditorChannel, -1);
    click (name (0), leftButton);
    EXPECT_EQ (open(), (std::vector<int> { 0, 3 }));

    viewOptions().keepEditorsOpen = true;
    click (name (1), leftButton);
    click (name (2), leftButton);
    EXPECT_EQ (open(), (std::vector<int> { 0, 1, 2, 3 }));
    click (name (2), leftButton);
    EXPECT_EQ (open(), (std::vector<int> { 0, 1, 3 }));
    viewOptions().keepEditorsOpen = false;

    // The "Envelope / instrument" window neither counts nor closes.
    closeAllChannelSettings();
    showChannelEnvelopeSettings (engine, 2);
    EXPECT_FALSE (deck.isChannelEditorOpen (2));
    deck.toggleChannelEditor (2, false);
    EXPECT_TRUE (deck.isChannelEditorOpen (2));
    deck.closeChannelWindows (2);
    EXPECT_FALSE (deck.isChannelEditorOpen (2));
    EXPECT_NE (findChannelSettings (2, 1), nullptr);

    // A Patcher channel's click leaves the other editors alone.
    deck.toggleChannelEditor (1, false);
    edit ([] (Song& s) { s.channels[4].instrument = (std::uint8_t) InstrumentKind::patcher; });
    deck.toggleChannelEditor (4, false);
    EXPECT_EQ (deck.lastEditorChannel, 1);
    EXPECT_TRUE (deck.isChannelEditorOpen (1));

    // Deleting a channel closes its editor first; out-of-range indexes do nothing.
    engine.setChannelSelection ({ 1 }, 1);
    deck.deleteSelected();
    EXPECT_EQ (open(), std::vector<int> {});
    deck.toggleChannelEditor (9, false);
    deck.closeChannelWindows (-1);
    EXPECT_FALSE (deck.isChannelEditorOpen (9));
}

TEST (ScreenDeckEditors, PluginWithoutAnInstrumentGivesTheMessage)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    AudioEngine engine (false);
    Song song;
    song.channels.push_back (channelNamed ("Keys"));
    song.channels[0].instrument = (std::uint8_t) InstrumentKind::plugin;
    song.channels.push_back (channelNamed ("Lead"));
    engine.setSong (std::move (song));
    ChannelDeckComponent deck (engine);
    deck.toggleChannelEditor (0, false);
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Plugin");
    box->exitModalState (0);
    test::pumpMessages();
    EXPECT_FALSE (deck.isChannelEditorOpen (0));

    // A settings window on the screen, titled with the channel's name.
    deck.toggleChannelEditor (1, false);
    auto* window = findChannelSettings (1, 0);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getName(), "Lead");
    test::saveShot (window->createComponentSnapshot (window->getLocalBounds()), "channel-settings", 1);
}
} // namespace kelv

namespace kelv
{
namespace
{
using namespace decktest;

TEST_F (DeckEditors, InsertMenuListsTheDrNativeGeneratorsAndMakesThem)
{
    const auto menu = deck.buildChannelMenu (1);
    const juce::PopupMenu* engines = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "built-in DR engine")
            engines = it.getItem().subMenu.get();
    ASSERT_NE (engines, nullptr);

    const auto& rows = natives::instruments();
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (*engines); it.next();)
        items.push_back (it.getItem());
    ASSERT_EQ (items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (items[i].text, nativeDisplayName (rows[i]));
        EXPECT_EQ (items[i].isEnabled, rows[i].isAvailable (doRodiveAccess())) << rows[i].displayName;
    }
    EXPECT_TRUE (items[2].text.startsWith ("Vozude ("));

    // "3d Oda" needs no DR data: picking it inserts the channel above the clicked one and opens its settings.
    const auto count = song().channels.size();
    ASSERT_TRUE (items[0].isEnabled);
    items[0].action();
    ASSERT_EQ (song().channels.size(), count + 1);
    EXPECT_EQ (song().channels[1].instrument, (std::uint8_t) InstrumentKind::threeosc);
    EXPECT_EQ (song().channels[1].name, "3d Oda");
    EXPECT_EQ (open(), std::vector<int> { 1 });
}
} // namespace
} // namespace kelv
