#include "ui/widgets/ValueSpec.h"
#include "ui/workspace/ValueText.h"

#include <gtest/gtest.h>

namespace kelv::ui
{
namespace
{
    juce::String text (const ValueSpec& spec, double v) { return formatValue (spec, v); }

    using ParseCases = std::vector<std::pair<const char*, std::optional<double>>>;

    void expectReads (const std::function<std::optional<double> (const juce::String&)>& parse, const ParseCases& cases)
    {
        for (auto [input, expected] : cases)
        {
            const auto got = parse (input);
            ASSERT_EQ (got.has_value(), expected.has_value()) << input;
            if (expected)
                EXPECT_NEAR (*got, *expected, 1e-12) << input;
        }
    }
} // namespace

TEST (ValueText, FormatNumberTrimsAndRoundsHalvesToEven)
{
    const std::vector<std::tuple<double, int, const char*>> cases = {
        { 12.5, 0, "12" }, { 13.5, 0, "14" }, { -0.4, 0, "0" }, { 0.25, 3, "0.25" },
        { 3.0, 3, "3" },   { -0.0001, 3, "0" }, { 1.23456, 3, "1.235" }, { 100.0, 0, "100" },
    };
    for (auto [value, decimals, expected] : cases)
        EXPECT_EQ (formatNumber (value, decimals), expected) << value << " " << decimals;
}

TEST (ValueText, ParseNumberReadsTheLeadingRun)
{
    expectReads (parseNumber, {
        { "  35 %", 35.0 }, { "12,5", 12.5 }, { "-6 dB", -6.0 }, { "+.5x", 0.5 }, { "abc", std::nullopt },
        { "-.", std::nullopt }, { "", std::nullopt }, { "1.5.2", 1.5 }, { "12-3", 12.0 }, { "x12", std::nullopt },
    });
}

TEST (ValueText, PlainRecordDecimalsFollowTheStep)
{
    ValueSpec plain;
    EXPECT_EQ (text (plain, 0.25), "0.25");
    plain.interval = 1.0;
    EXPECT_EQ (text (plain, 3.0), "3");
}

TEST (ValueSpecBuilders, PercentTexts)
{
    const auto spec = percentSpec ("Mix", 0.5);
    EXPECT_EQ (spec.defaultValue, 0.5);
    EXPECT_EQ (text (spec, 0.125), "12%");
    EXPECT_EQ (text (spec, 0.375), "38%");
    EXPECT_EQ (text (spec, 0.25), "25%");
    for (auto input : { "35", "35%", "35 %" })
        EXPECT_DOUBLE_EQ (*parseValue (spec, input), 0.35) << input;
    EXPECT_DOUBLE_EQ (*parseValue (spec, "12,5"), 0.125);
    EXPECT_FALSE (parseValue (spec, "none").has_value());
}

TEST (ValueSpecBuilders, PanTexts)
{
    const auto spec = panSpec ("Pan");
    EXPECT_EQ (spec.min, -1.0);
    EXPECT_EQ (spec.max, 1.0);
    for (double v : { -0.004, 0.004, -0.005, 0.0 })
        EXPECT_EQ (text (spec, v), "Centered") << v;
    EXPECT_EQ (text (spec, -1.0), "100% left");
    EXPECT_EQ (text (spec, 0.3), "30% right");

    expectReads (spec.fromText, {
        { "centre", 0.0 }, { "left 40", -0.4 }, { "esq 10", -0.1 }, { "40", 0.4 },   { "abc", std::nullopt },
        { "30% left", -0.3 }, { "L30", -0.3 }, { "30 l", -0.3 }, { "30% right", 0.3 }, { "250", 2.5 },
    });
}

TEST (ValueSpecBuilders, FaderTextsAndBisection)
{
    const auto spec = faderSpec ("Volume", 0.8);
    EXPECT_EQ (spec.dragPixels, 200.0);
    EXPECT_EQ (text (spec, 0.0), "-inf dB");
    EXPECT_EQ (text (spec, 0.8), "0.0 dB");
    EXPECT_EQ (text (spec, 1.0), "5.6 dB");
    EXPECT_EQ (text (spec, 0.5), "-9.2 dB");

    EXPECT_EQ (*parseValue (spec, "-INF dB"), 0.0);
    EXPECT_NEAR (*parseValue (spec, "0"), 0.8, 1e-7);
    EXPECT_LT (*parseValue (spec, "-250"), 1e-12);
    EXPECT_NEAR (*parseValue (spec, "-6"), 0.598, 0.001);
    EXPECT_FALSE (parseValue (spec, "loud").has_value());

    // What is typed reads back as the text shown
    for (double v : { 0.3, 0.55, 0.8, 0.95 })
        EXPECT_EQ (text (spec, *parseValue (spec, text (spec, v))), text (spec, v)) << v;
}

TEST (ValueSpecBuilders, InverseParserTakesTheFirstCandidateShowingTheNumber)
{
    const auto format = [] (double v) { return juce::String ((juce::int64) roundHalfEven (v * 100.0)) + "%"; };
    const auto parse = inverseOf (format, 0.0, 1.0);

    const auto x = parse ("50");
    ASSERT_TRUE (x.has_value());
    EXPECT_EQ (format (*x), "50%");
    EXPECT_NE (format (*x - 1.0 / 2000.0), "50%"); // the earlier neighbour shows something else
    EXPECT_NEAR (std::fmod (*x * 2000.0, 1.0), 0.0, 1e-6);

    EXPECT_FALSE (parse ("none").has_value());
    EXPECT_EQ (format (*parse ("500")), "100%");

    const auto silent = inverseOf ([] (double) { return juce::String ("off"); }, 0.0, 1.0);
    EXPECT_FALSE (silent ("3").has_value());
}

TEST (ValueSpecBuilders, SteppedRecords)
{
    ValueSpec spec;
    spec.max = 16.0;
    const auto stepped = steppedSpec (spec);
    EXPECT_EQ (stepped.interval, 1.0);
    EXPECT_EQ (stepped.wheelStep, 1.0);
    EXPECT_EQ (stepped.dragPixels, 120.0);

    spec.max = 0.5;
    EXPECT_EQ (steppedSpec (spec).dragPixels, 7.5);

    spec.max = 10.0;
    spec.interval = 2.0;
    spec.name = "Steps";
    const auto keeps = steppedSpec (spec);
    EXPECT_EQ (keeps.interval, 2.0);
    EXPECT_EQ (keeps.dragPixels, 37.5);
    EXPECT_EQ (keeps.name, "Steps");
}

TEST (ValueSpecBuilders, SliderRecordFollowsTheSliderWhileItLives)
{
    auto slider = std::make_unique<juce::Slider>();
    slider->setRange (-12.0, 12.0, 0.5);
    slider->setTextValueSuffix (" st");
    slider->setDoubleClickReturnValue (true, 2.0);

    auto spec = sliderSpec (*slider);
    EXPECT_EQ (spec.min, -12.0);
    EXPECT_EQ (spec.max, 12.0);
    EXPECT_EQ (spec.interval, 0.5);
    EXPECT_EQ (spec.defaultValue, 2.0);
    EXPECT_EQ (spec.dragPixels, 150.0);
    EXPECT_FALSE (spec.target.has_value());
    EXPECT_EQ (text (spec, 3.5), "3.5 st");
    EXPECT_DOUBLE_EQ (*parseValue (spec, "4 st"), 4.0);
    EXPECT_FALSE (parseValue (spec, "st").has_value());

    slider->setDoubleClickReturnValue (false, 2.0);
    EXPECT_EQ (sliderSpec (*slider).defaultValue, -12.0);

    slider.reset();
    EXPECT_EQ (text (spec, 3.5), "3.5");
    EXPECT_FALSE (parseValue (spec, "4").has_value());
}

TEST (ValueSpecBuilders, SliderLabelChoosesTooltipLabelNameOrKnob)
{
    juce::Component parent;
    parent.setSize (400, 300);
    juce::Slider slider;
    parent.addAndMakeVisible (slider);
    slider.setBounds (100, 100, 40, 40);

    EXPECT_EQ (sliderLabel (slider), "Knob");

    juce::Label far ("far", "Far away");
    parent.addAndMakeVisible (far);
    far.setBounds (200, 40, 40, 20); // centre 100 px to the right: score too high
    EXPECT_EQ (sliderLabel (slider), "Knob");

    juce::Label below ("below", "Below");
    parent.addAndMakeVisible (below);
    below.setBounds (100, 110, 40, 20); // bottom more than 4 px below the slider's top
    EXPECT_EQ (sliderLabel (slider), "Knob");

    juce::Label near ("near", "Cutoff");
    parent.addAndMakeVisible (near);
    near.setBounds (105, 80, 40, 22); // bottom 102: 2 px below the top still counts
    EXPECT_EQ (sliderLabel (slider), "Cutoff");

    slider.setName ("Named");
    EXPECT_EQ (sliderLabel (slider), "Cutoff");

    juce::Label attached ("attached", "Resonance");
    parent.addAndMakeVisible (attached);
    attached.attachToComponent (&slider, true);
    EXPECT_EQ (sliderLabel (slider), "Resonance");

    slider.setTooltip ("Gain\nSecond line");
    EXPECT_EQ (sliderLabel (slider), "Gain");

    juce::Slider alone;
    alone.setName ("Alone");
    EXPECT_EQ (sliderLabel (alone), "Alone");
}
} // namespace kelv::ui
