// The extra effects' controls and editors driven with synthesised mouse events, and the tuner fed
// through a live display tap.
#include "tests/ui/widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/EffectSlotRules.h"
#include "fx/visual/VisualEffect.h"
#include "model/Song.h"
#include "ui/extrafx/BigClockEditor.h"
#include "ui/extrafx/ExtraControls.h"
#include "ui/extrafx/ExtraShots.h"
#include "ui/extrafx/ExtraWindows.h"
#include "ui/extrafx/HtmlNotebookEditor.h"
#include "ui/extrafx/ScratcherEditor.h"
#include "fx/scratcher/ScratcherParams.h"
#include "ui/extrafx/TunerEditor.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
struct ExtraEditorFixture : ::testing::Test
{
    ExtraEditorFixture()
    {
        engine.edit ([] (Song& s) {
            if (s.mixer.size() < 5)
                s.mixer.resize (5);
            s.mixer[2].effects.resize (2);
            s.mixer[2].effects[0] = initEffectSlot (EffectKind::tuner);
            s.mixer[2].effects[1] = initEffectSlot (EffectKind::bigClock);
            s.mixer[4].name.clear();
            s.mixer[4].effects.resize (1);
            s.mixer[4].effects[0] = initEffectSlot (EffectKind::rurodiMute2);
        }, false);
    }
    const EffectSlot& slot (int insert, int index) const { return engine.getSong().mixer[(size_t) insert].effects[(size_t) index]; }

    static juce::MouseEvent event (juce::Component& c, juce::Point<float> at)
    {
        return test::mouseAt (c, at, juce::ModifierKeys::leftButtonModifier);
    }

    theme::LookAndFeel lookAndFeel;
    AudioEngine engine { false };
};

/** A target whose live effect is a tap the test feeds itself. */
VisualTarget tappedTarget (AudioEngine& engine, std::shared_ptr<Effect> tap)
{
    auto target = drextra::slotTarget (engine, 2, 0);
    target.effect = [tap] { return tap; };
    return target;
}

void feedTap (Effect& tap, double hz, double rate, int samples, double& phase)
{
    std::vector<float> left (480), right (480);
    const float params[192] {};
    for (int done = 0; done < samples; done += 480)
    {
        for (size_t i = 0; i < 480; ++i)
        {
            left[i] = right[i] = 0.5f * (float) std::sin (phase);
            phase += 6.283185307179586 * hz / rate;
        }
        tap.process (left.data(), right.data(), 480, params, 120.0);
    }
}
} // namespace

TEST_F (ExtraEditorFixture, SwitchWritesItsHalfAndKnobResetsWithUndo)
{
    drextra::Switch bass (drextra::slotTarget (engine, 2, 0), 2, "Off", "On", "Bass");
    bass.setSize (100, 60);
    EXPECT_FALSE (bass.isOn());
    bass.mouseUp (event (bass, { 50.0f, 20.0f }));
    EXPECT_EQ (slot (2, 0).params[2], 1.0f);
    EXPECT_TRUE (engine.canUndo());
    bass.mouseUp (event (bass, { 49.9f, 20.0f }));
    EXPECT_EQ (slot (2, 0).params[2], 0.0f);
    bass.mouseUp (event (bass, { 120.0f, 20.0f })); // released outside: nothing
    EXPECT_EQ (slot (2, 0).params[2], 0.0f);

    auto knob = drextra::makeExtraKnob (drextra::slotTarget (engine, 2, 0), EffectKind::tuner, 1);
    EXPECT_EQ (knob->getSpec().name, "Reactivity");
    ASSERT_TRUE (knob->getSpec().target.has_value());
    EXPECT_EQ (knob->getSpec().target->b, 0);
    EXPECT_EQ (knob->getSpec().toText (0.75), "Fast 50%");
    engine.edit ([] (Song& s) { s.mixer[2].effects[0].params[1] = 0.2f; }, false);
    knob->setSize (60, 40);
    knob->mouseDoubleClick (event (*knob, { 30.0f, 20.0f }));
    EXPECT_EQ (slot (2, 0).params[1], 1.0f);
    engine.undo();
    EXPECT_EQ (slot (2, 0).params[1], 0.2f);

    // A binding outside the mixer has no automation target; a gone slot shows the default.
    auto loose = drextra::slotTarget (engine, 2, 0);
    loose.insert = -1;
    EXPECT_FALSE (drextra::makeExtraKnob (loose, EffectKind::tuner, 0)->getSpec().target.has_value());
    engine.edit ([] (Song& s) { s.mixer[2].effects[0] = initEffectSlot (EffectKind::rurodiMute2); }, false);
    EXPECT_FALSE (bass.isOn());
    bass.mouseUp (event (bass, { 90.0f, 20.0f }));
    EXPECT_EQ (slot (2, 0).params[2], 0.0f); // the Mute 2 slot is not the tuner's
}

