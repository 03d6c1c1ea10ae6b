#include "engine/platform/DllAsioDeviceType.h"

#include "app/platform/Registry.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace driver
{
bool parseClassId (const char* text, ClassId& out) noexcept
{
    if (text == nullptr || std::strlen (text) != 38 || text[0] != '{' || text[37] != '}')
        return false;
    int b = 0;
    for (int i = 1; i < 37 && b < 16;)
    {
        if (i == 9 || i == 14 || i == 19 || i == 24)
        {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        const int hi = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[i]);
        const int lo = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.bytes[b++] = (std::uint8_t) (hi * 16 + lo);
        i += 2;
    }
    return b == 16;
}

namespace
{
GetClassObjectFn loadWithDl (const juce::String& path, juce::String& error, void*& handle)
{
    handle = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = "could not load " + path;
        return nullptr;
    }
    auto fn = reinterpret_cast<GetClassObjectFn> (dlsym (handle, "DllGetClassObject"));
    if (fn == nullptr)
    {
        dlclose (handle);
        handle = nullptr;
        error = "not an ASIO driver DLL";
    }
    return fn;
}

LibraryLoader& loaderSlot()
{
    static LibraryLoader loader = loadWithDl;
    return loader;
}

juce::String& lastErrorSlot()
{
    static juce::String text;
    return text;
}
} // namespace

void setLibraryLoader (LibraryLoader loader) { loaderSlot() = loader ? std::move (loader) : LibraryLoader (loadWithDl); }

juce::String lastLoadError() { return lastErrorSlot(); }

juce::Array<int> offeredBufferSizes (long minimum, long maximum, long preferred, long granularity)
{
    juce::Array<int> sizes;
    for (long s = 16; s <= std::min<long> (maximum, 4096); s *= 2)
        if (s >= minimum)
            sizes.addIfNotAlreadyThere ((int) s);
    if (granularity >= 1)
        for (long s = minimum; s <= std::min<long> (maximum, 2048); s += std::max<long> (granularity, 16))
            sizes.addIfNotAlreadyThere ((int) s);
    if (preferred > 0)
        sizes.addIfNotAlreadyThere ((int) preferred);
    if (minimum > 0)
        sizes.addIfNotAlreadyThere ((int) minimum);
    sizes.sort();
    return sizes;
}
} // namespace driver

namespace
{
class DllAsioDevice;
std::atomic<DllAsioDevice*> currentDllAsioDevice { nullptr };

class DllAsioDevice : public juce::AudioIODevice
{
public:
    DllAsioDevice (const juce::String& name, const juce::String& type, const juce::String& dllPath, const juce::String& clsid)
        : juce::AudioIODevice (name, type)
    {
        load (dllPath, clsid);
    }

    ~DllAsioDevice() override
    {
        close();
        if (driverObject != nullptr)
            driverObject->release();
        driverObject = nullptr;
        if (library != nullptr)
            dlclose (library);
        masterReference.clear();
    }

    bool hasDriver() const noexcept { return driverObject != nullptr; }
    juce::String loadError() const { return lastError; }

    juce::StringArray getOutputChannelNames() override { return outputNames; }
    juce::StringArray getInputChannelNames() override { return inputNames; }
    juce::Array<double> getAvailableSampleRates() override { return sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return bufferSizes; }
    int getDefaultBufferSize() override { return preferredBufferSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        close();
        if (driverObject == nullptr)
            return lastError;
        lastError = {};
        if (rate > 0.0 && driverObject->setSampleRate (rate) != 0)
            lastError = "sample rate " + juce::String (rate) + " refused";
        double current = 0.0;
        driverObject->getSampleRate (&current);
        sampleRate = current;
        bufferSize = size < 1 ? preferredBufferSize : size;

        activeInputs = inputs;
        activeInputs.setRange (inputNames.size(), juce::jmax (0, activeInputs.getHighestBit() + 1 - inputNames.size()), false);
        activeOutputs = outputs;
        activeOutputs.setRange (outputNames.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1 - outputNames.size()), false);

        bufferInfos.clear();
        for (int i = 0; i <= activeInputs.getHighestBit(); ++i)
            if (activeInputs[i])
                bufferInfos.push_back ({ 1, i, { nullptr, nullptr } });
        for (int i = 0; i <= activeOutputs.getHighestBit(); ++i)
            if (activeOutputs[i])
                bufferInfos.push_back ({ 0, i, { nullptr, nullptr } });
        if (bufferInfos.empty())
        {
            lastError = "no channels";
            return lastError;
        }

