#include "fx/revora/RevoraEffects.h"

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrBytes.h"
#include "fx/dsp/DrGrid.h"
#include "fx/revora/ReverbCore.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
using dsp::drClamp01;

constexpr int revora2Lo[15] = { 19, 5, 0, 1, 0, 1, 5, 20, 25, -64, 0, 0, 0, 0, 0 };
constexpr int revora2Hi[15] = { 3000, 221, 384, 100, 100, 200, 221, 300, 2000, 64, 160, 160, 160, 2048, 2048 };

constexpr int revora1Grid[10] = { 65536, 65536, 250, 65536, 65536, 40, 65536, 65536, 65536, 65536 };

dsp::ReverbSettings settingsOf (const Revora2Native& n) noexcept
{
    dsp::ReverbSettings s;
    int* fields[15] = { &s.lowCut,    &s.highCut,   &s.predelay, &s.roomSize, &s.diffusion, &s.decay,    &s.highDamping, &s.bassMult,
                        &s.crossover, &s.stereoSep, &s.dry,      &s.earlyRef, &s.wet,       &s.modSpeed, &s.modDepth };
    for (int i = 0; i < 15; ++i)
        *fields[i] = n.values[(size_t) i];
    s.tempoPredelay = n.tempoPredelay;
    s.midSideInput = n.midSideInput;
    return s;
}

/** The part both Revora effects share: the engine and its preparation. */
template <typename Engine>
class ReverbEffectBase : public Effect
{
public:
    void prepare (double sampleRate) noexcept override
    {
        rate = (int) std::lround (sampleRate);
        initialised = false;
        try
        {
            engine.prepare (std::max (1, rate), 8192);
            prepared = true;
        }
        catch (...)
        {
            prepared = false; // no memory: blocks pass unchanged
        }
    }

protected:
    Engine engine;
    int rate = 44100;
    bool initialised = false, prepared = false;
};

class Revora2Effect final : public ReverbEffectBase<dsp::ReverbCore>
{
public:
    void reset() noexcept override
    {
        if (! initialised)
            return;
        engine.jumpToTargets();
        engine.clear();
    }

    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override
    {
        if (numSamples <= 0 || ! prepared)
            return;
        auto settings = settingsOf (revora2NativeFromParams (params));
        const float bpm = tempo > 0.0 ? (float) tempo : 120.0f;
        settings.tempo = bpm;
        if (! initialised)
        {
            engine.setSampleRate (std::max (1, rate));
            engine.setup (settings, bpm);
            initialised = true;
        }
        else
        {
            auto previous = engine.settings();
            previous.tempo = bpm;
            if (! (previous == settings) || bpm != engine.tempo())
                engine.update (settings, bpm);
        }
        engine.process (left, right, numSamples);
    }

};

dsp::ClassicReverbSettings classicSettingsOf (const int* integers) noexcept
{
    const auto q = [integers] (int i) { return drClamp01 ((float) integers[i] / (float) revora1Grid[i]); };
    dsp::ClassicReverbSettings s;
    s.lowCut = (int) (q (0) * 2981.0f + 19.0f);
    s.highCut = (int) (q (1) * 216.0f + 5.0f);
    s.predelay = integers[2];
    s.roomSize = (int) (q (3) * 99.0f + 1.0f);
    s.diffusion = (int) (q (4) * 100.0f);
    s.colour = std::clamp ((int) std::nearbyint ((float) integers[5] * 0.1f), 0, 4);
    s.decay = (int) (q (6) * 199.0f + 1.0f);
    s.highDamping = (int) (q (7) * 216.0f + 5.0f);
    s.dry = q (8);
    s.wet = q (9);
    return s;
}

class Revora1Effect final : public ReverbEffectBase<dsp::ClassicReverbCore>
{
public:
    void reset() noexcept override
    {
        if (initialised)
            engine.clear();
    }

    void process (float* left, float* right, int numSamples, const float* params, double) noexcept override
    {
        if (numSamples <= 0 || ! prepared)
            return;
        int now[10];
        for (int i = 0; i < 10; ++i)
            now[i] = (int) std::nearbyint ((float) revora1Grid[i] * drClamp01 (params[i]));
        if (! initialised)
        {
            std::copy (now, now + 10, integers);
            engine.setup (classicSettingsOf (integers));
            initialised = true;
        }
        else if (! std::equal (now, now + 10, integers))
        {
            std::copy (now, now + 10, integers);
            engine.update (classicSettingsOf (integers));
        }
        engine.process (left, right, numSamples);
    }

private:
    int integers[10] {};
};

} // namespace

std::unique_ptr<Effect> createRevora2Effect() { return std::make_unique<Revora2Effect>(); }
std::unique_ptr<Effect> createRevora1Effect() { return std::make_unique<Revora1Effect>(); }

