#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kelv
{
struct ChannelDef;
struct EffectSlot;

// Texts that describe what is dragged between views: "kelv-arquivo|<path>" for a file,
// "kelv-pattern|<index>" for a pattern, "kelv-plugin-generator|<name>" and
// "kelv-plugin-effect|<name>" for a generator or an effect. The channel or slot of a plugin drag
// is built on the drop by the makers the last plugin drag left behind (message thread only).

/** Whether the description is a file drag. */
bool isFileDrag (const juce::String& description);
/** The path after the first "|" of a file drag; an empty file for anything else. */
juce::File fileFromDrag (const juce::String& description);
/** The pattern index of a pattern drag; -1 for anything else. */
int isPatternDrag (const juce::String& description);

/** A generator drag while a channel maker waits. */
bool isGeneratorDrag (const juce::String& description);
/** An effect drag while a slot maker waits. */
bool isEffectDrag (const juce::String& description);
/** A new channel from the waiting maker for a generator drag; nothing otherwise. */
std::optional<ChannelDef> channelFromGeneratorDrag (const juce::String& description);
/** A new effect slot from the waiting maker for an effect drag; nothing otherwise. */
std::optional<EffectSlot> effectFromEffectDrag (const juce::String& description);

/** Starts a plugin drag in the drag container of container (or above source when it is null),
    keeping the makers for the drop; false when there is no container or no maker. */
bool startPluginDrag (juce::Component* source, std::function<std::optional<ChannelDef>()> makeChannel,
                      std::function<std::optional<EffectSlot>()> makeEffect, const juce::String& name, const juce::Image& image,
                      juce::Component* container);
} // namespace kelv
