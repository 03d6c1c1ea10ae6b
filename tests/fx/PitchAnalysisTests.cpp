// The pitch-edit model's operations and the analysis of recordings into notes.
#include "FxTestSignals.h"

#include "engine/samples/SampleData.h"
#include "fx/pitch/PitchAnalysis.h"
#include "model/Song.h"

#include <gtest/gtest.h>

namespace kelv
{
using namespace tonovofx;

namespace
{
tonovofx::Note plainNote (std::int64_t start, std::int64_t end, double pitch)
{
    tonovofx::Note n;
    n.origStart = n.start = start;
    n.origEnd = n.end = end;
    n.pitch = pitch;
    return n;
}

struct SungNote
{
    double key, start, length; // seconds
};

/** A sung-like melody: harmonics shaped by two formants, vibrato of 5.5 Hz and 20 cents. */
SampleData sing (const std::vector<SungNote>& melody, double rate, double seconds)
{
    SampleData sample;
    sample.sampleRate = rate;
    sample.left.assign ((size_t) (rate * seconds), 0.0f);
    for (const auto& note : melody)
    {
        double phase = 0.0;
        const auto first = (size_t) (note.start * rate), count = (size_t) (note.length * rate);
        for (size_t i = 0; i < count && first + i < sample.left.size(); ++i)
        {
            const double t = (double) i / rate;
            const double cents = 20.0 * std::sin (fxtest::twoPi * 5.5 * t);
            const double f0 = 440.0 * std::pow (2.0, (note.key - 69.0) / 12.0 + cents / 1200.0);
            phase += fxtest::twoPi * f0 / rate;
            double v = 0.0;
            for (int h = 1; h <= 8; ++h)
            {
                const double hz = h * f0;
                const double formants = std::exp (-std::pow ((hz - 700.0) / 300.0, 2.0)) + 0.5 * std::exp (-std::pow ((hz - 1200.0) / 400.0, 2.0));
                v += (0.15 + formants) / h * std::sin (h * phase);
            }
            const double envelope = std::min ({ 1.0, t / 0.002, (note.length - t) / 0.005 });
            sample.left[first + i] += (float) (0.3 * envelope * v);
        }
    }
    return sample;
}
} // namespace

TEST (PitchEditModel, SplitGlueCentreAndScale)
{
    EditModel model;
    model.notes = { plainNote (0, 1000, 60.3) };
    model.notes[0].stretch = 2.0;
    model.notes[0].origEnd = 2000;
    EXPECT_FALSE (model.splitNote (0, 0));
    EXPECT_FALSE (model.splitNote (0, 1000));
    model.notes[0].rampIn = 0.5;
    model.notes[0].rampOut = 0.25;
    ASSERT_TRUE (model.splitNote (0, 10));
    ASSERT_EQ (model.noteCount, 2);
    EXPECT_EQ (model.notes[0].origEnd, 20); // stretched: twice the output distance in the source
    EXPECT_EQ (model.notes[0].rampOut, 0.0);
    EXPECT_EQ (model.notes[1].rampIn, 0.0);
    EXPECT_EQ (model.notes[1].rampOut, 0.25);
    ASSERT_TRUE (model.glueNote (1));
    EXPECT_EQ (model.noteCount, 1);
    EXPECT_EQ (model.notes[0].origEnd, 2000);

    EditModel gap;
    gap.notes = { plainNote (0, 100, 60.0), plainNote (100, 200, 62.0) };
    gap.notes[1].origStart = 120;
    EXPECT_FALSE (gap.glueNote (1)); // outputs touch, sources do not

    EditModel one;
    one.notes = { plainNote (0, 1, 60.0) };
    one.notes[0].end = 10;
    EXPECT_FALSE (one.splitNote (0, 5)); // no source sample strictly inside

    EditModel centre;
    centre.notes = { plainNote (0, 100, 60.3) };
    centre.notes[0].pitchOffset = 1.9;
    centre.setCenter (1.0, {});
    EXPECT_NEAR (centre.notes[0].pitchOffset, 1.7, 1e-9);
    EXPECT_TRUE (centre.edited);
    centre.setCenter (0.0, { 0, 7, -1 });
    EXPECT_NEAR (centre.notes[0].pitchOffset, 2.0, 1e-9);

    EXPECT_EQ (nearestScalePitch (61.0, 0, 0xab5), 60.0);
    EXPECT_EQ (nearestScalePitch (61.5, 0, 0xfff), 61.0);
    EXPECT_EQ (nearestScalePitch (61.4, 0, 0), 61.0);

    EditModel score;
    score.notes = { plainNote (0, 48000, 60.0), plainNote (48000, 96000, 0.0), plainNote (96000, 144000, 64.0), plainNote (144000, 192000, 67.0) };
    score.notes[2].on = false;
    score.notes[3].volume = 2.0;
    const auto events = score.scoreEvents (48000.0);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[1].key, 67);
    EXPECT_EQ (events[1].velocity, 1.0f);
    EXPECT_EQ (events[1].start, 3.0);
    EXPECT_EQ (snapToGrid (8999, 48000.0, 120.0, 4), 6000);
    EXPECT_EQ (snapToGrid (9000, 48000.0, 120.0, 4), 12000);
    EXPECT_EQ (snapToGrid (9000, 48000.0, 0.0, 4), 9000);
}

