#pragma once

#include "instruments/Instrument.h"
#include "instruments/soundfont/FontCache.h"
#include "instruments/soundfont/SoundFontParams.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::sf
{
/** Envelope stages: 0 delay, 1 attack, 2 hold, 3 decay, 4 sustain, 5 release, 6 off. */
struct VolumeEnvelope
{
    std::uint8_t stage = 6;
    double elapsed = 0.0;
    float delay = 0.0f, attack = 0.0f, hold = 0.0f, decay = 0.0f, release = 0.002f;
    float sustain = 100.0f;     // attenuation in dB, 0..100
    float attenuation = 100.0f; // current dB
    float level = 0.0f;         // linear gain while attacking
    bool emu = false;
};

struct ModulationEnvelope
{
    std::uint8_t stage = 6;
    double elapsed = 0.0;
    float delay = 0.0f, attack = 0.0f, hold = 0.0f, decay = 0.0f, release = 0.002f;
    float sustain = 0.0f, value = 0.0f;
};

struct VoiceLfo
{
    float delay = 0.0f;
    float frequency = 8.176f;
    double elapsed = 0.0;
    double phase = 0.0;
};

struct FontVoice
{
    bool active = false, released = false, sustainHeld = false, choked = false;
    const Zone* zone = nullptr;
    std::int32_t key = 60;
    std::int32_t velocity = 100;
    std::int32_t preset = -1;
    std::uint64_t stamp = 0;
    double position = 0.0;
    bool looping = false, loopUntilRelease = false;
    VolumeEnvelope volEnv;
    ModulationEnvelope modEnv;
    VoiceLfo modLfo, vibLfo;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f, z1 = 0.0f, z2 = 0.0f;
    bool filterOn = false;
    float pitch = 0.0f;
    float gain = 1.0f;
    float panLeft = 1.0f, panRight = 1.0f;
    float reverbSend = 0.0f, chorusSend = 0.0f;
    float lastGain = 0.0f;
    float glide = 0.0f, glideStep = 0.0f;
    std::int32_t glideSteps = 0;
    float fineAtStart = 0.0f;
    float cutoff = 13500.0f;
    float q = 0.7071f;
    bool ignoreNoteOff = false;
};

/** Values of one render block of at most 32 frames, shared by every voice. */
struct BlockValues;

struct FontNoteEvent
{
    std::int32_t key = 0;
    float velocity = 0.0f;
    std::uint8_t on = 0;
    float pan = 0.0f, pitch = 0.0f;
};

/** The channel instrument of kind 42: plays one sample font's presets with up to 256 voices, its
    own reverb and chorus, and two send outputs. Voices and buffers are fixed at construction
    and `prepare`; rendering allocates nothing. */
class SoundFontInstrument : public Instrument
{
public:
    static constexpr int maxVoices = 256;
    static constexpr int maxEvents = 256;
    static constexpr int extraFrames = 16384;

    explicit SoundFontInstrument (std::shared_ptr<FontHandle> handle);
    ~SoundFontInstrument() override;

    void prepare (double rate) override;
    void noteOn (int key, float velocity) override;
    void noteOff (int key) override;
    void allNotesOff() override;
    void sendMidi (const std::uint8_t* bytes, int length) override;
    void setPitchBend (float) override {}
    void setPitch (float coarseCents, float fineCents) override;
    void render (float* left, float* right, int frames, float leftGain, float rightGain) override;
    void setParameter (int index, float value01) override;
    void slideTo (int key, float cents, float frames) override;
    bool supportsSlide() override { return true; }
    void setNextNote (float pan, float pitchCents, bool) override;
    void panic() override;
    void configure (const ChannelDef& channel, double tempo) override;
    bool isSilent() override;
    void beginBlock (int frames) override;
    int extraOutputCount() override { return 2; }
    int extraOutputTarget (int output) override;
    float* extraOutputBuffer (int output, int side) override;

    int activeVoices() const noexcept;

private:
    // Message-thread side of the parameter hand-over.
    std::array<std::array<float, numParams>, 3> exchange {};
    int writeSlot = 0;
    int readSlot = 1;
    std::atomic<int> middleSlot { 2 };
    std::array<std::atomic<float>, numParams> pendingValues {};
    std::atomic<std::uint64_t> pendingMask { 0 };

    // Render side.
    float param (int row) const noexcept;
    void takeParameters() noexcept;
    void checkFont() noexcept;
    int choosePreset() const noexcept;
    float drawRandom() noexcept;
    bool zonePasses (const Zone& z, int zoneIndex, float r, bool counting) noexcept;
    int takeVoice() const noexcept;
    void handleNoteOn (const FontNoteEvent& e) noexcept;
    void handleNoteOff (const FontNoteEvent& e) noexcept;
    void startVoice (FontVoice& v, const Zone& z, int preset, int key, int playingKey, int vel, float pan, float pitch, bool drums) noexcept;
    void releaseVoice (FontVoice& v) noexcept;
    void chokeVoice (FontVoice& v, float fade) noexcept;
    void releaseEveryVoice() noexcept;
    void handleController (int number, int value) noexcept;
    void renderBlock (float* left, float* right, int n, float leftGain, float rightGain) noexcept;
    void renderVoice (FontVoice& v, float* left, float* right, int n, float leftGain, float rightGain, BlockValues& b) noexcept;
    void runReverb (int n) noexcept;
    void runChorus (int n) noexcept;
    void clearEffects() noexcept;

    std::shared_ptr<FontHandle> handle;
    const Font* currentFont = nullptr;
    float sampleRate = 44100.0f;
    std::array<FontVoice, maxVoices> voices {};
    std::uint64_t startCounter = 0;
    std::int32_t keySwitch = -1;
    std::array<std::int32_t, 4096> roundRobin {};
    std::array<std::uint8_t, 128> lastVelocity {};
    std::uint32_t randomState = 0x9e3779b9u;
    std::array<FontNoteEvent, maxEvents> events {};
    int eventCount = 0;
    float nextPan = 0.0f, nextPitch = 0.0f;
    float coarsePitch = 0.0f, finePitch = 0.0f;
    std::array<float, numParams> params {};
    std::array<float, numParams> overrideValues {};
    std::uint64_t overrideMask = 0;
    std::atomic<std::int32_t> channelVoiceLimit { 0 };

    struct MidiState
    {
        float bend = 0.0f, modWheel = 0.0f, pressure = 0.0f, volume = 1.0f, expression = 1.0f, pan = 0.0f;
        float reverbSend = 0.0f, chorusSend = 0.0f;
        float bendRange = -1.0f;
        bool pedal = false;
        int bankSelect = 0, bank = -1, program = -1;
        int rpnMsb = 127, rpnLsb = 127;
        bool rpnZero = false;
    } midi;

    // Effects.
    struct Comb
    {
        std::vector<float> line;
        std::size_t index = 0;
        float damping = 0.0f;
    };
    struct AllPass
    {
        std::vector<float> line;
        std::size_t index = 0;
    };
    std::array<std::array<Comb, 8>, 2> combs;
    std::array<std::array<AllPass, 4>, 2> allPasses;
    std::vector<float> chorusLine;
    std::size_t chorusWrite = 0;
    double chorusPhase = 0.0;
    double chorusRate = 0.0;
    std::vector<float> effectLeft, effectRight, reverbBus, chorusBus;
    std::array<std::vector<float>, 4> extra;
    std::array<std::int32_t, 2> targets { -1, -1 };
    int extraPosition = 0;
    int tail = 0;
};

std::unique_ptr<Instrument> createSoundFontInstrument (std::shared_ptr<FontHandle> handle);

/** Active voices of a SoundFont instrument; -1 for any other instrument. */
int activeVoiceCount (Instrument& instrument);

/** The windowed-sinc table of 8 or 16 taps: 513 phases of `taps` coefficients. */
const float* sincTable (int taps);
} // namespace kelv::sf
