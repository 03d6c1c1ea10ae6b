// Zivero and Dareri Zor: tables from the engine file, states, parameters, and real renders.
#include "instruments/InstrumentFactory.h"
#include "instruments/InstrumentKind.h"
#include "instruments/RenderState.h"
#include "instruments/drgen/zivero/ZiveroInstrument.h"
#include "model/ChannelDef.h"
#include "tests/support/AllocationCounting.h"
#include "ConfigureHammer.h"
#include "TestSignals.h"
#include "ZiveroFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using namespace test;

/** The frequency near `expected` (within 5 %) where the signal's spectrum peaks: the oscillators
    carry a floor of noise that defeats zero-crossing counts. */
double ziveroPeakHz (const std::vector<float>& x, double rate, double expected, size_t from, size_t to)
{
    double best = expected, bestLevel = -1.0;
    for (double f = expected * 0.95; f <= expected * 1.05; f += expected * 0.0005)
    {
        const double level = toneLevel (x, f, rate, from, to);
        if (level > bestLevel)
        {
            bestLevel = level;
            best = f;
        }
    }
    return best;
}

// ---- tables ------------------------------------------------------------------------------------

TEST (ZiveroTables, LoadFromTheEngineFileByDigest)
{
    const auto& files = ZiveroEngineFiles::get();
    ASSERT_NE (files.ziveroTables, nullptr);
    ASSERT_NE (files.oxuTables, nullptr);
    EXPECT_FALSE (files.ziveroTables->oxu);
    EXPECT_TRUE (files.oxuTables->oxu);
    EXPECT_TRUE (ziveroTablesAvailable (files.zivero));
    EXPECT_FALSE (isZiveroOxuEngine (files.zivero));
    EXPECT_TRUE (isZiveroOxuEngine (files.oxu));
    EXPECT_EQ (loadZiveroTables (files.zivero), files.ziveroTables); // shared while alive

    const auto& t = *files.ziveroTables;
    EXPECT_EQ (t.noise.size(), (size_t) ziveroNoiseLength);
    EXPECT_EQ (t.lfoShape[2170], t.lfoShape[0]);
    EXPECT_NEAR (*std::max_element (t.lfoShape.begin(), t.lfoShape.end()), 1.0f, 1e-6f);
    EXPECT_NEAR (*std::min_element (t.lfoShape.begin(), t.lfoShape.end()), -1.0f, 1e-6f);
    EXPECT_NEAR (t.lfoShape[542], 1.0f, 1e-3f); // a quarter of the sine cycle
    ASSERT_EQ (t.steps.size(), (size_t) 1025 * 32);
    float sum = 0.0f;
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (t.steps[(size_t) k], t.steps[(size_t) (16 + k)]);
        if (k < 15)
            EXPECT_EQ (t.steps[(size_t) (32 * 1024 + k + 1)], t.steps[(size_t) k]); // row 1024 is row 0 one tap later
        sum += t.steps[(size_t) k];
    }
    EXPECT_EQ (t.steps[32 * 1024], 0.0f);
    EXPECT_NEAR (sum, 1.0f, 0.1f); // a band-limited impulse of about unit area: its running sum is the step

    // The same file named with backslashes is its own cache entry but reads the same bytes.
    auto backslashed = files.zivero;
    std::replace (backslashed.begin(), backslashed.end(), '/', '\\');
    const auto again = loadZiveroTables (backslashed, files.digests);
    ASSERT_NE (again, nullptr);
    EXPECT_NE (again, files.ziveroTables);
    EXPECT_EQ (again->noise, t.noise);
}

TEST (ZiveroTables, UnusableFilesGiveNothing)
{
    const auto& files = ZiveroEngineFiles::get();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zivero-bad", "");
    folder.createDirectory();
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto changed = ziveroEngineFileBytes (false);
    changed[0x105CC0 + 10] ^= 1;
    auto shortFile = ziveroEngineFileBytes (false);
    shortFile.resize (4095);
    auto cut = ziveroEngineFileBytes (false);
    cut.resize (0x252ED0 + 100);
    const Case cases[] = { { "one byte changed", changed }, { "4095 bytes", shortFile }, { "cut inside the LFO block", cut }, { "empty", {} } };
    for (const auto& c : cases)
    {
        const auto path = folder.getChildFile (c.what).getFullPathName().toStdString();
        std::ofstream (path, std::ios::binary).write ((const char*) c.bytes.data(), (std::streamsize) c.bytes.size());
        auto digests = files.digests;
        if (std::string (c.what) == "cut inside the LFO block")
            digests.zivero = ziveroFileDigest (c.bytes); // a recognised file whose block lies outside it
        EXPECT_EQ (loadZiveroTables (path, digests), nullptr) << c.what;
    }
    EXPECT_EQ (loadZiveroTables (folder.getChildFile ("missing").getFullPathName().toStdString(), files.digests), nullptr);
    EXPECT_FALSE (ziveroTablesAvailable (""));
    folder.deleteRecursively();
}

