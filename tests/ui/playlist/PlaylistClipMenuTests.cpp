#include "PlaylistFixture.h"

#include "ui/widgets/MenuHeader.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace playlisttest;

namespace
{
const juce::PopupMenu::Item* item (const juce::PopupMenu& menu, std::initializer_list<juce::String> path) { return menuItemAt (menu, path); }

juce::String headerCaption (const juce::PopupMenu& menu)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    if (! it.next())
        return {};
    const auto* header = dynamic_cast<ui::ItemHeader*> (it.getItem().customComponent.get());
    return header != nullptr ? header->caption + "|" + header->text : juce::String();
}

/** A one-second mono file at 44.1 kHz: level 0.01 in the first half, silence after it. */
struct HalfLoudFile
{
    HalfLoudFile() { writeTestWav (file, 44100, 22050, 0.01f); }
    ~HalfLoudFile() { file.deleteFile(); }

    juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-clipmenu", ".wav");
};

struct ClipMenuFixture : public PlaylistFixture
{
    const Clip& clip (int i) const { return song().playlist[(size_t) i]; }
};
} // namespace

TEST_F (ClipMenuFixture, TargetsHeaderAndCommonTail)
{
    engine.edit (
        [] (Song& s) {
            s.playlist.push_back (patternClip (0, 3, 0, bar));
            s.playlist.push_back (patternClip (0, 4, 0, bar));
        },
        false);
    // An unselected clip acts alone while other clips are selected.
    playlist->setSelectedClips ({ 1, 3, 4 });
    auto menu = playlist->clipMenuFor (0);
    EXPECT_EQ (headerCaption (menu), "Pattern clip|Drums");
    EXPECT_NE (item (menu, { "Delete\tDel" }), nullptr);
    EXPECT_EQ (item (menu, { "Paste here\tCtrl+V" }) != nullptr && item (menu, { "Paste here\tCtrl+V" })->isEnabled,
               ! playlistClipboard().empty());

    // One of three selected clips: a count in the header, and mute acts on all three in one step.
    menu = playlist->clipMenuFor (3);
    EXPECT_EQ (headerCaption (menu), "Pattern clip (3)|Drums");
    EXPECT_NE (item (menu, { "Delete selected\tDel" }), nullptr);
    const int steps = engine.currentHistoryStep();
    ASSERT_TRUE (chooseMenuItem (menu, { "Mute" }));
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
    for (int i = 0; i < (int) song().playlist.size(); ++i)
        EXPECT_EQ (clip (i).muted, i == 1 || i == 3 || i == 4) << i;
    EXPECT_NE (item (playlist->clipMenuFor (3), { "Unmute" }), nullptr);

    // Copy enables "Paste here", which pastes at the snapped click.
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (0), { "Copy\tCtrl+C" }));
    menu = playlist->buildClipMenu (0, barX (2.0) + 2);
    ASSERT_TRUE (chooseMenuItem (menu, { "Paste here\tCtrl+V" }));
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.start == 2 * bar && c.track == 0; }), 1);

    // Source choices: two patterns give an enabled submenu that repoints every target.
    std::vector<int> lower;
    for (int i = 0; i < (int) song().playlist.size(); ++i)
        if (clip (i).track >= 3)
            lower.push_back (i);
    playlist->setSelectedClips (lower);
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (lower[0]), { "Select source pattern", "Bass" }));
    EXPECT_EQ (song().currentPattern, 0);
    for (int i = 0; i < (int) song().playlist.size(); ++i)
        EXPECT_EQ (clip (i).pattern, clip (i).track >= 3 || clip (i).track == 1 ? 1 : 0) << i;

    engine.edit ([] (Song& s) { s.patterns.resize (1); }, false);
    EXPECT_FALSE (item (playlist->clipMenuFor (0), { "Select source pattern" })->isEnabled);
}

