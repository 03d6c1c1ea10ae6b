#pragma once

#include "instruments/NoteEffectProcessor.h"
#include "instruments/nfx/SequencerKeys.h"
#include "instruments/nfx/SequencerSettings.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kelv::nfx
{
/** One program ready to play. */
struct CompiledProgram
{
    int fixed1 = -1, mode = 1, steps = 16, gate = 90, stepLength = 4, latch = 0, missingKeys = 0;
    int inputLow = 0, inputHigh = 127, outLow = 0, outHigh = 127, order = 0, fixedKey = 64, octave = 0;
    int inputQuantize = 1, transpose = 0, swing = 0, restartOn = 0, scaleKey = 0, scale = 0, scaleMode = 0;
    bool pageLock = false;
    int page = 0, keyLow = 0, keyHigh = 127;
    bool polyOctaves = false, polyKeys = false;
    int missingOctave = 0;
    bool channelLane = false;
    int randomVelocity = 0, randomGate = 0, randomStart = 0, smartBend = 0, input = 0;
    bool passOutside = false;
    int velocityMode = 0;
    std::array<std::array<std::int8_t, 64>, 6> lanes {};

    seq::KeyOptions keyOptions() const noexcept;
};

/** A bank compiled on the message thread, immutable once published. */
struct SequencerBank
{
    std::vector<CompiledProgram> programs;
    int currentProgram = 0, chain = -1, chainGrid = 5, programChangeMode = 0, programCeiling = 0;
    bool chainRestarts = false;
    std::array<std::array<int, 8>, 16> chainTable {};
};

SequencerBank compileSequencerBank (const SequencerSettings& settings);

/** Beats of a step length index, and of a quantize grid index (0: none). */
double stepBeats (int stepLength) noexcept;
double gridBeats (int index) noexcept;

/** The mode a program plays in with h keys held: 0 off, 1 sequence, 2 thru. */
int effectiveMode (const CompiledProgram& program, int held) noexcept;

/** A step sequencer and arpeggiator over the keys held on its channel. */
class Sequencer : public Processor
{
public:
    explicit Sequencer (const SequencerSettings& settings);
    Kind kind() const noexcept override { return sequencer; }
    void releaseAll (EventBuffer& out) noexcept override;
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    bool hasActiveVoices() const noexcept override;
    bool update (const std::vector<std::uint8_t>& payload) override;
    void programChange (int program) noexcept override { pendingProgramChange = std::clamp (program, 0, 127); }

private:
    struct Note
    {
        int key = 0, velocity = 0, voiceId = 0;
        double delay = 0.0, remaining = 0.0;
        bool sounding = false;
    };
    struct Thru
    {
        int inputId = 0, outputId = 0, key = 0;
    };

    const CompiledProgram& program() const noexcept { return bank().programs[(size_t) programInUse]; }
    const SequencerBank& bank() const noexcept { return exchange.settings(); }
    int drawBits() noexcept;
    void releaseNotes (int offset, EventBuffer& out) noexcept;
    void select (int p, int offset, EventBuffer& out) noexcept;
    void handleProgramChange (int p, int offset, EventBuffer& out) noexcept;
    void incoming (const VoiceEvent& e, int offset, double position, EventBuffer& out) noexcept;
    void passThrough (const VoiceEvent& e, int offset, EventBuffer& out) noexcept;
    void rebuildKeys() noexcept;
    void stepEngine (int i, double position, EventBuffer& out) noexcept;
    void emitStart (const Note& n, int offset, EventBuffer& out) noexcept;
    void emitRelease (int voiceId, int key, int offset, EventBuffer& out) noexcept;
    void forgetKeys() noexcept;

    SettingsExchange<SequencerBank> exchange;
    int programInUse = 0, lastBankProgram = 0, activeChain = -1, pendingChain = -1, lastBankChain = -1;
    bool chainSwitchPending = false;
    double chainStart = 0.0, lastChainTime = -1.0;
    int lastSmartBend = 0;
    bool cutPending = false;
    int pendingProgramChange = -1, lastMode = -1;

    double rate = 44100.0, tempo = 140.0, samplesPerStep = 0.0, sequenceStart = 0.0;
    bool started = false, wasPlaying = false;
    double blockEnd = 0.0;
    int lastStep = -1;
    bool retrigger = false;
    long long lastQuantizeCell = -1;
    bool hasQuantizeCell = false;
    int freeRun = 0; // 0 idle, 1 running, 2 running out
    double freeClock = 0.0;
    long long countdown = 0;

    seq::KeyEntries heldKeys, playedKeys;
    seq::KeyList keyList;
    bool keysDirty = false;
    int orderCounter = 0;
    seq::Detection detection;

    std::array<Note, 16> notes {};
    int noteCount = 0;
    std::array<Thru, 64> thru {};
    int thruCount = 0;
    VoiceIdCounter ids;
    std::uint32_t random = 0x2545F491u;
    int lastRandomIndex = -1, repeatCount = 0;
};
} // namespace kelv::nfx
