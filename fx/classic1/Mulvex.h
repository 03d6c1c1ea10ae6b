#pragma once

#include "fx/Effect.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The twelve-mode multi-effect. process, setPosition and reset run on the audio thread and
// allocate nothing; creation and prepare allocate the buffers.
namespace kelv::mulvex
{
/** The plate reverb of the "Reverb" mode: four input diffusers and a two-half tank. */
class PlateReverb
{
public:
    /** Sizes the lines and taps for the rate and computes the fixed coefficients. */
    void prepare (double sampleRate);
    /** Clears lines, indexes and filter states; the coefficients stay. */
    void clear() noexcept;
    /** Recomputes the decay, damping and level when their integers changed. */
    void setControls (int reverbTime, int damping, int level) noexcept;
    /** One stereo sample: m is the reverb's (wet-scaled) mono input; adds the tank output to l and r. */
    void process (double m, float& l, float& r) noexcept;

    int lineLength (int line) const noexcept { return length[(size_t) line]; }

private:
    struct Tap
    {
        int line, offset;
        double sign, weight, gain;
    };

    double read (int line) const noexcept { return lines[(size_t) line][(size_t) index[(size_t) line]]; }
    void write (int line, double v) noexcept { lines[(size_t) line][(size_t) index[(size_t) line]] = v; }
    void countDown (int first, int last) noexcept;
    double tapSum (const std::array<Tap, 7>& taps) const noexcept;

    double rate = 44100.0;
    std::array<std::vector<double>, 12> lines;
    std::array<int, 12> length {}, index {};
    std::array<Tap, 7> leftTaps {}, rightTaps {};
    double c1 = 0.0, c2 = 0.0, c3 = 0.0, c4 = 0.0, highPass = 0.0;
    double decay = 0.0, damp = 1.0, levelTarget = 0.0, level = -1000.0;
    double hpIn = 0.0, hpOut = 0.0, dampL = 0.0, dampR = 0.0, diffused = 0.0;
    int cachedTime = -1000, cachedDamping = -1000, cachedLevel = -1000;
};

class Mulvex : public Effect
{
public:
    Mulvex();

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { positionBeats = ticks / 960.0; }

    static constexpr int bufferSize = 288008;

private:
    struct Controls
    {
        float x0, y0, xm, ym, lfo, depthX;
        double periodSeconds, phase;
    };

    void distort (float* l, float* r, int n, const Controls& c) noexcept;
    void lofi (float* l, float* r, int n, const Controls& c) noexcept;
    void flanger (float* l, float* r, int n, const Controls& c) noexcept;
    void phaser (float* l, float* r, int n, const Controls& c) noexcept;
    void filter (float* l, float* r, int n, const Controls& c) noexcept;
    void delay (float* l, float* r, int n, const Controls& c) noexcept;
    void reverb (float* l, float* r, int n, const Controls& c) noexcept;
    void stereo (float* l, float* r, int n, const Controls& c) noexcept;
    void trancer (float* l, float* r, int n, const Controls& c) noexcept;
    void stutter (float* l, float* r, int n, const Controls& c) noexcept;
    void vowel (float* l, float* r, int n, const Controls& c) noexcept;
    void ring (float* l, float* r, int n, const Controls& c) noexcept;

    float glideWet() noexcept { return wet += (wetTarget - wet) * 0.01f; }

    /** Per sample: glides the wet, then maps the left and the right sample through
        fn (channel, x, wet) -> output. */
    template <typename Fn>
    void wetChannels (float* l, float* r, int n, Fn&& fn) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const double w = glideWet();
            l[i] = (float) fn (size_t (0), (double) l[i], w);
            r[i] = (float) fn (size_t (1), (double) r[i], w);
        }
    }

    double sampleRate = 44100.0, positionBeats = 0.0;
    float wet = -1.0f, wetTarget = 1.0f;

    std::vector<float> delayL, delayR;
    int delayWrite = 0;
    std::vector<float> stutterL, stutterR;
    int stutterRecorded = 0, stutterRead = 0, stutterSource = 0, stutterFade = 0;
    double stutterPhase = 0.0;
    std::vector<float> stereoL, stereoR;
    int stereoWrite = 0;

    struct FlangerEntry
    {
        double stamp;
        double left, right;
    };
    std::vector<FlangerEntry> flangerRing;
    int flangerWrite = 0, flangerRead = 0;
    double flangerTime = 0.0, flangerRate = -1.0;

    std::array<double, 2> distortState {}, delayFilter {};
    float heldL = 0.0f, heldR = 0.0f;
    int holdCounter = 0;
    std::array<std::array<double, 6>, 2> phaserStages {};
    std::array<double, 2> phaserFeedback {};
    double phaserSweep = -1.0;
    std::array<std::array<double, 32>, 2> lowStates {}, highStates {};
    double trancerEnvelope = 0.0, ringPhase = 0.0;
    struct Band
    {
        double b0, b1, b2, a1, a2;
        std::array<double, 2> s1, s2;
    };
    std::array<Band, 8> vowelBands {};

    PlateReverb plate;
};

std::unique_ptr<Effect> createMulvex();

/** Display text of a parameter; the tempo gives the milliseconds of "Mod rate". */
std::string formatParam (int index, float value, double tempo);
} // namespace kelv::mulvex
