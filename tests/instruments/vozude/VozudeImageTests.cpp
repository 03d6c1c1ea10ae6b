// The Vozude part image: its reader against damaged and edge-case objects, the row reader's
// interpolation and wrapping, the playhead, the pitch and amplitude stages, and a real render
// whose timbre follows the image column by column.
#include "instruments/InstrumentKind.h"
#include "instruments/vozude/VozudeImage.h"
#include "instruments/vozude/VozudeInstrument.h"
#include "instruments/vozude/VozudeState.h"
#include "model/ChannelDef.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"
#include "VozudeImageFixture.h"
#include "VozudeSoundFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv::vozude
{
namespace
{
using test::VozudeImageBytes;

VozudeStatePart imagePart (const std::vector<std::uint8_t>& remainder, std::initializer_list<std::pair<int, std::int32_t>> params = {})
{
    VozudeStatePart part;
    part.head.assign ((size_t) vozudePartHeadBytes, 0);
    for (auto [index, value] : params)
        std::memcpy (part.head.data() + 4 * index, &value, 4);
    part.remainder = remainder;
    part.remainderLength = remainder.size();
    part.present = true;
    return part;
}

/** W columns of R rows where column q lights row rowOf(q) at full brightness. */
VozudeImageBytes litImage (std::uint32_t W, std::uint32_t R, int (*rowOf) (std::uint32_t))
{
    VozudeImageBytes image;
    image.columns = W;
    image.rows = R;
    image.brightness.assign ((size_t) W * R, 0.0f);
    for (std::uint32_t q = 0; q < W; ++q)
        image.brightness[(size_t) q * R + (size_t) rowOf (q)] = 255.0f;
    return image;
}

std::shared_ptr<const Image> readImage (const VozudeImageBytes& bytes, std::initializer_list<std::pair<int, std::int32_t>> params = {})
{
    return readVozudeImage (imagePart (bytes.bytes(), params), 44100.0, 88);
}
} // namespace

TEST (VozudeImage, DamagedOrUnplayedObjectsGiveNoImage)
{
    const auto good = litImage (4, 2, [] (std::uint32_t) { return 0; });
    ASSERT_NE (readImage (good), nullptr);
    auto bytes = good.bytes();

    auto version1 = good;
    version1.version = 1;
    auto resynthesis = good;
    resynthesis.resynthesis = 2;
    auto tooManyRows = good;
    tooManyRows.columns = 3;
    tooManyRows.rows = 5000;
    auto noPlanes = good;
    noPlanes.brightness.clear();
    auto gainTable = good;
    gainTable.columnGainMarker = 1.0f;
    auto negativeColumns = good;
    negativeColumns.columns = 0x80000000u;
    for (const auto* bad : { &version1, &resynthesis, &tooManyRows, &noPlanes, &gainTable, &negativeColumns })
        EXPECT_EQ (readImage (*bad), nullptr);
    auto oneShort = bytes;
    oneShort.resize (48 + 4 + 4 * 8 - 1);
    EXPECT_EQ (readVozudeImage (imagePart (oneShort), 44100.0, 88), nullptr);
    auto fortyBytes = bytes;
    fortyBytes.resize (40);
    EXPECT_EQ (readVozudeImage (imagePart (fortyBytes), 44100.0, 88), nullptr);
    auto claimsShort = imagePart (bytes);
    claimsShort.remainderLength = 47;
    EXPECT_EQ (readVozudeImage (claimsShort, 44100.0, 88), nullptr);
}

TEST (VozudeImage, RangeGainAndSettings)
{
    // Ping-pong over the first half of an even image covers the whole image and wraps.
    auto pingPong = litImage (8, 1, [] (std::uint32_t) { return 0; });
    pingPong.loopMode = 2;
    pingPong.start = 0.0;
    pingPong.end = 4.0;
    const auto image = readImage (pingPong, { { 89, 1000 }, { 84, 10000 } });
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->loopLength, 8.0);
    EXPECT_EQ (image->pingPongEnd, 4.0);
    EXPECT_EQ (image->table.wrapMode, 2);
    EXPECT_EQ (image->table.rowLength, 8);
    // One row at full brightness: amplitude 1, energy 1, no correction.
    EXPECT_FLOAT_EQ (image->gainNorm, 1.0f);
    EXPECT_FLOAT_EQ (image->mix, 1.0f);
    EXPECT_NEAR (image->columnSpeed, 88.0 / 4410.0, 1e-12);

    auto loop = litImage (10, 3, [] (std::uint32_t q) { return (int) (q % 3); });
    loop.loopMode = 1;
    loop.start = 2.4;
    loop.end = 7.6;
    const auto looped = readImage (loop);
    ASSERT_NE (looped, nullptr);
    EXPECT_EQ (looped->loopStart, 2.0);
    EXPECT_EQ (looped->end, 8.0);
    EXPECT_EQ (looped->table.wrapMode, 1);
    EXPECT_EQ (looped->table.loopEnd, 8);
    EXPECT_EQ (looped->table.loopLength, 6);
}

