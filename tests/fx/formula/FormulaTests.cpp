#include "fx/EffectFactory.h"
#include "fx/formula/FormulaEffect.h"
#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace kelv
{
namespace
{
using formula::compile;

double valueOf (const std::string& text, formula::Context context = {})
{
    std::string error;
    const auto program = compile (text, &error);
    EXPECT_NE (program, nullptr) << text << ": " << error;
    return program == nullptr ? NAN : program->evaluate (context);
}

std::string errorOf (const std::string& text)
{
    std::string error;
    EXPECT_EQ (compile (text, &error), nullptr) << text;
    return error;
}

TEST (FormulaLanguage, CompileErrorsInWords)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        { "", "Unexpected end of formula" },
        { "   ", "Unexpected end of formula" },
        { "2a", "Unexpected 'a'" },
        { "1.2.3", "Unexpected '.3'" },
        { "a 123456789", "Unexpected '12345678'" },
        { ".", "Bad number" },
        { "$", "Unexpected '$'" },
        { "Sin a", "Missing ( after sin" },
        { "Foo(1)", "Unknown identifier 'foo'" },
        { "max(1)", "max takes 2 arguments" },
        { "sin(1,2)", "Missing )" },
        { "(1+2", "Missing )" },
        { "rand(3)", "Missing )" },
        { "pi()", "Unexpected '()'" },
        { "a ora b", "Unexpected 'ora b'" },
        { "(1+", "Unexpected end of formula" },
        { "a**b", "Unexpected '*'" },
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ (errorOf (text), message) << text;

    std::string untouched = "kept";
    EXPECT_NE (compile ("a", &untouched), nullptr);
    EXPECT_EQ (untouched, "kept");
}

TEST (FormulaLanguage, CompiledForm)
{
    const auto sum = compile ("a+b+c", nullptr);
    ASSERT_NE (sum, nullptr);
    ASSERT_EQ (sum->nodes.size(), 5u);
    EXPECT_EQ (sum->root, 4);
    EXPECT_EQ (sum->nodes[4].op, 20);
    EXPECT_EQ (sum->nodes[4].args[0], 2); // the first addition
    EXPECT_EQ (sum->nodes[4].args[1], 3);
    EXPECT_FALSE (sum->usesDate);

    EXPECT_EQ (compile ("rand()", nullptr)->nodes.back().op, compile ("RAND", nullptr)->nodes.back().op);
    EXPECT_EQ (compile ("a in 0.5", nullptr)->nodes.back().op, compile ("a = 0.5", nullptr)->nodes.back().op);
    EXPECT_TRUE (compile ("Date + 1", nullptr)->usesDate);
    EXPECT_EQ (compile ("(((a)))", nullptr)->nodes.size(), 1u);
}

TEST (FormulaEvaluation, OperatorsAndBuiltIns)
{
    const double inf = INFINITY;
    const std::vector<std::pair<const char*, double>> cases = {
        { ".5", 0.5 }, { "1e3", 1000 }, { "0x10", 16 }, { "-2^2", 4 }, { "2^3^2", 64 }, { "2^-1", 0.5 },
        { "-3!", -6 }, { "50%", 0.5 }, { "1 shl 2 + 1", 8 }, { "not 0 = 1", 1 }, { "round(0.5)", 0 }, { "round(1.5)", 2 },
        { "round(2.5)", 2 }, { "round(-0.5)", 0 }, { "round(1e19)", 0 }, { "if(0.5, 1, 2)", 2 }, { "if(0.6, 1, 2)", 1 },
        { "if(-0.6, 1, 2)", 1 }, { "if(1/0, 1, 2)", 2 }, { "case(0.999, 1, 2)", 2 }, { "case(1, 1, 2)", 1 },
        { "7 div 2", 3 }, { "-7 div 2", -3 }, { "7 mod -2", 1 }, { "-7 mod 2", -1 }, { "7 div 0.4", 0 }, { "7.5 div 2", 4 },
        { "5 fmod 0", 0 }, { "5.5 fmod 2", 1.5 }, { "-5.5 fmod 2", -1.5 }, { "3!", 6 }, { "0!", 1 }, { "(-3)!", 1 },
        { "2.5!", 2 }, { "200!", inf }, { "2 shl 3", 16 }, { "1 shl 64", 1 }, { "-1 shr 60", 15 }, { "not 0.4", 1 },
        { "not 0.6", 0 }, { "not (0/0)", 1 }, { "ln(0)", -inf }, { "1/0", inf }, { "fold(1.2)", 0.8 },
        { "fold(-0.3)", 0.3 }, { "fold(2.5)", 0.5 }, { "fold(3)", 1 }, { "warp(1.25, 0)", 0.25 }, { "warp(0.5, 7)", 0.5 },
        { "warp(-0.25, 0)", -0.25 }, { "warp(1, 0.3)", 0 }, { "inter(0.5, 1, 0)", 1 }, { "internoswap(0.5, 1, 0)", 0 },
        { "inter(-0.0004, 0, 1)", 1 }, { "logn(2, 8)", 3 }, { "arctan2(1, 0)", M_PI / 2 }, { "sec(0)", 1 },
        { "ctg(0)", inf }, { "0.1 + 0.2 = 0.3", 0 }, { "frac(-1.25)", -0.25 }, { "map(0.5, 2, 4)", 3 },
        { "a > 0.5 and b > 0.5", 0 }, { "3 xor 5", 6 }, { "6 or 1", 7 }, { "ife(1, 1)", 1 }, { "ifge(1, 2)", 0 },
        { "intpower(2, 2.6)", 8 }, { "max(1, 2) + min(1, 2)", 3 }, { "pi", M_PI }, { "degtorad(180)", M_PI },
        { "seededrand(0)", 0.8987884521484375 }, { "seededrand(1)", 0.44114232063293457 }, { "tension(0.3, 0)", 0.3 },
        { "tension(0, 50)", 0 }, { "tension(1, -50)", 1 }, { "sum(2, 3)", 5 }, { "neg(2)", -2 }, { "log2(8)", 3 },
    };
    for (const auto& [text, expected] : cases)
    {
        const double v = valueOf (text);
        const double tolerance = std::isinf (expected) ? 0.0 : 1e-9;
        EXPECT_TRUE (v == expected || std::abs (v - expected) <= tolerance) << text << " gave " << v;
    }
    EXPECT_TRUE (std::isnan (valueOf ("sqrt(-1)")));
    EXPECT_NEAR (valueOf ("tension(0.5, 50)"), 0.877, 0.001);
    EXPECT_NEAR (valueOf ("tension(0.5, -50)"), 0.123, 0.001);
}

TEST (FormulaEvaluation, ContextAndRandomState)
{
    formula::Context c;
    c.a = 0.25;
    c.b = 0.5;
    c.c = 2.0;
    c.songTime = 3.0;
    c.tempo = 140.0;
    c.mouseX = 0.125;
    EXPECT_EQ (valueOf ("a + b * c + songtime + gettempo + mousex", c), 0.25 + 1.0 + 3.0 + 140.0 + 0.125);

    std::uint32_t state = 0x2545F491u;
    c.randomState = &state;
    const auto program = compile ("rand", nullptr);
    EXPECT_NEAR (program->evaluate (c), 0.9726645252667367, 1e-15);
    EXPECT_NEAR (program->evaluate (c), 0.1690834870096296, 1e-15);
    EXPECT_NEAR (program->evaluate (c), 0.4265977693721652, 1e-15);
    c.randomState = nullptr;
    EXPECT_EQ (program->evaluate (c), 0.5);
    // Only the chosen branch of an "if" draws.
    state = 0x2545F491u;
    c.randomState = &state;
    compile ("if(1, rand, rand + rand)", nullptr)->evaluate (c);
    EXPECT_NEAR (program->evaluate (c), 0.1690834870096296, 1e-15);
}

TEST (FormulaLanguageFuzz, RandomTextNeverCrashes)
{
    const std::string alphabet = "abc()+-*/^!%<>=,.0123456789 eE xXsinmaxifpornotdivmodfoldseededrandtension\t$";
    std::mt19937 random (7);
    for (int round = 0; round < 5000; ++round)
    {
        std::string text;
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        std::string error;
        const auto program = compile (text, &error);
        if (program == nullptr)
        {
            EXPECT_FALSE (error.empty()) << text;
            continue;
        }
        for (const auto& node : program->nodes)
            for (int arg : node.args)
                ASSERT_LT (arg, program->root + 1) << text;
        std::uint32_t state = 1;
        formula::Context c;
        c.randomState = &state;
        program->evaluate (c);
    }
    // The longest text the editor keeps, nested as deep as it goes.
    EXPECT_NE (compile (std::string (127, '(') + "1" + std::string (127, ')'), nullptr), nullptr);
}

TEST (FormulaState, ReadAndWrite)
{
    formula::FormulaState s;
    s.a = 0.5f;
    s.b = 1.0f;
    s.c = 0.0f;
    s.version = 9;
    s.text = std::string (300, 'x');
    const auto bytes = formula::writeState (s);
    ASSERT_EQ (bytes.size(), 21u + 255u);
    EXPECT_EQ (bytes[0], 2);
    EXPECT_EQ (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16), 32768);
    EXPECT_EQ (bytes[8] | (bytes[9] << 8) | (bytes[10] << 16), 65536);
    EXPECT_EQ (bytes[16], 255);
    const auto back = formula::readState (bytes);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->text.size(), 255u);
    EXPECT_EQ (back->a, 0.5f);

    auto state = formula::writeState ({ 2, 0.0f, 0.0f, 0.0f, "a*2" });
    EXPECT_FALSE (formula::readState (std::vector<std::uint8_t> (state.begin(), state.begin() + 16)).has_value());
    EXPECT_TRUE (formula::readState (std::vector<std::uint8_t> (state.begin(), state.end() - 4)).has_value());
    state[0] = 64;
    EXPECT_TRUE (formula::readState (state).has_value());
    state[0] = 65;
    EXPECT_FALSE (formula::readState (state).has_value());
    EXPECT_EQ (formula::formulaText (state), "a+b+c");
    state[0] = 2;
    state[16] = 10;
    EXPECT_FALSE (formula::readState (state).has_value());
    state[16] = 3;
    state[4] = 0x70; // 70000
    state[5] = 0x11;
    state[6] = 0x01;
    state[8] = 0xff; // negative
    state[9] = 0xff;
    state[10] = 0xff;
    state[11] = 0xff;
    const auto clamped = formula::readState (state);
    ASSERT_TRUE (clamped.has_value());
    EXPECT_EQ (clamped->a, 1.0f);
    EXPECT_EQ (clamped->b, 0.0f);
    EXPECT_EQ (clamped->text, "a*2");
}

