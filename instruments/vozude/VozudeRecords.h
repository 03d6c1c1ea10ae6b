#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The envelope and modulation records inside a Vozude plugin state: a bounds-checked reader and
// the writer the state upgrade uses to add records. All values are little-endian.
namespace kelv::vozude
{
/** A double narrowed to float the way the hardware does it, defined for every input: values
    beyond the float range become infinities instead of undefined behaviour. */
inline float toFloat (double x) noexcept
{
    constexpr double top = 3.4028234663852886e38;
    return x > top ? std::numeric_limits<float>::infinity() : (x < -top ? -std::numeric_limits<float>::infinity() : (float) x);
}

struct DrEnvelopePoint
{
    double time = 0.0, value = 0.0, tension = 0.0;
    std::uint32_t type = 0, extra = 0;
};

struct DrEnvelope
{
    std::int32_t kind = 0, format = 0;
    std::vector<DrEnvelopePoint> points;
    std::int32_t flags = 0, enabled = 0, section3Point = -1, loopStart = -1, loopEnd = -1;
};

/** One modulation target: its envelope, its LFO shape and nine input curves. */
struct DrModulation
{
    std::array<std::int32_t, 3> header {};
    float amountA = 0.0f, amountB = 0.0f; // the second and third header words read as floats
    DrEnvelope envelope;
    std::array<std::int32_t, 4> envelopeScales {}; // x 128: before and after the section-3 point, level offset, release
    DrEnvelope lfo;
    std::array<std::int32_t, 5> lfoSettings {};
    std::array<DrEnvelope, 9> inputs;
};

/** A view on bytes: every read checks that the value fits; a read that does not clears `ok`
    and yields 0, and so does every read after it. */
class DrStateReader
{
public:
    DrStateReader (const std::uint8_t* data, std::size_t size) noexcept : data (data), size (size) {}

    bool ok = true;
    std::size_t position = 0;

    std::int32_t readI32() noexcept;
    std::uint32_t readU32() noexcept { return (std::uint32_t) readI32(); }
    float readF32() noexcept;
    double readF64() noexcept;
    std::uint8_t readU8() noexcept;
    bool skip (std::size_t bytes) noexcept;
    bool fits (std::size_t bytes) const noexcept { return ok && bytes <= size - position; }

    bool readEnvelope (DrEnvelope& envelope);
    bool readModulation (DrModulation& modulation);

private:
    const std::uint8_t* data;
    std::size_t size;
};

class DrStateWriter
{
public:
    explicit DrStateWriter (std::vector<std::uint8_t>& out) noexcept : out (out) {}

    void writeI32 (std::int32_t v);
    void writeF32 (float v);
    void writeF64 (double v);
    /** A format-3 record: (time, value) pairs with tension, type and extra 0, then the five
        trailing integers (flags, enabled, section-3 point, loop start, loop end). */
    void writeEnvelope (int kind, const std::vector<std::array<double, 2>>& points, const std::array<std::int32_t, 5>& trailing);

private:
    std::vector<std::uint8_t>& out;
};
} // namespace kelv::vozude
