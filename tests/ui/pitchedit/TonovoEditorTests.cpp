// The pitch editor driven with synthesised mouse and key events: the edit each gesture leaves in
// its slot, the undo steps, the painted plot, and the files and song changes it sends out.
#include "tests/ui/widgets/WidgetTestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/samples/SampleData.h"
#include "fx/EffectSlotRules.h"
#include "fx/pitch/EditState.h"
#include "model/Song.h"
#include "ui/fxeditor/SlotEditorWindow.h"
#include "ui/pitchedit/TonovoEditor.h"
#include "ui/pitchedit/TonovoWindow.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
struct Tone
{
    double key, start, length; // seconds
};

/** A voice-like mono recording: eight harmonics per note, silence between the notes. */
void writeVoice (const juce::File& file, const std::vector<Tone>& tones, double rate, double seconds, int channels = 1)
{
    juce::AudioBuffer<float> buffer (channels, (int) (rate * seconds));
    buffer.clear();
    for (const auto& tone : tones)
    {
        const double f0 = 440.0 * std::pow (2.0, (tone.key - 69.0) / 12.0);
        const int first = (int) (tone.start * rate), count = (int) (tone.length * rate);
        for (int i = 0; i < count && first + i < buffer.getNumSamples(); ++i)
        {
            const double t = i / rate;
            double v = 0.0;
            for (int h = 1; h <= 8; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * h * f0 * t) / h;
            const double envelope = std::min ({ 1.0, t / 0.003, (tone.length - t) / 0.005 });
            for (int c = 0; c < channels; ++c)
                buffer.setSample (c, first + i, (float) (0.3 * envelope * v));
        }
    }
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

const EffectSlot& slotOf (const AudioEngine& engine)
{
    return engine.getSong().mixer[1].effects[0];
}

/** Runs the action of the item with this text, looking into submenus too; false when none. */
bool chooseItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        if (item.text == text && item.action != nullptr)
        {
            item.action();
            return true;
        }
    }
    return false;
}

const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

struct PitchEditorFixture : ::testing::Test
{
    PitchEditorFixture()
    {
        folder.createDirectory();
        source = folder.getChildFile ("take3.wav");
        writeVoice (source, { { 57, 0.10, 0.40 }, { 64, 0.65, 0.40 }, { 60, 1.20, 0.40 } }, 48000.0, 1.8);
        engine.edit ([this] (Song& s) {
            s.bpm = 120.0;
            if (s.mixer.size() < 3)
                s.mixer.resize (3);
            s.mixer[1].effects.resize (1);
        }, false);
        holdInSlot (EffectKind::tonovo);
    }
    void holdInSlot (EffectKind kind)
    {
        engine.edit ([this, kind] (Song& s) {
            s.mixer[1].effects[0] = initEffectSlot (kind);
            s.mixer[1].effects[0].sample = source.getFullPathName().toStdString();
        }, false);
    }
    ~PitchEditorFixture() override { folder.deleteRecursively(); }

    std::unique_ptr<TonovoEditor> openEditor()
    {
        auto editor = std::make_unique<TonovoEditor> (engine, 1, 0);
        editor->editsFolder = folder.getChildFile ("Edits");
        test::pumpMessages(); // the commit of a fresh analysis
        return editor;
    }

    juce::Point<float> centreOf (const TonovoEditor& editor, int note) const
    {
        const auto& n = editor.getModel().notes[(size_t) note];
        return { 0.5f * (editor.timeToX ((double) n.start) + editor.timeToX ((double) n.end)), editor.pitchToY (n.pitch + n.pitchOffset) };
    }

    void click (TonovoEditor& editor, juce::Point<float> at, int mods = 0)
    {
        const auto buttons = (mods & juce::ModifierKeys::rightButtonModifier) != 0 ? mods : mods | juce::ModifierKeys::leftButtonModifier;
        editor.mouseDown (test::mouseAt (editor, at, juce::ModifierKeys (buttons), 1, at));
        editor.mouseUp (test::mouseAt (editor, at, juce::ModifierKeys (mods), 1, at));
    }

    void drag (TonovoEditor& editor, juce::Point<float> from, juce::Point<float> to, int mods = 0)
    {
        const juce::ModifierKeys held (mods | juce::ModifierKeys::leftButtonModifier);
        editor.mouseDown (test::mouseAt (editor, from, held, 1, from));
        editor.mouseDrag (test::mouseAt (editor, (from + to) * 0.5f, held, 1, from));
        editor.mouseDrag (test::mouseAt (editor, to, held, 1, from));
        editor.mouseUp (test::mouseAt (editor, to, juce::ModifierKeys (mods), 1, from));
    }

    tonovofx::EditModel slotModel() const { return *tonovofx::decodeEditState (slotOf (engine).state); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("pitch-editor", "", false);
    juce::File source;
    theme::LookAndFeel lookAndFeel;
    AudioEngine engine { false };
};

struct TimeWarpEditorFixture : PitchEditorFixture
{
    TimeWarpEditorFixture() { holdInSlot (EffectKind::zizidar); }
};
} // namespace

