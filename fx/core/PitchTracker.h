#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kelv
{
/** Signal core of the pitch-correction effect: per channel pitch detection (band-limiting filter
    chain and an average-magnitude-difference search), correction smoothing, and up to four
    pitch-shifted voices rendered by a low-latency splice shifter (9 samples) or by a pitch-
    synchronous overlap-add shifter with formant control (257 samples). Storage is sized at
    construction for 192 kHz; nothing allocates afterwards. Render-thread class. */
class PitchTracker
{
public:
    static constexpr int maxWindow = (192000 / 25) & ~3; // 7680
    static constexpr int maxRing = 19200;
    static constexpr int voices = 4;

    PitchTracker();

    struct Channel
    {
        std::vector<float> history, sums;
        float hp = 0.0f;
        double cascade[16] {};
        float frequency = 0.0f, period = 0.0f, pitchClass = -1.0f;
        int octave = -1;
        float targetCorrection = 0.0f, currentCorrection = 0.0f;

        std::vector<float> delay;
        float readPos[voices] {}, oldPos[voices] {};
        int fade[voices] {};
        float spliceQ[voices] {}, spliceRatio[voices] {};
        float spliceGain[voices] {};

        std::vector<float> raw, filtered, output;
        int countdown[voices] {};
        float psolaQ[voices] {}, psolaRatio[voices] {};
        float psolaGain[voices] {};

        float gain[voices] {};
        float shift[voices] {};
    };

    Channel channels[2];
    std::vector<float> grain;
    std::array<float, 256> hann {};
    double sampleRate = 44100.0;
    double minFrequency = 110.0;
    int window = 0;
    int delayLength = 0;
    int psolaRing = 0;
    int ringIndex = 0, counter = 0;
    int delayWrite = 0, psolaWrite = 0;
    bool psolaMode = false;
    float smoothing = 1.0f;
    float fine = 0.0f;
    float formantRatio = 1.0f;
    bool addDry = false;
    int pitchRef = 0;

    void resetShifters() noexcept;
    void rebuild (int newWindow) noexcept;

    /** One sample of both channels in place; returns true when an analysis window completed
        (the caller then makes its note decision). */
    bool step (float& left, float& right) noexcept;

private:
    void smoothCorrections() noexcept;
    void analyse (Channel& c) noexcept;
    float splice (Channel& c, int voice) noexcept;
    float psola (Channel& c, float x) noexcept;
    float readDelay (const Channel& c, float position) const noexcept;
    void detect (Channel& c, float x) noexcept;
};
} // namespace kelv