TEST (BigClockPosition, FormatsEachDisplay)
{
    Song song;
    song.bpm = 120.0;
    using drextra::bigclock::Display;
    const struct { double ticks; int beatsPerBar; Display display; const char* text; } cases[] = {
        { 4800.0, 4, Display::barBeatTick, "2:02:00" },
        { 4800.0, 4, Display::barStepTick, "2:05:00" },
        { 1234.0, 4, Display::barBeatTick, "1:02:27" },
        { 44570.0, 4, Display::barBeatTick, "12:03:41" },
        { 117613.44, 4, Display::minSecHundredths, "1:01:25" }, // 61.257 s at 120 BPM
        { 1920.0, 0, Display::barBeatTick, "3:01:00" },          // bars of one beat
        { 1920.0, 1, Display::barBeatTick, "3:01:00" },
        { -50.0, 4, Display::barBeatTick, "1:01:00" },
        { 75.0 * 60.0 * 1920.0, 4, Display::minSecHundredths, "75:00:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (drextra::bigclock::formatPosition (song, c.ticks, c.beatsPerBar, c.display, false), c.text) << c.ticks;
}

TEST_F (ExtraEditorFixture, BigClockCyclesItsDisplayOnAClick)
{
    drextra::BigClockEditor clock (drextra::slotTarget (engine, 2, 1), true);
    clock.fixedPosition = 44570.0;
    engine.getTransport().beatsPerBar = 4;
    clock.refresh();
    EXPECT_EQ (clock.shownText(), "12:03:41");
    EXPECT_EQ (clock.getWidth(), 420);
    clock.mouseUp (event (clock, { 100.0f, 50.0f }));
    EXPECT_EQ (clock.currentDisplay(), drextra::bigclock::minSecHundredths);
    EXPECT_FLOAT_EQ (slot (2, 1).params[0], 0.5f);
    clock.mouseUp (event (clock, { 100.0f, 50.0f }));
    clock.mouseUp (event (clock, { 100.0f, 50.0f }));
    EXPECT_EQ (clock.currentDisplay(), drextra::bigclock::barBeatTick);
    engine.undo();
    EXPECT_EQ (clock.currentDisplay(), drextra::bigclock::barStepTick);
    clock.refresh();
    EXPECT_EQ (clock.shownText(), "12:10:17");

    juce::Image image (juce::Image::ARGB, 420, 150, true);
    juce::Graphics g (image);
    clock.paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (2, 2), theme::darkest);
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); folder.isNotEmpty())
    {
        juce::FileOutputStream out (juce::File (folder).getChildFile ("big-clock.png"));
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST_F (ExtraEditorFixture, TunerThumbnailReadsItsTestTone)
{
    drextra::TunerEditor tuner (drextra::slotTarget (engine, 2, 0), true);
    const auto& r = tuner.shownReading();
    ASSERT_TRUE (r.detected);
    EXPECT_EQ (r.note, 69);
    EXPECT_NEAR (r.cents, 9.0, 0.6);
    EXPECT_EQ (tuner.readoutText(), "442.3 Hz   +9 cent");
    EXPECT_EQ (juce::String (drextra::tuner::noteName (-3)), "A");
    EXPECT_EQ (drextra::tuner::octaveOf (59), 3);
    EXPECT_EQ (drextra::tuner::octaveOf (60), 4);

    EXPECT_EQ (drextra::TunerEditor::levelColour (3.0), theme::lightGreen);
    EXPECT_EQ (drextra::TunerEditor::levelColour (-3.1), theme::meterMid);
    EXPECT_EQ (drextra::TunerEditor::levelColour (15.1), theme::accent);

    // Layout at the first size and at the window's minimum.
    EXPECT_EQ (tuner.getDisplayArea(), juce::Rectangle<float> (8, 8, 344, 230));
    EXPECT_EQ (tuner.reference().getBounds(), juce::Rectangle<int> (12, 244, 78, 78));
    EXPECT_EQ (tuner.visual().getBounds(), juce::Rectangle<int> (270, 244, 78, 58));
    tuner.setSize (300, 300);
    EXPECT_EQ (tuner.getDisplayArea(), juce::Rectangle<float> (8, 8, 284, 200));

    // The Visual switch turns the meter into a dial at the next paint.
    tuner.setSize (360, 330);
    const auto picture = [&tuner] {
        juce::Image image (juce::Image::ARGB, 360, 330, true);
        juce::Graphics g (image);
        tuner.paintEntireComponent (g, false);
        return image;
    };
    engine.edit ([] (Song& s) { s.mixer[2].effects[0].params[3] = 0.0f; }, false);
    const auto basic = picture();
    tuner.visual().mouseUp (event (tuner.visual(), { 70.0f, 20.0f }));
    EXPECT_EQ (slot (2, 0).params[3], 1.0f);
    const auto dial = picture();
    int differing = 0;
    for (int y = 8; y < 238; y += 2)
        for (int x = 8; x < 352; x += 2)
            differing += basic.getPixelAt (x, y) != dial.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 500);
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); folder.isNotEmpty())
    {
        juce::FileOutputStream basicOut (juce::File (folder).getChildFile ("tuner-basic.png"));
        juce::PNGImageFormat().writeImageToStream (basic, basicOut);
        juce::FileOutputStream dialOut (juce::File (folder).getChildFile ("tuner-dial.png"));
        juce::PNGImageFormat().writeImageToStream (dial, dialOut);
    }
}

