#include "WidgetTestSupport.h"

#include "instruments/InstrumentKind.h"
#include "model/Song.h"
#include "model/edit/PatternOps.h"
#include "ui/widgets/ColourPicker.h"
#include "ui/widgets/SmallDialogs.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
    juce::Button* buttonWithText (juce::Component& root, const juce::String& text)
    {
        return test::firstDescendant<juce::Button> (root, [&] (juce::Button& b) { return b.getButtonText() == text; });
    }

    /** A song with one audio-clip channel and clips on it in the working playlist and elsewhere. */
    Song clipSong()
    {
        Song song;
        song.bpm = 120.0;
        ChannelDef ch;
        ch.instrument = (std::uint8_t) InstrumentKind::audioClip;
        ch.sample = "loop.wav";
        song.channels.push_back (ch);
        ChannelDef other;
        song.channels.push_back (other);

        Clip clip;
        clip.kind = Clip::audioClip;
        clip.channel = 0;
        clip.start = 960;
        clip.length = 3841;
        clip.offset = 481;
        clip.fadeIn = 101;
        clip.fadeOut = 3;
        song.playlist.push_back (clip);

        Clip tiny = clip;
        tiny.length = 1;
        song.playlist.push_back (tiny);

        Clip foreign = clip;
        foreign.channel = 1;
        song.playlist.push_back (foreign);

        song.arrangements.resize (2);
        song.arrangements[1].clips.push_back (clip);
        return song;
    }
} // namespace

TEST (SamplePitch, FieldNumbers)
{
    const std::vector<std::pair<const char*, double>> cases = {
        { "3,5", 3.5 }, { " -7 ", -7.0 }, { "+12 st", 12.0 }, { "abc", 0.0 }, { "", 0.0 }, { "1.25.3", 1.25 },
    };
    for (auto [text, expected] : cases)
        EXPECT_DOUBLE_EQ (readPitchField (text), expected) << text;
}

TEST (SamplePitch, RaisingAnOctaveHalvesTheClipsOfTheWorkingPlaylist)
{
    auto song = clipSong();
    const auto before = song;
    applySamplePitch (song, 0, 12.0f, false, 44100 * 4, 44100.0);

    EXPECT_EQ (song.channels[0].samplerSettings.pitch, 12.0f);
    EXPECT_FALSE (song.channels[0].samplerSettings.keepPitch);

    const auto& c = song.playlist[0];
    EXPECT_EQ (c.start, 960);
    EXPECT_EQ (c.length, 1921);          // 1920.5 rounds away from zero
    EXPECT_EQ (c.offset + c.offsetFraction, 240.5f);
    EXPECT_LE (std::abs (c.offsetFraction), 0.5f);
    EXPECT_EQ (c.fadeIn, 51);
    EXPECT_EQ (c.fadeOut, 2);
    EXPECT_EQ (song.playlist[1].length, 1); // never below one tick
    EXPECT_EQ (song.playlist[2], before.playlist[2]);
    EXPECT_EQ (song.arrangements[1].clips, before.arrangements[1].clips);

    // and back down again restores the lengths
    applySamplePitch (song, 0, 0.0f, false, 44100 * 4, 44100.0);
    EXPECT_NEAR ((double) song.playlist[0].length, 3841.0, 1.0);
}

TEST (SamplePitch, KeepLengthSampleFailureAndOtherKindsLeaveClipsAlone)
{
    auto song = clipSong();
    const auto before = song;

    applySamplePitch (song, 0, 7.0f, true, 44100 * 4, 44100.0);
    EXPECT_EQ (song.playlist, before.playlist);
    EXPECT_TRUE (song.channels[0].samplerSettings.keepPitch);
    EXPECT_EQ (song.channels[0].samplerSettings.pitch, 7.0f);

    song = before;
    applySamplePitch (song, 0, 7.0f, false, 0, 0.0); // the sample could not be loaded
    EXPECT_EQ (song.playlist, before.playlist);
    EXPECT_EQ (song.channels[0].samplerSettings.pitch, 7.0f);

    song = before;
    song.channels[0].instrument = (std::uint8_t) InstrumentKind::sampler;
    applySamplePitch (song, 0, 7.0f, false, 44100 * 4, 44100.0);
    EXPECT_EQ (song.playlist, before.playlist);

    song = before;
    song.channels[0].instrument = (std::uint8_t) InstrumentKind::sampler;
    for (auto [asked, stored] : { std::pair { 30.0f, 24.0f }, { -31.5f, -24.0f }, { std::nanf (""), 0.0f } })
    {
        applySamplePitch (song, 0, asked, false, 44100 * 4, 44100.0);
        EXPECT_EQ (song.channels[0].samplerSettings.pitch, stored) << asked;
    }

    song = before;
    applySamplePitch (song, 5, 7.0f, false, 44100 * 4, 44100.0);
    applySamplePitch (song, -1, 7.0f, false, 44100 * 4, 44100.0);
    EXPECT_EQ (song.channels, before.channels);
}