float outputOf (const std::vector<std::uint8_t>& state, std::array<float, 3> knobs, double ticks = 0.0)
{
    EffectSlot slot;
    slot.kind = 90;
    slot.state = state;
    auto fx = createEffectForSlot (slot);
    std::vector<float> params (192, 0.0f);
    std::copy (knobs.begin(), knobs.end(), params.begin());
    float l[16] = { 0.25f }, r[16] = { -0.5f };
    fx->prepare (48000.0);
    fx->setPosition (ticks);
    fx->process (l, r, 16, params.data(), 120.0);
    EXPECT_EQ (l[0], 0.25f);
    EXPECT_EQ (r[0], -0.5f);
    EXPECT_EQ (fx->readout (3), fx->readout (0));
    return fx->readout (0);
}

std::vector<std::uint8_t> stateOf (const char* text) { return formula::writeState ({ 2, 0, 0, 0, text }); }

TEST (FormulaControllerEffect, OutputOncePerBlock)
{
    EXPECT_EQ (outputOf ({}, { 0, 0, 0 }), 0.0f);
    EXPECT_NEAR (outputOf ({}, { 0.2f, 0.3f, 0.4f }), 0.9f, 1e-6f);
    EXPECT_EQ (outputOf ({}, { 0.5f, 0.5f, 0.5f }), 1.0f);
    EXPECT_EQ (outputOf (stateOf ("a - 1"), { 0.5f, 0, 0 }), 0.0f);
    EXPECT_EQ (outputOf (stateOf ("a * 4"), { 0.5f, 0, 0 }), 1.0f);
    EXPECT_EQ (outputOf (stateOf ("sqrt(-1)"), { 0, 0, 0 }), 0.0f);
    EXPECT_EQ (outputOf (stateOf ("1/0"), { 0, 0, 0 }), 0.0f);
    EXPECT_EQ (outputOf (stateOf ("not a formula ("), { 1, 1, 1 }), 0.0f);
    EXPECT_FLOAT_EQ (outputOf (stateOf ("songtime / 10"), { 0, 0, 0 }, 1440.0), 0.15f);
    EXPECT_FLOAT_EQ (outputOf (stateOf ("songtime / 10"), { 0, 0, 0 }, 1439.9), (float) (1439.0 / 9600.0));
    EXPECT_FLOAT_EQ (outputOf (stateOf ("songtime * 100"), { 0, 0, 0 }, 9.9), (float) (900.0 / 960.0));
    EXPECT_FLOAT_EQ (outputOf (stateOf ("gettempo / 200"), { 0, 0, 0 }), 0.6f);
    EXPECT_FLOAT_EQ (outputOf (stateOf ("rand"), { 0, 0, 0 }), (float) 0.9726645252667367);
    EXPECT_EQ (outputOf (stateOf ("date - date"), { 0, 0, 0 }), 0.0f);
    EXPECT_EQ (outputOf (stateOf ("if(date > 40000, 1, 0)"), { 0, 0, 0 }), 1.0f);

    formula::setMousePosition (0.25, 0.75);
    EXPECT_FLOAT_EQ (outputOf (stateOf ("mousex + mousey / 10"), { 0, 0, 0 }), 0.325f);
    formula::setMousePosition (0.0, 0.0);
    EXPECT_STREQ (typeid (*createNativeEffect (EffectKind::formulaController)).name(), typeid (formula::FormulaEffect).name());
}

TEST (FormulaControllerEffect, ProcessAllocatesNothing)
{
    auto fx = formula::createFormulaEffect (stateOf ("a*Sin(SongTime*Pi*b*4)+c+rand*0+if(mousex, 1, 0)"));
    std::vector<float> params (192, 0.3f), l (64), r (64);
    test::countAllocationsOnThisThread (true);
    test::countedAllocations = 0;
    for (int block = 0; block < 100; ++block)
    {
        fx->setPosition (block * 120.0);
        fx->process (l.data(), r.data(), 64, params.data(), 128.0);
    }
    test::countAllocationsOnThisThread (false);
    EXPECT_EQ (test::countedAllocations.load(), 0);
    EXPECT_GT (fx->readout (0), 0.0f);
}
} // namespace
} // namespace kelv
