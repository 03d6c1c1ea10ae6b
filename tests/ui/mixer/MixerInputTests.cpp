#include "engine/AudioEngine.h"
#include "model/Song.h"
#include "ui/mixer/MixerInput.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
std::vector<juce::String> texts (const juce::PopupMenu& menu)
{
    std::vector<juce::String> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            out.push_back (it.getItem().text);
    return out;
}

const juce::PopupMenu::Item* item (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}
} // namespace

TEST (MixerInput, ChoicesAndLabels)
{
    const auto three = mixerinput::inputChoices ({ "Mic", "Line", "" });
    ASSERT_EQ (three.size(), 4u);
    EXPECT_EQ (three[0].name, "Mic + Line");
    EXPECT_TRUE (three[0].stereo);
    EXPECT_EQ (three[3].name, "In 3");
    EXPECT_FALSE (three[3].stereo);
    EXPECT_EQ (mixerinput::inputLabel (0, true, { "Mic", "Line" }), "Mic - Line");
    EXPECT_EQ (mixerinput::inputLabel (2, false, { "Mic" }), "In 3");
    EXPECT_EQ (mixerinput::inputLabel (-1, true, { "Mic" }), "");
}

TEST (MixerInput, MenusOfTheMasterAndOfAnInsert)
{
    AudioEngine engine { false };
    Song song;
    song.mixer = makeMixerInserts (3);
    song.mixer[0].monitor = 2;
    engine.setSong (std::move (song));

    const auto master = texts (mixerinput::makeMenu (engine, 0, {}));
    EXPECT_EQ (std::count (master.begin(), master.end(), "Record safe (can't be armed)"), 0);
    EXPECT_EQ (std::count (master.begin(), master.end(), "Post EQ"), 0);
    EXPECT_EQ (std::count (master.begin(), master.end(), "When armed"), 0);
    const auto masterMenu = mixerinput::makeMenu (engine, 0, {});
    EXPECT_TRUE (item (masterMenu, "On")->isTicked);
    EXPECT_FALSE (item (masterMenu, "Off")->isTicked);
    EXPECT_TRUE (item (masterMenu, "(none)")->isTicked);
    EXPECT_NE (item (masterMenu, "The audio device has no open input channels"), nullptr);

    auto insert = mixerinput::makeMenu (engine, 2, {});
    EXPECT_TRUE (item (insert, "Post EQ")->isTicked);
    item (insert, "External input only")->action();
    EXPECT_EQ (engine.getSong().mixer[2].recordSource, 0);
    insert = mixerinput::makeMenu (engine, 2, {});
    EXPECT_FALSE (item (insert, "Also record the dry input as a second take (Tavlen)")->isEnabled);
    item (insert, "Off")->action();
    EXPECT_EQ (engine.getSong().mixer[2].monitor, 0);
    item (insert, "Record safe (can't be armed)")->action();
    EXPECT_TRUE (engine.getSong().mixer[2].recordSafe);
    EXPECT_EQ (mixerinput::makeMenu (engine, 9, {}).getNumItems(), 0);

    // a record-safe insert stays unarmed; the master is never armed by the toggle
    armInsertToggle (engine, 2);
    EXPECT_FALSE (engine.isInsertArmed (2));
    armInsertToggle (engine, 0);
    EXPECT_FALSE (engine.isInsertArmed (0));
    armInsertToggle (engine, 1);
    EXPECT_TRUE (engine.isInsertArmed (1));
    armInsertToggle (engine, 1);
    EXPECT_FALSE (engine.isInsertArmed (1));
}
