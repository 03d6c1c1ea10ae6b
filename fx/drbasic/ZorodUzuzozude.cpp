#include "fx/drbasic/ZorodUzuzozude.h"

#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>

namespace kelv::drbasic
{
namespace
{
float knob (std::int32_t v) noexcept { return std::clamp ((float) v / 10000.0f, 0.0f, 1.0f); }

float shape (const float* table, float w) noexcept
{
    const float scaled = w * 32767.0f;
    if (! (std::abs (scaled) < 9.22e18f))
        return table[32768];
    const long long index = (long long) scaled + 32768;
    return table[std::clamp (index, 0LL, 65535LL)];
}
} // namespace

const float* zorodShaperTable() noexcept
{
    static const std::vector<float> table = [] {
        std::vector<float> t (65536);
        for (int i = 0; i < 32768; ++i)
        {
            const float s = (float) std::sin (i * 3.141592653589793 / 65536.0);
            t[(size_t) (32768 + i)] = s;
            t[(size_t) (32767 - i)] = -s;
        }
        return t;
    }();
    return table.data();
}

std::optional<ZorodState> readZorodUzuzozudeState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 28 || drbytes::i32 (st, 0) > 3)
        return std::nullopt;
    return drbytes::words<6> (st, 4);
}

void zorodUzuzozudeParamsFromState (const ZorodState& s, float* p) noexcept
{
    for (int i = 0; i < 6; ++i)
        p[i] = i == 3 ? (float) std::clamp (s[3], 0, 1) : knob (s[(size_t) i]);
}

ZorodState zorodUzuzozudeStateFromParams (const float* p) noexcept
{
    ZorodState s;
    for (int i = 0; i < 6; ++i)
        s[(size_t) i] = i == 3 ? dsp::drGrid (p[i], 0, 1) : dsp::drGrid (p[i], 0, 10000);
    return s;
}

std::string zorodUzuzozudeParamText (int index, float v)
{
    if (index == 3)
        return v >= 0.5f ? "On" : "Off";
    if (index < 0 || index > 5)
        return {};
    return dsp::drText ("%.0f%%", (double) dsp::drClamp01 (v) * 100.0);
}

std::optional<EffectSlot> zorodUzuzozudeSlotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiZorodUzuzozude, readZorodUzuzozudeState (bytes), zorodUzuzozudeParamsFromState);
}

std::unique_ptr<Effect> createZorodUzuzozudeEffect()
{
    zorodShaperTable();
    return std::make_unique<ZorodUzuzozudeEffect>();
}

void ZorodUzuzozudeEffect::prepare (double rate) noexcept
{
    sampleRate = std::max (1, (int) std::lround (rate));
    prepared = false;
}

void ZorodUzuzozudeEffect::updateControls (const ZorodState& next) noexcept
{
    ints = next;
    preBand = knob (ints[0]);
    color = knob (ints[1]);
    preAmp = knob (ints[2]);
    x100 = (float) std::clamp (ints[3], 0, 1);
    postFilter = knob (ints[4]);
    postGain = knob (ints[5]);
    const float K = x100 > 0.0f ? 2500.0f : 25.0f;
    const float targets[4] = { preAmp * preAmp * preAmp * K + 1.0f, 1.0f - preBand, postGain * postGain, color * color * color };
    for (int k = 0; k < 4; ++k)
        increments[k] = targets[k] * 0.00025f;
    m = postFilter * 0.7f + 0.2f;
    oneMinusM = 1.0f - m;
}

void ZorodUzuzozudeEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    const auto next = zorodUzuzozudeStateFromParams (params);
    if (! prepared || next != previous)
        updateControls (next);
    previous = next;
    if (! prepared)
    {
        for (auto& channel : filter)
            std::fill (std::begin (channel), std::end (channel), 0.0f);
        for (auto& channel : post)
            channel[0] = channel[1] = 0.0f;
        const float start[4] = { 1.0f, 1.0f, 1.0f, 0.0f };
        std::copy (start, start + 4, smoothed);
        // A second of smoothing steps, so that the first block starts at the targets.
        for (int step = 0; step < sampleRate; ++step)
            for (int k = 0; k < 4; ++k)
                smoothed[k] = smoothed[k] * 0.99975f + increments[k];
        prepared = true;
    }
    const float* table = zorodShaperTable();
    float* channels[2] = { left, right };
    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < 4; ++k)
            smoothed[k] = smoothed[k] * 0.99975f + increments[k];
        const float drive = smoothed[0], dryShare = smoothed[1], gain = smoothed[2], f = smoothed[3];
        for (int c = 0; c < 2; ++c)
        {
            float* s = filter[c];
            const float x = channels[c][i];
            const float low = s[0] + f * s[1];
            s[0] = low;
            const float high = x - low - s[1];
            s[2] = high;
            const float band = s[1] + f * high;
            s[1] = band;
            const float driven = ((low + high) * dryShare + band) * drive;
            const float a = s[4];
            s[3] = s[3] + 0.25f * a;
            const float u = driven - s[3] - a;
            s[5] = u;
            s[4] = a + 0.25f * u;
            float y = shape (table, s[3]) + shape (table, s[4]) + shape (table, u);
            y = std::clamp (y * gain, -0.99995f, 0.99995f);
            float* p = post[c];
            p[0] = p[0] * m + y * oneMinusM;
            p[1] = m * p[1] + p[0] * oneMinusM;
            channels[c][i] = p[1];
        }
    }
}
} // namespace kelv::drbasic
