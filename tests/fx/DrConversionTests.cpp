#include "fx/EffectFactory.h"
#include "fx/NativeParams.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/drmap/DrParamMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kelv;

namespace
{
using Bytes = std::vector<std::uint8_t>;

void putI32 (Bytes& b, size_t offset, std::int32_t v)
{
    if (b.size() < offset + 4)
        b.resize (offset + 4, 0);
    for (int k = 0; k < 4; ++k)
        b[offset + (size_t) k] = (std::uint8_t) (((std::uint32_t) v >> (8 * k)) & 0xff);
}

void putF32 (Bytes& b, size_t offset, float v)
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, 4);
    putI32 (b, offset, (std::int32_t) bits);
}

void putF64 (Bytes& b, size_t offset, double v)
{
    std::uint64_t bits;
    std::memcpy (&bits, &v, 8);
    putI32 (b, offset, (std::int32_t) (bits & 0xffffffffu));
    putI32 (b, offset + 4, (std::int32_t) (bits >> 32));
}

const char* const allNames[] = {
    "Rurodi Parametric EQ 2", "Rurodi Parametric EQ", "Rurodi 7 Band EQ", "Rurodi Limiter", "Zavovar", "Rurodi Soft Clipper",
    "Rurodi Revora 2", "Rurodi Revora", "DiraRizi", "Rurodi Delay 3", "Rurodi Delay 2", "Rurodi Delay Bank", "Rurodi Delay",
    "Rurodi Compressor", "Rurodi Multiband Compressor", "Vadezizavovor", "Rurodi WaveShaper", "Rurodi Rapid Dist",
    "Rurodi Zorod Uzuzozude", "Roderizizo", "Rurodi Zangor", "Rurodi Chorus", "Vorix Chorus", "Vintage Chorus",
    "Rurodi Flanger", "Rurodi Balance", "Rurodi Panzira", "Rurodi Stereo Shaper", "Rurodi Center", "Rurodi Phase Inverter",
    "Rurodi Stereo Enhancer", "Rurodi Convolver", "ROZO", "Spreader", "Zidevedez Uzovevide", "Rurodi Phaser",
    "Rurodi Bass Boost", "Rurodi Free Filter", "Rurodi Vizo Fildor", "Rurodi Filter", "Rurodi Fast LP", "Zivez Uziv",
    "Frequency Splitter", "Rurodi Peak Controller", "Rurodi Formula Controller", "Pitch Shifter", "Frequency Shifter",
    "Emphasis", "Low Raiser", "Rurodi Send", "Portavo", "Rozevor Everaz", "Rurodi Squeeze", "Ruvovuda", "Multiband Delay",
    "Emphasizer", "Zevo Zuzir", "REvorUverir Ozazirodaz", "Rurodi Mute 2", "Rurodi Big Clock", "Tuner",
    "Rurodi HTML Notebook", "Rurodi Scratcher", "Emitora", "Pitchra", "Mulvex", "Rurodi Vocoder", "Ravizad",
    "Rurodi X-Y Controller", "Rurodi X-Y-Z Controller", "Control Surface", "Tonovo", "Zizidar", "Rurodi dB Meter",
    "Rurodi Spectrovis", "rurodi limiter", "Unknown Plugin",
};
} // namespace

TEST (DrNames, FallbackTableAndPresetNames)
{
    EXPECT_EQ (drEffectKind ("rurodi parametric eq 2").kind, EffectKind::peq);
    const auto bass = drEffectKind ("Rurodi Bass Boost");
    EXPECT_TRUE (bass.found);
    EXPECT_EQ (bass.kind, EffectKind::eq);
    EXPECT_FALSE (drEffectKind ("Rurodi Limiter ").found);
    EXPECT_EQ (drEffectKind ("EMITORA").kind, EffectKind::emitora);

    EXPECT_EQ (drPluginNamesFor (EffectKind::compressor), (std::vector<std::string> { "Rurodi Limiter", "Rurodi Compressor" }));
    EXPECT_EQ (drPluginNamesFor (EffectKind::reverb), (std::vector<std::string> { "Rurodi Revora 2" }));
    EXPECT_TRUE (drPluginNamesFor (EffectKind::vizoFildor).empty());
    EXPECT_TRUE (drPluginNamesFor (EffectKind::xyzController).empty());
    EXPECT_EQ (drPluginNamesFor (EffectKind::drPortavo), (std::vector<std::string> { "Portavo" }));
}

