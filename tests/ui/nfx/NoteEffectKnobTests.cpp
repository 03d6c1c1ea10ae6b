#include "tests/ui/widgets/WidgetTestSupport.h"
#include "ui/nfx/NoteEffectKnob.h"

#include <gtest/gtest.h>

namespace kelv::nfx::editor
{
namespace
{
TEST (NoteEffectKnob, IntegerSpecs)
{
    struct Case
    {
        int min, max;
        double dragPixels;
    };
    for (const auto& c : { Case { 0, 192, 300.0 }, Case { 0, 11, 120.0 }, Case { -12, 12, 144.0 }, Case { 0, 8192, 300.0 } })
        EXPECT_EQ (intSpec ("x", c.min, c.max, 0).dragPixels, c.dragPixels) << c.max;
    const auto plain = intSpec ("Offset: semitones added", -12, 12, 0);
    EXPECT_EQ (plain.toText (4.5), "5");
    EXPECT_EQ (plain.toText (-4.5), "-5");
    EXPECT_FALSE ((bool) plain.fromText);
    EXPECT_EQ (plain.interval, 1.0);
    const auto named = intSpec ("Shift", -12, 12, 0, [] (double v) { return juce::String ((int) v) + " st"; });
    ASSERT_TRUE ((bool) named.fromText);
    EXPECT_NEAR (named.fromText ("4 st").value_or (99.0), 4.0, 0.5); // the knob snaps it to 4
    EXPECT_EQ (named.toText (-3), "-3 st");
}

struct KnobFixture
{
    KnobFixture (int min, int max, double initial, bool storing = true)
        : value (initial), knob (intSpec ("A knob", min, max, 3), [this] { return value; }, [this, storing] (double v)
                                 {
                                     set.push_back (v);
                                     if (storing)
                                         value = v;
                                 })
    {
        knob.setSize (48, 64);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    double value;
    std::vector<double> set;
    Knob knob;
};

TEST (NoteEffectKnob, ResetsDragsAndClamps)
{
    KnobFixture f (0, 11, 7);
    const juce::Point<float> centre (24, 20);
    f.knob.mouseDown (test::mouseAt (f.knob, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)));
    f.knob.mouseDown (test::mouseAt (f.knob, centre, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier)));
    f.knob.mouseDoubleClick (test::mouseAt (f.knob, centre, test::leftButton()));
    EXPECT_EQ (f.set, (std::vector<double> { 3, 3, 3 }));

    f.set.clear();
    f.knob.mouseDown (test::mouseAt (f.knob, centre, test::leftButton()));
    f.knob.mouseDrag (test::mouseAt (f.knob, centre - juce::Point<float> (0, 1000), test::leftButton()));
    f.knob.mouseUp (test::mouseAt (f.knob, centre));
    EXPECT_EQ (f.set, (std::vector<double> { 11 })); // clamped to the top
    f.knob.mouseDrag (test::mouseAt (f.knob, centre, test::leftButton()));
    EXPECT_EQ (f.set.size(), 1u); // no drag after the release

    KnobFixture ignoring (0, 11, 5, false);
    ignoring.knob.mouseDown (test::mouseAt (ignoring.knob, centre, test::leftButton()));
    ignoring.knob.mouseDrag (test::mouseAt (ignoring.knob, centre - juce::Point<float> (0, 30), test::leftButton()));
    EXPECT_EQ (ignoring.value, 5.0); // the knob keeps no copy: it still reads 5
    EXPECT_EQ (ignoring.set.size(), 1u);
}

TEST (NoteEffectKnob, ArcsGrowFromTheirStart)
{
    // A bipolar range draws its value arc from 12 o'clock; at 0 there is none.
    KnobFixture f (-8192, 8192, 0);
    f.knob.setSize (60, 87); // a 60 px knob area: radius 28, arc radius 26.5
    const float cx = 30, cy = 30, arc = 26.5f;
    auto image = test::paintToImage (f.knob);
    const auto atRight = image.getPixelAt ((int) (cx + arc), (int) cy);
    const auto above = image.getPixelAt ((int) cx, (int) (cy - 12));
    EXPECT_EQ (above.getRed(), 0xc5); // the pointer straight up, in the idle value colour
    f.value = 8192;
    image = test::paintToImage (f.knob);
    const auto litRight = image.getPixelAt ((int) (cx + arc), (int) cy);
    EXPECT_GT (litRight.getRed(), atRight.getRed() + 60); // the arc now passes 3 o'clock
    test::saveShot (image, "note-effect-knob");

    KnobFixture unipolar (0, 11, 0);
    unipolar.knob.setSize (60, 87);
    const auto start = test::paintToImage (unipolar.knob);
    const auto pointer = start.getPixelAt ((int) (cx - 10), (int) (cy + 10)); // towards -135°
    EXPECT_GT (pointer.getRed(), 0x80); // the pointer, far brighter than the face behind it
}
} // namespace
} // namespace kelv::nfx::editor
