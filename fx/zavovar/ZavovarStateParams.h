#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The settings and band curves that live inside a Zavovar slot's DR payload, for the editor and
// its state-parameter table. Every operation decodes the slot state, works on a copy and, when it
// changes something, returns new slot state bytes (mode and mix kept); invalid input changes nothing.
namespace kelv::zavovarfx
{
struct StateParam
{
    std::string name;
    std::int32_t min = 0, max = 0, defaultValue = 0;
};

/** The 59 settings; entry i is payload word i + 1. Built once, kept until exit. */
const std::vector<StateParam>& stateParams();

/** Payload word index + 1 (for "LMH mix" the slot's own mix when that is not negative). */
std::optional<int> stateParam (const std::vector<std::uint8_t>& slotState, unsigned index);

/** The value clamped to the entry's range and written into the payload (and the mix, for index 5). */
std::vector<std::uint8_t> setStateParam (const std::vector<std::uint8_t>& slotState, unsigned index, int value);

std::string stateParamText (unsigned index, int value);

/** One point of a band curve as the editor sees it: x is the absolute position 0..1. */
struct CurveEditPoint
{
    double x = 0.0;
    float y = 0.0f;
    float tension = 0.0f;
    std::uint8_t type = 0;
};

/** The points of band 0..3 (Low, Mid, High, Master); empty for an invalid state or band. */
std::vector<CurveEditPoint> readCurve (const std::vector<std::uint8_t>& slotState, unsigned band);

/** Stores the points as band's curve; unchanged points keep their exact stored distances. */
std::vector<std::uint8_t> writeCurve (const std::vector<std::uint8_t>& slotState, unsigned band, const std::vector<CurveEditPoint>& points);

/** Inserts a point between its neighbours; the new index, or -1 with fewer than 2 points. */
int insertCurvePoint (std::vector<CurveEditPoint>& points, double x, float y, float tension, std::uint8_t type);

/** Moves a point within its neighbours (the ends keep their x); the index, or -1 when invalid. */
int moveCurvePoint (std::vector<CurveEditPoint>& points, int index, double x, float y);

/** Removes an inner point; the first and last point stay. */
bool deleteCurvePoint (std::vector<CurveEditPoint>& points, int index);

/** n + 1 levels of the curve at x = k / n. */
std::vector<float> renderCurve (const std::vector<CurveEditPoint>& points, int n);

/** The gain shown for a curve level y (0.5 is 0 dB). */
std::string curveGainText (double y);

/** The band page the editor opens on (3, Master, when the state does not say). */
int selectedBand (const std::vector<std::uint8_t>& slotState);
} // namespace kelv::zavovarfx
