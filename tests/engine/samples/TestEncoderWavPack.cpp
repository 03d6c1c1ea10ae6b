#include "tests/engine/samples/TestEncoders.h"

#include <wavpack/wavpack.h>

#include <cmath>

namespace kelv::test
{
namespace
{
int collectBlock (void* id, void* data, int32_t count)
{
    auto* out = static_cast<std::vector<char>*> (id);
    auto* p = static_cast<const char*> (data);
    out->insert (out->end(), p, p + count);
    return 1;
}
} // namespace

std::vector<char> encodeWavPack (const std::vector<std::vector<float>>& channels, int rate)
{
    std::vector<char> bytes;
    WavpackContext* wpc = WavpackOpenFileOutput (collectBlock, &bytes, nullptr);
    WavpackConfig config {};
    config.bytes_per_sample = 2;
    config.bits_per_sample = 16;
    config.num_channels = (int) channels.size();
    config.channel_mask = channels.size() == 1 ? 4 : 3;
    config.sample_rate = rate;
    const int n = (int) channels[0].size();
    WavpackSetConfiguration (wpc, &config, (uint32_t) n);
    WavpackPackInit (wpc);
    std::vector<int32_t> interleaved ((size_t) n * channels.size());
    for (int i = 0; i < n; ++i)
        for (size_t ch = 0; ch < channels.size(); ++ch)
            interleaved[(size_t) i * channels.size() + ch] = (int32_t) std::lround (channels[ch][(size_t) i] * 32767.0f);
    WavpackPackSamples (wpc, interleaved.data(), (uint32_t) n);
    WavpackFlushSamples (wpc);
    WavpackCloseFile (wpc);
    return bytes;
}
} // namespace kelv::test
