#include "fx/EffectDescriptors.h"
#include "fx/EffectSlotRules.h"
#include "presets/files/EffectNames.h"
#include "presets/files/PresetText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
std::array<float, 192> slotDefaults (EffectKind kind)
{
    const auto slot = initEffectSlot (kind);
    std::array<float, 192> values {};
    std::copy (slot.params.begin(), slot.params.end(), values.begin());
    return values;
}

std::string engineLine (EffectKind kind)
{
    return std::string ("engine = ") + describeNativeEffect (kind).name + "\n";
}

/** A kind with exactly this many named parameters, or nothing. */
std::optional<EffectKind> kindWithNamedCount (int count)
{
    for (int k = 0; k <= lastEffectKind; ++k)
        if (k != (int) EffectKind::plugin && namedParamCount ((EffectKind) k) == count)
            return (EffectKind) k;
    return std::nullopt;
}

int sendInsert (float value)
{
    return (int) std::lround (std::clamp (value, 0.0f, 1.0f) * 500.0f);
}
} // namespace

TEST (PresetTextNative, EveryKindReadsBackTheValuesItWrote)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (int k = 0; k <= lastEffectKind; ++k)
    {
        const auto kind = (EffectKind) k;
        if (kind == EffectKind::plugin)
            continue;
        auto values = slotDefaults (kind);
        for (int i = 0; i < namedParamCount (kind); ++i)
            values[(size_t) i] = unit (random);
        if (kind == EffectKind::rurodiSend)
            values[3] = 37.0f / 500.0f;
        const auto text = writeNativePreset (kind, "Round trip", values.data(), nullptr);
        const auto read = readNativePreset (kind, text);
        ASSERT_TRUE (read.has_value()) << "kind " << k << "\n" << text;
        EXPECT_EQ (read->name, "Round trip");
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ (read->params[i], values[i]) << "kind " << k << " parameter " << i;
    }
}

TEST (PresetTextNative, ValuesOutsideTheNamedOnesTravelAsNumberedLines)
{
    const auto kind = EffectKind::delay;
    auto values = slotDefaults (kind);
    const auto named = namedParamCount (kind);
    ASSERT_LT (named + 3, 192);
    values[(size_t) named + 2] = 0.25f;
    const auto text = writeNativePreset (kind, "Extra", values.data(), nullptr);
    EXPECT_NE (text.find ("#" + std::to_string (named + 2) + " = 0.25\n"), std::string::npos) << text;
    const auto read = readNativePreset (kind, text);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->params[(size_t) named + 2], 0.25f);
}

TEST (PresetTextNative, HeadersAndEnginesDecideWhetherATextIsAPreset)
{
    const auto kind = EffectKind::glowLeveler;
    struct Case
    {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        { "KELV preset 1\n" + engineLine (kind), true },
        { "KELV preset 2\n" + engineLine (kind), true },
        { "  KELV preset 1  \r\n" + engineLine (kind), true },
        { "KELV plugin preset 1\n" + engineLine (kind), false },
        { "\n" + engineLine (kind), false },
        { "", false },
        { "KELV preset 1\nname = no engine\n", false },
        { "KELV preset 1\n" + engineLine (EffectKind::delay), false },
        { "KELV preset 1\nengine = glow   leveler\n", true },
        { "KELV preset 1\nengine = Glow Leveler\n", true },
        { "KELV preset 1\n" + engineLine (EffectKind::delay) + engineLine (kind), true },
        { "KELV preset 1\n" + engineLine (kind) + engineLine (EffectKind::delay), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readNativePreset (kind, c.text).has_value(), c.accepted) << c.text;
}

TEST (PresetTextNative, ParameterLinesAreClampedAndMatchedByNameKey)
{
    const auto kind = EffectKind::delay;
    const auto& params = describeNativeEffect (kind).params;
    ASSERT_GE (params.size(), 2u);
    const std::string first = params[0].name;
    std::string shouted;
    for (const char c : first)
        if (c != ' ')
            shouted.push_back ((char) std::toupper ((unsigned char) c));
    struct Case
    {
        std::string line;
        float expected;
    };
    const Case cases[] = {
        { first + " = 1.7", 1.0f },
        { first + " = -0.2", 0.0f },
        { first + " = 0.5 dB", 0.5f },
        { first + " = nan", 0.0f },
        { first + " = inf", 1.0f },
        { first + " = garbage", 0.0f },
        { first + " = +0.25", 0.25f },
        { "  " + shouted + "\t=\t0.75\r", 0.75f },
    };
    for (const auto& c : cases)
    {
        const auto read = readNativePreset (kind, "KELV preset 1\n" + engineLine (kind) + c.line + "\n");
        ASSERT_TRUE (read.has_value()) << c.line;
        EXPECT_EQ (read->params[0], c.expected) << c.line;
    }
}

TEST (PresetTextNative, NumberedKeysOnlyReachParametersBeyondTheNamedOnes)
{
    const auto kind = kindWithNamedCount (10);
    ASSERT_TRUE (kind.has_value());
    const auto defaults = slotDefaults (*kind);
    const auto read = readNativePreset (*kind, "KELV preset 1\n" + engineLine (*kind)
                                                   + "#5 = 0.123\n#12 = 0.5\n#200 = 0.9\n#191 = 0.25\n#99999999999999999999 = 1\n#x = 1\n");
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->params[5], defaults[5]);
    EXPECT_EQ (read->params[12], 0.5f);
    EXPECT_EQ (read->params[191], 0.25f);
}

