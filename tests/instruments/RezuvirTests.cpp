// Rezuvir: reading its states, and its drum pads measured on real renders.
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/RenderState.h"
#include "instruments/rezuvir/RezuvirInstrument.h"
#include "instruments/rezuvir/RezuvirState.h"
#include "model/ChannelDef.h"
#include "RezuvirFixtures.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

// ---- state ---------------------------------------------------------------------------------

TEST (RezuvirState, LengthSubtypeAndParameterArea)
{
    const auto good = rezuvirState (rezuvirDrumParams());
    RezuvirState s;
    ASSERT_TRUE (parseRezuvirState (good, s));
    EXPECT_EQ (s.kitName, "Kit");
    EXPECT_EQ (s.cutGroups, (std::array<std::uint8_t, 16> {}));
    EXPECT_EQ (rezuvirPadName (good, 0), ""); // no names in so short a state

    auto longer = good;
    putU32 (longer, 4, (std::uint32_t) longer.size()); // claims 8 bytes more than there are
    EXPECT_FALSE (isRezuvirState (longer));
    auto empty = good;
    putU32 (empty, 4, 0);
    EXPECT_FALSE (isRezuvirState (empty));
    auto subtype = good;
    putU32 (subtype, 8, 0x444D5336); // version 6 does not exist
    EXPECT_FALSE (isRezuvirState (subtype));
    auto tag = good;
    tag[0] = 'X';
    EXPECT_FALSE (isRezuvirState (tag));
    auto shortParams = good;
    shortParams.resize (shortParams.size() - 4);
    putU32 (shortParams, 4, (std::uint32_t) shortParams.size() - 8);
    EXPECT_FALSE (isRezuvirState (shortParams));
    EXPECT_EQ (rezuvirKitName (shortParams), "");
}

TEST (RezuvirState, CutGroupsAndNamesByLength)
{
    struct Case
    {
        size_t after; // bytes after the parameters
        bool names;
        std::uint8_t firstGroup;
    };
    for (const auto& c : { Case { 16416 + 2048 + 16, true, 3 }, Case { 16416 + 16, false, 3 }, Case { 16416 + 5, false, 3 },
                           Case { 18464, false, 0 }, Case { 16416, false, 0 } })
    {
        auto bytes = rezuvirState (rezuvirDrumParams(), 0x444D5335, c.after);
        const size_t groups = c.after > 18464 ? 21612 : 19564;
        if (c.after > 16416 && c.after != 18464)
            bytes[groups] = 3;
        if (c.names)
        {
            std::memcpy (bytes.data() + 19564 + 128, "Snare", 5);
            std::memcpy (bytes.data() + 19564 + 256, "Bad\tname", 8);
        }
        RezuvirState s;
        ASSERT_TRUE (parseRezuvirState (bytes, s)) << c.after;
        EXPECT_EQ (s.cutGroups[0], c.firstGroup) << c.after;
        EXPECT_EQ (rezuvirPadName (bytes, 1), c.names ? "Snare" : "") << c.after;
        EXPECT_EQ (rezuvirPadName (bytes, 2), "") << c.after;
        EXPECT_EQ (rezuvirPadName (bytes, 16), "") << c.after;
    }
}

TEST (RezuvirState, VersionThreeRetriggerCountsAreScaled)
{
    auto params = rezuvirDrumParams();
    params[6] = 3.0f;
    params[44 + 6] = 4.0f;
    const auto bytes = rezuvirState (params, 0x444D5333);
    RezuvirState s;
    ASSERT_TRUE (parseRezuvirState (bytes, s));
    EXPECT_FLOAT_EQ (s.params[6], 1.0f);
    EXPECT_FLOAT_EQ (s.params[44 + 6], 1.0f);
    EXPECT_EQ (rezuvirParam (bytes, 6), 3.0f); // the bytes keep what was stored
    EXPECT_TRUE (std::isnan (rezuvirParam (bytes, 720)));

    auto edited = bytes;
    setRezuvirParam (edited, 7, 0.25f);
    EXPECT_EQ (rezuvirParam (edited, 7), 0.25f);
    setRezuvirParam (edited, 720, 0.25f);
    std::vector<std::uint8_t> broken (bytes.begin(), bytes.begin() + 100);
    const auto kept = broken;
    setRezuvirParam (broken, 7, 0.5f);
    EXPECT_EQ (broken, kept);
}

