#include "tests/engine/samples/TestEncoders.h"

#if KELV_HAVE_LAME
 #include <lame/lame.h>
#endif

#include <algorithm>

namespace kelv::test
{
juce::MemoryBlock encodeMp3 (const std::vector<std::vector<float>>& channels, int rate, bool withInfoFrame)
{
#if KELV_HAVE_LAME
    lame_global_flags* gfp = lame_init();
    lame_set_in_samplerate (gfp, rate);
    lame_set_out_samplerate (gfp, rate);
    lame_set_num_channels (gfp, (int) channels.size());
    lame_set_mode (gfp, channels.size() == 1 ? MONO : JOINT_STEREO);
    lame_set_brate (gfp, 128);
    lame_init_params (gfp);
    const int n = (int) channels[0].size();
    std::vector<unsigned char> out ((size_t) (n * 5 / 4 + 7200 + 16384));
    int bytes = lame_encode_buffer_ieee_float (gfp, channels[0].data(), channels.size() > 1 ? channels[1].data() : channels[0].data(), n,
                                               out.data(), (int) out.size());
    bytes += lame_encode_flush (gfp, out.data() + bytes, (int) out.size() - bytes);
    if (withInfoFrame)
    {
        unsigned char tag[8192];
        const auto tagBytes = lame_get_lametag_frame (gfp, tag, sizeof (tag));
        if (tagBytes > 0 && (int) tagBytes <= bytes)
            std::copy (tag, tag + tagBytes, out.begin());
    }
    lame_close (gfp);
    return juce::MemoryBlock (out.data(), (size_t) std::max (0, bytes));
#else
    return {};
#endif
}
} // namespace kelv::test
