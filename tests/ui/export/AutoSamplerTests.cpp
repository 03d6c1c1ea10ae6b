#include "ui/export/AutoSampler.h"
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "tests/ui/channeldeck/DeckFixture.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
/** A sine synth "Sine" after a muted "Other" channel, at 120 BPM. */
Song sineSourceSong()
{
    Song s;
    s.bpm = 120.0;
    s.mixer = makeMixerInserts (3);
    for (auto& insert : s.mixer)
        insert.effects.clear();
    for (const char* name : { "Other", "Sine" })
    {
        ChannelDef c;
        c.name = name;
        c.synthSettings.osc[0].wave = 0;
        c.synthSettings.osc[0].level = 1.0f;
        c.synthSettings.release = 0.01f;
        c.mixer = 2;
        c.colour = 0xff336699u;
        s.channels.push_back (c);
    }
    s.patterns.emplace_back();
    return s;
}

juce::File samplesFolder() { return platform::musicFolder().getChildFile ("Tavlen").getChildFile ("Samples"); }

void waitFor (const std::function<bool()>& done)
{
    for (int i = 0; i < 100000 && ! done(); ++i)
    {
        test::pumpMessages (50);
        juce::Thread::sleep (2);
    }
}

juce::AlertWindow* modalAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)) : nullptr;
}
} // namespace

using SamplingDeck = decktest::Deck;

TEST_F (SamplingDeck, TheChannelMenuOffersSamplingForPlayableChannels)
{
    edit ([] (Song& s) {
        s.channels[3].instrument = (std::uint8_t) 6;
        s.channels[4].instrument = (std::uint8_t) 8;
    });
    const std::pair<int, bool> cases[] = { { 0, true }, { 3, false }, { 4, false } };
    for (const auto& [channel, enabled] : cases)
    {
        const auto items = test::itemsOf (deck.buildChannelMenu (channel));
        const auto* item = test::findItem (items, "Create sampled instrument...");
        ASSERT_NE (item, nullptr) << channel;
        EXPECT_EQ (item->isEnabled, enabled) << channel;
    }
    // It sits right after the loop point submenu.
    const auto items = test::itemsOf (deck.buildChannelMenu (0));
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].text == "Loop point")
            EXPECT_EQ (items[i + 1].text, "Create sampled instrument...");
}

TEST (AutoSampler, TheSampledChannelArrivesAfterItsSourceInOneUndoStep)
{
    AudioEngine engine (false);
    engine.setSong (sineSourceSong());
    const auto plan = planSamples ({}, 120.0);
    const std::vector<std::string> files { "/s/a.wav", "/s/b.wav" };
    addSampledChannel (engine, 0, plan, {}, files);
    const auto& song = engine.getSong();
    ASSERT_EQ (song.channels.size(), 3u);
    EXPECT_EQ (song.channels[1].name, "Other (sampled)");
    EXPECT_EQ (song.channels[1].instrument, 5);
    EXPECT_EQ (song.channels[1].zones.size(), 2u);
    EXPECT_EQ (song.channels[1].mixer, 2);
    EXPECT_EQ (song.channels[2].name, "Sine");
    engine.undo();
    EXPECT_EQ (engine.getSong().channels.size(), 2u);

    addSampledChannel (engine, 5, plan, {}, files); // the source is gone: nothing changes
    EXPECT_EQ (engine.getSong().channels.size(), 2u);
}

