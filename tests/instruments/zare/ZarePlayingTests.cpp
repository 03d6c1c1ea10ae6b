// The spectral generator while it plays: block splits, allocation, hand-overs from the
// configuring thread, envelopes, release, voices, bus effects and the variant's Magic Dust.
#include "instruments/InstrumentFactory.h"
#include "instruments/RenderState.h"
#include "instruments/zare/ZareInstrument.h"
#include "model/ChannelDef.h"
#include "tests/fx/ZavovarTestStates.h"
#include "tests/instruments/ConfigureHammer.h"
#include "tests/instruments/PlayingTrap.h"
#include "tests/instruments/TestSignals.h"
#include "ZareFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace kelv
{
namespace
{
using namespace test;
using namespace zaretest;

/** Two notes, one released half-way, rendered in blocks of the given size. */
Stereo playPhrase (const ChannelDef& c, int blockSize, double rate = 44100.0)
{
    auto inst = makeZare (c, rate);
    const int n = (int) (rate * 1.2);
    Stereo s { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    inst->noteOn (60, 0.9f);
    inst->setNextNote (-0.5f, 30.0f, false);
    inst->noteOn (67, 0.6f);
    bool released = false;
    for (int pos = 0; pos < n; pos += blockSize)
    {
        if (! released && pos >= 32000) // a block start in every split
        {
            inst->noteOff (60);
            released = true;
        }
        const int len = std::min (blockSize, n - pos);
        inst->render (s.left.data() + pos, s.right.data() + pos, len, 0.8f, 0.7f);
    }
    return s;
}

TEST (ZarePlaying, SameOutputForAnyBlockSplit)
{
    for (const auto& spec : { plainSpec(), richSpec() })
        for (double rate : { 44100.0, 48000.0 })
        {
            const auto reference = playPhrase (zareChannel (spec), 64, rate);
            EXPECT_GT (rms (reference.left), 0.001);
            for (int block : { 256, 1000 })
            {
                const auto other = playPhrase (zareChannel (spec), block, rate);
                for (size_t i = 0; i < other.left.size(); ++i)
                {
                    ASSERT_NEAR (other.left[i], reference.left[i], 1e-6) << rate << " " << block << " at " << i;
                    ASSERT_NEAR (other.right[i], reference.right[i], 1e-6) << rate << " " << block << " at " << i;
                }
            }
        }
}

TEST (ZarePlaying, NoAllocationWhilePlayingOrTakingOverSettings)
{
    for (const auto& spec : { plainSpec(), richSpec() })
    {
        auto channel = zareChannel (spec);
        auto inst = makeZare (channel);
        auto changed = channel;
        setZareParam (changed.pluginState, 17, 90);
        auto rebuilt = spec;
        rebuilt.bytes[225] = 1;
        const auto other = zareChannel (rebuilt);
        const int allocations = allocationsWhilePlayingRounds (*inst, 20, 0.7f, [&] (int round) {
            inst->configure (round % 2 == 0 ? changed : other, 120.0);
        });
        EXPECT_EQ (allocations, 0);
    }
}

TEST (ZarePlaying, ConfigureFromAnotherThreadWhileRendering)
{
    auto channel = zareChannel (richSpec());
    auto inst = makeZare (channel);
    std::vector<ChannelDef> settings (4, channel);
    setZareParam (settings[1].pluginState, 1, 5);
    settings[2].pluginState = writeState (plainSpec());
    settings[3].pluginState = { 1, 2, 3 };
    hammerConfigure (*inst, settings);
}

TEST (ZarePlaying, AParameterWordChangeReachesTheSoundingNoteWithoutARestart)
{
    auto channel = zareChannel (plainSpec());
    auto inst = makeZare (channel);
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    ASSERT_NE (zare, nullptr);
    inst->noteOn (69, 1.0f);
    auto before = renderBlocks (*inst, 8820);
    const auto* engine = zare->currentEngine();
    auto up = channel;
    setZareParam (up.pluginState, 1, 12);
    inst->configure (up, 120.0);
    const auto after = renderBlocks (*inst, 8820);
    EXPECT_EQ (zare->currentEngine(), engine); // no rebuild
    EXPECT_NEAR (zeroCrossingHz (before.left, 44100.0, 2205), 440.0, 1.0);
    EXPECT_NEAR (zeroCrossingHz (after.left, 44100.0, 2205), 880.0, 2.0);

    // A change after the parameter words rebuilds; the same state again changes nothing.
    auto spec = plainSpec();
    spec.params[1] = 12;
    spec.bytes[224] = 1;
    auto rebuilt = zareChannel (spec);
    inst->configure (rebuilt, 120.0);
    inst->configure (rebuilt, 120.0);
    renderBlocks (*inst, 256);
    EXPECT_NE (zare->currentEngine(), engine);
    EXPECT_EQ (zare->currentEngine()->activeVoices().size(), 0u);
}

TEST (ZarePlaying, AutomationMapsTheUnitRangeOntoEachParameter)
{
    auto inst = makeZare (zareChannel (plainSpec()));
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    renderBlocks (*inst, 64);
    inst->setParameter (1, 0.5f);
    EXPECT_EQ (zare->currentEngine()->patch().values[1], 0);
    inst->setParameter (1, 1.3f);
    EXPECT_EQ (zare->currentEngine()->patch().values[1], 24);
    inst->setParameter (52, 0.0f); // richness is not automated
    EXPECT_EQ (zare->currentEngine()->patch().values[52], 10);
    inst->setParameter (63, 1.0f); // Magic Dust belongs to the variant
    EXPECT_EQ (zare->currentEngine()->patch().values[63], 0);

    auto variant = plainSpec();
    variant.dodarar = true;
    auto other = makeZare (zareChannel (variant, InstrumentKind::dodarar));
    renderBlocks (*other, 64);
    other->setParameter (63, 1.0f);
    EXPECT_EQ (dynamic_cast<ZareInstrument*> (other.get())->currentEngine()->patch().magicDustAmount, 1000);
}

TEST (ZarePlaying, VolumeEnvelopeTimesAndSilenceAfterRelease)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        auto spec = plainSpec();
        // Follower times count half-seconds: attack 0.2 lasts 0.1 s, decay 0.4 lasts 0.2 s to 0.5.
        spec.targets[0].envelope = adsrCurve (0.2, 0.4, 0.5, 0.2);
        spec.params[7] = 0;
        auto inst = makeZare (zareChannel (spec), rate);
        inst->noteOn (69, 1.0f);
        const int n = (int) (rate * 0.6);
        const auto held = renderBlocks (*inst, n, 100);
        const auto window = (size_t) (rate * 0.01);
        const auto levelAt = [&] (double seconds) { return rms (held.left, (size_t) (seconds * rate), (size_t) (seconds * rate) + window); };
        const double peakLevel = levelAt (0.095);
        EXPECT_NEAR (levelAt (0.045) / peakLevel, 0.5, 0.08) << rate;  // half-way up the attack
        EXPECT_NEAR (levelAt (0.5) / peakLevel, 0.5, 0.05) << rate;    // sustain
        inst->noteOff (69);
        const auto after = renderBlocks (*inst, (int) (rate * 0.5), 100);
        const size_t end = silentFrom (after.left, 1e-5f);
        EXPECT_GT ((double) end, rate * 0.08) << rate;  // the release takes 0.1 s
        EXPECT_LT ((double) end, rate * 0.14) << rate;
        renderBlocks (*inst, (int) (rate * 2.5), 500);
        EXPECT_TRUE (inst->isSilent()) << rate;
    }
}

TEST (ZarePlaying, DecayingSpectrumFadesAndReleaseEndsTheVoice)
{
    auto spec = plainSpec (true);
    spec.params[6] = 2000; // decay time
    spec.params[7] = 500;
    auto inst = makeZare (zareChannel (spec));
    inst->noteOn (60, 1.0f);
    const auto out = renderBlocks (*inst, 44100);
    const double early = rms (out.left, 2205, 6615), late = rms (out.left, 35280, 44100);
    EXPECT_LT (late, early * 0.5);
    inst->noteOff (60);
    renderBlocks (*inst, 44100 * 3);
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    EXPECT_TRUE (zare->currentEngine()->activeVoices().empty());
    EXPECT_TRUE (inst->isSilent());
}

TEST (ZarePlaying, MonoCutsThePreviousNoteAndOnlyOneVoiceReleasesPerNoteOff)
{
    auto channel = zareChannel (plainSpec());
    channel.maxPolyphony = 1;
    auto inst = makeZare (channel);
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    inst->noteOn (60, 1.0f);
    renderBlocks (*inst, 2048);
    inst->noteOn (72, 1.0f);
    const auto out = renderBlocks (*inst, 8820);
    EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 4410), 523.25, 1.0);
    EXPECT_EQ (zare->currentEngine()->activeVoices().size(), 1u);

    auto poly = makeZare (zareChannel (plainSpec()));
    auto* polyZare = dynamic_cast<ZareInstrument*> (poly.get());
    poly->noteOn (60, 1.0f);
    poly->noteOn (60, 1.0f);
    renderBlocks (*poly, 512);
    poly->noteOff (60);
    int released = 0;
    for (auto* v : polyZare->currentEngine()->activeVoices())
        released += v->released ? 1 : 0;
    EXPECT_EQ (released, 1);
}

