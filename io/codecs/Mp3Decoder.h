#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelv
{
/** A whole MP3 file decoded into floats, with what its first header frame says. */
struct Mp3Decoded
{
    int sampleRate = 0;
    int channels = 0;
    int layer = 0;
    int bitrateKbps = 0;
    uint16_t hasInfoFrame = 0;     // a Xing/Info header frame was found
    int infoFrameSamples = 0;      // samples per frame of that header frame (0 without one)
    int encoderDelay = 0;
    int encoderPadding = 0;
    int64_t infoFrameCount = 0;    // frames the header frame announces (0 when unknown)
    std::vector<float> left;
    std::vector<float> right;      // empty for mono
};

/** True when the bytes look like MPEG audio (ID3v2 tag or a valid first frame header)
    and not like another container. */
bool looksLikeMp3 (const void* data, size_t size);

/** Decodes a whole MP3 file held in memory. flags 0 keeps the decoder output whole (and puts
    one frame of silence in place of a Xing/Info frame); other flags cut the encoder delay and
    padding. The result is cleared first; true when samples were produced. */
bool decodeMp3 (const void* data, size_t size, Mp3Decoded& out, int flags = 0);
} // namespace kelv
