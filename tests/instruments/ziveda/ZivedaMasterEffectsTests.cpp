// The FM engine's master chain: halfband decimation, delays, plate reverb, chorus taps, EQ and
// the DC filter, measured on impulses and sines.
#include "instruments/ziveda/ZivedaMasterEffects.h"
#include "instruments/ziveda/ZivedaState.h"
#include "ZivedaSoundFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kelv::ziveda
{
namespace
{
std::vector<uint8_t> delayBlock (int feedback, int time, int stereo, int volume, int mode, bool sync)
{
    std::vector<uint8_t> b (23, 0);
    const int32_t fields[5] = { feedback, time, stereo, volume, mode };
    std::memcpy (b.data(), fields, sizeof fields);
    b[20] = sync ? 1 : 0;
    b[22] = 1;
    return b;
}

/** Runs a delay over an impulse on the left for n samples in chunks; returns both outputs. */
std::array<std::vector<double>, 2> delayImpulse (MasterDelay& d, int n, int chunk = 512)
{
    std::array<std::vector<double>, 2> fx { std::vector<double> ((size_t) n, 0.0), std::vector<double> ((size_t) n, 0.0) };
    fx[0][0] = 1.0;
    std::array<std::vector<double>, 2> out { std::vector<double> ((size_t) n, 0.0), std::vector<double> ((size_t) n, 0.0) };
    for (int at = 0; at < n; at += chunk)
    {
        const int len = std::min (chunk, n - at);
        d.process (fx[0].data() + at, fx[1].data() + at, out[0].data() + at, out[1].data() + at, len, true);
    }
    return out;
}

double sineGainDb (const std::function<void (std::vector<double>&)>& process, double hz, double rate, int n)
{
    std::vector<double> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = std::sin (2.0 * std::numbers::pi * hz * i / rate);
    const auto in = x;
    process (x);
    double a = 0.0, b = 0.0;
    const size_t from = x.size() / 2;
    for (size_t i = from; i < x.size(); ++i)
        b += x[i] * x[i];
    for (size_t i = from * (in.size() / x.size()); i < in.size(); ++i)
        a += in[i] * in[i];
    return 10.0 * std::log10 ((b / (double) (x.size() - from)) / (a / (double) (in.size() - from * (in.size() / x.size()))));
}
} // namespace

TEST (ZivedaMasterEffects, DelayTimesAndRepeats)
{
    struct Case
    {
        int time;
        bool sync;
        double tempo, rate;
        int64_t length;
    };
    for (const auto& c : { Case { 384, false, 120.0, 44100.0, 44100 }, Case { 192, true, 120.0, 44100.0, 22050 }, Case { 10, false, 120.0, 38400.0, 1000 } })
    {
        MasterDelay d;
        d.prepare (delayBlock (0, c.time, 0, 128, 0, c.sync), c.rate, 512, c.tempo, true);
        EXPECT_EQ (d.length, c.length) << c.time;
        const auto out = delayImpulse (d, (int) c.length + 100);
        EXPECT_DOUBLE_EQ (out[0][(size_t) c.length], 1.0);
        EXPECT_EQ (out[1][(size_t) c.length], 0.0);
        EXPECT_EQ (out[0][(size_t) c.length - 1] + out[0][(size_t) c.length + 1], 0.0);
    }

    // Mode 2 sends every repeat to the other side, half as loud each time.
    MasterDelay pingPong;
    pingPong.prepare (delayBlock (64, 10, 0, 128, 2, false), 38400.0, 512, 120.0, true);
    const auto out = delayImpulse (pingPong, 3100, 100);
    EXPECT_DOUBLE_EQ (out[1][1000], 1.0);
    EXPECT_EQ (out[0][1000], 0.0);
    EXPECT_DOUBLE_EQ (out[0][2000], 0.5);
    EXPECT_EQ (out[1][2000], 0.0);
    EXPECT_DOUBLE_EQ (out[1][3000], 0.25);

    // A stereo offset delays one input side further.
    MasterDelay wide;
    wide.prepare (delayBlock (0, 10, -256, 128, 0, false), 38400.0, 512, 120.0, true);
    EXPECT_GT (wide.leftOffset, 0);
    EXPECT_EQ (wide.rightOffset, 0);
    EXPECT_DOUBLE_EQ (delayImpulse (wide, 2000)[0][(size_t) (1000 + wide.leftOffset)], 1.0);
}

TEST (ZivedaMasterEffects, PlateReverbSizesRingsAndClearsItself)
{
    std::vector<uint8_t> block (38, 0);
    const int32_t fields[9] = { 19, 221, 0, 100, 50, 20, 221, 2, 128 };
    std::memcpy (block.data(), fields, sizeof fields);
    block[36] = 1;
    PlateReverb reverb;
    reverb.prepare (block, 44100.0, 120.0);
    EXPECT_EQ (reverb.lines[0].size(), 313u);
    EXPECT_EQ (reverb.lines[5].size(), (size_t) (44100 * 4453 / 20000));

    const int n = 512;
    std::vector<double> inL (n, 0.0), inR (n, 0.0), outL (n), outR (n);
    inL[0] = 1.0;
    std::vector<double> energy;
    for (int block = 0; block < 2000 && ! (block > 30 && reverb.cleared); ++block)
    {
        std::fill (outL.begin(), outL.end(), 0.0);
        std::fill (outR.begin(), outR.end(), 0.0);
        reverb.process (inL.data(), inR.data(), outL.data(), outR.data(), n);
        inL[0] = 0.0;
        double e = 0.0;
        for (int i = 0; i < n; ++i)
            e += outL[(size_t) i] * outL[(size_t) i] + outR[(size_t) i] * outR[(size_t) i];
        energy.push_back (e);
    }
    EXPECT_GT (energy[20], 1.0e-6);               // it rings
    EXPECT_LT (energy[200], energy[20] * 1.0e-3); // and decays, 2 s of RT60
    EXPECT_TRUE (reverb.cleared);                 // until it clears itself after long silence
    EXPECT_GT (energy.size(), 400u);
    EXPECT_EQ (energy.back(), 0.0);
}

TEST (ZivedaMasterEffects, ChorusTapsOfOneVoicePerSideRunInOpposition)
{
    test::ZivedaSound sound;
    sound.params[181] = 1;
    sound.params[182] = 256;
    sound.params[183] = 512;
    sound.params[187] = 128;
    sound.params[189] = -1; // the chorus feeds no effect
    const auto patch = parsePatch (sound.state());
    MasterEffects effects;
    effects.prepare (*patch, 44100.0, 0, 512, false, 120.0);
    const auto& taps = effects.chorusTaps();
    ASSERT_EQ (taps.size(), 2u);
    EXPECT_EQ (taps[0].increment, taps[1].increment);
    EXPECT_EQ (taps[0].phase, 0u);
    EXPECT_EQ (taps[1].phase, 0x80000000u);
    EXPECT_FALSE (taps[0].rightLine);
    EXPECT_TRUE (taps[1].rightLine);
    const double depth = (std::pow (11.0, 0.25) - 1.0) * 109.25;
    const double sp = std::pow (101.0, 0.5);
    const double base = 2147483648.0 / ((sp - 1.0) * 75000.0 + 50000.0) * 500.0;
    EXPECT_NEAR ((double) taps[0].increment, base / (10.0 + depth), 1.0);
    EXPECT_FALSE (effects.chorusToFx);
}

TEST (ZivedaMasterEffects, EqBandsShapeTheMainBus)
{
    test::ZivedaSound sound;
    sound.eqMode = 1;
    // A 12 dB peak; 1 kHz is where (101^(f/65536) - 1) * 159.9 + 10 lands.
    const double freq = 1000.0;
    const auto f = (int32_t) std::lround (std::log ((freq - 10.0) / 159.9 + 1.0) / std::log (101.0) * 65536.0);
    sound.eqBands[0] = { 1200, f, 20000, 1 };
    const auto patch = parsePatch (sound.state());
    MasterEffects effects;
    effects.prepare (*patch, 44100.0, 0, 512, false, 120.0);
    const auto run = [&] (std::vector<double>& x) {
        std::vector<double> other (x.size(), 0.0), fxL (x.size(), 0.0), fxR (x.size(), 0.0);
        for (size_t at = 0; at < x.size(); at += 512)
            effects.process ({ x.data() + at, other.data() + at }, { fxL.data() + at, fxR.data() + at }, 512, true);
    };
    const double actual = (std::pow (101.0, f / 65536.0) - 1.0) * 159.9 + 10.0;
    EXPECT_NEAR (sineGainDb (run, actual, 44100.0, 44032), 12.0, 0.1);
    EXPECT_NEAR (sineGainDb (run, actual * 8.0, 44100.0, 44032), 0.0, 1.0);
    EXPECT_EQ (effects.eqBands()[1].countdown, 0); // bands of zero gain stop after 200 ms
}

TEST (ZivedaMasterEffects, DecimatorKeepsTheBandAndStopsAliases)
{
    for (double hz : { 1000.0, 10000.0 })
    {
        DecimatorStage stage;
        const auto run = [&] (std::vector<double>& x) { x.resize ((size_t) decimateByTwo (stage, x.data(), x.data(), (int) x.size())); };
        EXPECT_NEAR (sineGainDb (run, hz, 88200.0, 88200), 0.0, 0.05) << hz;
    }
    DecimatorStage stage;
    const auto run = [&] (std::vector<double>& x) { x.resize ((size_t) decimateByTwo (stage, x.data(), x.data(), (int) x.size())); };
    // Tones above the new Nyquist frequency would fold back into the band.
    for (double hz : { 30000.0, 35000.0, 40000.0 })
    {
        DecimatorStage s;
        const auto fold = [&] (std::vector<double>& x) { x.resize ((size_t) decimateByTwo (s, x.data(), x.data(), (int) x.size())); };
        EXPECT_LT (sineGainDb (fold, hz, 88200.0, 88200), -60.0) << hz;
    }

    // Silence stays exact zeros.
    DecimatorStage quiet;
    std::vector<double> zeros (64, 0.0);
    EXPECT_EQ (decimateByTwo (quiet, zeros.data(), zeros.data(), 64), 32);
    for (double x : zeros)
        EXPECT_EQ (x, 0.0);
}

TEST (ZivedaMasterEffects, DcFilterRemovesOffsetsAndKeepsTones)
{
    test::ZivedaSound sound;
    sound.dcFilter = 1;
    const auto patch = parsePatch (sound.state());
    MasterEffects effects;
    effects.prepare (*patch, 44100.0, 0, 512, false, 120.0);
    std::vector<double> l (44100 * 3, 0.5), r (44100 * 3, 0.0);
    for (size_t at = 0; at < l.size(); at += 512)
        effects.dcFilter (l.data() + at, r.data() + at, (int) std::min<size_t> (512, l.size() - at));
    EXPECT_LT (std::abs (l.back()), 0.01);
    const auto run = [&] (std::vector<double>& x) {
        std::vector<double> other (x.size(), 0.0);
        effects.dcFilter (x.data(), other.data(), (int) x.size());
    };
    EXPECT_NEAR (sineGainDb (run, 200.0, 44100.0, 44100), 0.0, 0.1);
}
} // namespace kelv::ziveda
