#include "PianoRollFixture.h"

#include "ui/notetools/DrScore.h"
#include "ui/notetools/MidiClipboard.h"
#include "ui/pianoroll/BackgroundWave.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace kelv
{
namespace
{
/** A scratch folder removed with the fixture. */
struct FilesFixture : public PianoRollFixture
{
    FilesFixture() { folder.createDirectory(); }
    ~FilesFixture() override
    {
        folder.deleteRecursively();
        clearMidiClipboard();
        backgroundWaveState() = {};
        ui::clearTransientHint();
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File scoreFile (const juce::String& name, const std::vector<Note>& notes) const
    {
        const auto bytes = writeDrScore (notes);
        const auto f = file (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    /** A 16-bit WAV at 48 kHz; sample i of channel c is value (i, c). */
    juce::File wavFile (const juce::String& name, int channels, int length, const std::function<float (int, int)>& value) const
    {
        const auto f = file (name);
        juce::AudioBuffer<float> buffer (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, value (i, c));
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (f), 48000.0, (unsigned) channels, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, length);
        return f;
    }

    std::vector<Note> notesOf (int channel) const
    {
        std::vector<Note> out;
        for (const auto& n : notes())
            if (n.channel == channel)
                out.push_back (n);
        return out;
    }

    juce::String hintText() const
    {
        const auto hint = ui::transientHint();
        return hint ? hint->text : juce::String();
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("pianoroll-files-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
};

Note full (std::int64_t position, std::int64_t length, int key, int channel, float velocity, int group, bool muted = false)
{
    auto n = note (position, length, key, channel);
    n.velocity = velocity;
    n.colourGroup = group;
    n.muted = muted;
    return n;
}

/** The text of an alert box's (invisible) accessible label: its title, then its message. */
juce::String alertMessage (juce::AlertWindow& window)
{
    for (auto* child : window.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label->getText();
    return {};
}

std::uint8_t velocityByte (float v) { return (std::uint8_t) juce::jlimit (1, 127, (int) std::lround (v * 127.0f)); }
} // namespace

TEST_F (FilesFixture, OpeningAScoreReplacesTheEditedChannelInOneUndoStep)
{
    auto& pr = make ({ note (0, 240, 60, 0), note (480, 240, 62, 1), note (960, 240, 64, 0) });
    auto scoreNote = full (1920, 120, 72, 5, 0.5f, 3);
    scoreNote.pan = -0.5f;
    const auto score = scoreFile ("Riff.drsc", { scoreNote, full (0, 960, 36, 5, 1.0f, 0) });
    pr.selectAll();

    // "All" still edits the focused channel.
    pr.setAllChannels (true);
    engine.selectChannel (1);
    const int start = engine.currentHistoryStep();
    ASSERT_TRUE (pr.openDroppedFile (score));
    EXPECT_TRUE (pr.getSelection().empty());
    EXPECT_EQ (engine.currentHistoryStep(), start + 1);
    EXPECT_EQ (pr.ownEditNoteCount, 4);

    const auto opened = notesOf (1);
    ASSERT_EQ (opened.size(), 2u);
    EXPECT_EQ (opened[0].position, 0);
    EXPECT_EQ (opened[0].length, 960);
    EXPECT_EQ (opened[0].key, 36);
    EXPECT_FLOAT_EQ (opened[0].velocity, 1.0f);
    EXPECT_EQ (opened[1].position, 1920);
    EXPECT_EQ (opened[1].length, 120);
    EXPECT_EQ (opened[1].key, 72);
    EXPECT_FLOAT_EQ (opened[1].velocity, 0.5f);
    EXPECT_FLOAT_EQ (opened[1].pan, -0.5f);
    EXPECT_EQ (opened[1].colourGroup, 3);
    EXPECT_EQ (notesOf (0).size(), 2u); // the other channel's notes stay
    for (size_t i = 1; i < notes().size(); ++i)
        EXPECT_LE (notes()[i - 1].position, notes()[i].position);

    engine.undo();
    ASSERT_EQ (notesOf (1).size(), 1u);
    EXPECT_EQ (notesOf (1)[0].key, 62);

    // Unreadable or missing scores change nothing.
    const auto broken = file ("broken.drsc");
    broken.replaceWithText ("DRhd but not really");
    EXPECT_FALSE (pr.openScore (broken));
    EXPECT_FALSE (pr.openScore (file ("missing.drsc")));
    EXPECT_EQ (notesOf (1).size(), 1u);
}

TEST_F (FilesFixture, WritesScoresOrMidiFilesByTheExtension)
{
    auto& pr = make ({ full (0, 480, 60, 0, 1.0f, 0), full (960, 240, 67, 0, 0.5f, 15), note (0, 240, 40, 1),
                       full (1440, 240, 70, 0, 0.0f, 2, true) });

    const auto score = file ("out.score");
    ASSERT_TRUE (pr.writeScore (score));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (score.loadFileAsData (bytes));
    const auto read = readDrScore (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (read.has_value());
    const auto back = scoreNotesFor (*read, 0);
    ASSERT_EQ (back.size(), 3u); // muted notes are kept in a score
    EXPECT_EQ (back[1].key, 67);
    EXPECT_EQ (back[1].colourGroup, 15);
    EXPECT_TRUE (back[2].muted);

    for (const auto* name : { "out.mid", "OUT.MIDI" })
    {
        const auto midi = file (name);
        ASSERT_TRUE (pr.writeScore (midi)) << name;
        juce::String error;
        const auto parsed = midiimport::parseFile (midi, error);
        ASSERT_TRUE (parsed.has_value()) << name << error;
        EXPECT_EQ (midi.loadFileAsString().substring (0, 4), "MThd");
    }

    // A channel without notes writes nothing.
    engine.edit ([] (Song& s) { s.channels.push_back ({}); }, false);
    engine.selectChannel (2);
    EXPECT_FALSE (pr.writeScore (file ("empty.drsc")));
    EXPECT_FALSE (file ("empty.drsc").exists());
}

TEST_F (FilesFixture, DropsGoToTheFirstFileThatIsHandled)
{
    auto& pr = make ({ note (0, 240, 60, 0) });
    const auto text = file ("notes.txt");
    text.replaceWithText ("hello");
    const auto first = scoreFile ("first.drsc", { note (0, 240, 50, 0) });
    const auto second = scoreFile ("second.drsc", { note (0, 240, 55, 0) });

    EXPECT_FALSE (pr.isInterestedInFileDrag ({ text.getFullPathName() }));
    for (const auto* name : { "a.drsc", "a.MID", "a.midi", "a.wav", "a.flac" })
        EXPECT_TRUE (pr.isInterestedInFileDrag ({ text.getFullPathName(), file (name).getFullPathName() })) << name;
    EXPECT_FALSE (pr.openDroppedFile (text));

    pr.filesDropped ({ text.getFullPathName(), first.getFullPathName(), second.getFullPathName() }, 10, 10);
    ASSERT_EQ (notes().size(), 1u);
    EXPECT_EQ (notes()[0].key, 50);

    // Files dragged from the browser carry their path in the description.
    const juce::String description = "kelv-arquivo|" + second.getFullPathName();
    juce::DragAndDropTarget::SourceDetails details (description, nullptr, {});
    EXPECT_TRUE (pr.isInterestedInDragSource (details));
    EXPECT_FALSE (pr.isInterestedInDragSource ({ "kelv-arquivo|" + text.getFullPathName(), nullptr, {} }));
    EXPECT_FALSE (pr.isInterestedInDragSource ({ "kelv-pattern|1", nullptr, {} }));
    pr.itemDropped (details);
    ASSERT_EQ (notes().size(), 1u);
    EXPECT_EQ (notes()[0].key, 55);
}

TEST_F (FilesFixture, MidiClipboardHoldsTheUnmutedNotesOfTheChannel)
{
    auto& pr = make ({ full (0, 480, 60, 0, 0.0f, 0), full (480, 0, 64, 0, 1.0f, 15), full (960, 240, 67, 0, 0.5f, -2),
                       full (1440, 240, 72, 0, 0.8f, 1, true), note (0, 240, 40, 1) });

    EXPECT_FALSE (clipboardHasMidi());
    EXPECT_FALSE (findItem (pr.fileMenu(), "Paste from MIDI clipboard...")->isEnabled);
    pr.runAction ("pianoRoll.pasteMidiClipboard");
    EXPECT_EQ (hintText(), "There is no MIDI data in the clipboard");

    choose (pr.fileMenu(), "Copy to MIDI clipboard");
    EXPECT_EQ (hintText(), "Copied 4 notes to the MIDI clipboard"); // the count includes the muted note
    ASSERT_TRUE (clipboardHasMidi());
    EXPECT_TRUE (findItem (pr.fileMenu(), "Paste from MIDI clipboard...")->isEnabled);

    const auto data = midiFromClipboard();
    ASSERT_TRUE (data.has_value());
    juce::MemoryInputStream in (*data, false);
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getTimeFormat(), 960);
    ASSERT_EQ (midi.getNumTracks(), 2);
    std::vector<juce::MidiMessage> ons, offs;
    juce::String name;
    for (const auto* e : *midi.getTrack (1))
    {
        if (e->message.isNoteOn())
            ons.push_back (e->message);
        else if (e->message.isNoteOff())
            offs.push_back (e->message);
        else if (e->message.isTrackNameEvent())
            name = e->message.getTextFromTextMetaEvent();
    }
    EXPECT_EQ (name, "Lead");
    ASSERT_EQ (ons.size(), 3u);
    ASSERT_EQ (offs.size(), 3u);
    const struct
    {
        int key, channel, velocity;
        double on, off;
    } expected[] = { { 60, 1, 1, 0, 480 }, { 64, 16, 127, 480, 481 }, { 67, 1, 64, 960, 1200 } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (ons[i].getNoteNumber(), expected[i].key);
        EXPECT_EQ (ons[i].getChannel(), expected[i].channel);
        EXPECT_EQ (ons[i].getVelocity(), expected[i].velocity);
        EXPECT_EQ (ons[i].getTimeStamp(), expected[i].on);
    }
    std::vector<double> offTimes;
    for (const auto& m : offs)
        offTimes.push_back (m.getTimeStamp());
    std::sort (offTimes.begin(), offTimes.end());
    EXPECT_EQ (offTimes, (std::vector<double> { 480, 481, 1200 }));

    // A channel without notes leaves the clipboard as it was and says nothing.
    ui::clearTransientHint();
    engine.selectChannel (1);
    engine.edit ([] (Song& s) { std::erase_if (s.patterns[0].notes, [] (const Note& n) { return n.channel == 1; }); }, false);
    EXPECT_FALSE (pr.copyToMidiClipboard());
    EXPECT_EQ (hintText(), "");
    EXPECT_EQ (*midiFromClipboard(), *data);
}

TEST_F (FilesFixture, FileAndMidiMenusOfferTheirActions)
{
    auto& pr = make ({});
    const auto more = pr.moreMenu();
    juce::PopupMenu::MenuItemIterator it (more);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (theme::splitMenuKey (it.getItem().text).text, "File");

    auto file = pr.fileMenu();
    EXPECT_FALSE (findItem (file, "Browse scores")->isEnabled);
    int browsed = 0;
    pr.onBrowseScores = [&browsed] { ++browsed; };
    file = pr.fileMenu();
    choose (file, "Browse scores");
    EXPECT_EQ (browsed, 1);
    for (const auto* text : { "Open score...", "Save score as...", "Import MIDI file...", "Export as MIDI file...", "Copy to MIDI clipboard" })
        EXPECT_TRUE (findItem (file, text)->isEnabled) << text;

    pr.refreshToolKeys ([] (const char* id) { return juce::String (id) == "pianoRoll.importMidi" ? "Ctrl+M" : ""; });
    EXPECT_EQ (findItem (pr.midiMenu(), "Import .mid into this channel...")->text, "Import .mid into this channel...\tCtrl+M");
    EXPECT_EQ (findItem (pr.midiMenu(), "Export pattern as .mid...")->text, "Export pattern as .mid...");
    EXPECT_EQ (findItem (pr.fileMenu(), "Import MIDI file...")->text, theme::markMenuKey ("Import MIDI file...", 'I') + "\tCtrl+M");
}

TEST (BackgroundWave, SummarisesBlocksOverAllChannels)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pianoroll-wave-summary");
    folder.createDirectory();
    const auto path = folder.getChildFile ("two.wav");
    {
        juce::AudioBuffer<float> buffer (2, 1000);
        buffer.clear();
        buffer.setSample (0, 10, 0.5f);   // block 0: left up
        buffer.setSample (1, 20, -0.25f); // block 0: right down
        buffer.setSample (1, 300, 0.75f); // block 1
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (path), 22050.0, 2, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, 1000);
    }
    const auto wave = summariseBackgroundWave (path);
    ASSERT_EQ (wave->mins.size(), 4u); // 1000 samples: three whole blocks and a short one
    EXPECT_EQ (wave->length, 1000);
    EXPECT_NEAR (wave->maxs[0], 0.5f, 1e-4f);
    EXPECT_NEAR (wave->mins[0], -0.25f, 1e-4f);
    EXPECT_NEAR (wave->maxs[1], 0.75f, 1e-4f);
    EXPECT_EQ (wave->mins[1], 0.0f);
    EXPECT_EQ (wave->maxs[3], 0.0f);
    EXPECT_EQ (wave->sampleRate, 22050.0);

    const auto text = folder.getChildFile ("not.wav");
    text.replaceWithText ("not audio at all");
    EXPECT_TRUE (summariseBackgroundWave (text)->mins.empty());
    EXPECT_TRUE (summariseBackgroundWave (folder.getChildFile ("missing.wav"))->mins.empty());
    folder.deleteRecursively();
}

TEST_F (FilesFixture, BackgroundWaveDrawsBehindTheNotesFromPatternStart)
{
    auto& pr = make ({ note (0, 960, 60, 0) });
    // One second of a rising sine burst, then silence: 48000 samples.
    const auto wav = wavFile ("take.wav", 1, 48000, [] (int i, int) {
        return i < 24000 ? 0.8f * (float) std::sin (i * 0.05) * (float) i / 24000.0f : 0.0f;
    });

    EXPECT_FALSE (pr.backgroundWaveShown());
    pr.runAction ("pianoRoll.backgroundWave");
    EXPECT_EQ (hintText(), "Drop an audio file on the Piano roll to see it as the background waveform");
    EXPECT_FALSE (pr.backgroundWaveShown());
    EXPECT_FALSE (findItem (pr.viewMenu(), "Background waveform")->isTicked);
    EXPECT_FALSE (findItem (pr.viewMenu(), "Remove the background waveform").has_value());

    // Dropping loads on a thread and installs on the message thread.
    ASSERT_TRUE (pr.openDroppedFile (wav));
    for (int i = 0; i < 3000 && backgroundWaveState().wave == nullptr; ++i)
    {
        test::pumpMessages();
        juce::Thread::sleep (5);
    }
    ASSERT_TRUE (pr.backgroundWaveShown());
    const auto wave = backgroundWaveState().wave;
    EXPECT_EQ (wave->mins.size(), (size_t) (48000 + 255) / 256);
    EXPECT_EQ (wave->sampleRate, 48000.0);
    EXPECT_TRUE (findItem (pr.viewMenu(), "Background waveform")->isTicked);
    EXPECT_TRUE (findItem (pr.viewMenu(), "Remove the background waveform (take.wav)").has_value());

    // At 120 BPM one second is 1920 ticks: the loud half spans ticks 0..960.
    engine.edit ([] (Song& s) { s.bpm = 120.0; }, false);
    pr.pixelsPerTick = 0.25;
    pr.viewStartTick = 0.0;
    const auto grid = pr.gridArea();
    const auto columnHeight = [&] (int x) {
        juce::Image image (juce::Image::ARGB, pr.getWidth(), pr.getHeight(), true);
        juce::Graphics g (image);
        pr.paintBackgroundWave (g, grid);
        int painted = 0;
        for (int y = grid.getY(); y < grid.getBottom(); ++y)
            painted += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return painted;
    };
    const int loud = (int) pr.tickToX (900), quiet = (int) pr.tickToX (1500), after = (int) pr.tickToX (2000);
    EXPECT_GT (columnHeight (loud), grid.getHeight() / 2); // about 0.8 of the 0.9 amplitude
    EXPECT_EQ (columnHeight (quiet), 1);                  // silence is a 1-px line
    EXPECT_EQ (columnHeight (after), 0);                  // past the file's end

    // A faster tempo squeezes the same second into fewer ticks.
    engine.edit ([] (Song& s) { s.bpm = 60.0; }, false);
    EXPECT_GT (columnHeight ((int) pr.tickToX (400)), grid.getHeight() / 2);
    EXPECT_EQ (columnHeight ((int) pr.tickToX (700)), 1);
    engine.edit ([] (Song& s) { s.bpm = 120.0; }, false);

    // Scrolling keeps it at pattern tick 0.
    pr.viewStartTick = 480.0;
    EXPECT_EQ (columnHeight ((int) pr.tickToX (1500)), 1);
    EXPECT_EQ (columnHeight (PianoRollComponent::keyboardWidth), columnHeight ((int) pr.tickToX (480)));

    // The whole piano roll, for a look.
    pr.viewStartTick = 0.0;
    pr.pixelsPerTick = 0.4;
    test::saveShot (pr.createComponentSnapshot (pr.getLocalBounds()), "pianoroll-background-wave", 1);

    // An unreadable file keeps the waveform and says so.
    const auto junk = file ("junk.wav");
    junk.replaceWithText ("junk");
    PianoRollComponent::installBackgroundWave (summariseBackgroundWave (junk), &pr);
    EXPECT_EQ (hintText(), "This audio file could not be read");
    EXPECT_EQ (backgroundWaveState().wave, wave);

    // Hide and show bring back the same waveform; removing it forgets it.
    pr.runAction ("pianoRoll.backgroundWave");
    EXPECT_FALSE (pr.backgroundWaveShown());
    EXPECT_EQ (columnHeight (loud), 0);
    pr.runAction ("pianoRoll.backgroundWave");
    EXPECT_TRUE (pr.backgroundWaveShown());
    EXPECT_EQ (backgroundWaveState().wave, wave);
    choose (pr.viewMenu(), "Remove the background waveform (take.wav)");
    EXPECT_FALSE (pr.backgroundWaveShown());
    EXPECT_EQ (backgroundWaveState().wave, nullptr);
    ui::clearTransientHint();
    pr.runAction ("pianoRoll.backgroundWave");
    EXPECT_EQ (hintText(), "Drop an audio file on the Piano roll to see it as the background waveform");
}

TEST (BackgroundWave, KeepsAtMostThirtyMinutes)
{
    // A header that claims more than 30 minutes at 8 kHz: only 30 minutes are summarised.
    const auto path = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pianoroll-wave-long.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (path), 8000.0, 1, 8, {}, 0));
        juce::AudioBuffer<float> buffer (1, 8000 * 60);
        buffer.clear();
        for (int minute = 0; minute < 31; ++minute)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    const auto wave = summariseBackgroundWave (path);
    path.deleteFile();
    EXPECT_EQ (wave->length, (juce::int64) 8000 * 60 * 30);
    EXPECT_EQ (wave->mins.size(), (size_t) (8000 * 60 * 30 + 255) / 256);
}

using ScreenPianoRollFiles = FilesFixture;

TEST_F (ScreenPianoRollFiles, MidiClipboardAndDroppedMidiImportIntoTheChannel)
{
    KELV_NEEDS_DISPLAY();
    auto& pr = make ({ full (0, 480, 60, 0, 100.0f / 127.0f, 0), full (480, 240, 64, 0, 1.0f, 15), full (960, 240, 67, 0, 0.5f, 0, true),
                       note (0, 240, 40, 1) });
    const auto modal = [] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); };
    ASSERT_TRUE (pr.copyToMidiClipboard());

    // Paste into the other channel: the import dialog asks first; cancel changes nothing.
    engine.selectChannel (1);
    pr.runAction ("pianoRoll.pasteMidiClipboard");
    ASSERT_NE (modal(), nullptr);
    modal()->exitModalState (0);
    test::pumpMessages();
    EXPECT_EQ (notesOf (1).size(), 1u);

    const int start = engine.currentHistoryStep();
    choose (pr.fileMenu(), "Paste from MIDI clipboard...");
    ASSERT_NE (modal(), nullptr);
    test::saveShot (modal()->createComponentSnapshot (modal()->getLocalBounds()), "pianoroll-midi-clipboard-import", 1);
    modal()->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (engine.currentHistoryStep(), start + 1);
    const auto pasted = notesOf (1);
    ASSERT_EQ (pasted.size(), 2u); // the channel's notes are replaced; the muted note was not copied
    EXPECT_EQ (pasted[0].position, 0);
    EXPECT_EQ (pasted[0].length, 480);
    EXPECT_EQ (pasted[0].key, 60);
    EXPECT_FLOAT_EQ (pasted[0].velocity, midiimport::velocityOf (velocityByte (100.0f / 127.0f)));
    EXPECT_EQ (pasted[1].position, 480);
    EXPECT_EQ (pasted[1].length, 240);
    EXPECT_EQ (pasted[1].key, 64);
    EXPECT_FLOAT_EQ (pasted[1].velocity, midiimport::velocityOf (127));
    EXPECT_EQ (notesOf (0).size(), 3u);
    EXPECT_EQ (pr.getSelection().size(), 2u);
    for (const int i : pr.getSelection())
        EXPECT_EQ (notes()[(size_t) i].channel, 1);
    engine.undo();
    ASSERT_EQ (notesOf (1).size(), 1u);
    EXPECT_EQ (notesOf (1)[0].key, 40);

    // A dropped MIDI file goes through the same dialog.
    engine.selectChannel (0);
    const auto mid = file ("drop.mid");
    ASSERT_TRUE (pr.writeScore (mid));
    engine.selectChannel (1);
    pr.filesDropped ({ mid.getFullPathName() }, 0, 0);
    ASSERT_NE (modal(), nullptr);
    modal()->exitModalState (1);
    test::pumpMessages();
    EXPECT_EQ (notesOf (1).size(), 2u);

    // Broken MIDI: dropped, the parser's error under "MIDI" and no other file tried; pasted, a fixed text.
    const auto bad = file ("bad.mid");
    bad.replaceWithText ("not midi");
    const auto score = scoreFile ("after.drsc", { note (0, 240, 90, 0) });
    pr.filesDropped ({ bad.getFullPathName(), score.getFullPathName() }, 0, 0);
    test::pumpMessages();
    ASSERT_NE (modal(), nullptr);
    EXPECT_EQ (modal()->getName(), "MIDI");
    EXPECT_NE (alertMessage (*modal()), "");
    modal()->exitModalState (0);
    test::pumpMessages();
    EXPECT_EQ (notesOf (1).size(), 2u);

    copyMidiToClipboard (juce::MemoryBlock ("garbage", 7));
    pr.pasteFromMidiClipboard();
    test::pumpMessages();
    ASSERT_NE (modal(), nullptr);
    EXPECT_EQ (modal()->getName(), "MIDI");
    EXPECT_TRUE (alertMessage (*modal()).endsWith ("Error parsing the MIDI data...")) << alertMessage (*modal());
    modal()->exitModalState (0);
    test::pumpMessages();
}
} // namespace kelv