TEST_F (PitchEditorFixture, OpeningAnalysesTheSampleAndWritesItBackOnce)
{
    const int before = engine.currentHistoryStep();
    auto editor = openEditor();
    ASSERT_NE (editor->getSample(), nullptr);
    EXPECT_EQ (editor->getHop(), 279); // 48 kHz
    const auto& notes = editor->getModel().notes;
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_NEAR (notes[0].pitch, 57.0, 0.1);
    EXPECT_NEAR (notes[1].pitch, 64.0, 0.1);
    EXPECT_NEAR (notes[2].pitch, 60.0, 0.1);
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);
    ASSERT_TRUE (tonovofx::decodeEditState (slotOf (engine).state).has_value());
    EXPECT_EQ (slotModel().notes.size(), 3u);
    EXPECT_EQ (editor->statusLabel.getText(),
               juce::String::fromUTF8 ("take3.wav  \xc2\xb7  1.80 s  \xc2\xb7  ")
                   + "3 notes. Drag: pitch (Alt: free), Ctrl+drag: time, Shift+click / drag on empty space: select, ruler: set pitch, right-click: menu");
    // A pitch curve point lies near every note's pitch.
    const auto& curve = editor->getPitchCurve();
    const auto mid = (size_t) ((notes[1].origStart + notes[1].origEnd) / 2 / editor->getHop());
    ASSERT_LT (mid, curve.size());
    EXPECT_NEAR (curve[mid], 64.0, 0.2);

    // A second editor of the same slot reads the written edit and commits nothing.
    auto second = openEditor();
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);
    EXPECT_EQ (second->getModel().notes.size(), 3u);
    EXPECT_TRUE (second->analyseButton.isVisible());
    EXPECT_FALSE (second->lengthButton.isVisible());
}

