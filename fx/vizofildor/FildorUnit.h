#pragma once

#include "fx/vizofildor/FildorModulation.h"

#include <array>
#include <cstdint>
#include <vector>

// One Vizo Fildor unit at the engine's (possibly oversampled) rate: a filter of twelve types with
// up to three stages, a table wave shaper with dry/wet mix and a panning output stage, all with
// block-wise linear glides. Designs run once per control block; runUnit allocates nothing.
namespace kelv::fildor
{
/** A value that moves linearly from start by step per frame through one control block. */
struct Glide
{
    float current = 0.0f, start = 0.0f, step = 0.0f;

    void retarget (float target, int frames, float limit) noexcept;
    float at (int frame) const noexcept { return start + step * (float) frame; }
    bool flat() const noexcept { return step == 0.0f; }
};

struct FilterStage
{
    std::int32_t kind = 0;
    float k = 0.5f, damping = 1.0f;
    double state[2][4] {};
    float ladder[2][5] {};
    float outGain = 1.0f;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, g = 0.0, driveScale = 0.0;
    Glide kGlide, dampingGlide;
};

/** Feeds the envelope follower from a unit's signal (the engine's follower). */
struct FollowerTap
{
    virtual void feed (const float* frames, int count) noexcept = 0;

protected:
    ~FollowerTap() = default;
};

struct UnitRuntime
{
    std::int32_t index = 0, filterType = 0, stagesSetting = 0, lastStage = -1;
    bool spread = false, variant = false;
    float stageExponent = 1.0f, bandwidthScale = 0.0f, rateScale = 1.0f;
    float cutoffBase = 0.0f, resonanceBase = 0.0f, lowLevel = 0.0f, bandLevel = 0.0f, highLevel = 0.0f, drive = 0.0f, shaperMix = 0.0f;
    float inputLevel = 0.0f, chainLevel = 0.0f, pan = 0.0f, volume = 0.0f;
    std::array<Modulator, 8> modulators;
    std::array<FilterStage, 3> stage;
    float cutoff = 0.0f, resonance = 0.0f, extra = 0.0f;
    std::array<Glide, 3> levelGlides; // low, band, high
    Glide mixGlide;
    std::array<Glide, 4> matrixGlides;
    std::array<float, 4> matrixTargets {};
    std::vector<std::int16_t> shaperTable;
    std::int32_t shaperLast = 0;
    bool shaperBipolar = false, followerTap = false;
    std::int32_t param3 = 64; // the shelf, peak and ladder designs read it per block
};

void configureUnitFilter (UnitRuntime& unit, const Unit& source, float rateScale, bool resetGlides) noexcept;
void applyUnitParams (UnitRuntime& unit, const Unit& source, float masterVolume, float masterLfo, int soloUnit) noexcept;
void buildShaper (UnitRuntime& unit, const Unit& source);
void designFilter (UnitRuntime& unit) noexcept;

/** Filters and shapes the interleaved signal in place, feeds the tap, and adds the panned result
    into output. The frames are part of a control block of blockLength frames starting at frame
    offset of that block: designs and glide targets are set when offset is 0 and glides run over the
    whole control block, so that how a host splits its blocks never changes the sound. */
void runUnit (UnitRuntime& unit, float* signal, int frames, float* output, bool interpolateShaper, float stepLimit, FollowerTap* tap,
              int offset, int blockLength) noexcept;
} // namespace kelv::fildor
