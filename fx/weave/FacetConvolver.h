#pragma once

// Uniformly partitioned overlap-save convolution of a stereo signal with one real impulse
// response, with a crossfade over one partition whenever a new response takes over. Buffers are
// sized in prepare; processing and setting a response allocate nothing.

#include "fx/dsp/FftFilter.h"

#include <complex>
#include <memory>
#include <vector>

namespace kelv::facet
{
class PartitionedConvolver
{
public:
    void prepare (int partitionLength, int responseLength);
    void reset() noexcept;

    /** Takes a response of responseLength samples as the pending set. */
    void setPending (const float* response) noexcept;
    bool hasPending() const noexcept { return pending; }

    /** One stereo sample in, the convolved sample out, one partition late. */
    void process (float& left, float& right) noexcept;

private:
    using Spectrum = std::vector<std::complex<double>>;
    int p = 0, parts = 0, fill = 0, ringHead = 0;
    std::shared_ptr<const peqdr::Twiddles> tables;
    std::vector<float> inL, inR, outL, outR; // 2P input history, P output
    std::vector<Spectrum> ring, sets[2];
    Spectrum work, mix, mixPending;
    int active = 0;
    bool pending = false, hasResponse = false;

    void block() noexcept;
};
} // namespace kelv::facet
