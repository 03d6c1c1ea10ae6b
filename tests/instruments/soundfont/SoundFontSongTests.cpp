// A SoundFont channel in a whole song, rendered offline by the engine as an export renders it.
#include "instruments/soundfont/SoundFontParams.h"
#include "model/Song.h"
#include "tests/support/ZeroCrossings.h"
#include "tests/support/SoundingSong.h"
#include "FontBuilder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace kelv
{
namespace
{
float peakBetween (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

TEST (SoundFontSong, OfflineRenderWaitsForTheFontAndPlaysTheNotes)
{
    sftest::ScratchFolder folder ("sf-song");
    const auto path = (folder.root / "Sine.sf2").string(); // a file no one has loaded yet
    {
        const auto bytes = sftest::buildFont (sftest::sineFont ({ sftest::amount (38, sftest::timecents (0.05)) }));
        std::ofstream (path, std::ios::binary).write ((const char*) bytes.data(), (std::streamsize) bytes.size());
    }
    Song song;
    song.bpm = 120.0;
    song.mixer = makeMixerInserts (4);
    auto channel = sf::makeChannel (path, 0, 0);
    channel.modelParams[4] = 0.0f; // no built-in reverb tail to measure around
    channel.modelParams[8] = 0.0f;
    song.channels.push_back (channel);
    Pattern pattern;
    pattern.notes.push_back (test::note (0, 960, 0, 69, 1.0f));     // one beat of A4
    pattern.notes.push_back (test::note (1920, 960, 0, 81, 1.0f));  // a beat of A5 after a rest
    song.patterns = { pattern };
    song.playlist = { test::patternClip (0, 0, 0, 3840) };
    song.mode = 1;

    const double rate = 48000.0;
    const auto stereo = test::render (song, 2.0, rate);
    std::vector<float> left;
    for (size_t i = 0; i < stereo.size(); i += 2)
        left.push_back (stereo[i]);
    ASSERT_GE (left.size(), (size_t) (1.9 * rate));
    // Sound from the first block on, at the key's pitch; silence after the release; then A5.
    EXPECT_GT (peakBetween (left, 0, 480), 0.01);
    EXPECT_NEAR (test::zeroCrossingHz (left, rate, (size_t) (0.05 * rate), (size_t) (0.45 * rate)), 440.0, 1.5);
    EXPECT_LT (peakBetween (left, (size_t) (0.65 * rate), (size_t) (0.95 * rate)), 1e-4);
    EXPECT_NEAR (test::zeroCrossingHz (left, rate, (size_t) (1.05 * rate), (size_t) (1.45 * rate)), 880.0, 3.0);
}
} // namespace
} // namespace kelv
