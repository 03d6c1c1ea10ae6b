#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
class AudioEngine;
struct EffectSlot;

namespace quickpick
{
/** The name a slot goes by in menus and the effects panel: a hosted plugin's name, the plugin a
    substitute stands in for, "Vadezizavovor" for a parallel chain shown as one effect, else the
    built-in kind's name. */
juce::String effectId (AudioEngine& engine, const EffectSlot& slot);
} // namespace quickpick
} // namespace kelv
