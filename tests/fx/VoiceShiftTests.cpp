// The voice pitch shifter: parameter laws and texts, and real tones rendered and measured.

#include "FxTestSignals.h"
#include "PitchMeasure.h"

#include "fx/EffectDescriptors.h"
#include "fx/EffectFactory.h"
#include "fx/ParamText.h"
#include "fx/voiceshift/VoiceShiftParams.h"
#include "fx/voiceshift/VoiceShifter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace kelv;
using namespace kelv::fxtest;

namespace
{
constexpr double voiceShiftRates[] = { 44100.0, 48000.0, 96000.0 };

/** A voice-like tone: a fundamental with three falling harmonics. */
Stereo voiceShiftTone (double hz, double rate, size_t n)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = twoPi * hz * (double) i / rate;
        const auto x = (float) (0.3 * std::sin (t) + 0.15 * std::sin (2 * t) + 0.08 * std::sin (3 * t) + 0.04 * std::sin (4 * t));
        s.left[i] = s.right[i] = x;
    }
    return s;
}

std::array<float, 192> voiceShiftParams (std::initializer_list<std::pair<int, float>> values)
{
    std::array<float, 192> p {};
    const auto& d = voiceshift::describe();
    for (size_t i = 0; i < d.params.size(); ++i)
        p[i] = d.params[i].defaultValue;
    for (auto [index, value] : values)
        p[(size_t) index] = value;
    return p;
}

std::unique_ptr<Effect> voiceShiftAt (double rate)
{
    auto fx = createNativeEffect (EffectKind::voiceShift);
    fx->prepare (rate);
    return fx;
}

double voiceShiftNote (double hz) { return 12.0 * std::log2 (hz / 440.0) + 69.0; }
} // namespace