TEST (PresetTextNative, ValueTextsAreShortUnlessTheFloatNeedsMoreDigits)
{
    const auto kind = EffectKind::delay;
    auto values = slotDefaults (kind);
    values[0] = 0.35f;
    values[1] = 1.0f / 3.0f;
    const auto text = writeNativePreset (kind, "Digits", values.data(), nullptr);
    const auto& params = describeNativeEffect (kind).params;
    EXPECT_NE (text.find (std::string (params[0].name) + " = 0.35\n"), std::string::npos) << text;
    EXPECT_NE (text.find (std::string (params[1].name) + " = 0.333333343\n"), std::string::npos) << text;
    const auto read = readNativePreset (kind, text);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->params[1], 1.0f / 3.0f);
}

TEST (PresetTextNative, SendTargetsAreWrittenAgainstTheSmallestSpanThatHoldsThem)
{
    const auto kind = EffectKind::rurodiSend;
    const auto& params = describeNativeEffect (kind).params;
    ASSERT_GT (params.size(), 3u);
    const std::string targetName = params[3].name;
    struct Case
    {
        int insert;
        const char* spanLine;
        const char* valueText;
    };
    const Case cases[] = {
        { 5, "Send to span = 127\n", "0.0393700786" },
        { 127, "Send to span = 127\n", "1" },
        { 200, "Send to span = 500\n", "0.4" },
        { 0, "Send to span = 127\n", "0" },
    };
    for (const auto& c : cases)
    {
        auto values = slotDefaults (kind);
        values[3] = (float) c.insert / 500.0f;
        const auto text = writeNativePreset (kind, "Send", values.data(), nullptr);
        EXPECT_NE (text.find (c.spanLine), std::string::npos) << text;
        EXPECT_NE (text.find (targetName + " = " + c.valueText + "\n"), std::string::npos) << text;
        const auto read = readNativePreset (kind, text);
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (sendInsert (read->params[3]), c.insert);
    }

    const auto noSpan = readNativePreset (kind, "KELV preset 1\n" + engineLine (kind) + targetName + " = 0.0393700786\n");
    ASSERT_TRUE (noSpan.has_value());
    EXPECT_EQ (sendInsert (noSpan->params[3]), 5);
    const auto hostileSpan = readNativePreset (kind, "KELV preset 1\n" + engineLine (kind) + "Send to span = 99999999999999999999\n" + targetName + " = 1\n");
    ASSERT_TRUE (hostileSpan.has_value());
    EXPECT_GE (hostileSpan->params[3], 0.0f);
    EXPECT_LE (hostileSpan->params[3], 1.0f);
}

