#include "fx/classic4/RapidDistEffect.h"

#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGain.h"
#include "fx/dsp/DrGrid.h"
#include "fx/dsp/RapidDistTable.h"
#include "fx/drbasic/DrBasicGains.h"
#include "fx/drmap/DrSlotOf.h"
#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv::rapiddistfx
{
namespace
{
float clamped01 (float v) noexcept { return std::clamp (v, 0.0f, 1.0f); }
} // namespace

std::optional<RapidDistState> parseState (const std::vector<std::uint8_t>& bytes) noexcept
{
    if (bytes.size() < 20)
        return std::nullopt;
    RapidDistState s;
    s.preAmp = drbytes::i32 (bytes, 0);
    s.threshold = drbytes::i32 (bytes, 4);
    s.type = drbytes::i32 (bytes, 8);
    s.mix = drbytes::i32 (bytes, 12);
    s.postGain = drbytes::i32 (bytes, 16);
    return s;
}

void paramsFromState (const RapidDistState& s, float* params) noexcept
{
    // Widened before the arithmetic: imported integers may lie anywhere in the i32 range.
    params[0] = clamped01 ((float) ((double) s.preAmp - 64.0) / 128.0f);
    params[1] = clamped01 ((float) ((double) s.threshold - 1.0) / 9.0f);
    params[2] = clamped01 ((float) s.type);
    params[3] = clamped01 ((float) s.mix / 128.0f);
    params[4] = clamped01 ((float) s.postGain / 128.0f);
}

RapidDistState stateFromParams (const float* params) noexcept
{
    RapidDistState s;
    s.preAmp = dsp::drGrid (params[0], 64, 192);
    s.threshold = dsp::drGrid (params[1], 1, 10);
    s.type = dsp::drGrid (params[2], 0, 1);
    s.mix = dsp::drGrid (params[3], 0, 128);
    s.postGain = dsp::drGrid (params[4], 0, 128);
    return s;
}

ShapeCoefficients coefficientsOf (const RapidDistState& s) noexcept
{
    const float pre = dsp::drGain ((float) s.preAmp / 128.0f);
    const float post = dsp::drGain ((float) s.postGain / 128.0f);
    const float m = dsp::drGain ((float) s.mix / 128.0f);
    ShapeCoefficients c;
    c.wet = m * post;
    c.dry = (post - m * post) * pre * post;
    c.drive = pre;
    return c;
}

std::string paramName (int index)
{
    static const char* const names[] = { "Pre amp", "Threshold", "Type", "Mix", "Post gain" };
    return index >= 0 && index < 5 ? names[index] : "";
}

std::string formatGainDb (float gain) { return drbasic::gainDbText (gain); }

std::string formatParam (int index, float value)
{
    switch (index)
    {
        case 0: return formatGainDb (dsp::drGain ((float) dsp::drGrid (value, 64, 192) / 128.0f));
        case 1: return dsp::drText ("%d", dsp::drGrid (value, 1, 10));
        case 2: return dsp::drGrid (value, 0, 1) == 0 ? "A" : "B";
        case 3: return dsp::drText ("%d%%", (int) std::lround (dsp::drGrid (value, 0, 128) * 100.0 / 128.0));
        case 4: return formatGainDb (dsp::drGain ((float) dsp::drGrid (value, 0, 128) / 128.0f));
        default: return {};
    }
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiRapidDist, parseState (bytes), paramsFromState);
}

std::unique_ptr<Effect> createRapidDistEffect()
{
    curveFor (0, 1);
    return std::make_unique<RapidDistEffect>();
}

void RapidDistEffect::process (float* left, float* right, int numSamples, const float* params, double) noexcept
{
    if (numSamples <= 0)
        return;
    const auto state = stateFromParams (params);
    const bool interpolate = highQualityRendering();
    const auto c = coefficientsOf (state);
    shapeBlock (left, numSamples, state.type, state.threshold, c.dry, c.wet, c.drive, interpolate);
    shapeBlock (right, numSamples, state.type, state.threshold, c.dry, c.wet, c.drive, interpolate);
}
} // namespace kelv::rapiddistfx
