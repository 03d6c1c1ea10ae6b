#pragma once

#include "fx/Effect.h"
#include "fx/blocks/VocoderBank.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** Channel vocoder (kind 21): the spectral envelope of a modulator imposed on a carrier, from the
    insert's own two channels or from the slot's two side-chain inputs. Render-thread class. */
class Vocoder : public Effect
{
public:
    explicit Vocoder (const std::vector<std::uint8_t>& state);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setSidechain (const float* left, const float* right) noexcept override;
    void setCarrier (const float* left, const float* right) noexcept override;

    const VocoderBandState& configuration() const noexcept { return engine.state(); }

private:
    VocoderBank engine;
    VocoderBandState storedBands;
    float lastParams[16];
    const float* firstL = nullptr;
    const float* firstR = nullptr;
    const float* secondL = nullptr;
    const float* secondR = nullptr;
    bool firstSet = false, secondSet = false;
    float modulator[VocoderBank::pieceSize] {};
    float carrier[VocoderBank::pieceSize] {};
};
} // namespace kelv