TEST_F (PitchEditorFixture, PitchDragsSnapToTheScaleAndCommitOnceAtRelease)
{
    auto editor = openEditor();
    editor->scaleBox.setSelectedId (2, juce::dontSendNotification); // C major
    const double semitone = editor->pitchToY (0.0) - editor->pitchToY (1.0);
    const int before = engine.currentHistoryStep();
    const auto e = centreOf (*editor, 1); // 64 (E): one semitone up is F, in the scale
    const double pitch = editor->getModel().notes[1].pitch;
    drag (*editor, e, e.translated (0.0f, (float) -semitone));
    EXPECT_EQ (editor->getSelection(), std::set<int> ({ 1 }));
    EXPECT_DOUBLE_EQ (pitch + editor->getModel().notes[1].pitchOffset, 65.0);
    EXPECT_DOUBLE_EQ (pitch + slotModel().notes[1].pitchOffset, 65.0);
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);

    // Alt moves freely by the distance dragged; the other selected note moves by the same amount.
    click (*editor, centreOf (*editor, 0), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (editor->getSelection(), std::set<int> ({ 0, 1 }));
    const double offset0 = editor->getModel().notes[0].pitchOffset, offset1 = editor->getModel().notes[1].pitchOffset;
    const double step = editor->pitchToY (0.0) - editor->pitchToY (1.0);
    const auto a = centreOf (*editor, 1);
    drag (*editor, a, a.translated (0.0f, (float) (-2.0 * step)), juce::ModifierKeys::altModifier);
    EXPECT_NEAR (editor->getModel().notes[1].pitchOffset - offset1, 2.0, 1e-3);
    EXPECT_NEAR (editor->getModel().notes[0].pitchOffset - offset0, 2.0, 1e-3);
    EXPECT_EQ (engine.currentHistoryStep(), before + 2);

    // Far drags stop at +24 semitones; Up goes on past it.
    const auto b = centreOf (*editor, 1);
    drag (*editor, b, b.translated (0.0f, -5000.0f), juce::ModifierKeys::altModifier);
    EXPECT_DOUBLE_EQ (editor->getModel().notes[0].pitchOffset, 24.0);
    EXPECT_DOUBLE_EQ (editor->getModel().notes[1].pitchOffset, 24.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_DOUBLE_EQ (slotModel().notes[1].pitchOffset, 27.0);

    // Undo steps back through the commits and the editor follows the slot.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    editor->changeListenerCallback (nullptr);
    EXPECT_NEAR (editor->getModel().notes[1].pitchOffset, offset1, 1e-9);
    EXPECT_NEAR (editor->getModel().notes[0].pitchOffset, offset0, 1e-9);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    editor->changeListenerCallback (nullptr);
    EXPECT_NEAR (editor->getModel().notes[1].pitchOffset - offset1, 2.0, 1e-3);
}

TEST_F (PitchEditorFixture, TimeDragsSnapToTheBeatGridInsideTheSample)
{
    auto editor = openEditor();
    ASSERT_TRUE (chooseItem (editor->buildSnapMenu(), "1/4 beat"));
    EXPECT_TRUE (editor->snapButton.getToggleState());
    EXPECT_TRUE (findItem (editor->buildSnapMenu(), "1/4 beat")->isTicked);
    const auto& n = editor->getModel().notes[1];
    const auto length = n.end - n.start;
    const auto from = centreOf (*editor, 1);
    const float framesPerPixel = (float) (editor->totalLength() / editor->plotArea().getWidth());
    drag (*editor, from, from.translated (9000.0f / framesPerPixel, 0.0f), juce::ModifierKeys::commandModifier);
    const auto moved = slotModel().notes[1];
    EXPECT_EQ (moved.start % 6000, 0) << moved.start; // 120 BPM, 48 kHz, a quarter beat
    EXPECT_EQ (moved.end - moved.start, length);
    EXPECT_DOUBLE_EQ (moved.pitchOffset, 0.0);

    // Alt leaves the grid; nothing passes the sample's end or its start.
    const auto again = centreOf (*editor, 1);
    drag (*editor, again, again.translated (1.0f, 0.0f), juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier);
    EXPECT_NE (slotModel().notes[1].start % 6000, 0);
    drag (*editor, centreOf (*editor, 1), { 2000.0f, centreOf (*editor, 1).y }, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (slotModel().notes[1].end, editor->getSample()->frames());
    drag (*editor, centreOf (*editor, 1), { -2000.0f, centreOf (*editor, 1).y }, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (slotModel().notes[1].start, 0);

    ASSERT_TRUE (chooseItem (editor->buildSnapMenu(), "Off"));
    EXPECT_FALSE (editor->snapButton.getToggleState());
    EXPECT_EQ (editor->getSnapDivision(), 0);
}

TEST_F (PitchEditorFixture, CutModeSlicesAndGluesNotes)
{
    auto editor = openEditor();
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('c')));
    EXPECT_TRUE (editor->cutButton.getToggleState());
    EXPECT_TRUE (editor->statusLabel.getText().endsWith ("3 notes. Cut mode: click a note to slice it, Ctrl+click to glue it to the one before (C: leave)"));
    const int before = engine.currentHistoryStep();
    const auto n1 = editor->getModel().notes[1];
    const auto at = centreOf (*editor, 1);
    click (*editor, at);
    ASSERT_EQ (slotModel().notes.size(), 4u);
    EXPECT_EQ (editor->getSelection(), std::set<int> ({ 2 }));
    const auto left = slotModel().notes[1], right = slotModel().notes[2];
    EXPECT_EQ (left.end, right.start);
    EXPECT_NEAR ((double) right.start, editor->xToTime (at.x), 1.0);
    EXPECT_NEAR (left.pitch, 64.0, 0.2);
    EXPECT_NEAR (right.pitch, 64.0, 0.2);

    // A double-click does nothing in cut mode; Ctrl+click glues the right half back.
    editor->mouseDoubleClick (test::mouseAt (*editor, centreOf (*editor, 2), test::leftButton(), 2, centreOf (*editor, 2)));
    click (*editor, centreOf (*editor, 2), juce::ModifierKeys::commandModifier);
    ASSERT_EQ (slotModel().notes.size(), 3u);
    EXPECT_EQ (slotModel().notes[1].start, n1.start);
    EXPECT_EQ (slotModel().notes[1].end, n1.end);
    EXPECT_EQ (editor->getSelection(), std::set<int> ({ 1 }));
    EXPECT_EQ (engine.currentHistoryStep(), before + 2);

    // Slicing at a note's first frame is refused and records nothing.
    EXPECT_FALSE (editor->sliceNoteAt (1, editor->timeToX ((double) n1.start) - 0.01f));
    EXPECT_EQ (engine.currentHistoryStep(), before + 2);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('c')));
    EXPECT_FALSE (editor->cutButton.getToggleState());
}

TEST_F (PitchEditorFixture, SelectionGesturesAndKeysNeverWriteTheSlot)
{
    auto editor = openEditor();
    const int before = engine.currentHistoryStep();
    const auto plot = editor->plotArea().toFloat();
    // A rubber band over the whole plot picks every note; a click on empty space clears it.
    drag (*editor, plot.getTopLeft().translated (1, 1), plot.getBottomRight().translated (-2, -2));
    EXPECT_EQ (editor->getSelection(), std::set<int> ({ 0, 1, 2 }));
    EXPECT_EQ (editor->noteHeader.getText(), "3 notes selected");
    click (*editor, plot.getTopLeft().translated (2, 2));
    EXPECT_TRUE (editor->getSelection().empty());
    EXPECT_EQ (editor->noteHeader.getText(), "Note: select one or more notes");
    EXPECT_FALSE (editor->pitchSlider.slider.isEnabled());

    // Shift+band adds to the selection of the last release.
    click (*editor, centreOf (*editor, 0));
    EXPECT_EQ (editor->noteHeader.getText(), "Note 1");
    const auto c2 = centreOf (*editor, 2);
    drag (*editor, c2.translated (-3, -3), c2.translated (3, 3), juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (editor->getSelection(), std::set<int> ({ 0, 2 }));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (editor->getSelection().empty());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (editor->getSelection().size(), 3u);
    EXPECT_EQ (engine.currentHistoryStep(), before);

    // Delete mutes the selection, and unmutes it when all are muted.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    for (const auto& n : slotModel().notes)
        EXPECT_FALSE (n.on);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    for (const auto& n : slotModel().notes)
        EXPECT_TRUE (n.on);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('q')));
}

