#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::waverov
{
constexpr int tableSize = 4096;
constexpr int patchCount = 120;

enum class SegmentType : std::uint32_t
{
    linear = 1,
    smoothCosine = 2,
    bezier = 3,
    sine = 4,
    easeIn = 5,
    tension = 6,
    silence = 8,
};

/** One point of a curve with its handles and the shape of the segment that leaves it. */
struct CurvePoint
{
    CurvePoint() = default;
    CurvePoint (float xIn, float yIn) : x (xIn), y (yIn) {}

    float x = 0.0f, y = 0.0f;
    float inX = -0.042f, inY = 0.0f, outX = 0.042f, outY = 0.0f;
    float tension = 0.5f;
    std::uint32_t type = (std::uint32_t) SegmentType::linear;
    /** The point's stored record as last read; written back with the fields above in place. */
    std::array<std::uint8_t, 60> stored = makeStored();

    static std::array<std::uint8_t, 60> makeStored()
    {
        std::array<std::uint8_t, 60> s {};
        s[56] = 1;
        return s;
    }
    /** Equal fields and equal kept words (the stored bytes the fields do not overwrite). */
    bool operator== (const CurvePoint& other) const noexcept;
};

/** Sound on (1) or muted (0) from a position along the curve on. */
struct MuteSwitch
{
    std::uint8_t on = 1;
    float position = 0.0f;
    bool operator== (const MuteSwitch&) const = default;
};

/** One key's patch: how the sample is walked and shaped over the note's time. */
struct Patch
{
    Patch();

    float speedBeats = 4.0f, speedFactor = 1.0f, attack = 1.0f, release = 1.0f, start = 0.0f, end = 1.0f;
    std::int32_t speedMode = 0; // 0 tempo based, else absolute speed
    std::string name;
    std::vector<MuteSwitch> mutes;
    std::vector<CurvePoint> positionPoints, volumePoints;
    std::vector<float> positionTable, volumeTable;
    std::int32_t positionLength = 0, volumeLength = 0;

    /** Samples both point lists into their tables. */
    void rebuild();
    bool operator== (const Patch&) const = default;
};

/** The state of a channel: a patch for each of keys 0..119. */
struct State
{
    std::int32_t key = 60;
    std::string sample;
    std::vector<Patch> patches;
    bool operator== (const State&) const = default;
};

/** Fills the 4096-entry table from the points and returns the length (entries minus one). */
int sampleCurve (const std::vector<CurvePoint>& points, std::vector<float>& table);

Patch makeDefaultPatch();
State defaultState();

bool readState (const std::uint8_t* data, size_t size, State& state);
inline bool readState (const std::vector<std::uint8_t>& bytes, State& state) { return readState (bytes.data(), bytes.size(), state); }
std::vector<std::uint8_t> writeState (const State& state);
bool isValidState (const std::vector<std::uint8_t>& bytes);

/** Loads a ".spln" preset into the patch; false leaves the patch as it was. */
bool readSplnPatch (const std::uint8_t* data, size_t size, Patch& patch);
inline bool readSplnPatch (const std::vector<std::uint8_t>& bytes, Patch& patch) { return readSplnPatch (bytes.data(), bytes.size(), patch); }
} // namespace kelv::waverov
