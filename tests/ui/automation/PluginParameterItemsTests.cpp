#include "engine/AudioEngine.h"
#include "ui/automation/AutomationItems.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
/** A processor with a given number of parameters named "P1", "P2" and so on. */
struct ManyParameters : public juce::AudioProcessor
{
    explicit ManyParameters (int count)
    {
        for (int i = 0; i < count; ++i)
            addParameter (new juce::AudioParameterFloat (juce::ParameterID { "p" + juce::String (i), 1 }, "P" + juce::String (i + 1),
                                                         0.0f, 1.0f, 0.5f));
    }
    const juce::String getName() const override { return "Many"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** The texts of a menu's top level. */
juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    return texts;
}

const juce::PopupMenu* subMenuOf (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}
} // namespace

TEST (PluginParameterItems, OneSubmenuPerParameterGroupedBeyondSixtyFour)
{
    AudioEngine engine (false);
    const AutomationTarget base { AutomationTarget::channelParam, 2, 0, 0 };

    const std::pair<int, juce::String> cases[] = { { 0, "(the plugin exposes no parameters)" }, { 3, "1. P1|2. P2|3. P3" },
                                                   { 64, "" }, { 130, "Parameters 1-64|Parameters 65-128|Parameters 129-130" } };
    for (const auto& [count, expected] : cases)
    {
        ManyParameters processor (count);
        juce::PopupMenu menu;
        addPluginParameterItems (menu, engine, &processor, base);
        const auto* automate = subMenuOf (menu, "Automate plugin parameter");
        ASSERT_NE (automate, nullptr) << count;
        const auto texts = textsOf (*automate);
        if (count == 64)
        {
            EXPECT_EQ (texts.size(), 64);
            EXPECT_EQ (texts[63], "64. P64");
        }
        else
        {
            EXPECT_EQ (texts.joinIntoString ("|"), expected) << count;
        }
        if (count == 3)
            EXPECT_GT (subMenuOf (*automate, "2. P2")->getNumItems(), 0); // the automation items of parameter 1
        if (count == 130)
            EXPECT_EQ (textsOf (*subMenuOf (*automate, "Parameters 129-130")).joinIntoString ("|"), "129. P129|130. P130");
    }

    // No live processor: nothing is added.
    juce::PopupMenu menu;
    addPluginParameterItems (menu, engine, nullptr, base);
    EXPECT_EQ (menu.getNumItems(), 0);
}
} // namespace kelv
