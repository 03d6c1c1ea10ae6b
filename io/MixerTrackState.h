#pragma once

#include "model/Insert.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace kelv
{
/** The ".kelvtrack" text of one insert: its sound (effects, EQ, levels, look) without the
    routing that only makes sense inside its project. */
juce::String writeMixerTrackState (const Insert& insert);

/** The insert of a mixer track state text, or nothing with "not a Tavlen mixer track state". */
std::optional<Insert> readMixerTrackState (const juce::String& text, juce::String& error);

/** Copies a loaded state's sound onto an insert: volume, pan, stereo, phase, swap, EQ, threading
    and the whole effect chain; the name (when not empty) and the colour with takeNameAndColour,
    else only a colour that is set. Routing, mute, solo, recording and latency stay. */
void applyMixerTrackState (Insert& target, const Insert& loaded, bool takeNameAndColour);
} // namespace kelv
