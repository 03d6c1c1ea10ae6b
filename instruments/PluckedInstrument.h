#pragma once

#include "instruments/Instrument.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace kelv
{
/** Karplus-Strong plucked string of "plucked" channels: up to 64 voices, each a delay line
    excited by a square pulse mixed with noise and fed back through a two-point average. */
class PluckedInstrument : public Instrument
{
public:
    static constexpr int numVoices = 64;
    static constexpr int numParams = 5; // Decay, Color, Normalize, Gate, Widen

    PluckedInstrument();

    void prepare (double sampleRate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void render (float* left, float* right, int numSamples, float leftGain, float rightGain) override;
    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    void setNextNote (float pan, float pitchCents, bool porta) override;
    void configure (const ChannelDef& channel, double tempoBpm) override;
    bool isSilent() override;

    /** Delay length a voice for this key would use (for tests and displays). */
    int delayLengthFor (double pitchCents) const noexcept;
    int activeVoiceCount() const noexcept;

    static constexpr int paramMin[numParams] { 0, 0, 0, 0, 0 };
    static constexpr int paramMax[numParams] { 256, 128, 1, 1, 1 };

private:
    struct Voice
    {
        std::uint8_t active = 0, released = 0, stereo = 0, normalize = 0;
        std::int32_t key = 0;
        std::int32_t length = 1;
        std::int32_t readIndex = 0;
        std::int32_t blockCounter = -1;
        float feedback = 0.0f;
        float inverseRatio = 1.0f;
        float decayOffset = 0.0f;
        float lastLeft = 0.0f, lastRight = 0.0f;
        float windowPeak = 0.0f, lastWindowPeak = 1.0f;
        float volume = 0.0f, pan = 0.0f;
        float gainLeft = 0.0f, gainRight = 0.0f;
        std::uint64_t serial = 0;
        float* line = nullptr; // left line, then right line, each maxLength long
    };

    void syncParameters() noexcept;
    void startVoice (int key, double pitchCents, float volume, float pan, float decayOffset, float colourOffset) noexcept;
    float coefficient (const Voice& v) const noexcept;
    void renderChunk (float* left, float* right, int n) noexcept;
    float nextNoise() noexcept;

    std::array<std::atomic<std::int32_t>, numParams> params;
    std::atomic<float> channelPitchCents { 0.0f };
    std::atomic<std::int32_t> monoFlag { 0 };

    std::array<std::int32_t, numParams> engineParams {};
    std::uint32_t seed = 0;
    std::int32_t polyphonyLimit = 0;
    std::array<Voice, numVoices> voices {};
    double sampleRate = 44100.0;
    std::int32_t maxLength = 1357;
    std::uint64_t serialCounter = 0;
    bool retune = false;
    std::vector<float> delayBuffer;

    double channelVolume = 1.0, channelPan = 0.0;
    std::array<float, numVoices> noteVolume {}, notePan {};
    float nextPan = 0.0f, nextFinePitch = 0.0f;
};
} // namespace kelv
