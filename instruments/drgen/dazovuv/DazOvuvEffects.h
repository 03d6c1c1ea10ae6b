#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The DazOvuv output effects at the sample rate: the fixed high shelf, the stamped-sample delay
// line that both the chorus and the echo are made of, and those two. init allocates; the rest
// runs on the audio thread without allocating.
namespace kelv
{
/** A high shelf of +5 dB at 12 kHz. */
struct DazOvuvShelfEq
{
    void setSampleRate (float rate) noexcept;
    float process (float x) noexcept;
    void reset() noexcept;

    float sampleRate = 44100.0f;
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/** A two-pole section of a delay line, low-pass or high-pass. */
struct DazOvuvSection
{
    void set (double frequency, double rate) noexcept;
    float process (float x) noexcept;
    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    bool highPass = false;
    double frequency = -1.0, rate = -1.0;
    float b0 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

/** A delay whose length is set by how fast it writes: each sample is stored with a time stamp
    that runs from 0 to 1 over one cycle, and the reader interpolates last cycle's samples at the
    current write time. Modulation speeds the writing up for a moment. */
class DazOvuvDelayLine
{
public:
    void init (int length, double start);
    /** Empties both pages and restarts the write time (no allocation). */
    void clear() noexcept;
    float process (float x) noexcept;

    double minimumAdvance() const noexcept { return 1.0 / size; }
    int lengthSamples() const noexcept { return size; }

    double phaseIncrement = 0.0, speed = 0.0, targetSpeed = 0.0;
    float targetWet = 1.0f, currentWet = 0.0f, feedback = 0.0f, depth = 0.0f;
    DazOvuvSection lowPass, highPass;
    bool lowPassOn = false, highPassOn = false;

private:
    struct Stamped
    {
        float value = 0.0f;
        double stamp = 0.0;
    };
    struct Page
    {
        std::vector<Stamped> samples; // three slots of headroom at the front
        int begin = 3, count = 0, readIndex = 0;
        void empty() noexcept { begin = 3, count = 0, readIndex = 0; }
        Stamped& at (int i) noexcept { return samples[(std::size_t) (begin + i)]; }
        void push (float v, double t) noexcept;
    };

    float read() noexcept;
    void write (float v) noexcept;

    int size = 4;
    Page pages[2];
    int writePage = 0;
    double phase = 0.0, writeTime = 0.0, startTime = 0.0;
};

struct DazOvuvChorus
{
    void setSampleRate (double rate);
    void applySettings() noexcept;
    void process (float* left, float* right, int n) noexcept;

    bool on = false;
    float rate = 0.5f, depth = 0.5f, wet = 0.4f; // raw parameter values
    double sampleRate = 44100.0;
    bool initialized = false;
    DazOvuvDelayLine lines[3];
};

struct DazOvuvDelay
{
    void setSampleRate (double rate);
    void applySettings() noexcept;
    /** Speed targets from the tempo; once per block. */
    void updateSpeeds (double tempo) noexcept;
    void clear() noexcept;
    void process (float* left, float* right, int n) noexcept;

    bool on = false, initialized = false;
    float timeL = 3.0f / 7.0f, timeR = 3.0f / 7.0f, feedback = 0.5f, modulation = 0.3f;
    double lowCutHz = 10.0, highCutHz = 20000.0, wet = 0.25;
    double sampleRate = 44100.0, tempo = 120.0;
    DazOvuvDelayLine lines[2];
};
} // namespace kelv
