// Resynthesis of edited notes: pitch, place, level and the parts that must stay untouched.
#include "FxTestSignals.h"

#include "engine/samples/SampleData.h"
#include "PitchMeasure.h"
#include "fx/pitch/PitchDetector.h"
#include "fx/pitch/PitchEditRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace kelv
{
namespace
{
using tonovofx::EditModel;
using tonovofx::renderPitchEdit;

/** A steady voiced tone like a voice: one pulse per period ringing through a formant at 700 Hz,
    mono or stereo (the right channel at half the level). */
SampleData voicedTone (double hz, double rate, double seconds, bool stereo = false)
{
    SampleData s;
    s.sampleRate = rate;
    const auto n = (size_t) (rate * seconds);
    s.left.resize (n);
    const double period = rate / hz, decay = std::exp (-1.0 / (0.0015 * rate));
    for (size_t i = 0; i < n; ++i)
    {
        const double t = std::fmod ((double) i, period);
        s.left[i] = (float) (0.5 * std::pow (decay, t) * std::sin (fxtest::twoPi * 700.0 * t / rate)
                             + 0.15 * std::sin (fxtest::twoPi * hz * (double) i / rate));
    }
    if (stereo)
    {
        s.right = s.left;
        for (auto& v : s.right)
            v *= 0.5f;
    }
    return s;
}

tonovofx::Note noteOver (std::int64_t start, std::int64_t end, double pitch)
{
    tonovofx::Note n;
    n.origStart = n.start = start;
    n.origEnd = n.end = end;
    n.pitch = pitch;
    n.transitionIn = n.transitionOut = n.baseTransitionIn = n.baseTransitionOut = 0.015 * 44100.0;
    return n;
}

EditModel modelOf (std::int64_t length, std::vector<tonovofx::Note> notes)
{
    EditModel m;
    m.length = length;
    m.notes = std::move (notes);
    m.refresh();
    return m;
}

} // namespace

TEST (PitchEditRendering, NothingToRenderGivesNoSample)
{
    const auto tone = voicedTone (220.0, 44100.0, 0.5);
    const auto len = (std::int64_t) tone.left.size();
    auto unedited = modelOf (len, { noteOver (0, len, 57.0) });
    auto warp = modelOf (len, { noteOver (0, len, 57.0) });
    warp.notes[0].pitchOffset = 3.0;
    warp.timeWarp = true;
    auto edited = modelOf (len, { noteOver (0, len, 57.0) });
    edited.notes[0].pitchOffset = 3.0;
    const SampleData empty;

    EXPECT_EQ (renderPitchEdit (tone, unedited), nullptr);
    EXPECT_EQ (renderPitchEdit (tone, warp), nullptr);
    EXPECT_EQ (renderPitchEdit (tone, modelOf (len, {})), nullptr);
    EXPECT_EQ (renderPitchEdit (empty, edited), nullptr);
    EXPECT_NE (renderPitchEdit (tone, edited), nullptr);
}

TEST (PitchEditRendering, PitchOffsetMovesTheMeasuredPitch)
{
    struct Case
    {
        double rate, offset;
    };
    for (const auto c : { Case { 44100.0, 12.0 }, Case { 48000.0, 7.0 }, Case { 96000.0, -5.0 }, Case { 44100.0, -12.0 }, Case { 48000.0, 2.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.offset << " semitones");
        const auto tone = voicedTone (220.0, c.rate, 1.0);
        const auto len = (std::int64_t) tone.left.size();
        auto model = modelOf (len, { noteOver (0, len, 57.0) });
        model.notes[0].pitchOffset = c.offset;
        model.refresh();
        const auto out = renderPitchEdit (tone, model);
        ASSERT_NE (out, nullptr);
        ASSERT_EQ (out->frames(), len);
        EXPECT_TRUE (out->right.empty());
        const double expected = 220.0 * std::pow (2.0, c.offset / 12.0);
        const double measured = fxtest::medianDetectedFrequency (out->left, c.rate, (size_t) len / 4, (size_t) len * 3 / 4);
        EXPECT_NEAR (measured / expected, 1.0, 0.01) << measured;
        // the level stays about that of the source
        EXPECT_NEAR (fxtest::db (fxtest::rms (out->left, (size_t) len / 4, (size_t) len * 3 / 4) / fxtest::rms (tone.left)), 0.0, 3.0);
    }
}

TEST (PitchEditRendering, UntouchedNotesStayBitIdenticalAndGapsAndMutedNotesAreSilent)
{
    const double rate = 48000.0;
    const auto tone = voicedTone (200.0, rate, 2.0, true);
    auto a = noteOver (0, 20000, 55.0);
    auto b = noteOver (30000, 60000, 55.0);
    b.pitchOffset = 2.0;
    auto c = noteOver (70000, 80000, 55.0);
    c.on = false;
    auto d = noteOver (80000, 96000, 55.0);
    const auto out = renderPitchEdit (tone, modelOf (96000, { a, b, c, d }));
    ASSERT_NE (out, nullptr);
    ASSERT_FALSE (out->right.empty());
    for (std::int64_t p = 0; p < 96000; ++p)
    {
        const bool dry = p < 20000 || p >= 80000;
        const bool silent = (p >= 20000 && p < 30000) || (p >= 60000 && p < 80000);
        if (dry)
        {
            ASSERT_EQ (out->left[(size_t) p], tone.left[(size_t) p]) << p;
            ASSERT_EQ (out->right[(size_t) p], tone.right[(size_t) p]) << p;
        }
        if (silent)
        {
            ASSERT_EQ (out->left[(size_t) p], 0.0f) << p;
        }
    }
    const double measured = fxtest::medianDetectedFrequency (out->left, rate, 35000, 55000);
    EXPECT_NEAR (measured / (200.0 * std::pow (2.0, 2.0 / 12.0)), 1.0, 0.01);
    // the right channel comes from its own (quieter) source channel
    EXPECT_NEAR (fxtest::db (fxtest::rms (out->right, 35000, 55000) / fxtest::rms (out->left, 35000, 55000)), -6.02, 0.5);
}

TEST (PitchEditRendering, MovedNoteIsResynthesisedFromItsOwnSourceAndOverlapKeepsTheEarlierNote)
{
    const double rate = 44100.0;
    const auto tone = voicedTone (250.0, rate, 1.0);
    auto first = noteOver (0, 20000, 59.0);
    auto moved = noteOver (20000, 40000, 59.0);
    moved.start = moved.origStart - 5000; // overlaps the first note by 5000 samples
    moved.end = moved.origEnd - 5000;
    const auto out = renderPitchEdit (tone, modelOf (44100, { first, moved }));
    ASSERT_NE (out, nullptr);
    // the overlap keeps the earlier, unedited note dry
    for (size_t p = 0; p < 20000; ++p)
        ASSERT_EQ (out->left[p], tone.left[p]) << p;
    // the moved note is heard from 20000 (where the first ends) at its own pitch, then silence
    EXPECT_NEAR (fxtest::medianDetectedFrequency (out->left, rate, 22000, 34000) / 250.0, 1.0, 0.01);
    EXPECT_EQ (fxtest::peak (std::vector<float> (out->left.begin() + 35000, out->left.end())), 0.0);

    // a note moved later is crossfaded from the dry copy at its start only
    auto later = noteOver (10000, 20000, 59.0);
    later.start += 1000;
    later.end += 1000;
    const auto out2 = renderPitchEdit (tone, modelOf (44100, { later }));
    ASSERT_NE (out2, nullptr);
    EXPECT_NEAR (out2->left[11000], tone.left[10000], 0.02);
    EXPECT_NEAR (fxtest::medianDetectedFrequency (out2->left, rate, 12000, 20000) / 250.0, 1.0, 0.01);
}

TEST (PitchEditRendering, VolumeAndFadesScaleTheLevel)
{
    const double rate = 48000.0;
    const auto tone = voicedTone (180.0, rate, 1.0);
    auto n = noteOver (0, 48000, 54.0);
    n.volume = 0.5;
    auto out = renderPitchEdit (tone, modelOf (48000, { n }));
    ASSERT_NE (out, nullptr);
    EXPECT_NEAR (fxtest::db (fxtest::rms (out->left, 12000, 36000) / fxtest::rms (tone.left, 12000, 36000)), -6.02, 0.5);

    n.volume = 1.0;
    n.fadeInLength = 24000.0;
    n.fadeInGain = 0.0;
    out = renderPitchEdit (tone, modelOf (48000, { n }));
    ASSERT_NE (out, nullptr);
    const double early = fxtest::rms (out->left, 2000, 4000), late = fxtest::rms (out->left, 30000, 40000);
    EXPECT_LT (early, 0.2 * late);
}

TEST (PitchEditRendering, LimitsOfShiftAndFormantGiveTheSameResultAsTheLimit)
{
    const auto tone = voicedTone (300.0, 44100.0, 0.5);
    const auto len = (std::int64_t) tone.left.size();
    const auto renderWith = [&] (double offset, double formant)
    {
        auto n = noteOver (0, len, 62.0);
        n.pitchOffset = offset;
        n.formant = formant;
        return renderPitchEdit (tone, modelOf (len, { n }));
    };
    EXPECT_EQ (renderWith (-40.0, 1.0)->left, renderWith (-36.0, 1.0)->left);
    EXPECT_EQ (renderWith (0.0, 10.0)->left, renderWith (0.0, 4.0)->left);
    EXPECT_NE (renderWith (0.0, 2.0)->left, renderWith (0.0, 4.0)->left);
}

TEST (PitchEditRendering, GlideIntoAnEditedNeighbourTouchesOnlyHalfTheTransition)
{
    const double rate = 44100.0;
    const auto tone = voicedTone (220.0, rate, 1.0);
    auto plain = noteOver (0, 22050, 57.0);
    auto raised = noteOver (22050, 44100, 57.0);
    raised.pitchOffset = 2.0;
    const auto out = renderPitchEdit (tone, modelOf (44100, { plain, raised }));
    ASSERT_NE (out, nullptr);
    const auto processedFrom = (size_t) std::floor (22050.0 - 0.5 * plain.transitionOut);
    for (size_t p = 0; p < processedFrom; ++p)
        ASSERT_EQ (out->left[p], tone.left[p]) << p;
    bool changed = false;
    for (size_t p = processedFrom; p < 22050; ++p)
        changed = changed || out->left[p] != tone.left[p];
    EXPECT_TRUE (changed);
}

TEST (PitchEditRendering, VibratoMovesThePitchAndBadGainsWriteZeros)
{
    const double rate = 48000.0;
    const auto tone = voicedTone (220.0, rate, 1.0);
    auto n = noteOver (0, 48000, 57.0);
    n.vibratoPeriod = 0.2;
    n.vibratoStart = n.vibratoEnd = 1.0;
    auto out = renderPitchEdit (tone, modelOf (48000, { n }));
    ASSERT_NE (out, nullptr);
    const auto track = pitch::detectPitchTrack (out->left.data() + 4800, 38400, rate, 240, 50.0, 2000.0, 0.15f);
    double lo = 1e9, hi = 0.0;
    for (const auto& f : track)
        if (f.frequency > 0.0)
        {
            lo = std::min (lo, f.frequency);
            hi = std::max (hi, f.frequency);
        }
    EXPECT_GT (12.0 * std::log2 (hi / lo), 1.0); // a swing of about two semitones from crest to trough

    n = noteOver (0, 48000, 57.0);
    n.volume = std::numeric_limits<double>::infinity();
    out = renderPitchEdit (tone, modelOf (48000, { n }));
    ASSERT_NE (out, nullptr);
    for (const float v : out->left)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (PitchEditRendering, OutputCoversTheLatestNoteEnd)
{
    const auto tone = voicedTone (220.0, 0.0 + 44100.0, 0.25);
    auto n = noteOver (0, 11025, 57.0);
    n.start = 20000;
    n.end = 31025;
    const auto out = renderPitchEdit (tone, modelOf (11025, { n }));
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->frames(), 31025);
    EXPECT_EQ (out->loopStart, -1);
    EXPECT_GT (fxtest::rms (out->left, 22000, 29000), 0.1);
}
} // namespace kelv

namespace kelv
{
TEST (PitchEditRendering, HostileModelsFromStateBytesRenderNothing)
{
    const auto tone = voicedTone (220.0, 44100.0, 0.25);
    const auto len = (std::int64_t) tone.left.size();
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        void (*change) (tonovofx::Note&, double, double);
    };
    const Case cases[] = {
        { "far end", [] (tonovofx::Note& n, double, double) { n.end = (std::int64_t) 1 << 50; } },
        { "far start", [] (tonovofx::Note& n, double, double) { n.start = -((std::int64_t) 1 << 50); } },
        { "infinite offset", [] (tonovofx::Note& n, double i, double) { n.pitchOffset = i; } },
        { "NaN formant", [] (tonovofx::Note& n, double, double q) { n.formant = q; } },
        { "NaN stretch", [] (tonovofx::Note& n, double, double q) { n.stretch = q; } },
        { "infinite vibrato", [] (tonovofx::Note& n, double i, double) { n.vibratoPeriod = i; } },
    };
    for (const auto& c : cases)
    {
        auto n = noteOver (0, len, 57.0);
        c.change (n, inf, nan);
        EXPECT_EQ (renderPitchEdit (tone, modelOf (len, { n })), nullptr) << c.what;
    }
    // huge but finite stretch and offsets stay bounded and finite
    auto n = noteOver (0, len, 57.0);
    n.stretch = 1000.0;
    n.pitchOffset = 1.0e9;
    const auto out = renderPitchEdit (tone, modelOf (len, { n }));
    ASSERT_NE (out, nullptr);
    for (const float v : out->left)
        ASSERT_TRUE (std::isfinite (v));
}
} // namespace kelv