TEST_F (ExtraEditorFixture, TunerFollowsItsTapAndRestartsOnARateChange)
{
    auto tap = std::shared_ptr<Effect> (createNativeEffect (EffectKind::tuner));
    tap->prepare (44100.0);
    drextra::TunerEditor tuner (tappedTarget (engine, tap), false);
    double phase = 0.0;
    feedTap (*tap, 330.0, 44100.0, 4800, phase);
    tuner.tick(); // the first look only notes the rate: older samples are not analysed
    EXPECT_FALSE (tuner.shownReading().detected);
    for (int i = 0; i < 20; ++i)
    {
        feedTap (*tap, 330.0, 44100.0, 1440, phase);
        tuner.tick();
    }
    ASSERT_TRUE (tuner.shownReading().detected);
    EXPECT_EQ (tuner.shownReading().note, 64); // E4
    EXPECT_NEAR (tuner.shownReading().cents, 1200.0 * std::log2 (330.0 / 329.6276), 1.0);

    // The Reference knob retunes at the next tick: A4 = 450 Hz puts E4 about 39 cents low.
    engine.edit ([] (Song& s) { s.mixer[2].effects[0].params[0] = 50.0f / 80.0f; }, false);
    for (int i = 0; i < 20; ++i)
    {
        feedTap (*tap, 330.0, 44100.0, 1440, phase);
        tuner.tick();
    }
    EXPECT_NEAR (tuner.shownReading().cents + (tuner.shownReading().note - 64) * 100.0, 1200.0 * std::log2 (330.0 / (450.0 * std::pow (2.0, -5.0 / 12.0))), 1.0);

    tap->prepare (96000.0);
    tuner.tick();
    EXPECT_FALSE (tuner.shownReading().detected);
}