TEST (ZiveroTables, DamagedSectionTablesNeverReadOutside)
{
    // Recognised files (their own digests accepted) whose section headers or length are damaged.
    const auto& files = ZiveroEngineFiles::get();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zivero-fuzz", "");
    folder.createDirectory();
    std::mt19937 rng (123);
    const auto good = ziveroEngineFileBytes (false);
    for (int round = 0; round < 24; ++round)
    {
        auto bytes = good;
        const size_t header = 88 + 240;
        switch (round % 4)
        {
            case 0: ziveroPutU32 (bytes, 60, rng()); break;                                     // the signature anywhere
            case 1: ziveroPutU32 (bytes, header + 8 + 4 * (rng() % 4), rng()); break;           // a section field
            case 2: bytes.resize (4096 + rng() % (bytes.size() - 4096)); break;                 // cut short
            default: { const std::uint16_t many = 0xFFFF; ziveroPut (bytes, 70, &many, 2); } // sections past the end
        }
        const auto path = folder.getChildFile ("f" + std::to_string (round)).getFullPathName().toStdString();
        std::ofstream (path, std::ios::binary).write ((const char*) bytes.data(), (std::streamsize) bytes.size());
        const auto t = loadZiveroTables (path, { ziveroFileDigest (bytes), "" });
        if (t != nullptr)
        {
            EXPECT_EQ (t->noise.size(), (size_t) ziveroNoiseLength);
            EXPECT_TRUE (std::isfinite (t->lfoShape[100]));
        }
    }
    folder.deleteRecursively();
    EXPECT_NE (files.ziveroTables, nullptr);
}

TEST (ZiveroTables, PowersFollowTheExponentTables)
{
    ZiveroEngineFiles::get();
    for (float x : { -20.0f, -3.3f, -0.5f, 0.0f, 0.001f, 1.0f, 7.25f, 30.0f })
    {
        EXPECT_NEAR (vendorPow (2.0f, x), std::exp2 (x), std::exp2 (x) * 2e-7) << x;
        EXPECT_NEAR (vendorPowD (2.0, x), std::exp2 ((double) x), std::exp2 ((double) x) * 1e-14) << x;
    }
    EXPECT_EQ (vendorPow (3.0f, 2.5f), (float) std::pow (3.0L, 2.5L));
    EXPECT_EQ (vendorPowD (0.1, 0.5), (double) std::pow (0.1L, 0.5L));
}

// ---- state and parameters ----------------------------------------------------------------------

