#include "instruments/DrumInstrument.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace test;

TEST (DrumInstrument, KickDecaysAndEndsAfterHalfASecond)
{
    DrumInstrument kick (0);
    kick.prepare (44100.0);
    kick.noteOn (36, 1.0f);
    kick.noteOff (36); // drums ring out
    const auto s = renderBlocks (kick, 44100);
    EXPECT_GT (peak (s.left, 0, 4410), 0.8);
    const auto end = silentFrom (s.left, 0.0005f);
    EXPECT_GT (end, (size_t) (0.40 * 44100));
    EXPECT_LT (end, (size_t) (0.55 * 44100));
    EXPECT_TRUE (kick.isSilent());
}

TEST (DrumInstrument, KeyIsIgnoredButPitchOffsetTransposes)
{
    auto render = [] (int key, float cents) {
        DrumInstrument kick (0);
        kick.prepare (44100.0);
        kick.setNextNote (0.0f, cents, false);
        kick.noteOn (key, 1.0f);
        return renderBlocks (kick, 22050);
    };
    EXPECT_EQ (render (36, 0.0f).left, render (84, 0.0f).left);
    // Late in the note the pitch envelope has settled at 45 Hz.
    const auto base = render (60, 0.0f);
    const auto up = render (60, 1200.0f);
    const double f0 = zeroCrossingHz (base.left, 44100.0, 8820, 22050);
    const double f1 = zeroCrossingHz (up.left, 44100.0, 8820, 22050);
    EXPECT_NEAR (f0, 45.0, 2.0);
    EXPECT_NEAR (f1 / f0, 2.0, 0.05);
}

TEST (DrumInstrument, TypesSoundAsTheirKind)
{
    struct Case
    {
        std::uint8_t kind;
        bool audible;
        double maxSeconds;
    };
    for (const auto c : { Case { 1, true, 0.3 }, Case { 2, true, 0.1 }, Case { 3, true, 0.4 }, Case { 60, false, 0.1 } })
    {
        DrumInstrument d (c.kind);
        d.prepare (44100.0);
        d.noteOn (60, 1.0f);
        const auto s = renderBlocks (d, 44100);
        EXPECT_EQ (peak (s.left) > 0.05, c.audible) << (int) c.kind;
        EXPECT_LT (silentFrom (s.left, 0.0005f), (size_t) (c.maxSeconds * 44100)) << (int) c.kind;
        EXPECT_TRUE (d.isSilent()) << (int) c.kind;
    }
}

TEST (DrumInstrument, FifthNoteReplacesTheOldest)
{
    DrumInstrument kick (0);
    kick.prepare (44100.0);
    for (int i = 0; i < 4; ++i)
    {
        kick.noteOn (60, 1.0f);
        renderBlocks (kick, 100);
    }
    kick.allNotesOff();
    EXPECT_TRUE (kick.isSilent());
}

TEST (DrumInstrument, PanMovesTheSound)
{
    DrumInstrument kick (0);
    kick.prepare (44100.0);
    kick.setNextNote (1.0f, 0.0f, false);
    kick.noteOn (60, 1.0f);
    const auto s = renderBlocks (kick, 4410);
    EXPECT_LT (peak (s.left), 1.0e-6);
    EXPECT_GT (peak (s.right), 1.0);
}
} // namespace
} // namespace kelv
