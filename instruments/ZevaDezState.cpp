#include "instruments/ZevaDezState.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::zevadez
{
const char* const replaceBitmapError = "ZevaDez reads uncompressed 24- or 32-bit BMP pictures at least 3 pixels high.";

namespace
{
std::uint32_t u32 (const std::uint8_t* d, size_t off) noexcept
{
    return (std::uint32_t) d[off] | ((std::uint32_t) d[off + 1] << 8) | ((std::uint32_t) d[off + 2] << 16) | ((std::uint32_t) d[off + 3] << 24);
}

void putI32 (std::vector<std::uint8_t>& s, size_t off, std::int32_t v)
{
    for (int b = 0; b < 4; ++b)
        s[off + (size_t) b] = (std::uint8_t) ((std::uint32_t) v >> (8 * b));
}

size_t headerSize (std::uint32_t version) noexcept { return version == 0 ? 68 : 432; }
} // namespace

bool decodeBmp (const std::uint8_t* d, size_t size, Image& out)
{
    if (d == nullptr || size < 54 || d[0] != 'B' || d[1] != 'M')
        return false;
    const std::uint32_t h = u32 (d, 14);
    if (h < 40 || 14 + (std::uint64_t) h > size)
        return false;
    const std::uint32_t w = u32 (d, 18);
    const auto height = (std::int32_t) u32 (d, 22);
    if (w < 1 || w > 65536 || height == 0 || height < -65536 || height > 65536)
        return false;
    const std::uint32_t bits = (std::uint32_t) d[28] | ((std::uint32_t) d[29] << 8);
    const std::uint32_t compression = u32 (d, 30);
    if (bits != 24 && bits != 32)
        return false;
    if (! (compression == 0 || (compression == 3 && bits == 32)))
        return false;
    const std::uint32_t o = u32 (d, 10);
    if (o > size)
        return false;
    const std::uint64_t stride = (((std::uint64_t) w * bits + 31) / 32) * 4;
    const std::uint64_t rows = (std::uint64_t) std::abs ((std::int64_t) height);
    if (size - o < stride * rows)
        return false;

    out.width = (std::int32_t) w;
    out.height = (std::int32_t) rows;
    out.pixels.resize ((size_t) (w * rows * 3));
    const size_t bytesPerPixel = bits / 8;
    for (std::uint64_t r = 0; r < rows; ++r)
    {
        const std::uint64_t stored = height > 0 ? rows - 1 - r : r;
        const std::uint8_t* row = d + o + stored * stride;
        std::uint8_t* dest = out.pixels.data() + r * w * 3;
        for (std::uint32_t x = 0; x < w; ++x)
            std::memcpy (dest + x * 3, row + x * bytesPerPixel, 3);
    }
    return true;
}

std::vector<std::uint8_t> defaultBlock()
{
    // The parameters-plus-block image puts the block at offset 60; offsets here are within the block.
    std::vector<std::uint8_t> b (364, 0);
    for (int r = 0; r < 5; ++r)
    {
        const size_t base = (size_t) r * 68;
        putI32 (b, base + 8, 100);
        putI32 (b, base + 12, 20000);
        putI32 (b, base + 16, 20000);
        putI32 (b, base + 20, 30000);
        putI32 (b, base + 24, 50);
        putI32 (b, base + 28, 20000);
        putI32 (b, base + 36, 100);
        putI32 (b, base + 40, 20000);
        putI32 (b, base + 48, 32950);
    }
    putI32 (b, 68 + 0, 4);
    putI32 (b, 68 + 64, -101);
    putI32 (b, 340 + 8, 256);
    return b;
}

bool parseState (const std::vector<std::uint8_t>& s, State& out, std::uint32_t* offset)
{
    if (s.size() < 4)
        return false;
    const std::uint32_t version = u32 (s.data(), 0);
    if (version > 1 || s.size() < headerSize (version))
        return false;
    State st;
    for (size_t i = 0; i < 15; ++i)
        st.params[i] = (std::int32_t) u32 (s.data(), 4 + i * 4);
    if (version == 1)
        st.block.assign (s.begin() + 64, s.begin() + 428);
    else
        st.block = defaultBlock();
    const size_t header = headerSize (version);
    const auto pictureSize = (std::int32_t) u32 (s.data(), header - 4);
    if (pictureSize <= 0 || (size_t) pictureSize > s.size() - header)
        return false;
    auto image = std::make_shared<Image>();
    if (! decodeBmp (s.data() + header, (size_t) pictureSize, *image) || image->height < 3)
        return false;
    const std::int32_t maxHeight = st.params[14];
    if (maxHeight >= 3 && maxHeight < image->height)
    {
        auto reduced = std::make_shared<Image>();
        reduced->width = image->width;
        reduced->height = maxHeight;
        reduced->pixels.resize ((size_t) image->width * (size_t) maxHeight * 3);
        const size_t rowBytes = (size_t) image->width * 3;
        for (int i = 0; i < maxHeight; ++i)
        {
            const auto source = (size_t) ((std::int64_t) i * image->height / maxHeight);
            std::memcpy (reduced->pixels.data() + (size_t) i * rowBytes, image->pixels.data() + source * rowBytes, rowBytes);
        }
        image = reduced;
    }
    if (image->height > 1024)
        return false;
    st.picture = image;
    out = std::move (st);
    if (offset != nullptr)
        *offset = 4;
    return true;
}

bool isValidState (const std::vector<std::uint8_t>& state)
{
    State s;
    return parseState (state, s);
}

std::optional<std::array<std::int32_t, 15>> stateParams (const std::vector<std::uint8_t>& state)
{
    State s;
    if (! parseState (state, s))
        return std::nullopt;
    return s.params;
}

std::optional<Image> stateImage (const std::vector<std::uint8_t>& s)
{
    if (! isValidState (s))
        return std::nullopt;
    const std::uint32_t version = u32 (s.data(), 0);
    const size_t header = headerSize (version);
    const auto pictureSize = (std::int32_t) u32 (s.data(), header - 4);
    Image image;
    if (! decodeBmp (s.data() + header, (size_t) pictureSize, image))
        return std::nullopt;
    return image;
}

std::vector<std::uint8_t> replaceBitmap (const std::vector<std::uint8_t>& s, const std::vector<std::uint8_t>& bmp)
{
    if (s.size() < 4)
        return {};
    const std::uint32_t version = u32 (s.data(), 0);
    if (version > 1 || s.size() < headerSize (version) || bmp.size() > 2147483647u)
        return {};
    Image image;
    if (! decodeBmp (bmp.data(), bmp.size(), image) || image.height < 3)
        return {};
    const size_t header = headerSize (version);
    std::vector<std::uint8_t> out (s.begin(), s.begin() + (std::ptrdiff_t) header);
    putI32 (out, header - 4, (std::int32_t) bmp.size());
    out.insert (out.end(), bmp.begin(), bmp.end());
    if (! isValidState (out))
        return {};
    return out;
}

int paramOffset (const std::vector<std::uint8_t>& state, int index)
{
    if (index < 0 || index > 14 || ! isValidState (state))
        return -1;
    return 4 + 4 * index;
}

const std::vector<ParamSpec>& paramSpecs()
{
    static const std::vector<ParamSpec> specs {
        { 0, "Frequency", 24.0f, 9600.0f, true }, { 1, "Length", 0.0f, 4096.0f, true }, { 2, "Scale", 0.0f, 2.0f, true },
        { 3, "Use blue", 0.0f, 1.0f, true },      { 4, "Grainy", 0.0f, 1.0f, true },    { 5, "Loop", 0.0f, 1.0f, true },
        { 6, "Widen", 0.0f, 1.0f, true },         { 14, "Max height", 3.0f, 999.0f, true },
    };
    return specs;
}

ParamAccess paramAccess()
{
    ParamAccess access;
    access.specs = &paramSpecs();
    access.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const auto params = stateParams (channel.pluginState);
        if (! params || spec.index < 0 || spec.index > 14)
            return std::nullopt;
        return std::clamp ((float) (*params)[(size_t) spec.index], spec.minimum, spec.maximum);
    };
    access.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
        if (! std::isfinite (value))
            return false;
        const int offset = paramOffset (channel.pluginState, spec.index);
        if (offset < 0)
            return false;
        putI32 (channel.pluginState, (size_t) offset, (std::int32_t) std::lround (std::clamp (value, spec.minimum, spec.maximum)));
        return true;
    };
    return access;
}
} // namespace kelv::zevadez

namespace kelv::natives
{
NativeParams zevaDezParams()
{
    static const std::vector<ParamSpec> specs = [] {
        std::vector<ParamSpec> list;
        for (const auto& s : zevadez::paramSpecs())
            list.push_back ({ s.index, s.name, s.minimum, s.maximum, s.integer });
        return list;
    }();
    static const auto engine = zevadez::paramAccess();
    const auto own = [] (const ParamSpec& spec) -> const zevadez::ParamSpec* {
        for (const auto& s : *engine.specs)
            if (s.index == spec.number)
                return &s;
        return nullptr;
    };
    NativeParams entry;
    entry.specs = &specs;
    entry.read = [own] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const auto* s = own (spec);
        return s != nullptr ? engine.read (channel, *s) : std::nullopt;
    };
    entry.write = [own] (ChannelDef& channel, const ParamSpec& spec, float value) {
        const auto* s = own (spec);
        return s != nullptr && engine.write (channel, *s, value);
    };
    return entry;
}
} // namespace kelv::natives
