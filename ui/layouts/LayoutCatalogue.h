#pragma once

#include "ui/layouts/PluginLayout.h"

#include <cstdint>
#include <vector>

namespace kelv
{
/** The editor layout of an effect kind, built on the first request and kept until the process
    ends; any thread may ask, and the reference stays valid. */
const PluginLayout& getLayout (std::uint8_t kind);

/** Makes the catalogue build the generic layout for every kind it has not built yet. */
void setGenericLayouts (bool on);

/** The kinds that stand in for the hosting application's own effects, in catalogue order. */
const std::vector<std::uint8_t>& drEffectKinds();

/** The system's own effect kinds; their editors get the hint strip under the body. */
const std::vector<std::uint8_t>& ownEffectKinds();

/** True when the kind's layout has a title. */
bool hasLayout (std::uint8_t kind);

/** The index of a parameter name: the kind's descriptor first, then its state parameters after
    them; -1 for a null or unknown name. */
int findParamIndex (std::uint8_t kind, const char* name);

/** The normalised value a condition reads: a descriptor parameter from params (0 outside 0..191),
    a state parameter from the slot state, 0 for an unknown name. */
float layoutParamValue (std::uint8_t kind, const char* name, const float* params, const std::vector<std::uint8_t>& state);

/** Shown on the page when its page is negative or equal, and every set show condition holds. */
bool isControlVisible (std::uint8_t kind, const LayoutControl& control, int page, const float* params, const std::vector<std::uint8_t>& state);

/** True when a set inactive condition holds: the control is drawn faded. */
bool controlEnableCondition (std::uint8_t kind, const LayoutControl& control, const float* params);

/** A boxed cell of a knob with its caption box and either a value text or (variant 1) a slider. */
void addKnobCell (std::vector<LayoutControl>& controls, unsigned column, unsigned row, const char* param, const char* label, int variant,
                  int steps);

/** Half of a boxed cell in the third column: a caption box over an Off/On list. */
void addSwitchCell (std::vector<LayoutControl>& controls, unsigned row, unsigned half, const char* param, const char* label);

/** A value text over a captioned fader. */
void addDiraFader (std::vector<LayoutControl>& controls, float x, const char* param, const char* label);

/** A knob with a value box on the second page, centred on x and 36 above y. */
void addDiraSpaceKnob (std::vector<LayoutControl>& controls, float x, float y, const char* param, const char* label, std::uint16_t flags);

/** The fixed layout of a Zavovar slot in its amount-dial form. */
const PluginLayout& vadezizavovorLayout();

namespace layouts
{
    /** A knob grid of every descriptor parameter, or the effect's name without parameters. */
    PluginLayout generic (std::uint8_t kind);
} // namespace layouts
} // namespace kelv
