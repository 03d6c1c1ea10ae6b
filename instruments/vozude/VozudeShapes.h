#pragma once

#include "instruments/vozude/VozudeCurve.h"

#include <optional>
#include <vector>

// Tables the filters and resonances look up by partial frequency: built-in shapes by number,
// shapes drawn by the user and the equaliser's table over nine octaves. Built on the message
// thread while a patch is compiled; looked up on the audio thread.
namespace kelv::vozude
{
struct ShapeTable
{
    std::vector<float> table;
    double indexBase = 0.0;                  // table index of the reference frequency
    double rightExtent = 1.0, leftExtent = 0.0;
    double width = 1024.0;                   // entries per octave
    double span = 1024.0;
    bool active = true;
};

/** The table of a filter shape (0..18) or resonance shape (100..111); drawn shapes 17, 18, 110
    and 111 need their curve. Nothing for other numbers. */
std::optional<ShapeTable> buildShapeTable (int shape, const VozudeCurve* drawn);
/** Drops the repeated values at both ends that clamped look-ups give anyway. */
void trimShapeTable (ShapeTable& t, int kind);
ShapeTable equaliserTable (const VozudeCurve& curve);
/** A curve over nine octaves read at 2161 points, each squared: 240 entries per octave from C0. */
ShapeTable pitchAxisTable (const VozudeCurve& curve);
/** The filter curve's table over pitch, faded in below and out above its nine octaves; `tilt` is
    the stored weight of the drawn curve against a flat 0.25. `topHz` receives the highest
    frequency it passes. */
ShapeTable filterCurveTable (const VozudeCurve& curve, float tilt, float& topHz);
/** A phaser's periodic wave (types 200..210; 209 and 210 are drawn) with its two sizes; empty for
    other types. */
std::vector<float> phaserWave (int type, const VozudeCurve* drawn, double& sizeA, double& sizeB);

/** The table at a fractional index, clamped to its ends: the nearest entry, or with `smooth`
    linear interpolation between entries (centred at index - 0.5). */
inline float shapeValueAt (const std::vector<float>& table, double index, bool smooth) noexcept
{
    const int last = (int) table.size() - 1;
    if (last < 0)
        return 1.0f;
    // Written so that a NaN index (an extreme width setting) reads the first entry.
    if (! smooth)
    {
        const double r = index > 0.0 ? (index < last ? index : (double) last) : 0.0;
        return table[(size_t) (int) r];
    }
    const double x = index - 0.5;
    if (! (x > 0.0))
        return table[0];
    if (x >= last)
        return table[(size_t) last];
    const int i = (int) x;
    const float f = (float) (x - i);
    return table[(size_t) i] + (table[(size_t) i + 1] - table[(size_t) i]) * f;
}
} // namespace kelv::vozude