TEST (PresetTextNative, StateBytesTravelOnlyWithTheBeatKind)
{
    const auto kind = EffectKind::gozoBeat;
    const std::vector<std::uint8_t> state { 0x00, 0x7f, 0xab, 0xff };
    const auto values = slotDefaults (kind);
    const auto text = writeNativePreset (kind, "State", values.data(), &state);
    EXPECT_NE (text.find ("state (hex) = 007fabff\n"), std::string::npos) << text;
    const auto read = readNativePreset (kind, text);
    ASSERT_TRUE (read.has_value());
    EXPECT_TRUE (read->hasState);
    EXPECT_EQ (read->state, state);

    struct Case
    {
        std::string lines;
        bool hasState;
        std::vector<std::uint8_t> state;
    };
    const Case cases[] = {
        { "state (hex) = 0a0\n", false, {} },
        { "state (hex) = 0g\n", false, {} },
        { "state (hex) = \n", true, {} },
        { "state (hex) = 0A0b\n", true, { 0x0a, 0x0b } },
        { "state (hex) = 0102\nstate (hex) = zz\n", true, { 0x01, 0x02 } },
    };
    for (const auto& c : cases)
    {
        const auto r = readNativePreset (kind, "KELV preset 1\n" + engineLine (kind) + c.lines);
        ASSERT_TRUE (r.has_value()) << c.lines;
        EXPECT_EQ (r->hasState, c.hasState) << c.lines;
        EXPECT_EQ (r->state, c.state) << c.lines;
    }

    const auto other = readNativePreset (EffectKind::delay, "KELV preset 1\n" + engineLine (EffectKind::delay) + "state (hex) = 0102\n");
    ASSERT_TRUE (other.has_value());
    EXPECT_FALSE (other->hasState);
    const auto written = writeNativePreset (EffectKind::delay, "x", slotDefaults (EffectKind::delay).data(), &state);
    EXPECT_EQ (written.find ("state (hex)"), std::string::npos);
}

TEST (PresetTextNative, CrLfTextsReadLikeLfTextsAndNamesStayOnOneLine)
{
    const auto kind = EffectKind::reverb;
    auto values = slotDefaults (kind);
    values[0] = 0.125f;
    const auto text = writeNativePreset (kind, "Two\nlines", values.data(), nullptr);
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string ("\r\n") : std::string (1, c);
    const auto lf = readNativePreset (kind, text);
    const auto cr = readNativePreset (kind, crlf);
    ASSERT_TRUE (lf.has_value());
    ASSERT_TRUE (cr.has_value());
    EXPECT_EQ (lf->name, "Two lines");
    EXPECT_EQ (cr->name, lf->name);
    EXPECT_EQ (cr->params, lf->params);
}

TEST (PresetTextPlugin, StatesRoundTripAndBadStateLinesRejectThePreset)
{
    PluginPreset preset { "Warm\nPad", " Synth A ", "vst-1234", "VST3", { 1, 2, 3, 250, 0, 9 } };
    const auto text = writePluginPreset (preset);
    EXPECT_EQ (text, "KELV plugin preset 1\nname = Warm Pad\nplugin = Synth A\nid = vst-1234\nformat = VST3\nstate = AQID+gAJ\n");
    const auto read = readPluginPresetText (text);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->name, "Warm Pad");
    EXPECT_EQ (read->plugin, "Synth A");
    EXPECT_EQ (read->state, preset.state);

    struct Case
    {
        std::string text;
        bool accepted;
        std::vector<std::uint8_t> state;
    };
    const Case cases[] = {
        { "KELV plugin preset 1 \nstate = AQID\n", true, { 1, 2, 3 } },
        { "KELV plugin preset 1\r\nstate = AQ ID\r\n", true, { 1, 2, 3 } },
        { "KELV plugin preset 1\nstate = AQ==\n", true, { 1 } },
        { "KELV plugin preset 1\nstate = \n", true, {} },
        { "KELV plugin preset 1\nname = no state\n", false, {} },
        { "KELV plugin preset 1\nstate = AQ\tID\n", false, {} },
        { "KELV plugin preset 1\nstate = AQ-ID\nstate = AQID\n", true, { 1, 2, 3 } },
        { "KELV plugin preset 1\nstate = AQID\nstate = A_B\n", false, {} },
        { "KELV plugin preset 2\nstate = AQID\n", false, {} },
        { "KELV preset 1\nstate = AQID\n", false, {} },
        { "", false, {} },
    };
    for (const auto& c : cases)
    {
        const auto r = readPluginPresetText (c.text);
        ASSERT_EQ (r.has_value(), c.accepted) << c.text;
        if (r)
        {
            EXPECT_EQ (r->state, c.state) << c.text;
        }
    }
}

