// The basic instruments keep their own time: the same notes give the same samples for any block size,
// and their times and pitches hold at every sample rate.
#include "engine/samples/SampleData.h"
#include "instruments/DrumInstrument.h"
#include "instruments/SamplerInstrument.h"
#include "instruments/SynthInstrument.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace kelv
{
namespace
{
using namespace test;

/** Plays two overlapping notes and a release, rendering in blocks of the given size between events. */
Stereo play (Instrument& inst, int block)
{
    Stereo all;
    const auto run = [&] (int n) {
        auto s = renderBlocks (inst, n, block);
        all.left.insert (all.left.end(), s.left.begin(), s.left.end());
        all.right.insert (all.right.end(), s.right.begin(), s.right.end());
    };
    inst.setNextNote (-0.3f, 0.0f, false);
    inst.noteOn (57, 0.8f);
    run (3000);
    inst.noteOn (64, 0.6f);
    run (5000);
    inst.noteOff (57);
    run (4000);
    inst.noteOff (64);
    run (6000);
    return all;
}

TEST (InstrumentTimingAudit, SameSoundWhateverTheBlockSize)
{
    std::vector<std::pair<const char*, std::function<std::unique_ptr<Instrument>()>>> makers;
    makers.emplace_back ("synth", [] {
        auto synth = std::make_unique<SynthInstrument>();
        synth->prepare (48000.0);
        ChannelDef channel;
        auto& s = channel.synthSettings;
        s.osc[1].wave = 3;
        s.osc[1].level = 0.5f;
        s.osc[1].pan = 0.4f;
        s.vibratoCents = 30.0f;
        s.stereoTremolo = 0.5f;
        s.keyTrack = 0.5f;
        s.filterEnv.amount = 1.5f;
        s.lfos[2].amount = 1.0f;
        s.chorus = 2;
        synth->configure (channel, 120.0);
        return std::unique_ptr<Instrument> (std::move (synth));
    });
    makers.emplace_back ("sampler", [] {
        auto d = std::make_shared<SampleData>();
        d->sampleRate = 44100.0;
        d->left.resize (44100);
        for (size_t i = 0; i < d->left.size(); ++i)
            d->left[i] = 0.5f * (float) std::sin (0.05 * (double) i) + 0.2f * (float) std::sin (0.31 * (double) i);
        auto sampler = std::make_unique<SamplerInstrument> (std::shared_ptr<const SampleData> (d), false);
        sampler->prepare (48000.0);
        ChannelDef channel;
        auto& s = channel.samplerSettings;
        s.attack = 0.01f;
        s.decay = 0.2f;
        s.sustain = 0.6f;
        s.release = 0.05f;
        s.cutoff = 3000.0f;
        s.resonance = 0.4f;
        s.filterEnv.amount = 1.0f;
        s.pitchEnv.amount = 0.5f;
        s.lfos[1].amount = 0.3f;
        s.lfos[3].amount = 0.2f;
        sampler->configure (channel, 120.0);
        return std::unique_ptr<Instrument> (std::move (sampler));
    });
    makers.emplace_back ("kick", [] {
        auto drum = std::make_unique<DrumInstrument> ((std::uint8_t) 0);
        drum->prepare (48000.0);
        return std::unique_ptr<Instrument> (std::move (drum));
    });
    for (auto& [name, make] : makers)
    {
        auto reference = make();
        const auto want = play (*reference, 512);
        for (int block : { 1, 16, 37, 256 })
        {
            auto inst = make();
            const auto got = play (*inst, block);
            ASSERT_EQ (got.left.size(), want.left.size());
            for (size_t i = 0; i < want.left.size(); ++i)
            {
                ASSERT_NEAR (got.left[i], want.left[i], 1e-6f) << name << " block " << block << " at " << i;
                ASSERT_NEAR (got.right[i], want.right[i], 1e-6f) << name << " block " << block << " at " << i;
            }
        }
    }
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (InstrumentTimingAudit, EnvelopeTimesHoldAtEverySampleRate)
{
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        // Kick: 20 dB of decay per 0.15 s (60 dB over 0.45 s), measured over whole 45 Hz cycles.
        DrumInstrument kick (0);
        kick.prepare (fs);
        kick.noteOn (36, 1.0f);
        const auto k = renderBlocks (kick, (int) (fs * 0.5));
        const auto cycle = (size_t) (fs / 45.0);
        const double a = rms (k.left, (size_t) (0.1 * fs), (size_t) (0.1 * fs) + cycle);
        const double b = rms (k.left, (size_t) (0.25 * fs), (size_t) (0.25 * fs) + cycle);
        EXPECT_NEAR (20.0 * std::log10 (b / a), -20.0, 0.6) << fs;

        // Synth sine: a 0.3 s release takes 20 dB off in 0.1 s; pitch of key 69 is 440 Hz.
        SynthInstrument synth;
        synth.prepare (fs);
        ChannelDef channel;
        channel.synthSettings.osc[0].wave = 0;
        channel.synthSettings.cutoff = 20000.0f;
        channel.synthSettings.release = 0.3f;
        synth.configure (channel, 120.0);
        synth.noteOn (69, 1.0f);
        const auto held = renderBlocks (synth, (int) (fs * 0.2));
        EXPECT_NEAR (zeroCrossingHz (held.left, fs), 440.0, 0.2) << fs;
        synth.noteOff (69);
        const auto r = renderBlocks (synth, (int) (fs * 0.2));
        const auto window = (size_t) (fs / 440.0 * 4.0);
        const double before = peak (held.left, held.left.size() - window);
        const double after = peak (r.left, (size_t) (0.1 * fs), (size_t) (0.1 * fs) + window);
        EXPECT_NEAR (20.0 * std::log10 (after / before), -20.0, 0.3) << fs;
    }
}
} // namespace
} // namespace kelv