        currentDllAsioDevice.store (this);
        static const driver::Callbacks callbacks { &bufferSwitch, &sampleRateChanged, &asioMessage, &bufferSwitchTimeInfo };
        if (driverObject->createBuffers (bufferInfos.data(), (long) bufferInfos.size(), bufferSize, &callbacks) != 0)
        {
            char text[128] {};
            driverObject->getErrorMessage (text);
            currentDllAsioDevice.store (nullptr);
            lastError = "createBuffers failed: " + juce::String (juce::CharPointer_UTF8 (text));
            return lastError;
        }
        sampleTypes.clear();
        for (const auto& b : bufferInfos)
        {
            driver::ChannelInfo info;
            info.channel = b.channelNum;
            info.isInput = b.isInput;
            driverObject->getChannelInfo (&info);
            sampleTypes.push_back (info.type);
        }
        long inLat = 0, outLat = 0;
        if (driverObject->getLatencies (&inLat, &outLat) == 0)
        {
            inputLatency = (int) inLat;
            outputLatency = (int) outLat;
        }
        const int ins = juce::jmax (1, activeInputs.countNumberOfSetBits());
        const int outs = juce::jmax (1, activeOutputs.countNumberOfSetBits());
        if (inputBuffer.getNumChannels() != ins || inputBuffer.getNumSamples() != bufferSize)
            inputBuffer.setSize (ins, bufferSize);
        if (outputBuffer.getNumChannels() != outs || outputBuffer.getNumSamples() != bufferSize)
            outputBuffer.setSize (outs, bufferSize);
        buffersCreated = true;
        return {};
    }

    void close() override
    {
        if (running && driverObject != nullptr)
            driverObject->stop();
        running = false;
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (lock);
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
        if (buffersCreated && driverObject != nullptr)
            driverObject->disposeBuffers();
        buffersCreated = false;
        auto* self = this;
        currentDllAsioDevice.compare_exchange_strong (self, nullptr);
    }

    bool isOpen() override { return buffersCreated; }

    void start (juce::AudioIODeviceCallback* cb) override
    {
        if (cb == nullptr || ! buffersCreated)
            return;
        cb->audioDeviceAboutToStart (this);
        {
            const juce::ScopedLock sl (lock);
            callback = cb;
        }
        running = driverObject->start() == 0;
        if (! running)
            lastError = "start failed";
    }

    void stop() override
    {
        if (running && driverObject != nullptr)
            driverObject->stop();
        running = false;
        juce::AudioIODeviceCallback* old = nullptr;
        {
            const juce::ScopedLock sl (lock);
            std::swap (old, callback);
        }
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return running; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return outputLatency.load(); }
    int getInputLatencyInSamples() override { return inputLatency.load(); }
    bool hasControlPanel() const override { return true; }
    bool showControlPanel() override
    {
        if (driverObject != nullptr)
            driverObject->controlPanel();
        return false;
    }

