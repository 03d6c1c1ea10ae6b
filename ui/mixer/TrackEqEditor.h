#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace kelv
{
class AudioEngine;
class MixerStrips;

/** The pop-up editor of one track's built-in three-band EQ: a gain, frequency and width knob per
    band; every change is one undo step. */
class TrackEqEditor final : public juce::Component
{
public:
    TrackEqEditor (AudioEngine& engine, int track);

    /** Writes the nine knob values to the track (when it still exists). */
    void apply();
    void resized() override;

    std::array<juce::Slider, 9> sliders; // gains, frequencies, widths

private:
    AudioEngine& engine;
    const int track;
    std::array<juce::Label, 3> labels;
};

/** Shows the EQ editor of track t in a call-out box at the mouse. */
void showTrackEqEditor (MixerStrips& strips, int t);
} // namespace kelv