TEST (ZarePlaying, SixtyFifthNoteStealsTheOldest)
{
    auto inst = makeZare (zareChannel (plainSpec()));
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    for (int k = 0; k < 65; ++k)
        inst->noteOn (30 + k, 0.5f);
    const auto& active = zare->currentEngine()->activeVoices();
    ASSERT_EQ (active.size(), 64u);
    EXPECT_EQ (active.front()->noteKey, 31);
    EXPECT_EQ (active.back()->noteKey, 94);
}

TEST (ZarePlaying, UnisonKeepsThePitchAndWidensTheStereo)
{
    auto spec = plainSpec();
    spec.params[12] = 5;
    spec.params[13] = 128;
    spec.params[15] = 30;
    auto inst = makeZare (zareChannel (spec));
    inst->noteOn (57, 1.0f);
    const auto out = renderBlocks (*inst, 44100);
    EXPECT_GT (toneLevel (out.left, 220.0, 44100.0, 4410, 44100), 5.0 * toneLevel (out.left, 233.08, 44100.0, 4410, 44100));
    EXPECT_GT (toneLevel (out.left, 220.0, 44100.0, 4410, 44100), 0.005);
    double difference = 0.0;
    for (size_t i = 4410; i < out.left.size(); ++i)
        difference += std::abs (out.left[i] - out.right[i]);
    EXPECT_GT (difference / 40000.0, 0.001);
}

