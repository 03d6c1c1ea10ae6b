#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mixer/MixerOptions.h"
#include "ui/mixer/MixerStrips.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct TrackMenuFixture : ::testing::Test
{
    AudioEngine engine { false };
    std::unique_ptr<MixerStrips> strips;

    void SetUp() override
    {
        Song song;
        song.mixer = makeMixerInserts (8);
        engine.setSong (std::move (song));
        strips = std::make_unique<MixerStrips> (engine);
        strips->setStripHeight (400);
    }
    const Song& song() const { return engine.getSong(); }

    /** The item whose text (before any tab) matches, searched depth first. */
    static const juce::PopupMenu::Item* find (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().text.upToFirstOccurrenceOf ("\t", false, false) == text)
                return &it.getItem();
        return nullptr;
    }
    void run (int track, const juce::String& text)
    {
        const auto menu = strips->buildMenu (track);
        const auto* item = find (menu, text);
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->isEnabled) << text;
        item->action();
    }
};
} // namespace

TEST_F (TrackMenuFixture, MasterMenuLeavesOutTrackItems)
{
    const auto master = strips->buildMenu (0);
    for (const char* absent : { "Separator", "Create group", "Move left", "Delete", "Insert one", "Insert multiple...", "Allow threaded processing",
                                "Render to audio (freeze)..." })
        EXPECT_EQ (find (master, absent), nullptr) << absent;
    for (const char* disabled : { "Sidechain selected to this track", "Route this track to selected", "Solo selected track(s)" })
    {
        ASSERT_NE (find (master, disabled), nullptr) << disabled;
        EXPECT_FALSE (find (master, disabled)->isEnabled) << disabled;
    }
    const auto track = strips->buildMenu (3);
    for (const char* present : { "Separator", "Create group", "Move left", "Delete", "Insert one", "Allow threaded processing",
                                 "Render to audio (freeze)..." })
        EXPECT_NE (find (track, present), nullptr) << present;
    EXPECT_EQ (strips->buildMenu (99).getNumItems(), 0);
}

TEST_F (TrackMenuFixture, SelectedTracksAndTheClickedTrack)
{
    strips->setSelection ({ 2, 3, 4 }, 4);
    // the clicked track is selected: the dock acts on the whole selection
    run (4, "Right");
    for (int k : { 2, 3, 4 })
        EXPECT_EQ (song().mixer[(size_t) k].dock, 2) << k;
    // the clicked track is not selected: it acts alone, but routing still takes the others
    run (7, "Left");
    EXPECT_EQ (song().mixer[7].dock, 0);
    EXPECT_EQ (song().mixer[2].dock, 2);
    run (7, "Route selected to this track");
    for (int k : { 2, 3, 4 })
        EXPECT_TRUE (song().insertRoutesTo (k, 7)) << k;
    // the sound items act on the clicked track only
    run (4, "Mono");
    EXPECT_FLOAT_EQ (song().mixer[4].stereo, 1.0f);
    EXPECT_FLOAT_EQ (song().mixer[3].stereo, 0.0f);
    run (4, "Invert phase");
    EXPECT_TRUE (song().mixer[4].invertPhase);
    EXPECT_FALSE (song().mixer[3].invertPhase);
}

TEST_F (TrackMenuFixture, SeparatorFollowsTheClickedTrack)
{
    strips->setSelection ({ 2, 3 }, 3);
    run (3, "Separator");
    EXPECT_TRUE (song().mixer[2].separator);
    EXPECT_TRUE (song().mixer[3].separator);
    EXPECT_TRUE (find (strips->buildMenu (3), "Separator")->isTicked);
    run (3, "Separator");
    EXPECT_FALSE (song().mixer[2].separator);
    EXPECT_FALSE (song().mixer[3].separator);
}

TEST_F (TrackMenuFixture, SendOnlyAppearsForAnotherFocusedTrack)
{
    strips->setSelection ({ 2 }, 2);
    EXPECT_EQ (find (strips->buildMenu (2), "Send \"" + juce::String (song().mixer[2].name) + "\" only to this track"), nullptr);
    const juce::String sendOnly = "Send \"" + juce::String (song().mixer[2].name) + "\" only to this track";
    run (5, sendOnly);
    EXPECT_TRUE (song().insertRoutesTo (2, 5));
    EXPECT_FALSE (song().mixer[2].toMaster);
    strips->setSelection ({ 0 }, 0);
    EXPECT_EQ (find (strips->buildMenu (5), "Send \"" + juce::String (song().mixer[0].name) + "\" only to this track"), nullptr);
}

