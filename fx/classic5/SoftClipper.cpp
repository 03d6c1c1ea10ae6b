#include "fx/classic5/SoftClipper.h"

#include "fx/classic5/DrGainLaw.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace kelv::drshape
{
namespace
{
class SoftClipperEffect final : public Effect
{
public:
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float* left, float* right, int n, const float* params, double) noexcept override
    {
        if (n <= 0)
            return;
        const auto s = softClipperStateFromParams (params);
        softClip (left, n, s.threshold, s.post);
        softClip (right, n, s.threshold, s.post);
    }
};
} // namespace

void softClip (float* x, int n, int threshold, int post) noexcept
{
    const float t = (float) threshold / 128.0f;
    float e = 1.0f - t;
    if (e <= 0.0f)
        e = 0x1p-16f;
    const long double m = 1.0L / (long double) e;
    // The knee runs in extended precision rounding to nearest, whatever the caller set.
    const int rounding = std::fegetround();
    std::fesetround (FE_TONEAREST);
    for (int i = 0; i < n; ++i)
    {
        const float a = std::abs (x[i]);
        if (a > t)
        {
            const long double y = (long double) t + (1.0L - std::exp (((long double) t - (long double) a) * m)) * (long double) e;
            x[i] = std::copysign ((float) y, x[i]);
        }
    }
    std::fesetround (rounding);
    const float g = drlaw::drGain ((float) post / 128.0f);
    if (n > 0 && g != 1.0f)
        for (int i = 0; i < n; ++i)
            x[i] *= g;
}

std::optional<SoftClipperState> parseSoftClipperState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    return SoftClipperState { drbytes::i32 (bytes, 0), drbytes::i32 (bytes, 4) };
}

std::array<float, 2> softClipperParamsFromState (const SoftClipperState& s) noexcept
{
    return { std::clamp ((float) (s.threshold - 1) / 126.0f, 0.0f, 1.0f), std::clamp ((float) s.post / 160.0f, 0.0f, 1.0f) };
}

SoftClipperState softClipperStateFromParams (const float* p) noexcept
{
    return { (std::int32_t) std::lround (126.0 * dsp::drClamp01 (p[0])) + 1, (std::int32_t) std::lround (160.0 * dsp::drClamp01 (p[1])) };
}

std::string softClipperParamName (int index) { return index == 0 ? "Threshold" : (index == 1 ? "Post" : ""); }

std::string formatSoftClipperParam (int index, float value)
{
    if (index == 0)
        return dsp::drText ("%.1f dB", 20.0 * std::log10 ((std::lround (126.0 * dsp::drClamp01 (value)) + 1) / 128.0));
    const float g = drlaw::drGain ((float) std::lround (160.0 * dsp::drClamp01 (value)) / 128.0f);
    if (g <= 0.0f)
        return "-inf dB";
    return dsp::drText ("%+.1f dB", 20.0 * std::log10 ((double) g));
}

std::unique_ptr<Effect> createSoftClipperEffect() { return std::make_unique<SoftClipperEffect>(); }
} // namespace kelv::drshape
