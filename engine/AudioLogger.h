#pragma once

#include "engine/OutputCapture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>
#include <vector>

namespace kelv
{
/** Writes what the master track plays into a 24-bit stereo WAV file until stopped, draining the
    engine's logger capture ring on its own low-priority thread. */
class AudioLogger : public juce::Thread
{
public:
    explicit AudioLogger (OutputCapture& ring);
    ~AudioLogger() override;

    /** The documents folder's "Tavlen/Audio logger" (not created here). */
    static juce::File defaultFolder();

    /** Begins a new log file; false when nothing could be started. */
    bool start (const juce::File& folder, double sampleRate);
    void stop();

    bool isLogging() const;
    juce::File getFile() const;
    double getSampleRate() const;
    juce::int64 getFramesWritten() const noexcept { return framesWritten.load(); }

    void run() override;

private:
    void drainOnce();

    OutputCapture& capture;
    juce::File file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    double sampleRate = 0.0;
    std::atomic<juce::int64> framesWritten { 0 };
    std::vector<float> left, right;
    juce::CriticalSection lock;
};
} // namespace kelv