TEST (PitchAnalysis, SungMelodyGivesItsNotes)
{
    // Whole vibrato cycles per note, so the note's median is its centre pitch.
    const double cycle = 1.0 / 5.5;
    const std::vector<SungNote> melody = { { 60, 0.10, 3 * cycle }, { 64, 0.75, 2 * cycle }, { 67, 1.20, 2 * cycle }, { 72, 1.65, 2 * cycle }, { 57, 2.10, 3 * cycle } };
    for (const double rate : { 44100.0, 48000.0 })
    {
        const auto sample = sing (melody, rate, 2.8);
        const auto model = analyse (sample);
        ASSERT_EQ (model.notes.size(), melody.size()) << rate;
        for (size_t i = 0; i < melody.size(); ++i)
        {
            // The analysis window reaches down to 60 Hz (34 ms long): a sharp onset is found once most
            // of the window holds the note.
            EXPECT_NEAR ((double) model.notes[i].origStart / rate, melody[i].start + 0.008, 0.009) << i << " at " << rate;
            EXPECT_NEAR (model.notes[i].pitch, melody[i].key, 0.05) << i << " at " << rate;
        }
        EXPECT_FALSE (model.edited);
        EXPECT_EQ (model.noteCount, (int) melody.size());
    }
}

TEST (PitchAnalysis, LegatoChangesCutNotesAndShortOnesAreDropped)
{
    // Three notes sung without a break, then a 30 ms blip that is too short to be a note.
    const double cycle = 1.0 / 5.5;
    const std::vector<SungNote> legato = { { 62, 0.1, 2 * cycle }, { 65, 0.1 + 2 * cycle, 2 * cycle }, { 69, 0.1 + 4 * cycle, 2 * cycle }, { 74, 1.4, 0.03 } };
    const auto sample = sing (legato, 44100.0, 1.6);
    const auto model = analyse (sample);
    ASSERT_EQ (model.notes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR ((double) model.notes[i].origStart / 44100.0, legato[i].start + 0.008, 0.012) << i;
        EXPECT_NEAR (model.notes[i].pitch, legato[i].key, 0.05) << i;
        if (i > 0)
            EXPECT_GE (model.notes[i].origStart, model.notes[i - 1].origEnd);
    }

    SampleData empty;
    EXPECT_TRUE (analyse (empty).notes.empty());
    SampleData silent;
    silent.sampleRate = 0.0; // analysed as 44100
    silent.left.assign (44100, 0.0f);
    EXPECT_TRUE (analyse (silent).notes.empty());
}

TEST (PitchAnalysis, DetectedNotesCarryTheirTuningIntoAPattern)
{
    // Every note 0.3 semitone sharp: the offset is found and the keys are the whole semitones.
    const double cycle = 1.0 / 5.5;
    const std::vector<SungNote> sharp = { { 60.3, 0.1, 2 * cycle }, { 64.3, 0.6, 2 * cycle }, { 67.3, 1.1, 2 * cycle } };
    const auto sample = sing (sharp, 48000.0, 1.6);
    double tuning = 0.0;
    const auto notes = detectNotes (sample, &tuning);
    EXPECT_NEAR (tuning, 0.3, 0.05);
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (notes[0].key, 60);
    EXPECT_EQ (notes[2].key, 67);
    for (const auto& n : notes)
        EXPECT_TRUE (n.velocity >= 0.5f && n.velocity <= 1.0f);

    Song song;
    song.patterns.clear();
    song.bpm = 120.0;
    auto withTiny = notes;
    withTiny.push_back ({ 60000, 60600, 70, 0.8f }); // 24 ticks: dropped
    EXPECT_EQ (addDetectedNotes (song, 2, withTiny, 48000.0), 3);
    ASSERT_EQ (song.patterns.size(), 1u);
    const auto& added = song.patterns[0].notes;
    ASSERT_EQ (added.size(), 3u);
    EXPECT_EQ (added[0].position, std::llround ((double) notes[0].start * 120.0 / 60.0 * 960.0 / 48000.0));
    EXPECT_EQ (added[1].key, 64);
    EXPECT_EQ (addDetectedNotes (song, 2, { notes[0] }, 48000.0), 1); // replaces the channel's notes
    EXPECT_EQ (song.patterns[0].notes.size(), 1u);
    EXPECT_EQ (addDetectedNotes (song, -1, notes, 48000.0), 0);
}
} // namespace kelv