TEST_F (ClipMenuFixture, SplitChopAndMerge)
{
    // The clip spans bar 0..1 on track 0; split ticks come from the snapped click.
    EXPECT_FALSE (item (playlist->buildClipMenu (0, barX (0.0) + 1), { "Split here" })->isEnabled);
    EXPECT_FALSE (item (playlist->buildClipMenu (0, barX (1.0) - 1), { "Split here" })->isEnabled);
    const int steps = engine.currentHistoryStep();
    ASSERT_TRUE (chooseMenuItem (playlist->buildClipMenu (0, barX (0.5) - 2), { "Split here" }));
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const auto& c : song().playlist)
        if (c.track == 0)
            spans.emplace_back (c.start, c.length);
    EXPECT_EQ (spans, (std::vector<std::pair<std::int64_t, std::int64_t>> { { 0, bar / 2 }, { bar / 2, bar / 2 } }));

    // The halves merge back into one clip.
    std::vector<int> halves;
    for (int i = 0; i < (int) song().playlist.size(); ++i)
        if (clip (i).track == 0)
            halves.push_back (i);
    playlist->setSelectedClips (halves);
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (halves[0]), { "Merge clips" }));
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 0 && c.length == bar; }), 1);

    // Bars of a song with no beats per bar are one beat long.
    engine.edit ([] (Song& s) { s.beatsPerBar = 0; }, false);
    int audio = -1;
    for (int i = 0; i < (int) song().playlist.size(); ++i)
        if (clip (i).kind == Clip::audioClip)
            audio = i;
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (audio), { "Chop", "Chop in bars" }));
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 2 && c.length == 960; }), 8);
}

TEST_F (ClipMenuFixture, AutomationClipItems)
{
    engine.edit (
        [] (Song& s) {
            Automation vol;
            vol.name = "Vol";
            s.automations = { vol, vol };
            s.automations[1].name = "Vol #2";
            Clip a = patternClip (0, 5, 0, bar);
            a.kind = Clip::automationClip;
            a.automation = 0;
            s.playlist.push_back (a);
        },
        false);
    const int index = (int) song().playlist.size() - 1;
    const auto menu = playlist->clipMenuFor (index);
    const juce::StringArray expected { "Vol", "Select source channel", "Make unique", "Select all clips of this source", "Split here", "Chop",
                                       "Merge clips", "Delete automation (all of its clips)", "Mute", "Cut\tCtrl+X", "Copy\tCtrl+C",
                                       "Paste here\tCtrl+V", "Delete\tDel" };
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            texts.add (it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), expected.joinIntoString ("|"));
    EXPECT_FALSE (item (menu, { "Merge clips" })->isEnabled);

    ASSERT_TRUE (chooseMenuItem (menu, { "Make unique" }));
    ASSERT_EQ (song().automations.size(), 3u);
    EXPECT_EQ (song().automations[2].name, "Vol #3");
    EXPECT_EQ (clip (index).automation, 2);

    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (index), { "Delete automation (all of its clips)" }));
    EXPECT_EQ (song().automations.size(), 2u);
    EXPECT_TRUE (std::none_of (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.kind == Clip::automationClip; }));
}

