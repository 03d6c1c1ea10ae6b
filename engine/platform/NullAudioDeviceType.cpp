#include "engine/platform/NullAudioDeviceType.h"

#include <mutex>

namespace kelv::platform
{
namespace
{
std::mutex defaultGeneratorLock;
NullAudioDeviceType::InputGenerator defaultGenerator;
} // namespace

NullAudioDeviceType::NullAudioDeviceType() : juce::AudioIODeviceType (typeName)
{
    const std::lock_guard lock (defaultGeneratorLock);
    generator = defaultGenerator;
}

std::atomic<bool> loopbackOn { false };

void NullAudioDeviceType::setLoopback (bool on) { loopbackOn.store (on); }
bool NullAudioDeviceType::loopback() { return loopbackOn.load(); }

std::atomic<bool> steppedPaceOn { false };
std::atomic<juce::int64> grantedBlocks { 0 };

void NullAudioDeviceType::setSteppedPace (bool on)
{
    grantedBlocks.store (0);
    steppedPaceOn.store (on);
}

bool NullAudioDeviceType::steppedPace() { return steppedPaceOn.load(); }
void NullAudioDeviceType::grantBlocks (int n) { grantedBlocks.fetch_add (std::max (n, 0)); }

bool NullAudioDeviceType::takeGrantedBlock()
{
    auto left = grantedBlocks.load();
    while (left > 0)
        if (grantedBlocks.compare_exchange_weak (left, left - 1))
            return true;
    return false;
}

void NullAudioDeviceType::setDefaultInputGenerator (InputGenerator g)
{
    const std::lock_guard lock (defaultGeneratorLock);
    defaultGenerator = std::move (g);
}

void NullAudioDeviceType::setInputGenerator (InputGenerator g) { generator = std::move (g); }

juce::StringArray NullAudioDeviceType::getDeviceNames (bool) const { return { deviceName }; }

int NullAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    return dynamic_cast<NullAudioDevice*> (device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* NullAudioDeviceType::createDevice (const juce::String& outputDeviceName,
                                                        const juce::String& inputDeviceName)
{
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
    if (name.isNotEmpty() && name != deviceName)
        return nullptr;
    return new NullAudioDevice (deviceName, generator);
}

//==============================================================================
NullAudioDevice::NullAudioDevice (const juce::String& name, NullAudioDeviceType::InputGenerator g)
    : juce::AudioIODevice (name, NullAudioDeviceType::typeName),
      juce::Thread ("KELV null audio"),
      generator (std::move (g))
{
}

NullAudioDevice::~NullAudioDevice() { close(); }

juce::String NullAudioDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                    double sampleRate, int bufferSizeSamples)
{
    close();
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    bufferSize = juce::jlimit (16, 8192, bufferSizeSamples > 0 ? bufferSizeSamples : getDefaultBufferSize());
    activeInputs = inputChannels;
    activeInputs.setRange (2, juce::jmax (0, activeInputs.getHighestBit() + 1 - 2), false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (2, juce::jmax (0, activeOutputs.getHighestBit() + 1 - 2), false);
    opened = true;
    blocks = 0;
    startThread (juce::Thread::Priority::highest);
    return {};
}

void NullAudioDevice::close()
{
    stop();
    if (opened)
    {
        stopThread (2000);
        opened = false;
    }
}

void NullAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (newCallback == nullptr || ! opened)
        return;
    if (newCallback != callback)
    {
        stop();
        newCallback->audioDeviceAboutToStart (this);
        const juce::ScopedLock sl (callbackLock);
        callback = newCallback;
    }
}

void NullAudioDevice::stop()
{
    juce::AudioIODeviceCallback* old = nullptr;
    {
        const juce::ScopedLock sl (callbackLock);
        std::swap (old, callback);
    }
    if (old != nullptr)
        old->audioDeviceStopped();
}

void NullAudioDevice::run()
{
    const int numIns = activeInputs.countNumberOfSetBits();
    const int numOuts = activeOutputs.countNumberOfSetBits();
    juce::AudioBuffer<float> ins (juce::jmax (1, numIns), bufferSize);
    juce::AudioBuffer<float> outs (juce::jmax (1, numOuts), bufferSize);
    const double blockMs = bufferSize * 1000.0 / rate;
    double next = juce::Time::getMillisecondCounterHiRes();

    while (! threadShouldExit())
    {
        const bool stepped = NullAudioDeviceType::steppedPace();
        if (stepped && ! NullAudioDeviceType::takeGrantedBlock())
        {
            wait (1);
            next = juce::Time::getMillisecondCounterHiRes();
            continue;
        }
        ins.clear();
        if (NullAudioDeviceType::loopback())
            for (int c = 0; c < std::min (numIns, numOuts); ++c)
                ins.copyFrom (c, 0, outs, c, 0, bufferSize);
        outs.clear();
        if (generator && numIns > 0)
            generator (ins.getArrayOfWritePointers(), numIns, bufferSize);

        {
            const juce::ScopedLock sl (callbackLock);
            if (callback != nullptr)
            {
                const juce::AudioIODeviceCallbackContext context {};
                callback->audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(), numIns,
                                                            outs.getArrayOfWritePointers(), numOuts,
                                                            bufferSize, context);
            }
        }
        ++blocks;
        if (stepped)
            continue;

        // Keep real-time pace; after a long stall start afresh instead of racing to catch up.
        next += blockMs;
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (now > next + 10.0 * blockMs)
            next = now;
        for (double t = now; t < next && ! threadShouldExit(); t = juce::Time::getMillisecondCounterHiRes())
        {
            if (next - t > 1.5)
                juce::Thread::sleep ((int) (next - t - 0.5));
            else
                juce::Thread::yield();
        }
    }
}
} // namespace kelv::platform
