#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace kelv
{
class AudioEngine;
struct Song;

//==============================================================================
/** A message box that does not block; nothing is shown without a display to show it on. */
void showMessageAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text);

//==============================================================================
// Record choice: what a recording takes (1 audio into the playlist, 2 notes and automation,
// 3 everything, 4 audio into the audio editor).

/** onChoice is called only when a choice button was pressed. */
void showRecordChoiceDialog (std::function<void (int choice, bool dontAskAgain)> onChoice);
std::unique_ptr<juce::AlertWindow> makeRecordChoiceWindow();
/** What the dialog's modal callback does with a result. */
void finishRecordChoice (juce::AlertWindow& window, int result, const std::function<void (int, bool)>& onChoice);

//==============================================================================
// Name and colour

/** onDone receives the trimmed name and the colour (0 = none); nothing on cancel or an empty name. */
void showNameAndColourDialog (const juce::String& title, const juce::String& name, unsigned colour,
                              std::function<void (const juce::String& name, unsigned colour)> onDone);
std::unique_ptr<juce::AlertWindow> makeNameAndColourWindow (const juce::String& title, const juce::String& name,
                                                            unsigned colour);
/** The colour the window's swatch row holds. */
unsigned nameAndColourWindowColour (juce::AlertWindow& window);
void finishNameAndColour (juce::AlertWindow& window, int result,
                          const std::function<void (const juce::String&, unsigned)>& onDone);

//==============================================================================
// Sample pitch

/** Shows the pitch dialog for a channel and applies the result as one undoable edit. */
void showSamplePitchDialog (AudioEngine& engine, int channel);
std::unique_ptr<juce::AlertWindow> makeSamplePitchWindow (float pitch, bool keepLength, bool audioClip);

/** A pitch field's number: ',' reads as '.', only "+-0123456789." kept; 0 when unreadable. */
double readPitchField (const juce::String& text);
/** The pitch the window's fields give for a result (1 OK, 2 Reset). */
float samplePitchOfWindow (juce::AlertWindow& window, int result);
bool samplePitchKeepsLength (juce::AlertWindow& window);

/** Stores the channel's pitch and keep-length flag; for an audio-clip channel with a sample
    (frames > 0), rescales its clips in the working playlist to the new length. */
void applySamplePitch (Song& song, int channel, float pitch, bool keepLength, std::int64_t frames, double sampleRate);
/** The clip length in ticks a channel's sample plays for with the given settings. */
std::int64_t samplePlayLengthTicks (const Song& song, int channel, float pitch, bool keepLength, std::int64_t frames,
                                    double sampleRate);
} // namespace kelv
