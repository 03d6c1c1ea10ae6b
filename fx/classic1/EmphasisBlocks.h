#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Building blocks of the Emphasis limiter: one-pole smoothers, delay lines, peak holds, stage
// limiters, the true-peak detector and the levelling stage. Each works on one channel; process
// calls run on the audio thread and allocate nothing (rings are sized when first given a rate).
namespace kelv::emphasis
{
constexpr int ringBits = 18;
constexpr std::uint32_t ringMask = (1u << ringBits) - 1u;
constexpr float gainFloor = 1.19e-7f;

/** Whole samples of a time at a rate, truncated and not below 0; a small guard keeps times made
    from whole sample counts whole. */
std::uint64_t wholeSamples (double seconds, double rate) noexcept;

class OnePole
{
public:
    void setRate (float rate) noexcept;
    void setCutoff (float hz) noexcept;
    /** A coefficient given directly (the asymmetric smoothers). */
    void setCoefficient (double c) noexcept { coefficient = c; }
    float lowpass (float x) noexcept { return state = (float) ((state - x) * coefficient + x); }
    float dcBlock (float x) noexcept { return x - lowpass (x); }
    float value() const noexcept { return state; }

private:
    void update() noexcept;

    float rate = 44100.0f, cutoff = 20.0f, state = 0.0f;
    double coefficient = 0.0;
};

class FixedDelay
{
public:
    void allocate();
    void setRate (float rate) noexcept;
    void setTime (float seconds) noexcept { time = seconds; }
    void setDelay (std::uint64_t samples) noexcept { delay = samples; }
    std::uint64_t delaySamples() const noexcept { return delay; }
    void process (const float* in, float* out, int n) noexcept;
    void clear() noexcept;

private:
    float rate = 44100.0f, time = 0.0f;
    std::uint64_t delay = 0;
    std::uint32_t write = 0;
    std::vector<float> ring;
};

class FractionalDelay
{
public:
    void allocate();
    void setRate (float rate) noexcept;
    /** A whole delay in samples; the time follows from the rate. */
    void setDelaySamples (double samples) noexcept;
    float targetDelay() const noexcept { return target; }
    void process (const float* in, float* out, int n) noexcept;
    void clear() noexcept;

private:
    float rate = 44100.0f, time = 0.0f, target = 0.0f, current = 0.0f;
    double glide = 0.0;
    std::uint32_t write = 0;
    std::vector<float> ring;
};

class PeakHold8
{
public:
    void setWindow (float seconds) noexcept { window = seconds; }
    void setRate (float rate) noexcept;
    void process (const float* in, float* out, int n) noexcept;
    float holdLength() const noexcept { return length; }

private:
    float window = 0.0f, length = 0.0f;
    std::array<std::uint64_t, 8> counter {};
    std::array<float, 8> held {};
};

class Smoother8
{
public:
    void setTimes (float attack, float release) noexcept { attackTime = attack, releaseTime = release; }
    void setRate (float rate) noexcept;
    void process (const float* in, float* out, int n) noexcept;

private:
    std::array<float, 8> state {};
    float attack = 0.0f, release = 0.0f, attackTime = 0.0f, releaseTime = 0.0f;
};

class AttackReleaseFilter
{
public:
    void setTimes (float attack, float release) noexcept { attackTime = attack, releaseTime = release; }
    void setRate (float rate) noexcept;
    float process (float x) noexcept { return state = (float) ((state - x) * (state < x ? attack : release) + x); }

private:
    double attack = 0.0, release = 0.0;
    float state = 0.0f, attackTime = 0.0f, releaseTime = 0.0f;
};

/** A stage limiter: hold, smooth and invert the level; counts how much of a chunk was over. The
    mid/side variant smooths with a single attack/release pole. */
class StageLimiter
{
public:
    explicit StageLimiter (bool singlePole = false) : singlePole (singlePole) {}
    void setTimes (float attack, float hold, float release) noexcept;
    void setRate (float rate) noexcept;
    float rate() const noexcept { return stageRate; }
    /** Levels in, gains (0..1) out; the two may be the same buffer. */
    void process (const float* levels, float* gains, int n) noexcept;
    float overFraction() const noexcept { return over; }

private:
    bool singlePole;
    float stageRate = 44100.0f, attackTime = 0.0f, holdTime = 0.0f, releaseTime = 0.0f;
    float overHoldLength = 0.0f, overHeld = 0.0f, over = 0.0f;
    std::uint64_t overCounter = 0;
    PeakHold8 hold;
    Smoother8 smoother;
    AttackReleaseFilter onePole;
};

/** 4x interpolated peak level; the levels lag the signal by 48 samples. */
class TruePeakDetector
{
public:
    void buildKernel();
    /** scratch holds 4·n floats. */
    void process (const float* in, float* levels, float* scratch, int n) noexcept;

private:
    std::array<float, 385> kernel {};
    std::array<float, 392> ring {};
    int position = 0;
};

/** The program-dependent levelling gain computer. */
class LevellingStage
{
public:
    void setRate (float rate) noexcept;
    void setOrder (int order) noexcept;
    int order() const noexcept { return envelopeOrder; }
    void setAttackTime (float seconds) noexcept;
    void setInputGain (float db, float levelMultiplier) noexcept { inputDb = db, levelScale = levelMultiplier; }
    void setRecoveryMultiplier (float r) noexcept { recovery = r; }
    void setRecoveryScale (float scale) noexcept;
    void setReleaseMultipliers (float rise, float fall) noexcept { releaseRise = rise, releaseFall = fall; }
    void setInstant (bool on) noexcept { instant = on; }
    /** Levels become gains, in place. */
    void process (float* levels, int n) noexcept;

private:
    float rate = 44100.0f, invRate = 1.0f / 44100.0f;
    PeakHold8 hold;
    int envelopeOrder = 1;
    float omega = 0.0f, cascadeAttack = 0.0f;
    std::array<float, 8> stages {};
    double firstAttack = 0.0;
    float firstState = 0.0f;
    double levelCoefficient = 0.0;
    float levelState = 0.0f;
    float attackTime = 10.05f, inputDb = 0.0f, levelScale = 1.0f, recovery = 10.0f;
    bool instant = true;
    float releaseRise = 0.15f, releaseFall = 0.6f, recoveryScale = 1.0f;
    float lastGain = 0.0f, t1 = 0.0f, t2 = 0.0f;
};
} // namespace kelv::emphasis
