#include "io/codecs/Inflate.h"

#include <zlib.h>

#include <climits>

namespace kelv
{
std::optional<std::vector<std::uint8_t>> inflate (const std::uint8_t* data, size_t size, bool raw, size_t maxOutput)
{
    if (data == nullptr || size > UINT_MAX)
        return std::nullopt;
    if (!raw)
    {
        // Method 8, no preset dictionary, header check bits a multiple of 31.
        if (size < 2 || (data[0] & 0x0f) != 8 || (data[1] & 0x20) != 0 || ((data[0] << 8) | data[1]) % 31 != 0)
            return std::nullopt;
    }
    z_stream stream {};
    if (inflateInit2 (&stream, raw ? -MAX_WBITS : MAX_WBITS) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    stream.next_in = const_cast<Bytef*> (data);
    stream.avail_in = (uInt) size;
    std::uint8_t chunk[16384];
    int result = Z_OK;
    while (result == Z_OK)
    {
        stream.next_out = chunk;
        stream.avail_out = sizeof (chunk);
        result = ::inflate (&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        const size_t produced = sizeof (chunk) - stream.avail_out;
        if (out.size() + produced > maxOutput)
        {
            result = Z_MEM_ERROR;
            break;
        }
        out.insert (out.end(), chunk, chunk + produced);
        if (result == Z_OK && produced == 0 && stream.avail_in == 0)
            result = Z_DATA_ERROR; // truncated stream
    }
    inflateEnd (&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return out;
}
} // namespace kelv
