#include "../widgets/WidgetTestSupport.h"

#include "ui/controllers/ControllerWidgets.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
/** A graph 220 x 124 over a curve it keeps itself: plot x 10..210, y 16..116. */
struct GraphFixture
{
    ControllerCurve curve;
    ctlui::CurveGraph graph;

    explicit GraphFixture (int axis = 0)
    {
        graph.axisMode = axis;
        graph.getCurve = [this] { return curve; };
        graph.setCurve = [this] (const ControllerCurve& c) { curve = c; };
        graph.setSize (220, 124);
    }
    juce::Point<float> at (float t, float level) const { return { graph.xOf (t, graph.timeSpan (curve)), graph.yOf (level) }; }
    juce::MouseEvent event (juce::Point<float> p, juce::ModifierKeys mods = test::leftButton(), juce::Point<float> down = { -1, -1 })
    {
        return test::mouseAt (graph, p, mods, 1, down.x < 0 ? p : down);
    }
};

TEST (CurveGraph, AddingMovingAndDeletingPoints)
{
    GraphFixture f;
    EXPECT_EQ (f.graph.timeSpan (f.curve), 2.0f);
    f.graph.minSpan = 3.0f;
    EXPECT_EQ (f.graph.timeSpan (f.curve), 3.0f);
    f.graph.minSpan = 1.0f;
    // The first point of the time axis lands at time 0 wherever it is added.
    EXPECT_EQ (f.graph.addPointAt ({ 150.0f, 40.0f }), 0);
    EXPECT_EQ (f.curve.times[0], 0.0f);
    EXPECT_EQ (f.graph.addPointAt (f.at (1.0f, 0.5f)), 1);
    EXPECT_EQ (f.graph.addPointAt (f.at (1.5f, 0.2f)), 2);
    f.curve.sustainPoint = 2;
    EXPECT_EQ (f.graph.addPointAt (f.at (0.5f, 0.9f)), 1); // before the sustain point: it follows its point
    EXPECT_EQ (f.curve.sustainPoint, 3);

    // Dragging a point left of its predecessor stops there.
    const auto from = f.at (f.curve.times[2], f.curve.values[2]);
    f.graph.mouseDown (f.event (from));
    f.graph.mouseDrag (f.event ({ 12.0f, 30.0f }, test::leftButton(), from));
    f.graph.mouseUp (f.event ({ 12.0f, 30.0f }));
    EXPECT_EQ (f.curve.times[2], f.curve.times[1]);

    // Deleting the first point moves the new first point to 0; deleting the sustain point clears it.
    f.graph.deletePoint (0);
    EXPECT_EQ (f.curve.times[0], 0.0f);
    EXPECT_EQ (f.curve.sustainPoint, 2);
    f.graph.deletePoint (2);
    EXPECT_EQ (f.curve.sustainPoint, -1);
    while (f.curve.count > 1)
        f.graph.deletePoint (0);
    f.graph.deletePoint (0); // the last point stays
    EXPECT_EQ (f.curve.count, 1);
    EXPECT_FALSE (test::itemsOf (f.graph.makePointMenu (0))[0].isEnabled);
}

TEST (CurveGraph, BendsAndTheLastPointOfTheUnitAxis)
{
    GraphFixture f (2);
    f.graph.addPointAt (f.at (0.1f, 0.0f));
    f.graph.addPointAt (f.at (0.9f, 1.0f));
    const juce::Point<float> segment (110.0f, 60.0f);
    f.graph.mouseDown (f.event (segment, test::leftButton (juce::ModifierKeys::altModifier)));
    f.graph.mouseDrag (f.event (segment + juce::Point<float> (0, 240.0f), test::leftButton (juce::ModifierKeys::altModifier), segment));
    EXPECT_EQ (f.curve.tensions[0], 1.0f);
    const auto items = test::itemsOf (f.graph.makePointMenu (0));
    const auto* straight = test::findItem (items, "Straight line to the next point");
    ASSERT_NE (straight, nullptr);
    straight->action();
    EXPECT_EQ (f.curve.tensions[0], 0.0f);
    f.graph.mouseUp (f.event (segment));

    const auto last = f.at (f.curve.times[1], f.curve.values[1]);
    f.graph.mouseDown (f.event (last));
    f.graph.mouseDrag (f.event ({ 400.0f, 0.0f }, test::leftButton(), last));
    EXPECT_EQ (f.curve.times[1], 1.0f);
    EXPECT_EQ (f.curve.values[1], 1.0f);

    f.graph.sustainAllowed = false;
    EXPECT_EQ (test::findItem (test::itemsOf (f.graph.makePointMenu (1)), "Sustain point (holds while the key is down)"), nullptr);
    test::saveShot (test::paintToImage (f.graph), "curve-graph", 2);
}

TEST (KeyStrip, RangeClicks)
{
    std::pair<int, int> range { 48, 72 };
    ctlui::KeyStrip strip;
    strip.getRange = [&] { return range; };
    strip.setRange = [&] (int lo, int hi) { range = { lo, hi }; };
    strip.getHeldKeys = [] { return std::vector<int> { 60, 61 }; };
    strip.setSize (500, 44); // white keys 10 wide, 40 high
    EXPECT_EQ (strip.keyAt ({ 5.0f, 35.0f }), 24);
    EXPECT_EQ (strip.keyAt ({ 10.0f, 5.0f }), 25); // a black key in the upper part
    EXPECT_EQ (strip.keyAt ({ 499.0f, 35.0f }), 108);
    // A right-click below the low key sets a single key at the low key.
    strip.mouseDown (test::mouseAt (strip, { 5.0f, 35.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (range, (std::pair<int, int> { 48, 48 }));
    strip.mouseDown (test::mouseAt (strip, { 215.0f, 35.0f }, test::leftButton())); // white key 21: note 60
    EXPECT_EQ (range, (std::pair<int, int> { 60, 60 }));
    test::saveShot (test::paintToImage (strip), "key-strip", 2);
}

TEST (ModPad, PositionsAndCentre)
{
    juce::Point<float> position;
    ctlui::ModPad pad;
    pad.getPosition = [&] { return position; };
    pad.setPosition = [&] (juce::Point<float> p) { position = p; };
    pad.setSize (112, 112);
    pad.mouseDown (test::mouseAt (pad, { 6.0f, 6.0f }, test::leftButton()));
    EXPECT_EQ (position, juce::Point<float> (0.0f, 1.0f));
    pad.mouseDrag (test::mouseAt (pad, { 300.0f, 300.0f }, test::leftButton()));
    EXPECT_EQ (position, juce::Point<float> (1.0f, 0.0f));
    pad.mouseDoubleClick (test::mouseAt (pad, { 20.0f, 20.0f }, test::leftButton(), 2));
    EXPECT_EQ (position, juce::Point<float> (0.5f, 0.5f));
    pad.setSize (12, 12);
    pad.mouseDown (test::mouseAt (pad, { 3.0f, 3.0f }, test::leftButton()));
    EXPECT_TRUE (std::isfinite (position.x) && std::isfinite (position.y));
}
} // namespace
