#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "fx/EffectFactory.h"
#include "model/Song.h"
#include "ui/controllers/XyEditor.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct XyFixture
{
    AudioEngine engine { false };
    std::unique_ptr<XyEditor> editor;

    explicit XyFixture (EffectKind kind, std::function<float (int)> readout = {})
    {
        Song song;
        song.mixer = makeMixerInserts (3);
        song.mixer[1].effects.push_back (initEffectSlot (kind));
        engine.setSong (std::move (song));
        editor = std::make_unique<XyEditor> (
            engine, [] (Song& s) { return s.mixer[1].effects.empty() ? nullptr : &s.mixer[1].effects[0]; }, std::move (readout),
            std::nullopt);
        editor->setSize (editor->getWidth(), 380);
    }
    const EffectSlot& slot() const { return engine.getSong().mixer[1].effects[0]; }
    void press (juce::Point<float> at, juce::Point<float> dragTo)
    {
        editor->mouseDown (test::mouseAt (*editor, at, test::leftButton(), 1, at));
        editor->mouseDrag (test::mouseAt (*editor, dragTo, test::leftButton(), 1, at));
    }
};
} // namespace

TEST (XyEditor, PadSetsLevelsAndIgnoresGesturesFarOutside)
{
    XyFixture f (EffectKind::xyController);
    // m = 360: the pad is 300 wide, its usable square runs from 22 to 306 (x) and 332 to 48 (y).
    f.press ({ 306.0f, 48.0f }, { 306.0f, 48.0f });
    EXPECT_FLOAT_EQ (f.slot().params[0], 1.0f);
    EXPECT_FLOAT_EQ (f.slot().params[4], 1.0f);
    f.press ({ 22.0f + 142.0f, 332.0f - 71.0f }, { 22.0f + 142.0f, 332.0f - 71.0f });
    EXPECT_FLOAT_EQ (f.slot().params[0], 0.5f);
    EXPECT_FLOAT_EQ (f.slot().params[4], 0.25f);

    f.press ({ 14.0f - 40.0f, 200.0f }, { 100.0f, 100.0f });
    EXPECT_FLOAT_EQ (f.slot().params[0], 0.5f) << "a drag from 40 pixels outside does nothing";

    f.editor->mouseWheelMove (test::mouseAt (*f.editor, { 100.0f, 100.0f }), test::wheel (0.0f, 0.25f));
    EXPECT_FLOAT_EQ (f.slot().params[8], 0.5f) << "the X-Y kind ignores the wheel";

    f.editor->setSize (600, 700);
    f.press ({ 306.0f, 48.0f }, { 306.0f, 48.0f });
    EXPECT_FLOAT_EQ (f.slot().params[0], 1.0f) << "a taller window does not enlarge the pad";
}

TEST (XyEditor, ZBarWheelAxesAndCurves)
{
    XyFixture f (EffectKind::xyzController);
    ASSERT_EQ (f.editor->getAxisCount(), 3);
    const auto x = f.slot().params[0];
    // The Z bar: x 322..344; the gesture keeps moving Z even over the pad.
    f.press ({ 330.0f, 46.0f }, { 100.0f, 318.0f });
    EXPECT_FLOAT_EQ (f.slot().params[8], 0.0f);
    EXPECT_EQ (f.slot().params[0], x);

    f.editor->mouseWheelMove (test::mouseAt (*f.editor, { 100.0f, 100.0f }), test::wheel (0.0f, 0.25f));
    EXPECT_FLOAT_EQ (f.slot().params[8], 0.0625f);

    f.editor->showAxis (2);
    EXPECT_TRUE (f.editor->axisKnob (2, 0).isVisible());
    EXPECT_FALSE (f.editor->axisKnob (0, 0).isVisible());
    f.editor->getCurveBox().setSelectedId (10, juce::sendNotificationSync); // "Half sine"
    EXPECT_FLOAT_EQ (f.slot().params[16], 9.0f / 12.0f);

    f.engine.edit ([] (Song& s) { s.mixer[1].effects[0].params[16] = 10.0f / 12.0f; }, true);
    f.editor->showAxis (2);
    EXPECT_EQ (f.editor->getCurveBox().getSelectedId(), 0) << "Smooth is not offered";

    f.engine.edit ([] (Song& s) { s.mixer[1].effects.clear(); }, true);
    f.press ({ 306.0f, 48.0f }, { 306.0f, 48.0f });
    EXPECT_TRUE (f.engine.getSong().mixer[1].effects.empty());
    test::paintToImage (*f.editor); // only the title without a slot
}

TEST (XyEditor, PaintsTheMovingPointFromTheRack)
{
    test::AppLook look;
    std::array<float, 8> live { 0.2f, 0.9f, 0.6f, 0.0f, 0.2f, 0.9f, 0.6f, 1.0f };
    XyFixture f (EffectKind::xyzController, [&live] (int i) { return i >= 0 && i < 8 ? live[(size_t) i] : 0.0f; });
    f.engine.edit ([] (Song& s)
                   {
                       auto& p = s.mixer[1].effects[0].params;
                       p[0] = 0.7f;
                       p[4] = 0.3f;
                       p[3] = 0.8f;
                       p[14] = 3.0f / 12.0f;
                   },
                   true);
    f.editor->resized();
    const auto image = test::paintToImage (*f.editor);
    test::saveShot (image, "xyz-editor", 1);
    // The moving point (readout positions 0.2, 0.9) is drawn in the accent colour.
    const juce::Point<int> point (22 + (int) (0.2f * 284), 332 - (int) (0.9f * 284));
    EXPECT_EQ (image.getPixelAt (point.x, point.y).getRed(), theme::accent.getRed());
}
