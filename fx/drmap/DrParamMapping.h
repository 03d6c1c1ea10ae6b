#pragma once

#include "model/EffectSlot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
/** Where one automatable parameter of a DR effect lands on the built-in effect standing for it. */
struct DrParamMapping
{
    std::int32_t index = 0;             // built-in parameter index
    std::function<float (float)> convert; // DR 0..1 value -> built-in 0..1 value
};

/** The built-in parameter a DR effect parameter drives; empty when it has no counterpart. The
    name is compared exactly. */
std::optional<DrParamMapping> effectParamFromDr (const std::string& drName, std::int32_t drIndex);

/** Parameter count of the three DR chorus plugins (0 for any other name). */
int chorusVariantOf (const std::string& drName) noexcept;

/** What a DR routing plugin delivers to one mixer insert. */
struct DrRouteEffect
{
    bool handled = false;
    std::optional<EffectSlot> slot; // empty: the insert only gets a gain
    float gain = 1.0f;
    std::string warning;
};

/** The effect (and gain) reproducing what a DR "Frequency Splitter" band or a "Rurodi Stereo
    Shaper" difference send delivers to an insert; target 0 is the plugin's own insert. */
DrRouteEffect frequencySplitterFromDr (const std::string& drName, const std::vector<std::uint8_t>& state, std::int32_t target);

/** The constant output of a DR controller plugin ("Control Surface", "Rurodi X-Y Controller"). */
std::optional<float> controllerConstantOutput (const std::string& drName, const std::vector<std::uint8_t>& state, std::int32_t output);
} // namespace kelv
