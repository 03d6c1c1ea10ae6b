#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace kelv::platform
{
/** A device type with one device that needs no sound card: it runs the audio callback on its
    own thread at real-time pace, so the engine can play, record and measure on a machine
    without audio hardware. Outputs go nowhere; inputs carry silence unless a generator is set. */
class NullAudioDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "Null Audio";
    static constexpr const char* deviceName = "Null Device";

    /** Fills the input channels of one block (channel pointers, channel count, samples). Runs on
        the device thread. */
    using InputGenerator = std::function<void (float* const*, int, int)>;

    NullAudioDeviceType();

    /** The generator every device of this type made from now on uses for its inputs. */
    void setInputGenerator (InputGenerator generator);

    /** The generator new device types start with (process-wide; for tools and tests that open
        the engine's own null device). */
    static void setDefaultInputGenerator (InputGenerator generator);

    /** Loopback: each block's inputs carry the outputs of the block before (a round trip of
        exactly one buffer), for measuring the latency ping without hardware. Process-wide. */
    static void setLoopback (bool on);
    static bool loopback();

    /** Stepped pace: while on, every device of this type delivers a block only when one was
        granted, so that a test moves the song by exact blocks however busy the machine is.
        Process-wide; switching it off drops the grants left and returns to real-time pace. */
    static void setSteppedPace (bool on);
    static bool steppedPace();
    /** Grants n more blocks to the devices in stepped pace. */
    static void grantBlocks (int n);
    /** Takes one granted block; false when none is left. Device thread. */
    static bool takeGrantedBlock();

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    InputGenerator generator;
};

/** The device of `NullAudioDeviceType`: 2 inputs, 2 outputs, rates 44100/48000/88200/96000,
    buffer sizes 64..4096. */
class NullAudioDevice : public juce::AudioIODevice,
                        private juce::Thread
{
public:
    NullAudioDevice (const juce::String& name, NullAudioDeviceType::InputGenerator generator);
    ~NullAudioDevice() override;

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0, 88200.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 480, 512, 1024, 2048, 4096 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                       double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** Blocks the device thread has delivered since it was opened. */
    juce::int64 blocksDelivered() const noexcept { return blocks.load(); }

private:
    void run() override;

    NullAudioDeviceType::InputGenerator generator;
    bool opened = false;
    double rate = 48000.0;
    int bufferSize = 512;
    juce::BigInteger activeInputs, activeOutputs;
    juce::CriticalSection callbackLock;
    juce::AudioIODeviceCallback* callback = nullptr;
    std::atomic<juce::int64> blocks { 0 };
};
} // namespace kelv::platform
