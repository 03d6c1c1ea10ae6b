#pragma once

// A small in-process plugin format for tests of plugin hosting: "Test Sine" (an instrument that
// plays a sine at the pitch of the last note, scaled by its parameter), "Test Gain" (an effect
// multiplying by twice its parameter) and "Test Faulty" (an instrument that faults when prepared). Both keep their parameter as state and
// count what the host does to them.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kelv::testplugins
{
inline std::atomic<int> instancesCreated { 0 };

class TestProcessor : public juce::AudioPluginInstance
{
public:
    TestProcessor (const juce::String& pluginName, const juce::String& formatName, bool instrument)
        : juce::AudioPluginInstance (instrument ? BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo())
                                                : BusesProperties()
                                                      .withInput ("In", juce::AudioChannelSet::stereo())
                                                      .withOutput ("Out", juce::AudioChannelSet::stereo())),
          name (pluginName), format (formatName), isSynth (instrument)
    {
        auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "value", 1 }, "Value",
                                                              juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f);
        value = p.get();
        addHostedParameter (std::move (p));
        ++instancesCreated;
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = name;
        d.pluginFormatName = format;
        d.isInstrument = isSynth;
        d.fileOrIdentifier = "test:" + name;
        d.uniqueId = d.deprecatedUid = name.hashCode();
    }

    const juce::String getName() const override { return name; }
    void prepareToPlay (double rate, int block) override
    {
        if (throwOnPrepare)
            throw std::runtime_error ("prepare fault");
        ++prepareCount;
        preparedRate = rate;
        preparedBlock = block;
    }
    void releaseResources() override { ++releaseCount; }
    void reset() override
    {
        if (throwOnReset)
            throw std::runtime_error ("reset fault");
        ++resetCount;
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (throwOnProcess)
            throw std::runtime_error ("process fault");
        if (newLatency >= 0)
            setLatencySamples (std::exchange (newLatency, -1));
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (received < (int) std::size (messages))
                messages[received++] = m;
            if (m.isNoteOn())
            {
                note = m.getNoteNumber();
                sounding = true;
            }
            else if (m.isNoteOff() && m.getNoteNumber() == note)
                sounding = false;
        }
        if (! isSynth)
        {
            buffer.applyGain (value->get() * 2.0f);
            return;
        }
        buffer.clear();
        if (! sounding)
            return;
        const double hz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
        const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float s = (float) std::sin (phase) * value->get();
            phase += juce::MathConstants<double>::twoPi * hz / rate;
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, s);
        }
        phase = std::fmod (phase, juce::MathConstants<double>::twoPi);
    }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return isSynth; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& block) override
    {
        if (throwOnState)
            throw std::runtime_error ("state fault");
        const float v = value->get();
        block.append (&v, sizeof (v));
    }
    void setStateInformation (const void* data, int size) override
    {
        float v = 0.0f;
        if (size == (int) sizeof (v))
        {
            std::memcpy (&v, data, sizeof (v));
            *value = v;
        }
    }

    juce::String name, format;
    bool isSynth;
    juce::AudioParameterFloat* value = nullptr;
    int prepareCount = 0, releaseCount = 0, resetCount = 0, preparedBlock = 0;
    double preparedRate = 0.0;
    bool throwOnProcess = false, throwOnState = false, throwOnReset = false, throwOnPrepare = false;
    juce::MidiMessage messages[64];
    int received = 0;
    int newLatency = -1; // reported from the next block on
    int note = 69;
    bool sounding = false;
    double phase = 0.0;
};

/** Makes "Test Sine" and "Test Gain" under a format name of the test's choosing. */
class TestPluginFormat : public juce::AudioPluginFormat
{
public:
    explicit TestPluginFormat (juce::String formatName = "Test") : name (std::move (formatName)) {}

    /** The description a scan of this format would give. */
    static juce::PluginDescription describe (const juce::String& pluginName, const juce::String& formatName = "Test")
    {
        return TestProcessor (pluginName, formatName, pluginName == "Test Sine").getPluginDescription();
    }

    juce::String getName() const override { return name; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&, const juce::String&) override {}
    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }

private:
    void createPluginInstance (const juce::PluginDescription& d, double, int, PluginCreationCallback callback) override
    {
        if (d.name == "Test Sine" || d.name == "Test Gain")
            callback (std::make_unique<TestProcessor> (d.name, name, d.name == "Test Sine"), {});
        else if (d.name == "Test Faulty") // faults as soon as it is prepared
        {
            auto p = std::make_unique<TestProcessor> (d.name, name, true);
            p->throwOnPrepare = true;
            callback (std::move (p), {});
        }
        else
            callback (nullptr, "no test plugin called " + d.name);
    }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

    juce::String name;
};

/** The test processor inside a hosted instrument or effect. */
template <typename Hosted>
TestProcessor& processorOf (Hosted& hosted)
{
    return dynamic_cast<TestProcessor&> (hosted.instance());
}
} // namespace kelv::testplugins
