#pragma once

#include "fx/vizofildor/FildorState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Vizo Fildor's modulation: playable copies of the state's curves, their players, the LFO
// waveform and the modulator that combines envelope, LFO, macros and follower into one value per
// target and control block. Curves and tables are built when a state is loaded or a pattern
// changes; stepping allocates nothing.
namespace kelv::fildor
{
struct BuiltPoint
{
    float length = 0.0f, value = 0.0f, tension = 0.0f;
    std::uint8_t shape = 0;
    std::int32_t sign = 0; // 2 makes the segment a straight line
    float curveAmount = 0.0f, curveInverse = 0.0f, curveLog = 0.0f;
    float a = 0.0f, b = 0.0f, c = 0.0f;
};

struct BuiltCurve
{
    std::vector<BuiltPoint> points;
    double offset = 0.0, timeScale = 1.0;
    std::uint32_t flags = 0;
    std::int32_t enabled = 0, loopStart = -1, loopEnd = -1, loopEndEffective = -1;
    bool zeroLoop = false;
};

struct CurvePlayer
{
    std::int32_t segment = 0;
    bool finished = true;
    double phase = 0.0, rate = 0.0;
    float startValue = 0.0f, delta = 0.0f, value = 0.0f;
    bool holdAtLoop = false;

    void start (const BuiltCurve& curve, double blocks) noexcept;
    void advance (const BuiltCurve& curve, double blocks) noexcept;
};

struct LfoShape
{
    float tension = 0.0f, tensionInverse = 0.0f, tensionLog = 0.0f;
    bool oneSided = false;
    std::uint32_t riseStart = 0, fallEnd = 0, riseEnd = 0;
    float fallSlope = 0.0f, riseSlope = 0.0f;
    std::uint32_t midRise = 0;

    float valueAt (std::uint32_t phase) const noexcept;
};

struct Modulator
{
    bool additive = false;
    float base = 0.0f, envDepth = 0.0f, lfoDepth = 1.0f;
    BuiltCurve envelope, lfoAmp;
    CurvePlayer envPlayer, lfoAmpPlayer;
    LfoShape lfo;
    bool envOn = false, lfoOn = false;
    double lfoStep = 0.0, lfoStepUsed = 0.0;
    std::uint32_t lfoPhase = 0, lfoStartPhase = 0;
    float lfoValue = 0.0f;
    std::vector<float> tableX, tableY, tableFollower;
    float output = 0.0f;

    bool isStatic() const noexcept { return ! envOn && ! lfoOn && tableX.empty() && tableY.empty() && tableFollower.empty(); }
};

BuiltCurve buildCurve (const Curve& curve, double offset, bool isStatic);
float segmentShape (const BuiltCurve& curve, int index, float x) noexcept;
void renderCurve (const BuiltCurve& curve, float* values, int count, double step) noexcept;
LfoShape makeLfoShape (std::int32_t tension, std::int32_t skew, std::int32_t pulse, bool oneSided) noexcept;

void setupModulator (Modulator& mod, const Articulator& articulator, int target, int pattern);
void rebuildEnvelope (Modulator& mod, const Articulator& articulator, int pattern);
void setLfoSettings (Modulator& mod, const Articulator& articulator) noexcept;
void updateTimeBase (Modulator& mod, const Articulator& articulator, double beatsPerBlock, double secondsPerBlock) noexcept;
void syncModulator (Modulator& mod, double blocks, bool full) noexcept;
void stepModulator (Modulator& mod, int xIndex, int yIndex, int followerIndex) noexcept;
} // namespace kelv::fildor
