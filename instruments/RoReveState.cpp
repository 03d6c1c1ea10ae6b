#include "instruments/RoReveState.h"
#include "app/platform/Utf8Text.h"

#include <algorithm>
#include <cmath>

namespace kelv::drkeys
{
const std::array<ParamRow, 15> paramTable { {
    { "Decay", -1000, 1000 }, { "Release", -1000, 1000 }, { "Hardness", -1000, 1000 }, { "Vel > Hard", -1000, 1000 },
    { "Muffle", 0, 1000 }, { "Vel > Muffle", 0, 2000 }, { "Vel sens", -1000, 1000 }, { "Stereo", 0, 2000 },
    { "Tune", -1000, 1000 }, { "Detune", 0, 500 }, { "Stretch", -500, 500 }, { "Treble", -1000, 1000 },
    { "Pan/Trem", -1000, 1000 }, { "LFO rate", 0, 65536 }, { "Overdrive", 0, 1000 },
} };

namespace
{
std::uint32_t u32 (const std::vector<std::uint8_t>& b, size_t off) noexcept
{
    return (std::uint32_t) b[off] | ((std::uint32_t) b[off + 1] << 8) | ((std::uint32_t) b[off + 2] << 16) | ((std::uint32_t) b[off + 3] << 24);
}
} // namespace

std::optional<State> parseState (const std::vector<std::uint8_t>& bytes)
{
    if (bytes.size() <= 4 || u32 (bytes, 0) >= 2u)
        return std::nullopt;
    const size_t n = bytes[4];
    if (bytes.size() < n + 65)
        return std::nullopt;
    State s;
    size_t length = 0;
    while (length < n && bytes[5 + length] != 0)
        ++length;
    s.name = validUtf8 (bytes.data() + 5, length, 255); // from a DR state: JUCE gets valid text
    for (size_t i = 0; i < 15; ++i)
        s.params[i] = (std::int32_t) u32 (bytes, 5 + n + i * 4);
    return s;
}

std::vector<std::uint8_t> writeState (const State& state)
{
    const size_t n = std::min<size_t> (state.name.size(), 255);
    std::vector<std::uint8_t> out;
    out.reserve (5 + n + 60);
    for (std::uint8_t b : { (std::uint8_t) 1, (std::uint8_t) 0, (std::uint8_t) 0, (std::uint8_t) 0, (std::uint8_t) n })
        out.push_back (b);
    for (size_t i = 0; i < n; ++i)
        out.push_back ((std::uint8_t) state.name[i]);
    for (auto p : state.params)
        for (int b = 0; b < 4; ++b)
            out.push_back ((std::uint8_t) ((std::uint32_t) p >> (8 * b)));
    return out;
}

float normalizedParam (int index, std::int32_t raw) noexcept
{
    const auto& row = paramTable[(size_t) std::clamp (index, 0, 14)];
    return (float) (raw - row.minimum) / (float) (row.maximum - row.minimum);
}

Derived deriveValues (const std::array<float, 15>& n, double sampleRate) noexcept
{
    Derived d;
    const float hardness = n[2], velHard = n[3], muffle = n[4], velMuffle = n[5], velSens = n[6], stereo = n[7];
    const float tune = n[8], detune = n[9], stretch = n[10], treble = n[11], panTrem = n[12], lfoRate = n[13], overdrive = n[14];
    (void) muffle;
    d.hardnessShift = (std::int32_t) std::nearbyint ((double) hardness * 12.0 - 6.0);
    d.velHardness = velHard * 0.12f;
    d.velMuffle = 5.0f * velMuffle * velMuffle;
    d.trebleGain = 4.0f * treble * treble - 1.0f;
    d.trebleCoeff = treble <= 0.5f ? 0.10718750f : 0.27200443f;
    d.tremDepthL = 2.0f * panTrem - 1.0f;
    d.tremDepthR = std::abs (2.0f * panTrem - 1.0f);
    d.lfoStep = (float) (std::exp (lfoRate * 9.22f - 4.61f) * (1.0 / sampleRate) * 6.283);
    d.velSensExponent = velSens < 0.25f ? 5.0f * velSens + 0.25f : 1.0f + 2.0f * velSens;
    d.tuneSemitones = 2.0f * tune - 1.0f;
    d.detuneAmount = 0.077 * (double) detune * (double) detune;
    d.stretchAmount = (stretch - 0.5f) * 0.000434f;
    d.drive = overdrive * 1.8f;
    d.stereoWidth = stereo * stereo;
    d.stereoGain = 1.0f - 0.53f * stereo * stereo;
    d.stereoKeySpread = std::min (stereo * 0.04f, 0.03f);
    return d;
}
} // namespace kelv::drkeys
