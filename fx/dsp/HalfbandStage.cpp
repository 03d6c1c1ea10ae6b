#include "fx/dsp/HalfbandStage.h"

#include <cmath>

namespace kelv::dsp
{
namespace
{
constexpr double branches[2][3] = { { 0.039151597734460045, 0.3026468483284934, 0.6746159185469639 },
                                    { 0.1473771136010466, 0.48246854276970014, 0.8830050257693731 } };

double allpassChain (const double* c, double* x1, double* y1, double x) noexcept
{
    for (int k = 0; k < 3; ++k)
    {
        const double y = c[k] * (x - y1[k]) + x1[k];
        x1[k] = x;
        y1[k] = y;
        x = y;
    }
    return x;
}
} // namespace

void HalfbandStage::upsample (const float* in, float* out, int frames) noexcept
{
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c)
        {
            const double x = in[2 * k + c];
            out[4 * k + c] = (float) allpassChain (branches[0], x1[c][0], y1[c][0], x);
            out[4 * k + 2 + c] = (float) allpassChain (branches[1], x1[c][1], y1[c][1], x);
        }
}

void HalfbandStage::downsample (const float* in, float* out, int frames) noexcept
{
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c)
        {
            const double even = allpassChain (branches[1], x1[c][1], y1[c][1], in[4 * k + c]);
            const double odd = allpassChain (branches[0], x1[c][0], y1[c][0], in[4 * k + 2 + c]);
            out[2 * k + c] = (float) ((even + odd) * 0.5);
        }
}

void HalfbandStage::flush (bool inputsToo) noexcept
{
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < 3; ++k)
            {
                if (std::abs (y1[c][b][k]) < 0x1p-24)
                    y1[c][b][k] = 0.0;
                if (inputsToo && std::abs (x1[c][b][k]) < 0x1p-24)
                    x1[c][b][k] = 0.0;
            }
}
} // namespace kelv::dsp
