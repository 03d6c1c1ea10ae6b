#pragma once

#include <cstdint>
#include <vector>

// Timecode media on the insert's input: the code of each medium (a shift-register sequence), the
// sorted position tables built once per process, and the decoder that turns the stereo control
// signal into a speed and an absolute position.
namespace kelv::scratcher
{
struct TimecodeFormat
{
    std::uint32_t bits, seed, taps, length;
    std::int32_t resolution;
    double offset;
    std::uint8_t flags; // 0x10 reversed direction, 0x20 bits read on the negative half, 0x40 primary on the left
};

const TimecodeFormat* timecodeFormat (int type) noexcept;
bool isTimecodeDecoded (int type) noexcept;
std::uint32_t lfsrNext (std::uint32_t code, const TimecodeFormat& format) noexcept;

/** Builds the position table of a decoded type once; waits for it when asked (a build running
    elsewhere included), else builds it in the background. */
void ensureTimecodeTable (int type, bool wait);
/** The table of a type when it exists (sorted (code << 32) | index entries), else null. */
const std::vector<std::uint64_t>* timecodeTable (int type) noexcept;

class TimecodeDecoder
{
public:
    void init (int type, double rate) noexcept;
    void submit (float left, float right) noexcept;
    void pushBit (bool bit) noexcept;

    const TimecodeFormat* format = nullptr;
    int type = -1;
    double sampleRate = 44100.0, dt = 1.0 / 44100.0;
    float zeroAlpha = 0.02f;
    struct ZeroCrossing
    {
        bool positive = false, swapped = false;
        float zero = 0.0f;
    };
    ZeroCrossing primary, secondary;
    bool forwards = true;
    std::uint32_t bitstream = 0;
    std::int32_t valid = 0;
    float refLevel = 1.0f;
    double pitchX = 0.0, pitchV = 0.0;
    double position = 0.0;
};
} // namespace kelv::scratcher
