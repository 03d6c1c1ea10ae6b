#include "instruments/RenderState.h"
#include "instruments/ZevaDezInstrument.h"
#include "instruments/ZevaDezState.h"
#include "model/ChannelDef.h"
#include "ConfigureHammer.h"
#include "InstrumentFixtures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

TEST (ZevaDezState, DecodesBmpRowsTopDown)
{
    const auto bmp = makeBmp (2, 3, 24, [] (int r, int c) { return std::array<std::uint8_t, 3> { (std::uint8_t) r, (std::uint8_t) c, 7 }; });
    zevadez::Image img;
    ASSERT_TRUE (zevadez::decodeBmp (bmp.data(), bmp.size(), img));
    EXPECT_EQ (img.width, 2);
    EXPECT_EQ (img.height, 3);
    EXPECT_EQ (img.pixel (2, 1)[0], 2);
    EXPECT_EQ (img.pixel (2, 1)[1], 1);
    EXPECT_EQ (img.pixel (0, 0)[2], 7);

    const auto topDown32 = makeBmp (2, 3, 32, [] (int r, int) { return std::array<std::uint8_t, 3> { (std::uint8_t) r, 0, 0 }; }, false, 3);
    ASSERT_TRUE (zevadez::decodeBmp (topDown32.data(), topDown32.size(), img));
    EXPECT_EQ (img.pixel (1, 0)[0], 1);
    const auto sixteen = makeBmp (2, 3, 16, [] (int, int) { return std::array<std::uint8_t, 3> {}; });
    EXPECT_FALSE (zevadez::decodeBmp (sixteen.data(), sixteen.size(), img));
    const auto rle = makeBmp (2, 3, 24, [] (int, int) { return std::array<std::uint8_t, 3> {}; }, true, 1);
    EXPECT_FALSE (zevadez::decodeBmp (rle.data(), rle.size(), img));
}

TEST (ZevaDezState, HeightReductionAndLimits)
{
    const auto tall = makeBmp (1, 2000, 24, [] (int, int) { return std::array<std::uint8_t, 3> {}; });
    auto p = params (1200, 0, 0);
    p[14] = 999;
    zevadez::State st;
    ASSERT_TRUE (zevadez::parseState (makeState (tall, p), st));
    EXPECT_EQ (st.picture->height, 999);
    p[14] = 2;
    EXPECT_FALSE (zevadez::isValidState (makeState (tall, p)));

    const auto small = makeBmp (4, 3, 24, [] (int, int) { return std::array<std::uint8_t, 3> {}; });
    const auto v0 = makeState (small, params (1200, 0, 0));
    ASSERT_TRUE (zevadez::parseState (v0, st));
    EXPECT_EQ (st.block, zevadez::defaultBlock());
    EXPECT_EQ (zevadez::paramOffset (v0, 14), 60);
    EXPECT_EQ (zevadez::paramOffset (v0, 15), -1);
    const auto twoRows = makeBmp (4, 2, 24, [] (int, int) { return std::array<std::uint8_t, 3> {}; });
    EXPECT_FALSE (zevadez::isValidState (makeState (twoRows, params (1200, 0, 0))));
}

TEST (ZevaDezState, ReplaceBitmapKeepsTheHeader)
{
    const auto small = makeBmp (4, 3, 24, [] (int, int) { return std::array<std::uint8_t, 3> {}; });
    auto v1 = makeState (small, params (700, 10, 1), 1);
    v1[100] = 42; // inside the envelope block
    const auto bigger = makeBmp (8, 5, 24, [] (int, int) { return std::array<std::uint8_t, 3> { 1, 2, 3 }; });
    const auto replaced = zevadez::replaceBitmap (v1, bigger);
    ASSERT_FALSE (replaced.empty());
    EXPECT_TRUE (std::equal (v1.begin(), v1.begin() + 428, replaced.begin()));
    EXPECT_EQ (zevadez::stateImage (replaced)->width, 8);
    EXPECT_TRUE (zevadez::replaceBitmap (v1, { 'B', 'M' }).empty());
}

TEST (ZevaDezState, ParameterAccess)
{
    const auto small = makeBmp (4, 3, 24, [] (int, int) { return std::array<std::uint8_t, 3> {}; });
    ChannelDef ch;
    ch.pluginState = makeState (small, params (1200, 0, 0));
    auto access = zevadez::paramAccess();
    const auto& freq = (*access.specs)[0];
    EXPECT_EQ (*access.read (ch, freq), 1200.0f);
    EXPECT_TRUE (access.write (ch, freq, 20000.0f));
    EXPECT_EQ (*access.read (ch, freq), 9600.0f);
    EXPECT_FALSE (access.write (ch, freq, std::nanf ("")));
}

