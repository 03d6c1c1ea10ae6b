#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Effect units of the instrument racks: a smoothed stereo gain, a multi-voice chorus, an echo
// delay and a plate reverb. build allocates; everything else is allocation-free and runs on the
// audio thread.
namespace kelv::hlfx
{
class GainRamp
{
public:
    void setTarget (float left, float right) noexcept { targetL = left, targetR = right; }
    void setCurrent (float left, float right) noexcept { currentL = left, currentR = right; }
    void setApproach (float perSample) noexcept { k = perSample; }
    /** out = gain · in. */
    void apply (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    /** out += gain · in. */
    void accumulate (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

private:
    template <bool Add>
    void run (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    float targetL = 0, targetR = 0, currentL = 0, currentR = 0, k = 0;
};

class Chorus
{
public:
    struct Voice
    {
        std::int32_t side = 0;
        float leftGain = 0, rightGain = 0, centre = 0, scale = 0, amplitude = 0, halfAmplitude = 0;
        std::uint32_t phase = 0, increment = 0;
    };

    void build (int voices, float depth, float rate, float delay, float variation, float pan, float dryGain, float wetGain, double sampleRate);
    /** Records the input and writes the wet signal; the caller applies the dry gain. */
    void process (const float* inL, const float* inR, float* wetL, float* wetR, int n) noexcept;
    /** Moves every voice's phase on by n samples without processing. */
    void advance (int n) noexcept;

    float dryGain() const noexcept { return dry; }
    const std::vector<Voice>& voices() const noexcept { return voiceList; }
    int longestDelay() const noexcept { return maxDelay; }

private:
    void processChunk (const float* inL, const float* inR, float* wetL, float* wetR, int n) noexcept;

    std::vector<Voice> voiceList;
    float dry = 1.0f;
    std::int32_t maxDelay = 8;
    std::vector<float> ringL, ringR;
    std::int32_t mask = 0, position = 0;
};

/** Runs a chorus over a block in place: the dry signal at its gain plus the wet signal (the wet
    buffers are scratch of at least n frames). */
void mixChorus (Chorus& chorus, float* left, float* right, float* wetL, float* wetR, int n) noexcept;

/** A rack's tail counter for a block of n frames: reloaded while notes sound, else run down. */
inline void advanceTail (int& counter, int tail, int n, bool notesActive) noexcept
{
    if (notesActive)
        counter = tail;
    else if (counter > 0)
        counter -= n;
}

/** Whether a rack block counts as sound for the silence count: notes, or a sample above 1e-7. */
bool rackBlockSounds (const float* left, const float* right, int n, bool notesActive) noexcept;

/** A chorus from one of eight presets; mix 0 is dry, 1 fully wet. */
Chorus makeHarmovaChorus (int preset, float mix, double sampleRate);

class EchoDelay
{
public:
    void build (int preset, int inputLevel, int feedback, int time, double sampleRate, double tempo);
    /** Adds the input (times the input gain) to the rings for the coming process call. */
    void feed (const float* inL, const float* inR, int n) noexcept;
    void process (float* wetL, float* wetR, int n) noexcept;

    /** A new feedback word (thousandths); the feedback glides there by at most 44.1/rate a sample. */
    void setFeedback (int feedbackWord) noexcept { targetFeedback = (float) (feedbackWord / 1000.0); }
    double currentFeedback() const noexcept { return feedback; }
    int echoLength() const noexcept { return echo; }
    /** n frames without audio: the feedback moves on towards its target. */
    void skip (int n) noexcept;
    int offsetLeft() const noexcept { return leftOffset; }
    int offsetRight() const noexcept { return rightOffset; }

private:
    std::vector<float> ringL, ringR;
    std::int32_t length = 1, position = 0, echo = 1, leftOffset = 0, rightOffset = 0;
    bool pingPong = false;
    float inputGain = 1.0f, targetFeedback = 0.0f;
    double feedback = 0.0, maxChange = 0.0;
};

/** The plate reverb of the instrument racks: four input diffusers, a pre-delay and a two-branch
    tank with a low-frequency decay shelf and damping. */
class PlateReverb
{
public:
    void build (float lowCutHz, float highCut, int preDelay, int size, int diffusion, float decaySamples, float damping, int lowDecayIndex,
                double sampleRate);
    void process (const float* monoIn, float* outL, float* outR, int n) noexcept;

    int ringLength (int ring) const noexcept { return (int) rings[(size_t) ring].data.size(); }
    int preDelayLength() const noexcept { return (int) preDelayRing.data.size(); }
    /** The two long delays of the tank together. */
    int longDelays() const noexcept { return ringLength (5) + ringLength (9); }
    float decayGain() const noexcept { return decay; }

private:
    struct Ring
    {
        std::vector<float> data;
        std::int32_t position = 0;
        float read() const noexcept { return data[(size_t) position]; }
        void write (float v) noexcept { data[(size_t) position] = v; }
        /** The value written d - 1 frames before the current one. */
        float tap (int d) const noexcept;
        void step() noexcept { position = (position == 0 ? (std::int32_t) data.size() : position) - 1; }
    };
    static float diffuse (Ring& r, float g, float in) noexcept;

    // Rings: 0..3 input diffusers; branch A 4 first diffuser, 5 long, 6 second diffuser, 7 second
    // delay; branch B 8..11 the same.
    std::array<Ring, 12> rings;
    Ring preDelayRing;
    std::array<int, 14> taps {};
    float lowCut = 0, highCutCoefficient = 1, dampingCoefficient = 1, inputDiffusion = 0, firstDiffusion = 0, secondDiffusion = 0;
    float decay = 0, shelfMix = 0, shelfCoefficient = 0;
    float highState = 0, lowCutIn = 0, lowCutOut = 0;
    std::array<float, 2> shelfIn {}, shelfOut {}, damped {};
};

/** A reverb from one of six presets. */
void makeHarmovaReverb (PlateReverb& reverb, int preset, double sampleRate);
} // namespace kelv::hlfx