    void requestReset()
    {
        juce::WeakReference<DllAsioDevice> weak (this);
        juce::MessageManager::callAsync ([weak]
                                         {
                                             if (auto* d = weak.get())
                                                 d->reset();
                                         });
    }

private:
    void load (const juce::String& dllPath, const juce::String& clsidText)
    {
        void* handle = nullptr;
        auto getClassObject = driver::loaderSlot() (dllPath, lastError, handle);
        library = handle;
        if (getClassObject == nullptr)
        {
            if (lastError.isEmpty())
                lastError = "could not load " + dllPath;
            return;
        }
        driver::ClassId clsid, factoryIid;
        const auto text = clsidText.isNotEmpty() ? clsidText : juce::String (driver::defaultClassId);
        if (! driver::parseClassId (text.toRawUTF8(), clsid))
        {
            lastError = "not an ASIO driver DLL";
            return;
        }
        driver::parseClassId (driver::classFactoryInterface, factoryIid);
        void* factoryPtr = nullptr;
        if (getClassObject (clsid, factoryIid, &factoryPtr) != 0 || factoryPtr == nullptr)
        {
            lastError = "the DLL does not offer that class";
            return;
        }
        auto* factory = static_cast<driver::ClassFactory*> (factoryPtr);
        void* object = nullptr;
        const long hr = factory->createInstance (nullptr, clsid, &object);
        factory->release();
        if (hr != 0 || object == nullptr)
        {
            lastError = "the driver could not be created";
            return;
        }
        auto* d = static_cast<driver::Driver*> (object);
        if (d->init (nullptr) == 0)
        {
            char text128[128] {};
            d->getErrorMessage (text128);
            d->release();
            lastError = "driver init failed: " + juce::String (juce::CharPointer_UTF8 (text128));
            return;
        }
        driverObject = d;

        long ins = 0, outs = 0;
        driverObject->getChannels (&ins, &outs);
        for (int dir = 1; dir >= 0; --dir)
            for (long c = 0; c < (dir == 1 ? ins : outs); ++c)
            {
                driver::ChannelInfo info;
                info.channel = (std::int32_t) c;
                info.isInput = dir;
                driverObject->getChannelInfo (&info);
                info.name[31] = 0;
                (dir == 1 ? inputNames : outputNames).add (juce::String (juce::CharPointer_UTF8 (info.name)).trim());
            }
        for (double r : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
            if (driverObject->canSampleRate (r) == 0)
                sampleRates.add (r);
        long mn = 0, mx = 0, pref = 0, gran = 0;
        driverObject->getBufferSize (&mn, &mx, &pref, &gran);
        preferredBufferSize = (int) pref;
        bufferSizes = driver::offeredBufferSizes (mn, mx, pref, gran);
        lastError = {};
    }

    void reset()
    {
        if (! buffersCreated)
            return;
        juce::AudioIODeviceCallback* cb = nullptr;
        {
            const juce::ScopedLock sl (lock);
            std::swap (cb, callback);
        }
        const auto ins = activeInputs, outs = activeOutputs;
        const double rate = sampleRate;
        const int size = bufferSize;
        if (running)
            driverObject->stop();
        running = false;
        open (ins, outs, rate, size);
        if (cb != nullptr)
            start (cb);
    }

    void switchBuffers (long half)
    {
        const juce::ScopedLock sl (lock);
        const int idx = half != 0 ? 1 : 0;
        int inK = 0, outK = 0;
        for (size_t i = 0; i < bufferInfos.size(); ++i)
        {
            if (! bufferInfos[i].isInput)
                continue;
            auto* dst = inputBuffer.getWritePointer (inK++);
            const void* src = bufferInfos[i].buffers[idx];
            const int type = sampleTypes[i];
            for (int s = 0; s < bufferSize; ++s)
            {
                float v = 0.0f;
                if (src != nullptr)
                {
                    if (type == driver::int16LSB)
                        v = (float) static_cast<const std::int16_t*> (src)[s] * (1.0f / 32768.0f);
                    else if (type == driver::int24LSB)
                    {
                        const auto* b = static_cast<const std::uint8_t*> (src) + s * 3;
                        std::int32_t x = (std::int32_t) ((std::uint32_t) b[0] | ((std::uint32_t) b[1] << 8) | ((std::uint32_t) b[2] << 16));
                        if (x & 0x800000)
                            x -= 0x1000000;
                        v = (float) x * (1.0f / 8388608.0f);
                    }
                    else if (type == driver::int32LSB)
                        v = (float) ((double) static_cast<const std::int32_t*> (src)[s] * (1.0 / 2147483648.0));
                    else if (type == driver::float32LSB)
                        v = static_cast<const float*> (src)[s];
                }
                dst[s] = v;
            }
        }
        const int numIns = activeInputs.countNumberOfSetBits();
        const int numOuts = activeOutputs.countNumberOfSetBits();
        if (callback != nullptr)
        {
            const juce::AudioIODeviceCallbackContext context {};
            callback->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), numIns,
                                                        outputBuffer.getArrayOfWritePointers(), numOuts, bufferSize, context);
        }
        else
        {
            outputBuffer.clear();
        }
        for (size_t i = 0; i < bufferInfos.size(); ++i)
        {
            if (bufferInfos[i].isInput)
                continue;
            const auto* srcF = outputBuffer.getReadPointer (outK++);
            void* dst = bufferInfos[i].buffers[idx];
            const int type = sampleTypes[i];
            if (dst == nullptr)
                continue;
            for (int s = 0; s < bufferSize; ++s)
            {
                const float x = std::clamp (srcF[s], -1.0f, 1.0f);
                if (type == driver::int16LSB)
                    static_cast<std::int16_t*> (dst)[s] = (std::int16_t) std::lrint (x * 32767.0f);
                else if (type == driver::int24LSB)
                {
                    const auto v = (std::int32_t) std::lrint (x * 8388607.0f);
                    auto* b = static_cast<std::uint8_t*> (dst) + s * 3;
                    b[0] = (std::uint8_t) (v & 0xff);
                    b[1] = (std::uint8_t) ((v >> 8) & 0xff);
                    b[2] = (std::uint8_t) ((v >> 16) & 0xff);
                }
                else if (type == driver::int32LSB)
                    static_cast<std::int32_t*> (dst)[s] = (std::int32_t) std::lrint ((double) x * 2147483647.0);
                else if (type == driver::float32LSB)
                    static_cast<float*> (dst)[s] = x;
            }
        }
        driverObject->outputReady();
    }

    static void bufferSwitch (long index, std::int32_t)
    {
        if (auto* d = currentDllAsioDevice.load())
            d->switchBuffers (index);
    }

    static driver::TimeInfo* bufferSwitchTimeInfo (driver::TimeInfo*, long index, std::int32_t direct)
    {
        bufferSwitch (index, direct);
        return nullptr;
    }

    static void sampleRateChanged (double) {}

    static long asioMessage (long selector, long value, void*, double*)
    {
        switch (selector)
        {
            case 1: return (value == 2 || value == 3 || value == 5 || value == 6) ? 1 : 0;
            case 2: return 2;
            case 3:
                if (auto* d = currentDllAsioDevice.load())
                    d->requestReset();
                return 1;
            case 5: return 1;
            case 6:
                if (auto* d = currentDllAsioDevice.load())
                {
                    long in = 0, out = 0;
                    if (d->driverObject->getLatencies (&in, &out) == 0)
                    {
                        d->inputLatency = (int) in;
                        d->outputLatency = (int) out;
                    }
                }
                return 1;
            default: return 0;
        }
    }

    void* library = nullptr;
    driver::Driver* driverObject = nullptr;
    juce::String lastError;
    juce::StringArray inputNames, outputNames;
    juce::Array<double> sampleRates;
    juce::Array<int> bufferSizes;
    int preferredBufferSize = 512;
    int bufferSize = 512;
    std::atomic<int> inputLatency { 0 }, outputLatency { 0 };
    double sampleRate = 48000.0;
    juce::BigInteger activeInputs, activeOutputs;
    std::vector<driver::BufferInfo> bufferInfos;
    std::vector<int> sampleTypes;
    juce::AudioBuffer<float> inputBuffer, outputBuffer;
    juce::CriticalSection lock;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool buffersCreated = false;
    bool running = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DllAsioDevice)
};