TEST (VoiceShiftParamsTest, MappingsAndTexts)
{
    using namespace voiceshift;
    EXPECT_STREQ (describe().name, "Voice Shift");
    ASSERT_EQ (describe().params.size(), 7u);
    EXPECT_STREQ (describe().params[6].name, "MIDI");

    struct Case { int index; float value; const char* text; };
    const Case cases[] = {
        { 0, 0.0f, "-12.0 st" }, { 0, 0.5f, "+0.0 st" }, { 0, 1.0f, "+12.0 st" }, { 1, 2.0f, "+12.0 st" },
        { 2, 0.49f, "Off" }, { 2, 0.5f, "On" }, { 3, 0.0f, "Transpose" }, { 3, 0.5f, "Quantize" },
        { 3, 0.76f, "Robot" }, { 3, -4.0f, "Transpose" }, { 4, 0.35f, "3.5" }, { 5, 1.0f, "100%" },
        { 5, 0.5f, "50%" }, { 6, 0.0f, "Off" }, { 6, 1.0f / 128.0f, "Channel 1" }, { 6, 1.0f, "Channel 128" },
        { 6, 0.003f, "Off" }, { 7, 0.25f, "0.25" }, { -1, -3.5f, "-3.50" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (formatParam (c.index, c.value), c.text) << c.index << " " << c.value;
        if (c.index >= 0)
        {
            EXPECT_EQ (formatNativeParam (EffectKind::voiceShift, (std::uint32_t) c.index, c.value, 120.0), c.text);
        }
    }

    EXPECT_DOUBLE_EQ (paramToPitch (0.75f), 6.0);
    EXPECT_DOUBLE_EQ (paramToFormant (-1.0f), -12.0);
    for (double st : { -12.0, -7.0, 0.0, 5.0, 12.0 })
        EXPECT_NEAR (paramToPitch (semitonesToParam (st)), st, 1e-5);
    EXPECT_EQ (semitonesToParam (30.0), 1.0f);
    EXPECT_DOUBLE_EQ (paramToDrive (0.42f), (double) 0.42f * 10.0);
    for (int k = -3; k <= 127; ++k)
        EXPECT_EQ (paramToMidiChannel (midiChannelToParam (k)), k < 0 ? -1 : k);
    EXPECT_EQ (paramToMidiChannel (2.0f), 127);

    struct RateCase { double rate; int latency; };
    for (auto c : { RateCase { 44100.0, 1264 }, RateCase { 48000.0, 1376 }, RateCase { 96000.0, 2747 }, RateCase { 8000.0, 233 } })
        EXPECT_EQ (latencyForRate (c.rate), c.latency) << c.rate;

    // Drive: none leaves the sample alone; a strong drive bounds and bends peaks unevenly.
    EXPECT_EQ (applyDrive (0.3f, 0.0), 0.3f);
    const float up = applyDrive (0.9f, 10.0), down = applyDrive (-0.9f, 10.0);
    EXPECT_LT (std::abs (up), 0.9f);
    EXPECT_NE (std::abs (up), std::abs (down));
    EXPECT_TRUE (std::isfinite (applyDrive (1.0e6f, 10.0)));
}

TEST (VoiceShiftTest, DryPathIsTheInputDelayedByTheReportedLatency)
{
    for (double rate : voiceShiftRates)
    {
        auto fx = voiceShiftAt (rate);
        const int latency = fx->latencySamples();
        EXPECT_EQ (latency, voiceshift::latencyForRate (rate));
        const auto p = voiceShiftParams ({ { voiceshift::mixParam, 0.0f } });
        Stereo s (8192);
        s.left[100] = 1.0f;
        s.right[300] = -0.5f;
        render (*fx, s, p.data(), 120.0, 256);
        for (size_t i = 0; i < s.size(); ++i)
        {
            ASSERT_EQ (s.left[i], i == 100 + (size_t) latency ? 1.0f : 0.0f) << rate << " at " << i;
            ASSERT_EQ (s.right[i], i == 300 + (size_t) latency ? -0.5f : 0.0f) << rate << " at " << i;
        }
    }
}

TEST (VoiceShiftTest, WetPathLinesUpWithTheReportedLatency)
{
    // Noise through unit ratios: the lag of best correlation is the latency the effect reports.
    for (double rate : voiceShiftRates)
    {
        auto fx = voiceShiftAt (rate);
        const int latency = fx->latencySamples();
        const auto p = voiceShiftParams ({});
        const auto in = noise ((size_t) rate, 7, 0.3f);
        auto s = in;
        render (*fx, s, p.data(), 120.0, 256);
        int bestLag = -1;
        double best = -1.0;
        for (int lag = 0; lag <= 2 * latency; ++lag)
        {
            double sum = 0.0;
            for (size_t i = (size_t) rate / 2; i < s.size(); i += 3)
                sum += (double) s.left[i] * in.left[i - (size_t) lag];
            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_NEAR (bestLag, latency, 1) << rate;
    }
}

TEST (VoiceShiftTest, TranspositionMovesTheMeasuredPitch)
{
    struct Case { float pitch; double semitones; };
    const Case cases[] = { { 0.5f, 0.0 }, { 1.0f, 12.0 }, { 0.5f + 7.0f / 24.0f, 7.0 }, { 0.25f, -6.0 } };
    for (double rate : voiceShiftRates)
        for (const auto& c : cases)
        {
            auto fx = voiceShiftAt (rate);
            const auto p = voiceShiftParams ({ { voiceshift::pitchParam, c.pitch } });
            auto s = voiceShiftTone (220.0, rate, (size_t) rate);
            render (*fx, s, p.data(), 120.0, 256);
            const double measured = medianDetectedFrequency (s.left, rate, (size_t) rate / 4, s.size());
            ASSERT_GT (measured, 0.0) << rate << " " << c.pitch;
            EXPECT_NEAR (voiceShiftNote (measured), voiceShiftNote (220.0) + c.semitones, 0.15) << rate << " " << c.pitch;
            EXPECT_NEAR (fx->readout (0) * 127.0, voiceShiftNote (220.0), 0.15);
            EXPECT_NEAR (fx->readout (1) * 127.0, voiceShiftNote (220.0) + c.semitones, 0.15);
        }
}

TEST (VoiceShiftTest, AnyBlockSplitGivesTheSameOutput)
{
    const double rate = 48000.0;
    const auto p = voiceShiftParams ({ { voiceshift::pitchParam, 0.7f }, { voiceshift::formantParam, 0.4f },
                                       { voiceshift::modeParam, 0.5f }, { voiceshift::driveParam, 0.3f }, { voiceshift::mixParam, 0.6f } });
    auto reference = voiceShiftTone (233.0, rate, 24000);
    for (size_t i = 0; i < reference.size(); ++i)
        reference.right[i] *= 0.5f;
    std::vector<Stereo> outputs;
    for (int block : { 64, 256, 1000 })
    {
        auto fx = voiceShiftAt (rate);
        auto s = reference;
        render (*fx, s, p.data(), 120.0, block);
        outputs.push_back (s);
    }
    for (size_t k = 1; k < outputs.size(); ++k)
    {
        EXPECT_EQ (outputs[k].left, outputs[0].left) << k;
        EXPECT_EQ (outputs[k].right, outputs[0].right) << k;
    }
}

TEST (VoiceShiftTest, HeldKeysSteerTheShift)
{
    struct Case { float mode; int key; float pitch; double inputHz; double expectedNote; };
    const Case cases[] = {
        { 0.0f, 72, 0.0f, 220.0, voiceShiftNote (220.0) + 12.0 }, // the key overrides "Pitch"
        { 0.0f, -1, 1.0f, 220.0, voiceShiftNote (220.0) + 12.0 }, // no key: "Pitch" holds
        { 1.0f, -1, 0.5f, 233.0, 60.0 },                          // robot, no key: note 60
        { 1.0f, 64, 0.0f, 233.0, 64.0 },                          // robot: the held key is the target
        { 0.5f, -1, 0.5f, 226.0, 57.0 },                          // quantize to the nearest semitone
        { 0.5f, -1, 1.0f, 226.0, 69.0 },                          // quantize, then transpose
    };
    for (double rate : voiceShiftRates)
        for (const auto& c : cases)
        {
            auto fx = voiceShiftAt (rate);
            KeySet keys[3];
            if (c.key >= 0)
            {
                keys[1].add (c.key);
                keys[1].add (c.key - 5);
            }
            fx->setNoteInput (keys, 3);
            const auto p = voiceShiftParams ({ { voiceshift::modeParam, c.mode }, { voiceshift::pitchParam, c.pitch },
                                               { voiceshift::midiParam, voiceshift::midiChannelToParam (1) } });
            auto s = voiceShiftTone (c.inputHz, rate, (size_t) rate);
            render (*fx, s, p.data(), 120.0, 256);
            const double measured = medianDetectedFrequency (s.left, rate, (size_t) rate / 4, s.size());
            EXPECT_NEAR (voiceShiftNote (measured), c.expectedNote, 0.2) << rate << " " << c.mode << " " << c.key;
            EXPECT_NEAR (fx->readout (2) * 127.0, c.key >= 0 ? c.key : 0, 1e-3);
        }
}

TEST (VoiceShiftTest, LowKeyLimitsTheOffsetAndMissingSourceIsIgnored)
{
    const double rate = 44100.0;
    KeySet keys[2];
    keys[0].add (30);
    struct Case { int channel; int sets; double offset; };
    for (auto c : { Case { 0, 2, -24.0 }, Case { 5, 2, 0.0 }, Case { 0, 0, 0.0 } })
    {
        auto fx = voiceShiftAt (rate);
        fx->setNoteInput (c.sets > 0 ? keys : nullptr, c.sets);
        const auto p = voiceShiftParams ({ { voiceshift::midiParam, voiceshift::midiChannelToParam (c.channel) } });
        auto s = voiceShiftTone (440.0, rate, 22050);
        render (*fx, s, p.data(), 120.0, 256);
        EXPECT_NEAR (fx->readout (3) * 127.0, 69.0 + c.offset, 0.15) << c.channel << " " << c.sets;
    }
}

TEST (VoiceShiftTest, SilenceDropsTheNoteAndAllOutputReadoutsAgree)
{
    const double rate = 48000.0;
    auto fx = voiceShiftAt (rate);
    const auto p = voiceShiftParams ({ { voiceshift::pitchParam, 0.75f } });
    auto s = voiceShiftTone (220.0, rate, 24000);
    render (*fx, s, p.data(), 120.0, 256);
    EXPECT_GT (fx->readout (0), 0.0f);
    for (int index : { 1, 3, 4, 5, 6, 7, 50, -1 })
        EXPECT_EQ (fx->readout (index), fx->readout (1)) << index;

    Stereo quiet ((size_t) (0.04 * rate));
    render (*fx, quiet, p.data(), 120.0, 256);
    EXPECT_GT (fx->readout (0), 0.0f) << "held through a short gap";
    Stereo longer ((size_t) (0.1 * rate));
    render (*fx, longer, p.data(), 120.0, 256);
    EXPECT_EQ (fx->readout (0), 0.0f);
    EXPECT_EQ (fx->readout (1), 0.0f);
}

TEST (VoiceShiftTest, NonFiniteInputCountsAsSilence)
{
    const double rate = 44100.0;
    for (float mix : { 0.0f, 1.0f })
    {
        auto fx = voiceShiftAt (rate);
        const auto p = voiceShiftParams ({ { voiceshift::mixParam, mix }, { voiceshift::driveParam, 0.8f } });
        auto s = voiceShiftTone (300.0, rate, 8192);
        s.left[500] = std::numeric_limits<float>::quiet_NaN();
        s.right[700] = std::numeric_limits<float>::infinity();
        render (*fx, s, p.data(), 120.0, 256);
        for (size_t i = 0; i < s.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[i]) && std::isfinite (s.right[i])) << i;
        if (mix == 0.0f)
        {
            EXPECT_EQ (s.left[500 + (size_t) fx->latencySamples()], 0.0f);
            EXPECT_EQ (s.right[700 + (size_t) fx->latencySamples()], 0.0f);
        }
    }
}

TEST (VoiceShiftTest, MonoBlockWritesOnlyTheLeftChannel)
{
    auto fx = voiceShiftAt (48000.0);
    const auto p = voiceShiftParams ({ { voiceshift::mixParam, 0.0f } });
    auto s = voiceShiftTone (200.0, 48000.0, 4096);
    const auto in = s.left;
    fx->process (s.left.data(), s.left.data(), (int) s.size(), p.data(), 120.0);
    const int L = fx->latencySamples();
    for (size_t i = (size_t) L; i < s.size(); ++i)
        ASSERT_EQ (s.left[i], in[i - (size_t) L]) << i;
}

TEST (VoiceShiftTest, DriveSaturatesWithoutOffset)
{
    const double rate = 48000.0;
    struct Case { float drive; double maxPeak; };
    for (auto c : { Case { 0.0f, 0.7 }, Case { 0.6f, 1.2 }, Case { 1.0f, 1.0 } })
    {
        auto fx = voiceShiftAt (rate);
        const auto p = voiceShiftParams ({ { voiceshift::driveParam, c.drive } });
        auto s = voiceShiftTone (220.0, rate, 48000);
        render (*fx, s, p.data(), 120.0, 256);
        double mean = 0.0;
        for (size_t i = 24000; i < s.size(); ++i)
            mean += s.left[i];
        mean /= 24000.0;
        EXPECT_NEAR (mean, 0.0, 0.01) << c.drive;
        EXPECT_LT (peak (s.left, 24000), c.maxPeak) << c.drive;
        EXPECT_GT (rms (s.left, 24000), 0.05) << c.drive;
    }
}

TEST (VoiceShiftTest, QuantizeHoldsItsNoteWithinAHalfSemitoneAndAThreeHundredth)
{
    // A glide from note 57.3 to 57.515: a held target stays 57, a fresh start picks 58.
    const double rate = 48000.0;
    const auto p = voiceShiftParams ({ { voiceshift::modeParam, 0.5f } });
    const auto glide = [rate] (double fromNote, double toNote, size_t n)
    {
        Stereo s (n);
        double phase = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double note = i < n / 2 ? fromNote : toNote;
            phase += twoPi * 440.0 * std::exp2 ((note - 69.0) / 12.0) / rate;
            s.left[i] = s.right[i] = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2 * phase) + 0.08 * std::sin (3 * phase));
        }
        return s;
    };
    struct Case { double fromNote; int expected; };
    for (auto c : { Case { 57.3, 57 }, Case { 57.515, 58 } })
    {
        auto fx = voiceShiftAt (rate);
        auto s = glide (c.fromNote, 57.515, 48000);
        render (*fx, s, p.data(), 120.0, 256);
        EXPECT_NEAR (fx->readout (0) * 127.0, 57.515, 0.01) << c.fromNote;
        EXPECT_NEAR (fx->readout (1) * 127.0, c.expected, 0.01) << c.fromNote;
        const double measured = medianDetectedFrequency (s.left, rate, 36000, s.size());
        EXPECT_NEAR (voiceShiftNote (measured), c.expected, 0.1) << c.fromNote;
    }
}