TEST (RezuvirState, RandomTruncatedAndOversizedBytes)
{
    std::mt19937 rng (36);
    const auto good = rezuvirState (rezuvirDrumParams(), 0x444D5335, 18464 + 16);
    for (int round = 0; round < 2000; ++round)
    {
        std::vector<std::uint8_t> bytes;
        switch (round % 3)
        {
            case 0: bytes.assign (good.begin(), good.begin() + (long) (rng() % good.size())); break;
            case 1:
                bytes.resize (rng() % 400);
                for (auto& b : bytes)
                    b = (std::uint8_t) rng();
                if (bytes.size() >= 12 && rng() % 2 == 0)
                    std::memcpy (bytes.data(), good.data(), 12); // a plausible head over random rest
                break;
            default:
                bytes = good;
                bytes.resize (good.size() + rng() % 3000, (std::uint8_t) rng());
                putU32 (bytes, 4, (std::uint32_t) (rng() % (bytes.size() + 100)));
        }
        RezuvirState s;
        const bool ok = parseRezuvirState (bytes, s);
        EXPECT_EQ (isRezuvirState (bytes), ok);
        for (unsigned pad : { 0u, 15u, 16u })
            (void) rezuvirPadName (bytes, pad);
        EXPECT_EQ (std::isnan (rezuvirParam (bytes, rng() % 720)), ! ok || false);
        auto copy = bytes;
        setRezuvirParam (copy, rng() % 800, 0.5f);
        EXPECT_EQ (copy.size(), bytes.size());
    }
}

// ---- sound ---------------------------------------------------------------------------------

TEST (RezuvirInstrument, StatesOfAnyValuesPlayFinite)
{
    std::mt19937 rng (720);
    const float odd[] = { std::nanf (""), INFINITY, -INFINITY, 1.0e30f, -1.0e30f, -3.0f, 2.0f };
    for (int round = 0; round < 40; ++round)
    {
        auto params = rezuvirDrumParams();
        for (int i = 0; i < 200; ++i)
        {
            const auto at = rng() % 720;
            params[at] = rng() % 3 == 0 ? odd[rng() % 7] : (float) (rng() % 1000) / 999.0f;
        }
        params[4] = 60.0f;
        RezuvirInstrument inst;
        inst.prepare (44100.0);
        ChannelDef c;
        c.pluginState = rezuvirState (params);
        inst.configure (c, 120.0);
        inst.noteOn (60, (float) (rng() % 100) / 99.0f);
        const auto out = renderBlocks (inst, 4410);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << round << " " << i;
    }
}

std::unique_ptr<RezuvirInstrument> drums (const std::array<float, 720>& params, double rate = 44100.0, float pitch = 0.0f,
                                          std::vector<std::uint8_t> cutGroups = {})
{
    auto inst = std::make_unique<RezuvirInstrument>();
    inst->prepare (rate);
    ChannelDef c;
    c.pluginState = rezuvirState (params, 0x444D5335, cutGroups.empty() ? 0 : 16416 + 16);
    for (size_t i = 0; i < cutGroups.size(); ++i)
        c.pluginState[19564 + i] = cutGroups[i];
    c.samplerSettings.pitch = pitch;
    inst->configure (c, 120.0);
    return inst;
}

TEST (RezuvirInstrument, VelocitySteps)
{
    EXPECT_EQ (RezuvirInstrument::velocityLevel (1.0f), 127);
    EXPECT_EQ (RezuvirInstrument::velocityLevel (0.0f), 0);
    EXPECT_EQ (RezuvirInstrument::velocityLevel (0.5f), (int) (0.64 * std::log (11.0) * 0.32845873 * 127.0));
}

TEST (RezuvirInstrument, PadsSoundForTheirKeysOnly)
{
    auto params = rezuvirDrumParams();
    auto inst = drums (params);
    inst->noteOn (61, 1.0f);
    inst->noteOn (60, 0.0f); // velocity 0 starts nothing
    EXPECT_TRUE (inst->isSilent());
    EXPECT_EQ (peak (renderBlocks (*inst, 4410).left), 0.0);
    inst->noteOn (60, 1.0f);
    EXPECT_FALSE (inst->isSilent());
    const auto out = renderBlocks (*inst, 8820);
    EXPECT_GT (rms (out.left), 0.01);
    EXPECT_GT (rms (out.right), 0.01);

    params[2] = 0.5f; // muted unless exactly 0
    auto muted = drums (params);
    muted->noteOn (60, 1.0f);
    EXPECT_TRUE (muted->isSilent());

    params[2] = 0.0f;
    params[44 + 3] = 1.0f; // another pad soloed: only it plays
    auto solo = drums (params);
    solo->noteOn (60, 1.0f);
    EXPECT_TRUE (solo->isSilent());
}

/** The fundamental of the default drum: the lanes 256 and 257 ring at 38000 / (2 x 256) Hz. */
double drumHz (RezuvirInstrument& inst, double rate)
{
    inst.noteOn (60, 1.0f);
    const auto out = renderBlocks (inst, (int) (rate * 0.4));
    return zeroCrossingHz (out.left, rate, (size_t) (rate * 0.05));
}

