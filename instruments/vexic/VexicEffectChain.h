#pragma once

// The synth's output chain: distortion with a DC blocker, two effect units (delay, chorus,
// reverb, flanger, phaser or lo-fi) and an eight-band equaliser. Buffers are sized in prepare;
// everything after that runs on the audio thread without allocating.
#include "fx/dsp/VarispeedDelay.h"
#include "instruments/vexic/VexicPlateReverb.h"

#include <array>
#include <cstddef>

namespace kelv::vexic
{
struct VexicEqBand
{
    float rate = 44100.0f, gain = 0.0f, frequency = 1000.0f, bandwidth = 1.0f;
    bool dirty = true;
    int shape = 1; // 0 low shelf, 1 peaking, 2 high shelf
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void design (float sampleRate) noexcept;
    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    float process (float x) noexcept;
};

struct VexicLowPass
{
    float cutoff = -1.0f, q = -1.0f, rate = -1.0f;
    float b0 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void design (float fc, float quality, float sampleRate) noexcept;
    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    float process (float x) noexcept;
};

class VexicFxUnit
{
public:
    enum Type
    {
        none = -1,
        delay = 0,
        chorus = 1,
        reverb = 2,
        flanger = 3,
        phaser = 4,
        lofi = 5
    };

    void prepare (double sampleRate);
    void setParameter (int index, float value) noexcept { params[(std::size_t) index] = value < 0.0f ? 0.0f : value; }
    void setType (int newType) noexcept;
    void reset() noexcept;
    void update() noexcept;
    void process (float* left, float* right, int n, double tempo) noexcept;

    std::array<float, 29> params {};
    bool off = true, ready = false;
    double rate = 0.0;
    int type = none, pendingType = none;
    float ramp = 0.0f, wet = 0.0f;

private:
    std::array<dsp::VarispeedDelay, 6> lines;
    VexicPlateReverb plate;
    std::array<VexicLowPass, 2> lowPass;
    int holdCounter = 0;
    float heldLeft = 0, heldRight = 0;
    double phaserPhase = 0.0;
    std::array<std::array<float, 6>, 2> phaserStates {};
    std::array<float, 2> phaserOut {};
    float smoothedCentre = -1.0f, smoothedWet = -1.0f;
    std::array<double, 6> clockStarts {};
};

class VexicEffectChain
{
public:
    VexicEffectChain();

    void prepare (double sampleRate);
    /** Back to the start state without touching the buffers (audio thread). */
    void restart() noexcept;
    void setTempo (double bpm) noexcept { tempo = bpm; }
    void setParameter (int index, float value) noexcept;
    void process (float* left, float* right, int n) noexcept;
    bool isRinging() const noexcept { return ! idle || dcLeft != 0.0f || dcRight != 0.0f; }

    VexicFxUnit unitA, unitB;
    std::array<VexicEqBand, 8> eqLeft, eqRight;
    double sampleRate = 44100.0, tempo = 120.0;
    bool eqOff = true, idle = true;
    float drive = 0, driveTarget = 0, dcLeft = 0, dcRight = 0;
    int quietCount = 0, quietLimit = 92610;

private:
    void resetEqBands() noexcept;
};
} // namespace kelv::vexic