TEST (VoiceShiftTest, FormantShiftMovesTheSpectrumButNotThePitch)
{
    // Brightness: the level of the first difference over the level, which grows with the formants.
    const auto brightness = [] (const std::vector<float>& v, size_t from)
    {
        std::vector<float> d (v.size() - from - 1);
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = v[from + i + 1] - v[from + i];
        return rms (d) / rms (v, from);
    };
    struct Case { float pitch, formant, link; double semitones; };
    const Case cases[] = { { 0.5f, 0.5f, 0.0f, 0.0 }, { 0.5f, 0.0f, 0.0f, 0.0 }, { 0.5f, 1.0f, 0.0f, 0.0 },
                           { 1.0f, 0.5f, 0.0f, 12.0 }, { 1.0f, 0.5f, 1.0f, 12.0 } };
    for (double rate : { 44100.0, 96000.0 })
    {
        std::vector<double> bright;
        for (const auto& c : cases)
        {
            auto fx = voiceShiftAt (rate);
            const auto p = voiceShiftParams ({ { voiceshift::pitchParam, c.pitch }, { voiceshift::formantParam, c.formant },
                                               { voiceshift::linkParam, c.link } });
            auto s = voiceShiftTone (220.0, rate, (size_t) rate);
            render (*fx, s, p.data(), 120.0, 256);
            const double measured = medianDetectedFrequency (s.left, rate, (size_t) rate / 4, s.size());
            EXPECT_NEAR (voiceShiftNote (measured), voiceShiftNote (220.0) + c.semitones, 0.15) << rate << " " << c.formant;
            bright.push_back (brightness (s.left, (size_t) rate / 4));
        }
        EXPECT_LT (bright[1], bright[0] / 1.3) << rate;
        EXPECT_GT (bright[2], bright[0] * 1.3) << rate;
        EXPECT_GT (bright[4], bright[3] * 1.3) << rate << " linked formants follow the pitch";
    }
}