TEST (ZiveroState, ClassicAndExtendedBlobs)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> blob;
        bool valid, extended;
        size_t changes;
        bool align = false;
    };
    auto nanAt40 = ziveroClassicState();
    {
        // 40 values, the last of them NaN.
        std::vector<std::uint8_t> b (33 + 160 + 12, 0);
        std::memcpy (b.data(), nanAt40.data(), 33);
        ziveroPutU32 (b, 29, 40);
        const float nan = std::nanf ("");
        ziveroPut (b, 33 + 4 * 39, &nan, 4);
        nanAt40 = b;
    }
    auto v5 = ziveroClassicState ({}, 4);
    ziveroPutU32 (v5, 25, 5);
    auto count0 = ziveroClassicState();
    ziveroPutU32 (count0, 29, 0);
    auto count65 = ziveroClassicState();
    ziveroPutU32 (count65, 29, 65);
    auto nanAt200 = ziveroOxuState();
    {
        std::vector<std::uint8_t> b (33 + 4 * 201 + 4 + 3, 0);
        std::memcpy (b.data(), nanAt200.data(), 33 + 4 * 155);
        ziveroPutU32 (b, 29, 201);
        const float nan = std::nanf ("");
        ziveroPut (b, 33 + 4 * 200, &nan, 4);
        nanAt200 = b;
    }
    auto v3BadTrail = ziveroOxuState ({}, 3);
    v3BadTrail.back() = 1;
    auto v2Trail = ziveroOxuState ({}, 2);
    v2Trail.push_back (0);
    v2Trail.push_back (1);
    const Case cases[] = {
        { "classic v4", ziveroClassicState ({}, 4, 1), true, false, 38, true },
        { "classic v2 synced LFO", ziveroClassicState ({ { 6, 1.0f } }, 2), true, false, 39 },
        { "classic v3 free LFO", ziveroClassicState ({ { 6, 0.2f } }, 3), true, false, 38 },
        { "classic NaN 40th", nanAt40, false, false, 36 },
        { "classic v5", v5, false, false, 0 },
        { "classic count 0", count0, false, false, 0 },
        { "classic count 65", count65, false, false, 0 },
        { "extended v0", ziveroOxuState ({}, 0), true, true, 0 },
        { "extended NaN at 200", nanAt200, true, true, 155 },
        { "extended v3 bad trail", v3BadTrail, false, true, 155 },
        { "extended v2 trailing bytes ignored", v2Trail, true, true, 155 },
        { "random", { 1, 2, 3 }, false, false, 0 },
    };
    for (const auto& c : cases)
    {
        const auto p = readZiveroState (c.blob);
        EXPECT_EQ (p.valid, c.valid) << c.what;
        EXPECT_EQ (p.extended, c.extended) << c.what;
        EXPECT_EQ (p.changes.size(), c.changes) << c.what;
        EXPECT_EQ (p.alignToGrid, c.align) << c.what;
        EXPECT_EQ (isZiveroState (c.blob), c.valid) << c.what;
        EXPECT_EQ (isZiveroOxuState (c.blob), c.valid && c.extended) << c.what;
    }
    const auto classic = readZiveroState (ziveroClassicState ({ { 6, 1.0f } }, 2));
    EXPECT_EQ (classic.changes.back().first, -1);
    EXPECT_EQ (classic.changes[36].first, 73);
    EXPECT_EQ (classic.changes[37].first, 11);
    EXPECT_EQ (classic.values[48], classic.changes.back().second);
    EXPECT_EQ (classic.values[85], ziveroDefault (85)); // "Arp on" came from number 0
}

TEST (ZiveroState, RoutingWrappingAndOffsets)
{
    std::vector<std::pair<int, int>> ten;
    for (int k = 0; k < 10; ++k)
        ten.emplace_back (k, 37 + k);
    const auto blob = ziveroOxuState ({}, 3, ten, true);
    const auto p = readZiveroState (blob);
    ASSERT_TRUE (p.valid);
    EXPECT_TRUE (p.hasRouting);
    EXPECT_EQ (p.routing[7], std::make_pair (7, 44));

    std::vector<std::uint8_t> wrapped (16, 0);
    ziveroPutU32 (wrapped, 0, 1);
    ziveroPutU32 (wrapped, 4, 1);
    ziveroPutU32 (wrapped, 8, (std::uint32_t) blob.size());
    wrapped.insert (wrapped.end(), blob.begin(), blob.end());
    EXPECT_TRUE (isZiveroOxuState (wrapped));
    EXPECT_EQ (ziveroParamOffset (wrapped, 0), 49);
    EXPECT_EQ (ziveroParamOffset (blob, 0), 33);
    EXPECT_EQ (ziveroParamOffset (blob, 155), -1);
    EXPECT_EQ (ziveroParamOffset (ziveroClassicState(), 35), 33 + 4 * 35);
    EXPECT_EQ (ziveroParamOffset ({ 1, 2, 3 }, 0), -1);
    auto tooLong = wrapped;
    ziveroPutU32 (tooLong, 8, (std::uint32_t) blob.size() + 1);
    EXPECT_FALSE (isZiveroState (tooLong));
}

