#pragma once

#include "fx/convolver/ConvolverEngine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Convolver's slot state: the saved DO Rodive Rurodi Convolver state wrapped with its impulse
// file in a "KVCV" chunk, the reader of that state, the impulse decoder (WAV and WavPack) and the
// preparation of a decoded impulse for a sample rate. All readers are bounds-checked and answer
// with an empty result for short or foreign bytes. Nothing here runs on the audio thread.
namespace kelv::convolver
{
struct EnvelopePoint
{
    double x = 0.0;
    double value = 0.5;
    std::int32_t extra = 0;
    std::uint8_t flag = 0;
};

struct DrConvolverState
{
    std::int32_t version = 15;
    std::int32_t dry = 1000, wet = 1000, inputSeparation = 0, wetSeparation = 0;
    bool external = false;
    std::string fileName;
    std::vector<std::uint8_t> embedded;
    std::array<std::vector<EnvelopePoint>, 5> envelopes;
    std::array<std::uint8_t, 4> flags {}; // flags[3] is Normalize
    std::int32_t extraValue = 0;
    std::int32_t firstValue = 0;
    std::int32_t predelay = 0;        // 0..1000
    std::int32_t selfConvolution = 0; // 0..1000
    std::int32_t stretch = 0;         // -1000..1000
    std::int32_t eqAmount = 1000;     // 0..1000
    std::uint64_t flagsOffset = 0;
    std::uint64_t valuesOffset = 0;
    std::int32_t valueCount = 0;
};

struct Impulse
{
    std::vector<float> left, right;
    double sampleRate = 44100.0;
};

std::optional<DrConvolverState> parseDrState (const std::vector<std::uint8_t>& state);

std::vector<std::uint8_t> makeStateChunk (const std::vector<std::uint8_t>& drState, const std::vector<std::uint8_t>& fileBytes);

/** False (outputs untouched) for a short or foreign chunk or lengths that run past its end. */
bool splitStateChunk (const std::vector<std::uint8_t>& chunk, std::vector<std::uint8_t>& drState, std::vector<std::uint8_t>& fileBytes);

/** WAV (integer PCM up to 32 bits, float 32/64, extensible) or WavPack bytes. */
std::optional<Impulse> decodeImpulse (const std::vector<std::uint8_t>& fileBytes);

/** Only states whose envelopes have no shape can be prepared. */
bool isPreparable (const DrConvolverState& state) noexcept;

/** Normalize, level, self-convolution, stretch, EQ level, trim and predelay, for a sample rate. */
std::optional<PreparedImpulse> prepareImpulse (const DrConvolverState& state, const Impulse& impulse, int sampleRate);
} // namespace kelv::convolver
