#include "PlaylistFixture.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace playlisttest;

namespace
{
std::vector<std::pair<std::int64_t, std::int64_t>> spansOn (const Song& s, int track)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const auto& c : s.playlist)
        if (c.track == track)
            spans.emplace_back (c.start, c.end());
    std::sort (spans.begin(), spans.end());
    return spans;
}

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;
} // namespace

TEST_F (PlaylistFixture, KnifeCutsWhereTheLineCrossesEachRow)
{
    // Clicks: the nearest beat at the clip's edge cuts nothing; inside it cuts there.
    playlist->cutWithKnife ({ barX (0.05), rowY (0) }, { barX (0.05), rowY (0) }, true);
    playlist->cutWithKnife ({ barX (0.97), rowY (0) }, { barX (0.97), rowY (0) }, true);
    EXPECT_EQ (spansOn (song(), 0), (Spans { { 0, bar } }));
    const int steps = engine.currentHistoryStep();
    playlist->cutWithKnife ({ barX (0.3), rowY (0) }, { barX (0.3), rowY (0) }, true);
    EXPECT_EQ (spansOn (song(), 0), (Spans { { 0, 960 }, { 960, bar } }));
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);

    // A diagonal line with the knife tool: track 0 at half a bar, track 1 exactly on its clip's
    // start (no cut), track 2 at a bar and a half.
    engine.edit ([] (Song& s) { s.playlist = testSong().playlist; }, false);
    playlist->getToolStrip().setTool (EditTool::knife);
    gesture ({ barX (0.5), rowY (0) }, { barX (1.5), rowY (2) }, left);
    EXPECT_EQ (spansOn (song(), 0), (Spans { { 0, bar / 2 }, { bar / 2, bar } }));
    EXPECT_EQ (spansOn (song(), 1), (Spans { { bar, 2 * bar } }));
    EXPECT_EQ (spansOn (song(), 2), (Spans { { 0, bar + bar / 2 }, { bar + bar / 2, 2 * bar } }));

    // A horizontal line cuts its row at its start x; a line over nothing keeps the selection.
    engine.edit ([] (Song& s) { s.playlist = testSong().playlist; }, false);
    gesture ({ barX (1.25), rowY (2) }, { barX (1.9), rowY (2) }, left);
    EXPECT_EQ (spansOn (song(), 2), (Spans { { 0, bar + bar / 4 }, { bar + bar / 4, 2 * bar } }));
    playlist->setSelectedClips ({ 0 });
    gesture ({ barX (3.0), rowY (5) }, { barX (4.0), rowY (6) }, left);
    EXPECT_EQ (playlist->getSelectedClips(), (std::vector<int> { 0 }));
}

TEST_F (PlaylistFixture, PreviewPlaysThePatternAndPutsTheSongBack)
{
    engine.edit ([] (Song& s) { s.mode = 1; s.currentPattern = 0; }, false);
    const juce::ModifierKeys altRight { juce::ModifierKeys::altModifier | juce::ModifierKeys::rightButtonModifier };
    const juce::Point<int> at { barX (1.25), rowY (1) };
    pressedAt = ++pressTime;
    playlist->mouseDown (event (at, altRight, at));
    EXPECT_EQ (playlist->getDragMode(), PlaylistComponent::dragPreview);
    EXPECT_EQ (song().mode, 0);
    EXPECT_EQ (song().currentPattern, 1);
    EXPECT_TRUE (engine.isPlaying());
    playlist->mouseUp (event (at, juce::ModifierKeys::altModifier, at));
    EXPECT_FALSE (engine.isPlaying());
    EXPECT_EQ (song().mode, 1);
    EXPECT_EQ (song().currentPattern, 0);
    EXPECT_EQ (playlist->getDragMode(), PlaylistComponent::dragNone);
}

