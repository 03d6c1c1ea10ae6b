#include "fx/EffectFactory.h"
#include "fx/NativeParams.h"
#include "fx/ParamText.h"

#include <gtest/gtest.h>

using namespace kelv;

TEST (ParamText, TableOfTexts)
{
    struct Case
    {
        EffectKind kind;
        std::uint32_t index;
        float value;
        double tempo;
        const char* text;
    };
    const Case cases[] = {
        { EffectKind::delay, 0, 0.0f, 120.0, "1/16 (125 ms)" },
        { EffectKind::delay, 0, 0.5f, 120.0, "1/4 dot. (750 ms)" },
        { EffectKind::delay, 0, 1.0f, 120.0, "1 bar (2000 ms)" },
        { EffectKind::delay, 0, 1.0f, 10.0, "1 bar (12000 ms)" },
        { EffectKind::compressor, 0, 0.5f, 120.0, "-30.0 dB" },
        { EffectKind::compressor, 16, 0.0f, 120.0, "0.50 ms" },
        { EffectKind::compressor, 16, 0.5f, 120.0, "15.8 ms" },
        { EffectKind::compressor, 17, 0.0f, 120.0, "5.0 ms" },
        { EffectKind::compressor, 17, 1.0f, 120.0, "5000 ms" },
        { EffectKind::compressor, 14, 0.625f, 120.0, "1.00:1" },
        { EffectKind::utility, 0, 0.0f, 120.0, "mute" },
        { EffectKind::utility, 0, 0.01f, 120.0, "-23.5 dB" },
        { EffectKind::utility, 1, 0.5f, 120.0, "center" },
        { EffectKind::utility, 1, 0.0f, 120.0, "100% L" },
        { EffectKind::reverb, 5, 0.001f, 120.0, "off" },
        { EffectKind::reverb, 6, 0.999f, 120.0, "off" },
        { EffectKind::eq, 2, 0.0f, 120.0, "200 Hz" },
        { EffectKind::eq, 0, 1.0f, 120.0, "+18.0 dB" },
        { EffectKind::peq, 29, 0.0f, 120.0, "12 dB/oct" },
        { EffectKind::peq, 1, 0.56633f, 120.0, "1.00 kHz" },
        { EffectKind::peq, 0, 2.0f / 7.0f, 120.0, "Low shelf" },
        { EffectKind::lofi, 0, 0.19f, 120.0, "44100 Hz" },
        { EffectKind::lofi, 1, 0.0f, 120.0, "16.0 bits" },
        { EffectKind::filter, 0, 0.34f, 120.0, "High-pass" },
        { EffectKind::crossover, 2, 0.5f, 120.0, "36 dB/oct" },
        { EffectKind::pitchShift, 0, 1.0f, 120.0, "+24 st" },
        { EffectKind::pitchShift, 0, -0.5f, 120.0, "-24 st" },
        { EffectKind::freqShift, 0, 1.0f, 120.0, "+2000.0 Hz" },
        { EffectKind::autoPan, 12, 0.4f, 120.0, "1/4" },
        { EffectKind::autoPan, 37, 1.0f, 120.0, "off (manual only)" },
        { EffectKind::vocoder, 0, 0.4f, 120.0, "16" },
        { EffectKind::pitchCorrect, 0, 1.0f, 120.0, "instant" },
        { EffectKind::pitchCorrect, 4, 0.4f, 120.0, "110 Hz min." },
        { EffectKind::squeeze, 0, 0.79375f, 120.0, "127" },
        { EffectKind::hardwareInsert, 8, 0.5f, 120.0, "32768 smp" },
        { EffectKind::formulaController, 0, 0.25f, 120.0, "0.250" },
        { EffectKind::peakController, 8, 0.5f, 120.0, "Square" },
        { EffectKind::plugin, 0, 0.5f, 120.0, "" },
        { EffectKind::patcher, 0, 0.5f, 120.0, "" },
        { toEffectKind (200), 0, 0.5f, 120.0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatNativeParam (c.kind, c.index, c.value, c.tempo), c.text) << (int) c.kind << " " << c.index;
}

TEST (ParamText, ParametricEqModeShowsDrTexts)
{
    auto slot = initEffectSlot (EffectKind::peq);
    EXPECT_EQ (formatEffectParam (EffectKind::peq, 29, 0.0f, 120.0, slot.params.data()), "12 dB/oct");
    slot.params[36] = 0.5f;
    EXPECT_EQ (formatEffectParam (EffectKind::peq, 29, 0.0f, 120.0, slot.params.data()), "Steep 8");
    EXPECT_EQ (formatEffectParam (EffectKind::peq, 29, 0.5f, 120.0, slot.params.data()), "2");
    EXPECT_EQ (formatEffectParam (EffectKind::peq, 3, 0.5f, 120.0, slot.params.data()), "BW 50%");
    slot.params[36] = 1.0f;
    EXPECT_EQ (formatEffectParam (EffectKind::peq, 33, 0.7f, 120.0, slot.params.data()), "12 dB/oct");
}
