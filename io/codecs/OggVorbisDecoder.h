#pragma once

#include <cstddef>
#include <vector>

namespace kelv
{
struct OggVorbisDecoded
{
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::vector<float>> data; // one vector a channel
};

/** A RIFF WAVE file whose first "fmt " chunk carries an Ogg Vorbis format tag. */
bool isOggVorbisWav (const void* data, size_t size);

/** Bytes that begin with "OggS". */
bool isOggStream (const void* data, size_t size);

/** Decodes every chained Ogg Vorbis stream with the first stream's channel count (1 or 2).
    A WAV-wrapped stream is found inside its "data" chunk. */
bool decodeOggVorbis (const void* data, size_t size, OggVorbisDecoded& out);
} // namespace kelv
