#include "engine/AudioEngine.h"
#include "fx/EffectKind.h"
#include "instruments/InstrumentKind.h"
#include "ui/theme/Theme.h"
#include "ui/workspace/QuickAddPalette.h"
#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct PaletteFixture : public ::testing::Test
{
    PaletteFixture()
    {
        QuickAddTargets targets;
        targets.addChannel = [this] (ChannelDef c) { channels.push_back (std::move (c)); };
        targets.addEffect = [this] (EffectSlot s) { effects.push_back (std::move (s)); };
        palette = std::make_unique<QuickAddPalette> (engine, std::move (targets));
    }

    void type (const juce::String& text)
    {
        palette->filterField.setText (text, false);
        palette->textEditorTextChanged (palette->filterField);
    }

    bool key (int code) { return palette->keyPressed (juce::KeyPress (code), &palette->filterField); }

    static juce::StringArray names (const QuickAddPalette::EntryList& list)
    {
        juce::StringArray result;
        for (const auto& entry : list.shown)
            result.add (entry.name);
        return result;
    }

    AudioEngine engine { false };
    std::vector<ChannelDef> channels;
    std::vector<EffectSlot> effects;
    std::unique_ptr<QuickAddPalette> palette;
};
} // namespace

TEST_F (PaletteFixture, ListsTheBuiltInsAndStartsOnTheInstruments)
{
    EXPECT_EQ (palette->getWidth(), 640);
    EXPECT_EQ (palette->getHeight(), 420);
    const auto instruments = names (palette->instrumentList);
    ASSERT_GE (instruments.size(), 10);
    EXPECT_EQ (instruments.joinIntoString ("|").upToFirstOccurrenceOf ("|Dashboard", false, false), "Synth|Kick|Snare|Hat|Clap|Layer");
    EXPECT_TRUE (instruments.contains ("Tavlen Soundfont"));
    EXPECT_EQ (palette->effectList.shown.size(), 114u) << "every built-in kind but the hosted plugin and the parallel chain";
    EXPECT_EQ (palette->activeList, &palette->instrumentList);
    EXPECT_EQ (palette->instrumentList.getSelectedRow(), 0);
    EXPECT_EQ (palette->effectList.getSelectedRow(), 0);
}

TEST_F (PaletteFixture, FilterMovesToTheListThatStillShowsRows)
{
    type ("reverb");
    EXPECT_TRUE (palette->instrumentList.shown.empty());
    EXPECT_FALSE (palette->effectList.shown.empty());
    EXPECT_EQ (palette->activeList, &palette->effectList);
    for (const auto& entry : palette->effectList.shown)
        EXPECT_TRUE ((entry.name + " " + entry.detail).containsIgnoreCase ("reverb")) << entry.name;

    type ("kick OR snare");
    EXPECT_EQ (names (palette->instrumentList).joinIntoString ("|"), "Kick|Snare");
    EXPECT_EQ (palette->activeList, &palette->instrumentList);

    type ("zzzz-nothing");
    EXPECT_TRUE (palette->instrumentList.shown.empty());
    EXPECT_TRUE (palette->effectList.shown.empty());
    EXPECT_EQ (palette->activeList, &palette->instrumentList) << "both empty: the outline stays";
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    EXPECT_TRUE (channels.empty());
}

TEST_F (PaletteFixture, KeysMoveSwitchAndChoose)
{
    EXPECT_TRUE (key (juce::KeyPress::upKey));
    EXPECT_EQ (palette->instrumentList.getSelectedRow(), 0);
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (palette->instrumentList.getSelectedRow(), 2);
    EXPECT_TRUE (key (juce::KeyPress::returnKey));
    ASSERT_EQ (channels.size(), 1u);
    EXPECT_EQ (channels[0].name, "Snare");
    EXPECT_EQ (channels[0].instrument, (std::uint8_t) InstrumentKind::snare);

    EXPECT_TRUE (key (juce::KeyPress::tabKey));
    EXPECT_EQ (palette->activeList, &palette->effectList);
    type ("compressor");
    palette->textEditorReturnKeyPressed (palette->filterField);
    ASSERT_EQ (effects.size(), 1u);
    EXPECT_EQ (effects[0].kind, (std::uint8_t) EffectKind::compressor);

    EXPECT_FALSE (key ('a')) << "typing goes to the field";
    const int last = (int) palette->effectList.shown.size() - 1;
    for (int i = 0; i <= last + 2; ++i)
        key (juce::KeyPress::downKey);
    EXPECT_EQ (palette->effectList.getSelectedRow(), last);
}

TEST_F (PaletteFixture, PaintsRowsWithTheirDetail)
{
    test::AppLook look;
    palette->resized();
    juce::Image row (juce::Image::ARGB, 300, 24, true);
    {
        juce::Graphics g (row);
        palette->instrumentList.paintListBoxItem (0, g, 300, 24, true);
    }
    EXPECT_EQ (row.getPixelAt (150, 1).getARGB(), theme::accentDeep.getARGB());
    test::saveShot (palette->createComponentSnapshot (palette->getLocalBounds(), true, 1.0f), "quick-add-palette", 1);
}
