#pragma once

#include "fx/convolver/ConvolverEngine.h"

#include <complex>
#include <memory>
#include <vector>

namespace kelv::echosuite
{
/** Uniformly partitioned overlap-save convolution of one channel: blocks of B samples, a lag of
    B samples. prepare allocates; the per-sample use allocates nothing. */
class PartitionedConvolver
{
public:
    void prepare (const std::vector<float>& kernel, int blockSize);
    void clear() noexcept;
    bool empty() const noexcept { return kernelSpectra.empty(); }

    /** One sample in; the convolved sample of the previous block's same position out. */
    float process (float x) noexcept
    {
        const float y = output[(size_t) fill];
        input[(size_t) (partitionSize + fill)] = x;
        if (++fill == partitionSize)
        {
            step();
            fill = 0;
        }
        return y;
    }

    int partitionSize = 256;

private:
    void step() noexcept;

    int fftSize = 512, partitionCount = 1, fdlPos = 0, fill = 0;
    std::shared_ptr<convolver::Fft> fft;
    std::vector<std::complex<double>> kernelSpectra, fdl, work, accumulator;
    std::vector<float> input, output;
};
} // namespace kelv::echosuite
