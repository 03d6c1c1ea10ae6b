#include "engine/platform/DevicePanel.h"

#include <algorithm>
#include <vector>

namespace kelv
{
bool showDevicePanel (juce::AudioDeviceManager& manager)
{
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr || ! device->hasControlPanel() || ! device->showControlPanel())
        return false;
    auto setup = manager.getAudioDeviceSetup();
    manager.closeAudioDevice();
    setup.bufferSize = 0;
    manager.setAudioDeviceSetup (setup, true);
    return true;
}

namespace
{
// The scripted panel of the self-test (message thread only).
std::vector<const void*> panelTestDevices;
int panelTestDefaultBuffer = 256;
int panelTestChoice = 64;
bool panelTestDeletedCalled = false;

class PanelTestDevice : public juce::AudioIODevice
{
public:
    PanelTestDevice() : juce::AudioIODevice ("Panel test device", "Panel test"), defaultBuffer (panelTestDefaultBuffer)
    {
        panelTestDevices.push_back (this);
    }

    ~PanelTestDevice() override
    {
        close();
        panelTestDevices.erase (std::remove (panelTestDevices.begin(), panelTestDevices.end(), this), panelTestDevices.end());
    }

    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256, 272, 512 }; }
    int getDefaultBufferSize() override { return defaultBuffer; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double r, int size) override
    {
        rate = r;
        buffer = size;
        active = outputs;
        isOpenFlag = true;
        return {};
    }
    void close() override
    {
        stop();
        isOpenFlag = false;
    }
    bool isOpen() override { return isOpenFlag; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (cb != nullptr)
        {
            cb->audioDeviceAboutToStart (this);
            callback = cb;
        }
    }
    void stop() override
    {
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return buffer; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
    bool hasControlPanel() const override { return true; }
    bool showControlPanel() override
    {
        if (std::find (panelTestDevices.begin(), panelTestDevices.end(), this) == panelTestDevices.end())
        {
            panelTestDeletedCalled = true;
            return false;
        }
        if (panelTestChoice == 0)
            return false;
        panelTestDefaultBuffer = panelTestChoice;
        return true;
    }

private:
    int defaultBuffer;
    double rate = 44100.0;
    int buffer = 0;
    juce::BigInteger active;
    bool isOpenFlag = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class PanelTestType : public juce::AudioIODeviceType
{
public:
    PanelTestType() : juce::AudioIODeviceType ("Panel test") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override
    {
        return wantInputs ? juce::StringArray() : juce::StringArray { "Panel test device" };
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override { return asInput || d == nullptr ? -1 : 0; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String&) override
    {
        return out == "Panel test device" ? new PanelTestDevice() : nullptr;
    }
};
} // namespace

juce::String panelDeviceSelfTest()
{
    panelTestDevices.clear();
    panelTestDefaultBuffer = 256;
    panelTestChoice = 64;
    panelTestDeletedCalled = false;

    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<PanelTestType>());
    manager.setCurrentAudioDeviceType ("Panel test", false);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Panel test device";
    setup.sampleRate = 44100.0;
    setup.bufferSize = 272;
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;
    const auto error = manager.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        return "open: " + error;
    auto* device = manager.getCurrentAudioDevice();
    if (device == nullptr)
        return "open: buffer -1";
    if (device->getCurrentBufferSizeSamples() != 272)
        return "open: buffer " + juce::String (device->getCurrentBufferSizeSamples());

    panelTestChoice = 0;
    if (showDevicePanel (manager) || manager.getCurrentAudioDevice() != device || device->getCurrentBufferSizeSamples() != 272)
        return "unchanged panel reopened the device";

    panelTestChoice = 64;
    if (! showDevicePanel (manager))
        return "changed panel did not reopen";

    device = manager.getCurrentAudioDevice();
    if (panelTestDeletedCalled)
        return "called the deleted device";
    if (device == nullptr || ! device->isOpen())
        return "no device after the panel";
    if (device->getCurrentBufferSizeSamples() != 64)
        return "buffer " + juce::String (device->getCurrentBufferSizeSamples()) + " after the panel chose 64";
    if (panelTestDevices.size() != 1)
        return juce::String ((int) panelTestDevices.size()) + " devices alive";

    panelTestChoice = 128;
    if (showDevicePanel (manager) && manager.getCurrentAudioDevice() != nullptr
        && manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples() == 128 && ! panelTestDeletedCalled)
    {
        manager.closeAudioDevice();
        return "OK";
    }
    return "second panel";
}
} // namespace kelv