TEST_F (PitchEditorFixture, KeyStripDoubleClickAndSnapCommandsSetPitches)
{
    auto editor = openEditor();
    click (*editor, centreOf (*editor, 1));
    const auto strip = editor->keyStrip().toFloat();
    click (*editor, { strip.getCentreX(), editor->pitchToY (67.2) });
    const double pitch = editor->getModel().notes[1].pitch;
    EXPECT_DOUBLE_EQ (pitch + slotModel().notes[1].pitchOffset, 67.0);
    EXPECT_DOUBLE_EQ (slotModel().notes[0].pitchOffset, 0.0);

    // Double-click snaps one note; "Snap all to notes" every voiced note, whatever is selected.
    editor->keyBox.setSelectedId (3, juce::dontSendNotification); // D major: C# and F# but no C, F
    editor->scaleBox.setSelectedId (2, juce::dontSendNotification);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_DOUBLE_EQ (pitch + slotModel().notes[1].pitchOffset, 66.0);
    editor->mouseDoubleClick (test::mouseAt (*editor, centreOf (*editor, 2), test::leftButton(), 2, centreOf (*editor, 2)));
    const double sung2 = editor->getModel().notes[2].pitch;
    EXPECT_DOUBLE_EQ (sung2 + slotModel().notes[2].pitchOffset, sung2 > 60.0 ? 61.0 : 59.0); // C lies between B and C#
    editor->snapAllToNotes();
    const auto snapped = slotModel();
    EXPECT_DOUBLE_EQ (snapped.notes[0].pitch + snapped.notes[0].pitchOffset, 57.0);

    // Reset edits brings the analysis back and the global bars to their defaults.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    editor->centerSlider.slider.setValue (50.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (slotModel().center, 0.5);
    editor->resetEdits();
    for (const auto& n : slotModel().notes)
    {
        EXPECT_DOUBLE_EQ (n.pitchOffset, 0.0);
        EXPECT_EQ (n.start, n.origStart);
    }
    EXPECT_DOUBLE_EQ (editor->centerSlider.slider.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (editor->transitionSlider.slider.getValue(), 100.0);
}

TEST_F (PitchEditorFixture, NoteBarsAndMenuChangeTheTargets)
{
    auto editor = openEditor();
    click (*editor, centreOf (*editor, 0));
    click (*editor, centreOf (*editor, 2), juce::ModifierKeys::shiftModifier);
    const int before = engine.currentHistoryStep();
    // Typed values commit at once; every target gets the bar's value itself.
    editor->pitchSlider.slider.setValue (-3.5, juce::sendNotificationSync);
    editor->volumeSlider.slider.setValue (-6.0, juce::sendNotificationSync);
    editor->vibratoRateSlider.slider.setValue (5.0, juce::sendNotificationSync);
    auto m = slotModel();
    for (int i : { 0, 2 })
    {
        EXPECT_DOUBLE_EQ (m.notes[(size_t) i].pitchOffset, -3.5);
        EXPECT_NEAR (m.notes[(size_t) i].volume, 0.501187, 1e-5);
        EXPECT_NEAR (m.notes[(size_t) i].vibratoPeriod, 0.2, 1e-9);
    }
    EXPECT_DOUBLE_EQ (m.notes[1].pitchOffset, 0.0);
    EXPECT_EQ (engine.currentHistoryStep(), before + 3);

    // The bars read back the lowest selected note; selecting changes no note and writes nothing.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    click (*editor, centreOf (*editor, 2));
    EXPECT_EQ (editor->noteHeader.getText(), "Note 3");
    EXPECT_DOUBLE_EQ (editor->volumeSlider.slider.getValue(), -6.0);
    EXPECT_DOUBLE_EQ (editor->vibratoRateSlider.slider.getValue(), 5.0);
    EXPECT_DOUBLE_EQ (editor->pitchSlider.slider.getValue(), -3.5);
    EXPECT_EQ (engine.currentHistoryStep(), before + 3);
    // A global bar with notes selected changes only them and shows the model's own value again.
    editor->centerSlider.slider.setValue (100.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (editor->centerSlider.slider.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (slotModel().center, 0.0);

    // The note menu of note 1: "Mute", the 0 dB item ticked, gluing allowed.
    click (*editor, centreOf (*editor, 1));
    auto menu = editor->buildNoteMenu (1, centreOf (*editor, 1).x);
    EXPECT_NE (findItem (menu, "Mute"), nullptr);
    EXPECT_TRUE (findItem (menu, "0 dB")->isTicked);
    EXPECT_TRUE (findItem (menu, "Glue to the note before")->isEnabled);
    ASSERT_TRUE (chooseItem (menu, "-12 dB"));
    EXPECT_NEAR (slotModel().notes[1].volume, std::pow (10.0, -12.0 / 20.0), 1e-9);
    ASSERT_TRUE (chooseItem (editor->buildNoteMenu (1, 0.0f), "Mute"));
    EXPECT_FALSE (slotModel().notes[1].on);
    auto muted = editor->buildNoteMenu (1, 0.0f);
    EXPECT_NE (findItem (muted, "Unmute"), nullptr);
    EXPECT_FALSE (findItem (editor->buildNoteMenu (0, 0.0f), "Glue to the note before")->isEnabled);
    ASSERT_TRUE (chooseItem (muted, "Reset this note"));
    EXPECT_TRUE (slotModel().notes[1].on);
    EXPECT_DOUBLE_EQ (slotModel().notes[1].volume, 1.0);
    EXPECT_DOUBLE_EQ (slotModel().notes[0].pitchOffset, -3.5);
    EXPECT_EQ (editor->volumeSlider.slider.getValue(), 0.0);
}

TEST_F (PitchEditorFixture, PaintedPlotShowsNoteStates)
{
    auto editor = openEditor();
    const auto paintAt = [&editor] (juce::Point<float> at) {
        juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        return image.getPixelAt (juce::roundToInt (at.x), juce::roundToInt (at.y));
    };
    const auto centre = centreOf (*editor, 0);
    const auto plain = paintAt (centre.translated (0, 2));
    EXPECT_GT (plain.getBlue(), plain.getRed() + 40) << plain.toString(); // unedited: blue
    click (*editor, centreOf (*editor, 0));
    editor->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    const auto edited = paintAt (centreOf (*editor, 0).translated (0, 2));
    EXPECT_GT (edited.getRed(), edited.getBlue() + 40) << edited.toString(); // edited: accent
    editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    const auto off = paintAt (centreOf (*editor, 0).translated (0, 2));
    EXPECT_NEAR (off.getRed(), off.getBlue(), 24) << off.toString(); // muted: grey
    const auto background = paintAt ({ 2.0f, 300.0f });
    EXPECT_EQ (background, theme::boxFill);

    // A slot that lost its effect shows why the plot is empty and disables the buttons.
    engine.edit ([] (Song& s) { s.mixer[1].effects.clear(); }, true);
    editor->changeListenerCallback (nullptr);
    EXPECT_EQ (editor->getSample(), nullptr);
    EXPECT_FALSE (editor->loadButton.isEnabled());
    EXPECT_FALSE (editor->previewButton.isEnabled());
    juce::Image image (juce::Image::RGB, editor->getWidth(), editor->getHeight(), true);
    juce::Graphics g (image);
    editor->paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (editor->plotArea().getX() + 3, editor->plotArea().getY() + 3), theme::darkest);
}

TEST_F (PitchEditorFixture, WheelZoomsAboutThePointerAndScrolls)
{
    auto editor = openEditor();
    const auto plot = editor->plotArea().toFloat();
    const juce::Point<float> at (plot.getX() + 200.0f, plot.getCentreY());
    const double under = editor->xToTime (at.x);
    editor->mouseWheelMove (test::mouseAt (*editor, at, juce::ModifierKeys::commandModifier), test::wheel (0.0f, 1.0f));
    EXPECT_DOUBLE_EQ (editor->getZoom(), 1.25);
    EXPECT_NEAR (editor->xToTime (at.x), under, 1e-6);
    for (int i = 0; i < 40; ++i)
        editor->mouseWheelMove (test::mouseAt (*editor, at, juce::ModifierKeys::commandModifier), test::wheel (0.0f, 1.0f));
    EXPECT_DOUBLE_EQ (editor->getZoom(), 64.0);
    const double start = editor->getScrollStart();
    editor->mouseWheelMove (test::mouseAt (*editor, at), test::wheel (0.0f, -1.0f));
    EXPECT_NEAR (editor->getScrollStart() - start, 0.25 * editor->totalLength() / 64.0, 1e-6);
    for (int i = 0; i < 300; ++i)
        editor->mouseWheelMove (test::mouseAt (*editor, at), test::wheel (0.0f, -1.0f));
    EXPECT_DOUBLE_EQ (editor->getScrollStart(), editor->totalLength() - editor->totalLength() / 64.0);
}

TEST_F (TimeWarpEditorFixture, MarkersAreAddedDraggedAndRemoved)
{
    auto editor = openEditor();
    ASSERT_EQ (editor->getKind(), 64);
    EXPECT_FALSE (editor->analyseButton.isVisible());
    EXPECT_FALSE (editor->scoreButton.isVisible());
    EXPECT_TRUE (editor->lengthButton.isVisible());
    EXPECT_FALSE (editor->centerSlider.slider.isVisible());
    EXPECT_TRUE (slotOf (engine).state.empty()); // nothing to write until an edit
    const auto frames = editor->getSample()->frames();
    const auto plot = editor->plotArea().toFloat();
    const juce::Point<float> mid (plot.getCentreX(), plot.getCentreY());
    editor->mouseDoubleClick (test::mouseAt (*editor, mid, test::leftButton(), 2, mid));
    auto warp = tonovofx::decodeWarpState (slotOf (engine).state);
    ASSERT_TRUE (warp.has_value());
    ASSERT_EQ (warp->markers.size(), 2u);
    EXPECT_NEAR ((double) warp->markers[0].source, editor->xToTime (mid.x), 1.0);
    EXPECT_EQ (warp->markers[1].source, frames - 1);
    EXPECT_EQ (warp->markers[1].target, frames - 1);
    EXPECT_TRUE (editor->statusLabel.getText().endsWith ("2 warp markers. Double-click: add a marker, drag it to move that point, right-click: remove"));

    // A marker stops one frame short of its neighbours.
    drag (*editor, mid, { plot.getRight() + 400.0f, mid.y });
    EXPECT_EQ (editor->getWarp().markers[0].target, frames - 2);
    drag (*editor, { editor->timeToX ((double) (frames - 2)) - 2.0f, mid.y }, { -400.0f, mid.y });
    EXPECT_EQ (tonovofx::decodeWarpState (slotOf (engine).state)->markers[0].target, 1);

    // Right-click removes the marker under the pointer.
    click (*editor, { editor->timeToX (1.0) + 3.0f, mid.y }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (tonovofx::decodeWarpState (slotOf (engine).state)->markers.size(), 1u);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));

    // Length items replace the markers: 200 % and the bar items at the song's tempo.
    ASSERT_TRUE (chooseItem (editor->buildLengthMenu(), "200 %"));
    warp = tonovofx::decodeWarpState (slotOf (engine).state);
    ASSERT_EQ (warp->markers.size(), 1u);
    EXPECT_EQ (warp->markers[0].source, frames - 1);
    EXPECT_EQ (warp->markers[0].target, 2 * (frames - 1));
    ASSERT_TRUE (chooseItem (editor->buildLengthMenu(), "4 bar(s) at 120.00 BPM"));
    EXPECT_EQ (tonovofx::decodeWarpState (slotOf (engine).state)->markers[0].target, std::llround ((frames - 1) * 8.0 / 1.8));
    const int before = engine.currentHistoryStep();
    ASSERT_TRUE (chooseItem (editor->buildLengthMenu(), "100 %"));
    EXPECT_TRUE (tonovofx::decodeWarpState (slotOf (engine).state)->markers.empty());
    EXPECT_EQ (engine.currentHistoryStep(), before + 1);
}

TEST_F (PitchEditorFixture, PlayWithTheSongAndNewSamplesChangeOnlyTheirFields)
{
    auto editor = openEditor();
    const auto params = slotOf (engine).params;
    const auto state = slotOf (engine).state;
    editor->syncToggle.setToggleState (true, juce::dontSendNotification);
    editor->syncToggle.onClick();
    EXPECT_EQ (slotOf (engine).params[0], 1.0f);
    for (int i = 1; i < EffectSlot::numParams; ++i)
        ASSERT_EQ (slotOf (engine).params[(size_t) i], params[(size_t) i]);
    EXPECT_EQ (slotOf (engine).state, state);

    // Only one audio file is taken; it starts a fresh analysis.
    const auto bad = folder.getChildFile ("take.xyz");
    bad.replaceWithText ("not audio");
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ bad.getFullPathName() }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ source.getFullPathName(), source.getFullPathName() }));

    const auto other = folder.getChildFile ("two.wav");
    writeVoice (other, { { 62, 0.1, 0.3 }, { 69, 0.5, 0.3 } }, 44100.0, 1.0, 2);
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ other.getFullPathName() }));
    editor->filesDropped ({ other.getFullPathName() }, 10, 10);
    test::pumpMessages();
    EXPECT_EQ (editor->getHop(), 256);
    ASSERT_EQ (editor->getModel().notes.size(), 2u);
    EXPECT_EQ (slotModel().notes.size(), 2u);
    EXPECT_EQ (slotOf (engine).sample, other.getFullPathName().toStdString());
    EXPECT_DOUBLE_EQ (editor->getZoom(), 1.0);
}