TEST (ZiveroState, RandomTruncatedAndOversizedBytes)
{
    std::mt19937 rng (258);
    const std::vector<std::uint8_t> goods[] = { ziveroClassicState ({}, 3), ziveroOxuState ({}, 4, { { 1, 2 } }, true) };
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = goods[round % 2];
        switch (round % 3)
        {
            case 0: bytes.resize (rng() % (bytes.size() + 1)); break;
            case 1:
                for (int k = 0; k < 6; ++k)
                    bytes[rng() % bytes.size()] = (std::uint8_t) rng();
                break;
            default: bytes.resize (bytes.size() + rng() % 5000, (std::uint8_t) rng());
        }
        const auto p = readZiveroState (bytes);
        ChannelDef c;
        c.pluginState = bytes;
        const auto number = (int) (rng() % 200);
        const auto offset = ziveroParamOffset (bytes, number);
        EXPECT_LE (offset + 4, p.valid ? (int) bytes.size() : 3);
        (void) natives::readZiveroParam (c, number);
        (void) natives::writeZiveroOxuParam (c, number, 0.5f);
        EXPECT_EQ (c.pluginState.size(), bytes.size());
    }
}

TEST (ZiveroParams, RegistryReadsAndWritesInPlace)
{
    ChannelDef c;
    c.pluginState = ziveroClassicState ({ { 5, 1.7f }, { 6, -0.2f }, { 7, std::nanf ("") } }, 4);
    // NaN makes the blob unreadable: store it after building.
    c.pluginState = ziveroClassicState ({ { 5, 1.7f }, { 6, -0.2f } }, 4);
    EXPECT_EQ (natives::readZiveroParam (c, 5), 1.0f);
    EXPECT_EQ (natives::readZiveroParam (c, 6), 0.0f);
    EXPECT_FALSE (natives::readZiveroOxuParam (c, 5).has_value());
    EXPECT_FALSE (natives::readZiveroParam (c, 36).has_value());
    const auto before = c.pluginState;
    EXPECT_FALSE (natives::writeZiveroParam (c, 5, std::nanf ("")));
    EXPECT_EQ (c.pluginState, before);
    EXPECT_TRUE (natives::writeZiveroParam (c, 5, 1.7f));
    float stored;
    std::memcpy (&stored, c.pluginState.data() + 53, 4);
    EXPECT_EQ (stored, 1.7f);
    EXPECT_FALSE (natives::writeZiveroOxuParam (c, 5, 0.5f));

    ChannelDef x;
    x.pluginState = ziveroOxuState ({ { 84, 0.25f } });
    EXPECT_EQ (natives::readZiveroOxuParam (x, 84), 0.25f);
    EXPECT_FALSE (natives::readZiveroParam (x, 84).has_value());

    const auto& classic = ziveroParamSpecs();
    const auto& oxu = ziveroOxuParamSpecs();
    EXPECT_EQ (classic.size(), 36u);
    EXPECT_EQ (oxu.size(), 153u);
    EXPECT_EQ (oxu[83].number, 83);
    EXPECT_EQ (oxu[84].number, 85);
    EXPECT_EQ (oxu[90].number, 92);
    EXPECT_EQ (classic[5].name, "LFO rate");
    EXPECT_TRUE (std::is_sorted (oxu.begin(), oxu.end(), [] (const auto& a, const auto& b) { return a.number < b.number; }));
}

// ---- sound -------------------------------------------------------------------------------------

ChannelDef ziveroChannel (bool oxu, std::map<int, float> values = {})
{
    const auto& files = ZiveroEngineFiles::get();
    ChannelDef c;
    c.instrument = (std::uint8_t) (oxu ? InstrumentKind::ziverooxu : InstrumentKind::zivero);
    c.sample = oxu ? files.oxu : files.zivero;
    c.pluginState = oxu ? ziveroOxuState (values) : ziveroClassicState (values);
    return c;
}

std::unique_ptr<ZiveroInstrument> ziveroPlayer (const ChannelDef& c, double rate = 44100.0)
{
    auto inst = std::make_unique<ZiveroInstrument>();
    inst->prepare (rate);
    inst->configure (c, 120.0);
    return inst;
}

TEST (ZiveroInstrument, NotesPlayAtTheirPitchAtEveryRate)
{
    struct Case
    {
        bool oxu;
        int key;
        double rate;
    };
    for (const auto& c : { Case { false, 69, 44100.0 }, Case { false, 57, 48000.0 }, Case { true, 69, 96000.0 }, Case { true, 81, 44100.0 } })
    {
        auto inst = ziveroPlayer (ziveroChannel (c.oxu), c.rate);
        inst->noteOn (c.key, 0.78125f);
        const int n = (int) (c.rate * 0.4);
        const auto out = renderBlocks (*inst, n, 256);
        const double hz = 440.0 * std::pow (2.0, (c.key - 69) / 12.0 * 1.0005);
        EXPECT_NEAR (ziveroPeakHz (out.left, c.rate, hz, (size_t) n / 4, (size_t) n), hz, hz * 0.002) << c.oxu << " " << c.key << " " << c.rate;
        EXPECT_GT (rms (out.left, (size_t) n / 2), 0.05) << c.rate;
    }
}

