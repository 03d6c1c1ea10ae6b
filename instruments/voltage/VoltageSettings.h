#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::voltage
{
enum class Source : std::uint8_t
{
    pitch = 0, gate, trigger, velocity, volume, pan, modX, modY, clock, none
};

enum class Range : std::int32_t
{
    bipolar10 = 0, bipolar5 = 1, unipolar10 = 2
};

/** The configuration of a Voltage controller channel, kept as its plugin state. */
struct Settings
{
    std::array<std::int32_t, 8> offset { 32768, 32768, 32768, 32768, 32768, 32768, 32768, 32768 };
    std::array<std::int32_t, 8> scale { 65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536 };
    std::array<std::uint8_t, 8> source { 0, 1, 3, 5, 6, 7, 9, 9 };
    bool enabled = false;
    std::int32_t range = 0;
    std::int32_t pitchStandard = 0; // 0 "1 V/oct", 1 "1.2 V/oct"
    std::array<bool, 8> unipolar {};
    std::array<std::int32_t, 3> insert {}; // Out 2..4: 0 off, else the mixer insert
    std::int32_t clockPpq = 24;
    std::int32_t pulseLength = 15;
    double pitchScale = 1.0;
    double reserved = 0.0;

    bool operator== (const Settings&) const = default;
};

std::optional<Settings> decodeSettings (const std::vector<std::uint8_t>& blob);
std::vector<std::uint8_t> encodeSettings (const Settings& s);

const char* outputName (int index) noexcept;
const char* sourceName (int source) noexcept;
float offsetValue (const Settings& s, int output) noexcept;
float scaleValue (const Settings& s, int output) noexcept;
/** The sample value for a signal value under an interface range (1.0 stands for 10 V). */
float interfaceValue (Range range, float v) noexcept;
float pitchValue (const Settings& s, double key) noexcept;
float parameterValue (const Settings& s, int index) noexcept;
void setParameterValue (Settings& s, int index, float value) noexcept;
std::string parameterName (int index);
} // namespace kelv::voltage
