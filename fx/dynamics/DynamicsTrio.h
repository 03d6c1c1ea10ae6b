#pragma once

// The dynamics trio (compressor 85, multiband 86, gate 87): one factory, one kind test, one
// parameter-text function, the shared value texts, and the walks of one base-rate sample through
// an oversampler.

#include "fx/Effect.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace kelv::dyn
{
inline bool isDynKind (std::uint8_t kind) noexcept { return (std::uint8_t) (kind - 85) < 3; }

/** A new effect of a trio kind configured from 192 slot values (null: descriptor defaults); null
    for other kinds and for trio kinds whose engine is not part of this build. */
std::unique_ptr<Effect> createEffect (std::uint8_t kind, const float* params);

std::string formatParam (std::uint8_t kind, int index, float value);

namespace sentry
{
    std::unique_ptr<Effect> createGate (const float* params);
}
namespace crest
{
    std::unique_ptr<Effect> createCompressor (const float* params);
}
namespace prism
{
    std::unique_ptr<Effect> createMultiband (const float* params);
}

std::string frequencyText (double hz);
std::string signedDbText (double db);
std::string valueText (const char* format, double v);
std::string ratioText (double r);
std::string timeText (double ms);

/** The values a trio effect starts from: the slot's when given, else its kind's descriptor
    defaults. The slot's values are taken at once so that prepare, which re-applies the own copy,
    keeps the latency the rack already read from the slot. */
std::array<float, 192> startingParams (std::uint8_t kind, const float* slotParams);

/** Balance law of the pan controls: p in -1..+1 gives the left and right gains. */
struct PanGains
{
    double left = 1.0, right = 1.0;
};
inline PanGains balance (double p) noexcept
{
    if (p > 0.0)
        return { 1.0 - p, 1.0 };
    if (p < 0.0)
        return { 1.0, 1.0 + p };
    return {};
}

/** A top-rate buffer filled by collect walks and read back in the same order by operations. */
struct TopRateBuffer
{
    float* data = nullptr;
    int capacity = 0;
    int count = 0;

    void push (float v) noexcept { data[std::min (count, capacity - 1)] = v; ++count; }
    float next() noexcept { return data[std::min (count++, capacity - 1)]; }
};

namespace detail
{
    template <typename Oversampler, typename Inner>
    float walk (Oversampler& os, int level, float x, Inner& inner) noexcept
    {
        if (level > os.stageCount())
            return inner (os.delayIn (x));
        float a, b;
        os.stage (level).upsample (x, &a, &b);
        const float ya = walk (os, level + 1, a, inner);
        const float yb = walk (os, level + 1, b, inner);
        return os.stage (level).downsample (ya, yb);
    }
} // namespace detail

/** Pushes one base-rate sample up and appends every top-rate sample to the buffer; the down path
    runs too (its result is dropped) so that it stays in step. */
template <typename Oversampler>
void collectOversampled (Oversampler& os, float x, TopRateBuffer& sink) noexcept
{
    auto store = [&sink] (float v) noexcept
    {
        sink.push (v);
        return 0.0f;
    };
    (void) os.delayOut (detail::walk (os, 1, x, store));
}

/** Pushes one base-rate sample up, applies the operation to every top-rate sample and returns the
    sample that comes back down. */
template <typename Oversampler, typename Operation>
float processOversampled (Oversampler& os, float x, Operation&& operation) noexcept
{
    return os.delayOut (detail::walk (os, 1, x, operation));
}
} // namespace kelv::dyn
