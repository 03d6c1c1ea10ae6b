#pragma once

#include "instruments/NoteGlide.h"
#include "instruments/drgen/common/WaveFile.h"
#include "instruments/drgen/dizavuzu/DizaVuzuState.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
/** What the engine keeps per MIDI key: its level, gains, pitch and glide. */
struct DizaVuzuKey
{
    bool active = false, held = true;
    double gain = 1.0, pan = 0.0, fine = 0.0;
    NoteGlide glide; // pendingBend holds the channel pitch changes not yet applied
    float reference = std::nanf (""), applied = 0.0f;
};

/** One drum hit, synthesised at 44.1 kHz and resampled to the output rate at its key's pitch. */
struct DizaVuzuVoice
{
    struct Oscillator
    {
        float phase = 0.0f, sweep = 1.0f, baseIncrement = 0.0f, depth = 0.0f, decay = 0.0f;
    };

    static constexpr int bufferSize = 2062;

    std::int32_t key = -1, serial = 0;
    bool released = false, playing = false;
    float velocityLevel = 1.0f, pitchRatio = 1.0f, outputRate = 44100.0f;
    std::array<float, bufferSize> buffer {};
    std::int32_t buffered = 0;
    double readPosition = 0.0, readStep = 0.0;
    float hpFrequency = 100.0f, hpDamping = 1.0f, hpRate = 44100.0f;
    float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f, x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float drive = 0.0f, outputLevel = 0.0f, decayCountdown = 0.0f, decayStep = 1.0f, decayEnvelope = 0.0f, attackEnvelope = 0.0f,
          attackRate = 1.0f;
    Oscillator osc1, osc2;
    float clickPosition = 1.0f, clickSpeed = 0.0f, clickLevel = 0.0f;
    float clipLow = 0.0f;
    std::int32_t osc2Delay = 0, silentCount = 10000000;
    double noisePosition = 0.0, noiseStep = 1.0;
    float noiseLevel = 0.0f, noiseOffset = 0.0f;
    float noiseEnvLevel = 0.0f, noiseEnvTarget = 0.0f, noiseEnvRate = 0.0f, noiseDecayRate = 0.0f, noiseSustain = 0.0f;
    float noiseCoefficient = 0.0f;
    std::array<float, 4> noiseFilter {};
};

/** The one-shot drum engine: 99 voices over the shared wave table and optional noise sample.
    Built off the audio thread; one thread at a time afterwards, and rendering allocates nothing. */
class DizaVuzuEngine
{
public:
    static constexpr int maxVoices = 99;
    static constexpr int maxFrames = 512;

    DizaVuzuEngine();

    /** False when the table is missing or shorter than 2 frames. */
    bool install (const DizaVuzuStateRecord& record, std::shared_ptr<const Wave> table, std::shared_ptr<const Wave> noise, double sampleRate);
    int noteOn (int key, double velocityGain, double gain, double pan, double fineCents) noexcept;
    void releaseKey (int key) noexcept;
    void releaseAll() noexcept;
    void applyPitch (float coarseCents, float fineCents) noexcept;
    void slideHeld (int key, float pitchCents, float samples, float channelPitchCents) noexcept;
    /** Adds n samples (at most 512) of all voices into left and right. */
    void render (float* left, float* right, int n) noexcept;
    bool isSilent() const noexcept;

    std::array<float, 128> keyLevel {};
    std::array<float, dizaVuzuParamCount> params {};
    std::shared_ptr<const Wave> table, noise;
    double sampleRate = 44100.0;
    std::vector<DizaVuzuVoice> voices;
    std::int32_t serialCounter = 0;
    std::array<DizaVuzuKey, 128> keys {};

private:
    float lookup (double x) const noexcept;
    float synthesise (DizaVuzuVoice& v) const noexcept;
    void startVoice (DizaVuzuVoice& v) const noexcept;
    void endVoice (DizaVuzuVoice& v) const noexcept;

    std::array<float, 128> keyGainL {}, keyGainR {}, keyPitch {};
    std::vector<float> voiceOut;
};

/** base and name joined with "\" when base uses only backslashes, else "/" (none when base
    already ends in a separator or is empty). */
std::string dizaVuzuJoinPath (const std::string& base, const std::string& name);

/** The wave of a path, tried again with "/" for every "\" when that gives nothing. */
std::shared_ptr<const Wave> dizaVuzuLoadWavePath (const std::string& path);
} // namespace kelv
