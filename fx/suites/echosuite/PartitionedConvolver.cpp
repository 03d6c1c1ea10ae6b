#include "fx/suites/echosuite/PartitionedConvolver.h"

#include <algorithm>

namespace kelv::echosuite
{
void PartitionedConvolver::prepare (const std::vector<float>& kernel, int blockSize)
{
    partitionSize = std::max (16, blockSize);
    fftSize = 2 * partitionSize;
    partitionCount = std::max (1, (int) ((kernel.size() + (size_t) partitionSize - 1) / (size_t) partitionSize));
    fft = std::make_shared<convolver::Fft> (fftSize);
    kernelSpectra.assign ((size_t) (partitionCount * fftSize), {});
    work.assign ((size_t) fftSize, {});
    for (int p = 0; p < partitionCount; ++p)
    {
        std::fill (work.begin(), work.end(), std::complex<double> {});
        for (int k = 0; k < partitionSize; ++k)
        {
            const size_t at = (size_t) (p * partitionSize + k);
            if (at < kernel.size())
                work[(size_t) k] = kernel[at];
        }
        fft->transform (work.data(), false);
        std::copy (work.begin(), work.end(), kernelSpectra.begin() + p * fftSize);
    }
    fdl.assign ((size_t) (partitionCount * fftSize), {});
    accumulator.assign ((size_t) fftSize, {});
    input.assign ((size_t) fftSize, 0.0f);
    output.assign ((size_t) partitionSize, 0.0f);
    fdlPos = fill = 0;
}

void PartitionedConvolver::clear() noexcept
{
    std::fill (fdl.begin(), fdl.end(), std::complex<double> {});
    std::fill (input.begin(), input.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    fdlPos = fill = 0;
}

void PartitionedConvolver::step() noexcept
{
    fdlPos = (fdlPos + partitionCount - 1) % partitionCount;
    for (int k = 0; k < fftSize; ++k)
        work[(size_t) k] = input[(size_t) k];
    fft->transform (work.data(), false);
    std::copy (work.begin(), work.end(), fdl.begin() + fdlPos * fftSize);
    std::fill (accumulator.begin(), accumulator.end(), std::complex<double> {});
    for (int p = 0; p < partitionCount; ++p)
    {
        const auto* spectrum = fdl.data() + ((p + fdlPos) % partitionCount) * fftSize;
        const auto* kernel = kernelSpectra.data() + p * fftSize;
        for (int k = 0; k < fftSize; ++k)
            accumulator[(size_t) k] += spectrum[k] * kernel[k];
    }
    fft->transform (accumulator.data(), true);
    for (int k = 0; k < partitionSize; ++k)
        output[(size_t) k] = (float) (accumulator[(size_t) (partitionSize + k)].real() / fftSize);
    std::copy (input.begin() + partitionSize, input.end(), input.begin());
}
} // namespace kelv::echosuite