TEST (SamplePitch, LengthRuleUsesStretchBeatsOrTempoAndFineTune)
{
    auto song = clipSong();
    // 4 s at 120 BPM is 8 beats
    EXPECT_EQ (samplePlayLengthTicks (song, 0, 0.0f, false, 44100 * 4, 44100.0), 8 * 960);
    song.channels[0].samplerSettings.stretchBeats = 4.0f;
    EXPECT_EQ (samplePlayLengthTicks (song, 0, 0.0f, false, 44100 * 4, 44100.0), 4 * 960);
    EXPECT_EQ (samplePlayLengthTicks (song, 0, -12.0f, false, 44100 * 4, 44100.0), 8 * 960);
    EXPECT_EQ (samplePlayLengthTicks (song, 0, 48.0f, false, 44100 * 4, 44100.0), 960); // clamped to +24
    song.channels[0].misc.fineTune = 1200.0f;
    EXPECT_EQ (samplePlayLengthTicks (song, 0, 0.0f, false, 44100 * 4, 44100.0), 2 * 960);
    EXPECT_EQ (samplePlayLengthTicks (song, 0, 0.0f, true, 44100 * 4, 44100.0), 4 * 960);
    EXPECT_EQ (samplePlayLengthTicks (song, 0, 0.0f, false, 0, 44100.0), 0);
}

TEST (ScreenSamplePitch, FieldsResultsAndReset)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    auto window = makeSamplePitchWindow (1.5f, true, false);
    EXPECT_EQ (window->getName(), "Pitch");
    EXPECT_EQ (window->getTextEditorContents ("semitones"), "2");
    EXPECT_EQ (window->getTextEditorContents ("cents"), "-50");
    EXPECT_TRUE (samplePitchKeepsLength (*window));
    EXPECT_EQ (window->getNumButtons(), 3);
    EXPECT_FLOAT_EQ (samplePitchOfWindow (*window, 1), 1.5f);

    window->getTextEditor ("semitones")->setText ("3,5");
    window->getTextEditor ("cents")->setText ("0");
    EXPECT_FLOAT_EQ (samplePitchOfWindow (*window, 1), 3.5f);
    EXPECT_EQ (samplePitchOfWindow (*window, 2), 0.0f);
    EXPECT_TRUE (samplePitchKeepsLength (*window)); // Reset still reports the toggle

    const std::vector<std::tuple<const char*, const char*, float>> cases = {
        { "30", "0", 24.0f }, { "-24", "-300", -24.0f }, { "-3", "-300", -4.0f }, { "5", "250", 6.0f }, { "x", "y", 0.0f },
    };
    for (auto [semitones, cents, expected] : cases)
    {
        window->getTextEditor ("semitones")->setText (semitones);
        window->getTextEditor ("cents")->setText (cents);
        EXPECT_FLOAT_EQ (samplePitchOfWindow (*window, 1), expected) << semitones << " " << cents;
    }

    auto clipWindow = makeSamplePitchWindow (-2.25f, false, true);
    EXPECT_EQ (clipWindow->getTextEditorContents ("semitones"), "-2");
    EXPECT_EQ (clipWindow->getTextEditorContents ("cents"), "-25");
    EXPECT_FALSE (samplePitchKeepsLength (*clipWindow));
    test::saveShot (test::paintToImage (*clipWindow), "sample-pitch-dialog", 2);
}

TEST (ScreenRecordChoice, ChoicesAndCancel)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    auto window = makeRecordChoiceWindow();
    EXPECT_EQ (window->getName(), "Recording");

    std::vector<std::pair<int, bool>> calls;
    const auto record = [&] (int c, bool d) { calls.emplace_back (c, d); };
    finishRecordChoice (*window, 0, record);
    EXPECT_TRUE (calls.empty());

    auto* everything = buttonWithText (*window, "Everything");
    ASSERT_NE (everything, nullptr);
    EXPECT_EQ (everything->getWidth(), 380);
    EXPECT_EQ (everything->getHeight(), 46);
    auto* toggle = test::firstDescendant<juce::ToggleButton> (*window);
    ASSERT_NE (toggle, nullptr);
    toggle->setToggleState (true, juce::dontSendNotification);
    finishRecordChoice (*window, 3, record);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], std::make_pair (3, true));

    test::saveShot (test::paintToImage (*window), "record-choice-dialog", 2);
}

