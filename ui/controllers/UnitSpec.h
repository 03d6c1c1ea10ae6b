#pragma once

#include "ui/widgets/ValueSpec.h"

#include <optional>

namespace kelv::ctlui
{
/** The controllers' 0..1 knob: continuous, three decimals, typed text clamped (text without a
    number reads as 0). */
ui::ValueSpec unitSpec (const juce::String& name, double defaultValue, std::optional<AutomationTarget> target);
} // namespace kelv::ctlui
