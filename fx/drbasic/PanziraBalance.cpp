#include "fx/drbasic/PanziraBalance.h"

#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>

namespace kelv::drbasic
{
namespace
{
constexpr int lfoLength = 16384;
constexpr double pi = 3.141592653589793;

/** Sine, triangle and square, one period each, starting at phase 0 and rising. */
const std::vector<float>& lfoTables()
{
    static const std::vector<float> tables = [] {
        std::vector<float> t ((size_t) (3 * lfoLength));
        for (int j = 0; j < lfoLength; ++j)
        {
            t[(size_t) j] = (float) std::sin (2.0 * pi * j / lfoLength);
            const float tri = j >= 4096 && j < 12288 ? 1.0f - (float) (j - 4096) / 4096.0f
                                                     : (float) ((j - 12288 + lfoLength) % lfoLength) / 4096.0f - 1.0f;
            t[(size_t) (lfoLength + j)] = tri;
            t[(size_t) (2 * lfoLength + j)] = j < 8192 ? 1.0f : -1.0f;
        }
        return t;
    }();
    return tables;
}

/** The speed term of the LFO period, in single precision as the plugin computes it. */
float speedTerm (int speed) noexcept
{
    const int s = 65536 - std::clamp (speed, 0, 55000);
    const float arg = (float) (10.819798284210286 * s / 65536.0);
    const float factor = (float) (std::exp ((double) arg) - 1.0);
    return (float) s * factor;
}

float unitOf (std::int32_t v, double scale) noexcept { return (float) std::clamp ((double) v / scale, 0.0, 1.0); }
} // namespace

// ---- Panzira --------------------------------------------------------------------------------

std::optional<PanziraState> readPanziraState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 24)
        return std::nullopt;
    PanziraState s;
    s.pan = drbytes::i32 (st, 0);
    s.volume = drbytes::i32 (st, 4);
    s.shape = drbytes::i32 (st, 8);
    s.target = drbytes::i32 (st, 12);
    s.amount = drbytes::i32 (st, 16);
    s.speed = drbytes::i32 (st, 20);
    return s;
}

void panziraParamsFromState (const PanziraState& s, float* p) noexcept
{
    p[0] = unitOf (s.pan, 256.0);
    p[1] = unitOf (s.volume, 320.0);
    p[2] = unitOf (s.shape, 2.0);
    p[3] = unitOf (s.target, 2.0);
    p[4] = unitOf (s.amount, 128.0);
    p[5] = unitOf (s.speed, 55000.0);
}

PanziraState panziraStateFromParams (const float* p) noexcept
{
    return { dsp::drGrid (p[0], 0, 256), dsp::drGrid (p[1], 0, 320), dsp::drGrid (p[2], 0, 2),
             dsp::drGrid (p[3], 0, 2),   dsp::drGrid (p[4], 0, 128), dsp::drGrid (p[5], 0, 55000) };
}

std::int64_t panziraPeriodAt44k (int speed) noexcept { return std::llrint (speedTerm (speed) * (2048.0f / 44100.0f)); }

std::string panziraParamText (int index, float v)
{
    switch (index)
    {
        case 0: return panText (dsp::drGrid (v, 0, 256), 128);
        case 1: return volumeText (v);
        case 2:
        {
            static const char* const shapes[] = { "Sine", "Triangle", "Square" };
            return shapes[dsp::drGrid (v, 0, 2)];
        }
        case 3:
        {
            static const char* const targets[] = { "Off", "Pan", "Volume" };
            return targets[dsp::drGrid (v, 0, 2)];
        }
        case 4: return dsp::drText ("%d%%", (int) std::lround (dsp::drGrid (v, 0, 128) * 100.0 / 128.0));
        case 5:
            return dsp::drText ("%.2f s", (double) std::llrint (speedTerm (dsp::drGrid (v, 0, 55000)) * 0.04643991f) / 44100.0);
        default: return {};
    }
}

std::optional<EffectSlot> panziraSlotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiPanzira, readPanziraState (bytes), panziraParamsFromState);
}

std::unique_ptr<Effect> createPanziraEffect()
{
    lfoTables();
    return std::make_unique<PanziraEffect>();
}

void PanziraEffect::prepare (double rate) noexcept
{
    preparedRate = std::max (1, (int) std::lround (rate));
    prepared = false;
}

void PanziraEffect::reset() noexcept
{
    if (! prepared)
        return;
    current = target;
    phase = 0;
}