TEST_F (TrackMenuFixture, InsertDeleteAndMultiple)
{
    const int count = (int) song().mixer.size();
    engine.edit ([] (Song& s) { s.mixer[3].name = "Keys"; }, true);
    run (3, "Insert one");
    ASSERT_EQ ((int) song().mixer.size(), count + 1);
    EXPECT_EQ (song().mixer[4].name, "Keys");
    EXPECT_EQ (strips->current, 3);
    run (4, "Delete");
    EXPECT_NE (song().mixer[4].name, "Keys");

    EXPECT_FALSE (strips->insertMultiple (3, 0));
    EXPECT_EQ ((int) song().mixer.size(), count + 1);
    EXPECT_TRUE (strips->insertMultiple (2, 3));
    EXPECT_EQ ((int) song().mixer.size(), count + 4);
    EXPECT_EQ (strips->current, 2);
    EXPECT_EQ (strips->selection, std::vector<int> { 2 });
    EXPECT_TRUE (strips->forcedVisible.count (4));
}

TEST_F (TrackMenuFixture, RunningItemsByText)
{
    // no armed track: the render item is disabled and not found
    EXPECT_FALSE (strips->runMenuItem ("Render armed tracks to wave file(s)..."));
    std::vector<int> rendered;
    mixerRenderHook = [&rendered] (std::vector<int> tracks, std::function<void (std::vector<juce::File>)>) { rendered = tracks; };
    strips->setSelection ({ 2, 5 }, 5);
    EXPECT_TRUE (strips->runMenuItem ("Render selected tracks to wave file(s)..."));
    EXPECT_EQ (rendered, (std::vector<int> { 2, 5 }));
    mixerRenderHook = nullptr;

    EXPECT_TRUE (strips->runMenuItem ("Solo selected track(s)"));
    EXPECT_TRUE (song().mixer[2].solo);
    EXPECT_TRUE (song().mixer[5].solo);
    EXPECT_FALSE (strips->runMenuItem ("No such item"));
}

TEST (ScreenTrackMenu, InsertMultipleRefusesMoreThanFit)
{
    KELV_NEEDS_DISPLAY();
    AudioEngine engine { false };
    Song song;
    song.mixer = makeMixerInserts (8);
    engine.setSong (std::move (song));
    MixerStrips strips (engine);
    EXPECT_FALSE (strips.insertMultiple (3, 600));
    EXPECT_EQ ((int) engine.getSong().mixer.size(), 9);
    test::pumpMessages();
    bool warned = false;
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
        {
            warned = warned || box->getName() == "Insert multiple";
            box->exitModalState (0);
        }
    test::pumpMessages();
    EXPECT_TRUE (warned);
}

TEST_F (TrackMenuFixture, LayoutMenuAndMixerOptions)
{
    strips->setLayout (3); // the layout is process-wide: other tests may have left another
    const auto layouts = mixerLayoutMenu (*strips);
    int ticks = 0, items = 0;
    for (juce::PopupMenu::MenuItemIterator it (layouts); it.next();)
        if (! it.getItem().isSeparator)
        {
            ++items;
            ticks += it.getItem().isTicked ? 1 : 0;
        }
    EXPECT_EQ (items, 8);
    EXPECT_EQ (ticks, 1);
    int changes = 0;
    strips->onLayoutChanged = [&changes] { ++changes; };
    find (layouts, "Wide")->action(); // the ticked one: nothing
    EXPECT_EQ (changes, 0);
    find (layouts, "Compact")->action();
    EXPECT_EQ (strips->layout, 0);
    EXPECT_EQ (changes, 1);
    strips->setLayout (3);

    // the last insert carries a name: it is in use and nothing can be trimmed
    engine.edit ([] (Song& s) { s.mixer.back().name = "Vocals"; }, true);
    EXPECT_FALSE (find (strips->buildMenu (1), "Remove unused inserts at the end")->isEnabled);
    engine.edit ([] (Song& s) { s.mixer.back().name.clear(); }, true);
    const int before = (int) song().mixer.size();
    run (1, "Remove unused inserts at the end");
    EXPECT_LT ((int) song().mixer.size(), before);

    // every insert was unused: only the master is left
    run (0, "Clean mixer: no built-in EQ on the inserts (this project)");
    EXPECT_TRUE (song().cleanMixer);
    EXPECT_TRUE (find (strips->buildMenu (0), "Clean mixer: no built-in EQ on the inserts (this project)")->isTicked);

    bool usedOnly = false;
    int changed = 0;
    mixeroptions::setUsedOnly = [&usedOnly] (bool v) { usedOnly = v; };
    mixeroptions::onChanged = [&changed] { ++changed; };
    run (0, "Show only used inserts");
    EXPECT_TRUE (usedOnly);
    EXPECT_EQ (changed, 1);
    mixeroptions::setUsedOnly = nullptr;
    mixeroptions::onChanged = nullptr;
}

