#pragma once

// The guitar multi-effect's pedals and the filter sections they share with its engine. Every
// per-sample step is allocation-free; buffers are sized in prepare.

#include <memory>

namespace kelv::zarcore
{
/** One pedal of a box: five knobs 0..1, processed block by block in place. */
class PedalFx
{
public:
    virtual ~PedalFx() = default;
    virtual void prepare (double sampleRate) = 0;
    virtual void reset() noexcept = 0;
    virtual void setKnob (int index, float value) noexcept = 0;
    virtual void process (float* left, float* right, int count) noexcept = 0;

    bool resetPending = true;
};

/** Kinds 1..11 (11 and above a tube drive); none for 0 or below. */
std::unique_ptr<PedalFx> createPedal (int kind);
/** The chorus (2), flanger (3), phaser (4), delay (6) and modulator (10); none for other kinds. */
std::unique_ptr<PedalFx> createModulationPedal (int kind);
std::unique_ptr<PedalFx> createReverbPedal();

/** Shelf or peak section with its design inputs; the boost is twice the gain value in dB. */
struct ShelfPeak
{
    enum Type
    {
        lowShelf = 0,
        peaking = 1,
        highShelf = 2
    };
    float rate = 44100.0f, gainDb = 0.0f, frequency = 1000.0f, bandwidth = 1.0f;
    bool dirty = true;
    int type = peaking;
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void set (int newType, float hz, float octaves, float db) noexcept;
    void setGain (float db) noexcept;
    void update (float sampleRate) noexcept;
    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    float step (float x) noexcept;
};

/** Two-pole high-pass and low-pass of a frequency and Q. */
struct TwoPoleFilter
{
    bool highPass = true;
    float b0 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    void design (bool isHighPass, float frequency, float q, float rate) noexcept;
    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
    float step (float x) noexcept;
};

/** The soft clipper of the drive pedals. */
float shape (float k, float x) noexcept;
inline float flushTiny (float x) noexcept { return x > -1e-9f && x < 1e-9f ? 0.0f : x; }
} // namespace kelv::zarcore
