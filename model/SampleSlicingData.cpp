#include "model/SampleSlicing.h"

#include "engine/samples/SampleData.h"

namespace kelv
{
std::vector<float> detectSlices (const SampleData& sample, float sensitivity, int maxSlices)
{
    return detectSlices (sample.channelData (0), sample.isStereo() ? sample.channelData (1) : nullptr, sample.frames(),
                         sample.sampleRate, sensitivity, maxSlices);
}
} // namespace kelv
