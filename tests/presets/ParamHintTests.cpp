#include "fx/EffectDescriptors.h"
#include "presets/hints/ModeDescriptions.h"
#include "presets/hints/ParamHints.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace kelv
{
namespace
{
std::string hint (EffectKind kind, const char* label)
{
    const char* text = findParamHint (kind, label);
    return text != nullptr ? text : "";
}

std::string generic (const char* label)
{
    return genericParamHints().at (label);
}

TEST (ParamHintLookup, NormalFormAndShorterCandidates)
{
    EXPECT_EQ (genericParamHints().size(), 129u);
    struct Case
    {
        EffectKind kind;
        const char* label;
        std::string expected;
    };
    const auto none = std::string();
    for (const auto& c : { Case { EffectKind::delay, nullptr, none },
                           Case { EffectKind::delay, "", none },
                           Case { EffectKind::delay, "...", none },
                           Case { EffectKind::delay, " . ", none },
                           Case { EffectKind::delay, "Mix.", generic ("mix") },
                           Case { EffectKind::delay, "MIX", generic ("mix") },
                           Case { EffectKind::delay, "V1 Level", generic ("level") },
                           Case { EffectKind::delay, "2 Level", generic ("level") },
                           Case { EffectKind::delay, "SC1 Threshold", generic ("threshold") },
                           Case { EffectKind::delay, "SC Listen", generic ("sc listen") },
                           Case { EffectKind::delay, "sc1", none },
                           Case { EffectKind::delay, "Early Diffusion", generic ("early diffusion") },
                           Case { EffectKind::delay, "Early Size", generic ("size") },
                           Case { EffectKind::delay, "echo", none },
                           Case { EffectKind::delay, "Gain L", generic ("gain") },
                           Case { EffectKind::delay, "Gain R", generic ("gain") },
                           Case { EffectKind::delay, "L", none },
                           Case { EffectKind::delay, "V1 Gain R", generic ("gain") },
                           Case { EffectKind::delay, "V1 SC2 Echo Gain L", none },
                           Case { EffectKind::delay, "Bass mult.", generic ("bass mult") },
                           Case { EffectKind::delay, "Freq. L", generic ("freq") },
                           Case { EffectKind::geminiDoubler, "V3 gain", "Level of this double" },
                           Case { EffectKind::atrium, "Type", "The kind of room, chamber or space" },
                           Case { EffectKind::compressor, "Type", generic ("type") },
                           Case { EffectKind::halo, "Color", "Bright or dark tail" },
                           Case { EffectKind::kelvTune, "D", effectParamHints().at ({ EffectKind::kelvTune, "note" }) },
                           Case { EffectKind::kelvTune, "g#", effectParamHints().at ({ EffectKind::kelvTune, "note" }) },
                           Case { EffectKind::kelvTune, "A#", effectParamHints().at ({ EffectKind::kelvTune, "note" }) },
                           Case { EffectKind::kelvTune, "F# Bypass", effectParamHints().at ({ EffectKind::kelvTune, "note bypass" }) },
                           Case { EffectKind::kelvTune, "Db", none },
                           Case { EffectKind::kelvTune, "E#", none } })
        EXPECT_EQ (hint (c.kind, c.label), c.expected) << (c.label != nullptr ? c.label : "(null)");
    EXPECT_TRUE (isNoteName ("c#"));
    EXPECT_FALSE (isNoteName ("db"));
    EXPECT_FALSE (isNoteName ("C"));
}

TEST (ParamHintLookup, EveryKeyFindsItsOwnTextForItsKindOnly)
{
    const auto& table = effectParamHints();
    EXPECT_EQ (table.size(), 300u);
    std::array<int, 256> perKind {};
    for (const auto& [key, text] : table)
    {
        ++perKind[(size_t) key.first];
        const std::string t = text;
        EXPECT_GE (t.size(), 18u) << key.second;
        EXPECT_LE (t.size(), 154u) << key.second;
        EXPECT_TRUE (t.front() >= 'A' && t.front() <= 'Z') << t;
        EXPECT_NE (t.back(), '.') << t;
        EXPECT_EQ (lookupParamHint (key.first, key.second), text) << key.second;
        // another kind without its own entry falls through to the generic table
        const auto other = key.first == EffectKind::delay ? EffectKind::reverb : EffectKind::delay;
        const auto generic = genericParamHints().find (key.second);
        EXPECT_EQ (lookupParamHint (other, key.second), generic != genericParamHints().end() ? generic->second : nullptr);
    }
    EXPECT_EQ (perKind[67], 62);
    EXPECT_EQ (perKind[72], 23);
    EXPECT_EQ (perKind[89], 21);
    EXPECT_EQ (perKind[2], 0);
}

TEST (ModeDescriptions, OptionTextsAndVariants)
{
    struct Case
    {
        EffectKind kind;
        int index;
        float value;
        const char* text;
        const char* variant;
    };
    const auto run = [] (const Case& c, std::array<float, 192>& params) {
        const auto d = describeModeOption (c.kind, params.data());
        EXPECT_EQ (d.paramIndex, c.index) << (int) c.kind << " " << c.value;
        EXPECT_STREQ (d.text, c.text) << (int) c.kind << " " << c.value;
        EXPECT_STREQ (d.variant, c.variant) << (int) c.kind << " " << c.value;
    };
    for (const auto& c : {
             Case { EffectKind::compressor, -1, 0.0f, nullptr, nullptr },
             Case { EffectKind::epochVerb, 16, 0.5f, "a plate: dense from the first moment, bright, no distinct early echoes", "smoother, with no grain" },
             Case { EffectKind::atrium, 19, 0.6f, "a space larger than any real room: long, diffuse and moving", "very large and far away" },
             Case { EffectKind::halo, 9, 0.5625f, "a dense, close reverb", nullptr },
             Case { EffectKind::halo, 9, 0.8f, "a stereo reverb; the bigger the space, the wider and slower the tail", nullptr },
             Case { EffectKind::halo, 9, 0.0f, "a wide stereo reverb", nullptr },
             Case { EffectKind::foilPlate, 11, 0.3f, "a plate of this metal: each has its own brightness, density and decay", nullptr },
             Case { EffectKind::horizon, 22, 1.0f, "a dense tail that stops abruptly", nullptr },
             Case { EffectKind::orbit, 5, 0.0f, "a flanger whose sweep rises (and falls) like a barber-pole", nullptr },
             Case { EffectKind::orbit, 5, 1.0f / 11.0f, "a flanger whose sweep rises (and falls) like a barber-pole", nullptr },
             Case { EffectKind::orbit, 5, 1.0f, "an ensemble: several chorus voices for a wide, lush sound", nullptr },
             Case { EffectKind::kilnChannel, 2, 0.8f, "a modern desk with heavy colour and noise", nullptr },
             Case { EffectKind::kilnChannel, 2, 1.0f, "a tube desk: round, dark, the most noise", nullptr },
             Case { EffectKind::vadovavo, 27, 1.0f, "slightly detuned repeats for width", nullptr },
             Case { EffectKind::vadovavo, 27, 2.5f / 12.0f, "a clean tape machine: full-range repeats with a little wow", nullptr },
             Case { EffectKind::nebula, 12, 0.7f, "one of the delay networks: each has its own density, build-up and decay", nullptr },
             Case { EffectKind::crestCompressor, 0, 0.2f, "the compressor's character: how it reacts to peaks and how it recovers", nullptr },
             Case { EffectKind::sentryGate, 0, 0.9f, "how the gate opens and closes", nullptr },
             Case { EffectKind::apexLimiter, 4, 1.0f, "a safety limiter: only catches the overs", nullptr },
             Case { EffectKind::ember, 1, 0.0f, "tube saturation: soft, mostly even harmonics", nullptr } })
    {
        std::array<float, 192> params {};
        if (c.index >= 0)
            params[(size_t) c.index] = c.value;
        run (c, params);
    }
    std::array<float, 192> params {};
    params[72] = 1.0f;
    params[73] = 0.6f;
    run ({ EffectKind::ember, 73, 0.6f, "a transformer console input: thick, punchy mids", nullptr }, params);
    params[72] = 0.5f; // exactly half is not the classic voicing
    params[1] = 1.0f;
    run ({ EffectKind::ember, 1, 1.0f, "fuzz: heavy clipping", nullptr }, params);
    EXPECT_EQ (modeParamIndex (EffectKind::delay), -1);
}
} // namespace
} // namespace kelv
