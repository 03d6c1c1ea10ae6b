#pragma once

#include "io/export/ExportOptions.h"
#include "io/export/WavChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;
struct Song;

/** One render of a song to one or more audio files. Built and destroyed on the message thread,
    run once on a worker thread with an engine of its own. Every file is written to a temporary
    file beside its target and moved over it only when complete. */
class ExportJob
{
public:
    ExportJob (const Song& song, const exportopts::Options& options, const juce::File& target);
    ExportJob (const Song& song, const ExportSettings& settings, const juce::File& target);
    /** A real-time export: the application's engine plays its song through the device while
        its output is recorded. The engine must outlive the job. */
    ExportJob (AudioEngine& liveEngine, const exportopts::Options& options, const juce::File& target);
    ~ExportJob();

    ExportJob (const ExportJob&) = delete;
    ExportJob& operator= (const ExportJob&) = delete;

    /** Renders and writes every output. progress gets 0..1 and cancels by returning false. */
    bool run (const std::function<bool (double)>& progress, juce::String& error);

    /** The real-time run (worker thread); run() calls it for jobs on the live engine. */
    bool runRealtime (const std::function<bool (double)>& progress, juce::String& error);

    /** Post-processes collected audio and writes every output. */
    bool finish (std::vector<float>& left, std::vector<float>& right, juce::String& error);

    /** Writes one output through a temporary file; true when the file is in place. */
    bool writeOutput (const exportopts::Options& outputOptions, const juce::File& file, const float* left,
                      const float* right, std::int64_t frames, int channels, juce::String& error);

    const exportopts::Options& getOptions() const noexcept { return options; }
    const juce::File& getTarget() const noexcept { return target; }
    /** The main target first, then the files of the further formats. */
    std::vector<juce::File> outputFiles() const;

    juce::String warning;
    juce::String report;
    double seconds = 0.0;
    double passSeconds = 0.0;
    bool writeWavChunks = false;
    float peak = 0.0f;

private:
    std::unique_ptr<AudioEngine> engine;
    AudioEngine* liveEngine = nullptr;
    double startTick = 0.0;
    exportopts::Options options;
    juce::File target;
    std::string title, author;
    WavChunkInfo chunkInfo;

    double tailSeconds() const noexcept { return options.tail != 0 ? options.maxTail : 0.0; }
    bool checkOutputsWritable (juce::String& error) const;
    bool runStreaming (const std::function<bool (double)>& progress, juce::String& error);
};

/** Moves a finished temporary file over its target. */
bool replaceTarget (juce::TemporaryFile& temporary, const juce::File& target, juce::String& error);

/** The audio format object and quality index for WAV, FLAC or Ogg Vorbis output. */
std::unique_ptr<juce::AudioFormat> exportFormatFor (const exportopts::Options& options, int& qualityIndex);
} // namespace kelv