TEST (ScreenAutoSampler, TheDialogShowsTheRememberedOptionsAndReadsThemClamped)
{
    KELV_NEEDS_DISPLAY();
    AutoSamplerSettings shown;
    shown.lowNote = 48;
    shown.floatSamples = true;
    shown.channelMode = 2;
    shown.normalize = true;
    AutoSamplerWindow window ("Lead", shown);
    EXPECT_EQ (window.getName(), "Create sampled instrument");
    EXPECT_EQ (window.getComboBoxComponent ("low")->getText(), "C4");
    EXPECT_EQ (window.getComboBoxComponent ("high")->getText(), "B6");
    EXPECT_EQ (window.getComboBoxComponent ("low")->getNumItems(), 128);
    EXPECT_EQ (window.getTextEditorContents ("hold"), "2.00");
    EXPECT_EQ (window.getTextEditorContents ("max"), "4.00");
    EXPECT_EQ (window.getComboBoxComponent ("bits")->getText(), "32-bit float");
    EXPECT_EQ (window.getComboBoxComponent ("chans")->getText(), "Mono (left only)");
    EXPECT_EQ (window.settings(), clampAutoSamplerSettings (shown));

    window.getTextEditor ("zone")->setText ("0");
    window.getTextEditor ("root")->setText ("9");
    window.getTextEditor ("hold")->setText ("abc");
    window.getTextEditor ("layers")->setText ("40");
    window.getComboBoxComponent ("high")->setSelectedItemIndex (10);
    window.getComboBoxComponent ("stop")->setSelectedItemIndex (1);
    const auto read = window.settings();
    EXPECT_EQ (read.keysPerZone, 1);
    EXPECT_EQ (read.rootOffset, 0);
    EXPECT_EQ (read.releaseSeconds, 0.05);
    EXPECT_EQ (read.velocityLayers, 16);
    EXPECT_EQ (read.highNote, 48);
    EXPECT_FALSE (read.stopOnSilence);
    EXPECT_TRUE (read.normalize);
}

TEST (ScreenAutoSampler, SamplingAChannelWritesItsKeysAndAddsASamplerChannel)
{
    KELV_NEEDS_DISPLAY();
    AudioEngine engine (false);
    engine.setSong (sineSourceSong());
    samplesFolder().deleteRecursively();

    AutoSamplerSettings settings;
    settings.lowNote = 60;
    settings.highNote = 71;
    settings.keysPerZone = 6;
    settings.releaseSeconds = 0.2;
    settings.maxSecondsAfterRelease = 0.3;
    settings.velocityLayers = 40; // remembered clamped
    startAutoSampler (engine, 1, settings);
    EXPECT_EQ (rememberedAutoSamplerSettings().velocityLayers, 16);
    waitFor ([&] { return engine.getSong().channels.size() == 3; });
    ASSERT_EQ (engine.getSong().channels.size(), 3u);
    const auto& made = engine.getSong().channels[2];
    EXPECT_EQ (made.name, "Sine (sampled)");
    EXPECT_EQ (made.colour, 0xff336699u);
    ASSERT_EQ (made.zones.size(), 32u); // two zones of six keys, sixteen layers each
    const auto folder = samplesFolder().getChildFile ("Sine (sampled)");
    EXPECT_EQ (juce::File (made.zones[0].sample).getParentDirectory(), folder);
    EXPECT_TRUE (juce::File (made.zones[31].sample).existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("render.tmp.wav").exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 32);
    engine.undo();
    EXPECT_EQ (engine.getSong().channels.size(), 2u);

    // A second run makes a second folder; Cancel during its render removes it, adds nothing and says nothing.
    settings.lowNote = 0;
    settings.highNote = 127;
    settings.keysPerZone = 1;
    settings.velocityLayers = 1;
    settings.releaseSeconds = 60.0;
    startAutoSampler (engine, 1, settings);
    const auto second = samplesFolder().getChildFile ("Sine (sampled)(2)");
    EXPECT_TRUE (second.isDirectory());
    waitFor ([] { return modalAlert() != nullptr; });
    auto* progress = modalAlert();
    ASSERT_NE (progress, nullptr);
    EXPECT_EQ (progress->getName(), "Sampling the instrument...");
    progress->exitModalState (0);
    waitFor ([&] { return ! second.exists(); });
    test::pumpMessages();
    EXPECT_FALSE (second.exists());
    EXPECT_EQ (modalAlert(), nullptr);
    EXPECT_EQ (engine.getSong().channels.size(), 2u);
    samplesFolder().deleteRecursively();
}
