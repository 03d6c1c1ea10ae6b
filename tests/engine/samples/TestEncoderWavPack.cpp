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

std::vector<char> encodeWavPackRaw (const std::vector<std::int32_t>& interleaved, int channels, int rate, bool isFloat)
{
    std::vector<char> bytes;
    WavpackContext* wpc = WavpackOpenFileOutput (collectBlock, &bytes, nullptr);
    WavpackConfig config {};
    config.bytes_per_sample = isFloat ? 4 : 2;
    config.bits_per_sample = isFloat ? 32 : 16;
    config.float_norm_exp = isFloat ? 127 : 0;
    config.num_channels = channels;
    config.channel_mask = channels == 1 ? 4 : (channels == 2 ? 3 : 7);
    config.sample_rate = rate;
    const auto n = (uint32_t) (interleaved.size() / (size_t) channels);
    WavpackSetConfiguration (wpc, &config, n);
    WavpackPackInit (wpc);
    auto copy = interleaved;
    WavpackPackSamples (wpc, copy.data(), n);
    WavpackFlushSamples (wpc);
    WavpackCloseFile (wpc);
    return bytes;
}

std::vector<char> encodeWavPack (const std::vector<std::vector<float>>& channels, int rate)
{
    const int n = (int) channels[0].size();
    std::vector<int32_t> interleaved ((size_t) n * channels.size());
    for (int i = 0; i < n; ++i)
        for (size_t ch = 0; ch < channels.size(); ++ch)
            interleaved[(size_t) i * channels.size() + ch] = (int32_t) std::lround (channels[ch][(size_t) i] * 32767.0f);
    return encodeWavPackRaw (interleaved, (int) channels.size(), rate, false);
}
} // namespace kelv::test