TEST_F (PlaylistFixture, WheelScrollsZoomsMovesTracksAndNudges)
{
    const auto wheel = [this] (juce::Point<int> at, juce::ModifierKeys mods, float dy, bool smooth = false) {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        w.isSmooth = smooth;
        playlist->mouseWheelMove (event (at, mods, at), w);
    };
    const juce::ModifierKeys none, ctrl { juce::ModifierKeys::ctrlModifier }, shift { juce::ModifierKeys::shiftModifier },
        altShift { juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier };

    playlist->setPixelsPerTick (0.05);
    wheel ({ 50, rowY (1) }, ctrl, 0.5f);
    EXPECT_DOUBLE_EQ (playlist->getPixelsPerTick(), 0.06);
    EXPECT_DOUBLE_EQ (playlist->getViewStartTick(), 0.0);

    playlist->setSize (1000, 250);
    wheel ({ 500, rowY (1) }, none, -0.5f);
    EXPECT_EQ (playlist->getScrollY(), 2 * PlaylistComponent::defaultRowHeight);
    wheel ({ 500, rowY (1) }, none, 0.5f);
    EXPECT_EQ (playlist->getScrollY(), 0);

    // Shift over the header moves the track under the mouse; up from track 0 does nothing.
    wheel ({ 30, rowY (0) }, shift, 0.5f);
    EXPECT_EQ (spansOn (song(), 0), (Spans { { 0, bar } }));
    wheel ({ 30, rowY (0) }, shift, -0.5f);
    EXPECT_TRUE (spansOn (song(), 0).empty() == false);
    EXPECT_EQ (song().playlist.size(), 3u);
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 1 && c.pattern == 0; }), 1);

    // Alt+Shift nudges by a beat, never before tick 0; a burst is one undo step.
    engine.edit ([] (Song& s) { s.playlist = { patternClip (0, 0, 500, bar), patternClip (1, 1, 2000, bar) }; }, false);
    playlist->setSelectedClips ({ 0, 1 });
    const int steps = engine.currentHistoryStep();
    wheel ({ 500, rowY (0) }, altShift, -0.5f);
    EXPECT_EQ (spansOn (song(), 0).front().first, 0);
    EXPECT_EQ (spansOn (song(), 1).front().first, 1500);
    wheel ({ 500, rowY (0) }, altShift, 0.5f);
    wheel ({ 500, rowY (0) }, altShift, 0.5f);
    EXPECT_EQ (spansOn (song(), 0).front().first, 1920);
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
}

TEST_F (PlaylistFixture, DropsBecomeClips)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelv-drops", {}, false);
    folder.createDirectory();
    const auto half = folder.getChildFile ("half.wav"), tiny = folder.getChildFile ("tiny.wav"), other = folder.getChildFile ("take.wav");
    writeTestWav (half, 22050, 22050, 0.5f);
    writeTestWav (tiny, 441, 441, 0.5f);
    writeTestWav (other, 22050, 100, 0.5f);
    folder.getChildFile ("notes.txt").replaceWithText ("not audio");
    engine.edit ([] (Song& s) { s.bpm = 120.0; }, false);

    // Three audio files and a text file: three consecutive tracks at the same snapped tick.
    const auto channels = song().channels.size();
    playlist->filesDropped ({ half.getFullPathName(), folder.getChildFile ("notes.txt").getFullPathName(), tiny.getFullPathName(),
                              other.getFullPathName() },
                            barX (3.2), rowY (4));
    EXPECT_EQ (song().channels.size(), channels + 3);
    EXPECT_EQ (spansOn (song(), 4), (Spans { { 3 * bar, 3 * bar + 960 } }));
    EXPECT_EQ (spansOn (song(), 5), (Spans { { 3 * bar, 3 * bar + 240 } }));
    EXPECT_EQ (spansOn (song(), 6), (Spans { { 3 * bar, 3 * bar + 960 } }));

    // From the browser the same file reuses its channel; dropped again it gets a new one.
    ASSERT_TRUE (playlist->addAudioFileAtPlayhead (half));
    ASSERT_TRUE (playlist->addAudioFileAtPlayhead (half));
    EXPECT_EQ (song().channels.size(), channels + 3);
    EXPECT_FALSE (playlist->addAudioFileAtPlayhead (folder.getChildFile ("notes.txt")));
    playlist->filesDropped ({ half.getFullPathName() }, barX (6), rowY (8));
    EXPECT_EQ (song().channels.size(), channels + 4);

    // A pattern drag makes a pattern clip of the pattern's length (at least a beat) and switches to song mode.
    engine.edit ([] (Song& s) { s.patterns.emplace_back(); s.mode = 0; }, false);
    const juce::DragAndDropTarget::SourceDetails empty (juce::var ("kelv-pattern|2"), nullptr, { barX (1.5), rowY (9) });
    EXPECT_TRUE (playlist->isInterestedInDragSource (empty));
    playlist->itemDropped (empty);
    const auto length = juce::jmax ((std::int64_t) 960, song().patterns[2].lengthTicks (song().beatsPerBar));
    EXPECT_EQ (spansOn (song(), 9), (Spans { { bar + bar / 2, bar + bar / 2 + length } }));
    EXPECT_EQ (song().mode, 1);
    for (const char* text : { "kelv-pattern|", "kelv-pattern|x", "kelv-patterns|1", "kelv-pattern|99" })
    {
        const juce::DragAndDropTarget::SourceDetails bad (juce::var (text), nullptr, { barX (1.5), rowY (10) });
        playlist->itemDropped (bad);
    }
    EXPECT_TRUE (spansOn (song(), 10).empty());
    folder.deleteRecursively();
}
} // namespace kelv

