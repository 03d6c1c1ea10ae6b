#pragma once

#include "fx/blocks/ZavovarPreset.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// The multiband compressor built from a Zavovar preset: low cut, a three-way IIR or linear-phase
// crossover, optional 2x oversampling of the bands, a dynamics processor per band and one on the
// sum. configureZavovar allocates; processZavovar and resetZavovar allocate nothing.
namespace kelv::hlfx
{
struct Biquad
{
    std::int32_t kind = 1; // 1 low-pass, 4 high-pass, 5 all-pass
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    std::array<double, 2> x1 {}, x2 {}, y1 {}, y2 {};

    void run (const float* in, float* out, int n, int channel) noexcept;
    void flush() noexcept;
};

struct SmootherStage
{
    double c0 = 0.0, c1 = 0.0, state = 0.0;
};

struct ZavovarEngine
{
    static constexpr int bufferSize = 4096;
    static constexpr int chunk = 512;

    struct Fir
    {
        std::vector<float> kernel, reversed;
        std::array<std::vector<float>, 2> history;
    };

    struct BandState
    {
        std::int32_t mode = 3;
        std::int32_t lookahead = 0;
        float sign = 1.0f;
        bool rms = false;
        std::int32_t window = 1;
        std::vector<float> peakRing;
        std::vector<std::int32_t> queue;
        std::int32_t writePosition = 0, queueHead = 0, queueCount = 0;
        std::vector<float> rmsRing;
        std::int32_t rmsIndex = 0;
        float rmsSum = 0.0f, rmsScale = 0.0f;
        std::vector<SmootherStage> gainStages, releaseStages;
        std::array<std::vector<float>, 2> delayRings;
        std::int32_t delayLength = 0, delayPosition = 0;
    };

    struct Halfband
    {
        std::array<std::array<double, 3>, 2> aX {}, aY {}, bX {}, bY {};
    };

    std::shared_ptr<const ZavovarPreset> preset;
    double sampleRate = 44100.0;
    std::int32_t oversampling = 1, topology = 0, midHighpassStages = 0, tailSamples = 0, silenceCountdown = -1073741823, latency = 0,
                 firHalfLength = 0;
    bool firCrossover = false;
    std::array<Fir, 3> fir;
    float mix = 1.0f;
    bool mixActive = false;
    std::array<BandState, 4> bands;
    std::vector<Biquad> lowChain, midChain, highChain, lowCutChain;
    Halfband upsampler, downsampler;
    std::array<std::array<float, bufferSize>, 9> work {};
};

void configureZavovar (std::unique_ptr<ZavovarEngine>& engine, std::shared_ptr<ZavovarPreset> preset, double sampleRate, int amount);
void processZavovar (std::unique_ptr<ZavovarEngine>& engine, float* left, float* right, int frames) noexcept;
void resetZavovar (std::unique_ptr<ZavovarEngine>& engine) noexcept;
int zavovarLatency (const std::unique_ptr<ZavovarEngine>& engine) noexcept;

/** An RBJ section (kind 1 low-pass, 4 high-pass with damping k; 5 all-pass) at f for the rate fs. */
Biquad designSection (int kind, double f, double fs, double k) noexcept;
/** The engine's 2x polyphase IIR resampler, one channel of a state: n frames to 2n and back. */
void resampleUp (ZavovarEngine::Halfband& state, int channel, const float* in, float* out, int n) noexcept;
void resampleDown (ZavovarEngine::Halfband& state, int channel, const float* in, float* out, int n) noexcept;

/** The dynamics processor of band b (0..3) on n frames at the band's rate, in place. */
void processZavovarBand (ZavovarEngine& engine, int b, float* left, float* right, int n) noexcept;
} // namespace kelv::hlfx