TEST (DrNames, DispatchOrderAndFallbacks)
{
    // Unreadable states still give the basic approximation; unknown names give nothing.
    EXPECT_EQ (nativeSlotFromDrState ("Rurodi Limiter", Bytes (3), 120.0)->kind, toInt (EffectKind::limiter));
    EXPECT_EQ (nativeSlotFromDrState ("rurodi formula controller", {}, 120.0)->kind, toInt (EffectKind::formulaController));
    const auto bass = nativeSlotFromDrState ("Rurodi Bass Boost", { 1, 2, 3 }, 120.0);
    ASSERT_TRUE (bass.has_value());
    EXPECT_EQ (bass->kind, 0);
    EXPECT_EQ (bass->params[0], 0.5f);
    EXPECT_FALSE (nativeSlotFromDrState ("Mulvex", Bytes (20), 120.0).has_value());
    EXPECT_FALSE (nativeSlotFromDrState ("Pitchra", Bytes (155), 120.0).has_value());
    EXPECT_FALSE (nativeSlotFromDrState ("Unknown", {}, 120.0).has_value());
    const auto filter = nativeSlotFromDrState ("Rurodi Free Filter", {}, 120.0);
    EXPECT_EQ (filter->kind, toInt (EffectKind::filter));
    EXPECT_EQ (filter->params[1], 1.0f);
    const auto inverter = nativeSlotFromDrState ("Rurodi Phase Inverter", {}, 120.0);
    EXPECT_EQ (inverter->params[2], 0.25f);
    EXPECT_EQ (inverter->params[5], 0.25f);
    const auto meter = nativeSlotFromDrState ("Rurodi dB Meter", {}, 120.0);
    EXPECT_FLOAT_EQ (meter->params[0], 0.8f);
}

TEST (DrConversion, LimiterBecomesLimiterOrCompressor)
{
    Bytes st (76, 0);
    putI32 (st, 4, 1000);  // gain: seven law of 1 -> 0 dB
    putI32 (st, 12, 1000); // ceiling 0 dB
    putI32 (st, 36, 1000); // threshold 0 dB: stays a limiter
    putI32 (st, 40, 1000);
    auto slot = initEffectSlot (EffectKind::limiter);
    EXPECT_TRUE (drLimiterToBasic (st, slot, false));
    EXPECT_EQ (slot.kind, toInt (EffectKind::limiter));
    EXPECT_FLOAT_EQ (slot.params[0], 1.0f);

    putI32 (st, 36, 500); // threshold below -0.5 dB with ratio > 1.05: compressor
    EXPECT_TRUE (drLimiterToBasic (st, slot, false));
    EXPECT_EQ (slot.kind, toInt (EffectKind::compressor));

    auto short75 = initEffectSlot (EffectKind::limiter);
    const auto before = short75.params;
    EXPECT_FALSE (drLimiterToBasic (Bytes (75, 0xff), short75, false));
    EXPECT_EQ (short75.params, before);
    EXPECT_EQ (drLimiterAsCompressor (st)->kind, toInt (EffectKind::compressor));
}

TEST (DrConversion, VadezizavovorParallelSlot)
{
    const auto slot = vadezizavovorSlot (7, 5000);
    ASSERT_EQ (slot.branches.size(), 1u);
    ASSERT_EQ (slot.state.size(), 12u);
    EXPECT_EQ (slot.state[0], 1);
    EXPECT_EQ (slot.state[4], 3);
    EXPECT_EQ (slot.state[8] | (slot.state[9] << 8), 1000);
    EXPECT_TRUE (slot.isSingleBranchParallel());
    const auto& comp = slot.branches[0].chain[0];
    EXPECT_NEAR (comp.params[0], (-14.0 + 60.0) / 60.0, 1e-6);
    EXPECT_NEAR (comp.params[1], (0.9 * (1.0 / 0.6)) / 19.0, 1e-6);
    EXPECT_FLOAT_EQ (slot.branches[0].chain[1].params[0], 0.98333335f);

    Bytes state { 1, 0, 0, 0, 2, 0, 0, 0, 0x58, 0x02, 0, 0 };
    const auto fromName = nativeSlotFromDrState ("Vadezizavovor", state, 120.0);
    ASSERT_TRUE (fromName.has_value());
    EXPECT_TRUE (fromName->isSingleBranchParallel());
    // Without the preset file the installation path gives no Zavovar slot either.
    const auto withReader = nativeSlotFromDr ("Vadezizavovor", state, 120.0, [] (const std::string&) { return Bytes {}; });
    EXPECT_TRUE (withReader->isSingleBranchParallel());
}

