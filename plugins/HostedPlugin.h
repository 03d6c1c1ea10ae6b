#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kelv
{
struct PluginRef;

/** The hosting options a hosted instrument or effect copies from its plugin reference. */
struct PluginMidiOptions
{
    bool releaseVelocity = true;
    bool sendBendRange = false;
    bool modXAftertouch = false;
    bool allNotesOffOnStop = true;
    bool resetOnFlush = true;
    bool sendLoopPosition = true;
    bool notifyRender = true;
    std::int32_t bendRange = 12;

    static PluginMidiOptions from (const PluginRef& ref);
};

/** The code recorded for a crash caught as a C++ exception (the code Windows gives them). */
constexpr int pluginExceptionCode = (int) 0xE06D7363u;

/** Writes one crash into the process-wide ring; safe on the audio thread. */
void recordPluginCrash (const std::string& name, int code) noexcept;

/** Keeps a plugin whose code faulted alive, untouched, until the process ends. */
void parkCrashedPlugin (std::unique_ptr<juce::AudioPluginInstance> crashedPlugin);

/**
    What hosted instruments and effects share: the owned plugin instance, the crash guard, the
    160 MIDI control values and the message-thread operations (render mode, reset, state).

    Every call into the plugin runs through `guarded`; a fault marks the plugin crashed for good,
    is recorded in the crash ring, and no later call reaches the plugin again.
*/
class HostedPlugin
{
public:
    static constexpr int firstControl = 4096;
    static constexpr int controlCount = 160;

    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, int maxBlockSize, const PluginMidiOptions& options);
    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    const std::string& name() const noexcept { return pluginName; }
    bool isCrashed() const noexcept { return crashed.load(); }
    const PluginMidiOptions& midiOptions() const noexcept { return options; }
    int maxBlock() const noexcept { return maxBlockSize; }

    /** A stored MIDI control value (index 4096..4255), -1 when never sent or out of range. */
    int controlValue (int index) const noexcept;

    // Message thread
    void setRenderMode (bool offline);
    void flushReset();
    std::optional<std::string> captureState();
    /** MIDI controls for 4096..4255, else the plugin parameter with host notification. */
    void setControlValue (int index, float value);

    // Render threads
    /** MIDI controls for 4096..4255, else the plugin parameter when its value differs. */
    void setParameter (int index, float value) noexcept;
    float getParameter (int index) noexcept;
    int latencySamples() const noexcept;
    /** Sends the changed control values into the block's MIDI. */
    void flushControls (juce::MidiBuffer& midi) noexcept;

    /** Runs a call into the plugin; false (and the plugin marked crashed) when it faulted. */
    template <typename Call>
    bool guarded (Call&& call) noexcept
    {
        if (crashed.load())
            return false;
        try
        {
            call();
            return true;
        }
        catch (...)
        {
            markCrashed (pluginExceptionCode);
            return false;
        }
    }

    void markCrashed (int code) noexcept;

private:
    bool storeControl (int index, float value) noexcept;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::string pluginName;
    std::atomic<bool> crashed { false };
    int maxBlockSize = 4096;
    PluginMidiOptions options;
    std::array<std::atomic<int>, controlCount> controls;
    std::array<int, controlCount> sentControls;
    std::atomic<bool> controlsDirty { false };
};
} // namespace kelv