#include "ui/browser/DragDescriptions.h"

namespace kelv
{
TEST (DragDescriptions, ReadsOnlyWellFormedTexts)
{
    EXPECT_EQ (isPatternDrag ("kelv-pattern|12"), 12);
    EXPECT_EQ (isPatternDrag ("kelv-pattern|-1"), -1);
    EXPECT_EQ (isPatternDrag ("kelv-pattern|99999999999"), -1);
    EXPECT_TRUE (isFileDrag ("kelv-arquivo"));
    EXPECT_FALSE (isFileDrag ("kelv-arquivos|/a"));
    EXPECT_EQ (fileFromDrag ("kelv-arquivo|/tmp/a|b.wav"), juce::File ("/tmp/a|b.wav"));
    EXPECT_EQ (fileFromDrag ("kelv-arquivo|relative.wav"), juce::File());

    // Random and truncated texts never throw and never give a negative index other than -1.
    juce::Random random (1234);
    const juce::String seeds[] = { "kelv-pattern|42", "kelv-arquivo|/tmp/x.wav" };
    for (int i = 0; i < 2000; ++i)
    {
        juce::String text = seeds[i % 2].substring (0, random.nextInt (seeds[i % 2].length() + 1));
        for (int k = random.nextInt (4); k > 0; --k)
            text += juce::String::charToString ((juce::juce_wchar) (random.nextInt (0x24f) + 1));
        EXPECT_GE (isPatternDrag (text), -1);
        if (! isFileDrag (text))
            EXPECT_EQ (fileFromDrag (text), juce::File());
    }
}
} // namespace kelv

namespace kelv
{
TEST_F (PlaylistFixture, ShiftDragCopiesAndVMakesThemUnique)
{
    const juce::ModifierKeys shiftLeft { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier };
    bool vHeld = false;
    playlist->uniqueCopyKeyDown = [&vHeld] { return vHeld; };

    // A plain copy shares its pattern; with V held the copy gets "Drums #2", and the whole drag is one step.
    gesture ({ barX (0.5), rowY (0) }, { barX (2.5), rowY (0) }, shiftLeft);
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.kind == Clip::patternClip && c.pattern == 0; }), 2);
    const int steps = engine.currentHistoryStep();
    vHeld = true;
    gesture ({ barX (0.5), rowY (0) }, { barX (4.5), rowY (0) }, shiftLeft);
    EXPECT_EQ (engine.currentHistoryStep(), steps + 1);
    ASSERT_EQ (song().patterns.size(), 3u);
    EXPECT_EQ (song().patterns[2].name, "Drums #2");
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.pattern == 2 && c.start == 4 * bar; }), 1);
}
} // namespace kelv
