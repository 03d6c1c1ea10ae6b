#pragma once

#include "fx/Effect.h"
#include "fx/classic4/MultibandCrossover.h"
#include "model/EffectSlot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The three-band compressor: High, Mid and Low split by Butterworth or linear-phase crossovers,
// each compressed with its own detector, summed, and optionally limited and soft-clipped.
// Render-thread class; the state functions are pure.
namespace kelv::drmb
{
constexpr int paramCount = 28;

struct DrState
{
    std::int32_t version = 0;
    std::array<std::int32_t, paramCount> values {};
};

/** At least 116 bytes and a version of 0 or less; every integer clamped into its range. */
std::optional<DrState> parseDrState (const std::vector<std::uint8_t>& bytes) noexcept;
void paramsFromDrState (const DrState& state, float* params) noexcept;
float normalizeValue (int v, int min, int max) noexcept;
int denormalizeValue (float x, int min, int max) noexcept;
std::string paramName (unsigned index);
std::string paramText (unsigned index, float value);
std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes);

struct Detector
{
    float sampleRate = 44100.0f, threshold = 1.0f, ratio = 0.0f, releaseTime = 0.1f, knee = 1.0f, attackCutoff = 1000.0f;
    float kneeStart = 0, kneeEnd = 0, q = 0, linear = 0, constant = 0;
    float g0 = 0, g1 = 0;
    float held = 0, envelope = 0, previous = 0, level = 0;
    std::uint32_t counter = 0;

    void setKnee() noexcept;
    void setAttack (float cutoffHz) noexcept;
    void clear() noexcept;
    /** The gain for a detector input y (a release multiplier for the limiter, else null). */
    float gainFor (float y, float* releaseMultiplier) noexcept;
};

struct Band
{
    int type = 0; // 0 High, 1 Mid, 2 Low
    bool iir = true, compress = true;
    float gain = 1.0f;
    CrossoverFilter lowPass, highPass;
    std::array<float, firTaps> kernel {};
    std::array<float, firTaps> lineLeft {}, lineRight {};
    float upper = 0.0f, lower = 0.0f;
    Detector detector;
    std::vector<float> left, right;

    void designFir (float sampleRate) noexcept;
    void clear() noexcept;
    bool active() const noexcept;
};

std::unique_ptr<Effect> createMultibandEffect();
std::unique_ptr<Effect> createMultibandEffectFromState (const std::vector<std::uint8_t>& state);

class MultibandEffect : public Effect
{
public:
    explicit MultibandEffect (std::optional<DrState> drState);

    void prepare (double sampleRate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override;
    int latencySamples() const noexcept override;

private:
    void initialise() noexcept;
    void apply (int index) noexcept;
    void clearStates() noexcept;
    void processChunk (float* left, float* right, int n) noexcept;

    Band bands[3];
    Detector limiter[2];
    float releaseMultiplier = 1.0f;
    float mix[3] { 1.0f, 1.0f, 1.0f };
    float outputGain = 1.0f, rate = 44100.0f;
    bool limiterOn = false;
    std::array<std::int32_t, paramCount> applied {};
    std::optional<DrState> dr;
    int integerRate = 44100;
    bool prepared = false, initialised = false;
    std::array<std::int32_t, paramCount> incoming {};
};
} // namespace kelv::drmb
