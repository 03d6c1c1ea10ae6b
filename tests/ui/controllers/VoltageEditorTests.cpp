#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "instruments/voltage/VoltageSettings.h"
#include "model/Song.h"
#include "ui/controllers/VoltageEditor.h"

#include <gtest/gtest.h>

using namespace kelv;

namespace
{
struct VoltageEditorFixture
{
    AudioEngine engine { false };
    std::unique_ptr<juce::Component> owner;
    VoltageEditor* editor = nullptr;

    explicit VoltageEditorFixture (std::vector<std::uint8_t> state = {}, bool fromPatcher = false)
    {
        Song song;
        song.mixer = makeMixerInserts (4);
        ChannelDef c;
        c.name = "CV";
        c.instrument = 45;
        c.pluginState = state.empty() ? voltage::encodeSettings ({}) : std::move (state);
        song.channels.push_back (c);
        engine.setSong (std::move (song));
        owner = fromPatcher ? makeVoltageControllerEditorFor (engine, [] (Song& s) { return &s.channels[0]; })
                            : makeVoltageControllerEditor (engine, 0);
        editor = dynamic_cast<VoltageEditor*> (owner.get());
    }
    voltage::Settings stored() const { return *voltage::decodeSettings (engine.getSong().channels[0].pluginState); }
};
} // namespace

TEST (VoltageEditor, ShowsTheDefaultsAndEditsOneUndoStepAtATime)
{
    VoltageEditorFixture f;
    ASSERT_NE (f.editor, nullptr);
    EXPECT_FALSE (f.editor->onButton().getToggleState());
    EXPECT_EQ (f.editor->clockBox().getSelectedId(), 24);
    const char* sources[] = { "Pitch", "Gate", "Velocity", "Pan", "Mod X", "Mod Y", "None", "None" };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (f.editor->row (k).source.getText(), sources[k]) << k;
    EXPECT_EQ (f.editor->pulseKnob().getSpec().toText (15.0), "15 smp");

    const int undoBefore = f.engine.currentHistoryStep();
    f.editor->onButton().triggerClick();
    test::pumpMessages();
    EXPECT_TRUE (f.stored().enabled);
    EXPECT_EQ (f.engine.currentHistoryStep(), undoBefore + 1);

    f.editor->insertBox (2).setSelectedId (126, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().insert[2], 125);
    f.editor->insertBox (2).setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().insert[2], 0);

    auto& offset = *f.editor->row (3).offset;
    EXPECT_EQ (offset.getSpec().toText (0.5), "0.00 V");
    EXPECT_EQ (offset.getSpec().toText (1.0), "10.00 V");
    f.editor->row (3).polarity.triggerClick();
    test::pumpMessages();
    f.editor->refresh();
    EXPECT_TRUE (f.stored().unipolar[3]);
    EXPECT_EQ (f.editor->row (3).polarity.getButtonText(), "Unipolar");
    EXPECT_EQ (offset.getSpec().toText (0.5), "5.00 V");
    EXPECT_EQ (f.editor->row (0).scale->getSpec().toText (0.25), juce::String::fromUTF8 ("\xc3\x97") + "-0.50");
    EXPECT_TRUE (offset.getSpec().target.has_value());
}

TEST (VoltageEditor, ImportedClockRatesAndPatcherEditors)
{
    voltage::Settings s;
    s.clockPpq = 20;
    VoltageEditorFixture f (voltage::encodeSettings (s), true);
    EXPECT_EQ (f.editor->clockBox().getSelectedId(), 0);
    EXPECT_EQ (f.editor->clockBox().getText(), "Clock 20 PPQ");
    EXPECT_FALSE (f.editor->row (0).offset->getSpec().target.has_value()) << "no automation inside a patcher";
    f.editor->clockBox().setSelectedId (48, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().clockPpq, 48);

    test::AppLook look;
    f.editor->refresh();
    test::saveShot (test::paintToImage (*f.editor), "voltage-editor", 1);
}
