#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelv
{
/** One envelope-and-LFO unit as a channel stores it: 17 little-endian i32 (68 bytes). */
struct EnvelopeUnitSettings
{
    std::int32_t flags = 0; // bit 0 env ticks, bit 1 LFO ticks, bit 2 off-unit at 1, bit 5 tick sync
    std::int32_t envelopeOn = 0;
    std::int32_t delay = 0, attack = 0, hold = 0, decay = 0;
    std::int32_t sustain = 0;
    std::int32_t release = 0;
    std::int32_t envAmount = 0;
    std::int32_t lfoDelay = 0, lfoAttack = 0;
    std::int32_t lfoAmount = 0;
    std::int32_t lfoSpeed = 0;
    std::int32_t lfoShape = 0;
    std::int32_t attackTension = 0, decayTension = 0, releaseTension = 0;
};

/** The channel envelope block: five units (pan, volume, cut-off, resonance, pitch) and six shared
    values, 364 bytes. */
struct ChannelEnvelopeSettings
{
    static constexpr size_t byteSize = 364;

    std::array<EnvelopeUnitSettings, 5> units {};
    std::int32_t reserved1 = 0, reserved2 = 0;
    std::int32_t baseCutoff = 256;
    std::int32_t baseResonance = 0;
    std::int32_t reserved3 = 0;
    std::int32_t filterType = 0;

    /** Reads a block from bytes; missing bytes read as 0. */
    static ChannelEnvelopeSettings fromBytes (const std::uint8_t* data, size_t size) noexcept;
    /** Reads 91 i32 values as a block (missing values 0). */
    static ChannelEnvelopeSettings fromValues (const std::int32_t* values, size_t count) noexcept;
};

/** Runtime of one unit, derived by ChannelEnvelopeSet::configure. */
struct EnvelopeUnit
{
    struct Tension
    {
        float curveA = 0.0f, curveInv = 0.0f, curveLog = 0.0f;
        float apply (float p) const noexcept;
        float inverse (float y) const noexcept;
    };

    std::int32_t flags = 0, envelopeOn = 0, attackRaw = 0, envAmountRaw = 0, lfoAmountRaw = 0;
    std::int32_t delayTicks = 0, holdTicks = 0, lfoDelayTicks = 0;
    float attackStep = 1.0f, sustain = 0.0f, decayStep = -1.0f, releaseStep = -1.0f, envAmount = 0.0f;
    float lfoAttackStep = 1.0f, lfoAmount = 0.0f;
    std::uint32_t lfoPhaseStep = 0, songPhase = 0;
    const float* lfoTable = nullptr;
    Tension attackCurve, decayCurve, releaseCurve;
};

/** DR-style channel modulation: five envelope/LFO units clocked in DR ticks, giving pan, volume,
    cut-off, resonance and pitch per tick; configured off the audio thread, read-only while voices
    use it (except songPhase, written on the audio thread before ticking). */
struct ChannelEnvelopeSet
{
    std::array<EnvelopeUnit, 5> units {};
    std::int32_t baseCutoff = 256, baseResonance = 0, filterType = 0;
    std::uint8_t tickSync = 0;
    std::uint8_t anyTempoSynced = 0; // some unit counts its envelope in tempo-locked ticks
    std::int64_t tickIndex = 0;      // tempo-synced counter, advanced by the user
    float timeScale = 1.0f;          // 44100 / sample rate, set by the user

    struct UnitState
    {
        std::int32_t count = 0;
        std::int32_t stage = 9; // 0 delay, 1 attack, 2 hold, 3 decay, 4 sustain, 6 release, 9 finished
        std::int32_t lfoDelay = 0;
        std::uint32_t lfoPhase = 0;
        float position = 0.0f, value = 0.0f, lfoFade = 0.0f, lfoOut = 0.0f;
    };

    struct VoiceState
    {
        std::array<UnitState, 5> units {};
        std::int32_t jump = 0;
        float pan = 0.0f, volume = 1.0f, cutoff = 0.0f, resonance = 0.0f, pitch = 0.0f;
        std::int32_t filterKind = 0, secondStage = 0;
        std::uint8_t filterUsed = 0;
        float filterState[2][4] {};
        float filterState2[2][4] {};
        std::int32_t fadeCounter = -1; // closing fade; -1 = not started
        std::uint8_t released = 0;
        std::uint8_t gainsSet = 0;
        float gainLeft = 0.0f, gainRight = 0.0f;
    };

    static void configure (ChannelEnvelopeSet& set, const ChannelEnvelopeSettings& settings, int ppq, double tempo) noexcept;
    static void startVoice (VoiceState& voice, const ChannelEnvelopeSet& set) noexcept;
    static void tick (VoiceState& voice, const ChannelEnvelopeSet& set) noexcept;
    /** Note-off of one unit: below stage 7 it enters release from its current level. */
    static void releaseUnit (UnitState& unit, const EnvelopeUnit& runtime) noexcept;
    /** Advances the tempo-synced counter by one tick and sets songPhase of tick-synced units. */
    void advanceTick() noexcept;
};

/** Biquad of DR filter types 1 low-pass, 2 band-pass, 3 high-pass, other notch. */
struct DrBiquadCoefs
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};
void drBiquadCoefs (int type, float cut, float res, float timeScale, float& w, float& q, DrBiquadCoefs& coefs) noexcept;
/** In place over interleaved stereo; state holds x1, x2, y1, y2 per channel. */
void drBiquadProcess (float state[2][4], const DrBiquadCoefs& c, const float* input, float* output, int frames) noexcept;
/** Type 6 state-variable section over interleaved stereo; state holds low, band per channel. */
void drSvfProcess (float state[2][4], float f, float q, const float* input, float* output, int frames) noexcept;

/** A raised-cosine fall over 441 samples. */
void fillDeclickCurve (float* values441) noexcept;
/** The shared 441-value declick curve. */
const float* declickCurve() noexcept;

/** Portamento length in beats of a stored portamento time. */
double portaBeats (float portaTime) noexcept;

/** The tick resolution a channel's tempo-synced envelopes count in: its first model parameter
    (1 below 2, at most 65536), or 96 when it has none or it is not a number. */
std::int32_t envelopeTicksPerQuarter (const float* modelParams, size_t count) noexcept;

/** Configures the set from a stored envelope block for a resolution (held to 24..3840), tempo and
    sample rate. A set counting tempo-synced ticks keeps its counter when it still counts them. */
void reconfigureEnvelopes (ChannelEnvelopeSet& set, const std::uint8_t* block, size_t size, std::int32_t ticksPerQuarter,
                           double tempo, double sampleRate) noexcept;

extern const float kLn601;
extern const float kLn51;
extern const float kLnQ;

/** Voice release shared by the channel-envelope synths: every unit before its release enters it;
    without a volume envelope the closing fade starts at once. */
void releaseVoiceEnvelope (ChannelEnvelopeSet::VoiceState& voice, const ChannelEnvelopeSet& set) noexcept;

/** Voice output stage: applies the envelope's volume, pan and filter, constant-power pan and the
    volume to an interleaved stereo block, ramps the gains across the block, applies the closing
    fade once started and adds into left and right. Returns true when the closing fade is done.
    A maxGainStep above 0 limits the gain change per sample (a voice then starts from silence
    unless its volume starts at full level). */
bool mixVoiceOutput (const ChannelEnvelopeSet& set, ChannelEnvelopeSet::VoiceState& voice, float* block, float* scratch,
                     int frames, float volume, float pan, float* left, float* right, float maxGainStep = 0.0f) noexcept;
} // namespace kelv