TEST (VozudeImage, RowReaderInterpolatesAndWraps)
{
    VozudeImageTable table { 4, 8, 0, 4, 4 };
    std::vector<float> data (32);
    for (int q = 0; q < 4; ++q)
        for (int r = 0; r < 8; ++r)
            data[(size_t) (q * 8 + r)] = (float) (10 * q + r);
    float out[8];
    readImageRow (table, data, 1.25, 3, 8, out);
    EXPECT_FLOAT_EQ (out[2], 12.0f + 2.5f); // a quarter of the way to the next column
    readImageRow (table, data, 2.0, 4, 8, out);
    EXPECT_FLOAT_EQ (out[5], 25.0f); // the cubic passes through the rows
    readImageRow (table, data, 1.9, 0, 8, out);
    EXPECT_FLOAT_EQ (out[0], 10.0f);
    readImageRow (table, data, 1.5, 2, 8, out);
    EXPECT_FLOAT_EQ (out[0], 15.0f); // the eased steps meet halfway
    // Clamping, looping and wrapping both ways.
    readImageRow (table, data, 9.0, 0, 8, out);
    EXPECT_FLOAT_EQ (out[0], 30.0f);
    table.wrapMode = 1;
    table.loopEnd = 4;
    table.loopLength = 2;
    readImageRow (table, data, 9.0, 0, 8, out); // 9 -> 7 -> 5 -> 3
    EXPECT_FLOAT_EQ (out[0], 30.0f);
    readImageRow (table, data, 6.0, 0, 8, out); // 6 -> 4 -> 2
    EXPECT_FLOAT_EQ (out[0], 20.0f);
    readImageRow (table, data, -3.0, 0, 8, out);
    EXPECT_FLOAT_EQ (out[0], 0.0f);
    table.wrapMode = 2;
    readImageRow (table, data, -3.0, 0, 8, out); // -3 + 2 + 2
    EXPECT_FLOAT_EQ (out[0], 10.0f);
    readImageRow (table, data, std::nan (""), 3, 8, out);
    EXPECT_FLOAT_EQ (out[7], 7.0f);
}

