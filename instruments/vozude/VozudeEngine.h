#pragma once

#include "instruments/vozude/VozudePatch.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// The playing half of the Vozude instrument: 128 note records, a fixed pool of voices and the
// block renderer that runs each voice's control blocks and its partial bank. Audio thread only,
// except construction; nothing here allocates after construction.
namespace kelv::vozude
{
struct VozudeNote
{
    bool active = false, held = false;
    int key = 60;
    double velocity = 1.0, volume = 1.0, pan = 0.0, notePan = 0.0, pitch = 0.0;
    float bendBase = std::numeric_limits<float>::quiet_NaN();
    std::int64_t startTime = 0;
    std::uint64_t serial = 0;
    std::array<int, 18> voices { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };
    int voiceCount = 0;
};

/** A voice's running state of one modulation target. */
struct VozudeModulatorState
{
    VozudeEnvelopeState envelope, lfoFade;
    std::uint32_t lfoPhase = 0;
    double lfoOutput = 0.0;
    double smoothed = 0.0;
    std::array<double, 11> inputLast {}, inputValue {};
    std::array<bool, 11> inputValid {};
};

struct VozudeVoice
{
    bool active = false, released = false, firstBlock = true, finished = false;
    int note = -1, part = 0;
    std::uint64_t serial = 0;
    double notePitch = 0.0, velocity = 1.0, volume = 1.0, pan = 0.0;
    double unisonPan = 0.0, unisonDetune = 0.0, unisonGain = 1.0;
    double panPosition = 0.0; // the pan target's share of the voice's position
    float bendBase = std::numeric_limits<float>::quiet_NaN(), lastBend = 0.0f, pendingBend = 0.0f;
    float slideValue = 0.0f, slideTarget = 0.0f, slideStep = 0.0f;
    float slideFramesLeft = 0.0f;
    int controlLeft = 0;
    int tailCounter = -1;
    int fadeInPosition = 0;
    double pitchUsed = std::numeric_limits<double>::quiet_NaN();
    double f0n = 0.0;
    int slotsInUse = 0, harmonics = 0, renderSlots = 0;
    float decay = 0.0f;
    std::array<VozudeModulatorState, vozudeModulations> modulators; // by VozudeTarget
    std::array<double, 13> inputs {};
    double previousStep = 0.0;
    double timbreMixUsed = -1.0;
    double detuneCents = 0.0;
    std::array<double, 2> cutoffShift {}; // octaves the cutoff modulation moves each filter
    alignas (32) std::array<double, vozudeSlots> y1 {}, y0 {}, k {};
    alignas (32) std::array<double, vozudeSlots> glide {}; // amplitude minus target
    alignas (32) std::array<float, vozudeSlots> target {}, decays {};
    alignas (32) std::array<float, vozudeSlots> filterGain {}; // the filters' gain on each slot at the current pitch
    alignas (32) std::array<double, vozudeSlots> cycles {};
    alignas (32) std::array<float, vozudeSlots> hz {}, log2Hz {};
    alignas (32) std::array<double, vozudeSlots> frequency {}; // each slot's frequency as the partials run it
    VozudeImagePlayhead imageHead;
    VozudeModuleVoice modules;
};

/** One control block of a modulator: base value, envelope, LFO and input curves combined by
    the target's rule, then smoothed. `inputs` 0..10 feed the curves, 11 is the LFO speed and 12
    the LFO amount. `sharedPhase` (may be null) is the part's phase for a shared LFO. */
double updateVozudeModulator (const PartModulator& m, VozudeModulatorState& state, const std::array<double, 13>& inputs, bool firstBlock,
                              double dt, const std::uint32_t* sharedPhase) noexcept;
/** A voice's state of a modulator at the voice's start. */
void startVozudeModulator (const PartModulator& m, VozudeModulatorState& state) noexcept;

class VozudeEngine
{
public:
    static constexpr int maxFrames = 512;
    static constexpr int voiceCount = 96; // the largest pool a patch asks for

    VozudeEngine();

    /** Plays the patch from now on (null: silent); all notes and voices are dropped. */
    void setPatch (const Patch* patch) noexcept;
    const Patch* currentPatch() const noexcept { return patch; }
    void reset() noexcept;

    /** Returns the note record, or -1 without a patch. Pitch in cents relative to note 60. */
    int startNote (int key, double velocity, double volume, double pan, double pitchCents, double notePan) noexcept;
    void releaseNote (int note) noexcept;
    void freeNote (int note) noexcept;
    /** frames <= maxFrames; adds into the buffers. */
    void blockRender (float* left, float* right, int frames) noexcept;
    void idleAdvance (int frames) noexcept;
    bool hasActiveVoices() const noexcept;
    /** Whether the patch's effect rack still sounds after the voices ended. */
    bool effectTailSounds() const noexcept;

    std::array<VozudeNote, 128> notes;
    std::vector<VozudeVoice> voices;
    float pitchOffset = std::numeric_limits<float>::quiet_NaN();
    bool notesChanged = false;

private:
    const Patch* patch = nullptr;
    std::uint64_t nextSerial = 0;
    std::uint32_t randomState = 1779033703u;
    std::int64_t sampleClock = 0;
    double mainGain = 1.0;
    alignas (32) double lanes[maxFrames][4] {};
    float mixL[maxFrames] {}, mixR[maxFrames] {};

    int takeVoice() noexcept;
    double nextRandom() noexcept; // 0..1
    void startVoice (VozudeVoice& v, int noteIndex, int part, int unisonIndex, double randomOffset) noexcept;
    void freeVoice (int index) noexcept;
    void controlBlock (VozudeVoice& v) noexcept;
    void retune (VozudeVoice& v, double pitch) noexcept;
    /** Moves the partials to new frequencies (cycles per sample), each keeping its phase. */
    void moveFrequencies (VozudeVoice& v, const double* frequencies) noexcept;
    /** The working spectrum of a block: timbre, image, filters and modules. */
    void buildSpectrum (VozudeVoice& v, double gain) noexcept;
    void refilter (VozudeVoice& v) noexcept;
    alignas (32) std::array<float, vozudeSlots> spectrum {}, timbreScratch {};
    alignas (32) std::array<double, vozudeSlots> frequencyScratch {};
    std::array<float, 3 * 521> imageScratch {};
    VozudeModuleScratch moduleScratch;
    int blockOffset = 0; // frames of the current render block before the control block at hand
    void updateModulators (VozudeVoice& v, const PatchPart& P) noexcept;
    void firstBlockScales (VozudeVoice& v, const PatchPart& P) noexcept;
    void smoothMainGain (int frames, float* left, float* right) noexcept;
};
} // namespace kelv::vozude
