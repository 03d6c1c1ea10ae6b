#include "ui/workspace/WorkspaceLayout.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelv::workspace;

TEST (WorkspaceLayout, DefaultLayoutsForSeveralSizes)
{
    const auto big = defaultLayout (1600, 900);
    EXPECT_EQ (big.panels[browser].bounds, juce::Rectangle<int> (0, 0, 260, 900));
    EXPECT_EQ (big.panels[playlist].bounds, juce::Rectangle<int> (260, 0, 1340, 900));
    EXPECT_EQ (big.panels[channelDeck].bounds, juce::Rectangle<int> (520, 40, 720, 495));
    EXPECT_EQ (big.panels[pianoRoll].bounds, juce::Rectangle<int> (292, 32, 1276, 447));
    EXPECT_EQ (big.panels[mixer].bounds, juce::Rectangle<int> (268, 487, 1324, 405));
    EXPECT_EQ (big.order, (std::vector<int> { playlist, browser, mixer, pianoRoll, channelDeck }));
    EXPECT_FALSE (big.panels[mixer].visible);

    const auto small = defaultLayout (1000, 600);
    EXPECT_EQ (small.panels[channelDeck].bounds, juce::Rectangle<int> (480, 40, 504, 330));
    EXPECT_EQ (small.panels[pianoRoll].bounds, juce::Rectangle<int> (252, 32, 716, 348));
    EXPECT_EQ (small.panels[mixer].bounds, juce::Rectangle<int> (228, 192, 764, 400));

    const std::pair<int, int> browserWidths[] = { { 1294, 220 }, { 1295, 220 }, { 1535, 260 }, { 1536, 260 }, { 1400, 238 }, { 1366, 232 } };
    for (const auto& [width, expected] : browserWidths)
        EXPECT_EQ (defaultLayout (width, 800).panels[browser].bounds.getWidth(), expected) << width;

    const auto none = defaultLayout (0, 0);
    for (const auto& panel : none.panels)
        EXPECT_EQ (panel.bounds, juce::Rectangle<int> (0, 0, 1, 1));
}

TEST (WorkspaceLayout, TextOfTheDefaultLayoutAndBack)
{
    const auto layout = defaultLayout (1600, 900);
    EXPECT_EQ (formatLayout (layout), "kelv-layout 1\n"
                                      "panel playlist 1 0 0 0.16250 0.00000 0.83750 1.00000 0 0 0 0\n"
                                      "panel channelDeck 1 0 0 0.32500 0.04444 0.45000 0.55000 0 0 0 0\n"
                                      "panel pianoRoll 0 0 0 0.18250 0.03556 0.79750 0.49667 0 0 0 0\n"
                                      "panel mixer 0 0 0 0.16750 0.54111 0.82750 0.45000 0 0 0 0\n"
                                      "panel browser 1 0 0 0.00000 0.00000 0.16250 1.00000 0 0 0 0\n"
                                      "order playlist browser mixer pianoRoll channelDeck\n"
                                      "focus channelDeck\n");

    auto changed = layout;
    changed.panels[mixer].visible = true;
    changed.panels[mixer].maximised = true;
    changed.panels[pianoRoll].detached = true;
    changed.panels[pianoRoll].windowBounds = { 100, 120, 800, 500 };
    changed.order = { browser, playlist, channelDeck, pianoRoll, mixer };
    changed.focus = mixer;
    const auto read = parseLayout (formatLayout (changed), 1600, 900);
    ASSERT_TRUE (read.has_value());
    for (int p = 0; p < panelCount; ++p)
    {
        EXPECT_EQ (read->panels[(size_t) p].visible, changed.panels[(size_t) p].visible) << p;
        EXPECT_EQ (read->panels[(size_t) p].maximised, changed.panels[(size_t) p].maximised) << p;
        EXPECT_EQ (read->panels[(size_t) p].detached, changed.panels[(size_t) p].detached) << p;
        EXPECT_EQ (read->panels[(size_t) p].windowBounds, changed.panels[(size_t) p].windowBounds) << p;
        EXPECT_LE (std::abs (read->panels[(size_t) p].bounds.getX() - changed.panels[(size_t) p].bounds.getX()), 1) << p;
        EXPECT_LE (std::abs (read->panels[(size_t) p].bounds.getWidth() - changed.panels[(size_t) p].bounds.getWidth()), 1) << p;
    }
    EXPECT_EQ (read->order, changed.order);
    EXPECT_EQ (read->focus, mixer);
}

TEST (WorkspaceLayout, ReaderRejectsWhatIsNoLayoutAndForgivesTheRest)
{
    const char* rejected[] = {
        "kelv-layout 2\npanel mixer 1 0 0 0.5 0.5 0.5 0.5 0 0 0 0\n",
        "Kelv-layout 1\npanel mixer 1 0 0 0.5 0.5 0.5 0.5 0 0 0 0\n",
        "kelv-layout 1\norder mixer\nfocus mixer\n",
        "kelv-layout 1\npanel mixer 1 0 0 0.5 0.5 0.5\n",
        "kelv-layout 1\npanel drums 1 0 0 0.5 0.5 0.5 0.5 0 0 0 0\n",
        "kelv-layout 1\npanel mixer 1 0 0 nan 0.5 0.5 0.5 0 0 0 0\n",
        "",
    };
    for (const auto* text : rejected)
        EXPECT_FALSE (parseLayout (text, 1600, 900).has_value()) << text;

    const auto mixerOnly = parseLayout ("\n  kelv-layout 1\r\npanel mixer 1 0 0 0,5 0,5 0,5 0,5 0 0 0 0\r\nbogus line\r\n\r\n", 1600, 900);
    ASSERT_TRUE (mixerOnly.has_value());
    EXPECT_TRUE (mixerOnly->panels[mixer].visible);
    EXPECT_EQ (mixerOnly->panels[mixer].bounds, juce::Rectangle<int> (800, 450, 800, 450));
    EXPECT_EQ (mixerOnly->panels[playlist].bounds, defaultLayout (1600, 900).panels[playlist].bounds);

    const auto ordered = parseLayout ("kelv-layout 1\npanel mixer 1 0 0 0.5 0.5 0.5 0.5 0 0 0 0\norder mixer mixer nothing playlist\nfocus nowhere\n", 1600, 900);
    ASSERT_TRUE (ordered.has_value());
    EXPECT_EQ (ordered->order, (std::vector<int> { browser, pianoRoll, channelDeck, mixer, playlist }));
    EXPECT_EQ (ordered->focus, channelDeck);
}

TEST (WorkspaceLayout, RandomTextsNeverBreakTheReader)
{
    std::mt19937 random (11);
    const std::string valid = formatLayout (defaultLayout (1200, 700));
    for (int round = 0; round < 1000; ++round)
    {
        auto text = valid.substr (0, random() % (valid.size() + 1));
        for (int i = (int) (random() % 4); i > 0 && ! text.empty(); --i)
            text[random() % text.size()] = (char) (random() % 256);
        if (const auto layout = parseLayout (text, 1200, 700))
            for (const auto& panel : layout->panels)
            {
                ASSERT_GE (panel.bounds.getX(), 0);
                ASSERT_LE (panel.bounds.getRight(), 1200);
                ASSERT_LE (panel.bounds.getBottom(), 700);
            }
    }
}
