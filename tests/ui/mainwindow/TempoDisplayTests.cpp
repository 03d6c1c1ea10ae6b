#include "tests/ui/mainwindow/MainWindowFixture.h"

namespace kelv
{
using Fixture = testing::MainWindowFixture;
using mainwindow::TempoDisplay;

TEST (TempoDisplayMaths, PartsAndDragValues)
{
    EXPECT_EQ (TempoDisplay::displayParts (128.05), std::make_pair (juce::String ("128"), juce::String ("050")));
    EXPECT_EQ (TempoDisplay::displayParts (64.9996), std::make_pair (juce::String ("65"), juce::String ("000")));
    EXPECT_EQ (TempoDisplay::valueText (130.0), "130.000 BPM");
    struct Case { int d; bool decimals, fine; double expected; };
    const Case cases[] = {
        { 10, false, false, 130.05 }, { 10, false, true, 128.3 }, { 7, true, false, 128.12 },
        { 7, true, true, 128.057 },   { 0, false, false, 128.05 }, { -100000, false, false, 10.0 },
        { 100000, true, false, 522.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TempoDisplay::dragValue (128.05, c.d, c.decimals, c.fine), c.expected, 1e-9) << c.d;
}

TEST_F (Fixture, TempoDisplayDragWheelAndReset)
{
    auto& tempo = window().tempoDisplay;
    tempo.setSize (100, 40);
    tempo.setBpm (128.05);
    tempo.createComponentSnapshot (tempo.getLocalBounds()); // lays out the decimals
    const float wholeX = 5.0f, decimalsX = 90.0f;
    ASSERT_TRUE (tempo.isOverDecimals ((int) decimalsX));
    ASSERT_FALSE (tempo.isOverDecimals ((int) wholeX));

    const auto left = juce::ModifierKeys::leftButtonModifier;
    tempo.mouseDown (mouse (tempo, { wholeX, 30.0f }, left, { wholeX, 30.0f }));
    tempo.mouseDrag (mouse (tempo, { wholeX, 20.0f }, left, { wholeX, 30.0f }));
    tempo.mouseUp (mouse (tempo, { wholeX, 20.0f }, left, { wholeX, 30.0f }));
    EXPECT_NEAR (engine.getSong().bpm, 130.05, 1e-9);

    tempo.mouseDown (mouse (tempo, { decimalsX, 30.0f }, left, { decimalsX, 30.0f }));
    tempo.mouseDrag (mouse (tempo, { decimalsX, 23.0f }, left, { decimalsX, 30.0f }));
    tempo.mouseUp (mouse (tempo, { decimalsX, 23.0f }, left, { decimalsX, 30.0f }));
    EXPECT_NEAR (engine.getSong().bpm, 130.12, 1e-9);

    juce::MouseWheelDetails up {};
    up.deltaY = 0.5f;
    tempo.mouseWheelMove (mouse (tempo, { wholeX, 10.0f }), up);
    EXPECT_NEAR (engine.getSong().bpm, 131.12, 1e-9);
    tempo.mouseWheelMove (mouse (tempo, { decimalsX, 10.0f }, juce::ModifierKeys::ctrlModifier), up);
    EXPECT_NEAR (engine.getSong().bpm, 131.121, 1e-9);

    tempo.setBpm (10.0);
    const int history = engine.currentHistoryStep();
    juce::MouseWheelDetails down {};
    down.deltaY = -0.5f;
    tempo.mouseWheelMove (mouse (tempo, { wholeX, 10.0f }), down);
    EXPECT_EQ (engine.getSong().bpm, 10.0);
    EXPECT_EQ (engine.currentHistoryStep(), history);

    tempo.setBpm (140.0);
    tempo.mouseDown (mouse (tempo, { wholeX, 10.0f }, juce::ModifierKeys::middleButtonModifier));
    EXPECT_EQ (engine.getSong().bpm, 130.0);
    const auto hint = tempo.getHint ({ (int) decimalsX, 10 });
    EXPECT_EQ (hint.text, "Tempo - [LMB] drag the decimals for fine changes  [Wheel] 0.01  [2xLMB] type  [RMB] tap tempo, half, double");
    EXPECT_EQ (hint.value, "130.000 BPM");
    EXPECT_TRUE (hint.automatable);
    EXPECT_TRUE (hint.hasMenu);
    EXPECT_TRUE (tempo.getHint ({ (int) wholeX, 10 }).text.startsWith ("Tempo - [LMB] drag the whole number"));
}
} // namespace kelv
