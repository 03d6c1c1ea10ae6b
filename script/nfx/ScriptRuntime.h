#pragma once

// The machinery of one Script channel, shared by the files of script/nfx only.
#include "instruments/NoteEffectProcessor.h"
#include "script/nfx/NfxScript.h"
#include "script/python/PythonRuntime.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>

namespace kelv::nfx::script
{
/** One block handed from the audio thread to the Python thread and answered there. Only `state`
    hands a frame over: the writer fills the rest before it publishes the state. */
struct BlockFrame
{
    static constexpr int inputCapacity = 256;
    static constexpr int outputCapacity = 768;

    enum : std::int32_t
    {
        free = 0,
        submitted = 1,
        answered = 2
    };

    std::atomic<std::int32_t> state { free };
    std::int32_t blockSamples = 0;
    double sampleRate = 44100.0, tempo = 140.0, ticks = 0.0;
    std::uint8_t playing = 0;
    std::uint8_t reset = 0;
    std::array<VoiceEvent, inputCapacity> input {};
    std::int32_t inputCount = 0;
    std::array<VoiceEvent, outputCapacity> output {};
    std::int32_t outputCount = 0;

    void addOutput (const VoiceEvent& e) noexcept
    {
        if (outputCount < outputCapacity)
            output[(size_t) outputCount++] = e;
    }
};

/** A voice the script triggered and has not released. */
struct ScriptVoice
{
    std::int32_t id = 0;
    std::int32_t key = 60;
    std::int32_t colour = 0;
    std::int32_t output = 0;
    bool routed = false; // whether the voice produces events at all
};

/** The script's side of a Script channel: its interpreter slot and state, run on the Python
    thread. The audio thread touches only the frame ring, the deferral buffer and the atomics. */
class Runtime : public Monitor, public python::Service, public std::enable_shared_from_this<Runtime>
{
public:
    Runtime();
    ~Runtime() override;

    // Monitor
    std::string log() override;
    std::uint64_t version() override { return changes.load(); }
    void clearLog() override;
    std::string status() override;
    Values values() override;
    std::vector<float> outputs() override;
    void restart() override;

    /** Python thread: answers every submitted frame. */
    void poll() override;

    /** Message thread: takes a new preset text (recompiling when the source changed). */
    bool update (const std::vector<std::uint8_t>& payload);
    void setTag (std::uint32_t tag);

    /** Audio thread. */
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept;
    void setParameter (int index, float value) noexcept;

    // ---- state shared with the host module (Python thread unless atomic) -------------------
    static constexpr int ringSize = 8;
    static constexpr int deferCapacity = 256;
    static constexpr int maxControls = 256;
    static constexpr int maxOutputs = 64;

    std::vector<ScriptVoice> voices;
    std::vector<VoiceEvent> pendingOutput;
    std::map<std::string, double> extraValues;
    std::unique_ptr<BlockFrame[]> frames;
    std::uint64_t written = 0, collected = 0; // audio thread
    std::uint64_t polled = 0;                 // Python thread
    std::array<VoiceEvent, deferCapacity> deferred {};
    std::int32_t deferredCount = 0;
    std::atomic<std::uint8_t> resetRequested { 0 };
    std::atomic<std::uint8_t> idle { 1 };
    std::uint32_t tag = 0;
    bool hasSource = false;
    std::string source, settings;
    std::vector<double> appliedValues;
    std::vector<std::string> appliedTexts;
    int vmSlot = 0;
    bool ok = false, stopped = false;
    std::shared_ptr<const Info> hostInfo;
    std::atomic<const Info*> audioInfo { nullptr };
    std::vector<std::shared_ptr<const Info>> retainedInfos;
    std::mutex infoMutex;
    std::shared_ptr<const Info> monitorInfo;
    std::array<std::atomic<double>, maxControls> controlValues {};
    std::mutex textMutex;
    std::vector<std::string> texts;
    std::array<std::atomic<float>, maxOutputs> outputValues {};
    std::atomic<std::int32_t> outputCount { 0 };
    std::atomic<std::uint8_t> keepAlive { 0 };
    std::atomic<std::int32_t> voiceCount { 0 };
    std::mutex logMutex;
    std::string logText, statusText;
    std::atomic<std::uint64_t> changes { 0 };
    std::string lastError;
    int repeatCount = 0;
    BlockFrame* current = nullptr;
    std::int32_t currentOffset = 0;
    std::int32_t nextId = 0;
    double freeClock = 0.0;
    bool wasPlaying = false;
    bool hasOnTick = false, hasOnTriggerVoice = false, hasOnReleaseVoice = false;
    bool started = false;

    /** Python thread (inside a job or a poll). */
    void compileOnPythonThread (const std::string& presetText, bool keepValues);
    void reportError (const std::string& text);
    void setStatus (const std::string& text);
    void appendLog (const std::string& text);

private:
    void compile (const std::string& presetText, bool keepValues);
    void answer (BlockFrame& frame);
    void deliver (const VoiceEvent& e);
    BlockFrame& frame (std::uint64_t count) noexcept { return frames[(size_t) (count % ringSize)]; }
};

/** The processor of kind Script: the audio thread's face of a `Runtime`. */
class ScriptProcessor : public Processor
{
public:
    ScriptProcessor();
    Kind kind() const noexcept override { return scriptKind; }
    void releaseAll (EventBuffer& out) noexcept override;
    void process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept override;
    bool hasActiveVoices() const noexcept override;
    bool update (const std::vector<std::uint8_t>& payload) override { return runtime->update (payload); }
    void setParameter (int index, float value) noexcept override { runtime->setParameter (index, value); }
    float readout (int index) noexcept override;
    void setTag (std::uint32_t tag) override { runtime->setTag (tag); }

    const std::shared_ptr<Runtime> runtime;
};

// The native module "_kelvnfx" (ScriptHostModule.cpp); Python thread only.
/** Makes the module in the current slot. */
void addHostModule();
/** The runtime the current slot's host functions work for; null while a script is only described. */
void setSlotRuntime (int slot, Runtime* runtime);
} // namespace kelv::nfx::script