TEST (VozudeImage, AmplitudeStageClampsMixesAndSkipsAZeroFormantShift)
{
    Image image;
    image.table = { 1, 16, 0, 1, 1 };
    image.amplitude = { -5.0f, 2.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    image.hasAmplitude = true;
    image.amplitudeScale = 0.5f;
    std::array<float, 520> dry {};
    dry.fill (2.0f);
    std::array<float, 3 * 521> scratch {};
    VozudeImageBlock block;
    block.slotsInUse = 24;
    VozudeImagePlayhead head;
    for (const float curve : { 0.0f, 1.0f })
    {
        image.amplitudeCurve = curve;
        std::array<float, 520> spectrum {};
        applyImageAmplitude (image, head, block, dry.data(), spectrum.data(), scratch.data());
        EXPECT_EQ (spectrum[4], 0.0f) << curve; // below 0 becomes 0
        EXPECT_FLOAT_EQ (spectrum[5], curve == 0.0f ? 2.0f : 2.0f * std::expm1 (1.0f));
        EXPECT_EQ (spectrum[0], 0.0f);
        EXPECT_EQ (spectrum[20], 0.0f); // above the image rows
    }
    // Half the image mixed with the dry timbre.
    image.amplitudeCurve = 0.0f;
    image.mix = 0.5f;
    std::array<float, 520> mixed {};
    applyImageAmplitude (image, head, block, dry.data(), mixed.data(), scratch.data());
    EXPECT_FLOAT_EQ (mixed[5], 2.0f);
    EXPECT_FLOAT_EQ (mixed[6], (4.0f + 2.0f) / 2.0f);
    // A formant amount with no shift and no map leaves the spectrum as it was.
    image.formantAmount = 1.0f;
    std::array<float, 520> unshifted {};
    applyImageAmplitude (image, head, block, dry.data(), unshifted.data(), scratch.data());
    EXPECT_EQ (unshifted, mixed);
    // Shifting by an octave moves the envelope: a partial below the bright rows is lit from above.
    block.formantShiftCents = -1200.0f;
    image.amplitude[8] = 8.0f;
    std::array<float, 520> shifted {};
    applyImageAmplitude (image, head, block, dry.data(), shifted.data(), scratch.data());
    image.formantAmount = 0.0f;
    std::array<float, 520> plain {};
    applyImageAmplitude (image, head, block, dry.data(), plain.data(), scratch.data());
    EXPECT_NE (shifted, plain);
    for (float v : shifted)
        EXPECT_TRUE (std::isfinite (v));
}

namespace
{
/** One column of pitch rows 1 and 0.5 (then 0) over sixteen slots at a fundamental of 0.01. */
struct PitchRowsCase
{
    Image image;
    VozudeImageBlock block;
    std::array<float, 1040> scratch {};
    std::array<double, 520> freq {};

    PitchRowsCase()
    {
        image.table = { 1, 8, 0, 1, 1 };
        image.pitch = { 1.0f, 0.5f, 0, 0, 0, 0, 0, 0 };
        image.hasPitch = true;
        image.partialPitchAmount = 1.0f;
        block.slotsInUse = 16;
        block.f0n = 0.01;
        for (int i = 4; i < 16; ++i)
            freq[(size_t) i] = 0.01 * (i - 3);
    }
};
} // namespace

TEST (VozudeImage, PitchStageMovesPartialsByTheirRows)
{
    for (int mode : { 0, 1, 2 })
    {
        PitchRowsCase c;
        auto& [image, block, scratch, freq] = c;
        image.pitchMode = mode;
        applyImagePitch (image, {}, block, freq.data(), scratch.data());
        switch (mode)
        {
            case 0: EXPECT_NEAR (freq[4], 0.01 * std::exp (1.0), 1e-9); break;
            case 1: EXPECT_NEAR (freq[5], 0.02 + 0.01 * 0.5, 1e-9); break;
            default: EXPECT_NEAR (freq[5], 0.02 + 0.01 * 1.5, 1e-9); break;
        }
        // A row at 0 leaves its partial, except in mode 2, where the values count from -1.
        EXPECT_NEAR (freq[6], mode == 2 ? 0.04 : 0.03, 1e-12) << mode;
    }
}

TEST (VozudeImage, ThirdPitchModeSpreadsTheDetuneOverThePartials)
{
    // An octave of detune: partial r moves by (value + 1)^2 octaves, rows past the image by one.
    PitchRowsCase c;
    auto& [image, block, scratch, freq] = c;
    image.pitchMode = 3;
    block.detuneCents = 1200.0;
    applyImagePitch (image, {}, block, freq.data(), scratch.data());
    EXPECT_NEAR (freq[4], 0.01 * 16.0, 1e-9);
    EXPECT_NEAR (freq[5], 0.02 * std::pow (2.0, 2.25), 1e-9);
    EXPECT_NEAR (freq[6], 0.03 * 2.0, 1e-9);
    EXPECT_NEAR (freq[15], 0.12 * 2.0, 1e-9);
    // Without detune nothing moves.
    block.detuneCents = 0.0;
    auto still = freq;
    applyImagePitch (image, {}, block, still.data(), scratch.data());
    EXPECT_EQ (still, freq);
}

TEST (VozudeImage, OneShotPlayheadReachesTheEnd)
{
    auto bytes = litImage (4, 1, [] (std::uint32_t) { return 0; });
    const auto image = readImage (bytes, { { 84, 10000 } });
    ASSERT_NE (image, nullptr);
    VozudeImagePlayhead head;
    int blocks = 0;
    while (! advanceImagePosition (*image, head, 0.0, 1.0) && blocks < 10000)
        ++blocks;
    // Four columns at 88 / 4410 columns a block.
    EXPECT_EQ (blocks, (int) std::ceil (4.0 / (88.0 / 4410.0)));
    EXPECT_LE (head.column, 4.0);
}

TEST (VozudeImage, ATimbreFollowsTheImageAndAOneShotImageEndsTheNote)
{
    // Columns 0 and 1 light harmonic 1, columns 2 and 3 harmonic 2; ten columns a second.
    for (double rate : { 44100.0, 48000.0 })
    {
        test::VozudeSound sound;
        sound.a->timbre = { { 0.0, 0.25 }, { 5.149, 0.25 } };
        auto image = litImage (4, 2, [] (std::uint32_t q) { return q < 2 ? 0 : 1; });
        sound.a->remainder = image.bytes();
        sound.a->params[89] = 1000; // the image alone
        sound.a->params[84] = 10000;
        const auto out = test::renderVozudeNote (sound, rate, (int) (0.6 * rate), 256); // 220 Hz
        const auto at = [&] (double hz, double from) {
            // 0.1 s: whole cycles of both partials.
            return test::toneLevel (out.left, hz, rate, (size_t) (from * rate), (size_t) ((from + 0.1) * rate));
        };
        const double f0 = 220.0;
        const double firstLow = at (f0, 0.05), firstHigh = at (2.0 * f0, 0.05);
        const double laterLow = at (f0, 0.25), laterHigh = at (2.0 * f0, 0.25);
        EXPECT_GT (firstLow, 0.01) << rate;
        EXPECT_LT (firstHigh, firstLow * 0.01) << rate;
        EXPECT_GT (laterHigh, 0.01) << rate;
        EXPECT_LT (laterLow, laterHigh * 0.01) << rate;
        // The image ends at 0.4 s and the held note fades out with it.
        EXPECT_LT (test::silentFrom (out.left, 1.0e-9f), (size_t) (0.43 * rate)) << rate;
    }
}

TEST (VozudeImage, PitchTrackFindsTheFundamentalRow)
{
    // 24 columns of 256 rows (candidates up to row 32); columns 0..11 light the harmonics of
    // row 4 (harmonic 5), the rest those of row 7 (harmonic 8).
    const int W = 24, R = 256, stride = 256;
    std::vector<float> A ((size_t) W * stride, 0.0f), B ((size_t) W * stride, 0.0f);
    for (int q = 0; q < W; ++q)
    {
        const int f = q < 12 ? 4 : 7;
        for (int h = 1; h * (f + 1) - 1 < R; ++h)
            A[(size_t) (q * stride + h * (f + 1) - 1)] = 255.0f / (float) h;
    }
    const auto track = vozudePitchTrack (A, B, W, R, stride);
    ASSERT_EQ (track.size(), (size_t) W);
    EXPECT_NEAR (track[2], 4.0f, 0.01f);
    EXPECT_NEAR (track[21], 7.0f, 0.01f);
    for (int q = 1; q < W; ++q)
        EXPECT_GE (track[(size_t) q], track[(size_t) q - 1] - 1.0e-5f) << q;

    // Both planes and enough rows: the image keeps the track as its formant widths.
    VozudeImageBytes bytes;
    bytes.columns = W;
    bytes.rows = R;
    bytes.brightness = A;
    bytes.deviation = B;
    const auto image = readImage (bytes);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->formantWidth, track);
    bytes.deviation.clear();
    EXPECT_TRUE (readImage (bytes)->formantWidth.empty());
}