TEST (ScreenNameAndColour, SwatchesPickerAndResult)
{
    KELV_NEEDS_DISPLAY();
    test::AppLook look;
    const unsigned blue = colourChoices()[6];
    auto window = makeNameAndColourWindow ("Rename pattern", "Pattern 1", blue);
    EXPECT_EQ (window->getTextEditorContents ("name"), "Pattern 1");
    EXPECT_EQ (nameAndColourWindowColour (*window), blue);

    auto* picker = test::firstDescendant<ui::ColourPicker> (*window);
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getHeight(), 150);
    EXPECT_EQ (picker->getWidth(), 364);
    EXPECT_EQ (picker->getColour(), juce::Colour (blue));
    EXPECT_EQ (picker->getBeforeColour(), juce::Colour (blue));

    auto* swatches = test::firstDescendant<juce::Component> (*window, [] (juce::Component& c) { return c.getComponentID() == "swatches"; });
    ASSERT_NE (swatches, nullptr);

    // picking a swatch moves the picker; picking "none" leaves the picker where it was
    swatches->mouseDown (test::mouseAt (*swatches, { 30.0f + 28.0f * 2 + 5.0f, 10.0f }));
    EXPECT_EQ (nameAndColourWindowColour (*window), colourChoices()[2]);
    EXPECT_EQ (picker->getColour(), juce::Colour (colourChoices()[2]));
    swatches->mouseDown (test::mouseAt (*swatches, { 10.0f, 10.0f }));
    EXPECT_EQ (nameAndColourWindowColour (*window), 0u);
    EXPECT_EQ (picker->getColour(), juce::Colour (colourChoices()[2]));
    swatches->mouseDown (test::mouseAt (*swatches, { 26.0f, 10.0f })); // between cells
    swatches->mouseDown (test::mouseAt (*swatches, { 40.0f, 25.5f }));  // below the row
    EXPECT_EQ (nameAndColourWindowColour (*window), 0u);

    std::vector<std::pair<juce::String, unsigned>> done;
    const auto onDone = [&] (const juce::String& n, unsigned c) { done.emplace_back (n, c); };
    window->getTextEditor ("name")->setText ("  Verse  ");
    finishNameAndColour (*window, 1, onDone);
    ASSERT_EQ (done.size(), 1u);
    EXPECT_EQ (done[0], std::make_pair (juce::String ("Verse"), 0u));

    // the picker feeds the row
    picker->setColour (juce::Colour (0xff112233), true);
    EXPECT_EQ (nameAndColourWindowColour (*window), 0xff112233u);

    window->getTextEditor ("name")->setText ("   ");
    finishNameAndColour (*window, 1, onDone);
    window->getTextEditor ("name")->setText ("Chorus");
    finishNameAndColour (*window, 0, onDone);
    EXPECT_EQ (done.size(), 1u);

    test::saveShot (test::paintToImage (*window), "name-and-colour-dialog", 2);
}

TEST (ScreenNameAndColour, F2NeverRepeatsTheCurrentChoice)
{
    KELV_NEEDS_DISPLAY();
    auto window = makeNameAndColourWindow ("Rename", "A", 0);
    EXPECT_EQ (test::firstDescendant<ui::ColourPicker> (*window)->getBeforeColour(), juce::Colour (0xff2c2f37));

    for (int i = 0; i < 40; ++i)
    {
        const auto previous = nameAndColourWindowColour (*window);
        EXPECT_TRUE (static_cast<juce::Component&> (*window).keyPressed (juce::KeyPress (juce::KeyPress::F2Key)));
        const auto now = nameAndColourWindowColour (*window);
        EXPECT_NE (now, previous);
        EXPECT_NE (std::find (colourChoices(), colourChoices() + numColourChoices, now), colourChoices() + numColourChoices);
        EXPECT_EQ (test::firstDescendant<ui::ColourPicker> (*window)->getColour(), juce::Colour (now));
    }
}
} // namespace kelv
