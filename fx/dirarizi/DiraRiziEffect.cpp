#include "fx/dirarizi/DiraRiziEffect.h"

#include "fx/dirarizi/DiraRiziEngine.h"
#include "fx/dirarizi/DiraRiziParams.h"
#include "fx/dirarizi/SpaceReverb.h"
#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KELV_DIRARIZI_MXCSR 1
#endif

namespace kelv
{
namespace
{
/** Flush-to-zero and denormals-are-zero for the scope, rounding to nearest or toward zero (the
    tank's integer parts are taken under truncation); the caller's modes come back at the end. */
class ScopedFloatModes
{
public:
    explicit ScopedFloatModes (bool towardZero) noexcept
    {
#ifdef KELV_DIRARIZI_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr ((saved & ~0x6000u) | 0x8040u | (towardZero ? 0x6000u : 0u));
#else
        saved = (unsigned) std::fegetround();
        std::fesetround (towardZero ? FE_TOWARDZERO : FE_TONEAREST);
#endif
    }
    ~ScopedFloatModes()
    {
#ifdef KELV_DIRARIZI_MXCSR
        _mm_setcsr (saved);
#else
        std::fesetround ((int) saved);
#endif
    }
    ScopedFloatModes (const ScopedFloatModes&) = delete;
    ScopedFloatModes& operator= (const ScopedFloatModes&) = delete;

private:
    unsigned saved = 0;
};

/** Applies parameter records to the engine: everything once, then only what changed. */
class DiraRiziEngineHost
{
public:
    DiraRiziEngineHost() : engine (std::make_unique<dirarizi::DiraRiziEngine>()), applied (defaultDiraRiziParams()) {}

    void prepare (int rate)
    {
        auto fresh = std::make_unique<dirarizi::DiraRiziEngine>();
        fresh->setTempo (120.0f);
        {
            const ScopedFloatModes modes (false);
            fresh->prepare ((float) (rate > 0 ? rate : 44100));
        }
        engine = std::move (fresh);
    }

    void applyAll (const DiraRiziParams& record, double bpm) noexcept
    {
        const ScopedFloatModes modes (false);
        for (int i = 0; i < 49; ++i)
            engine->setParameter (i, diraRiziParamValue (i, record.values[(size_t) i]));
        applySyncChoices (record, bpm);
        engine->jumpToTargets();
        applied = record;
        appliedTempo = bpm;
    }

    void update (const DiraRiziParams& record, double bpm) noexcept
    {
        if (record.values == applied.values && record.sync == applied.sync && bpm == appliedTempo)
            return;
        const ScopedFloatModes modes (false);
        bool pairChanged = false;
        for (int i = 0; i < 49; ++i)
            if (record.values[(size_t) i] != applied.values[(size_t) i])
            {
                engine->setParameter (i, diraRiziParamValue (i, record.values[(size_t) i]));
                for (const auto& pair : syncPairs)
                    pairChanged = pairChanged || i == pair[0] || i == pair[1];
            }
        if (pairChanged || bpm != appliedTempo || record.sync != applied.sync)
            applySyncChoices (record, bpm);
        applied = record;
        appliedTempo = bpm;
    }

    void process (float* left, float* right, int n, const float* scL, const float* scR) noexcept
    {
        const ScopedFloatModes modes (true);
        for (int start = 0; start < n; start += chunk)
        {
            const int count = std::min (chunk, n - start);
            for (int i = 0; i < count; ++i)
            {
                const int k = start + i;
                input[(size_t) (2 * i)] = left[k];
                input[(size_t) (2 * i + 1)] = right[k];
                side[(size_t) (2 * i)] = scL != nullptr ? scL[k] : left[k];
                side[(size_t) (2 * i + 1)] = scR != nullptr ? scR[k] : right[k];
            }
            engine->process (count, input.data(), side.data(), output.data());
            for (int i = 0; i < count; ++i)
            {
                left[start + i] = output[(size_t) (2 * i)];
                right[start + i] = output[(size_t) (2 * i + 1)];
            }
        }
    }

    dirarizi::DiraRiziEngine& get() noexcept { return *engine; }

private:
    static constexpr int chunk = 256;
    static constexpr int syncPairs[4][2] = { { 5, 6 }, { 17, 18 }, { 45, 46 }, { 47, 48 } };

    /** The member of each free/synced pair chosen by its flag is applied last, so it is in force. */
    void applySyncChoices (const DiraRiziParams& record, double bpm) noexcept
    {
        engine->setTempo ((float) bpm);
        for (int p = 0; p < 4; ++p)
        {
            const int index = syncPairs[p][record.sync[(size_t) p] != 0 ? 1 : 0];
            engine->setParameter (index, diraRiziParamValue (index, record.values[(size_t) index]));
        }
    }