TEST (DrConversion, ZavovarModes)
{
    Bytes st (600, 0);
    putI32 (st, 0, 15);
    putI32 (st, 188, 2);
    auto slot = initEffectSlot (EffectKind::limiter);
    zavovarToBasic (st, slot);
    EXPECT_EQ (slot.kind, toInt (EffectKind::utility));

    // Mode 0 with an identity master curve: no knee, so a limiter.
    putI32 (st, 188, 0);
    size_t o = 543;
    for (int r = 0; r < 8; ++r)
    {
        const int n = r == 6 ? 2 : 0;
        if (st.size() < o + 32 + 24 * (size_t) n)
            st.resize (o + 32 + 24 * (size_t) n, 0);
        putI32 (st, o + 8, n);
        if (r == 6)
        {
            putF64 (st, o + 12, 0.0);
            putF64 (st, o + 20, 0.0);
            putF64 (st, o + 36, 1.0);
            putF64 (st, o + 44, 1.0);
        }
        o += 32 + 24 * (size_t) n;
    }
    zavovarToBasic (st, slot);
    EXPECT_EQ (slot.kind, toInt (EffectKind::limiter));
}

TEST (DrConversion, Parametric2BandsAndSplitter)
{
    Bytes st (148, 0);
    putI32 (st, 88, 6); // band 1 peak
    putI32 (st, 4, 600);
    putI32 (st, 92, 8); // band 2 type 8: off
    auto slot = initEffectSlot (EffectKind::peq);
    parametricEq2ToBasic (st, slot);
    EXPECT_EQ (natives::paramToStep7 (slot.params[0]), 1);
    EXPECT_NEAR (natives::paramToGainDb (slot.params[2]), 6.0, 1e-4);
    EXPECT_EQ (natives::paramToStep7 (slot.params[4]), 0);
    EXPECT_NEAR (natives::paramToQ (slot.params[7]), 1.0, 1e-4);

    Bytes split (60, 0);
    putI32 (split, 48, 300);
    auto eq = initEffectSlot (EffectKind::peq);
    EXPECT_TRUE (frequencySplitterToPeq (split, eq));
    EXPECT_EQ (natives::paramToStep7 (eq.params[0]), 2);
    for (int b = 1; b < 7; ++b)
        EXPECT_EQ (natives::paramToStep7 (eq.params[(size_t) (4 * b)]), 0);
    EXPECT_FALSE (frequencySplitterToPeq (Bytes (59, 0), eq));
}

