#pragma once

// The sine partials of a Vozude voice: each a two-term recurrence whose amplitude glides
// exponentially toward its target, summed into four lanes per frame. No sine per sample.
namespace kelv::vozude
{
/** Adds `frames` frames of the partials' sum into `out` (lane q carries partials q and q + 4 of
    every group of eight). The partial count is taken up to the next multiple of 8. `glide` holds
    each amplitude's distance from its target and is written back, multiplied by the decay once a
    frame, so that a block rendered in pieces gives the same samples as in one call. */
void renderPartials (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials,
                     int frames, double (*out)[4]) noexcept;

/** The two builds of the loop that `renderPartials` chooses between; the wide one needs AVX. */
void renderPartialsPortable (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials,
                             int frames, double (*out)[4]) noexcept;
void renderPartialsWide (double* y1, double* y0, const double* k, const float* target, double* glide, const float* decay, int partials,
                         int frames, double (*out)[4]) noexcept;
bool partialBankHasWide() noexcept;
} // namespace kelv::vozude
