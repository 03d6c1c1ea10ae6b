#pragma once

#include "ui/theme/ToolStrip.h"

#include <juce_core/juce_core.h>

#include <functional>

/** Program-wide options of the plugin-window art (style and effects). */
namespace kelv::skin
{
/** 0..4 selects one style for every plugin window; anything else -1 (each plugin its own). */
void setPluginStyle (int style);
int pluginStyle();

/** 1 "Neon", 2 "Hardware", 3 "Vivid", 4 "Themed", any other value "Glow". */
const char* styleName (int style);
/** Trimmed, case-insensitive name to style; unknown names give 0. */
int styleFromName (const juce::String& name);

/** The per-plugin style map as "key:Name" entries joined by ",", keys ascending. */
juce::String styleOverridesText();
void setStyleOverridesText (const juce::String& text);
/** The style stored for a plugin key, or -1 when none. */
int styleOverride (int key);

void setReducedEffects (bool on);
bool reducedEffects();
void setArtMotion (bool on);
bool artMotion();

/** Called after any of these options changed, so every live art layer repaints. */
void setRepaintArtHook (std::function<void()> hook);
} // namespace kelv::skin