TEST_F (ClipMenuFixture, AudioClipSampleItems)
{
    HalfLoudFile sample;
    engine.edit (
        [&sample] (Song& s) {
            s.channels[0].sample = sample.file.getFullPathName().toStdString();
            s.playlist.clear();
            auto loud = audioClip (0, 0, 0, 1000);
            auto silent = audioClip (0, 1, 0, 900);
            silent.offset = 1100;
            auto mirrored = silent;
            mirrored.track = 2;
            mirrored.reversed = true;
            s.playlist = { loud, silent, mirrored };
        },
        false);
    const auto lengthTicks = playlist->sampleLengthTicks (song().channels[0], 1.0);
    EXPECT_EQ (lengthTicks, std::llround (44100.0 / (60.0 / (130.0 * 960.0) * 44100.0)));

    // Normalising: capped at +24 dB; a silent region is left alone; a reversed clip measures the mirror.
    playlist->normalizeClips ({ 0, 1, 2 });
    EXPECT_FLOAT_EQ (clip (0).gain, 15.848933f);
    EXPECT_FLOAT_EQ (clip (1).gain, 1.0f);
    EXPECT_FLOAT_EQ (clip (2).gain, 15.848933f);

    // Clip volume ticks within 0.01 of the clip's gain.
    engine.edit ([] (Song& s) { s.playlist[0].gain = 1.005f; }, false);
    EXPECT_TRUE (item (playlist->clipMenuFor (0), { "Clip volume", "0 dB" })->isTicked);
    engine.edit ([] (Song& s) { s.playlist[0].gain = 1.02f; }, false);
    EXPECT_FALSE (item (playlist->clipMenuFor (0), { "Clip volume", "0 dB" })->isTicked);
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (0), { "Clip volume", "-6 dB" }));
    EXPECT_NEAR (clip (0).gain, 0.501187f, 1.0e-5f);

    // Reverse flips the channel and mirrors offsets; twice gives them back.
    const auto offsetsBefore = std::vector<std::int64_t> { clip (0).offset, clip (1).offset };
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (0), { "Reverse" }));
    EXPECT_TRUE (song().channels[0].samplerSettings.reverse);
    EXPECT_EQ (clip (0).offset, lengthTicks - 1000);
    EXPECT_TRUE (item (playlist->clipMenuFor (0), { "Reverse" })->isTicked);
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (0), { "Reverse" }));
    EXPECT_EQ ((std::vector<std::int64_t> { clip (0).offset, clip (1).offset }), offsetsBefore);

    // Length labels follow the beats per bar; fitting to a bar scales every clip of the channel.
    for (int bpb : { 4, 3 })
    {
        engine.edit ([bpb] (Song& s) { s.beatsPerBar = bpb; }, false);
        juce::StringArray labels;
        const auto menu = playlist->clipMenuFor (0);
        for (juce::PopupMenu::MenuItemIterator it (*item (menu, { "Fit to tempo" })->subMenu); it.next();)
            if (! it.getItem().isSeparator)
                labels.add (it.getItem().text);
        EXPECT_EQ (labels.joinIntoString ("|"), "Half as long|Twice as long|1 beat|2 beats|1 bar|2 bars|3 bars|4 bars|Original speed (no stretch)")
            << bpb;
    }
    engine.edit ([] (Song& s) { s.beatsPerBar = 4; }, false);
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (0), { "Fit to tempo", "1 bar" }));
    EXPECT_FLOAT_EQ (song().channels[0].samplerSettings.stretchBeats, 4.0f);
    EXPECT_EQ (clip (0).length, std::llround (1000.0 * 3840.0 / (double) lengthTicks));
    EXPECT_TRUE (item (playlist->clipMenuFor (0), { "Fit to tempo", "1 bar" })->isTicked);
    ASSERT_TRUE (chooseMenuItem (playlist->clipMenuFor (0), { "Fit to tempo", "Original speed (no stretch)" }));
    EXPECT_LE (std::abs (clip (0).length - 1000), 1);
    EXPECT_FALSE (song().channels[0].samplerSettings.keepPitch);

    // A missing file disables what needs the sample but keeps the gain items.
    engine.edit ([] (Song& s) { s.channels[0].sample = "/nonexistent/kelv-missing.wav"; }, false);
    const auto missing = playlist->clipMenuFor (0);
    for (const auto* text : { "Reverse", "Pitch... (semitones, cents, keep length)", "Fit to tempo", "Open in a new Sampler channel",
                              "Show the file in Explorer" })
        EXPECT_FALSE (item (missing, { text })->isEnabled) << text;
    EXPECT_TRUE (item (missing, { "Normalize" })->isEnabled);
    EXPECT_TRUE (item (missing, { "Clip volume" })->isEnabled);
}

TEST_F (ClipMenuFixture, MakeUniqueAndReverseActions)
{
    // Pattern clips share one new pattern that becomes current.
    engine.edit ([] (Song& s) { s.playlist.push_back (patternClip (0, 4, 0, bar)); }, false);
    const int last = (int) song().playlist.size() - 1;
    playlist->setSelectedClips ({ 0, last });
    playlist->makeSelectionUnique();
    ASSERT_EQ (song().patterns.size(), 3u);
    EXPECT_EQ (song().patterns[2].name, "Drums #2");
    EXPECT_EQ (clip (0).pattern, 2);
    EXPECT_EQ (clip (last).pattern, 2);
    EXPECT_EQ (song().currentPattern, 2);

    // Pitching audio clips stays within an octave.
    engine.edit (
        [] (Song& s) {
            s.playlist = { audioClip (0, 0, 0, 100), audioClip (0, 1, 0, 100) };
            s.playlist[0].pitch = 11.0f;
            s.playlist[1].pitch = -12.0f;
        },
        false);
    playlist->setSelectedClips ({ 0, 1 });
    playlist->pitchSelectedAudioClips (-1);
    EXPECT_FLOAT_EQ (clip (0).pitch, 10.0f);
    EXPECT_FLOAT_EQ (clip (1).pitch, -12.0f);
    EXPECT_TRUE (playlist->runAction ("playlist.pitchClipsUp"));
    EXPECT_FLOAT_EQ (clip (0).pitch, 11.0f);
    EXPECT_TRUE (playlist->runAction ("playlist.reverseClips"));
    EXPECT_TRUE (clip (0).reversed);
}
} // namespace kelv