TEST (ZiveroInstrument, SameOutputForAnyBlockSplit)
{
    for (bool oxu : { false, true })
    {
        std::vector<Stereo> outs;
        for (int block : { 64, 256, 1000 })
        {
            auto inst = ziveroPlayer (ziveroChannel (oxu, { { oxu ? 69 : 30, 0.34f } })); // chorus on
            inst->noteOn (60, 0.8f);
            inst->noteOn (64, 0.5f);
            auto a = renderBlocks (*inst, 6000, block);
            inst->noteOff (60);
            inst->noteOff (64);
            auto b = renderBlocks (*inst, 6000, block);
            a.left.insert (a.left.end(), b.left.begin(), b.left.end());
            outs.push_back (a);
        }
        EXPECT_EQ (outs[0].left, outs[1].left) << oxu;
        EXPECT_EQ (outs[0].left, outs[2].left) << oxu;
    }
}

TEST (ZiveroInstrument, VelocityEnvelopeAndSilenceAfterRelease)
{
    // Gate-driven amplifier with full velocity sensitivity: level follows the velocity curve.
    double loud = 0.0, soft = 0.0;
    for (float velocity : { 1.0f, 0.5f })
    {
        auto inst = ziveroPlayer (ziveroChannel (false));
        inst->noteOn (60, velocity);
        const auto out = renderBlocks (*inst, 8820);
        (velocity == 1.0f ? loud : soft) = rms (out.left, 4410);
    }
    const auto curveGain = [] (double u) { return 0.98435 * u * u * u - 0.231573 * u * u + 0.247223 * u; };
    EXPECT_NEAR (20.0 * std::log10 (soft / loud), 20.0 * std::log10 (curveGain (64.0 / 127.0) / curveGain (1.0)), 0.3);

    // Release 0 (1 ms) on the first envelope: silent within a few ms, and isSilent after 0.25 s.
    auto inst = ziveroPlayer (ziveroChannel (false, { { 25, 0.0f } }));
    inst->noteOn (60, 0.8f);
    const auto held = renderBlocks (*inst, 4410);
    EXPECT_FALSE (inst->isSilent());
    inst->noteOff (60);
    const auto tail = renderBlocks (*inst, 22050);
    const double hz = 440.0 * std::pow (2.0, -9.0 / 12.0 * 1.0005);
    EXPECT_LT (toneLevel (tail.left, hz, 44100.0, 441, 4410), toneLevel (held.left, hz, 44100.0, 441, 4410) * 0.01);
    EXPECT_LT (peak (tail.left, 11025), 1e-4);
    EXPECT_TRUE (inst->isSilent());

    // Attack of 0.7 s (value 0.7): the level is still rising a quarter of a second in.
    auto slow = ziveroPlayer (ziveroChannel (false, { { 25, 0.0f }, { 26, 0.7f }, { 28, 1.0f } }));
    slow->noteOn (60, 0.8f);
    const auto rise = renderBlocks (*slow, 44100);
    EXPECT_LT (rms (rise.left, 8820, 13230) * 1.3, rms (rise.left, 35280, 39690));
}

TEST (ZiveroInstrument, ModelMismatchAndMissingFileStaySilent)
{
    const auto& files = ZiveroEngineFiles::get();
    struct Case
    {
        const char* what;
        ChannelDef channel;
    };
    auto swapped = ziveroChannel (false);
    swapped.sample = files.oxu;
    auto missing = ziveroChannel (true);
    missing.sample = "/nowhere/engine_x64.dll";
    auto broken = ziveroChannel (true);
    broken.pluginState.resize (60);
    for (const auto& c : { Case { "classic state, extended file", swapped }, Case { "no file", missing }, Case { "broken state", broken } })
    {
        auto inst = ziveroPlayer (c.channel);
        inst->noteOn (60, 1.0f);
        const auto out = renderBlocks (*inst, 4410);
        EXPECT_EQ (peak (out.left) + peak (out.right), 0.0) << c.what;
        EXPECT_TRUE (inst->isSilent()) << c.what;

        // The same settings arriving while a usable engine plays leave the channel silent too.
        auto playing = ziveroPlayer (ziveroChannel (c.channel.instrument == (std::uint8_t) InstrumentKind::ziverooxu));
        playing->noteOn (60, 1.0f);
        EXPECT_GT (peak (renderBlocks (*playing, 2205).left), 0.01) << c.what;
        playing->configure (c.channel, 120.0);
        renderBlocks (*playing, 64);
        EXPECT_EQ (playing->engineInUse(), nullptr) << c.what;
        EXPECT_EQ (peak (renderBlocks (*playing, 2205).left), 0.0) << c.what;
        EXPECT_TRUE (playing->isSilent()) << c.what;
    }
}