TEST (ZarePlaying, LowPassFilterDarkensAFlatSpectrum)
{
    auto spec = plainSpec (true);
    auto open = makeZare (zareChannel (spec));
    spec.params[49] = 0;
    spec.params[50] = 2;
    spec.params[17] = 60;
    auto dark = makeZare (zareChannel (spec));
    for (auto* inst : { open.get(), dark.get() })
        inst->noteOn (45, 1.0f);
    const auto a = renderBlocks (*open, 22050), b = renderBlocks (*dark, 22050);
    const double highA = toneLevel (a.left, 110.0 * 20, 44100.0, 4410, 22050), highB = toneLevel (b.left, 110.0 * 20, 44100.0, 4410, 22050);
    EXPECT_LT (highB, highA * 0.1);
}

TEST (ZarePlaying, DelayAndReverbKeepSoundingAfterTheNote)
{
    for (int effect = 0; effect < 2; ++effect)
    {
        auto spec = plainSpec();
        if (effect == 0)
        {
            spec.delayOn = 1;
            spec.params[26] = 64;
            spec.params[27] = 96; // a quarter second
            spec.params[29] = 128;
        }
        else
        {
            spec.bytes[212] = 1;
            spec.params[39] = 128;
        }
        spec.params[7] = 0;
        auto inst = makeZare (zareChannel (spec));
        inst->noteOn (69, 1.0f);
        renderBlocks (*inst, 2205);
        inst->noteOff (69);
        const auto tail = renderBlocks (*inst, 22050);
        EXPECT_GT (rms (tail.left, 11025, 16000), 1e-4) << effect;
        if (effect == 0)
        {
            EXPECT_LT (rms (tail.left, 5000, 8500), rms (tail.left, 9000, 11000) * 0.1); // silence, then the echo
        }
        EXPECT_FALSE (inst->isSilent()) << effect;
    }
}

