#include "PlaylistFixture.h"

#include "../widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace playlisttest;

namespace
{
/** Answers the modal alert window on top with a result, after a change to it; true when there was one. */
bool answerModal (int result, std::function<void (juce::AlertWindow&)> change = {})
{
    auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    if (window == nullptr)
        return false;
    if (change)
        change (*window);
    window->exitModalState (result);
    // The modal callback runs from the message queue.
    test::pumpMessages();
    return true;
}

/** Runs in the screen test pass, under a virtual display. */
struct ScreenPlaylist : public PlaylistFixture
{
};
} // namespace

TEST_F (ScreenPlaylist, SignatureAndCloneDialogs)
{
    KELV_NEEDS_DISPLAY();
    // A 3/4 change over the time selection restores 4/4 at its end (here not the song's end).
    engine.edit ([] (Song& s) { s.loopStart = bar; s.loopEnd = bar + 1920; }, false);
    playlist->addSignatureChangeByKey();
    ASSERT_TRUE (answerModal (1, [] (juce::AlertWindow& w) {
        EXPECT_EQ (w.getComboBoxComponent ("numerator")->getText(), "4");
        w.getComboBoxComponent ("numerator")->setText ("3", juce::dontSendNotification);
    }));
    std::vector<std::pair<std::int64_t, int>> signatures;
    for (const auto& m : song().markers())
        if (m.isSignature())
            signatures.emplace_back (m.tick, m.numerator);
    EXPECT_EQ (signatures, (std::vector<std::pair<std::int64_t, int>> { { bar, 3 }, { bar + 1920, 4 } }));

    // Cancel leaves the song; OK clones the clicked track below itself with its clips.
    playlist->cloneTracksWithDialog ({ 1 });
    ASSERT_TRUE (answerModal (0));
    EXPECT_EQ (song().playlist.size(), 3u);
    playlist->cloneTracksWithDialog ({ 1 });
    ASSERT_TRUE (answerModal (1));
    EXPECT_EQ (std::count_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.pattern == 1; }), 2);

    // Empty tracks have nothing to clone: an information box and no change.
    playlist->cloneTracksWithDialog ({ 12 });
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Nothing to clone");
    ASSERT_TRUE (answerModal (0));
}
} // namespace kelv

namespace kelv
{
TEST_F (ScreenPlaylist, MovedAudioClipsOnSharedChannelsAreAskedAbout)
{
    KELV_NEEDS_DISPLAY();
    // Tracks 3 and 4 are audio tracks; the take plays on track 3 and a second clip of it moves to track 4.
    engine.edit (
        [] (Song& s) {
            s.mixer.resize (8);
            s.channels[0].mixer = 0;
            ASSERT_TRUE (s.makeAudioTrack (3));
            ASSERT_TRUE (s.makeAudioTrack (4));
            s.playlist = { audioClip (0, 3, 0, bar), audioClip (0, 5, 2 * bar, bar) };
            s.routeTrackAudioClips ({ 0 }, false);
        },
        false);
    const auto channels = song().channels.size();
    gesture ({ barX (2.5), rowY (5) }, { barX (2.5), rowY (4) }, left);
    ASSERT_TRUE (answerModal (1));
    ASSERT_EQ (song().channels.size(), channels + 1);
    const auto moved = std::find_if (song().playlist.begin(), song().playlist.end(), [] (const Clip& c) { return c.track == 4; });
    ASSERT_NE (moved, song().playlist.end());
    EXPECT_EQ (moved->channel, (int) channels);
    EXPECT_EQ (song().channels.back().mixer, song().audioTrackInsert (4));
    EXPECT_NE (song().channels[0].mixer, song().audioTrackInsert (4));
}
} // namespace kelv
