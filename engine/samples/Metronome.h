#pragma once

#include "engine/AudioEngine.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace kelv
{
/** One click sound; right is a copy of left for mono sounds. */
struct ClickSound
{
    std::vector<float> left, right;
    double sampleRate = 44100.0;
    bool loaded = false; // from a file, not the built-in click
};

/** The five metronome sounds: "Metronome.wav" .. "Metronome5.wav" of the "System" folder of a
    data folder, each replaced by a built-in click when it cannot be loaded. */
struct SystemSounds
{
    explicit SystemSounds (const juce::File& folder);
    std::array<ClickSound, 5> sounds;
};

/** A built-in click (index 5 or more is treated as 1). */
ClickSound synthClickSound (int index, double sampleRate);

/** Renders the metronome click of the engine: one click a beat while playing with the
    metronome on and during the count-in, accented on each bar's first beat. render runs on
    the audio thread and reads the transport record without locks. */
class Metronome
{
public:
    Metronome (const AudioEngine::Transport* transport, const juce::File& dataFolder);

    void prepare (double sampleRate, int blockSize);
    /** Clears both buffers and writes the clicks of the block; true when a click sounded. */
    bool render (float* left, float* right, int frames) noexcept;

    float* outputLeft() noexcept { return outLeft.data(); }
    float* outputRight() noexcept { return outRight.data(); }
    int outputCapacity() const noexcept { return (int) outLeft.size(); }
    const SystemSounds& systemSounds() const noexcept { return sounds; }

private:
    bool isBarStart (int64_t beat, bool signatureMode, int beatsPerBar) const noexcept;

    const AudioEngine::Transport* transport;
    SystemSounds sounds;
    const ClickSound* current = nullptr;
    double sampleRate = 44100.0;
    double position = 0.0, step = 1.0;
    float gain = 0.6233f;
    std::vector<float> outLeft, outRight;
    int64_t lastBeat = -1;
    AudioEngine::Transport::SignatureMap barTable {};
    uint32_t barTableVersion = 0;
};
} // namespace kelv
