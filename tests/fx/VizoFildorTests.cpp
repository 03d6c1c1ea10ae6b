#include "fx/EffectKind.h"
#include "fx/NativeParams.h"
#include "fx/drmap/VizoFildorConversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kelv;

namespace
{
VizoFildorState stateWithUnits (std::initializer_list<int> enabled)
{
    VizoFildorState s;
    s.ok = true;
    for (int u : enabled)
        s.units[u].enabled = true;
    return s;
}

int bandType (const EffectSlot& eq, int band) { return natives::paramToStep7 (eq.params[(size_t) (4 * band)]); }
} // namespace

TEST (VizoFildor, UnreadableStateGivesNothing)
{
    EXPECT_FALSE (vizoFildorEffects (std::vector<std::uint8_t> { 1, 2, 3 }).has_value());
    EXPECT_FALSE (vizoFildorEffects (std::vector<std::uint8_t> {}).has_value());
}

TEST (VizoFildor, NoUnitGivesAFlatQuietEq)
{
    const auto r = vizoFildorEffects (stateWithUnits ({}));
    ASSERT_TRUE (r.has_value());
    ASSERT_EQ (r->effects.size(), 1u);
    for (int b = 0; b < 7; ++b)
        EXPECT_EQ (bandType (r->effects[0], b), 0);
    EXPECT_FLOAT_EQ (r->effects[0].params[28], 0.0f); // -18 dB
}

TEST (VizoFildor, SoloUnitAndFilterTypes)
{
    auto s = stateWithUnits ({ 0, 1, 2, 3 });
    s.soloUnit = 3;
    s.units[3].filterType = 0;
    s.units[3].lowPassLevel = 0;
    s.units[3].bandPassLevel = 128;
    const auto r = vizoFildorEffects (s);
    ASSERT_TRUE (r.has_value());
    ASSERT_FALSE (r->effects.empty());
    EXPECT_EQ (r->effects[0].kind, toInt (EffectKind::peq));
    EXPECT_EQ (bandType (r->effects[0], 0), 6);
    EXPECT_TRUE (r->paramFor != nullptr);

    VizoFildorUnit u;
    u.enabled = true;
    u.filterType = 7;
    EXPECT_TRUE (fildorBand (u, 0.5, 0.5).supported);
    u.filterType = 12;
    EXPECT_FALSE (fildorBand (u, 0.5, 0.5).supported);
    auto t = stateWithUnits ({ 0 });
    t.units[0].filterType = 12;
    const auto warned = vizoFildorEffects (t);
    ASSERT_FALSE (warned->warnings.empty());
    EXPECT_EQ (warned->warnings[0], "Vizo Fildor: filter type 12 has no equivalent");

    u.filterType = 0;
    u.lowPassLevel = 100;
    u.highPassLevel = 60;
    EXPECT_FALSE (fildorBand (u, 0.5, 0.5).supported);

    // Stages 4 with type 1: two staggered high-cut bands.
    VizoFildorUnit st;
    st.filterType = 1;
    st.stages = 4;
    const auto b = fildorBand (st, 0.6, 0.3);
    EXPECT_EQ (b.stages, 2);
    ASSERT_EQ (b.frequencies.size(), 2u);
    EXPECT_NE (b.frequencies[0], b.frequencies[1]);
    const auto eq = peqFromFildorBand (b, 1.0);
    EXPECT_EQ (bandType (eq, 0), 5);
    EXPECT_EQ (bandType (eq, 1), 5);
    EXPECT_EQ (bandType (eq, 2), 0);

    // Type 4 with stages 3: three equal band-pass bands.
    VizoFildorUnit bp;
    bp.filterType = 4;
    bp.stages = 3;
    const auto bb = fildorBand (bp, 0.5, 0.5);
    const auto eq3 = peqFromFildorBand (bb, 1.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (bandType (eq3, i), 6);
    EXPECT_EQ (eq3.params[1], eq3.params[5]);
}

TEST (VizoFildor, EnvelopesPanAndModulators)
{
    auto s = stateWithUnits ({ 0 });
    auto& u = s.units[0];
    u.volumeEnvelopeOn = true;
    u.volumeEnvelopeUsable = true;
    for (int i = 0; i < 13; ++i)
        u.volumeEnvelope.push_back ({ 1.0, 0.5, 0.0f, 0 });
    auto r = vizoFildorEffects (s);
    EXPECT_NE (std::find (r->warnings.begin(), r->warnings.end(), "Vizo Fildor: volume envelope outside the supported format"),
               r->warnings.end());
    u.volumeEnvelope.pop_back();
    r = vizoFildorEffects (s);
    ASSERT_EQ (r->effects.size(), 2u);
    EXPECT_EQ (r->effects[1].kind, toInt (EffectKind::rhythmGain));
    EXPECT_FLOAT_EQ (r->effects[1].params[1], 1.0f);

    u.volumeEnvelope[3].curveType = 5; // a pulse with tension 0 has 1000 cycles
    r = vizoFildorEffects (s);
    EXPECT_NE (std::find (r->warnings.begin(), r->warnings.end(), "Vizo Fildor: pulse curve with too many cycles treated as simple"),
               r->warnings.end());

    auto p = stateWithUnits ({ 0 });
    p.units[0].pan = 0;
    EXPECT_EQ (vizoFildorEffects (p)->effects.size(), 1u);
    p.units[0].pan = 64;
    const auto panned = vizoFildorEffects (p);
    ASSERT_EQ (panned->effects.size(), 2u);
    EXPECT_EQ (panned->effects[1].kind, toInt (EffectKind::utility));

    auto m = stateWithUnits ({ 0 });
    auto& a = m.units[0].cutoffArticulator;
    a.envelopeOn = true;
    a.envelopeUsable = false;
    auto mod = vizoFildorEffects (m);
    EXPECT_NE (std::find (mod->warnings.begin(), mod->warnings.end(), "Vizo Fildor: cutoff envelope outside the supported format"),
               mod->warnings.end());
    a.envelopeUsable = true;
    a.envelopeAmount = 1.0f;
    m.units[0].cutoffEnvelopeDepth = 128;
    a.envelope = { { 0.0, 0.0, 0.0f, 0 }, { 2.0, 1.0, 0.0f, 0 } };
    a.lfoOn = a.lfoSecond = true;
    a.lfoDepth = 0.0f;
    mod = vizoFildorEffects (m);
    ASSERT_EQ (mod->links.size(), 2u);
    EXPECT_EQ (mod->links[0].source, 1);
    EXPECT_EQ (mod->links[1].source, 2);
    EXPECT_EQ (mod->links[0].parameter, 1);
    ASSERT_EQ (mod->links[1].curve.size(), 33u);
    EXPECT_EQ (mod->links[1].curve.front(), mod->links[1].curve.back()); // depth 0: flat
    EXPECT_FALSE (mod->paramFor (8 + 3).has_value());
    EXPECT_TRUE (mod->paramFor (8 + 1).has_value());
    EXPECT_FALSE (mod->paramFor (6).has_value());
}

TEST (VizoFildor, SeveralUnitsBecomeParallelBranches)
{
    auto s = stateWithUnits ({ 0, 2 });
    s.units[0].chainToNext = 1;
    s.units[1].enabled = false;
    const auto r = vizoFildorEffects (s);
    ASSERT_EQ (r->effects.size(), 1u);
    EXPECT_EQ (r->effects[0].kind, toInt (EffectKind::parallel));
    EXPECT_EQ (r->effects[0].branches.size(), 2u);
    EXPECT_TRUE (r->warnings.empty());
    EXPECT_FALSE ((bool) r->paramFor);
}