TEST (VozudeImage, DrawnFormantMapAndPitchGains)
{
    auto part = imagePart (litImage (4, 2, [] (std::uint32_t) { return 0; }).bytes());
    part.curves.assign (26, DrEnvelope {});
    const auto flat = [] (double y) {
        DrEnvelope e;
        e.points = { DrEnvelopePoint { 0.0, y }, DrEnvelopePoint { 1.0, y } };
        return e;
    };
    part.curves[9] = flat (0.5);
    part.curves[25] = flat (1.0);
    auto image = readVozudeImage (part, 44100.0, 88);
    ASSERT_NE (image, nullptr);
    EXPECT_FALSE (image->formantMapOn); // a map at its neutral value is off
    EXPECT_EQ (image->pitchGainCount, 0);
    EXPECT_EQ (image->pitchGainFirst, 512);

    // A map at the top moves row k to row (k + 1) / 2; gains of 0.5 from row 0.
    part.curves[9] = flat (1.0);
    part.curves[25] = flat (0.5);
    image = readVozudeImage (part, 44100.0, 88);
    ASSERT_NE (image, nullptr);
    EXPECT_TRUE (image->formantMapOn);
    EXPECT_FLOAT_EQ (image->formantMap[3], 2.0f);
    EXPECT_EQ (image->pitchGainFirst, 0);
    EXPECT_EQ (image->pitchGainCount, 516);
    EXPECT_EQ (image->pitchGain[100], 0.5f);
    EXPECT_EQ (image->pitchGain[517], 0.0f);

    // A drawn rise: rows with gains other than 1 start at a multiple of 8.
    DrEnvelope rise;
    rise.points = { DrEnvelopePoint { 0.0, 1.0 }, DrEnvelopePoint { 0.5, 1.0 }, DrEnvelopePoint { 1.0, 2.0 } };
    part.curves[25] = rise;
    image = readVozudeImage (part, 44100.0, 88);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->pitchGainFirst % 8, 0);
    EXPECT_GT (image->pitchGainFirst, 0);
    EXPECT_EQ (image->pitchGainFirst + image->pitchGainCount, 516);
    EXPECT_EQ (image->pitchGain[0], 1.0f);
}