TEST (ZevaDezState, RandomAndTruncatedStates)
{
    const auto small = makeBmp (5, 4, 24, [] (int r, int c) { return std::array<std::uint8_t, 3> { 9, (std::uint8_t) (r * 40), (std::uint8_t) (c * 30) }; });
    const auto good = makeState (small, params (1200, 0, 0), 1);
    for (size_t n = 0; n < good.size(); n += 7)
        EXPECT_FALSE (zevadez::isValidState (std::vector<std::uint8_t> (good.begin(), good.begin() + (std::ptrdiff_t) n)));
    std::mt19937 rng (11);
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = good;
        for (int k = 0; k < 4; ++k)
            bytes[rng() % bytes.size()] = (std::uint8_t) rng();
        zevadez::State st;
        zevadez::parseState (bytes, st);
        ZevaDezInstrument inst;
        inst.prepare (44100.0);
        ChannelDef ch;
        ch.pluginState = bytes;
        inst.configure (ch, 120.0);
        inst.noteOn (60, 1.0f);
        const auto out = renderBlocks (inst, 300);
        EXPECT_TRUE (std::isfinite (rms (out.left)));
    }
}

struct ZevaDez
{
    ZevaDezInstrument inst;
    ChannelDef channel;

    explicit ZevaDez (const std::vector<std::uint8_t>& state)
    {
        channel.pluginState = state;
        inst.prepare (44100.0);
        inst.configure (channel, 140.0);
    }
};

TEST (ZevaDezInstrument, RowsFollowTheLogarithmicLayout)
{
    for (int litRow = 0; litRow < 3; ++litRow)
    {
        const auto bmp = makeBmp (200, 3, 24, [litRow] (int r, int) {
            return std::array<std::uint8_t, 3> { 0, (std::uint8_t) (r == litRow ? 255 : 0), (std::uint8_t) (r == litRow ? 255 : 0) };
        });
        ZevaDez z (makeState (bmp, params (1200, 0, 0)));
        z.inst.noteOn (60, 0.78125f);
        const auto out = renderBlocks (z.inst, 8820);
        const double expected = 523.2511 * std::pow (2.0, (600 - 600 * litRow) / 1200.0);
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 441), expected, expected * 0.003) << litRow;
        EXPECT_EQ (out.left, out.right); // widen off, equal red and green
    }
}

TEST (ZevaDezInstrument, PictureLengthAndSilence)
{
    const auto lit = makeBmp (100, 3, 24, [] (int, int) { return std::array<std::uint8_t, 3> { 0, 255, 255 }; });
    ZevaDez z (makeState (lit, params (1200, 0, 0)));
    z.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (z.inst, 10000);
    EXPECT_TRUE (z.inst.isSilent());
    EXPECT_NEAR ((double) silentFrom (out.left, 1.0e-6f), 6400.0 + 64.0, 200.0);

    auto looped = params (1200, 0, 0);
    looped[5] = 1;
    ZevaDez l (makeState (lit, looped));
    l.inst.noteOn (60, 1.0f);
    renderBlocks (l.inst, 20000);
    EXPECT_FALSE (l.inst.isSilent());

    const auto dark = makeBmp (100, 3, 24, [] (int, int) { return std::array<std::uint8_t, 3> {}; });
    ZevaDez d (makeState (dark, params (1200, 0, 0)));
    d.inst.noteOn (60, 1.0f);
    EXPECT_EQ (peak (renderBlocks (d.inst, 4000).left), 0.0);
}

TEST (ZevaDezInstrument, HarmonicLayoutAndMaxHeightParameter)
{
    const auto bottom = makeBmp (200, 4, 24, [] (int r, int) {
        return std::array<std::uint8_t, 3> { 0, (std::uint8_t) (r == 3 ? 255 : 0), (std::uint8_t) (r == 3 ? 255 : 0) };
    });
    ZevaDez z (makeState (bottom, params (9600, 0, 2)));
    z.inst.setParameter (14, 1.0f); // "Max height" cannot be changed this way
    z.inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (z.inst, 8820);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 441), 131.0, 0.5); // the last row is the fundamental
}

TEST (ZevaDezInstrument, MonoStartsTheClosingFadeOfTheFirstNote)
{
    const auto lit = makeBmp (400, 3, 24, [] (int, int) { return std::array<std::uint8_t, 3> { 0, 255, 255 }; });
    ZevaDez z (makeState (lit, params (1200, 0, 0)));
    z.channel.maxPolyphony = 1;
    z.inst.configure (z.channel, 140.0);
    z.inst.noteOn (60, 1.0f);
    z.inst.noteOn (64, 1.0f);
    EXPECT_EQ (z.inst.getEngine().activeCount, 2);
    renderBlocks (z.inst, 1000);
    EXPECT_EQ (z.inst.getEngine().activeCount, 1);
}
} // namespace
} // namespace kelv
