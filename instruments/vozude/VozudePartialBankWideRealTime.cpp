// The wide build of the partial bank, for the audio thread on processors with AVX.
#include "instruments/vozude/VozudePartialBank.h"
#include "instruments/vozude/VozudePartialKernel.h"

namespace kelv::vozude
{
void renderPartialsWide (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials, int frames,
                         double (*out)[4]) noexcept
{
    partialKernel (y1, y0, k, target, glide, decay, partials, frames, out);
}
} // namespace kelv::vozude