TEST_F (PitchEditorFixture, WavFilesAndPlaylistClipsHoldTheEdit)
{
    auto editor = openEditor();
    click (*editor, centreOf (*editor, 1));
    editor->pitchSlider.slider.setValue (5.0, juce::sendNotificationSync);
    const auto rendered = editor->renderEdit();
    ASSERT_NE (rendered, nullptr);
    ASSERT_NE (rendered.get(), editor->getSample().get()); // the edit was rendered, not the source

    juce::WavAudioFormat wav;
    const auto readBack = [&wav] (const juce::File& file) {
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    };
    ASSERT_TRUE (editor->saveWavTo (folder.getChildFile ("out.aiff")));
    const auto reader = readBack (folder.getChildFile ("out.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    ASSERT_EQ (reader->lengthInSamples, rendered->frames());
    juce::AudioBuffer<float> back (1, (int) reader->lengthInSamples);
    reader->read (&back, 0, back.getNumSamples(), 0, true, false);
    double worst = 0.0;
    for (int i = 0; i < back.getNumSamples(); ++i)
        worst = std::max (worst, (double) std::abs (back.getSample (0, i) - rendered->left[(size_t) i]));
    EXPECT_LT (worst, 1.0e-6);

    // Sent twice: two files, two channels on their own inserts, clips on free tracks at the beat.
    engine.getTransport().position.store (2500.0);
    engine.edit ([] (Song& s) {
        Clip c;
        c.track = 0;
        c.start = 0;
        c.length = 100000;
        s.playlist.push_back (c);
    }, false);
    const auto channels = engine.getSong().channels.size();
    const int before = engine.currentHistoryStep();
    editor->sendToPlaylist();
    editor->sendToPlaylist();
    EXPECT_EQ (engine.currentHistoryStep(), before + 2);
    const auto edits = folder.getChildFile ("Edits");
    EXPECT_TRUE (edits.getChildFile ("take3.wav").existsAsFile());
    EXPECT_TRUE (edits.getChildFile ("take3(2).wav").existsAsFile());
    const auto& song = engine.getSong();
    ASSERT_EQ (song.channels.size(), channels + 2);
    const auto& a = song.channels[channels];
    const auto& b = song.channels[channels + 1];
    EXPECT_EQ (a.name, "take3");
    EXPECT_EQ (a.instrument, 6);
    EXPECT_EQ (b.sample, edits.getChildFile ("take3(2).wav").getFullPathName().toStdString());
    EXPECT_NE (a.mixer, b.mixer);
    EXPECT_GT (a.mixer, 0);
    const auto& clip = song.playlist.back();
    EXPECT_EQ (clip.kind, Clip::audioClip);
    EXPECT_EQ (clip.start, 1920);
    EXPECT_EQ (clip.length, (std::int64_t) (1.8 * 120.0 / 60.0 * 960.0));
    EXPECT_EQ (clip.track, 2);
    EXPECT_EQ (clip.channel, (int) channels + 1);
    EXPECT_EQ (editor->statusLabel.getText(), "Sent to the Playlist (track 3)");
}

TEST_F (PitchEditorFixture, ScoreNotesGoToAPatternAndAMidiFile)
{
    auto editor = openEditor();
    engine.edit ([] (Song& s) {
        s.bpm = 95.0;
        s.channels.resize (2);
        s.channels[1].name = "Bass";
        s.patterns.resize (3);
        s.currentPattern = 7;
        s.patterns[2].notes = { Note { .position = 100000, .channel = 1 } };
    }, false);
    click (*editor, centreOf (*editor, 2));
    editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); // muted notes are not sent
    const auto notes = editor->scoreNotes (1);
    ASSERT_EQ (notes.size(), 2u);
    const auto& first = editor->getModel().notes[0];
    EXPECT_EQ (notes[0].position, std::llround (first.start / 48000.0 * 95.0 / 60.0 * 960.0));
    EXPECT_EQ (notes[0].key, 57);
    EXPECT_EQ (notes[1].key, 64);
    EXPECT_FLOAT_EQ (notes[0].velocity, 0.78f);
    EXPECT_EQ (notes[0].channel, 1);

    const auto menu = editor->buildScoreMenu();
    ASSERT_TRUE (chooseItem (menu, "2. Bass"));
    const auto& pattern = engine.getSong().patterns[2];
    ASSERT_EQ (pattern.notes.size(), 3u);
    EXPECT_EQ (pattern.notes.back().position, 100000); // sorted in among the existing note
    EXPECT_EQ (pattern.notes[0].key, 57);

    ASSERT_TRUE (editor->saveMidiTo (folder.getChildFile ("hook.txt")));
    juce::FileInputStream in (folder.getChildFile ("hook.mid"));
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getTimeFormat(), 960);
    ASSERT_EQ (midi.getNumTracks(), 2);
    juce::MidiMessageSequence tempos;
    midi.findAllTempoEvents (tempos);
    ASSERT_GE (tempos.getNumEvents(), 1);
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.631579, 1e-6);
    int ons = 0;
    for (const auto* e : *midi.getTrack (1))
        if (e->message.isNoteOn())
        {
            ++ons;
            EXPECT_EQ (e->message.getVelocity(), 99); // 0.78 of 127
        }
    EXPECT_EQ (ons, 2);
}