TEST (ExtraWindows, KindsTitlesAndEditors)
{
    for (int kind = 100; kind <= 115; ++kind)
        EXPECT_EQ (drextra::hasExtraWindow ((EffectKind) kind), kind >= 108 && kind <= 111) << kind;
}

TEST_F (ExtraEditorFixture, WindowTitlesAndSlotBindings)
{
    EXPECT_EQ (drextra::extraWindowTitle (engine, 0, 0, EffectKind::tuner), "Tuner - Master (slot 1)");
    EXPECT_EQ (drextra::extraWindowTitle (engine, 4, 2, EffectKind::bigClock), "Rurodi Big Clock - Insert 4 (slot 3)");
    EXPECT_NE (drextra::makeExtraEditorForSlot (engine, 2, 1, true), nullptr);
    EXPECT_EQ (drextra::makeExtraEditorForSlot (engine, 4, 0, true), nullptr); // Mute 2
    EXPECT_EQ (drextra::makeExtraEditorForSlot (engine, 2, 5, true), nullptr);
    EXPECT_EQ (drextra::makeExtraEditorForSlot (engine, -1, 0, true), nullptr);
    const auto target = drextra::slotTarget (engine, 2, 0);
    EXPECT_NE (target.currentSlot(), nullptr);
    engine.edit ([] (Song& s) { s.mixer[2].effects[0] = initEffectSlot (EffectKind::rurodiMute2); }, false);
    EXPECT_EQ (target.currentSlot(), nullptr); // another kind: the binding lets go
}

struct ScreenExtraWindows : ExtraEditorFixture
{
};

TEST_F (ScreenExtraWindows, OnePerSlotClosedWhenTheEffectLeaves)
{
    KELV_NEEDS_DISPLAY();
    drextra::closeAllExtraWindows();
    ASSERT_TRUE (drextra::openExtraWindow (engine, 2, 0));
    auto* window = drextra::findExtraWindow ("mixer-2-0-109");
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    ASSERT_TRUE (drextra::openExtraWindow (engine, 2, 0));
    EXPECT_EQ (drextra::findExtraWindow ("mixer-2-0-109"), window);
    EXPECT_FALSE (drextra::openExtraWindow (engine, 4, 0)); // Mute 2 has the generic editor

    engine.edit ([] (Song& s) { s.mixer[2].effects[0] = initEffectSlot (EffectKind::rurodiMute2); }, false);
    const auto until = juce::Time::getMillisecondCounter() + 3000;
    while (drextra::findExtraWindow ("mixer-2-0-109") != nullptr && juce::Time::getMillisecondCounter() < until)
    {
        test::pumpMessages();
        juce::Thread::sleep (10);
    }
    EXPECT_EQ (drextra::findExtraWindow ("mixer-2-0-109"), nullptr);

    ASSERT_TRUE (drextra::openExtraWindow (engine, 2, 1));
    drextra::closeAllExtraWindows();
    EXPECT_EQ (drextra::findExtraWindow ("mixer-2-1-108"), nullptr);
}

