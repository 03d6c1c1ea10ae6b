#pragma once

#include "fx/Effect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Rurodi Chorus: three LFOs, each reading its own modulated tap from one delay line per
// channel (the right channel at a phase offset), fed by the low or the high band of a one-pole
// crossover. The engine works in the plugin's integer parameter units.
namespace kelv::rurodichorusfx
{
constexpr int paramCount = 12;
using RawValues = std::array<std::int32_t, paramCount>;

/** The plugin-integer engine; plain fixed-size data, so it never allocates. */
class Engine
{
public:
    Engine();
    void applyRawParams (const RawValues& values) noexcept;
    void setSampleRate (int rate) noexcept { sampleRate = rate < 2 ? 1 : rate; }
    void setParam (int index, std::int32_t raw) noexcept;
    std::int32_t rawParam (int index) const noexcept { return index >= 0 && index < paramCount ? raw[index] : 0; }
    void reset (std::uint32_t phase1, std::uint32_t phase2, std::uint32_t phase3) noexcept;
    /** Interleaved stereo frames; in place allowed. */
    void process (const float* in, float* out, int frames) noexcept;

private:
    const std::array<std::array<std::int32_t, 4096>, 4>* tables;
    std::int32_t raw[paramCount] {};
    float norm[paramCount] {};
    int sampleRate = 44100;
    std::uint32_t phase[3] {}, increment[3] {};
    int wave[3] {};
    std::int32_t stereoOffset = 0, delayFixed = 0, depth = 0;
    bool crossLow = false, wetOnly = false;
    float a = 0.0f, b = 0.0f;
    float prevOut[2] {}, prevIn[2] {};
    float lines[2][4096] {};
    int writeIndex = 0;
};

/** The DR values of a DR Rurodi Chorus state: at least 52 bytes, version below 2. */
std::optional<RawValues> parseState (const std::vector<std::uint8_t>& bytes);
std::array<float, paramCount> paramsFromState (const RawValues& values) noexcept;
RawValues stateFromParams (const float* params) noexcept;
std::string paramName (int index);
std::string formatParam (int index, float value);
std::unique_ptr<Effect> createRurodiChorusEffect();
} // namespace kelv::rurodichorusfx
