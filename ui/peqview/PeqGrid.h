#pragma once

#include <juce_graphics/juce_graphics.h>

// The parametric EQ's display: frequency and gain axes and the painter of its grid and response.
namespace kelv::peqview
{
/** x of a frequency on a 20 Hz .. 20 kHz logarithmic axis (not clamped). */
float freqToX (juce::Rectangle<float> area, double hz);
/** y of a gain within -range .. +range dB, 0 dB in the middle; a gain that is not finite counts as 0. */
float dbToY (juce::Rectangle<float> area, double db, double range);

/** Screen, grid, optional "100" / "1k" / "10k" labels (only wider than 300) and the response
    curve of a parametric EQ slot's parameters; the curve takes the selected band's colour. */
void drawGrid (juce::Graphics& g, juce::Rectangle<float> area, const float* params, double sampleRate, bool active, int selectedBand,
               double range, bool labels);
} // namespace kelv::peqview

namespace kelv
{
/** The colour of a band of the dynamic EQ (eight colours, band & 7). */
juce::Colour facetBandColour (int band);

/** The dynamic EQ's small response view with its band dots (the effects panel's preview). */
void drawFacetEqPreview (juce::Graphics& g, juce::Rectangle<float> area, const float* params, double sampleRate, bool active);
} // namespace kelv
