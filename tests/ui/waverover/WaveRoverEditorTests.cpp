#include "../widgets/ChannelPageShot.h"
#include "../widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "instruments/InstrumentKind.h"
#include "instruments/waverover/WaveRoverState.h"
#include "model/Song.h"
#include "ui/waverover/WaveRoverEditor.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;

namespace
{
struct WaveRoverEditorFixture
{
    AudioEngine engine { false };

    explicit WaveRoverEditorFixture (std::vector<std::uint8_t> stateBytes = {}, std::string sample = {})
    {
        Song song;
        ChannelDef other;
        song.channels.push_back (other);
        ChannelDef c;
        c.instrument = (std::uint8_t) InstrumentKind::waverover;
        c.pluginState = std::move (stateBytes);
        c.sample = std::move (sample);
        song.channels.push_back (c);
        engine.setSong (std::move (song));
    }
    const ChannelDef& channel() const { return engine.getSong().channels[1]; }
    waverov::State stored() const
    {
        waverov::State s;
        EXPECT_TRUE (waverov::readState (channel().pluginState, s));
        return s;
    }
};

std::vector<std::uint8_t> splnBytes (float speedU)
{
    std::vector<std::uint8_t> b (36, 0);
    const std::int32_t magic = 4000;
    std::memcpy (b.data(), &magic, 4);
    std::memcpy (b.data() + 12, &speedU, 4);
    const float end = 1.0f;
    std::memcpy (b.data() + 32, &end, 4);
    for (int list = 0; list < 2; ++list)
    {
        const std::uint32_t count = 2;
        b.insert (b.end(), (const std::uint8_t*) &count, (const std::uint8_t*) &count + 4);
        for (float x : { 0.0f, 1.0f })
        {
            auto rec = waverov::CurvePoint::makeStored();
            std::memcpy (rec.data() + 8, &x, 4);
            std::memcpy (rec.data() + 12, &x, 4);
            const std::uint32_t type = 1;
            std::memcpy (rec.data() + 48, &type, 4);
            b.insert (b.end(), rec.begin(), rec.end());
        }
    }
    return b;
}

TEST (WaveRoverEditor, OpensUnreadableStatesWithTheDefaultAndShowsItsLabels)
{
    WaveRoverEditorFixture f ({ 1, 2, 3 });
    WaveRoverEditor editor (f.engine, [] (Song& s) { return &s.channels[1]; }, 1);
    EXPECT_EQ (editor.keyLabel.getText(), "Key C5");
    EXPECT_EQ (editor.sampleLabel.getText(), "No sample: the channel is silent (load or drop one)");
    EXPECT_EQ (editor.currentPatch().positionLength, 1022);
    EXPECT_EQ (f.channel().pluginState, (std::vector<std::uint8_t> { 1, 2, 3 })); // nothing written yet
    EXPECT_EQ (editor.getWidth(), 760);
    EXPECT_EQ (editor.curveView.getBounds(), juce::Rectangle<int> (8, 150, 744, 262));
    EXPECT_EQ (editor.sampleLabel.getWidth(), 304);
    EXPECT_EQ (editor.speedFactorKnob->getBounds(), editor.speedBeatsKnob->getBounds());

    for (auto [path, shown] : { std::pair { "C:\\Samples\\pad one.wav", "pad one.wav" }, { "/home/me/a/b.flac", "b.flac" }, { "plain.wav", "plain.wav" } })
    {
        f.engine.edit ([path] (Song& s) { s.channels[1].sample = path; }, false);
        test::pumpMessages();
        EXPECT_EQ (editor.sampleLabel.getText(), shown);
    }
}

TEST (WaveRoverEditor, KnobsSpeedModeAndKeysEditTheStoredState)
{
    WaveRoverEditorFixture f;
    WaveRoverEditor editor (f.engine, [] (Song& s) { return &s.channels[1]; }, 1);
    auto& attack = *editor.attackKnob;
    EXPECT_EQ (attack.getSpec().toText (1.0), "1.0 ms");
    EXPECT_EQ (editor.speedBeatsKnob->getSpec().toText (4.0), "4.000 beats");
    EXPECT_EQ (editor.speedFactorKnob->getSpec().toText (1.0), "1.00x");
    EXPECT_EQ (editor.startKnob->getSpec().toText (0.0), "0.0%");

    // Each value change the knob reports is one undo step.
    const int before = f.engine.currentHistoryStep();
    const auto centre = attack.getLocalBounds().getCentre().toFloat();
    attack.mouseDown (test::mouseAt (attack, centre, test::leftButton()));
    attack.mouseDrag (test::mouseAt (attack, centre.translated (0, -30), test::leftButton(), 1, centre));
    attack.mouseDrag (test::mouseAt (attack, centre.translated (0, -60), test::leftButton(), 1, centre));
    attack.mouseUp (test::mouseAt (attack, centre.translated (0, -60), {}, 1, centre));
    EXPECT_EQ (f.engine.currentHistoryStep(), before + 2);
    EXPECT_GT (f.stored().patches[60].attack, 100.0f);

    // Absolute speed swaps the visible speed knob.
    editor.speedModeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (f.stored().patches[60].speedMode, 1);
    EXPECT_FALSE (editor.speedBeatsKnob->isVisible());
    EXPECT_TRUE (editor.speedFactorKnob->isVisible());

    // Choosing a key adds no undo step but is stored; an undo brings back the key stored before.
    const int steps = f.engine.currentHistoryStep();
    editor.keyStrip.setBounds (0, 0, 744, 44);
    editor.keyStrip.mouseDown (test::mouseAt (editor.keyStrip, { 64.5f * 6.2f, 20.0f }, test::leftButton()));
    EXPECT_EQ (editor.state.key, 64);
    EXPECT_EQ (f.stored().key, 64);
    EXPECT_EQ (f.engine.currentHistoryStep(), steps);
    EXPECT_EQ (editor.keyLabel.getText(), "Key E5");
    f.engine.undo();
    test::pumpMessages();
    EXPECT_EQ (editor.state.key, 60);
    EXPECT_EQ (editor.state.patches[60].speedMode, 0);
}

TEST (WaveRoverEditor, PresetsKeyMenuAndDroppedFiles)
{
    WaveRoverEditorFixture f;
    WaveRoverEditor editor (f.engine, [] (Song& s) { return &s.channels[1]; }, 1);

    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    for (auto [name, u] : { std::pair { "Sweep 10", 1.0f }, { "Sweep 9", 0.0f }, { "broken", 0.5f } })
    {
        auto bytes = splnBytes (u);
        if (juce::String (name) == "broken")
            bytes.resize (20);
        folder.getChildFile (juce::String (name) + ".spln").replaceWithData (bytes.data(), bytes.size());
    }
    folder.getChildFile ("notes.txt").replaceWithText ("x");
    editor.listPresets (folder);
    const auto items = test::itemsOf (editor.makePresetMenu());
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].text, "broken");
    EXPECT_EQ (items[1].text, "Sweep 9"); // numbers by value
    EXPECT_EQ (items[2].text, "Sweep 10");
    const int steps = f.engine.currentHistoryStep();
    editor.loadPreset (1); // unreadable: nothing changes
    EXPECT_EQ (f.engine.currentHistoryStep(), steps);
    editor.loadPreset (3);
    EXPECT_EQ (editor.keyLabel.getText(), "Key C5 - Sweep 10");
    EXPECT_FLOAT_EQ (f.stored().patches[60].speedBeats, 8.0f);
    EXPECT_EQ (f.engine.currentHistoryStep(), steps + 1);
    folder.deleteRecursively();

    editor.listPresets (juce::File());
    const auto none = test::itemsOf (editor.makePresetMenu());
    ASSERT_EQ (none.size(), 1u);
    EXPECT_FALSE (none[0].isEnabled);

    // Copy to all keys marks every key; a reset clears the shown one.
    editor.applyKeyMenu (1);
    for (int k = 0; k < 120; ++k)
        ASSERT_TRUE (editor.isEdited (k)) << k;
    editor.applyKeyMenu (2);
    EXPECT_FALSE (editor.isEdited (60));
    EXPECT_TRUE (editor.isEdited (61));

    struct Drop
    {
        juce::StringArray files;
        bool wanted;
    };
    const Drop drops[] = { { { "/a/b.flac" }, true }, { { "/a/b.WAV" }, true }, { { "/a/b.txt" }, false }, { { "/a/b.wav", "/a/c.wav" }, false },
                           { { "/a/wav" }, false } };
    for (const auto& d : drops)
        EXPECT_EQ (editor.isInterestedInFileDrag (d.files), d.wanted) << d.files.joinIntoString (",");
    const int beforeDrop = f.engine.currentHistoryStep();
    editor.filesDropped ({ "/songs/loop.flac" }, 0, 0);
    EXPECT_EQ (f.channel().sample, "/songs/loop.flac");
    EXPECT_EQ (f.stored().sample, "/songs/loop.flac");
    EXPECT_EQ (f.engine.currentHistoryStep(), beforeDrop + 1);
    EXPECT_EQ (editor.sampleLabel.getText(), "loop.flac");
}

