// The partial bank as the block renderer calls it on the audio thread.
#include "instruments/vozude/VozudePartialBank.h"
#include "instruments/vozude/VozudePartialKernel.h"

namespace kelv::vozude
{
bool partialBankHasWide() noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    static const bool avx = __builtin_cpu_supports ("avx");
    return avx;
#else
    return false;
#endif
}

void renderPartialsPortable (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials,
                             int frames, double (*out)[4]) noexcept
{
    partialKernel (y1, y0, k, target, glide, decay, partials, frames, out);
}

void renderPartials (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials, int frames,
                     double (*out)[4]) noexcept
{
#if defined(__x86_64__) || defined(_M_X64)
    if (partialBankHasWide())
        return renderPartialsWide (y1, y0, k, target, glide, decay, partials, frames, out);
#endif
    renderPartialsPortable (y1, y0, k, target, glide, decay, partials, frames, out);
}
} // namespace kelv::vozude
