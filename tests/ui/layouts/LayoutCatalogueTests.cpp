#include "fx/EffectDescriptors.h"
#include "fx/EffectKind.h"
#include "ui/fxeditor/StateParamTable.h"
#include "ui/layouts/ClassicLayouts.h"
#include "ui/layouts/LayoutCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace kelv
{
namespace
{
bool hasOptions (const LayoutControl& c)
{
    return c.kind == LayoutControl::OptionList || c.kind == LayoutControl::OptionSwitch || c.kind == LayoutControl::MenuBox;
}

bool interactive (const LayoutControl& c)
{
    return c.kind != LayoutControl::Section && c.kind != LayoutControl::Text;
}

/** The conditions of two controls can hold at once: on a shared parameter their ranges meet. */
bool canShowTogether (const LayoutControl& a, const LayoutControl& b)
{
    if (a.page >= 0 && b.page >= 0 && a.page != b.page)
        return false;
    for (const auto& ca : a.showIf)
        for (const auto& cb : b.showIf)
            if (ca.param != nullptr && cb.param != nullptr && std::strcmp (ca.param, cb.param) == 0)
            {
                const float lowA = ca.low, highA = ca.high >= 1.0f ? 2.0f : ca.high;
                const float lowB = cb.low, highB = cb.high >= 1.0f ? 2.0f : cb.high;
                if (std::max (lowA, lowB) >= std::min (highA, highB))
                    return false;
            }
    return true;
}

bool overlap (const LayoutControl& a, const LayoutControl& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::vector<std::uint8_t> layoutKinds()
{
    auto kinds = drEffectKinds();
    for (auto k : ownEffectKinds())
        kinds.push_back (k);
    return kinds;
}

TEST (LayoutCatalogue, EveryControlBindsAParameterOfItsKindInsideTheBody)
{
    for (int k = 0; k < 256; ++k)
    {
        const auto kind = (std::uint8_t) k;
        const auto& layout = getLayout (kind);
        const auto& descriptor = describeNativeEffect ((EffectKind) kind);
        EXPECT_GT (layout.width, 0) << k;
        EXPECT_GT (layout.height, 0) << k;
        for (size_t i = 0; i < layout.controls.size(); ++i)
        {
            const auto& c = layout.controls[i];
            const auto where = std::string (descriptor.name) + " control " + std::to_string (i);
            EXPECT_LE (c.kind, LayoutControl::MenuBox) << where;
            EXPECT_GT (c.w, 0.0f) << where;
            EXPECT_GT (c.h, 0.0f) << where;
            EXPECT_GE (c.x, 0.0f) << where;
            EXPECT_GE (c.y, 0.0f) << where;
            EXPECT_LE (c.x + c.w, (float) layout.width + 0.01f) << where;
            EXPECT_LE (c.y + c.h, (float) layout.height + 0.01f) << where;
            EXPECT_LT (c.page, std::max<int> (1, (int) layout.pages.size())) << where;
            for (const char* name : { c.param, c.param2 })
                if (name != nullptr)
                    EXPECT_GE (findParamIndex (kind, name), 0) << where << " binds '" << name << "'";
            for (const auto& condition : c.showIf)
                if (condition.param != nullptr)
                {
                    EXPECT_GE (findParamIndex (kind, condition.param), 0) << where;
                    EXPECT_LT (condition.low, condition.high) << where;
                }
            if (hasOptions (c))
            {
                const auto options = c.optionTexts();
                EXPECT_GE (options.size(), 2u) << where;
                if (! c.optionValues.empty())
                    EXPECT_EQ (c.optionValues.size(), options.size()) << where;
                for (float v : c.optionValues)
                    EXPECT_TRUE (v >= 0.0f && v <= 1.0f) << where;
            }
            else
                EXPECT_EQ (c.options, nullptr) << where;
            if ((c.flags & LayoutControl::PageSelect) != 0)
                EXPECT_EQ (c.kind, LayoutControl::OptionSwitch) << where;
            if (c.kind == LayoutControl::Display)
                EXPECT_NE (c.display, nullptr) << where;
        }
        for (const char* name : layout.extraParams)
            EXPECT_GE (findParamIndex (kind, name), 0) << descriptor.name << " extra '" << name << "'";
        for (const char* name : layout.optionToggles)
            EXPECT_GE (findParamIndex (kind, name), 0) << descriptor.name << " toggle '" << name << "'";
    }
}

TEST (LayoutCatalogue, ControlsThatShowTogetherDoNotOverlap)
{
    // placements the layouts make on purpose: toggle caption strips reaching under a neighbour,
    // and the decay-rate knob tucked under the big space knob
    const std::set<std::array<int, 3>> placed { { 34, 5, 7 }, { 41, 20, 23 }, { 41, 21, 24 }, { 41, 22, 24 }, { 51, 49, 50 }, { 51, 74, 75 } };
    for (auto kind : layoutKinds())
    {
        const auto& layout = getLayout (kind);
        const auto& c = layout.controls;
        for (size_t i = 0; i < c.size(); ++i)
            for (size_t j = i + 1; j < c.size(); ++j)
            {
                if (! interactive (c[i]) || ! interactive (c[j]) || ! canShowTogether (c[i], c[j]) || ! overlap (c[i], c[j])
                    || placed.count ({ kind, (int) i, (int) j }) > 0)
                    continue;
                ADD_FAILURE() << describeNativeEffect ((EffectKind) kind).name << ": controls " << i << " and " << j << " overlap";
            }
    }
}
TEST (LayoutCatalogue, GenericLayoutGridFollowsTheParameterCount)
{
    struct Case
    {
        int params, width, height;
        float lastX, lastY;
    };
    // n parameters: columns 1, n, 6 or 8; cells 74 x 84
    for (const auto& c : { Case { 1, 86, 96, 25, 14 }, Case { 4, 308, 96, 247, 14 }, Case { 5, 456, 96, 321, 14 },
                           Case { 13, 604, 180, 321, 98 } })
    {
        // a kind whose descriptor has exactly that many parameters
        int kind = -1;
        for (int k = 0; k < 256 && kind < 0; ++k)
            if ((int) describeNativeEffect ((EffectKind) k).params.size() == c.params)
                kind = k;
        ASSERT_GE (kind, 0) << c.params;
        const auto l = layouts::generic ((std::uint8_t) kind);
        EXPECT_STREQ (l.title, "");
        EXPECT_EQ (l.width, c.width) << c.params;
        EXPECT_EQ (l.height, c.height) << c.params;
        ASSERT_EQ (l.controls.size(), (size_t) c.params + 1);
        EXPECT_EQ (l.controls[0].kind, LayoutControl::Section);
        EXPECT_EQ (l.controls[0].w, (float) c.width - 8);
        const auto& last = l.controls.back();
        EXPECT_EQ (last.kind, LayoutControl::Knob);
        EXPECT_EQ (last.x, c.lastX) << c.params;
        EXPECT_EQ (last.y, c.lastY) << c.params;
        EXPECT_EQ (last.flags, LayoutControl::ShowValue);
    }
    const auto empty = layouts::generic ((std::uint8_t) EffectKind::zavovar);
    EXPECT_EQ (empty.width, 86);
    EXPECT_EQ (empty.height, 60);
    ASSERT_EQ (empty.controls.size(), 1u);
    EXPECT_STREQ (empty.controls[0].display, "name");
    EXPECT_EQ (empty.controls[0].w, 74.0f);
}

TEST (LayoutCatalogue, KindListsTitlesAndCachedReferences)
{
    EXPECT_EQ (drEffectKinds().size(), 59u);
    EXPECT_EQ (ownEffectKinds().size(), 39u);
    EXPECT_EQ (drEffectKinds().front(), 27);
    EXPECT_EQ (drEffectKinds().back(), 60);
    const auto& own = ownEffectKinds();
    for (int k : { 0, 1 })
        EXPECT_NE (std::find (own.begin(), own.end(), k), own.end()) << k;
    for (int k : { 4, 9, 12 })
        EXPECT_EQ (std::find (own.begin(), own.end(), k), own.end()) << k;
    for (int k : { 4, 15, 63, 64, 65, 66, 90, 91, 101, 105, 108, 111, 116, 200, 255 })
    {
        EXPECT_STREQ (getLayout ((std::uint8_t) k).title, "") << k;
        EXPECT_FALSE (hasLayout ((std::uint8_t) k)) << k;
    }
    EXPECT_STREQ (getLayout (27).title, "Rurodi Limiter");
    EXPECT_EQ (&getLayout (27), &getLayout (27));
    // the switch only changes layouts not built yet
    const auto* limiter = &getLayout (27);
    setGenericLayouts (true);
    EXPECT_EQ (&getLayout (27), limiter);
    EXPECT_STREQ (getLayout (27).title, "Rurodi Limiter");
    setGenericLayouts (false);
    for (auto k : drEffectKinds())
        EXPECT_TRUE (hasLayout (k)) << (int) k;
}

TEST (LayoutCatalogue, KnobReworkWidensCaptionedValueKnobs)
{
    PluginLayout l;
    l.controls.resize (3);
    l.controls[0].kind = LayoutControl::Knob;
    l.controls[0].flags = LayoutControl::ShowValue;
    l.controls[0].h = 60;
    l.controls[1].kind = LayoutControl::Knob;
    l.controls[1].flags = LayoutControl::ShowValue | LayoutControl::NoCaption;
    l.controls[1].h = 60;
    l.controls[2].kind = LayoutControl::Text;
    l.controls[2].flags = LayoutControl::ShowValue;
    l.controls[2].h = 60;
    const auto r = layouts::widenKnobCaptions (std::move (l));
    EXPECT_EQ (r.controls[0].flags, LayoutControl::ShowValue | LayoutControl::WideCaption);
    EXPECT_EQ (r.controls[0].h, 46.0f);
    EXPECT_EQ (r.controls[1].h, 60.0f);
    EXPECT_EQ (r.controls[2].h, 60.0f);
    for (const auto& c : getLayout (74).controls)
        if (c.kind == LayoutControl::Knob && (c.flags & LayoutControl::ShowValue) != 0 && (c.flags & LayoutControl::NoCaption) == 0)
            EXPECT_NE (c.flags & LayoutControl::WideCaption, 0);
}

TEST (LayoutCatalogue, OptionTextsValuesAndNearestOption)
{
    LayoutControl c;
    EXPECT_TRUE (c.optionTexts().empty());
    EXPECT_EQ (c.nearestOption (0.7f), 0);
    struct Case
    {
        const char* options;
        std::vector<std::string> texts;
    };
    for (const auto& t : { Case { "", { "" } }, Case { "A||B", { "A", "", "B" } }, Case { "A|", { "A", "" } }, Case { "Off|On", { "Off", "On" } } })
    {
        c.options = t.options;
        EXPECT_EQ (c.optionTexts(), t.texts) << t.options;
    }
    c.options = "None|Left|Right";
    EXPECT_FLOAT_EQ (c.optionValue (1), 0.5f);
    EXPECT_EQ (c.nearestOption (0.25f), 0); // a tie goes to the first
    EXPECT_EQ (c.nearestOption (0.3f), 1);
    EXPECT_EQ (c.nearestOption (0.9f), 2);
    c.optionValues = { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f };
    EXPECT_FLOAT_EQ (c.optionValue (2), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (c.optionValue (5), 2.5f); // past the explicit list the even rule counts on
    // the delay type list of the third delay: 0.5 is nearer 1/3 than 2/3 in single precision
    const auto& delayType = getLayout (34).controls[9];
    EXPECT_EQ (delayType.nearestOption (0.5f), 1);
    EXPECT_EQ (delayType.nearestOption (1.0f), 3);
}

TEST (LayoutCatalogue, PagesAndShowConditionsDecideVisibility)
{
    const auto& dira = getLayout ((std::uint8_t) EffectKind::diraRizi);
    const auto index = [] (const char* name) { return findParamIndex ((std::uint8_t) EffectKind::diraRizi, name); };
    std::array<float, 192> params {};
    const std::vector<std::uint8_t> noState;
    const auto shown = [&] (int page) {
        std::vector<int> rows;
        for (size_t i = 0; i < dira.controls.size(); ++i)
            if (isControlVisible ((std::uint8_t) EffectKind::diraRizi, dira.controls[i], page, params.data(), noState))
                rows.push_back ((int) i + 1);
        return rows;
    };
    struct Case
    {
        float pitchType;
        int page;
        std::vector<int> includes, excludes;
    };
    for (const auto& c : { Case { 0.0f, 0, { 36, 45, 67 }, { 24, 35, 68 } }, Case { 0.5f, 0, { 24, 31, 34 }, { 36, 45 } },
                           Case { 1.0f, 0, { 24, 35 }, { 33, 36 } }, Case { 0.0f, 1, { 67, 68, 84 }, { 1, 24, 66 } } })
    {
        params.fill (0.0f);
        params[(size_t) index ("Pitch type")] = c.pitchType;
        const auto rows = shown (c.page);
        for (int r : c.includes)
            EXPECT_NE (std::find (rows.begin(), rows.end(), r), rows.end()) << c.pitchType << " page " << c.page << " row " << r;
        for (int r : c.excludes)
            EXPECT_EQ (std::find (rows.begin(), rows.end(), r), rows.end()) << c.pitchType << " page " << c.page << " row " << r;
    }
    // both conditions of a synced delay must hold
    params.fill (0.0f);
    params[(size_t) index ("Pitch type")] = 1.0f;
    params[(size_t) index ("Feed-forward delay 1 sync")] = 1.0f;
    const auto rows = shown (0);
    EXPECT_EQ (std::find (rows.begin(), rows.end(), 28), rows.end());
    EXPECT_NE (std::find (rows.begin(), rows.end(), 32), rows.end());

    // the limiter's pages share rectangles, one control of each pair per page
    const auto& limiter = getLayout (27);
    EXPECT_TRUE (isControlVisible (27, limiter.controls[12], 0, params.data(), noState));
    EXPECT_FALSE (isControlVisible (27, limiter.controls[12], 1, params.data(), noState));
    EXPECT_TRUE (isControlVisible (27, limiter.controls[18], 1, params.data(), noState));

    LayoutControl faded;
    EXPECT_FALSE (controlEnableCondition (27, faded, params.data()));
    faded.inactiveIf[1] = { "Knee", 0.5f, 1.0f };
    params[(size_t) findParamIndex (27, "Knee")] = 0.75f;
    EXPECT_TRUE (controlEnableCondition (27, faded, params.data()));
}

TEST (LayoutCatalogue, StateParameterNamesFollowTheDescriptor)
{
    struct Case
    {
        EffectKind kind;
        int entries;
        const char *first, *last;
    };
    for (const auto& c : { Case { EffectKind::zavovar, 59, "Low band frequency", "Master envelope mode" },
                           Case { EffectKind::rurodiDelayBank, 218, "B1 Input pan", "Oversample" },
                           Case { EffectKind::convolver, 5, "Predelay", "Normalize" },
                           Case { EffectKind::rozo, 837, "Bank 1 volume 1", "Master send 31" },
                           Case { EffectKind::multibandDelay, 386, "Bank 1 delay 1", "Bank" } })
    {
        const auto* table = stateparams::table ((int) c.kind);
        ASSERT_NE (table, nullptr);
        EXPECT_EQ (table->size(), c.entries);
        EXPECT_STREQ (table->name (0), c.first);
        EXPECT_STREQ (table->name (c.entries - 1), c.last);
        EXPECT_STREQ (table->name (c.entries), "");
        EXPECT_EQ (table->find (nullptr), -1);
        const int described = (int) describeNativeEffect (c.kind).params.size();
        EXPECT_EQ (findParamIndex ((std::uint8_t) c.kind, c.last), described + c.entries - 1);
    }
    EXPECT_EQ (stateparams::table ((int) EffectKind::compressor), nullptr);
    EXPECT_EQ (stateparams::table ((int) EffectKind::rozo + 256), stateparams::table ((int) EffectKind::rozo));
    EXPECT_EQ (stateparams::bandParamName (0, "On"), "B1 On");
    EXPECT_STREQ (stateparams::table ((int) EffectKind::rurodiDelayBank)->name (7 * 27 + 15), "B8 Unused");
    EXPECT_EQ (findParamIndex (27, nullptr), -1);
    EXPECT_EQ (findParamIndex (27, "gain"), -1); // case matters
}

TEST (LayoutCatalogue, ControlCountsAndListsOfTheClassicLayouts)
{
    struct Case
    {
        EffectKind kind;
        size_t controls, pages, extras;
    };
    for (const auto& c : { Case { EffectKind::rurodiLimiter, 25, 2, 0 }, Case { EffectKind::rurodiCompressor, 24, 0, 0 },
                           Case { EffectKind::rurodiFilter, 26, 0, 0 }, Case { EffectKind::rurodiChorus, 48, 0, 0 },
                           Case { EffectKind::rurodiRapidDist, 8, 0, 0 }, Case { EffectKind::stereoEnhancer, 17, 0, 0 },
                           Case { EffectKind::rurodiDelay3, 35, 0, 0 }, Case { EffectKind::rurodiMultiband, 42, 0, 0 },
                           Case { EffectKind::revora2, 24, 0, 0 }, Case { EffectKind::diraRizi, 84, 2, 0 },
                           Case { EffectKind::peq, 33, 0, 7 }, Case { EffectKind::gozoBeat, 18, 0, 2 },
                           Case { EffectKind::rurodiDelay2, 13, 0, 0 }, Case { EffectKind::revora1, 40, 0, 0 },
                           Case { EffectKind::rurodiZangor, 23, 0, 0 }, Case { EffectKind::rurodiSoftClipper, 6, 0, 0 },
                           Case { EffectKind::rurodiZorodUzuzozude, 14, 0, 0 }, Case { EffectKind::rurodiPanzira, 10, 0, 0 },
                           Case { EffectKind::stereoShaper, 14, 0, 0 }, Case { EffectKind::transientProcessor, 16, 0, 0 },
                           Case { EffectKind::rurodiFreeFilter, 20, 0, 0 }, Case { EffectKind::rurodiWaveShaper, 12, 0, 0 },
                           Case { EffectKind::vintageChorus, 26, 0, 0 }, Case { EffectKind::vorixChorus, 18, 0, 0 },
                           Case { EffectKind::rurodiBalance, 8, 0, 0 }, Case { EffectKind::squeeze, 27, 0, 0 },
                           Case { EffectKind::emphasizer, 9, 0, 0 }, Case { EffectKind::drEmphasis, 23, 0, 0 },
                           Case { EffectKind::zavovar, 84, 4, 0 }, Case { EffectKind::rozevorEveraz, 54, 2, 0 },
                           Case { EffectKind::rurodiPhaser, 36, 0, 0 }, Case { EffectKind::vocoder, 30, 0, 0 },
                           Case { EffectKind::frequencySplitter, 42, 0, 0 }, Case { EffectKind::rurodiDelayBank, 323, 8, 2 },
                           Case { EffectKind::rozo, 17, 0, 837 }, Case { EffectKind::multibandDelay, 28, 0, 384 },
                           Case { EffectKind::convolver, 13, 0, 0 }, Case { EffectKind::drPitchShifter, 42, 0, 0 },
                           Case { EffectKind::mulvex, 18, 0, 0 }, Case { EffectKind::zarcore, 294, 0, 8 } })
    {
        const auto& l = getLayout ((std::uint8_t) c.kind);
        EXPECT_EQ (l.controls.size(), c.controls) << l.title;
        EXPECT_EQ (l.pages.size(), c.pages) << l.title;
        EXPECT_EQ (l.extraParams.size(), c.extras) << l.title;
    }
    // every descriptor parameter of these kinds is reached by a control, a menu toggle or the extra list
    for (auto kind : { EffectKind::vintageChorus, EffectKind::vorixChorus, EffectKind::rurodiBalance, EffectKind::squeeze,
                       EffectKind::emphasizer, EffectKind::drEmphasis, EffectKind::peq, EffectKind::gozoBeat, EffectKind::vocoder,
                       EffectKind::frequencySplitter, EffectKind::rozevorEveraz, EffectKind::zarcore })
    {
        const auto& l = getLayout ((std::uint8_t) kind);
        std::set<std::string> reached;
        for (const auto& c : l.controls)
            for (const char* name : { c.param, c.param2 })
                if (name != nullptr)
                    reached.insert (name);
        for (const char* name : l.optionToggles)
            reached.insert (name);
        for (const char* name : l.extraParams)
            reached.insert (name);
        for (const auto& p : describeNativeEffect (kind).params)
            EXPECT_EQ (reached.count (p.name), 1u) << l.title << " misses " << p.name;
    }
}
} // namespace
} // namespace kelv