TEST (ZarePlaying, MagicDustRunsWhenTheFileIsThereAndIsLeftOutWhenNot)
{
    zavovartest::StateSpec dust;
    for (auto& c : dust.curves)
        c = zavovartest::limiterCurve (0.002);
    const auto path = std::filesystem::temp_directory_path() / "kelv-zare-vdz-test.dat";
    {
        const auto bytes = zavovartest::buildState (dust);
        std::ofstream out (path, std::ios::binary);
        out.write ((const char*) bytes.data(), (std::streamsize) bytes.size());
    }
    auto spec = plainSpec (true);
    spec.dodarar = true;
    spec.params[0] = 256;
    spec.params[63] = 1000;
    auto channel = zareChannel (spec, InstrumentKind::dodarar);
    const auto play = [&] (const std::string& sample) {
        auto c = channel;
        c.sample = sample;
        auto inst = makeZare (c);
        inst->noteOn (60, 1.0f);
        return std::make_pair (renderBlocks (*inst, 22050), dynamic_cast<ZareInstrument*> (inst.get())->hasMagicDust());
    };
    const auto [with, found] = play (path.string());
    const auto [without, missing] = play ("/no/such/VDZ.dat");
    EXPECT_FALSE (play ("/dev/zero").second); // not a file of presets: never read
    EXPECT_FALSE (play (std::filesystem::temp_directory_path().string()).second);
    std::filesystem::remove (path);
    EXPECT_TRUE (found);
    EXPECT_FALSE (missing);
    EXPECT_GT (rms (without.left, 4410), 0.001);
    EXPECT_GT (rms (with.left, 4410), 0.0);
    EXPECT_GT (std::abs (rms (with.left, 4410) - rms (without.left, 4410)), rms (without.left, 4410) * 0.05);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZarePlaying, WideAndPlainPathsSoundAlike)
{
    if (! zare::processorHasAvx())
        GTEST_SKIP() << "the processor has no AVX";
    auto spec = zaretest::richSpec();
    spec.params[54] = 4; // windowed-sinc reads
    spec.params[52] = 11;
    const auto play = [&] (bool wide) {
        zare::allowWidePaths (wide);
        auto inst = zaretest::makeZare (zaretest::zareChannel (spec), 48000.0);
        inst->noteOn (50, 1.0f);
        inst->noteOn (81, 0.7f); // reads at more than one table sample per output sample
        auto out = test::renderBlocks (*inst, 24000, 256);
        zare::allowWidePaths (true);
        return out;
    };
    const auto wide = play (true), plain = play (false);
    EXPECT_GT (test::rms (plain.left), 0.001);
    for (size_t i = 0; i < wide.left.size(); ++i)
    {
        ASSERT_NEAR (wide.left[i], plain.left[i], 1e-5) << i;
        ASSERT_NEAR (wide.right[i], plain.right[i], 1e-5) << i;
    }
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZarePlaying, WildParameterWordsAndSwitchesStayFiniteAndBounded)
{
    std::mt19937 random (18);
    for (int round = 0; round < 60; ++round)
    {
        auto spec = round % 2 == 0 ? zaretest::plainSpec() : zaretest::richSpec();
        for (int k = 0; k < 12; ++k)
        {
            const auto index = (size_t) (random() % 64);
            spec.params[index] = round % 3 == 0 ? (std::int32_t) random() : (std::int32_t) (random() % 4000) - 2000;
        }
        spec.params[52] = 2 + (int) (random() % 10); // keep the tables small enough for a quick test
        for (int k = 0; k < 6; ++k)
            spec.bytes[212 + (int) (random() % 40)] = (std::uint8_t) random();
        spec.delayOn = (std::uint8_t) (random() % 2);
        const float wild[] = { 1e30f, -1e30f, std::nanf (""), 3.0f, -2.0f };
        for (int k = 0; k < 3; ++k)
        {
            auto& t = spec.targets[random() % 13];
            t.amount = wild[random() % 5];
            t.base = wild[random() % 5];
            t.third = wild[random() % 5];
            t.envelope = zaretest::adsrCurve (0.1, 0.1, 0.5, 0.1);
            t.lfo.enabled = (std::int32_t) (random() % 2);
        }
        spec.eqTypes = { (std::int32_t) (random() % 5) - 1, (std::int32_t) random(), 2 };
        const auto kind = round % 4 == 1 ? InstrumentKind::dodarar : InstrumentKind::zare;
        spec.dodarar = kind == InstrumentKind::dodarar;
        auto inst = zaretest::makeZare (zaretest::zareChannel (spec, kind), round % 3 == 0 ? 96000.0 : 44100.0, (double) (random() % 300));
        inst->noteOn ((int) (random() % 128), 0.9f);
        inst->noteOn ((int) (random() % 128), 0.4f);
        inst->setParameter ((int) (random() % 70), (float) (random() % 1000) / 999.0f);
        const auto out = test::renderBlocks (*inst, 6000, 700);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << round << " at " << i;
        inst->noteOff (60);
        inst->allNotesOff();
        test::renderBlocks (*inst, 1000, 1000);
    }

    // Curve bytes changed at random: the states that still read play finite sound.
    const auto body = zaretest::writeBody (zaretest::richSpec());
    int played = 0;
    for (int round = 0; round < 300 && played < 40; ++round)
    {
        auto b = body;
        for (int k = 0; k < 6; ++k)
            b[272 + random() % (b.size() - 272)] = (std::uint8_t) random();
        const auto state = zaretest::storeBody (19, b);
        if (! parseZareState (state, 0))
            continue;
        ++played;
        ChannelDef c;
        c.instrument = (std::uint8_t) InstrumentKind::zare;
        c.pluginState = state;
        auto inst = zaretest::makeZare (c, 44100.0);
        inst->noteOn (60, 1.0f);
        const auto out = test::renderBlocks (*inst, 4000, 512);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << round << " at " << i;
    }
    EXPECT_GT (played, 10);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZarePlaying, NewRateAndHighQualityRenderingRebuildTheEngine)
{
    auto channel = zaretest::zareChannel (zaretest::plainSpec());
    auto inst = zaretest::makeZare (channel, 44100.0);
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (zare->currentEngine()->patch().hostRate, 44100.0);
    EXPECT_EQ (zare->currentEngine()->patch().quality, 1);

    inst->prepare (96000.0);
    EXPECT_EQ (zare->currentEngine()->patch().hostRate, 96000.0);
    inst->noteOn (69, 1.0f);
    const auto out = test::renderBlocks (*inst, 48000);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 96000.0, 9600), 440.0, 0.5);

    setHighQualityRendering (true);
    inst->configure (channel, 120.0);
    setHighQualityRendering (false);
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (zare->currentEngine()->patch().quality, 4);

    // A tempo of 0 counts as 120: nothing to rebuild.
    const auto* engine = zare->currentEngine();
    setHighQualityRendering (true);
    inst->configure (channel, 0.0);
    setHighQualityRendering (false);
    test::renderBlocks (*inst, 64);
    EXPECT_EQ (zare->currentEngine(), engine);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZarePlaying, SameKeyCutAndSilentVoicesEndOnTheirOwn)
{
    for (bool cutSameKey : { false, true })
    {
        auto spec = zaretest::plainSpec();
        if (cutSameKey)
            spec.bytes[214] = 1;
        auto inst = zaretest::makeZare (zaretest::zareChannel (spec));
        auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
        inst->noteOn (64, 1.0f);
        test::renderBlocks (*inst, 512);
        inst->noteOn (64, 1.0f);
        test::renderBlocks (*inst, 4410); // the cut voice fades at the gain slope limit
        EXPECT_EQ (zare->currentEngine()->activeVoices().size(), cutSameKey ? 1u : 2u);
    }

    // A spectrum with nothing in it: the voice ends after a tenth of a second without a note-off.
    auto spec = zaretest::plainSpec();
    spec.spectrum[1] = zaretest::flatCurve (0.0);
    auto inst = zaretest::makeZare (zaretest::zareChannel (spec));
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    inst->noteOn (60, 1.0f);
    test::renderBlocks (*inst, 3000);
    EXPECT_EQ (zare->currentEngine()->activeVoices().size(), 1u);
    test::renderBlocks (*inst, 3000);
    EXPECT_TRUE (zare->currentEngine()->activeVoices().empty());
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
test::Stereo zarePlayOne (const zaretest::StateSpec& spec, int key, int n, int before = -1)
{
    auto inst = zaretest::makeZare (zaretest::zareChannel (spec));
    if (before >= 0)
    {
        inst->noteOn (before, 1.0f);
        test::renderBlocks (*inst, 2205);
        inst->noteOff (before);
    }
    inst->noteOn (key, 1.0f);
    return test::renderBlocks (*inst, n);
}

TEST (ZarePlaying, VoiceFilterTypesShapeAFlatSpectrum)
{
    auto spec = zaretest::plainSpec (true);
    const auto open = zarePlayOne (spec, 45, 22050);
    const double fundamental = test::toneLevel (open.left, 110.0, 44100.0, 4410, 22050);
    spec.params[49] = 3; // high-pass
    spec.params[50] = 2;
    spec.params[17] = 154;
    const auto high = zarePlayOne (spec, 45, 22050);
    EXPECT_LT (test::toneLevel (high.left, 110.0, 44100.0, 4410, 22050), fundamental * 0.05);
    EXPECT_GT (test::toneLevel (high.left, 110.0 * 30, 44100.0, 4410, 22050), test::toneLevel (open.left, 110.0 * 30, 44100.0, 4410, 22050) * 0.3);
    for (int type : { 1, 2 }) // band-pass and notch at one and at several stages
        for (int stages : { 1, 3 })
        {
            spec.params[49] = type;
            spec.params[50] = stages;
            spec.params[18] = 128;
            const auto out = zarePlayOne (spec, 45, 8820);
            EXPECT_GT (test::rms (out.left, 2205), 1e-4) << type << " " << stages;
            for (float x : out.left)
                ASSERT_TRUE (std::isfinite (x));
        }
}

TEST (ZarePlaying, SecondSpectrumMovesTheTimbreTowardTheSustainSpectrum)
{
    auto spec = zaretest::plainSpec();
    spec.bytes[248] = 1;   // two spectra
    spec.params[6] = 2000; // about 0.9 s to the sustain spectrum
    spec.spectrum[2] = zaretest::flatCurve (0.5);
    const auto out = zarePlayOne (spec, 69, 44100);
    const auto second = [&] (size_t from, size_t to) { return test::toneLevel (out.left, 880.0, 44100.0, from, to); };
    EXPECT_GT (second (26460, 35280), 5.0 * second (0, 2205));
}

TEST (ZarePlaying, GlideFromThePreviousNoteRunsThePitchEnvelopeFromThere)
{
    auto spec = zaretest::plainSpec();
    spec.bytes[215] = 1; // glide from the previous note
    auto& pitch = spec.targets[3].envelope;
    pitch.enabled = 1;
    pitch.points = { { 0.0, 0.5, 0.0, 0 }, { 0.2, 0.5, 0.0, 0 } }; // 0.1 s back to the note's own pitch
    const auto out = zarePlayOne (spec, 69, 22050, 57);
    EXPECT_LT (test::zeroCrossingHz (out.left, 44100.0, 0, 1300), 300.0);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 8820), 440.0, 1.0);
    spec.bytes[215] = 0;
    const auto plain = zarePlayOne (spec, 69, 22050, 57);
    EXPECT_NEAR (test::zeroCrossingHz (plain.left, 44100.0, 0, 1300), 440.0, 5.0);
}

