#pragma once

#include "presets/natives/NativeTables.h"

#include <juce_core/juce_core.h>

namespace kelv
{
/** The menu text of a DR-native generator: its name, marked when this machine lacks the DO Rodive
    data it needs or when it is a beta. */
juce::String nativeDisplayName (const natives::NativeInstrumentInfo& row);
} // namespace kelv
