#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv::xy
{
/** Number of axes of a controller kind: 2 for X-Y (103), 3 for X-Y-Z (104), else 0. */
int axisCount (int kind) noexcept;

/** The 192 parameter values of a new slot of the kind. */
std::array<float, EffectSlot::numParams> defaultParams (int kind);

/** The shape of an X-Y-Z axis: one of thirteen curve types bent by a tension of -1..1. */
struct PointCurve
{
    int type = 0;
    int mode = 2; // sign of the tension, or 2 for a straight line
    float a = 0.0f, b = 0.0f, c = 0.0f;

    void setup (int type, float tension) noexcept;
    double value (double x) const noexcept;
};

const char* curveName (int type) noexcept;

/** Output of one axis for a position 0..1. */
float axisOutput (int kind, const float* params, int axis, double position) noexcept;

std::string formatParam (int kind, int index, float value);

/** A slot for a saved DR controller state; empty for another name or a short state. */
std::optional<EffectSlot> slotFromDrState (const std::string& pluginName, const std::vector<std::uint8_t>& state);

/** The running controller: passes audio untouched and moves its outputs toward their goals in
    musical time; readouts 0..2 are the outputs, 4..6 the positions, 7 says it is live. */
std::unique_ptr<Effect> createXyEffect (int kind);
} // namespace kelv::xy
