#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kelv
{
/** The command-line render: a project (or, with none given, the starter song) rendered
    offline through an export job, with no window and no sound card, to the format the output
    file's extension names (.wav, .flac, .mp3, .ogg). */
struct RenderRequest
{
    juce::File output;
    juce::File project;      // none: the starter song
    double seconds = 0.0;    // 0 or less: the length of the song (at least one bar)
    double sampleRate = 44100.0; // one of the export rates
    std::function<void (double)> progress; // 0..1, on the rendering thread
};

struct RenderResult
{
    bool ok = false;
    juce::String message;
    double seconds = 0.0;
    float peak = 0.0f;
    juce::StringArray missingSamples; // referenced by the project, not found; rendered without them
};

RenderResult renderToFile (const RenderRequest& request);
} // namespace kelv