TEST_F (PitchEditorFixture, PreviewButtonStartsAndStops)
{
    auto editor = openEditor();
    editor->previewButton.onClick();
    EXPECT_TRUE (editor->isPreviewing());
    EXPECT_EQ (editor->previewButton.getButtonText(), "Stop");
    editor->previewButton.onClick();
    EXPECT_FALSE (editor->isPreviewing());
    EXPECT_EQ (editor->previewButton.getButtonText(), "Preview");
    // Without a preview player the timer gives up after 16 idle ticks.
    editor->previewButton.onClick();
    for (int i = 0; i < 15; ++i)
        editor->timerCallback();
    EXPECT_TRUE (editor->isPreviewing());
    editor->timerCallback();
    EXPECT_FALSE (editor->isPreviewing());
    EXPECT_EQ (editor->previewButton.getButtonText(), "Preview");
}

struct ScreenPitchEditorWindows : PitchEditorFixture
{
};

TEST_F (ScreenPitchEditorWindows, OnePerSlotTitledAndClosedWithItsSlot)
{
    KELV_NEEDS_DISPLAY();
    closeAllTonovoWindows();
    EXPECT_NE (dynamic_cast<TonovoEditor*> (makeNativeEffectEditor (engine, 1, 0, 1.0f, 0).get()), nullptr);
    openMixerSlotEditor (engine, 1, 0); // the mixer's dispatch opens the pitch editor's own window
    test::pumpMessages();
    auto* window = TonovoWindow::find (1, 0);
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Tonovo - Insert 1 (slot 1)");
    EXPECT_EQ (window->getContentComponent()->getWidth(), 1040);
    TonovoWindow::open (engine, 1, 0);
    EXPECT_EQ (TonovoWindow::find (1, 0), window);
    TonovoWindow::open (engine, (int) engine.getSong().mixer.size(), 0);
    TonovoWindow::open (engine, 1, -1);
    EXPECT_EQ (TonovoWindow::find ((int) engine.getSong().mixer.size(), 0), nullptr);
    EXPECT_EQ (TonovoWindow::find (1, -1), nullptr);

    // Shown once for a look, then closed by the slot's change.
    juce::Thread::sleep (200);
    test::pumpMessages();
    window->getContentComponent()->createComponentSnapshot (window->getContentComponent()->getLocalBounds())
        .getPixelAt (0, 0); // paints without a fault
    engine.edit ([] (Song& s) { s.mixer[1].effects[0] = initEffectSlot (EffectKind::zizidar); }, false);
    const auto until = juce::Time::getMillisecondCounter() + 3000;
    while (TonovoWindow::find (1, 0) != nullptr && juce::Time::getMillisecondCounter() < until)
    {
        test::pumpMessages();
        juce::Thread::sleep (10);
    }
    EXPECT_EQ (TonovoWindow::find (1, 0), nullptr);

    TonovoWindow::open (engine, 1, 0);
    EXPECT_NE (TonovoWindow::find (1, 0), nullptr);
    closeAllSlotEditors (engine);
    EXPECT_EQ (TonovoWindow::find (1, 0), nullptr);
}

