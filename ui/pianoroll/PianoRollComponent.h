#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace kelv
{
class AudioEngine;

/** The piano roll: the current pattern's notes over a keyboard. This is its least form. */
class PianoRollComponent : public juce::Component
{
public:
    explicit PianoRollComponent (AudioEngine& engine);

    std::function<void()> onOptionsChanged;
    std::function<void (double)> onPlayFrom;
    std::function<void()> onStopAndRewind;
    std::function<void (const juce::File&)> onShowInBrowser;

    /** Runs a "pianoRoll.tool." id; false for any other id. */
    bool runToolAction (const std::string& id);
    /** Runs any other "pianoRoll." id; false for an unknown id. */
    bool runAction (const std::string& id);
    void refreshToolKeys (std::function<juce::String (const char*)> keyText);
    /** The length of the snap step in ticks. */
    std::int64_t snapTicks() const;
    /** Scrolls so that the current pattern's notes are in view. */
    void centreOnNotes();

    void paint (juce::Graphics&) override;

private:
    AudioEngine& engine;
    std::function<juce::String (const char*)> toolKeyText;
    int lowestKey = 36, keyHeight = 10;
    double pixelsPerTick = 24.0 / 240.0;
};
} // namespace kelv
