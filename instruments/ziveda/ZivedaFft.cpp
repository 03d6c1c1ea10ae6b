#include "instruments/ziveda/ZivedaFft.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace kelv::ziveda
{
namespace
{
using Complex = std::complex<double>;

const std::vector<Complex>& twiddlesFor (int n, bool inverse)
{
    thread_local std::map<std::pair<int, bool>, std::vector<Complex>> cache;
    auto& table = cache[{ n, inverse }];
    if (table.empty() && n >= 2)
        table = fftTwiddles (n, inverse);
    return table;
}

Complex multiply (Complex a, Complex b) noexcept
{
    const double re = a.real() * b.real() - a.imag() * b.imag();
    const double im = a.real() * b.imag() + a.imag() * b.real();
    if (std::isnan (re) && std::isnan (im))
        return a * b; // the library product follows the full infinity rules
    return { re, im };
}
} // namespace

std::vector<Complex> fftTwiddles (int n, bool inverse)
{
    std::vector<Complex> table ((size_t) std::max (n / 2, 0));
    for (int j = 0; j < n / 2; ++j)
    {
        const double theta = 2.0 * std::numbers::pi * j / n * (inverse ? 1.0 : -1.0);
        table[(size_t) j] = { std::cos (theta), std::sin (theta) };
    }
    return table;
}

void fft (Complex* data, int n, bool inverse)
{
    if (n >= 2)
        fft (data, n, twiddlesFor (n, inverse).data());
}

void fft (Complex* data, int n, const Complex* tw) noexcept
{
    if (n < 2)
        return;
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }
    for (int size = 2; size <= n; size <<= 1)
    {
        const int halfSize = size / 2;
        const int stride = n / size;
        for (int start = 0; start < n; start += size)
            for (int j = 0; j < halfSize; ++j)
            {
                const Complex b = multiply (tw[(size_t) (j * stride)], data[start + j + halfSize]);
                const Complex a = data[start + j];
                data[start + j] = a + b;
                data[start + j + halfSize] = a - b;
            }
    }
}

void fft (std::vector<Complex>& data, bool inverse)
{
    fft (data.data(), (int) data.size(), inverse);
}

void inverseRealFft (const Complex* x, int n, Complex* work, double* out, const Complex* inverseTwiddles)
{
    const int half = n / 2;
    work[0] = { x[0].real(), 0.0 };
    for (int k = 1; k < half; ++k)
    {
        work[k] = x[k];
        work[n - k] = std::conj (x[k]);
    }
    if (n >= 2)
        work[half] = { x[half].real(), 0.0 };
    if (inverseTwiddles != nullptr)
        fft (work, n, inverseTwiddles);
    else
        fft (work, n, true);
    for (int k = 0; k < n; ++k)
        out[k] = work[k].real() / n;
}

std::vector<double> inverseRealFft (const std::vector<Complex>& halfSpectrum, int n)
{
    std::vector<double> out ((size_t) n);
    if (n < 1 || (int) halfSpectrum.size() < n / 2 + 1)
        return out;
    std::vector<Complex> work ((size_t) n);
    inverseRealFft (halfSpectrum.data(), n, work.data(), out.data());
    return out;
}
} // namespace kelv::ziveda
