#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The looping one-bar envelopes of the Zivez Uziv: 36 time slots and 36 volume slots, their
// point types and curves, the cursor that walks them in time and the editing operations. Plain
// data and pure functions; only the cursor runs on the audio thread.
namespace kelv::gozobeat
{
constexpr int slotsPerGroup = 36;
constexpr int slotCount = 72;
constexpr double barBeats = 4.0;

struct Point
{
    double dx = 0.0; // beats from the previous point (the first: from the bar start)
    float value = 1.0f;
    float tension = 0.0f;
    std::uint8_t type = 0;
    // derived by prepareCurves
    std::int8_t direction = 0; // -1, 0, +1, or 2 for a straight line
    float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f;
};

/** A point at an absolute position, as the editor handles it. */
struct EditPoint
{
    double x = 0.0;
    float value = 1.0f;
    float tension = 0.0f;
    std::uint8_t type = 0;
};

enum PointType : std::uint8_t
{
    singleCurve = 0,
    doubleCurve = 1,
    holdPoint = 2,
    stairs = 3,
    smoothStairs = 4,
    pulse = 5,
    wave = 6,
    singleCurve2 = 7,
    doubleCurve2 = 8,
    halfSine = 9,
    smooth = 10,
    singleCurve3 = 11,
    doubleCurve3 = 12,
};

/** The editor's label of a point type; empty above 12. */
const char* pointTypeLabel (int type) noexcept;

using PointList = std::vector<Point>;

struct Slot
{
    std::string name;
    std::int32_t trigSync = 5; // 0 "Off", 1 "1/4 beat" .. 5 "4 beats"
    std::int32_t posSync = 5;
    std::int32_t hold = 0; // 0 "Off", 1 "Last", 2 and above "Next"
    bool linkVolume = false;
    bool spare = false;
    bool returnToFirst = false;
    PointList points;
    bool neutral = true;

    /** Replaces the points from absolute positions; always leaves a valid, prepared list. */
    void setPoints (const std::vector<EditPoint>& edit);
};

struct State
{
    std::int32_t version = 8;
    std::array<std::int32_t, 9> header { 0, 0, 256, 256, 1765, 5000, 0, 0, 65536 };
    std::array<std::uint8_t, 9> options {};
    std::array<Slot, slotCount> slots;

    bool removeDc() const noexcept { return options[4] != 0; }
    bool anticipateAttack() const noexcept { return options[5] != 0; }
    bool highQuality() const noexcept { return options[6] != 0; }
    int smoothingMode() const noexcept { return options[8]; }
};

/** A running position inside one envelope. */
struct Cursor
{
    std::int32_t index = 0; // the point that ends the current segment
    double phase = 1.0;
    double rate = 1.0;
    double startValue = 1.0;
    double change = 0.0;

    /** Restarts at the envelope's beginning. */
    void start (const PointList& points) noexcept;

    /** Moves the phase by step (x beats) and returns the envelope value there; step follows
        the rate of each segment entered. Real-time safe. */
    double advance (const PointList& points, double& step, double x) noexcept;

    /** advance by x beats from the current segment's rate. */
    double advanceBeats (const PointList& points, double x) noexcept
    {
        double step = rate * x;
        return advance (points, step, x);
    }

    /** Beats from the envelope's start to the cursor. */
    double beatsFromStart (const PointList& points) const noexcept;
};

/** The shape of the segment that ends at point p at phase a (0..1). */
double segmentShape (const Point& p, double a) noexcept;

void initState (State& state);
void normalizePoints (PointList& points);
void prepareCurves (PointList& points) noexcept;
bool isNeutral (const PointList& points) noexcept;

std::vector<EditPoint> editPoints (const Slot& slot);
int insertPoint (std::vector<EditPoint>& points, double x, float value, std::uint8_t type, float tension);
bool removePoint (std::vector<EditPoint>& points, int index);
void movePoint (std::vector<EditPoint>& points, int index, double x, float value);
float valueAt (const Slot& slot, double beats) noexcept;
std::vector<float> renderSlot (const Slot& slot, int n);
double gridStep (int setting) noexcept;

// Factory slots
void factoryState (State& state);
std::vector<EditPoint> repeatPoints (double a, double b);
void addHoldPoint (std::vector<EditPoint>& list, double x, float v);
void addCurvePoint (std::vector<EditPoint>& list, double x, float v, float t);
} // namespace kelv::gozobeat
