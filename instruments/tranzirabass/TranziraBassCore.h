#pragma once

// One Darazadevo Zide channel's sound: the step sequencer or keyboard play driving one voice
// engine, then pan, delay, master gain and reverb. Built on the message thread, then touched
// only by the audio thread.
#include "instruments/tranzirabass/TranziraBassEffects.h"
#include "instruments/tranzirabass/TranziraBassEngine.h"
#include "instruments/tranzirabass/TranziraBassState.h"

#include <array>
#include <memory>

namespace kelv::tranzirabass
{
class Core
{
public:
    Core (const DrState& state, std::shared_ptr<const DllData> data, double sampleRate);

    void noteOn (int channel, int key, int velocity127) noexcept;
    void noteOff (int channel, int key) noexcept;
    void startNote (int key, float velocity) noexcept;
    /** Sound parameter 0..41 of the playing program, clamped to 0..1. */
    void setParam (int index, float value) noexcept;
    /** Sequencer parameters 100, 101 and 110..189 on the edited program's pattern. */
    void setSequencerParam (int number, float value) noexcept;
    /** Stores a sound value in the edited program's record, and plays it when that record sounds. */
    void setEditedSound (int index, float value) noexcept;
    void render (float* left, float* right, int n) noexcept;

    Engine& engine() noexcept { return *voice; }
    const Engine& engine() const noexcept { return *voice; }

    DrState state;
    std::int32_t playingProgram = 0, editedProgram = 0;
    bool editFollowsPlay = false;
    std::int32_t sequencerOn = 0;
    float transpose = 0.0f;
    bool active = false;
    double hostTempo = 125.0;
    float gainLeft = 1.0f, gainRight = 1.0f, masterGain = 1.0f;
    double position = 0.0;

private:
    void releaseSounding() noexcept;
    void resetVoice() noexcept;
    void applySound (int program) noexcept;
    const Pattern& playingPattern() const noexcept { return state.patterns[(size_t) state.programs[(size_t) playingProgram].patternIndex]; }
    Pattern& editedPattern() noexcept { return state.patterns[(size_t) state.programs[(size_t) editedProgram].patternIndex]; }
    double sequencerTempo() const noexcept;
    void sequenceSample() noexcept;

    std::unique_ptr<Engine> voice;
    TranziraDelay delay;
    TranziraReverb reverb;
    double rate, inverseRate;
    std::int32_t lastKey = 0, notesOn = 0, keyCursor = 0, octaveShift = 0, lastStep = -1;
    struct HeldKey
    {
        std::int32_t key = 0;
        float velocity = 0.0f;
    };
    std::array<HeldKey, 20> heldKeys {};
    int heldCount = 0;
    std::array<std::int32_t, 64> sounding {};
    int soundingCount = 0;
    double remaining = 0.0;
};
} // namespace kelv::tranzirabass
