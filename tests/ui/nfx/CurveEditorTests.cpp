#include "tests/ui/widgets/WidgetTestSupport.h"
#include "ui/nfx/CurveEditor.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

namespace kelv::nfx::editor
{
namespace
{
using test::mouseAt;

/** A 204 x 104 editor (a 200 x 100 plot) on a fixed axis 0..1 with the given points. */
struct Fixture
{
    explicit Fixture (std::vector<std::pair<double, double>> points, double range = 1.0)
    {
        editor.range = range;
        for (auto [x, y] : points)
        {
            MapCurve::Point p;
            p.x = x;
            p.y = y;
            editor.curve.points.push_back (p);
        }
        editor.setSize (204, 104);
        editor.onChange = [this] (const MapCurve& c)
        {
            ++changes;
            last = c;
        };
    }

    juce::Point<float> at (double x, double y) const { return editor.toScreen (x, y); }
    void press (juce::Point<float> p, juce::ModifierKeys mods) { editor.mouseDown (mouseAt (editor, p, mods, 1, p)); }
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = test::leftButton())
    {
        editor.mouseDown (mouseAt (editor, from, mods, 1, from));
        editor.mouseDrag (mouseAt (editor, to, mods, 1, from));
        editor.mouseUp (mouseAt (editor, to, {}, 1, from));
    }
    size_t count() const { return editor.curve.points.size(); }

    juce::ScopedJuceInitialiser_GUI gui;
    CurveEditor editor;
    int changes = 0;
    MapCurve last;
};

const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

TEST (CurveEditor, AddingAndRemovingPoints)
{
    Fixture f ({ { 0.0, 0.0 }, { 1.0, 1.0 } });
    f.press (f.at (0.0, 0.0), right); // the first and last points are never removed
    f.press (f.at (1.0, 1.0), right);
    EXPECT_EQ (f.count(), 2u);
    EXPECT_EQ (f.changes, 0);

    f.press (f.at (0.5, 0.2), right); // adds a point that follows the mouse
    ASSERT_EQ (f.count(), 3u);
    EXPECT_EQ (f.editor.dragIndex, 1);
    f.editor.mouseDrag (mouseAt (f.editor, f.at (0.6, 0.3), right));
    f.editor.mouseUp (mouseAt (f.editor, f.at (0.6, 0.3)));
    EXPECT_NEAR (f.editor.curve.points[1].x, 0.6, 1e-6);
    EXPECT_NEAR (f.editor.curve.points[1].y, 0.3, 1e-6);
    EXPECT_EQ (f.last.points.size(), 3u);

    f.press ({ 1.0f, 50.0f }, right); // the margin left of the plot
    EXPECT_EQ (f.count(), 3u);
    f.press (f.at (0.6, 0.3), juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (f.count(), 2u);

    f.editor.mouseDoubleClick (mouseAt (f.editor, f.at (0.25, 0.75)));
    EXPECT_EQ (f.count(), 3u);
    EXPECT_EQ (f.editor.dragIndex, -1);
}

TEST (CurveEditor, DraggingPointsWithinTheirNeighbours)
{
    Fixture f ({ { 0.0, 0.5 }, { 0.5, 0.5 }, { 1.0, 0.5 } });
    f.drag (f.at (0.0, 0.5), f.at (0.3, 0.9));
    EXPECT_EQ (f.editor.curve.points[0].x, 0.0); // the first point moves only up and down
    EXPECT_NEAR (f.editor.curve.points[0].y, 0.9, 1e-6);

    f.drag (f.at (0.5, 0.5), f.at (1.5, 0.37), test::leftButton (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (f.editor.curve.points[1].x, 1.0);   // stops at the next point
    EXPECT_EQ (f.editor.curve.points[1].y, 0.375); // Shift snaps to eighths

    Fixture open ({ { 0.0, 0.0 }, { 1.0, 1.0 } }, 0.0);
    EXPECT_EQ (open.editor.effectiveRange(), 1.25);
    open.drag (open.at (1.0, 1.0), { 203.0f, 10.0f });
    EXPECT_GT (open.editor.curve.points[1].x, 1.2);
    const double x = open.editor.curve.points[1].x;
    EXPECT_EQ (open.editor.effectiveRange(), std::max (std::ceil (x * 1.25 * 4.0) / 4.0, 1.0));
}

TEST (CurveEditor, BendingAndStraighteningSegments)
{
    Fixture f ({ { 0.0, 0.0 }, { 0.5, 1.0 }, { 1.0, 0.0 } });
    const auto rising = f.at (0.25, 0.9), falling = f.at (0.75, 0.9);
    f.drag (rising, rising + juce::Point<float> (0, 120));
    EXPECT_FLOAT_EQ (f.editor.curve.points[1].tension, 1.0f);
    EXPECT_EQ (f.editor.curve.points[1].kept[2], 1);
    f.drag (falling, falling + juce::Point<float> (0, 60));
    EXPECT_FLOAT_EQ (f.editor.curve.points[2].tension, -0.5f);
    EXPECT_EQ (f.editor.curve.points[2].kept[2], 255);
    f.drag (falling, falling + juce::Point<float> (0, 600));
    EXPECT_FLOAT_EQ (f.editor.curve.points[2].tension, -1.0f);

    const int before = f.changes;
    f.press (rising, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (f.editor.curve.points[1].tension, 0.0f);
    EXPECT_EQ (f.editor.curve.points[1].kept[2], 2);
    EXPECT_EQ (f.changes, before + 1);
}

TEST (CurveEditor, HitTestingAndPainting)
{
    Fixture f ({ { 0.0, 0.2 }, { 0.5, 0.5 }, { 0.5, 0.5 }, { 1.0, 0.8 } });
    EXPECT_EQ (f.editor.pointAt (f.at (0.5, 0.5)), 2); // the later of two overlapping points
    EXPECT_EQ (f.editor.pointAt (f.at (0.25, 0.9)), -1);

    f.editor.sustainIndex = 2; // the later of the two overlapping dots, drawn on top
    f.editor.midLine = true;
    f.editor.ghosts.push_back ({ MapCurve::constant (0.9), juce::Colours::white });
    const auto image = test::paintToImage (f.editor);
    const auto middle = f.at (0.75, 0.65);
    EXPECT_EQ (image.getPixelAt ((int) middle.x, (int) middle.y - 1).getRed() > 150, true); // the curve's stroke
    const auto sustain = f.at (0.5, 0.5);
    const auto dot = image.getPixelAt ((int) sustain.x, (int) sustain.y);
    EXPECT_NEAR (dot.getRed(), theme::amber.getRed(), 3);
    EXPECT_NEAR (dot.getGreen(), theme::amber.getGreen(), 3);
    test::saveShot (image, "curve-editor");

    Fixture thin ({ { 0.0, 1.0 }, { 1.0, 1.0 } });
    thin.editor.setSize (5, 40);
    (void) test::paintToImage (thin.editor); // a plot narrower than 2 px draws no curve, and does not fail
}
} // namespace
} // namespace kelv::nfx::editor