TEST_F (ScreenPitchEditorWindows, AWavThatCannotBeWrittenIsToldAndWritesNothing)
{
    KELV_NEEDS_DISPLAY();
    auto editor = openEditor();
    const auto target = folder.getChildFile ("missing").getChildFile ("out.wav");
    EXPECT_FALSE (editor->saveWavTo (target));
    EXPECT_FALSE (target.exists());
    bool warned = false;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            warned = warned || alert->getName() == "Save";
    EXPECT_TRUE (warned);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test::pumpMessages();

    // An existing file is replaced whole.
    const auto existing = folder.getChildFile ("keep.wav");
    existing.replaceWithText ("old");
    ASSERT_TRUE (editor->saveWavTo (existing));
    EXPECT_GT (existing.getSize(), 1000);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*temp*").size(), 0); // no stray temporary
}

TEST_F (ScreenPitchEditorWindows, AnUnreadableSampleKeepsTheSlot)
{
    KELV_NEEDS_DISPLAY();
    auto editor = openEditor();
    const auto state = slotOf (engine).state;
    const auto bad = folder.getChildFile ("take.xyz");
    bad.replaceWithText ("not audio");
    const int before = engine.currentHistoryStep();
    editor->useSample (bad);
    test::pumpMessages();
    EXPECT_EQ (slotOf (engine).sample, source.getFullPathName().toStdString());
    EXPECT_EQ (slotOf (engine).state, state);
    EXPECT_EQ (engine.currentHistoryStep(), before);
    EXPECT_EQ (editor->getModel().notes.size(), 3u);
    bool warned = false;
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            warned = warned || alert->getName() == "Sample";
    EXPECT_TRUE (warned);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    test::pumpMessages();
}
} // namespace kelv
