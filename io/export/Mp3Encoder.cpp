#include "io/export/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>

namespace kelv
{
namespace exportopts
{
    int qualityIndexFor (juce::AudioFormat& format, int kbps)
    {
        const auto options = format.getQualityOptions();
        for (int i = 0; i < options.size(); ++i)
            if (options[i].trimStart().initialSectionContainingOnly ("0123456789").getIntValue() == kbps
                && options[i].trimStart().containsAnyOf ("0123456789"))
                return i;
        return options.size() < 4 ? 0 : options.size() - 3;
    }
} // namespace exportopts

namespace
{
    bool usableTag (const std::string& text)
    {
        return ! text.empty() && std::all_of (text.begin(), text.end(), [] (char c) { return (unsigned char) c >= 32 && (unsigned char) c <= 126; });
    }
} // namespace

Mp3Encoder::~Mp3Encoder()
{
    if (lame != nullptr)
        lame_close (lame);
}

bool Mp3Encoder::start (double inputRate, double outputRate, int channels, int kbps, std::string& error,
                        const std::string& title, const std::string& author)
{
    if (lame != nullptr)
    {
        lame_close (lame);
        lame = nullptr;
    }
    auto* handle = lame_init();
    if (handle == nullptr)
    {
        error = "the MP3 encoder could not start";
        return false;
    }
    channelCount = channels == 1 ? 1 : 2;
    lame_set_in_samplerate (handle, (int) inputRate);
    lame_set_out_samplerate (handle, (int) outputRate);
    lame_set_num_channels (handle, channelCount);
    lame_set_mode (handle, channelCount == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR (handle, vbr_off);
    lame_set_brate (handle, kbps);
    lame_set_quality (handle, 2);
    lame_set_bWriteVbrTag (handle, 0);

    const bool tagTitle = usableTag (title), tagAuthor = usableTag (author);
    if (tagTitle || tagAuthor)
    {
        id3tag_init (handle);
        id3tag_v2_only (handle);
        if (tagTitle)
            id3tag_set_title (handle, title.c_str());
        if (tagAuthor)
            id3tag_set_artist (handle, author.c_str());
    }

    if (lame_init_params (handle) < 0)
    {
        lame_close (handle);
        error = "the MP3 encoder does not accept these settings";
        return false;
    }
    lame = handle;
    return true;
}

bool Mp3Encoder::encode (const float* left, const float* right, int count, std::vector<std::uint8_t>& out)
{
    if (lame == nullptr)
        return false;
    if (count < 1)
        return true;
    const auto before = out.size();
    const auto room = (size_t) (1.25 * count + 7200);
    out.resize (before + room);
    const int written = lame_encode_buffer_ieee_float (lame, left, channelCount == 1 ? left : right, count,
                                                      out.data() + before, (int) room);
    out.resize (before + (size_t) std::max (written, 0));
    return written >= 0;
}

bool Mp3Encoder::flush (std::vector<std::uint8_t>& out)
{
    if (lame == nullptr)
        return false;
    const auto before = out.size();
    out.resize (before + 7200);
    const int written = lame_encode_flush (lame, out.data() + before, 7200);
    out.resize (before + (size_t) std::max (written, 0));
    return written >= 0;
}
} // namespace kelv