TEST (ZarePlaying, ReleaseSpectrumAtTheDecayPointAndStartSmoothing)
{
    auto spec = zaretest::plainSpec();
    spec.params[7] = 0;
    spec.targets[0].envelope = zaretest::adsrCurve (0.02, 0.02, 1.0, 0.1);
    const auto held = zarePlayOne (spec, 69, 22050);
    spec.bytes[227] = 1; // the release spectrum starts at the volume envelope's decay point
    const auto fading = zarePlayOne (spec, 69, 22050);
    EXPECT_GT (test::rms (held.left, 13230, 17640), 0.005);
    EXPECT_LT (test::rms (fading.left, 13230, 17640), test::rms (held.left, 13230, 17640) * 0.01);

    auto plain = zaretest::plainSpec();
    const auto sharp = zarePlayOne (plain, 69, 512);
    plain.bytes[225] = 1; // start smoothing
    const auto smooth = zarePlayOne (plain, 69, 512);
    EXPECT_LT (test::rms (smooth.left, 0, 16), test::rms (sharp.left, 0, 16) * 0.5);
    EXPECT_NEAR (test::rms (smooth.left, 256, 512), test::rms (sharp.left, 256, 512), test::rms (sharp.left, 256, 512) * 0.05);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZarePlaying, AFullParameterRingRebuildsInsteadAndTheLastStateWins)
{
    auto a = zaretest::plainSpec(), b = zaretest::plainSpec();
    for (int i = 5; i <= 48; ++i)
        b.params[(size_t) i] += 1; // 44 changed words a configure
    b.params[1] = 12;
    auto inst = zaretest::makeZare (zaretest::zareChannel (a));
    auto* zare = dynamic_cast<ZareInstrument*> (inst.get());
    test::renderBlocks (*inst, 64);
    // Without the audio thread draining, 1023 entries fill after 23 hand-overs; later ones rebuild.
    for (int round = 0; round < 41; ++round)
        inst->configure (zaretest::zareChannel (round % 2 == 0 ? b : a), 120.0);
    inst->noteOn (69, 1.0f);
    const auto out = test::renderBlocks (*inst, 8820);
    EXPECT_EQ (zare->currentEngine()->patch().values[1], 12);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 2205), 880.0, 2.0);
}
} // namespace
} // namespace kelv
