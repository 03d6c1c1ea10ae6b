#include "fx/dsp/FftFilter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace kelv::peqdr
{
std::shared_ptr<const Twiddles> twiddlesFor (int n)
{
    static std::mutex lock;
    static std::map<int, std::shared_ptr<const Twiddles>> cache;
    const std::scoped_lock guard (lock);
    auto& entry = cache[n];
    if (entry == nullptr)
    {
        auto t = std::make_shared<Twiddles>();
        t->n = n;
        for (int h = 2; h <= n; h *= 2)
            for (int j = 0; j < h / 2; ++j)
            {
                const double angle = 2.0 * 3.14159265358979323846 * j / h;
                t->forward.emplace_back (std::cos (angle), -std::sin (angle));
                t->inverse.emplace_back (std::cos (angle), std::sin (angle));
            }
        int bits = 0;
        while ((1 << bits) < n)
            ++bits;
        t->bitReverse.resize ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            int r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((i >> b) & 1) << (bits - 1 - b);
            t->bitReverse[(size_t) i] = r;
        }
        entry = std::move (t);
    }
    return entry;
}

void FftFilter::prepare (int size) { prepare (size, twiddles != nullptr && twiddles->n == size ? twiddles : twiddlesFor (size)); }

void FftFilter::reserve (int maxN)
{
    for (auto* v : { &spectrum, &work, &scratch })
        v->reserve ((size_t) maxN);
    for (auto* v : { &inputLeft, &inputRight, &outputLeft, &outputRight })
        v->reserve ((size_t) maxN);
}

void FftFilter::prepare (int size, std::shared_ptr<const Twiddles> tables) noexcept
{
    n = size;
    half = size / 2;
    pos = 0;
    spectrum.assign ((size_t) n, {});
    work.assign ((size_t) n, {});
    scratch.assign ((size_t) n, {});
    inputLeft.assign ((size_t) half, 0.0f);
    inputRight.assign ((size_t) half, 0.0f);
    outputLeft.assign ((size_t) n, 0.0f);
    outputRight.assign ((size_t) n, 0.0f);
    twiddles = std::move (tables);
}

void FftFilter::reset() noexcept
{
    pos = 0;
    std::fill (inputLeft.begin(), inputLeft.end(), 0.0f);
    std::fill (inputRight.begin(), inputRight.end(), 0.0f);
    std::fill (outputLeft.begin(), outputLeft.end(), 0.0f);
    std::fill (outputRight.begin(), outputRight.end(), 0.0f);
}

void transform (const Twiddles& tables, std::complex<double>* data, bool inverse) noexcept
{
    const int n = tables.n;
    const auto& rev = tables.bitReverse;
    for (int i = 0; i < n; ++i)
        if (i < rev[(size_t) i])
            std::swap (data[i], data[rev[(size_t) i]]);
    const auto& w = inverse ? tables.inverse : tables.forward;
    for (int h = 2; h <= n; h *= 2)
    {
        const auto* stage = w.data() + (h / 2 - 1);
        for (int s = 0; s < n; s += h)
            for (int j = 0; j < h / 2; ++j)
            {
                auto& a = data[s + j];
                auto& b = data[s + j + h / 2];
                const auto t = stage[j] * b;
                b = a - t;
                a = a + t;
            }
    }
}

void FftFilter::setResponse (const float* magnitudes) noexcept
{
    if (n < 4)
        return;
    std::fill (work.begin(), work.end(), std::complex<double> {});
    for (int k = 0; k <= n / 2; ++k)
        work[(size_t) k] = (k % 2 == 0) ? (double) magnitudes[k] : -(double) magnitudes[k];
    for (int k = 1; k < n / 2; ++k)
        work[(size_t) (n - k)] = work[(size_t) k];
    transform (*twiddles, work.data(), true);
    std::fill (scratch.begin(), scratch.end(), std::complex<double> {});
    for (int i = 0; i < half; ++i)
    {
        const float window = std::sin (3.14159265f * (float) i / (float) (half - 1));
        scratch[(size_t) i] = (double) (window * (float) (work[(size_t) (n / 4 + i)].real() / n));
    }
    transform (*twiddles, scratch.data(), false);
    spectrum = scratch; // same size: copies without allocating
}

void FftFilter::setResponse (const std::vector<float>& magnitudes) noexcept
{
    if ((int) magnitudes.size() > n / 2)
        setResponse (magnitudes.data());
}

void FftFilter::processSample (float& left, float& right) noexcept
{
    if (n == 0)
        return;
    inputLeft[(size_t) pos] = left;
    inputRight[(size_t) pos] = right;
    left = outputLeft[(size_t) pos];
    right = outputRight[(size_t) pos];
    if (++pos == half)
    {
        pos = 0;
        processBlock();
    }
}

void FftFilter::processBlock() noexcept
{
    if (n < 4)
        return;
    filterChannel (inputLeft, outputLeft);
    filterChannel (inputRight, outputRight);
}

void FftFilter::filterChannel (std::vector<float>& input, std::vector<float>& output) noexcept
{
    std::fill (work.begin(), work.end(), std::complex<double> {});
    for (int i = 0; i < half; ++i)
        work[(size_t) i] = input[(size_t) i];
    transform (*twiddles, work.data(), false);
    for (int k = 0; k < n; ++k)
        work[(size_t) k] *= spectrum[(size_t) k];
    transform (*twiddles, work.data(), true);
    std::copy (output.begin() + half, output.end(), output.begin());
    std::fill (output.begin() + (n - half), output.end(), 0.0f);
    const float scale = 1.0f / (float) n;
    for (int i = 0; i < n; ++i)
        output[(size_t) i] += (float) work[(size_t) i].real() * scale;
}
} // namespace kelv::peqdr
