#include "ui/mainwindow/ToolbarLayout.h"

#include <gtest/gtest.h>

namespace kelv::toolbarlayout
{
namespace
{
Layout parsed (const std::string& text)
{
    Layout layout;
    parseGroups (layout, text);
    return layout;
}
} // namespace

TEST (ToolbarLayout, DefaultLayoutIsAllGroupsInOrder)
{
    Layout layout;
    EXPECT_TRUE (isDefault (layout));
    EXPECT_EQ (groupsText (layout), "transport,master,record,snap,windows,file,meters,output");
    EXPECT_EQ (matchingPreset (layout), 0);
    layout.separators = false;
    EXPECT_FALSE (isDefault (layout));
}

TEST (ToolbarLayout, ParseGroupsTable)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        { "", "transport,master,record,snap,windows,file,meters,output" },
        { "output,-meters", "transport,master,record,snap,windows,file,output,-meters" },
        // missing groups go right after the nearest lower-numbered group present
        { " -file , snap\r", "transport,master,record,-file,meters,output,snap,windows" },
        { "windows,transport,windows,bogus", "windows,file,meters,output,transport,master,record,snap" },
        { "--master", "transport,-master,record,snap,windows,file,meters,output" },
        { "meters,output,transport", "meters,output,transport,master,record,snap,windows,file" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (groupsText (parsed (c.text)), c.expected) << "text: \"" << c.text << "\"";
}

TEST (ToolbarLayout, GroupsTextRoundTrips)
{
    const auto text = "snap,-transport,output,-record,master,windows,file,-meters";
    EXPECT_EQ (groupsText (parsed (text)), text);
}

TEST (ToolbarLayout, PresetsAndTheirMatch)
{
    Layout layout;
    layout.iconSize = 2;
    const auto compact = preset (layout, 1);
    EXPECT_EQ (groupsText (compact), "transport,master,-record,snap,windows,-file,-meters,-output");
    EXPECT_EQ (compact.iconSize, 2);
    EXPECT_EQ (groupsText (preset (layout, 2)), "transport,-master,-record,-snap,windows,-file,-meters,-output");
    EXPECT_EQ (groupsText (preset (layout, 3)), "transport,master,-record,-snap,windows,-file,meters,output");
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_EQ (matchingPreset (preset (layout, kind)), kind);
    EXPECT_EQ (matchingPreset (parsed ("master,transport")), 4);
}

TEST (ToolbarLayout, FitDropsByPriorityAndNeverTheTransport)
{
    Layout layout;
    const int widths[groupCount] = { 100, 100, 100, 100, 100, 100, 100, 100 };
    // Room for all: nothing hidden.
    auto shown = fitGroups (layout, widths, 10, 8 * 110 + 50, 50);
    for (bool s : shown)
        EXPECT_TRUE (s);
    // Drop order: output (50), meters (55), file (60), record (70), windows (75), master (80), snap (90).
    const int order[] = { 7, 6, 5, 2, 4, 1, 3 };
    for (int dropped = 1; dropped <= 7; ++dropped)
    {
        shown = fitGroups (layout, widths, 10, (8 - dropped) * 110 + 50, 50);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (shown[(size_t) order[i]], i >= dropped) << "dropped " << dropped << " group " << order[i];
        EXPECT_TRUE (shown[0]);
    }
    shown = fitGroups (layout, widths, 10, 0, 50);
    EXPECT_TRUE (shown[0]);
    // Groups hidden by the layout stay hidden and free their room.
    shown = fitGroups (parsed ("-output"), widths, 10, 7 * 110 + 50, 50);
    EXPECT_FALSE (shown[7]);
    EXPECT_TRUE (shown[6]);
}

TEST (ToolbarLayout, NamesOfSizesAndMixerLayouts)
{
    EXPECT_EQ (iconSizeFromName ("small"), 0);
    EXPECT_EQ (iconSizeFromName ("large"), 2);
    EXPECT_EQ (iconSizeFromName ("medium"), 1);
    EXPECT_EQ (iconSizeFromName ("Large"), 1);
    EXPECT_EQ (mixerLayoutFromText (""), 3);
    EXPECT_EQ (mixerLayoutFromText ("5"), 5);
    EXPECT_EQ (mixerLayoutFromText (" 0 2"), 0);
    EXPECT_EQ (mixerLayoutFromText ("8"), 3);
    EXPECT_EQ (mixerLayoutFromText ("99999999999999999999"), 3);
    EXPECT_EQ (mixerLayoutFromText ("2x"), 3);
    EXPECT_EQ (mixerLayoutFromText ("-1"), 3);
}
} // namespace kelv::toolbarlayout

#include "ui/theme/Skin.h"

#include <random>

namespace kelv::toolbarlayout
{
TEST (ToolbarLayout, RandomAndTruncatedOptionTextsAlwaysGiveAValidLayout)
{
    std::mt19937 random (1234);
    const std::string sample = " -transport,snap , -output\r,master,record,windows,file,meters,bogus,,--";
    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        if (round % 2 == 0)
        {
            text = sample.substr (0, random() % (sample.size() + 1));
        }
        else
        {
            const auto length = random() % 64;
            for (size_t i = 0; i < length; ++i)
                text += (char) (random() % 256);
        }
        Layout layout;
        parseGroups (layout, text);
        ASSERT_EQ (layout.groups.size(), (size_t) groupCount) << text;
        std::array<int, groupCount> seen {};
        for (const auto& entry : layout.groups)
            ++seen[(size_t) entry.group];
        for (int count : seen)
            ASSERT_EQ (count, 1) << text;
        ASSERT_GE (mixerLayoutFromText (text), 0);
        ASSERT_LT (mixerLayoutFromText (text), 8);
        // The style text arrives as a string already decoded from the options file.
        juce::String styles;
        for (char c : text)
            styles += juce::String::charToString ((juce::juce_wchar) (unsigned char) c);
        skin::setStyleOverridesText (styles);
        for (const auto& entry : juce::StringArray::fromTokens (skin::styleOverridesText(), ",", ""))
            ASSERT_TRUE (entry.containsChar (':')) << entry;
    }
    skin::setStyleOverridesText ({});
}
} // namespace kelv::toolbarlayout