TEST (ZiveroInstrument, ChannelGainsAndRetrigger)
{
    auto inst = ziveroPlayer (ziveroChannel (false));
    inst->noteOn (60, 0.8f);
    const auto left = renderWithGains (*inst, 8820, std::sqrt (2.0f), 0.0f);
    EXPECT_GT (rms (left.left, 4410), 0.05);
    EXPECT_LT (rms (left.right, 4410), rms (left.left, 4410) * 1e-3);
    inst->noteOn (60, 0.8f); // again while held: released and started again in the engine
    ASSERT_NE (inst->engineInUse(), nullptr);
    EXPECT_EQ (inst->engineInUse()->heldCount, 1);
    const auto off = renderWithGains (*inst, 4410, 0.0f, 0.0f);
    EXPECT_LT (peak (off.left, 400), 1e-6); // the channel gains glide to 0 within a few hundred samples
}

TEST (ZiveroInstrument, NoAllocationWhilePlaying)
{
    for (bool oxu : { false, true })
    {
        auto inst = ziveroPlayer (ziveroChannel (oxu, oxu ? std::map<int, float> { { 121, 1.0f }, { 137, 1.0f }, { 100, 1.0f }, { 134, 1.0f } }
                                                          : std::map<int, float> { { 0, 1.0f } }));
        std::vector<float> l (1024), r (1024);
        inst->render (l.data(), r.data(), 512, 0.7f, 0.7f);
        countAllocationsOnThisThread (true);
        countedAllocations = 0;
        for (int round = 0; round < 3; ++round)
        {
            inst->setNextNote (0.3f, 20.0f, false);
            inst->noteOn (60 + round, 0.9f);
            inst->noteOn (67 + round, 0.4f);
            inst->setParameter (5, 0.7f);
            inst->setTransportPosition (960.0 * round);
            for (int b = 0; b < 10; ++b)
                inst->render (l.data(), r.data(), 700, 0.7f, 0.6f);
            inst->slideTo (64, 0.0f, 500.0f);
            inst->setPitch (50.0f, 10.0f);
            inst->allNotesOff();
            inst->render (l.data(), r.data(), 1024, 0.7f, 0.7f);
        }
        // Hand-overs: a single changed value through the ring, then a whole new engine.
        countAllocationsOnThisThread (false);
        auto changed = ziveroChannel (oxu);
        if (oxu)
            natives::writeZiveroOxuParam (changed, 37, 0.3f);
        else
            natives::writeZiveroParam (changed, 19, 0.3f);
        inst->configure (changed, 120.0);
        countAllocationsOnThisThread (true);
        inst->noteOn (60, 0.9f);
        inst->render (l.data(), r.data(), 1024, 0.7f, 0.7f);
        countAllocationsOnThisThread (false);
        changed.pluginState.push_back (0);
        inst->configure (changed, 120.0);
        countAllocationsOnThisThread (true);
        inst->render (l.data(), r.data(), 1024, 0.7f, 0.7f);
        inst->noteOn (62, 0.9f);
        inst->render (l.data(), r.data(), 1024, 0.7f, 0.7f);
        countAllocationsOnThisThread (false);
        EXPECT_EQ (countedAllocations.load(), 0) << oxu;
    }
}

