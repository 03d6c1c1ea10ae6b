#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv
{
class AudioEngine;

/** Whether a kind has a channel settings page: not kick, snare, hat, clap, audio clip, plugin,
    verowave, patcher, video player, nor kinds past the last one. */
bool hasChannelSettings (int kind);

/** Brings the channel's settings window, open on its first page, to the front, or creates it. */
void showChannelSettings (AudioEngine& engine, int channel);
/** As showChannelSettings, then turns the window to its last page (miscellaneous functions). */
void showChannelMiscSettings (AudioEngine& engine, int channel);
/** Opens (or brings to the front) the channel's window of the "Envelope / instrument" page. */
void showChannelEnvelopeSettings (AudioEngine& engine, int channel);

/** A settings window of the channel is open on its first page. */
bool hasChannelSettingsOpen (int channel);
/** Closes the channel's settings windows except those on the "Envelope / instrument" page. */
void closeChannelSettings (int channel);
/** Closes every channel settings window (at shutdown and between tests). */
void closeAllChannelSettings();
/** The channel's settings window on a page (0 first, 1 "Envelope / instrument"), or null. */
juce::DocumentWindow* findChannelSettings (int channel, int page);
} // namespace kelv
