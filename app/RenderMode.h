#pragma once

#include <juce_core/juce_core.h>

namespace kelv
{
/** The command-line render: a project (or, with none given, the starter song) rendered
    offline to a WAV file, with no window and no sound card. */
struct RenderRequest
{
    juce::File output;
    juce::File project;      // none: the starter song
    double seconds = 0.0;    // 0 or less: the length of the song (at least one bar)
    double sampleRate = 44100.0;
};

struct RenderResult
{
    bool ok = false;
    juce::String message;
    double seconds = 0.0;
    float peak = 0.0f;
    juce::StringArray missingSamples; // referenced by the project, not found; rendered without them
};

RenderResult renderToWav (const RenderRequest& request);
} // namespace kelv
