#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv
{
class AudioEngine;

/** The title of a track's latency submenu: "Track latency: (none)" or "+2.50 ms / +120 smp". */
juce::String trackLatencyTitle (const AudioEngine& engine, int track);
/** The submenu: the track's figures, reset, typing in three units, copying another track's
    total, the master-latency option and the compensation bypass. */
juce::PopupMenu trackLatencyMenu (AudioEngine& engine, int track);
/** The typed-value window; unit 0 ms, 1 samples, 2 beats. */
void askTrackLatency (AudioEngine& engine, int track, int unit);
/** Reads a typed latency in a unit and stores it (clamped to +-5000 ms) in one edit; false when
    the text holds no number or the track is gone. */
bool applyTypedLatency (AudioEngine& engine, int track, int unit, const juce::String& text);
/** One edit that stores a manual latency in ms as it is. */
void setTrackLatency (AudioEngine& engine, int track, double ms);
/** The track's total latency (its effects and manual latency) in ms. */
double trackTotalLatencyMs (const AudioEngine& engine, int track);
} // namespace kelv