TEST (RezuvirInstrument, PitchFollowsTheRateAndTheChannelPitch)
{
    const double expected = 38000.0 / (2.0 * 255.5);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto plain = drums (rezuvirDrumParams(), rate);
        EXPECT_NEAR (drumHz (*plain, rate), expected, expected * 0.01) << rate;
        auto octave = drums (rezuvirDrumParams(), rate, 12.0f);
        EXPECT_NEAR (drumHz (*octave, rate), 2.0 * expected, expected * 0.02) << rate;
    }
}

TEST (RezuvirInstrument, CutGroupsChokeAndQuietVoicesEnd)
{
    auto params = rezuvirDrumParams();
    for (int j = 0; j < 44; ++j)
        params[(size_t) (44 + j)] = params[(size_t) j];
    params[44 + 4] = 62.0f; // pad 1 on key 62
    params[33] = 1.0f;       // pad 0 holds for 3 s
    auto choked = drums (params, 44100.0, 0.0f, { 3, 3 });
    auto free = drums (params, 44100.0, 0.0f, { 3, 0 });
    for (auto* i : { choked.get(), free.get() })
    {
        i->noteOn (60, 1.0f);
        renderBlocks (*i, 4410);
        i->noteOn (62, 1.0f);
        i->noteOff (60); // a note-off never shortens a pad
    }
    const auto c = renderBlocks (*choked, 44100), f = renderBlocks (*free, 44100);
    // The choked pad fades at 0.999 a stream sample: gone within a few hundred ms.
    EXPECT_LT (rms (c.left, 30000, 44100), rms (f.left, 30000, 44100) * 0.1);

    // A pad whose output never passes 1e-4 ends 0.5 s after its hit.
    auto quiet = rezuvirDrumParams();
    quiet[7] = 0.0f; // exciter level 1e-4
    quiet[9] = 0.0f; // click only
    quiet[11] = 0.0f;
    quiet[14] = 0.5f; // both lanes weigh 0
    auto q = drums (quiet);
    q->noteOn (60, 1.0f);
    renderBlocks (*q, (int) (44100 * 0.45));
    EXPECT_FALSE (q->isSilent());
    renderBlocks (*q, (int) (44100 * 0.1));
    EXPECT_TRUE (q->isSilent());
}

TEST (RezuvirInstrument, ChannelGainsMasterAndBlockSplits)
{
    auto params = rezuvirDrumParams();
    params[705] = 0.5f;
    auto inst = drums (params);
    inst->noteOn (60, 1.0f); // takes the state over, with the output gain settled on its master level
    EXPECT_NEAR (inst->engineState().outLeft, 0.125 * std::pow (10.0, 0.8), 1.0e-4);
    const auto left = renderWithGains (*inst, 8820, 1.0f, 0.0f);
    EXPECT_GT (rms (left.left), 0.01);
    EXPECT_EQ (peak (left.right, 2000, 8820), 0.0);

    std::vector<float> reference;
    for (int block : { 512, 1, 100, 333 })
    {
        auto d = drums (rezuvirDrumParams(), 48000.0);
        d->noteOn (60, 0.8f);
        const auto out = renderBlocks (*d, 24000, block);
        if (reference.empty())
        {
            reference = out.left;
            continue;
        }
        double worst = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
            worst = std::max (worst, (double) std::abs (out.left[i] - reference[i]));
        EXPECT_LT (worst, 1.0e-4) << block;
    }
}

TEST (RezuvirInstrument, ParametersAndStatesThatDoNotParse)
{
    auto inst = drums (rezuvirDrumParams());
    inst->setParameter (4, 0.0f);   // a trigger key: ignored
    inst->setParameter (719, 1.0f); // no role
    inst->setParameter (0, std::nanf (""));
    EXPECT_EQ (inst->engineState().params[4], 60.0f);
    inst->setParameter (35, 0.5f); // velocity slot destination: code 14
    EXPECT_EQ (inst->engineState().params[35], 14.0f);
    inst->setParameter (2, 0.5f); // mute takes 0 or 1
    EXPECT_EQ (inst->engineState().params[2], 1.0f);

    // A state that does not parse leaves the sound as it was.
    auto d = drums (rezuvirDrumParams());
    ChannelDef broken;
    broken.pluginState = { 1, 2, 3 };
    d->configure (broken, 120.0);
    d->noteOn (60, 1.0f);
    EXPECT_GT (rms (renderBlocks (*d, 4410).left), 0.01);

    auto fresh = createInstrument (InstrumentKind::rezuvir, nullptr);
    ASSERT_NE (dynamic_cast<RezuvirInstrument*> (fresh.get()), nullptr);
    fresh->noteOn (0, 1.0f); // no state: every pad sits on key 0 and stays silent
    EXPECT_EQ (peak (renderBlocks (*fresh, 44100).left), 0.0);
}
} // namespace
} // namespace kelv