TEST (WaveRoverEditor, GoneChannelsChangeNothing)
{
    WaveRoverEditorFixture f;
    WaveRoverEditor editor (f.engine, [] (Song& s) -> ChannelDef* { return s.channels.size() > 5 ? &s.channels[5] : nullptr; }, -1);
    const auto before = f.engine.getSong().channels;
    editor.applyKeyMenu (1);
    editor.setSample ("/x.wav");
    EXPECT_EQ (f.engine.getSong().channels, before);
}

struct CurveRig
{
    waverov::Patch patch = waverov::makeDefaultPatch();
    waverov::CurveView view;
    int changes = 0;
    CurveRig()
    {
        view.getPatch = [this] { return &patch; };
        view.onChange = [this] { ++changes; };
        view.setBounds (0, 0, 416, 238); // plot 400 x 200 from (8, 8); mutes strip from y 220
    }
    juce::MouseEvent at (float x, float y, juce::ModifierKeys mods = test::leftButton(), int clicks = 1)
    {
        return test::mouseAt (view, { x, y }, mods, clicks);
    }
};

TEST (WaveRoverCurveView, DraggingKeepsTheEndsAndTheOrder)
{
    CurveRig r;
    EXPECT_EQ (r.view.pointAt ({ 8.0f, 208.0f }), 0);
    EXPECT_EQ (r.view.pointAt ({ 20.0f, 208.0f }), -1);
    r.view.mouseDown (r.at (8.0f, 208.0f));
    r.view.mouseDrag (r.at (200.0f, 108.0f));
    EXPECT_EQ (r.patch.positionPoints[0].x, 0.0f); // the first point only moves up and down
    EXPECT_FLOAT_EQ (r.patch.positionPoints[0].y, 0.5f);
    EXPECT_FLOAT_EQ (r.patch.positionTable[0], 0.5f);
    r.view.mouseUp (r.at (200.0f, 108.0f));
    EXPECT_EQ (r.changes, 1);

    // A double click between the ends inserts a point with the type of the one before it.
    r.patch.positionPoints[0].type = (std::uint32_t) waverov::SegmentType::sine;
    r.view.mouseDoubleClick (r.at (108.0f, 158.0f, test::leftButton(), 2));
    ASSERT_EQ (r.patch.positionPoints.size(), 3u);
    EXPECT_FLOAT_EQ (r.patch.positionPoints[1].x, 0.25f);
    EXPECT_EQ (r.patch.positionPoints[1].type, (std::uint32_t) waverov::SegmentType::sine);
    EXPECT_EQ (r.patch.positionPoints[1].tension, 0.5f);
    // The inner point cannot pass its neighbours.
    r.view.mouseDown (r.at (108.0f, 158.0f));
    r.view.mouseDrag (r.at (500.0f, 158.0f));
    EXPECT_FLOAT_EQ (r.patch.positionPoints[1].x, 1.0f);
    r.view.mouseUp (r.at (500.0f, 158.0f));
    // A double click on the inner point removes it; on an end point it inserts next to it; outside the plot nothing.
    r.view.mouseDoubleClick (r.at (407.0f, 158.0f, test::leftButton(), 2));
    EXPECT_EQ (r.patch.positionPoints.size(), 2u);
    r.view.mouseDoubleClick (r.at (412.0f, 230.0f, test::leftButton(), 2));
    EXPECT_EQ (r.patch.positionPoints.size(), 2u);

    // The menu of a point.
    const auto items = test::itemsOf (r.view.makePointMenu (0));
    ASSERT_EQ (items.size(), 4u);
    EXPECT_FALSE (items[1].isEnabled); // Tension submenu: only for tension segments
    EXPECT_FALSE (items[3].isEnabled); // the first point cannot be deleted
    r.view.applyPointMenu (0, 106);
    EXPECT_TRUE (test::itemsOf (r.view.makePointMenu (0))[1].isEnabled);
    r.view.applyPointMenu (0, 203);
    EXPECT_FLOAT_EQ (r.patch.positionPoints[0].tension, 0.3f);
    r.view.applyPointMenu (7, 1); // gone index: ignored
    EXPECT_EQ (r.patch.positionPoints.size(), 2u);
}

