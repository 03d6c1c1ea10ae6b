// The VeroWave channel instrument: what the rack's calls do to its notes.
#include "engine/rack/ChannelInstruments.h"
#include "instruments/RenderState.h"
#include "instruments/verowave/VeroWaveInstrument.h"
#include "tests/instruments/TestSignals.h"
#include "VeroWaveFixtures.h"

#include <gtest/gtest.h>

namespace kelv
{
namespace
{
using namespace vwtest;

dw::Zone sustainedZone()
{
    auto z = playingZone (44100);
    z.playMode = 2;
    z.loopEnd = 44100;
    return z;
}

std::unique_ptr<dw::VeroWaveInstrument> configured (const Bytes& state)
{
    auto inst = std::make_unique<dw::VeroWaveInstrument> (std::vector<std::shared_ptr<const dw::ZoneSamples>> {
        dw::makeZoneSamples (*sineCycles (100, 441), false) });
    inst->prepare (44100.0);
    ChannelDef c;
    c.instrument = 39;
    c.pluginState = state;
    inst->configure (c, 120.0);
    return inst;
}

int soundingVoices (const dw::VeroWaveInstrument& inst)
{
    int n = 0;
    for (const auto& v : inst.getEngine().voices)
        n += v.sounding() && v.ampState != 4 ? 1 : 0;
    return n;
}

TEST (VeroWaveInstrument, SilentWithoutAPlayableState)
{
    auto state = stateBytes ({ programOf ({ sustainedZone() }) });
    auto program = programOf ({});
    for (const auto& bytes : { Bytes {}, stateBytes ({ program }), stateBytes ({ programOf ({ sustainedZone() }) }, 0, 35) })
    {
        auto inst = configured (bytes);
        inst->noteOn (60, 0.8f);
        std::vector<float> l (512, 0.25f), r (512, 0.25f);
        inst->render (l.data(), r.data(), 512, 1.0f, 1.0f);
        EXPECT_TRUE (std::all_of (l.begin(), l.end(), [] (float x) { return x == 0.25f; }));
        EXPECT_TRUE (inst->isSilent());
    }
    // Before its configure the instrument plays nothing either.
    dw::VeroWaveInstrument early ({});
    early.noteOn (60, 0.8f);
    EXPECT_TRUE (early.isSilent());
}

TEST (VeroWaveInstrument, NotesAndReleases)
{
    auto inst = configured (stateBytes ({ programOf ({ sustainedZone() }) }));
    inst->noteOn (60, 0.8f);
    inst->noteOn (60, 0.5f);
    inst->noteOn (200, 0.5f); // kept as key 127
    test::renderBlocks (*inst, 256);
    EXPECT_EQ (soundingVoices (*inst), 3);
    inst->noteOff (60);
    EXPECT_EQ (soundingVoices (*inst), 1);
    inst->noteOff (200); // the note was stored as 127: 200 releases nothing
    EXPECT_EQ (soundingVoices (*inst), 1);
    inst->noteOff (127);
    EXPECT_EQ (soundingVoices (*inst), 0);
    inst->noteOn (50, 0.0f); // velocity 0 still starts a voice, silent
    EXPECT_EQ (soundingVoices (*inst), 1);
    EXPECT_LT (test::peak (test::renderBlocks (*inst, 4410).left), 1.0e-9);
    inst->allNotesOff();
    EXPECT_EQ (soundingVoices (*inst), 0);
}

TEST (VeroWaveInstrument, ChannelGainsBecomeVolumeAndPan)
{
    struct Case
    {
        float left, right;
        double leftShare; // of the output's power
    };
    for (const auto& c : std::vector<Case> { { 1.0f, 0.0f, 1.0 }, { 0.0f, 1.0f, 0.0 }, { 0.7f, 0.7f, 0.5 } })
    {
        auto inst = configured (stateBytes ({ programOf ({ sustainedZone() }) }));
        inst->noteOn (60, 0.8f);
        const auto out = test::renderWithGains (*inst, 8820, c.left, c.right);
        const double l = test::rms (out.left, 4410), r = test::rms (out.right, 4410);
        EXPECT_NEAR (l * l / (l * l + r * r), c.leftShare, 1.0e-4) << c.left << " " << c.right;
    }
    // The level follows the channel volume through the note gain.
    const auto levelAt = [] (float g) {
        auto inst = configured (stateBytes ({ programOf ({ sustainedZone() }) }));
        inst->noteOn (60, 0.8f);
        return test::rms (test::renderWithGains (*inst, 8820, g, g).left, 4410);
    };
    EXPECT_NEAR (levelAt (0.35f) / levelAt (0.7f), 0.5, 1.0e-3);
}

TEST (VeroWaveInstrument, SlidesGlideAndFollowThePitch)
{
    // A slide of an octave over 4410 samples ends on the doubled pitch.
    auto inst = configured (stateBytes ({ programOf ({ sustainedZone() }) }));
    inst->setPitch (0.0f, 0.0f);
    inst->noteOn (60, 0.8f);
    test::renderBlocks (*inst, 2205);
    inst->slideTo (72, 0.0f, 4410.0f);
    auto out = test::renderBlocks (*inst, 22050);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 8820), 882.0, 0.5);

