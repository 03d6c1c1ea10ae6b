// Measurements of the basic synth against the pitches, levels, envelope times and laws it is meant
// to give, each rendered through the instrument as a channel would set it.
#include "instruments/SynthInstrument.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelv
{
namespace
{
using namespace test;

constexpr double rate = 48000.0;

double hzOfKey (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

/** A synth with one sine oscillator and an open filter, so level and pitch read straight off the output. */
struct SineSynth
{
    SynthInstrument synth;
    ChannelDef channel;

    SineSynth()
    {
        synth.prepare (rate);
        auto& s = channel.synthSettings;
        s.osc[0].wave = 0;
        s.cutoff = 20000.0f;
        s.attack = 0.0f;
        s.release = 0.01f;
    }

    void apply() { synth.configure (channel, 120.0); }
};

/** Envelope of a rendered sine: the peak of each window of the given length. */
double windowPeak (const std::vector<float>& x, double atSeconds, double windowSeconds = 0.004)
{
    const auto from = (size_t) (atSeconds * rate);
    return peak (x, from, from + (size_t) (windowSeconds * rate));
}

TEST (SynthAudit, OscillatorRatiosAndBendMovePitch)
{
    struct Case { int octave; int semitones; float fine; float bend; double ratio; };
    const Case cases[] = {
        { 0, 0, 0.0f, 0.0f, 1.0 },           { 1, 0, 0.0f, 0.0f, 2.0 },           { -2, 0, 0.0f, 0.0f, 0.25 },
        { 0, 7, 0.0f, 0.0f, std::pow (2.0, 7.0 / 12.0) }, { 0, -5, 50.0f, 0.0f, std::pow (2.0, -4.5 / 12.0) },
        { 0, 0, 0.0f, 2.0f, std::pow (2.0, 2.0 / 12.0) }, { 0, 0, 0.0f, -12.0f, 0.5 },
    };
    for (int key : { 45, 69 })
        for (const auto& c : cases)
        {
            SineSynth f;
            f.channel.synthSettings.osc[0].octave = c.octave;
            f.channel.synthSettings.osc[0].semitones = c.semitones;
            f.channel.synthSettings.osc[0].cents = c.fine;
            f.apply();
            f.synth.setPitchBend (c.bend);
            f.synth.noteOn (key, 1.0f);
            const auto s = renderBlocks (f.synth, (int) rate / 2);
            const double want = hzOfKey (key) * c.ratio;
            EXPECT_NEAR (zeroCrossingHz (s.left, rate, 2400), want, want * 0.001) << key << " ratio " << c.ratio;
        }
}

TEST (SynthAudit, LevelIsLinearInVelocityAndPanIsConstantPower)
{
    // Gain 0.3 x velocity at full envelope; the centre of the constant-power pan is unity.
    for (float velocity : { 1.0f, 0.5f, 0.1f })
    {
        SineSynth f;
        f.apply();
        f.synth.noteOn (69, velocity);
        const auto s = renderBlocks (f.synth, 9600);
        EXPECT_NEAR (peak (s.left, 4800), 0.3 * velocity, 0.003 * velocity) << velocity;
        EXPECT_NEAR (peak (s.right, 4800), 0.3 * velocity, 0.003 * velocity) << velocity;
    }
    struct PanCase { float pan; double left; double right; };
    const PanCase pans[] = { { -1.0f, std::sqrt (2.0), 0.0 }, { 1.0f, 0.0, std::sqrt (2.0) }, { 0.5f, std::sqrt (2.0) * std::cos (0.375 * M_PI), std::sqrt (2.0) * std::sin (0.375 * M_PI) } };
    for (const auto& p : pans)
    {
        SineSynth f;
        f.apply();
        f.synth.setNextNote (p.pan, 0.0f, false);
        f.synth.noteOn (69, 1.0f);
        const auto s = renderBlocks (f.synth, 9600);
        EXPECT_NEAR (peak (s.left, 4800), 0.3 * p.left, 0.004) << p.pan;
        EXPECT_NEAR (peak (s.right, 4800), 0.3 * p.right, 0.004) << p.pan;
    }
    // Oscillator pan is a balance: pan 1 silences the left of that oscillator and leaves the right.
    SineSynth f;
    f.channel.synthSettings.osc[0].pan = 1.0f;
    f.apply();
    f.synth.noteOn (69, 1.0f);
    const auto s = renderBlocks (f.synth, 9600);
    EXPECT_LT (peak (s.left, 4800), 1e-6);
    EXPECT_NEAR (peak (s.right, 4800), 0.3, 0.003);
}

TEST (SynthAudit, EnvelopeTimes)
{
    // Attack is a linear rise over its time; decay falls 60 dB of the way toward sustain over its time;
    // release falls 60 dB over its time.
    SineSynth f;
    auto& st = f.channel.synthSettings;
    st.attack = 0.1f;
    st.decay = 0.3f;
    st.sustain = 0.25f;
    st.release = 0.6f;
    f.apply();
    f.synth.noteOn (69, 1.0f);
    const auto s = renderBlocks (f.synth, (int) rate);
    const double full = 0.3;
    EXPECT_NEAR (windowPeak (s.left, 0.05) / full, 0.5 + 0.02, 0.03);   // half-way up (window adds 4 ms of rise)
    EXPECT_NEAR (windowPeak (s.left, 0.1, 0.0025) / full, 1.0, 0.02);
    // One third of the decay time: 20 dB of the way, (1 - 0.25) x 0.1 above sustain.
    EXPECT_NEAR (windowPeak (s.left, 0.2, 0.0025) / full, 0.25 + 0.75 * 0.1, 0.01);
    EXPECT_NEAR (windowPeak (s.left, 0.8) / full, 0.25, 0.002);
    f.synth.noteOff (69);
    const auto r = renderBlocks (f.synth, (int) rate);
    EXPECT_NEAR (windowPeak (r.left, 0.2, 0.0025) / (0.25 * full), 0.1, 0.01);     // 20 dB after a third
    EXPECT_NEAR (windowPeak (r.left, 0.4, 0.0025) / (0.25 * full), 0.01, 0.002);   // 40 dB after two thirds
}

TEST (SynthAudit, FilterCutoffFollowsKeyTracking)
{
    // The state-variable low-pass without resonance has Q 0.5: -6 dB at the cut-off, and 12 dB per octave above.
    for (double cutoff : { 500.0, 2000.0 })
    {
        SineSynth f;
        f.channel.synthSettings.cutoff = (float) cutoff;
        f.apply();
        // A sine an octave above A4 at the key whose pitch is the cut-off: find the key by search.
        const int key = (int) std::lround (69.0 + 12.0 * std::log2 (cutoff / 440.0));
        f.synth.noteOn (key, 1.0f);
        const auto s = renderBlocks (f.synth, 9600);
        const double hz = hzOfKey (key);
        const double w = std::tan (M_PI * hz / rate) / std::tan (M_PI * cutoff / rate);
        const double want = 1.0 / (1.0 + w * w); // |H| of a Q 0.5 low-pass (two equal real poles)
        EXPECT_NEAR (peak (s.left, 4800) / 0.3, want, 0.01) << cutoff;
    }
    // keyTrack 1: the cut-off rises an octave per octave from key 48, so every key keeps its level.
    double levels[3];
    int i = 0;
    for (int key : { 48, 60, 84 })
    {
        SineSynth f;
        f.channel.synthSettings.cutoff = 200.0f;
        f.channel.synthSettings.keyTrack = 1.0f;
        f.apply();
        f.synth.noteOn (key, 1.0f);
        const auto s = renderBlocks (f.synth, 9600);
        levels[i++] = peak (s.left, 4800);
    }
    EXPECT_NEAR (levels[1] / levels[0], 1.0, 0.02);
    EXPECT_NEAR (levels[2] / levels[0], 1.0, 0.02);
}

TEST (SynthAudit, SixteenVoicesSoundTogether)
{
    // Keys three semitones apart, measured over a second so that neighbours do not leak into each other.
    SineSynth f;
    f.apply();
    const auto keyOf = [] (int k) { return 40 + 3 * k; };
    for (int k = 0; k < 16; ++k)
        f.synth.noteOn (keyOf (k), 1.0f);
    const int n = (int) rate + 4800;
    const auto s = renderBlocks (f.synth, n);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR (toneLevel (s.left, hzOfKey (keyOf (k)), rate, 4800, (size_t) n), 0.3, 0.01) << k;
    // A 17th replaces the oldest only.
    f.synth.noteOn (94, 1.0f);
    const auto t = renderBlocks (f.synth, n);
    EXPECT_LT (toneLevel (t.left, hzOfKey (keyOf (0)), rate, 4800, (size_t) n), 0.01);
    EXPECT_NEAR (toneLevel (t.left, hzOfKey (keyOf (1)), rate, 4800, (size_t) n), 0.3, 0.01);
    EXPECT_NEAR (toneLevel (t.left, hzOfKey (94), rate, 4800, (size_t) n), 0.3, 0.01);
}

TEST (SynthAudit, VibratoSwingsAtSixHertz)
{
    SineSynth f;
    f.channel.synthSettings.vibratoCents = 100.0f;
    f.apply();
    f.synth.noteOn (69, 1.0f);
    const auto s = renderBlocks (f.synth, (int) rate * 2);
    // After the one-third-second fade-in, the pitch swings +-100 cents six times a second.
    double lo = 1e9, hi = 0;
    for (double t = 0.5; t < 1.9; t += 0.01)
    {
        const double hz = zeroCrossingHz (s.left, rate, (size_t) (t * rate), (size_t) ((t + 0.012) * rate));
        lo = std::min (lo, hz);
        hi = std::max (hi, hz);
    }
    EXPECT_NEAR (1200.0 * std::log2 (hi / 440.0), 100.0, 15.0);
    EXPECT_NEAR (1200.0 * std::log2 (lo / 440.0), -100.0, 15.0);
    // Six cycles a second: count the maxima of the frequency track.
    int peaks = 0;
    double prev2 = 0, prev1 = 0;
    for (double t = 0.5; t < 1.5; t += 0.005)
    {
        const double hz = zeroCrossingHz (s.left, rate, (size_t) (t * rate), (size_t) ((t + 0.012) * rate));
        if (prev1 > prev2 && prev1 >= hz && prev1 > 445.0)
            ++peaks;
        prev2 = prev1;
        prev1 = hz;
    }
    EXPECT_EQ (peaks, 6);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
/** Pitch in semitones relative to a frequency, from the zero crossings of a short window. */
double semitonesAt (const std::vector<float>& x, double seconds, double relativeTo, double window = 0.01)
{
    const auto from = (size_t) (seconds * rate);
    return 12.0 * std::log2 (zeroCrossingHz (x, rate, from, from + (size_t) (window * rate)) / relativeTo);
}

TEST (SynthAudit, PitchEnvelopeLfoAndPortamentoTimes)
{
    {
        // Pitch envelope +12 semitones, no attack, linear decay to 0 over 0.4 s.
        SineSynth f;
        f.channel.synthSettings.pitchEnv.amount = 12.0f;
        f.channel.synthSettings.pitchEnv.time3 = 0.4f;
        f.channel.synthSettings.pitchEnv.sustain = 0.0f;
        f.apply();
        f.synth.noteOn (57, 1.0f);
        const auto s = renderBlocks (f.synth, (int) rate);
        for (double t : { 0.1, 0.2, 0.3 })
            EXPECT_NEAR (semitonesAt (s.left, t - 0.005, 220.0), 12.0 * (1.0 - t / 0.4), 0.3) << t;
        EXPECT_NEAR (semitonesAt (s.left, 0.6, 220.0, 0.1), 0.0, 0.01);
    }
    for (bool sync : { false, true })
    {
        // Pitch LFO of one semitone: a period of 0.25 s, or 0.5 beat at 120 BPM (the same time).
        SineSynth f;
        auto& lfo = f.channel.synthSettings.lfos[3];
        lfo.amount = 1.0f;
        lfo.period = sync ? 0.5f : 0.25f;
        lfo.beats = sync;
        f.apply();
        f.synth.noteOn (69, 1.0f);
        const auto s = renderBlocks (f.synth, (int) rate);
        // The sine LFO peaks a quarter period in and bottoms out at three quarters.
        EXPECT_NEAR (semitonesAt (s.left, 0.0625 - 0.005, 440.0), 1.0, 0.1) << sync;
        EXPECT_NEAR (semitonesAt (s.left, 0.1875 - 0.005, 440.0), -1.0, 0.1) << sync;
        EXPECT_NEAR (semitonesAt (s.left, 0.3125 - 0.005, 440.0), 1.0, 0.1) << sync;
    }
    {
        // Portamento on: the second note glides an octave over portaTime beats (0.25 beat = 125 ms at 120 BPM).
        SineSynth f;
        f.channel.synthSettings.porta = 1;
        f.channel.synthSettings.portaTime = 0.25f;
        f.apply();
        f.synth.noteOn (57, 1.0f);
        renderBlocks (f.synth, 4800);
        f.synth.allNotesOff(); // the first voice stops at once, so the second sounds alone
        f.synth.noteOn (69, 1.0f);
        const auto s = renderBlocks (f.synth, (int) rate / 2);
        // The glide is exponential in frequency: half way in time is half way in pitch.
        EXPECT_NEAR (semitonesAt (s.left, 0.0625 - 0.005, 220.0), 6.0, 0.4);
        EXPECT_NEAR (semitonesAt (s.left, 0.3, 220.0, 0.05), 12.0, 0.01);
    }
}

TEST (SynthAudit, FilterTypesAtTheCutoff)
{
    // State-variable filter without resonance (Q 0.5), sine at the cut-off: low-pass and high-pass -6 dB,
    // band-pass 0.5 (its peak is 1/k = 0.5), notch silent.
    struct Case { int type; double gain; };
    const Case cases[] = { { 0, 0.5 }, { 1, 0.5 }, { 2, 0.5 }, { 3, 0.0 } };
    for (const auto& c : cases)
    {
        SineSynth f;
        f.channel.synthSettings.cutoff = (float) hzOfKey (69);
        f.channel.synthSettings.filterType = c.type;
        f.apply();
        f.synth.noteOn (69, 1.0f);
        const auto s = renderBlocks (f.synth, 24000);
        EXPECT_NEAR (peak (s.left, 12000) / 0.3, c.gain, 0.01) << c.type;
    }
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (SynthAudit, WaveformsHaveTheirHarmonicSeries)
{
    // Level of harmonic h at key 45 (110 Hz), filter open: saw 2/(pi h), square 4/(pi h) on odd h,
    // triangle 8/(pi^2 h^2) on odd h; all times 0.3.
    struct Case { int wave; int h; double level; };
    const double pi = M_PI;
    const Case cases[] = {
        { 2, 1, 2 / pi }, { 2, 2, 1 / pi }, { 2, 5, 2 / (5 * pi) },
        { 3, 1, 4 / pi }, { 3, 2, 0.0 }, { 3, 3, 4 / (3 * pi) },
        { 1, 1, 8 / (pi * pi) }, { 1, 2, 0.0 }, { 1, 3, 8 / (9 * pi * pi) },
        { 0, 1, 1.0 }, { 0, 3, 0.0 },
    };
    for (const auto& c : cases)
    {
        SineSynth f;
        f.channel.synthSettings.osc[0].wave = (std::uint8_t) c.wave;
        f.apply();
        f.synth.noteOn (45, 1.0f);
        const auto s = renderBlocks (f.synth, (int) rate);
        EXPECT_NEAR (toneLevel (s.left, 110.0 * c.h, rate, 4800, 48000) / 0.3, c.level, 0.01 + 0.02 * c.level) << "wave " << c.wave << " h " << c.h;
    }
    // Spectrum oscillator: harmonic h of amplitude A plays at 2A/pi, at the phase given.
    SineSynth f;
    auto& st = f.channel.synthSettings;
    st.osc[0].wave = 5;
    st.spectrum[0] = 1.0f;
    st.spectrum[2] = 0.5f;
    f.apply();
    f.synth.noteOn (45, 1.0f);
    const auto s = renderBlocks (f.synth, (int) rate);
    EXPECT_NEAR (toneLevel (s.left, 110.0, rate, 4800, 48000) / 0.3, 2.0 / pi, 0.01);
    EXPECT_NEAR (toneLevel (s.left, 330.0, rate, 4800, 48000) / 0.3, 1.0 / pi, 0.01);
    EXPECT_LT (toneLevel (s.left, 220.0, rate, 4800, 48000) / 0.3, 0.002);
}

TEST (SynthAudit, ChorusModeOneSwingsTheDelayAtPointFourHertz)
{
    // Mode 1: half wet; the wet tap's delay runs between 1.08 and 5.23 ms, so a steady sine picks up a
    // slow level wobble: the dry and delayed copies drift in and out of phase.
    SineSynth f;
    f.channel.synthSettings.chorus = 1;
    f.apply();
    f.synth.noteOn (81, 1.0f); // 880 Hz
    const auto s = renderBlocks (f.synth, (int) (rate * 6));
    // Envelope in 50 ms windows; its largest and smallest values over 2.5 s (one LFO cycle) differ clearly,
    // and the pattern repeats after one cycle.
    const size_t win = 2400, cycle = (size_t) (rate / 0.4);
    std::vector<double> env;
    for (size_t at = (size_t) rate; at + win < s.left.size(); at += win)
        env.push_back (rms (s.left, at, at + win));
    const size_t lag = cycle / win;
    double most = 0, least = 1e9, diff = 0, sum = 0;
    for (size_t i = 0; i + lag < env.size(); ++i)
    {
        most = std::max (most, env[i]);
        least = std::min (least, env[i]);
        diff += std::abs (env[i] - env[i + lag]);
        sum += env[i];
    }
    EXPECT_GT (most / least, 1.5);
    EXPECT_LT (diff / sum, 0.05);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (SynthAudit, PitchSweepStartsAtItsFactorAndFallsWithAQuarterOfItsTime)
{
    // sweep 1: the note starts an octave up (factor 1 + 1); the excess falls as sweepState^4, a time constant
    // of sweepTime / 4.
    SineSynth f;
    f.channel.synthSettings.sweep = 1.0f;
    f.channel.synthSettings.sweepTime = 0.4f;
    f.apply();
    f.synth.noteOn (69, 1.0f);
    const auto s = renderBlocks (f.synth, (int) rate);
    const auto semis = [&] (double t) {
        const auto from = (size_t) (t * rate);
        return 12.0 * std::log2 (zeroCrossingHz (s.left, rate, from, from + 480) / 440.0);
    };
    for (double t : { 0.05, 0.1, 0.2 })
    {
        const double centre = t + 0.005;
        EXPECT_NEAR (semis (t), 12.0 * std::log2 (1.0 + std::exp (-centre / 0.1)), 0.4) << t;
    }
    EXPECT_NEAR (12.0 * std::log2 (zeroCrossingHz (s.left, rate, (size_t) (0.8 * rate), (size_t) rate) / 440.0), 0.0, 0.01);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (SynthAudit, LadderIsAFourPoleFilter)
{
    // Low-pass at 500 Hz without resonance: the shaped input far below (the input stage takes a unit peak
    // to 1 - 3/15 + 4/225 - 2/3375 = 0.817), falling 24 dB per octave far above; the high-pass output
    // (input minus the fourth stage) passes the top at that level and keeps little of the bottom.
    const auto levelAt = [] (int type, int key) {
        SineSynth f;
        f.channel.synthSettings.ladder = true;
        f.channel.synthSettings.cutoff = 500.0f;
        f.channel.synthSettings.filterType = type;
        f.apply();
        f.synth.noteOn (key, 1.0f);
        const auto s = renderBlocks (f.synth, 24000);
        return peak (s.left, 12000) / 0.3;
    };
    const double shapedPeak = 1.0 - 3.0 / 15.0 + 4.0 / 225.0 - 2.0 / 3375.0;
    EXPECT_NEAR (levelAt (0, 33), shapedPeak, 0.02); // 55 Hz
    EXPECT_NEAR (20.0 * std::log10 (levelAt (0, 93) / levelAt (0, 105)), 24.0, 1.5);    // 1.76 -> 3.52 kHz
    EXPECT_NEAR (levelAt (2, 105), shapedPeak, 0.02);
    EXPECT_LT (levelAt (2, 33), 0.5 * shapedPeak);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (SynthAudit, PhaseModulationAndAmplitudeModulationSidebands)
{
    // Oscillator 3 (a sine 7 semitones up, level 1) modulates the phase of oscillator 1 by m x fmAmount cycles:
    // an index of 2 pi fmAmount radians. At the first zero of J0 (2.405) the carrier vanishes and the first
    // sidebands carry J1 = 0.519 each; oscillator 3 itself is not heard.
    const double beta = 2.404825557695773;
    SineSynth f;
    auto& st = f.channel.synthSettings;
    st.osc[2].wave = 0;
    st.osc[2].level = 1.0f;
    st.osc[2].semitones = 7;
    st.fmIndex = (float) (beta / (2.0 * M_PI));
    f.apply();
    f.synth.noteOn (57, 1.0f);
    const auto s = renderBlocks (f.synth, (int) rate);
    const double fc = 220.0, fm = 220.0 * std::pow (2.0, 7.0 / 12.0);
    EXPECT_LT (toneLevel (s.left, fc, rate, 4800, 48000) / 0.3, 0.01);
    EXPECT_NEAR (toneLevel (s.left, fc + fm, rate, 4800, 48000) / 0.3, 0.519, 0.01);
    EXPECT_NEAR (toneLevel (s.left, fm - fc, rate, 4800, 48000) / 0.3, 0.519, 0.01);

    // Amplitude modulation (1 - m): the carrier at full level and two sidebands at half the modulator's level.
    SineSynth a;
    auto& at = a.channel.synthSettings;
    at.osc[2].wave = 0;
    at.osc[2].level = 0.5f;
    at.osc[2].semitones = 7;
    at.am = 1;
    a.apply();
    a.synth.noteOn (57, 1.0f);
    const auto t = renderBlocks (a.synth, (int) rate);
    EXPECT_NEAR (toneLevel (t.left, fc, rate, 4800, 48000) / 0.3, 1.0, 0.01);
    EXPECT_NEAR (toneLevel (t.left, fc + fm, rate, 4800, 48000) / 0.3, 0.25, 0.01);
    EXPECT_NEAR (toneLevel (t.left, fm - fc, rate, 4800, 48000) / 0.3, 0.25, 0.01);
}
} // namespace
} // namespace kelv