TEST (NotebookPageView, LayoutSizesAndLinks)
{
    theme::LookAndFeel lookAndFeel;
    drextra::PageView view;
    view.layout (80);
    EXPECT_EQ (view.getWidth(), 120);
    EXPECT_EQ (view.getHeight(), 20); // an empty page without a message

    view.setPage (drextra::parseHtml ("<ul><li>item</li></ul><hr><p>go <a href='a.html'>first</a> <a href='b.html'>second</a></p>"
                                      "<pre>a very long preformatted line that does not wrap at all in a narrow view</pre>"),
                  "Message");
    view.layout (400);
    const auto& laid = view.laidBlocks();
    ASSERT_EQ (laid.size(), 5u);
    EXPECT_EQ (laid[0].y, 10.0f); // the message first
    EXPECT_EQ (laid[1].y, 10.0f + laid[0].layout.getHeight() + 10.0f);
    EXPECT_EQ (laid[1].indent, 16.0f);
    EXPECT_EQ (laid[4].layout.getNumLines(), 1);

    // Each link gives its own target; the plain space between them gives nothing.
    const auto& para = laid[3];
    const auto& line = para.layout.getLine (0);
    const float y = para.y + line.lineOrigin.y - 2.0f;
    std::vector<std::string> found;
    for (float x = 12.0f; x < 300.0f; x += 1.0f)
    {
        const auto href = view.linkAt ({ x, y });
        if (found.empty() || found.back() != href)
            found.push_back (href);
    }
    EXPECT_EQ (found, (std::vector<std::string> { "", "a.html", "", "b.html", "" }));

    std::string followed;
    view.onLink = [&followed] (const std::string& href) { followed = href; };
    for (float x = 12.0f; x < 300.0f && followed.empty(); x += 1.0f)
        view.mouseUp (test::mouseAt (view, { x, y }));
    EXPECT_EQ (followed, "a.html");

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (18, (int) laid[1].y + 8), theme::textFaint);          // the bullet
    EXPECT_EQ (image.getPixelAt (50, (int) laid[2].y + 6), theme::border);             // the rule
}

TEST_F (ExtraEditorFixture, NotebookShowsLocalPagesAndNeverLoadsTheWeb)
{
    const auto folder = juce::File::createTempFile ("notebook");
    folder.createDirectory();
    folder.getChildFile ("index.html").replaceWithText ("<h1>Index</h1><p>See <a href='other.HTM#part'>other</a>.</p>");
    folder.getChildFile ("other.HTM").replaceWithText ("<p>Other page</p>");
    folder.getChildFile ("empty.html").replaceWithText ("<script>only()</script>");
    engine.edit ([] (Song& s) { s.mixer[2].effects[1] = initEffectSlot (EffectKind::htmlNotebook); }, false);
    const auto target = drextra::slotTarget (engine, 2, 1);

    drextra::HtmlNotebookEditor editor (target, false);
    EXPECT_FALSE (editor.openButton.isEnabled());
    ASSERT_FALSE (editor.pageView.laidBlocks().empty());

    const auto index = folder.getChildFile ("index.html").getFullPathName();
    editor.addressBox.setText (index);
    editor.addressBox.onReturnKey();
    EXPECT_EQ (editor.storedAddress(), index.toStdString());
    EXPECT_TRUE (editor.openButton.isEnabled());
    EXPECT_EQ (editor.pageView.laidBlocks().size(), 2u);
    editor.addressBox.onReturnKey(); // Return commits even an unchanged address: one more undo step
    engine.undo();
    EXPECT_EQ (editor.storedAddress(), index.toStdString());
    editor.addressBox.onFocusLost(); // unchanged: no edit
    engine.undo();
    EXPECT_EQ (editor.storedAddress(), "");
    editor.setAddress (index.toStdString());

    editor.followLink ("other.HTM#part");
    EXPECT_EQ (editor.storedAddress(), folder.getChildFile ("other.HTM").getFullPathName().toStdString());
    editor.followLink ("missing.html");
    EXPECT_EQ (editor.storedAddress(), folder.getChildFile ("other.HTM").getFullPathName().toStdString());

    editor.setAddress (folder.getChildFile ("empty.html").getFullPathName().toStdString());
    ASSERT_EQ (editor.pageView.laidBlocks().size(), 1u); // the message alone
    editor.setAddress (folder.getFullPathName().toStdString()); // a folder is no page
    EXPECT_EQ (editor.pageView.laidBlocks().size(), 1u);
    editor.setAddress ("www.example.test");
    EXPECT_EQ (editor.pageView.laidBlocks().size(), 1u);

    // Sizes of the top row.
    editor.setSize (360, 300);
    EXPECT_EQ (editor.addressBox.getWidth(), 82);
    editor.setSize (200, 300);
    EXPECT_EQ (editor.reloadButton.getWidth(), 64);
    EXPECT_EQ (editor.openButton.getWidth(), 110);
    EXPECT_EQ (editor.browseButton.getWidth(), 6);
    EXPECT_EQ (editor.addressBox.getWidth(), 0);

    // A picture shows the file name only, read-only.
    editor.setAddress (index.toStdString());
    drextra::HtmlNotebookEditor thumbnail (target, true);
    EXPECT_EQ (thumbnail.addressBox.getText(), "index.html");
    EXPECT_TRUE (thumbnail.addressBox.isReadOnly());
    if (const auto shots = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); shots.isNotEmpty())
    {
        juce::Image image (juce::Image::ARGB, 560, 460, true);
        editor.setSize (560, 460);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        juce::FileOutputStream out (juce::File (shots).getChildFile ("notebook.png"));
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    folder.deleteRecursively();

    // Files a page may link to are opened only when nothing in them can run.
    const auto script = juce::File::createTempFile (".sh");
    script.replaceWithText ("echo");
    EXPECT_FALSE (drextra::safeToOpen (script));
    const auto program = juce::File::createTempFile (".dat");
    program.replaceWithText ("data");
    program.setExecutePermission (true);
    EXPECT_FALSE (drextra::safeToOpen (program));
    program.setExecutePermission (false);
    EXPECT_TRUE (drextra::safeToOpen (program));
    script.deleteFile();
    program.deleteFile();
}