    // A channel pitch change moves the sounding note; an infinite one is ignored.
    inst->setPitch (-1200.0f, 0.0f);
    inst->setPitch (std::numeric_limits<float>::infinity(), 0.0f);
    out = test::renderBlocks (*inst, 22050);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 2205), 441.0, 0.5);

    // The rack's glide hand-over: a request of 0 samples is none; one below a sample is raised
    // to one sample and done by the next chunk.
    for (float samples : { 0.0f, 0.5f })
    {
        auto glide = configured (stateBytes ({ programOf ({ sustainedZone() }) }));
        auto& ctx = threadRenderContext();
        ctx = ThreadRenderContext {};
        ctx.glideCents = 300.0f;
        ctx.glideSamples = samples;
        glide->setNextNote (0.0f, 300.0f, false); // the rack starts the note where the glide starts
        glide->noteOn (60, 0.8f);
        EXPECT_EQ (ctx.glideTaken, samples > 0.0f ? 1 : 0);
        ctx = ThreadRenderContext {};
        out = test::renderBlocks (*glide, 8820);
        EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 441), samples > 0.0f ? 441.0 : 441.0 * std::pow (2.0, 0.25), 0.5) << samples;
    }
}

TEST (VeroWaveInstrument, GlideTimeOfTheProgram)
{
    // With a glide time of 0.5 a new note moves from the previous key over 0.626 s.
    auto program = programOf ({ sustainedZone() });
    program.settings.glideTime = 0.5f;
    auto inst = configured (stateBytes ({ program }));
    inst->noteOn (48, 0.8f);
    test::renderBlocks (*inst, 4410);
    inst->noteOff (48);
    inst->noteOn (60, 0.8f);
    const auto out = test::renderBlocks (*inst, 44100);
    const double half = test::zeroCrossingHz (out.left, 44100.0, 13000, 14600); // about half way
    EXPECT_NEAR (half, 441.0 * std::pow (2.0, -0.5), 10.0);
    EXPECT_NEAR (test::zeroCrossingHz (out.left, 44100.0, 28000), 441.0, 0.5);
}
TEST (VeroWaveInstrument, TheRackLoadsEachZonesSampleInItsFormat)
{
    // Zone 0 names no file, zone 1 a 16-bit file, zone 2 a float file, zone 3 one that fails.
    auto zone = sustainedZone();
    ChannelDef channel;
    channel.instrument = 39;
    channel.pluginState = stateBytes ({ programOf ({ zone, zone, zone, zone }) });
    channel.zones = { SampleZone {}, SampleZone { "int.wav" }, SampleZone { "float.wav" }, SampleZone { "gone.wav" } };
    channel.modelParams = dw::encodeZoneFormats ({ true, true, false, true });
    RackState::Factories factories;
    std::vector<std::string> asked;
    factories.loadSample = [&asked] (const std::string& path) -> std::shared_ptr<const SampleData> {
        asked.push_back (path);
        return path == "gone.wav" ? nullptr : sineCycles (100, 10);
    };
    const auto inst = makeChannelInstrument (channel, 48000.0, 120.0, factories, nullptr);
    const auto* vero = dynamic_cast<const dw::VeroWaveInstrument*> (inst.get());
    ASSERT_NE (vero, nullptr);
    EXPECT_TRUE (vero->isReady());
    EXPECT_EQ (asked, (std::vector<std::string> { "int.wav", "float.wav", "gone.wav" }));
    const auto& samples = vero->getEngine().zoneSamples;
    ASSERT_EQ (samples.size(), 4u);
    EXPECT_EQ (samples[0], nullptr);
    ASSERT_NE (samples[1], nullptr);
    EXPECT_EQ (samples[1]->bitsPerSample, 16);
    ASSERT_NE (samples[2], nullptr);
    EXPECT_EQ (samples[2]->bitsPerSample, 32);
    EXPECT_EQ (samples[3], nullptr);
}
} // namespace
} // namespace kelv
