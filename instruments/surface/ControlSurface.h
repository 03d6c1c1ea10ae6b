#pragma once

#include "fx/Effect.h"
#include "model/EffectSlot.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv::surface
{
using Controls = std::vector<SurfaceControl>;

constexpr int maxSlotValues = 192;
constexpr int maxDashboardValues = 1024;

/** Number of values a control gives: two for an X-Y pad, one otherwise. */
inline int valueCountOf (const SurfaceControl& c) noexcept { return c.kind == SurfaceControl::xyPad ? 2 : 1; }

/** Index of the first value of control n (0 for n <= 0, the total past the list). */
int valueIndexOf (const Controls& controls, int n);
/** The control's name, with " X" or " Y" for the two values of an X-Y pad; empty past the end. */
std::string valueName (const Controls& controls, int index);
/** The controls of a new surface: two knobs. */
Controls defaultControls();
void setControlValue (Controls& controls, int index, float x, float y);

/** Rewrites the slot's parameters 0..191 from its control values. */
void syncSlotParams (EffectSlot& slot);
void setSlotControlValue (EffectSlot& slot, int index, float x, float y);
/** Appends when the values still fit into the slot's 192 parameters; -1 otherwise. */
int addSlotControl (EffectSlot& slot, SurfaceControl control);
void removeSlotControl (EffectSlot& slot, int index);

/** The MIDI value a 0..1 value sends, between the control's low and high numbers. */
int midiValueOf (const SurfaceControl& control, float v);
/** Writes up to 4 records {status, data 1, data 2, length} for a MIDI value; returns the count. */
int encodeControlMidi (const SurfaceControl& control, int midiValue, int channel, std::uint8_t* out);
int encodeControlValue (const SurfaceControl& control, float v, int channel, std::uint8_t* out);

/** A Dashboard's MIDI settings. */
struct DashboardMidi
{
    std::int32_t channel = 0;  // 0..15
    std::int32_t port = 0;     // 0..255
    std::int32_t program = 0;  // 0 none, n: program n - 1
    std::int32_t bankMsb = -1; // -1 none
    std::int32_t bankLsb = -1;

    bool operator== (const DashboardMidi&) const = default;
};

/** The settings of a Dashboard state blob; the defaults when it does not read. */
DashboardMidi readDashboardMidi (const std::vector<std::uint8_t>& blob);
/** Stores the settings in place, making a new blob when the old one does not read. */
void writeDashboardMidi (std::vector<std::uint8_t>& blob, const DashboardMidi& midi);

/** The effect of a control-surface slot: publishes the slot's values as readouts 0..191. */
std::unique_ptr<Effect> createSurfaceEffect();
} // namespace kelv::surface
