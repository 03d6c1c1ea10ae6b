#pragma once

#include "presets/natives/NativeParams.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct ChannelDef;

namespace zevadez
{
/** A decoded picture: rows from the top, pixels left to right, three bytes blue, green, red. */
struct Image
{
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* pixel (int row, int column) const noexcept { return pixels.data() + ((size_t) row * (size_t) width + (size_t) column) * 3; }
};

/** A parsed ZevaDez state: 15 parameters, the channel envelope block and the picture. */
struct State
{
    std::array<std::int32_t, 15> params {};
    std::vector<std::uint8_t> block; // 364 bytes
    std::shared_ptr<const Image> picture;
};

struct ParamSpec
{
    int index;
    std::string name;
    float minimum, maximum;
    bool integer;
};

/** Reads an uncompressed 24- or 32-bit BMP; false for anything else. */
bool decodeBmp (const std::uint8_t* bytes, size_t size, Image& out);

/** The default envelope block of version-0 states. */
std::vector<std::uint8_t> defaultBlock();

bool parseState (const std::vector<std::uint8_t>& state, State& out, std::uint32_t* paramOffset = nullptr);
bool isValidState (const std::vector<std::uint8_t>& state);
std::optional<std::array<std::int32_t, 15>> stateParams (const std::vector<std::uint8_t>& state);
/** The stored picture as decoded, without the height reduction. */
std::optional<Image> stateImage (const std::vector<std::uint8_t>& state);
/** The state with its picture replaced by a new BMP file; empty when that cannot be done. */
std::vector<std::uint8_t> replaceBitmap (const std::vector<std::uint8_t>& state, const std::vector<std::uint8_t>& bmp);
/** Byte offset of parameter `index` in a valid state, else -1. */
int paramOffset (const std::vector<std::uint8_t>& state, int index);

const std::vector<ParamSpec>& paramSpecs();

struct ParamAccess
{
    const std::vector<ParamSpec>* specs;
    std::function<std::optional<float> (const ChannelDef&, const ParamSpec&)> read;
    std::function<bool (ChannelDef&, const ParamSpec&, float)> write;
};
ParamAccess paramAccess();

extern const char* const replaceBitmapError;
} // namespace zevadez

namespace natives
{
    /** The ZevaDez parameters for the parameter registry. */
    NativeParams zevaDezParams();
} // namespace natives
} // namespace kelv
