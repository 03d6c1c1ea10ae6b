#include "fx/roderizizo/RoderizizoEffect.h"

#include "fx/dsp/DrGrid.h"
#include "fx/roderizizo/ModuleProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kelv::roderizizo
{
namespace
{
constexpr int chainBlock = 512;

/** round(clamp(v) x 10000); NaN counts as 0. */
std::int32_t levelWord (float v) noexcept { return (std::int32_t) std::lround ((double) dsp::drClamp01 (v) * 10000.0); }

/** The running modules, one processor each, in chain order. */
class ModuleChain
{
public:
    double sampleRate = 44100.0;

    void rebuild (const RoderizizoState& source)
    {
        records = source.modules;
        clipper = source.clipper;
        while (! processors.empty())
            processors.pop_back();
        for (const auto& r : records)
        {
            auto p = std::make_unique<ModuleProcessor>();
            p->sampleRate = sampleRate;
            p->record = r;
            p->configure();
            processors.push_back (std::move (p));
        }
        work.resize (2 * chainBlock);
    }

    /** Every module's memory cleared as a rebuild would, without allocating. */
    void clearMemory() noexcept
    {
        for (auto& p : processors)
            p->clearMemory();
    }

    void applyParams (const float* params) noexcept
    {
        for (size_t i = 0; i < 4 && i < processors.size(); ++i)
            for (int k = 0; k < 3; ++k)
                processors[i]->record.words[(size_t) (36 + k)] = levelWord (params[3 * i + (size_t) k]);
        clipper = params[12] >= 0.5f;
    }

    void processBlock (float* left, float* right, int frames) noexcept
    {
        for (int k = 0; k < frames; ++k)
        {
            work[(size_t) (2 * k)] = left[k];
            work[(size_t) (2 * k + 1)] = right[k];
        }
        for (auto& p : processors)
            p->process (work.data(), frames);
        // Stored settings are not range-checked, and some designs overflow far outside their
        // ranges: nothing that is not a number leaves the effect.
        for (int i = 0; i < 2 * frames; ++i)
            if (! std::isfinite (work[(size_t) i]))
                work[(size_t) i] = 0.0f;
        if (clipper)
            for (int i = 0; i < 2 * frames; ++i)
                work[(size_t) i] = softClip (work[(size_t) i]);
        for (int k = 0; k < frames; ++k)
        {
            left[k] = work[(size_t) (2 * k)];
            right[k] = work[(size_t) (2 * k + 1)];
        }
    }

private:
    std::vector<ModuleRecord> records;
    bool clipper = true;
    std::vector<std::unique_ptr<ModuleProcessor>> processors;
    std::vector<float> work;
};

class RoderizizoEffect final : public Effect
{
public:
    explicit RoderizizoEffect (const std::vector<std::uint8_t>& bytes)
    {
        if (bytes.empty())
            return;
        auto read = readState (bytes);
        if (read.valid)
        {
            state = std::move (read);
            hasState = true;
        }
    }

    void prepare (double rate) noexcept override
    {
        sampleRate = rate;
        if (! hasState)
            return;
        chain.sampleRate = rate;
        rebuild();
    }

    void reset() noexcept override
    {
        // The rack resets on the render thread: the modules clear their memory in place instead of
        // being rebuilt (which would decode impulses and allocate there).
        if (hasState && ready)
            chain.clearMemory();
        paramsApplied = false;
    }

    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (! hasState || ! ready)
            return;
        bool same = paramsApplied;
        for (int i = 0; i < 13 && same; ++i)
            same = params[i] == lastParams[(size_t) i];
        if (! same)
        {
            std::copy (params, params + 13, lastParams.begin());
            paramsApplied = true;
            chain.applyParams (params);
        }
        for (int offset = 0; offset < n; offset += chainBlock)
            chain.processBlock (left + offset, right + offset, std::min (chainBlock, n - offset));
    }

private:
    void rebuild() noexcept
    {
        try
        {
            chain.rebuild (state);
            ready = true;
        }
        catch (...)
        {
            ready = false; // no memory for the modules: the audio passes unchanged
        }
        paramsApplied = false;
    }

    RoderizizoState state;
    bool hasState = false, paramsApplied = false, ready = false;
    double sampleRate = 44100.0;
    std::array<float, 13> lastParams {};
    ModuleChain chain;
};
} // namespace

float softClip (float x) noexcept
{
    const double a = std::abs ((double) x);
    if (a <= 0.78125)
        return x;
    const auto y = (float) (0.78125 + 0.21875 * (1.0 - std::exp (-(a - 0.78125) * (double) 4.5714288f)));
    return x < 0.0f ? -y : y;
}

std::unique_ptr<Effect> createRoderizizoEffect (const std::vector<std::uint8_t>& stateBytes)
{
    return std::make_unique<RoderizizoEffect> (stateBytes);
}

std::string formatParam (int index, float value)
{
    if (index < 0 || index > 12)
        return {};
    char text[64];
    if (index == 12)
        return value >= 0.5f ? "On" : "Off";
    if (index % 3 == 1)
        std::snprintf (text, sizeof (text), "%d%%", (int) std::lround (value * 100.0f));
    else if (value <= 0.0f)
        return "-inf dB";
    else
        std::snprintf (text, sizeof (text), "%.1f dB", 20.0 * std::log10 (2.0 * value));
    return text;
}
} // namespace kelv::roderizizo