class DllAsioDeviceType : public juce::AudioIODeviceType
{
public:
    DllAsioDeviceType (const juce::String& type, juce::String path, juce::String id, juce::String name)
        : juce::AudioIODeviceType (type), dllPath (std::move (path)), clsid (std::move (id)), deviceName (std::move (name))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { deviceName }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override
    {
        return d != nullptr && d->getName() == deviceName ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        if ((out.isNotEmpty() && out != deviceName) || (in.isNotEmpty() && in != deviceName))
            return nullptr;
        auto device = std::make_unique<DllAsioDevice> (deviceName, getTypeName(), dllPath, clsid);
        driver::lastErrorSlot() = device->loadError();
        if (! device->hasDriver())
            return nullptr;
        return device.release();
    }

private:
    juce::String dllPath, clsid, deviceName;
};
} // namespace

std::unique_ptr<juce::AudioIODeviceType> makeDllAsioDeviceType (const juce::String& spec, const juce::String& typeName,
                                                                 const juce::String& deviceName)
{
    auto path = spec.upToFirstOccurrenceOf ("|", false, false).trim().unquoted();
    auto clsid = spec.containsChar ('|') ? spec.fromFirstOccurrenceOf ("|", false, false).trim() : juce::String();
    const auto type = typeName.isNotEmpty() ? typeName : juce::String ("ASIO driver file");
    const auto name = deviceName.isNotEmpty() ? deviceName : juce::File (path).getFileNameWithoutExtension();
    return std::make_unique<DllAsioDeviceType> (type, path, clsid, name);
}

juce::String builtInDriverLibraryName() { return "tavlen-asio.so"; }

std::unique_ptr<juce::AudioIODeviceType> makeBuiltInAsioDeviceType()
{
    const auto library = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getSiblingFile (builtInDriverLibraryName());
    if (! library.existsAsFile() || platform::registry::keyExists ("HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Tavlen ASIO"))
        return {};
    return makeDllAsioDeviceType (library.getFullPathName(), "Tavlen ASIO", "Tavlen ASIO");
}
} // namespace kelv