TEST (WaveRoverCurveView, MuteStripSwitches)
{
    CurveRig r;
    r.view.mouseDown (r.at (208.0f, 228.0f)); // the middle: the default switch is on, so an off switch
    ASSERT_EQ (r.patch.mutes.size(), 2u);
    EXPECT_EQ (r.patch.mutes[1].on, 0);
    EXPECT_FLOAT_EQ (r.patch.mutes[1].position, 0.5f);
    r.view.mouseDown (r.at (308.0f, 228.0f));
    EXPECT_EQ (r.patch.mutes[2].on, 1);
    r.view.mouseDown (r.at (208.0f, 228.0f)); // same place as a switch: flips the later one's state
    ASSERT_EQ (r.patch.mutes.size(), 4u);
    EXPECT_EQ (r.patch.mutes[2].on, 1);
    EXPECT_FLOAT_EQ (r.patch.mutes[2].position, 0.5f);
    const int changes = r.changes;
    r.view.mouseDown (r.at (258.0f, 228.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (r.changes, changes); // nothing near
    r.view.mouseDown (r.at (306.0f, 228.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (r.patch.mutes.size(), 3u);
    EXPECT_EQ (r.changes, changes + 1);
}

TEST (WaveRoverKeyStrip, ChoosesKeysAndNamesThem)
{
    waverov::KeyStrip strip;
    strip.setBounds (0, 0, 744, 44);
    std::vector<int> chosen;
    int shown = 60;
    strip.getKey = [&shown] { return shown; };
    strip.onKey = [&] (int k) { chosen.push_back (k); shown = k; };
    strip.mouseDown (test::mouseAt (strip, { -20.0f, 5.0f }, test::leftButton()));
    strip.mouseDrag (test::mouseAt (strip, { 2.0f, 5.0f }, test::leftButton()));
    strip.mouseDrag (test::mouseAt (strip, { 7.0f, 5.0f }, test::leftButton()));
    strip.mouseDown (test::mouseAt (strip, { 900.0f, 5.0f }, test::leftButton()));
    EXPECT_EQ (chosen, (std::vector<int> { 0, 1, 119 }));
    EXPECT_EQ (waverov::keyName (0), "C0");
    EXPECT_EQ (waverov::keyName (60), "C5");
    EXPECT_EQ (waverov::keyName (119), "B9");
    EXPECT_EQ (waverov::keyName (61), "C#5");
    strip.getKey = nullptr;
    chosen.clear();
    strip.mouseDown (test::mouseAt (strip, { 2.0f, 5.0f }, test::leftButton()));
    strip.mouseDown (test::mouseAt (strip, { 2.0f, 5.0f }, test::leftButton()));
    EXPECT_EQ (chosen.size(), 2u); // no shown key: every press reports
}

TEST (WaveRoverEditor, PaintsItsPartsInThePaletteColours)
{
    WaveRoverEditorFixture f;
    WaveRoverEditor editor (f.engine, [] (Song& s) { return &s.channels[1]; }, 1);
    editor.applyKeyMenu (1);
    editor.keyStrip.onKey (62);
    editor.curveView.mouseDown (test::mouseAt (editor.curveView, { 372.0f, 255.0f }, test::leftButton()));
    const auto image = test::paintToImage (editor);
    test::saveShot (image, "waverover-editor", 1);
    // The shown key in the accent, the background in the box fill, the position curve in the accent.
    const auto keys = editor.keyStrip.getBounds();
    const float f6 = (float) keys.getWidth() / 120.0f;
    EXPECT_EQ (image.getPixelAt (keys.getX() + (int) (62.5f * f6), keys.getBottom() - 12), juce::Colour (0xffe5383b));
    EXPECT_LT (image.getPixelAt (3, 3).getBrightness(), 0.25f); // the dark panel
    // The position curve in the accent, through the middle of the plot; the mute from the middle on.
    const auto view = editor.curveView.getBounds();
    const auto middle = editor.curveView.toScreen (0.5f, editor.currentPatch().positionTable[511]) + view.getPosition().toFloat();
    bool accentOnCurve = false;
    for (int dy = -2; dy <= 2; ++dy)
    {
        const auto c = image.getPixelAt ((int) middle.x, (int) middle.y + dy);
        accentOnCurve = accentOnCurve || (c.getRed() > 150 && c.getGreen() < 90);
    }
    EXPECT_TRUE (accentOnCurve);
    const auto strip = editor.curveView.mutesArea().translated ((float) view.getX(), (float) view.getY());
    EXPECT_EQ (image.getPixelAt ((int) strip.getX() + 560, (int) strip.getBottom() - 2), juce::Colour (0xff5c1f24));
    EXPECT_EQ (image.getPixelAt ((int) strip.getX() + 200, (int) strip.getBottom() - 2), juce::Colour (0xff23262c));
}
} // namespace


namespace
{
TEST (ScreenWaveRoverEditor, ChannelSettingsShowTheEditorForItsChannels)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    WaveRoverEditorFixture f;
    test::expectChannelPage<WaveRoverEditor> (f.engine, 1, "waverover-window");
}
} // namespace