namespace kelv
{
TEST (ClipGain, TextsAndTypedValues)
{
    EXPECT_EQ (clipGainText (0.0f), "-INF dB");
    EXPECT_EQ (clipGainText (1.0f), "0.0 dB");
    EXPECT_EQ (clipGainText (0.5f), "-6.0 dB");
    EXPECT_EQ (clipGainText (100.0f), "36.0 dB");
    struct Case
    {
        const char* typed;
        double db;
    };
    for (const auto& c : { Case { "-inf", -96.1 }, Case { "INF", -96.1 }, Case { " -Inf dB", -96.1 }, Case { "3,5 dB", 3.5 }, Case { "+40", 40.0 },
                           Case { "abc", 0.0 }, Case { "", 0.0 }, Case { "-12.25", -12.25 } })
        EXPECT_DOUBLE_EQ (typedGainDb (c.typed), c.db) << c.typed;
}

TEST_F (ClipMenuFixture, GainMenuActsOnSelectedAudioClips)
{
    engine.edit (
        [] (Song& s) {
            s.playlist.push_back (audioClip (0, 3, 0, bar));
            s.playlist[2].gain = 0.0f;
            s.playlist[3].gain = 0.25f;
            s.playlist[0].gain = 0.5f;
        },
        false);
    playlist->setSelectedClips ({ 0, 2, 3 });
    auto menu = playlist->buildGainMenu (2);
    EXPECT_EQ (menuTexts (menu)[0], "Gain: -INF dB");
    ASSERT_TRUE (chooseMenuItem (menu, { "Reset gain" }));
    EXPECT_FLOAT_EQ (clip (2).gain, 1.0f);
    EXPECT_FLOAT_EQ (clip (3).gain, 1.0f);
    EXPECT_FLOAT_EQ (clip (0).gain, 0.5f) << "pattern clips keep their gain";

    // Copying silence pastes the quietest gain, never 0; the clipboard outlives the menu.
    engine.edit ([] (Song& s) { s.playlist[2].gain = 0.0f; }, false);
    ASSERT_TRUE (chooseMenuItem (playlist->buildGainMenu (2), { "Copy value" }));
    playlist->setSelectedClips ({});
    ASSERT_TRUE (chooseMenuItem (playlist->buildGainMenu (3), { "Paste value" }));
    EXPECT_FLOAT_EQ (clip (3).gain, (float) std::pow (10.0, -4.805));
    playlist->setClipGainsDb ({ 3 }, 40.0);
    EXPECT_NEAR (clip (3).gain, 63.0957f, 1.0e-3f);
}
} // namespace kelv

namespace kelv
{
TEST_F (ClipMenuFixture, TakesOfGroupedTracksPromoteToTheCompTrack)
{
    // The audio clip on track 2 is a take when track 2 is grouped under track 1.
    EXPECT_EQ (menuItemAt (playlist->clipMenuFor (2), { "Promote this take to the comp track" }), nullptr);
    engine.edit (
        [] (Song& s) {
            s.playlistTracks.resize (3);
            s.playlistTracks[2].grouped = true;
            s.loopStart = bar / 2;
            s.loopEnd = bar;
        },
        false);
    const auto menu = playlist->clipMenuFor (2);
    EXPECT_EQ (menuItemAt (menu, { "Promote this take to the comp track" }), nullptr);
    ASSERT_TRUE (chooseMenuItem (menu, { "Promote this take in the loop region to the comp track" }));
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(),
                              [] (const Clip& c) { return c.track == 1 && c.kind == Clip::audioClip && c.start == bar / 2 && c.length == bar / 2; }),
              1);
}
} // namespace kelv
