#pragma once

#include "fx/mbdelay/MbDelayFilters.h"
#include "fx/mbdelay/MbDelayState.h"

#include <array>
#include <vector>

namespace kelv::mbdelay
{
/** Splits the input into 16 bands, delays each with feedback, weights it by volume and pan, and mixes the
    high-passed, saturated sum with the latency-aligned dry input. Render thread; prepare allocates, processing
    does not. */
class Engine
{
public:
    Engine();

    void prepare (double sampleRate);
    /** Writes engine value i of the value index space (indexes above 395 are ignored). */
    void setParameter (int index, float value) noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int numSamples) noexcept;
    int latencySamples() const noexcept { return latency; }

private:
    struct Pair
    {
        BandPair filters;
        float feedback[4] {};
        float glideCoef = 0.001f;
        float delayNow[2] {}, delayTarget[2] {};
        int taps[2][2] {};       // [set][band]
        std::vector<float> line; // four lanes a frame
        int size = 1, writePos = 0, mask = 0;
        int mode = 0;
        float gainNow[4] { 1, 1, 1, 1 }, gainTarget[4] { 1, 1, 1, 1 }, gainCoef[4] {};
    };

    void updateBands() noexcept;

    std::array<float, valueCount> params {};
    double sampleRate = 44100.0;
    std::array<Pair, 8> pairs;
    bool dirty = true;
    float mixNow = 1.0f, highPassNow = 0.0f, paramCoef = 1.0f, piOverRate = 0.0f;
    float x1L = 0, y1L = 0, x1R = 0, y1R = 0;
    float highPassDesigned = -1.0f, highPassG = 1.0f, highPassA = 1.0f;
    int saturation = 0;
    float envL = 0, envR = 0, attack = 1, release = 1;
    bool keepPitch = false, crossfading = false, pending = false;
    float fade = 1.0f, fadeStep = 0.0f, fadeRate = 0.0f;
    int nextSet = 0;
    std::vector<float> dryL, dryR;
    int dryWrite = 0, latency = 0;
};
} // namespace kelv::mbdelay
