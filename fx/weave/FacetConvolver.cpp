#include "fx/weave/FacetConvolver.h"

#include <algorithm>

namespace kelv::facet
{
void PartitionedConvolver::prepare (int partitionLength, int responseLength)
{
    p = std::max (1, partitionLength);
    parts = std::max (1, (responseLength + p - 1) / p);
    tables = peqdr::twiddlesFor (2 * p);
    inL.assign ((size_t) (2 * p), 0.0f);
    inR.assign ((size_t) (2 * p), 0.0f);
    outL.assign ((size_t) p, 0.0f);
    outR.assign ((size_t) p, 0.0f);
    ring.assign ((size_t) parts, Spectrum ((size_t) (2 * p)));
    for (auto& set : sets)
        set.assign ((size_t) parts, Spectrum ((size_t) (2 * p)));
    work.assign ((size_t) (2 * p), {});
    mix.assign ((size_t) (2 * p), {});
    mixPending.assign ((size_t) (2 * p), {});
    hasResponse = pending = false;
    reset();
}

void PartitionedConvolver::reset() noexcept
{
    std::fill (inL.begin(), inL.end(), 0.0f);
    std::fill (inR.begin(), inR.end(), 0.0f);
    std::fill (outL.begin(), outL.end(), 0.0f);
    std::fill (outR.begin(), outR.end(), 0.0f);
    for (auto& s : ring)
        std::fill (s.begin(), s.end(), std::complex<double> {});
    fill = 0;
    ringHead = 0;
}

void PartitionedConvolver::setPending (const float* response) noexcept
{
    auto& set = sets[1 - active];
    for (int k = 0; k < parts; ++k)
    {
        std::fill (work.begin(), work.end(), std::complex<double> {});
        for (int i = 0; i < p; ++i)
            work[(size_t) i] = response[k * p + i];
        peqdr::transform (*tables, work.data(), false);
        std::copy (work.begin(), work.end(), set[(size_t) k].begin());
    }
    if (! hasResponse)
    {
        active = 1 - active; // the first response takes over at once
        hasResponse = true;
        return;
    }
    pending = true;
}

void PartitionedConvolver::process (float& left, float& right) noexcept
{
    if (p == 0)
        return;
    inL[(size_t) (p + fill)] = left;
    inR[(size_t) (p + fill)] = right;
    left = outL[(size_t) fill];
    right = outR[(size_t) fill];
    if (++fill == p)
    {
        fill = 0;
        block();
    }
}

void PartitionedConvolver::block() noexcept
{
    // Both channels in one transform: the response is real, so left stays real and right imaginary.
    auto& spectrum = ring[(size_t) ringHead];
    for (int i = 0; i < 2 * p; ++i)
        spectrum[(size_t) i] = { inL[(size_t) i], inR[(size_t) i] };
    peqdr::transform (*tables, spectrum.data(), false);
    std::copy (inL.begin() + p, inL.end(), inL.begin());
    std::copy (inR.begin() + p, inR.end(), inR.begin());

    auto accumulate = [this] (const std::vector<Spectrum>& set, Spectrum& into)
    {
        std::fill (into.begin(), into.end(), std::complex<double> {});
        for (int k = 0; k < parts; ++k)
        {
            const auto& x = ring[(size_t) ((ringHead - k + parts) % parts)];
            const auto& h = set[(size_t) k];
            for (int i = 0; i < 2 * p; ++i)
                into[(size_t) i] += x[(size_t) i] * h[(size_t) i];
        }
        peqdr::transform (*tables, into.data(), true);
    };
    const double scale = 1.0 / (2.0 * p);
    if (hasResponse)
        accumulate (sets[active], mix);
    else
        std::fill (mix.begin(), mix.end(), std::complex<double> {});
    if (pending)
    {
        accumulate (sets[1 - active], mixPending);
        for (int i = 0; i < p; ++i)
        {
            const double w = (i + 0.5) / p;
            const auto a = mix[(size_t) (p + i)], b = mixPending[(size_t) (p + i)];
            outL[(size_t) i] = (float) ((a.real() * (1.0 - w) + b.real() * w) * scale);
            outR[(size_t) i] = (float) ((a.imag() * (1.0 - w) + b.imag() * w) * scale);
        }
        active = 1 - active;
        pending = false;
    }
    else
        for (int i = 0; i < p; ++i)
        {
            outL[(size_t) i] = (float) (mix[(size_t) (p + i)].real() * scale);
            outR[(size_t) i] = (float) (mix[(size_t) (p + i)].imag() * scale);
        }
    ringHead = (ringHead + 1) % parts;
}
} // namespace kelv::facet