TEST (VozudeImage, PlaysWithoutAllocating)
{
    test::VozudeSound sound;
    auto image = litImage (16, 24, [] (std::uint32_t q) { return (int) (q % 24); });
    image.deviation.assign (16 * 24, 0.1f);
    image.loopMode = 2;
    sound.a->remainder = image.bytes();
    sound.a->params[89] = 700;
    sound.a->params[84] = 30000;
    sound.a->params[94] = 500; // formant shift on
    sound.a->params[90] = 1;
    sound.a->params[92] = 300;
    ChannelDef channel;
    channel.instrument = (std::uint8_t) InstrumentKind::vozude;
    channel.pluginState = sound.state();
    VozudeInstrument inst;
    inst.prepare (48000.0);
    inst.configure (channel, 120.0);
    EXPECT_EQ (test::allocationsWhilePlayingRounds (inst, 3, 0.5f), 0);
}

TEST (VozudeImage, RandomAndTruncatedObjectsNeverReadPastTheEnd)
{
    std::mt19937 random (2024);
    auto valid = litImage (6, 5, [] (std::uint32_t q) { return (int) (q % 5); });
    valid.deviation.assign (30, 0.25f);
    valid.loopMode = 1;
    valid.start = 1.0;
    valid.end = 5.0;
    valid.fade = 0.5;
    auto tall = litImage (5, 20, [] (std::uint32_t q) { return (int) (q * 3 % 20); });
    tall.deviation.assign (100, -0.5f);
    const auto tallBytes = tall.bytes();
    for (int round = 0; round < 3000; ++round)
    {
        const auto& bytes = round % 2 ? valid.bytes() : tallBytes;
        std::vector<std::uint8_t> b;
        if (round % 3 == 0)
            b.assign (bytes.begin(), bytes.begin() + (long) (random() % (bytes.size() + 1)));
        else
        {
            b = bytes;
            for (int k = 0; k < 1 + (int) (random() % 6); ++k)
                b[random() % b.size()] = (std::uint8_t) random();
            if (round % 3 == 2)
                b.resize (random() % 200);
        }
        const auto image = readVozudeImage (imagePart (b, { { 84, (std::int32_t) random() }, { 82, (std::int32_t) random() } }), 44100.0, 88);
        if (image == nullptr)
            continue;
        VozudeImagePlayhead head;
        VozudeImageBlock block;
        block.slotsInUse = 520;
        block.f0n = 0.001;
        block.formantShiftCents = 700.0f;
        std::array<float, 520> dry {}, spectrum {};
        dry.fill (1.0f);
        std::array<double, 520> freq {};
        std::array<float, 3 * 521> scratch {};
        for (int step = 0; step < 20; ++step)
        {
            advanceImagePosition (*image, head, 0.1, 3.0);
            applyImagePitch (*image, head, block, freq.data(), scratch.data());
            applyImageAmplitude (*image, head, block, dry.data(), spectrum.data(), scratch.data());
        }
    }
}
} // namespace kelv::vozude