TEST (ZiveroInstrument, ConfigureWhileRenderingIsHeard)
{
    // A single changed value travels as a change, the engine stays and the cutoff is heard.
    auto c = ziveroChannel (false);
    auto inst = ziveroPlayer (c);
    inst->noteOn (57, 0.8f);
    renderBlocks (*inst, 4410);
    const auto* engine = inst->engineInUse();
    const auto open = renderBlocks (*inst, 8820);
    auto dark = c;
    natives::writeZiveroParam (dark, 19, 0.15f);
    inst->configure (dark, 120.0);
    renderBlocks (*inst, 2205);
    const auto closed = renderBlocks (*inst, 8820);
    EXPECT_EQ (inst->engineInUse(), engine);
    EXPECT_LT (toneLevel (closed.left, 220.0 * 8, 44100.0, 0, 8820) * 4, toneLevel (open.left, 220.0 * 8, 44100.0, 0, 8820));

    std::vector<ChannelDef> settings { c, dark, ziveroChannel (false, { { 30, 1.0f } }), ziveroChannel (true), ChannelDef {} };
    settings.back().instrument = c.instrument;
    hammerConfigure (*inst, settings);
}

TEST (ZiveroInstrument, ArpeggiatorStepsOnTheTempoGrid)
{
    // Synchronised arpeggio over three held keys, a sixteenth (a quarter beat) a step, in the
    // order its mode and range give.
    struct Case
    {
        double tempo, rate;
        float mode, range;
        std::vector<int> order;
    };
    const Case cases[] = {
        { 120.0, 44100.0, 0.0f, 0.0f, { 57, 61, 64 } },
        { 150.0, 48000.0, 1.0f, 0.0f, { 64, 61, 57 } },
        { 120.0, 48000.0, 0.5f, 0.0f, { 57, 61, 64, 61 } },
        { 100.0, 44100.0, 0.0f, 0.5f, { 57, 61, 64, 69, 73, 76 } },
    };
    for (const auto& tc : cases)
    {
        // Plucked notes: the first envelope drives the amplifier, decays in 43 ms, no sustain.
        auto c = ziveroChannel (false, { { 0, 1.0f }, { 4, 1.0f }, { 3, 0.5f }, { 1, tc.mode }, { 2, tc.range }, { 25, 0.0f }, { 26, 0.0f },
                                         { 27, 0.2f }, { 28, 0.0f } });
        auto inst = std::make_unique<ZiveroInstrument>();
        inst->prepare (tc.rate);
        inst->configure (c, tc.tempo);
        const int block = 128;
        const double ticksPerSample = tc.tempo / 60.0 * 960.0 / tc.rate;
        double ticks = 0.0;
        inst->setTransportPosition (ticks);
        std::vector<float> l (block), r (block);
        inst->render (l.data(), r.data(), block, 1.0f, 1.0f);
        ticks += block * ticksPerSample;
        for (int key : { 57, 61, 64 })
            inst->noteOn (key, 0.8f);
        std::vector<float> out;
        const int total = (int) (tc.rate * 2.0);
        for (int done = 0; done < total; done += block)
        {
            inst->setTransportPosition (ticks);
            std::fill (l.begin(), l.end(), 0.0f);
            std::fill (r.begin(), r.end(), 0.0f);
            inst->render (l.data(), r.data(), block, 1.0f, 1.0f);
            out.insert (out.end(), l.begin(), l.end());
            ticks += block * ticksPerSample;
        }
        // Onsets: 32-sample windows that rise fourfold above the level just before them.
        const double step = 0.25 * 60.0 / tc.tempo * tc.rate;
        std::vector<double> onsets;
        for (size_t w = 64; w + 32 <= out.size(); w += 32)
        {
            const double level = rms (out, w, w + 32), before = rms (out, w - 64, w - 32);
            if (level > 0.05 && level > 4.0 * before && (onsets.empty() || (double) w - onsets.back() > step * 0.5))
                onsets.push_back ((double) w);
        }
        ASSERT_GE (onsets.size(), 6u) << tc.tempo;
        // Every onset on the grid of steps from the first (within the 32-sample windows of the detector).
        EXPECT_EQ (onsets.size(), (size_t) std::floor (((double) out.size() - onsets[0] - 200.0) / step) + 1) << tc.tempo;
        for (size_t i = 1; i < onsets.size(); ++i)
            EXPECT_NEAR (onsets[i] - onsets[0], step * (double) i, 100.0) << tc.tempo << " step " << i;
        EXPECT_LT (onsets[0], 32.0 * 4); // the first note starts with the key
        for (size_t i = 0; i + 1 < onsets.size() && i < 8; ++i)
        {
            const auto from = (size_t) onsets[i] + 200, to = (size_t) onsets[i] + 1500;
            int loudest = -1;
            double loudestLevel = 0.0;
            for (int key : { 57, 61, 64, 69, 73, 76 })
            {
                const double level = toneLevel (out, 440.0 * std::pow (2.0, (key - 69) / 12.0 * 1.0005), tc.rate, from, to);
                if (level > loudestLevel)
                {
                    loudestLevel = level;
                    loudest = key;
                }
            }
            EXPECT_EQ (loudest, tc.order[i % tc.order.size()]) << tc.tempo << " note " << i;
        }
    }
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZiveroInstrument, GlideHandOverAndSlide)
{
    // An octave-below start that glides up over 0.2 s, measured by spectral peaks once settled.
    auto inst = ziveroPlayer (ziveroChannel (false, { { 19, 0.6f } }));
    auto& ctx = threadRenderContext();
    ctx.glideCents = -1200.0f;
    ctx.glideSamples = 8820.0f;
    ctx.glideTaken = 0;
    inst->setNextNote (0.0f, -1200.0f, false);
    inst->noteOn (60, 0.8f);
    EXPECT_EQ (ctx.glideTaken, 1);
    ctx = ThreadRenderContext {};
    const auto out = renderBlocks (*inst, 30870);
    const double hz = 440.0 * std::pow (2.0, -9.0 / 12.0 * 1.0005);
    const double middle = hz * std::pow (2.0, -600.0 / 1200.0 * 1.0005);
    EXPECT_NEAR (ziveroPeakHz (out.left, 44100.0, middle, 4410 - 441, 4410 + 441), middle, middle * 0.03);
    EXPECT_NEAR (ziveroPeakHz (out.left, 44100.0, hz, 13230, 30870), hz, hz * 0.002);

    // A slide of the held key two semitones up over 0.1 s.
    inst->slideTo (62, 0.0f, 4410.0f);
    const auto slid = renderBlocks (*inst, 22050);
    const double up = hz * std::pow (2.0, 2.0 / 12.0 * 1.0005);
    EXPECT_NEAR (ziveroPeakHz (slid.left, 44100.0, up, 8820, 22050), up, up * 0.002);
}
} // namespace
} // namespace kelv

