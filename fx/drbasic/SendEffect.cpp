#include "fx/drbasic/SendEffect.h"

#include "fx/EffectSlotRules.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>

namespace kelv::drbasic
{
std::optional<SendState> readSendState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 16)
        return std::nullopt;
    return SendState { drbytes::i32 (st, 0), drbytes::i32 (st, 4), drbytes::i32 (st, 8), drbytes::i32 (st, 12) };
}

void sendParamsFromState (const SendState& s, float* p) noexcept
{
    auto unit = [] (double v) { return (float) std::clamp (v, 0.0, 1.0); };
    p[0] = unit (((double) s.pan + 128.0) / 256.0);
    p[1] = unit ((double) s.volume / 320.0);
    p[2] = unit ((double) s.dry / 256.0);
    p[3] = unit ((double) std::clamp (s.target, 0, 500) / 500.0);
}

SendState sendStateFromParams (const float* p) noexcept
{
    return { dsp::drGrid (p[0], 0, 256) - 128, dsp::drGrid (p[1], 0, 320), dsp::drGrid (p[2], 0, 256), dsp::drGrid (p[3], 0, 500) };
}

int sendTargetInsert (float value) noexcept { return dsp::drGrid (value, 0, 500); }
float sendTargetFromInsert (int insert) noexcept { return (float) std::clamp (insert, 0, 500) / 500.0f; }

std::string sendParamText (int index, float v)
{
    switch (index)
    {
        case 0: return panText (dsp::drGrid (v, 0, 256) - 128, 0);
        case 1: return volumeText (v);
        case 2: return dsp::drText ("%.0f%%", dsp::drGrid (v, 0, 256) * 100.0 / 256.0);
        case 3:
        {
            const int n = sendTargetInsert (v);
            return n == 0 ? std::string ("None") : dsp::drText ("Insert %d", n);
        }
        default: return {};
    }
}

std::optional<EffectSlot> sendSlotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    return drbytes::slotOf (EffectKind::rurodiSend, readSendState (bytes), sendParamsFromState);
}

std::unique_ptr<Effect> createSendEffect() { return std::make_unique<SendEffect>(); }

void SendEffect::prepare (double rate) noexcept
{
    preparedRate = std::max (1, (int) std::lround (rate));
    prepared = false;
}

void SendEffect::reset() noexcept
{
    if (! prepared)
        return;
    dirty = true;
    if (ints.target >= 1)
    {
        target = panLaw (pan, volume);
        dirty = false;
    }
    current = target;
}

void SendEffect::setSendOutput (float* left, float* right) noexcept
{
    sendLeft = left;
    sendRight = right;
}

void SendEffect::process (float* left, float* right, int n, const float* params, double) noexcept
{
    const auto next = sendStateFromParams (params);
    if (! initialised || next.pan != ints.pan || next.volume != ints.volume || next.dry != ints.dry || next.target != ints.target)
    {
        if (! initialised || next.pan != ints.pan)
        {
            pan = (float) next.pan / 128.0f;
            dirty = true;
        }
        if (! initialised || next.volume != ints.volume)
        {
            volume = volumeGain (next.volume);
            dirty = true;
        }
        if (! initialised || next.dry != ints.dry)
            dry = volumeGain (next.dry);
        ints = next;
        initialised = true;
    }
    if (! prepared)
    {
        maxStep = (float) (0.001 * 44100.0 / preparedRate);
        dirty = true;
        if (ints.target >= 1)
        {
            target = panLaw (pan, volume);
            dirty = false;
        }
        current = target;
        prepared = true;
    }
    if (n >= 1 && ints.target != 0)
        for (int start = 0; start < n; start += 512)
        {
            const int len = std::min (512, n - start);
            if (dirty)
            {
                target = panLaw (pan, volume);
                dirty = false;
            }
            if (sendLeft == nullptr || sendRight == nullptr || left == nullptr || right == nullptr)
                continue;
            rampMatrixInto (left + start, right + start, sendLeft + start, sendRight + start, len, current, target, maxStep);
        }
    sendLeft = sendRight = nullptr;
    if (n >= 1 && dry != 1.0f)
        for (int i = 0; i < n; ++i)
        {
            left[i] *= dry;
            right[i] *= dry;
        }
}
} // namespace kelv::drbasic