    std::unique_ptr<dirarizi::DiraRiziEngine> engine;
    DiraRiziParams applied;
    double appliedTempo = 0.0;
    std::array<float, 2 * chunk> input {}, side {}, output {};
};

dirarizi::SpaceSettings spaceSettingsOf (const float* v) noexcept
{
    dirarizi::SpaceSettings s;
    auto p = [v] (int i) { return (double) dsp::drClamp01 (v[i]); }; // NaN counts as 0
    s.style = v[54] >= 0.75f ? 2 : (v[54] >= 0.25f ? 1 : 0);
    static constexpr double xs[] = { 0.0, 0.1286, 0.25, 0.5, 0.7, 0.8444, 1.0 }, ys[] = { 0.3, 0.5, 1.0, 2.5, 4.0, 6.0, 10.0 };
    const double d = p (55);
    s.decay = 10.0;
    for (int k = 1; k < 7; ++k)
        if (xs[k] >= d)
        {
            s.decay = ys[k - 1] + (ys[k] - ys[k - 1]) * (d - xs[k - 1]) / (xs[k] - xs[k - 1]);
            break;
        }
    s.decayRate = std::pow (4.0, 2.0 * p (56) - 1.0);
    // These pass unclamped (the engine clamps them); only a value that is not a number becomes 0.
    auto raw = [v] (int i) { return std::isnan (v[i]) ? 0.0 : (double) v[i]; };
    s.distance = raw (57);
    s.brightness = 2.0 * raw (58) - 1.0;
    s.character = raw (59);
    s.thickness = 2.0 * raw (60) - 1.0;
    s.width = raw (61);
    s.preDelayMs = 500.0 * p (62) * p (62) * p (62);
    s.mix = raw (63);
    s.lowDecay = std::pow (4.0, 2.0 * p (64) - 1.0);
    s.lowFreq = 20.0 * std::pow (100.0, p (65));
    s.highDecay = std::pow (4.0, 2.0 * p (66) - 1.0);
    s.highFreq = 500.0 * std::pow (40.0, p (67));
    return s;
}

class DiraRiziEffect final : public Effect
{
public:
    DiraRiziEffect() : zeros (8192, 0.0f) {}

    void prepare (double rate) noexcept override
    {
        sampleRate = (int) std::lround (rate);
        try
        {
            host.prepare (sampleRate > 0 ? sampleRate : 44100);
            space.prepare (sampleRate > 0 ? sampleRate : 44100);
            prepared = true;
        }
        catch (...)
        {
            prepared = false; // no memory for the rings: blocks pass unchanged
        }
        paramsApplied = false;
    }

    void reset() noexcept override
    {
        if (prepared)
            host.get().reset();
        space.reset();
    }

    void setSidechain (const float* left, const float* right) noexcept override
    {
        sidechainLeft = left != nullptr ? left : zeros.data();
        sidechainRight = right != nullptr ? right : zeros.data();
    }

    void process (float* left, float* right, int n, const float* values, double tempo) noexcept override
    {
        // A never-prepared effect refuses to run: its rings would be allocated on this thread.
        if (n <= 0 || ! prepared)
        {
            sidechainLeft = sidechainRight = nullptr;
            return;
        }
        if (values[53] >= 0.5f)
        {
            if (! spaceActive)
                space.reset();
            spaceActive = true;
            space.update (spaceSettingsOf (values));
            space.process (left, right, n);
        }
        else
        {
            if (spaceActive)
                host.get().reset();
            spaceActive = false;
            const auto record = DiraRiziParams::fromNormalized (values);
            const double bpm = tempo > 0.0 ? tempo : 120.0;
            if (paramsApplied)
                host.update (record, bpm);
            else
            {
                host.applyAll (record, bpm);
                paramsApplied = true;
            }
            const float* scL = sidechainLeft;
            const float* scR = sidechainRight;
            if ((scL == zeros.data() || scR == zeros.data()) && n > (int) zeros.size())
                scL = scR = nullptr;
            host.process (left, right, n, scL, scR);
        }
        sidechainLeft = sidechainRight = nullptr;
    }

private:
    DiraRiziEngineHost host;
    dirarizi::SpaceReverb space;
    bool spaceActive = false;
    int sampleRate = 44100;
    bool prepared = false, paramsApplied = false;
    const float* sidechainLeft = nullptr;
    const float* sidechainRight = nullptr;
    std::vector<float> zeros;
};
} // namespace

std::unique_ptr<Effect> createDiraRiziEffect() { return std::make_unique<DiraRiziEffect>(); }
} // namespace kelv
