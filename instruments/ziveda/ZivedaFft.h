#pragma once

#include <complex>
#include <vector>

namespace kelv::ziveda
{
/** In-place radix-2 FFT of a power-of-two length, unscaled in both directions.
    Twiddles are cached per thread, so parser workers and the audio thread never share them. */
void fft (std::vector<std::complex<double>>& data, bool inverse);

/** N real samples from bins 0..N/2 of a real signal's spectrum (divided by N). */
std::vector<double> inverseRealFft (const std::vector<std::complex<double>>& halfSpectrum, int n);

/** The same into caller-owned buffers; work must hold n values and out n samples. Given the
    inverse twiddles of fftTwiddles (n, true), it allocates nothing. */
void inverseRealFft (const std::complex<double>* halfSpectrum, int n, std::complex<double>* work, double* out,
                     const std::complex<double>* inverseTwiddles = nullptr);

/** In-place FFT over a caller-owned buffer. */
void fft (std::complex<double>* data, int n, bool inverse);

/** The n / 2 twiddles of one direction, for callers that must not build them on first use. */
std::vector<std::complex<double>> fftTwiddles (int n, bool inverse);

/** In-place FFT with twiddles from fftTwiddles; allocates nothing. */
void fft (std::complex<double>* data, int n, const std::complex<double>* twiddles) noexcept;
} // namespace kelv::ziveda