TEST (PresetTextNames, FileNamesAreSafeShortAndNeverEmpty)
{
    struct Case
    {
        std::string input;
        std::string plugin;
        std::string preset;
    };
    const std::string twoByteAt64 = std::string (63, 'a') + "\xc3\xa9" + std::string (5, 'b');
    const Case cases[] = {
        { "  a:b.  ", "a_b", "a_b" },
        { "     ", "Plugin", "Preset" },
        { "...", "Plugin", "Preset" },
        { "", "Plugin", "Preset" },
        { "x/y\\z*?\"<>|", "x_y_z______", "x_y_z______" },
        { std::string ("tab\tin"), "tab_in", "tab_in" },
        { twoByteAt64, std::string (63, 'a'), twoByteAt64.substr (0, 64) },
        { std::string (70, 'n'), std::string (64, 'n'), std::string (64, 'n') },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (safeFileName (c.input), c.plugin) << c.input;
        EXPECT_EQ (presetFileName (c.input), c.preset) << c.input;
    }
}

TEST (PresetTextNames, OldEffectNamesMoveToTodaysNames)
{
    const std::pair<std::string, std::string> cases[] = {
        { "Glow Leveler", "Redide Viradev" },
        { "glow leveler", "Redide Viradev" },
        { "VADOVAVO", "Echo Drum" },
        { "Lattice Mod", "Weave Mod" },
        { "kelv Tune", "Tavlen Tune" },
        { "KELV X", "Tavlen X" },
        { "kelv ", "kelv " },
        { "Delay", "Delay" },
        { "", "" },
    };
    for (const auto& [old, current] : cases)
        EXPECT_EQ (currentEffectName (old), current) << old;
}

TEST (PresetTextFuzz, HostileBytesNeverCrashAndKeepValuesInRange)
{
    std::mt19937 random (2026);
    const auto kinds = { EffectKind::delay, EffectKind::rurodiSend, EffectKind::gozoBeat, EffectKind::glowLeveler, EffectKind::eq };
    std::vector<std::string> seeds;
    for (const auto kind : kinds)
    {
        auto values = slotDefaults (kind);
        const std::vector<std::uint8_t> state { 1, 2, 3 };
        seeds.push_back (writeNativePreset (kind, "Seed", values.data(), &state));
    }
    seeds.push_back (writePluginPreset ({ "n", "p", "i", "f", { 9, 8, 7, 6 } }));

    const auto check = [] (const std::string& text)
    {
        for (const auto kind : { EffectKind::delay, EffectKind::rurodiSend, EffectKind::gozoBeat, EffectKind::glowLeveler })
        {
            if (const auto read = readNativePreset (kind, text))
            {
                for (const auto v : read->params)
                    ASSERT_TRUE (std::isfinite (v));
            }
        }
        readPluginPresetText (text);
        safeFileName (text);
        presetFileName (text);
        currentEffectName (text);
    };

    for (int round = 0; round < 400; ++round)
    {
        auto text = seeds[(size_t) round % seeds.size()];
        switch (round % 4)
        {
            case 0: text.resize (random() % (text.size() + 1)); break;
            case 1:
                for (int m = 0; m < 8 && ! text.empty(); ++m)
                    text[random() % text.size()] = (char) (random() & 0xff);
                break;
            case 2:
            {
                text.clear();
                const auto size = random() % 600;
                for (size_t i = 0; i < size; ++i)
                    text.push_back ((char) (random() & 0xff));
                break;
            }
            default: text += std::string (1 << 16, (char) ('0' + round % 10)) + " = " + std::string (5000, '9') + "\n"; break;
        }
        check (text);
    }
    check ("KELV preset 1\n" + engineLine (EffectKind::delay) + std::string (1 << 20, '\n'));
}
} // namespace kelv