namespace kelv
{
namespace
{
TEST (ZiveroInstrument, EnvelopeTimesInSamples)
{
    // Envelope-driven amplifier with sustain 1: the attack reaches full level after its time, the
    // release falls by 20 dB in its time (22.3 dB at the amplifier, which starts 0.025 lower).
    struct Case
    {
        float attack, release;
        double attackSeconds, releaseSeconds;
    };
    const double hz = 440.0 * std::pow (2.0, -12.0 / 12.0 * 1.0005);
    for (const auto& c : { Case { 0.8f, 0.5f, 1.3, 0.572 }, Case { 0.55f, 0.35f, 0.322, 0.2165 } })
    {
        for (double rate : { 44100.0, 96000.0 })
        {
            auto inst = ziveroPlayer (ziveroChannel (false, { { 25, 0.0f }, { 26, c.attack }, { 28, 1.0f }, { 29, c.release } }), rate);
            inst->noteOn (57, 1.0f);
            const int held = (int) (rate * (c.attackSeconds + 0.5));
            const auto rise = renderBlocks (*inst, held, 512);
            const int window = (int) std::lround (10.0 * rate / hz); // whole cycles: no leakage into the level
            const double full = toneLevel (rise.left, hz, rate, (size_t) (held - window), (size_t) held);
            int reached = 0;
            for (int at = 0; at + window <= held; at += window / 4)
                if (toneLevel (rise.left, hz, rate, (size_t) at, (size_t) (at + window)) >= 0.98 * full)
                {
                    reached = at + window;
                    break;
                }
            EXPECT_NEAR (reached, c.attackSeconds * rate, window) << c.attack << " " << rate;
            inst->noteOff (57);
            const int releaseSamples = (int) (rate * c.releaseSeconds);
            const auto fall = renderBlocks (*inst, releaseSamples + window, 512);
            const double after = toneLevel (fall.left, hz, rate, (size_t) (releaseSamples - window / 2), (size_t) (releaseSamples + window / 2));
            EXPECT_NEAR (20.0 * std::log10 (after / full), 20.0 * std::log10 (0.075 / 0.975), 1.0) << c.release << " " << rate;
        }
    }
}
} // namespace
} // namespace kelv