TEST_F (TrackMenuFixture, ChannelRoutingAndTheArmHint)
{
    engine.edit ([] (Song& s) {
        s.channels.resize (3);
        s.channels[0].name = "Kick";
        s.channels[1].name = "Snare";
        s.channels[2].name = "Hat";
    }, true);
    engine.setChannelSelection ({ 0, 2 }, 0);
    run (4, "Route selected channels to this track");
    EXPECT_EQ (song().channels[0].mixer, 4);
    EXPECT_EQ (song().channels[2].mixer, 4);
    EXPECT_NE (song().channels[1].mixer, 4);
    EXPECT_EQ (strips->current, 4);

    engine.setChannelSelection ({ 1 }, 1);
    run (4, "Channels routed to this track");
    EXPECT_EQ (engine.getSelectedChannels(), (std::vector<int> { 0, 2 }));

    engine.edit ([] (Song& s) {
        s.mixer[3].recordSource = 2;
        s.mixer[3].recordDryToo = true;
        s.mixer[3].recordTo = "/takes/lead vocal.wav";
    }, true);
    const auto hint = strips->armHint (3);
    EXPECT_TRUE (hint.startsWith ("Record to: lead vocal.wav  Recording: Post effects + dry input  Record arm:")) << hint;
    EXPECT_TRUE (strips->armHint (0).startsWith ("Record arm:"));
}

TEST_F (TrackMenuFixture, StripsPaintIconsAndOutputLabels)
{
    strips->setLayout (3);
    strips->setSize (strips->totalWidth, 400);
    auto paint = [this] {
        juce::Image image (juce::Image::ARGB, strips->getWidth(), strips->getHeight(), true);
        juce::Graphics g (image);
        strips->paint (g);
        return image;
    };
    const auto plain = paint();
    engine.edit ([] (Song& s) {
        s.mixer[2].icon = 5;
        s.mixer[3].outputChannel = 2;
        s.mixer[3].outputMode = 2;
    }, true);
    const auto marked = paint();
    if (auto dir = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (dir).getChildFile ("mixer-strips-marks.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (marked, out);
    }
    auto differs = [&] (juce::Rectangle<int> area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (plain.getPixelAt (x, y) != marked.getPixelAt (x, y))
                    return true;
        return false;
    };
    const int w = strips->drawnWidth (2);
    EXPECT_TRUE (differs ({ strips->xOf (2), 19, w, 16 }));  // the icon
    EXPECT_FALSE (differs ({ strips->xOf (1), 19, w, 16 })); // no icon
    EXPECT_TRUE (differs ({ strips->xOf (3), strips->rows().faderTop, w, 12 })); // the output label
    EXPECT_FALSE (differs ({ strips->xOf (4), strips->rows().faderTop, w, 12 }));
}

TEST_F (TrackMenuFixture, AudioInputItemNamesTheInput)
{
    engine.edit ([] (Song& s) {
        s.mixer[2].inputChannel = 0;
        s.mixer[2].inputStereo = true;
        s.mixer[3].inputChannel = 4;
        s.mixer[3].inputStereo = false;
    }, true);
    auto textOf = [this] (int track) {
        const auto menu = strips->buildMenu (track);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text.startsWith ("Audio input: "))
                return it.getItem().text;
        return juce::String();
    };
    // without an open device the channels go by their numbers
    EXPECT_EQ (textOf (2), "Audio input: In 1 - In 2...");
    EXPECT_EQ (textOf (3), "Audio input: In 5...");
    EXPECT_EQ (textOf (4), "Audio input: none...");
    EXPECT_EQ (textOf (0), "");
}
