#pragma once

#include "fx/blocks/RackUnits.h"
#include "fx/blocks/ZavovarEngine.h"

#include <array>
#include <memory>

// The effect section of the Vozude instrument: distortion, chorus, tempo delay, plate reverb, a
// join point for a second signal and the compressor, in an order the patch chooses. The rack is
// built whole (allocating) and then processes and skips without allocating.
namespace kelv::hlfx
{
struct VozudeRackParams
{
    // Distortion.
    int distortionMode = 0, distortionOversampling = 0, drive = 0, bias = 0, distortionLevel = 1000, distortionMix = 0, distortionLowPass = 1100;
    // Chorus.
    int chorusVoices = 0, chorusDepth = 0, chorusRate = 0, chorusDelay = 0, chorusVariation = 0, chorusPan = 0, chorusMix = 0;
    // Tempo delay.
    int delayOn = 0, delayMode = 0, delayFeedback = 0, delayTime = 48, delayOffset = 0, delayInput = 1000, delayPan = 0, delayLowCut = 0,
        delayHighCut = 1050, delayFilterInLoop = 0;
    // Reverb.
    int reverbOn = 0, reverbLowCut = 0, reverbHighCut = 1050, reverbPreDelay = 0, reverbSize = 40, reverbDiffusion = 100, reverbDecay = 0,
        reverbDamping = 1050, reverbLowDecay = 2, reverbLevel = 1000;
    std::array<int, 6> order { 0, 1, 2, 3, 4, 5 };
    double sampleRate = 44100.0, tempo = 120.0;
    std::shared_ptr<ZavovarPreset> compressorPreset;
    int compressorAmount = 1000;
};

/** The instrument's handle on its rack. */
class RackHook
{
public:
    virtual ~RackHook() = default;
    virtual bool isActive() const noexcept = 0;
    virtual bool isFinished() const noexcept = 0;
    /** frames <= 512; the second signal may be null. */
    virtual void process (float* left, float* right, float* secondL, float* secondR, int frames, bool notesActive) noexcept = 0;
    virtual void skip (int frames) noexcept = 0;
};

/** A rack built from the record (allocates). */
std::shared_ptr<RackHook> makeVozudeRack (const VozudeRackParams& params);

/** A note word's frequency: 16.35 Hz times 2^(w/100). */
double vozudeNoteHz (int word) noexcept;
/** The tempo delay's echo time in seconds for a time word (negative: free, else 1/192 beats). */
double vozudeDelaySeconds (int word, double tempo) noexcept;
/** The distortion's curve for one driven sample in a mode (1..10, other values quantise). */
float vozudeShape (int mode, float s, float biasValue, float inputMix, double quantiserStep) noexcept;
} // namespace kelv::hlfx