TEST_F (ExtraEditorFixture, ScratcherEditorScratchesLoadsAndPicksItsTimecode)
{
    engine.edit ([] (Song& s) { s.mixer[2].effects[1] = initEffectSlot (EffectKind::rurodiScratcher); }, false);
    const auto target = drextra::slotTarget (engine, 2, 1);
    drextra::ScratcherEditor editor (target, false);
    const auto params = [this] { return slot (2, 1).params; };

    // The timecode choice and its note.
    editor.timecodeBox.setSelectedId (2, juce::sendNotificationSync); // position 1
    EXPECT_FLOAT_EQ (params()[14], 0.125f);
    engine.edit ([] (Song& s) { s.mixer[2].effects[1].params[14] = 1.0f; }, false);
    editor.syncControls();
    EXPECT_EQ (editor.timecodeBox.getSelectedId(), 9);
    EXPECT_TRUE (editor.timecodeBox.getText().endsWith ("(not decoded yet)"));
    engine.edit ([] (Song& s) { s.mixer[2].effects[1].params[14] = 0.0f; }, false);

    // Files the platter takes.
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/a/b.wav", "/a/c.wav" }));
    EXPECT_FALSE (editor.isInterestedInFileDrag ({ "/a/song.drp" }));
    EXPECT_TRUE (editor.isInterestedInFileDrag ({ "/a/LOOP.WAV" }));
    EXPECT_FALSE (drextra::isAudioFileName ("/a/noextension."));

    // A real file on the platter: its path in the slot and its waveform in the strip.
    const auto wav = juce::File::createTempFile (".wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 4410);
        for (int i = 0; i < 4410; ++i)
            buffer.setSample (0, i, 0.5f * (float) std::sin (i * 0.05));
        writer->writeFromAudioSampleBuffer (buffer, 0, 4410);
    }
    editor.useSample (wav);
    EXPECT_EQ (slot (2, 1).sample, wav.getFullPathName().toStdString());
    EXPECT_EQ (editor.statusText(), wav.getFileName());
    ASSERT_EQ ((int) editor.stripPeaks().size(), editor.getStripArea().getWidth()) << editor.statusText();
    // Column 2 holds frames 14..21 of the rising sine: its top is the last of them, its bottom 0.
    EXPECT_NEAR (editor.stripPeaks()[2].second, 0.5f * (float) std::sin (21 * 0.05), 1e-3f);
    EXPECT_EQ (editor.stripPeaks()[2].first, 0.0f);

    // Scratching: horizontal on the strip, vertical on the platter, nothing elsewhere.
    const auto strip = editor.getStripArea().toFloat();
    editor.mouseDown (test::mouseAt (editor, strip.getCentre()));
    ASSERT_TRUE (editor.isScratching());
    EXPECT_EQ (params()[6], 1.0f);
    const float start = params()[0];
    editor.mouseDrag (test::mouseAt (editor, strip.getCentre() + juce::Point<float> (80.0f, 30.0f)));
    EXPECT_NEAR (params()[0], start + 80.0f * 0.0025f * 0.5f, 1e-5);
    editor.mouseDrag (test::mouseAt (editor, strip.getCentre() + juce::Point<float> (2000.0f, 0.0f)));
    EXPECT_EQ (scratcher::rotationsOf (params()[13]), 11); // carried into whole turns
    editor.mouseUp (test::mouseAt (editor, strip.getCentre()));
    EXPECT_EQ (params()[6], 0.0f); // Hold back to its value before the scratch

    const auto platter = editor.getPlatterArea();
    editor.mouseDown (test::mouseAt (editor, platter.getCentre()));
    const float before = params()[0];
    editor.mouseDrag (test::mouseAt (editor, platter.getCentre() + juce::Point<float> (50.0f, -40.0f)));
    EXPECT_NEAR (params()[0], std::clamp (before + 40.0f * 0.0025f * 0.5f, 0.0f, 1.0f), 1e-5);
    editor.mouseUp (test::mouseAt (editor, platter.getCentre()));
    editor.mouseDown (test::mouseAt (editor, { 2.0f, 2.0f }));
    EXPECT_FALSE (editor.isScratching());

    // The transport thirds.
    const struct { float x; float value; } thirds[] = { { 0.1f, 0.0f }, { 0.5f, 0.5f }, { 0.9f, 1.0f } };
    for (const auto& t : thirds)
    {
        editor.transport.mouseUp (test::mouseAt (editor.transport, { t.x * (float) editor.transport.getWidth(), 10.0f }));
        EXPECT_EQ (params()[8], t.value) << t.x;
    }

    if (const auto shots = juce::SystemStats::getEnvironmentVariable ("KELV_SHOT_DIR", {}); shots.isNotEmpty())
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        juce::FileOutputStream out (juce::File (shots).getChildFile ("scratcher.png"));
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    wav.deleteFile();
}


TEST (ExtraShots, PicturesReportAndDropTest)
{
    theme::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const auto folder = juce::File::createTempFile ("extrashots");
    bool ok = false;
    {
        AudioEngine engine (false);
        ok = runDrExtraShots (engine, folder);
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_TRUE (ok);
    juce::StringArray lines;
    lines.addLines (folder.getChildFile ("report.txt").loadFileAsString());
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 19);
    EXPECT_EQ (lines[0], "bigclock-0 ok");
    EXPECT_EQ (lines[17], "scratcher-drops ok (refuses other files yes, OS drop loaded, Browser drag loaded)");
    EXPECT_EQ (lines[18], "scratcher-dropped ok");
    EXPECT_TRUE (folder.getChildFile ("report.txt").loadFileAsString().contains ("\r\n"));
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.png").size(), 18);
    EXPECT_TRUE (folder.getChildFile ("sample-page.html").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("scratcher-loop.wav").existsAsFile());
    const auto tuner = juce::ImageFileFormat::loadFrom (folder.getChildFile ("tuner-basic.png"));
    EXPECT_EQ (tuner.getWidth(), 360);
    folder.deleteRecursively();
}

} // namespace kelv
