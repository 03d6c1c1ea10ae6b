#pragma once

#include "engine/samples/WaveSummary.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace kelv::wave
{
/** Relative weights of the three band levels (0, 1, 0 for silence). */
std::array<float, 3> bandWeights (float low, float mid, float high);
/** Red, green and blue 0..1 for band weights: warm for bass, cool for treble. */
std::array<float, 3> bandColour (const std::array<float, 3>& weights);
} // namespace kelv::wave

namespace kelv::ui
{
struct WaveformStyle
{
    juce::Colour colour { 0xff7fa8d6 };
    bool spectral = false;
    bool stereo = false;
    float gain = 1.0f;
};

/** The two process-wide waveform view switches ("waveSpectral", "waveStereo"). */
void setWaveformViewOptions (bool spectral, bool stereo);
bool waveformSpectralOption();
bool waveformStereoOption();

/** A style with the current values of the two switches. */
WaveformStyle waveformStyle (juce::Colour colour, float gain);
/** 1 / peak capped at +24 dB, so quiet audio fills the lane; 1 for silence. */
float waveformGainFor (const wave::Summary& summary);

/** Paints a summary into area; startFrame at area's left edge, framesPerUnit per logical
    pixel (negative draws mirrored in time). */
void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const wave::Summary& summary, double startFrame,
                   double framesPerUnit, const WaveformStyle& style);
/** Adds the clean outline of the part of area inside clip; false for a spectral style. */
bool waveformPath (juce::Path& path, float pixelScale, juce::Rectangle<float> area, juce::Rectangle<float> clip,
                   const wave::Summary& summary, double startFrame, double framesPerUnit, const WaveformStyle& style);
void addWaveformOutline (juce::Path& path, float pixelScale, juce::Rectangle<float> area, juce::Rectangle<float> visible,
                         const wave::Summary& summary, double startFrame, double framesPerUnit, const WaveformStyle& style);
} // namespace kelv::ui
