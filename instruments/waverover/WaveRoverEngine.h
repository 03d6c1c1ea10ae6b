#pragma once

#include "instruments/waverover/WaveRoverState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv
{
struct SampleData;

namespace waverov
{
constexpr int voiceCount = 64;

/** The channel's sample as the engine plays it: interleaved stereo at 44100 Hz, 16-bit steps. */
struct Sample
{
    std::vector<float> frames;
    std::int32_t frameCount = 0;
};

std::shared_ptr<const Sample> makeSample (const SampleData& source);
std::shared_ptr<const Sample> copySample (const Sample& sample);

struct NoteStart
{
    std::int32_t key = 60;
    float notePan = 0.0f, pan = 0.0f, gain = 1.0f, cents = 0.0f;
};

enum VoiceStage : std::int32_t
{
    attack = 0,
    sustain = 1,
    release = 2,
    tail = 3,
};

struct Voice
{
    std::uint8_t sounding = 0;
    std::int32_t noteId = 0;
    NoteStart note;
    std::int32_t patchKey = 0;
    double time = 0.0, frameStep = 1.0;
    float increment = 0.0f;
    std::int32_t startFrame = 0, endFrame = 0;
    std::array<float, tableSize> positionTable {}, volumeTable {};
    std::int32_t positionLength = 0, volumeLength = 0, volumeIndex = 0;
    float volume = 0.0f;
    std::int32_t stage = attack;
    float envelope = 0.0f, attackStep = 0.0f, releaseStep = 0.0f, lastFrame = 0.0f;
    std::uint8_t audible = 1, mutesPending = 0;
    std::array<MuteSwitch, 64> mutes {};
    std::int32_t muteCount = 0, muteIndex = 0;
    float gainLeft = 0.0f, gainRight = 0.0f;
    std::int32_t tailWrite = 0, tailCount = 0;
    std::array<float, 256> tailLeft {}, tailRight {};
    float dcLeftOut = 0.0f, dcLeftIn = 0.0f, dcRightOut = 0.0f, dcRightIn = 0.0f;
};

struct ScheduledNote
{
    std::int32_t startFrame = 0, endFrame = 0;
    NoteStart note;
};

/** Plays notes along the per-key position and volume curves of a state over a sample.
    Every voice is allocated with the engine; the note calls and `render` run on the audio thread. */
class Engine
{
public:
    Engine();

    void setSampleRate (int rate) noexcept;
    void setTempo (float bpm) noexcept { tempo = bpm; }
    void setSincHalfWidth (int halfWidth) noexcept { sincHalfWidth = halfWidth; }
    /** Shares the state and sample; the caller keeps the replaced ones alive (no freeing here). */
    void setState (const std::shared_ptr<const State>& s) noexcept { state = s; }
    void setSample (const std::shared_ptr<const Sample>& s) noexcept { sample = s; }

    int startVoice (const NoteStart& note) noexcept;
    /** Adds every active voice into an interleaved stereo buffer. */
    void render (float* interleaved, int frames) noexcept;
    void releaseVoice (int index) noexcept;
    void killVoice (int index) noexcept;
    void killAll() noexcept;
    void setVoiceLevel (int index, float gain, float pan) noexcept;
    /** As setVoiceLevel, and the smoothed gains jump there too (a voice that has not sounded yet). */
    void setVoiceLevelNow (int index, float gain, float pan) noexcept;
    int voiceNoteId (int index) const noexcept;
    int voiceKey (int index) const noexcept;
    bool isVoiceHeld (int index) const noexcept;
    bool isVoiceSounding (int index) const noexcept { return index >= 0 && index < voiceCount && voices[(size_t) index].sounding; }
    int voiceStage (int index) const noexcept { return index >= 0 && index < voiceCount ? voices[(size_t) index].stage : -1; }
    bool isIdle() const noexcept { return activeCount == 0; }

private:
    void renderVoice (Voice& v, float* out, int frames) noexcept;
    void removeActive (int index) noexcept;
    void interpolate (double position, const Voice& v, double& left, double& right) const noexcept;

    std::shared_ptr<const State> state;
    std::shared_ptr<const Sample> sample;
    std::vector<Voice> voices;
    std::array<std::int32_t, voiceCount> active {};
    std::int32_t activeCount = 0;
    std::int32_t sampleRate = 44100;
    float samplesPerMinute = 44100.0f * 60.0f, dcCoefficient = 0.99f, tempo = 0.0f;
    double rateRatio = 1.0;
    std::int32_t sincHalfWidth = 0, noteCounter = 0;
};

/** Renders scheduled notes offline with a private engine: interleaved stereo, 2 x frames values. */
std::vector<float> renderNotes (const State& state, const Sample& sample, const std::vector<ScheduledNote>& notes, int rate, float tempo,
                                int sincHalfWidth, int frames);
} // namespace waverov
} // namespace kelv