TEST (DrConversion, TimeAndToneEffects)
{
    Bytes rev (56, 0);
    putI32 (rev, 0, 10002);
    auto slot = initEffectSlot (EffectKind::reverb);
    const auto defaults = slot.params;
    revora2ToBasic (rev, slot, 120.0);
    EXPECT_EQ (slot.params, defaults);
    putI32 (rev, 0, 10000);
    putI32 (rev, 12, 48);
    rev.resize (57, 0);
    rev[56] = 1;
    revora2ToBasic (rev, slot, 120.0);
    EXPECT_FLOAT_EQ (slot.params[7], 0.5f);

    Bytes d2 (32, 0);
    auto delay = initEffectSlot (EffectKind::delay);
    delay2ToBasic (d2, delay);
    EXPECT_FLOAT_EQ (delay.params[0], delayTimeToStep (1.0 / 48.0));
    EXPECT_FLOAT_EQ (delayTimeToStep (0.25), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ (delayTimeToStep (4.0), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ (delayTimeToStep (0.001), 1.0f / 16.0f);

    Bytes rapid (20, 0);
    auto dist = initEffectSlot (EffectKind::distortion);
    rapidDistToBasic (rapid, dist);
    EXPECT_EQ (dist.params[2], 1.0f);
    EXPECT_GE (dist.params[3], 0.0f);

    Bytes ps (56, 0);
    putI32 (ps, 4, -1150);
    auto pitch = initEffectSlot (EffectKind::pitchShift);
    pitchShifterToBasic (ps, pitch);
    EXPECT_FLOAT_EQ (pitch.params[0], -12.0f / 48.0f + 0.5f);
    EXPECT_FLOAT_EQ (pitch.params[1], 50.0f / 200.0f + 0.5f);

    Bytes fs (44, 0);
    auto shift = initEffectSlot (EffectKind::freqShift);
    frequencyShifterToBasic (fs, shift);
    EXPECT_EQ (shift.params[0], 0.5f);

    auto gate = initEffectSlot (EffectKind::volumeGate);
    zivezUzivToBasic (Bytes (200, 0), gate);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (gate.params[(size_t) i], 1.0f);
    EXPECT_FLOAT_EQ (gate.params[33], 0.1765f);
}

TEST (DrConversion, PitchraAndMulvex)
{
    Bytes st (156, 0);
    std::memcpy (st.data(), "SSLF", 4);
    std::memcpy (st.data() + 8, "1RTP", 4);
    putF32 (st, 12, std::numeric_limits<float>::quiet_NaN());
    putF32 (st, 12 + 4 * 32, 3.7f);
    st[144 + 4] = 1; // only E on
    const auto slot = pitchraSlotFromDr (st);
    ASSERT_TRUE (slot.has_value());
    EXPECT_EQ (slot->params[0], 0.0f);
    EXPECT_FLOAT_EQ (slot->params[4], 3.0f / 5.0f);
    EXPECT_EQ (slot->params[9], 1.0f);
    EXPECT_EQ (slot->params[5], 0.0f);
    auto wrongTag = st;
    wrongTag[9] = 'X';
    EXPECT_FALSE (pitchraSlotFromDr (wrongTag).has_value());

    Bytes mv (316, 0);
    std::memcpy (mv.data(), "SSLF", 4);
    putF32 (mv, 268 + 4, std::numeric_limits<float>::quiet_NaN());
    putF32 (mv, 268 + 8, 1.7f);
    const auto mulvex = mulvexSlotFromDr (mv);
    ASSERT_TRUE (mulvex.has_value());
    EXPECT_TRUE (mulvex->on);
    EXPECT_EQ (mulvex->params[2], 1.0f);
}

TEST (DrParamMapping, TableCases)
{
    struct Case
    {
        const char* name;
        int index;
        int expected; // -1: no mapping
    };
    const Case cases[] = {
        { "Rurodi Stereo Shaper", 6, -1 }, { "Rurodi Stereo Shaper", 7, 6 }, { "Roderizizo", 36, 0 }, { "Roderizizo", 85, 3 },
        { "Roderizizo", 183, 9 }, { "Roderizizo", 185, 11 }, { "Roderizizo", 35, -1 }, { "Roderizizo", 39, -1 },
        { "Roderizizo", 195, -1 }, { "Roderizizo", 196, -1 }, { "Multiband Delay", 383, -1 }, { "Multiband Delay", 384, 0 },
        { "Multiband Delay", 395, 11 }, { "Multiband Delay", 396, -1 }, { "Rurodi Parametric EQ 2", 3, 14 },
        { "Rurodi Parametric EQ 2", 10, 13 }, { "Rurodi Parametric EQ 2", 20, 27 }, { "Rurodi Parametric EQ 2", 35, 28 },
        { "Rurodi Parametric EQ 2", 21, -1 }, { "Rurodi Parametric EQ 2", 36, -1 }, { "Rurodi Revora 2", 5, 5 },
        { "Rurodi Revora 2", 10, 10 }, { "Rurodi Revora 2", 12, 12 }, { "Rurodi Revora 2", 0, 0 }, { "Rurodi Revora 2", 14, 14 },
        { "Rurodi Revora 2", 15, -1 }, { "Rurodi Revora 2", 16, -1 },
        { "Vorix Chorus", 10, 10 }, { "Vorix Chorus", 11, -1 }, { "Vintage Chorus", 16, 16 }, { "Vintage Chorus", 17, -1 },
        { "rurodi limiter", 0, -1 }, { "Rurodi Limiter", -1, -1 }, { "Rurodi Limiter", 17, 17 }, { "Rurodi Limiter", 18, -1 },
    };
    for (const auto& c : cases)
    {
        const auto m = effectParamFromDr (c.name, c.index);
        if (c.expected < 0)
            EXPECT_FALSE (m.has_value()) << c.name << " " << c.index;
        else
        {
            ASSERT_TRUE (m.has_value()) << c.name << " " << c.index;
            EXPECT_EQ (m->index, c.expected) << c.name << " " << c.index;
        }
    }
}

TEST (DrParamMapping, Conversions)
{
    EXPECT_FLOAT_EQ (effectParamFromDr ("Rurodi Revora 2", 5)->convert (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (effectParamFromDr ("Rurodi Revora 2", 5)->convert (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (effectParamFromDr ("Rurodi Revora 2", 13)->convert (684.0f / 2048.0f), 684.0f / 2048.0f) << "same scale";
    EXPECT_FLOAT_EQ (effectParamFromDr ("Rurodi Revora 2", 9)->convert (-0.2f), 0.0f);
    EXPECT_NEAR (effectParamFromDr ("Ruvovuda", 11)->convert (0.53f), 0.55f, 1e-6f);
    EXPECT_NEAR (effectParamFromDr ("Ruvovuda", 45)->convert (0.5f), 6.0f / 11.0f, 1e-6f);
    EXPECT_EQ (effectParamFromDr ("Ruvovuda", 12)->convert (1.7f), 1.0f);
    EXPECT_FLOAT_EQ (effectParamFromDr ("Emitora", 35)->convert (0.3f), 0.5f);
    EXPECT_EQ (effectParamFromDr ("Emitora", 36)->convert (0.4f), 0.0f);
    EXPECT_EQ (effectParamFromDr ("Emitora", 36)->convert (0.6f), 1.0f);
    EXPECT_EQ (effectParamFromDr ("Portavo", 7)->convert (0.0f), 0.0f);
    EXPECT_EQ (effectParamFromDr ("Portavo", 7)->convert (1.0f), 1.0f);
    EXPECT_NEAR (effectParamFromDr ("Rurodi Parametric EQ 2", 0)->convert (0.3f), 0.3f, 1e-6f);
    for (float v = -0.5f; v <= 1.5f; v += 0.05f)
        for (const char* name : { "Rurodi Limiter", "Rurodi Scratcher", "Portavo", "Emitora", "Rurodi Revora 2" })
            for (int i = 0; i < 50; ++i)
                if (const auto m = effectParamFromDr (name, i))
                {
                    const float out = m->convert (v);
                    ASSERT_TRUE (out >= 0.0f && out <= 1.0f) << name << " " << i << " " << v;
                }
}

TEST (DrRouting, SplitterAndControllers)
{
    Bytes st (72, 0);
    putI32 (st, 4 * 15, 3);
    putI32 (st, 4 * 16, 4);
    putI32 (st, 4 * 17, 5);
    putI32 (st, 4 * 3, 2);     // slope code 2 on the first crossover
    putI32 (st, 4 * 10, 1800); // middle band level

    // A readable state becomes the native splitter sending the bands that target the insert.
    const auto native = frequencySplitterFromDr ("Frequency Splitter", st, 5);
    ASSERT_TRUE (native.handled && native.slot.has_value());
    EXPECT_EQ (native.slot->kind, toInt (EffectKind::frequencySplitter));
    EXPECT_EQ (native.slot->params[28], 1.0f); // Out: high
    EXPECT_EQ (native.slot->params[26] + native.slot->params[27], 0.0f);
    EXPECT_EQ (native.gain, 1.0f);
    EXPECT_EQ (frequencySplitterFromDr ("Frequency Splitter", st, 0).slot->params[28], 0.0f); // the main mix

    // Unreadable versions keep the approximation by other effects.
    putI32 (st, 0, 5);
    auto mid = frequencySplitterFromDr ("FREQUENCY SPLITTER", st, 4);
    EXPECT_TRUE (mid.handled);
    EXPECT_FALSE (mid.slot.has_value());
    EXPECT_EQ (mid.gain, 0.0f);
    auto high = frequencySplitterFromDr ("Frequency Splitter", st, 5);
    ASSERT_TRUE (high.slot.has_value());
    EXPECT_EQ (high.slot->params[0], 1.0f);
    EXPECT_EQ (high.warning, "Frequency Splitter: 18 dB/oct slope approximated");
    EXPECT_FALSE (frequencySplitterFromDr ("Frequency Splitter", st, 9).handled);
    putI32 (st, 4 * 6, 1);
    EXPECT_NEAR (frequencySplitterFromDr ("Frequency Splitter", st, 4).gain, std::pow (10.0, 0.9), 1e-4);

    Bytes shaper (32, 0);
    putI32 (shaper, 4 * 7, 2);
    putI32 (shaper, 4 * 5, 1);
    EXPECT_FALSE (frequencySplitterFromDr ("Rurodi Stereo Shaper", shaper, 2).handled);

    Bytes surface (4, 0);
    auto chunk = [&surface] (std::uint32_t id, std::uint64_t size) {
        const size_t at = surface.size();
        surface.resize (at + 12);
        putI32 (surface, at, (std::int32_t) id);
        putI32 (surface, at + 4, (std::int32_t) (size & 0xffffffffu));
        putI32 (surface, at + 8, (std::int32_t) (size >> 32));
    };
    chunk (2102, 12);
    const size_t first = surface.size();
    surface.resize (first + 12);
    putF32 (surface, first, std::numeric_limits<float>::quiet_NaN());
    putI32 (surface, first + 8, 3);
    chunk (2102, 12);
    const size_t second = surface.size();
    surface.resize (second + 12);
    putF32 (surface, second, 0.25f);
    putI32 (surface, second + 8, 3);
    EXPECT_EQ (controllerConstantOutput ("Control Surface", surface, 3), 0.25f);
    EXPECT_FALSE (controllerConstantOutput ("control surface", surface, 3).has_value());
    chunk (2102, 1000); // runs past the end: ends the walk
    EXPECT_EQ (controllerConstantOutput ("Control Surface", surface, 3), 0.25f);

    Bytes xy (44, 0);
    putI32 (xy, 4, 32768);
    putI32 (xy, 8, 0);
    putI32 (xy, 12, 65536);
    EXPECT_FLOAT_EQ (*controllerConstantOutput ("Rurodi X-Y Controller", xy, 0), 0.5f);
    EXPECT_FALSE (controllerConstantOutput ("Rurodi X-Y Controller", xy, 2).has_value());
}

TEST (DrConversion, RandomAndTruncatedStatesNeverCrash)
{
    unsigned x = 99;
    auto next = [&x] {
        x = x * 1664525u + 1013904223u;
        return x >> 8;
    };
    for (int round = 0; round < 300; ++round)
    {
        Bytes st (next() % 1200);
        for (auto& b : st)
            b = (std::uint8_t) next();
        if (round % 3 == 0 && st.size() >= 12)
        {
            std::memcpy (st.data(), "SSLF", 4); // reach the tagged readers too
            std::memcpy (st.data() + 8, "1RTP", 4);
        }
        for (const char* name : allNames)
        {
            for (size_t cut : { st.size(), st.size() / 2, (size_t) 3, (size_t) 0 })
            {
                const Bytes part (st.begin(), st.begin() + (std::ptrdiff_t) std::min (cut, st.size()));
                auto slot = nativeSlotFromDr (name, part, 120.0, [&] (const std::string&) { return part; });
                if (slot)
                {
                    for (float v : slot->params)
                        ASSERT_FALSE (std::isnan (v)) << name;
                }
                frequencySplitterFromDr (name, part, (std::int32_t) (next() % 4));
                controllerConstantOutput (name, part, (std::int32_t) (next() % 4));
            }
        }
        Bytes surface (st);
        if (surface.size() >= 16)
            controllerConstantOutput ("Control Surface", surface, 1);
    }
}
