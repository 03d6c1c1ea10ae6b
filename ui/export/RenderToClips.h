#pragma once

#include "io/export/ExportOptions.h"
#include "model/Song.h"
#include "model/edit/QuickRender.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace kelv
{
class AudioEngine;

/** Renders a song to a WAV file behind a progress window and returns at once; onDone (may be
    empty) gets the written file's length in seconds. */
void renderInBackground (const Song& song, const exportopts::Options& options, const juce::File& file, const juce::String& title,
                         std::function<void (double seconds)> onDone);

/** The pattern menu's render commands: mode 1 "Quick render as audio clip", 0 "Render as audio
    clip...", 2 "Render and replace...". Each pattern becomes a WAV file in the render folder and
    an audio-clip channel that plays it; a batch reaches the song in one undoable edit. */
void renderPatternAsAudioClip (AudioEngine& engine, int pattern, int mode);
void renderPatternsAsAudioClips (AudioEngine& engine, const std::vector<int>& patterns, int mode);

/** The playlist track menu's "Consolidate track": the track's unmuted clips rendered to one WAV
    file that plays on a new track above it, the clips muted, in one undoable edit. With Shift
    held a folder is asked for first. */
void consolidatePlaylistTrack (AudioEngine& engine, int track, bool fromSongStart);
/** The same for the playlist's selected clips, into the render folder. */
void consolidatePlaylistSelection (AudioEngine& engine, const std::vector<int>& clips, bool fromSongStart);
/** Asks for the render options, renders the plan into the folder and places the result. */
void consolidate (AudioEngine& engine, const quickrender::Plan& plan, const juce::File& folder);
/** The result of a consolidation render of the given length: one undoable edit. */
void placeConsolidation (AudioEngine& engine, const quickrender::Plan& plan, const juce::File& file, double seconds);
/** The warning for a plan status other than 0; nothing for unknown codes. */
void showConsolidateProblem (int code);

/** Freezes a mixer insert: the whole song rendered with only that insert heard (32-bit float,
    with up to four seconds of tail) comes back as an audio clip on a new insert, and the frozen
    insert is muted, in one undoable edit. The master (0) and unknown inserts do nothing. */
void bounceInsertToAudio (AudioEngine& engine, int insert);
} // namespace kelv