std::array<float, 17> revora2ParamsFromNative (const Revora2Native& native) noexcept
{
    std::array<float, 17> params {};
    for (int i = 0; i < 15; ++i)
    {
        const int n = std::clamp (native.values[(size_t) i], revora2Lo[i], revora2Hi[i]);
        params[(size_t) i] = (float) (n - revora2Lo[i]) / (float) (revora2Hi[i] - revora2Lo[i]);
    }
    params[15] = native.tempoPredelay ? 1.0f : 0.0f;
    params[16] = native.midSideInput ? 1.0f : 0.0f;
    return params;
}

Revora2Native revora2NativeFromParams (const float* params) noexcept
{
    Revora2Native n;
    for (int i = 0; i < 15; ++i)
        n.values[(size_t) i] = revora2Lo[i] + (int) std::nearbyint ((float) (revora2Hi[i] - revora2Lo[i]) * drClamp01 (params[i]));
    n.tempoPredelay = std::nearbyint (drClamp01 (params[15])) != 0.0f;
    n.midSideInput = std::nearbyint (drClamp01 (params[16])) != 0.0f;
    return n;
}

std::optional<EffectSlot> revora2SlotFromDrState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 4)
        return std::nullopt;
    const std::int32_t version = drbytes::i32 (state, 0);
    Revora2Native native;
    native.values[13] = 684;
    native.values[14] = 0;
    size_t first = 0;
    int count = 13;
    if (version < 10000)
    {
        if (state.size() < 53)
            return std::nullopt;
    }
    else if (version == 10000)
    {
        if (state.size() < 58)
            return std::nullopt;
        first = 4;
        native.tempoPredelay = state[56] != 0;
        native.midSideInput = state[57] != 0;
    }
    else if (version == 10001)
    {
        if (state.size() < 66)
            return std::nullopt;
        first = 4;
        count = 15;
        native.tempoPredelay = state[64] != 0;
        native.midSideInput = state[65] != 0;
    }
    else
        return std::nullopt;

    for (int i = 0; i < count; ++i)
        native.values[(size_t) i] = std::clamp (drbytes::i32 (state, first + 4 * (size_t) i), revora2Lo[i], revora2Hi[i]);
    auto slot = initEffectSlot (EffectKind::revora2);
    const auto params = revora2ParamsFromNative (native);
    std::copy (params.begin(), params.end(), slot.params.begin());
    return slot;
}

std::optional<EffectSlot> revora1SlotFromDrState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 44 || drbytes::i32 (state, 0) > 1)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::revora1);
    for (int i = 0; i < 10; ++i)
    {
        const int n = std::clamp (drbytes::i32 (state, 4 + 4 * (size_t) i), 0, revora1Grid[i]);
        slot.params[(size_t) i] = (float) n / (float) revora1Grid[i];
    }
    return slot;
}

std::string formatRevora2Param (int index, float value)
{
    if (index < 0 || index > 16)
        return {};
    const float v = drClamp01 (value);
    const int lo = index < 15 ? revora2Lo[index] : 0, hi = index < 15 ? revora2Hi[index] : 1;
    const int a = lo + (int) std::lround ((float) (hi - lo) * v);
    switch (index)
    {
        case 0: return a <= 19 ? "off" : dsp::drText ("%d Hz", a);
        case 1:
        case 6: return a < 221 ? dsp::drText ("%.1f kHz", a / 10.0) : "off";
        case 2:
            return dsp::drText ("%d ms / %d:%02d beats", a * 1000 / 384, a / 48, a % 48);
        case 3:
        case 4:
        case 9: return dsp::drText ("%d", a);
        case 5: return dsp::drText ("%.1f s", a / 10.0);
        case 7: return dsp::drText ("x%.2f", a / 100.0);
        case 8: return dsp::drText ("%d Hz", a);
        case 10:
        case 11:
        case 12: return dsp::drText ("%.0f%%", a / 1.28);
        case 13:
        case 14: return dsp::drText ("%.0f%%", a / 20.48);
        default: return a != 0 ? "on" : "off";
    }
}

std::string formatRevora1Param (int index, float value)
{
    const float v = drClamp01 (value);
    switch (index)
    {
        case 0:
        {
            const int a = (int) (v * 2981.0f + 19.0f);
            return a >= 20 ? dsp::drText ("%d Hz", a) : "off";
        }
        case 1:
        case 7:
        {
            const int a = (int) (v * 216.0f + 5.0f);
            return a > 220 ? "off" : dsp::drText ("%.1f kHz", a / 10.0);
        }
        case 2: return dsp::drText ("%d ms", (int) std::nearbyint (v * 250.0f));
        case 3: return dsp::drText ("%d", (int) (v * 99.0f + 1.0f));
        case 4: return dsp::drText ("%d", (int) (v * 100.0f));
        case 5:
        {
            static const char* const colours[] = { "Brighter", "Bright", "Flat", "Warm", "Warmer" };
            return colours[std::clamp ((int) std::nearbyint (std::nearbyint (v * 40.0f) * 0.1f), 0, 4)];
        }
        case 6: return dsp::drText ("%.1f s", (int) (v * 199.0f + 1.0f) / 10.0);
        case 8:
        case 9: return dsp::drText ("%.0f%%", (double) v * 100.0);
        default: return {};
    }
}
} // namespace kelv