void PanziraEffect::applyParams (const float* params) noexcept
{
    auto next = panziraStateFromParams (params);
    const bool all = ! initialised;
    const auto& tables = lfoTables();
    if (all || next.pan != ints.pan)
        pan = (float) (next.pan - 128) / 128.0f;
    if (all || next.volume != ints.volume)
        volume = volumeGain (next.volume);
    if (all || next.shape != ints.shape)
        table = tables.data() + (size_t) (next.shape * lfoLength);
    if (all || next.target != ints.target || next.amount != ints.amount)
        depth = next.target == 1 ? (float) next.amount / 128.0f : (float) next.amount / 256.0f;
    if (all || next.speed != ints.speed)
    {
        // The period follows the displayed seconds at every sample rate.
        const double v = (double) std::llrint ((double) (speedTerm (next.speed) * (2048.0f / 44100.0f)) * sampleRate / 44100.0);
        const double d = v >= 3.0 ? v : 2.0;
        increment = (std::uint32_t) std::min (4294967295.0, std::floor (4294967296.0 / d));
    }
    if (all || ! (next.pan == ints.pan && next.volume == ints.volume && next.shape == ints.shape && next.target == ints.target
                  && next.amount == ints.amount && next.speed == ints.speed))
        dirty = true;
    ints = next;
    initialised = true;
}

void PanziraEffect::computeTargets (int len) noexcept
{
    if ((ints.target == 1 || ints.target == 2) && table != nullptr)
    {
        phase += (std::uint32_t) len * increment;
        const float m = table[phase >> 18] * depth;
        target = ints.target == 1 ? panLaw (std::clamp (pan + m, -1.0f, 1.0f), volume) : panLaw (pan, std::max (0.0f, volume + m));
    }
    else if (dirty)
        target = panLaw (pan, volume);
    dirty = false;
}

void PanziraEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    if (! prepared)
    {
        ints = PanziraState {};
        pan = 0.0f;
        volume = 1.0f;
        depth = 0.25f;
        current = target = GainMatrix {};
        initialised = false;
        dirty = true;
        sampleRate = preparedRate;
        maxStep = (float) (0.001 * 44100.0 / sampleRate);
        applyParams (params);
        computeTargets (1); // the chunk of one silent sample
        current = target;
        phase = 0;
        prepared = true;
    }
    else
        applyParams (params);
    for (int start = 0; start < n; start += 512)
    {
        const int len = std::min (512, n - start);
        computeTargets (len);
        rampMatrixInPlace (left + start, right + start, len, current, target, maxStep);
    }
}

// ---- Balance --------------------------------------------------------------------------------

std::optional<BalanceState> readBalanceState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 8)
        return std::nullopt;
    return BalanceState { drbytes::i32 (st, 0), drbytes::i32 (st, 4) };
}

void balanceParamsFromState (const BalanceState& s, float* p) noexcept
{
    p[0] = (float) std::clamp (((double) s.pan + 128.0) / 256.0, 0.0, 1.0);
    p[1] = unitOf (s.volume, 320.0);
}

BalanceState balanceStateFromParams (const float* p) noexcept { return { dsp::drGrid (p[0], 0, 256) - 128, dsp::drGrid (p[1], 0, 320) }; }

std::string balanceParamText (int index, float v)
{
    return index == 0 ? panText (dsp::drGrid (v, 0, 256) - 128, 0) : volumeText (v);
}

std::optional<EffectSlot> balanceSlotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiBalance, readBalanceState (bytes), balanceParamsFromState);
}

std::unique_ptr<Effect> createBalanceEffect() { return std::make_unique<BalanceEffect>(); }

void BalanceEffect::prepare (double rate) noexcept
{
    preparedRate = std::max (1, (int) std::lround (rate));
    prepared = false;
}

void BalanceEffect::reset() noexcept
{
    if (prepared)
        current = { (float) targetLL, (float) targetRR, (float) targetRL, (float) targetLR };
}

void BalanceEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    const auto next = balanceStateFromParams (params);
    if (! initialised || next.pan != ints.pan || next.volume != ints.volume)
    {
        ints = next;
        initialised = true;
        const double pc = (ints.pan + 128) / 256.0;
        const double d = std::sin (std::abs (pc - 0.5) * pi);
        const float curve = (float) (std::exp ((double) (float) (ints.volume / 320.0 * 1.25) * 2.3978952727983707) - 1.0);
        const double g = (1.0 - d / 2.0) * (std::sqrt (2.0) / 10.0) * (double) curve;
        const double theta = (ints.pan / 128.0 + 1.0) * pi / 4.0;
        targetLL = std::cos (theta) * g;
        targetRR = std::sin (theta) * g;
        targetLR = pc >= 0.5 ? targetRR - targetLL : 0.0;
        targetRL = pc >= 0.5 ? 0.0 : targetLL - targetRR;
    }
    const GainMatrix target { (float) targetLL, (float) targetRR, (float) targetRL, (float) targetLR };
    if (! prepared)
    {
        maxStep = (float) (44100.0 / preparedRate * 0.001) * 10.0f;
        current = target;
        prepared = true;
    }
    for (int start = 0; start < n; start += 512)
    {
        const int len = std::min (512, n - start);
        rampMatrixInPlace (left + start, right + start, len, current, target, maxStep);
    }
}
} // namespace kelv::drbasic
