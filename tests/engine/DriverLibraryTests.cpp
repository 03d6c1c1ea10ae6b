#include "engine/platform/DllAsioDeviceType.h"

#include "app/platform/Registry.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelv;

namespace
{
/** A driver object of our own interface: 2 inputs and 2 outputs of a chosen sample type. */
struct FakeDriver : driver::Driver
{
    int type = driver::int16LSB;
    long minSize = 32, maxSize = 2048, preferred = 480, granularity = -1;
    bool initOk = true;
    driver::BufferInfo* infos = nullptr;
    long numInfos = 0, size = 0;
    std::vector<std::vector<std::uint8_t>> memory;
    const driver::Callbacks* callbacks = nullptr;

    long queryInterface (const driver::ClassId&, void**) override { return -1; }
    unsigned long addRef() override { return 1; }
    unsigned long release() override { return 0; }
    long init (void*) override { return initOk ? 1 : 0; }
    void getDriverName (char* name) override { std::strcpy (name, "Fake"); }
    long getDriverVersion() override { return 1; }
    void getErrorMessage (char* text) override { std::strcpy (text, "no hardware"); }
    long start() override { return 0; }
    long stop() override { return 0; }
    long getChannels (long* in, long* out) override
    {
        *in = 2;
        *out = 2;
        return 0;
    }
    long getLatencies (long* in, long* out) override
    {
        *in = 64;
        *out = 96;
        return 0;
    }
    long getBufferSize (long* mn, long* mx, long* pref, long* gran) override
    {
        *mn = minSize;
        *mx = maxSize;
        *pref = preferred;
        *gran = granularity;
        return 0;
    }
    long canSampleRate (double r) override { return r == 44100.0 || r == 48000.0 ? 0 : -1; }
    long getSampleRate (double* r) override
    {
        *r = 48000.0;
        return 0;
    }
    long setSampleRate (double r) override { return canSampleRate (r); }
    long getClockSources (void*, long*) override { return 0; }
    long setClockSource (long) override { return 0; }
    long getSamplePosition (std::int64_t*, std::int64_t*) override { return 0; }
    long getChannelInfo (driver::ChannelInfo* info) override
    {
        std::snprintf (info->name, sizeof (info->name), " %s %d ", info->isInput ? "In" : "Out", info->channel + 1);
        info->type = type;
        return 0;
    }
    long createBuffers (driver::BufferInfo* b, long n, long bufferSize, const driver::Callbacks* cb) override
    {
        infos = b;
        numInfos = n;
        size = bufferSize;
        callbacks = cb;
        memory.assign ((size_t) n * 2, std::vector<std::uint8_t> ((size_t) bufferSize * 4, 0));
        for (long i = 0; i < n; ++i)
            for (int h = 0; h < 2; ++h)
                b[i].buffers[h] = memory[(size_t) (i * 2 + h)].data();
        return 0;
    }
    long disposeBuffers() override { return 0; }
    long controlPanel() override { return 0; }
    long future (long, void*) override { return 0; }
    long outputReady() override { return 0; }
};

FakeDriver* fake = nullptr;

struct FakeFactory : driver::ClassFactory
{
    long queryInterface (const driver::ClassId&, void**) override { return -1; }
    unsigned long addRef() override { return 1; }
    unsigned long release() override { return 0; }
    long createInstance (void*, const driver::ClassId&, void** out) override
    {
        *out = static_cast<driver::Driver*> (fake);
        return 0;
    }
    long lockServer (int) override { return 0; }
} factory;

driver::ClassId requestedClass;

long fakeGetClassObject (const driver::ClassId& clsid, const driver::ClassId&, void** out)
{
    requestedClass = clsid;
    *out = static_cast<driver::ClassFactory*> (&factory);
    return 0;
}

struct FakeLibrary
{
    FakeDriver driverObject;
    FakeLibrary()
    {
        fake = &driverObject;
        driver::setLibraryLoader ([] (const juce::String&, juce::String&, void*& handle)
                                  {
                                      handle = nullptr;
                                      return &fakeGetClassObject;
                                  });
    }
    ~FakeLibrary() { driver::setLibraryLoader ({}); }
};

struct PlayThrough : juce::AudioIODeviceCallback
{
    float value = 1.5f;
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outs, int numOuts, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int c = 0; c < numOuts; ++c)
            for (int i = 0; i < n; ++i)
                outs[c][i] = value;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};
} // namespace

TEST (DriverLibrary, MissingLibraryGivesNoDeviceAndAClearError)
{
    auto type = makeDllAsioDeviceType ("/nowhere/tavlen-asio.so", {}, {});
    EXPECT_EQ (type->getTypeName(), "ASIO driver file");
    EXPECT_EQ (type->getDeviceNames (false)[0], "tavlen-asio");
    EXPECT_EQ (type->createDevice ("tavlen-asio", {}), nullptr);
    EXPECT_EQ (driver::lastLoadError(), "could not load /nowhere/tavlen-asio.so");
}

TEST (DriverLibrary, ClassIdentifiers)
{
    FakeLibrary lib;
    driver::ClassId def, other;
    ASSERT_TRUE (driver::parseClassId (driver::defaultClassId, def));
    ASSERT_TRUE (driver::parseClassId ("{00112233-4455-6677-8899-AABBCCDDEEFF}", other));
    EXPECT_FALSE (driver::parseClassId ("{0011-4455}", other));

    std::unique_ptr<juce::AudioIODevice> d (makeDllAsioDeviceType ("\"/x/drv.so\"", "T", "D")->createDevice ("D", {}));
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (requestedClass, def);

    d.reset (makeDllAsioDeviceType ("/x/drv.so | {00112233-4455-6677-8899-AABBCCDDEEFF}", "T", "D")->createDevice ("D", {}));
    EXPECT_EQ (requestedClass, other);

    d.reset (makeDllAsioDeviceType ("/x/drv.so|{nonsense}", "T", "D")->createDevice ("D", {}));
    EXPECT_EQ (d, nullptr);
    EXPECT_EQ (driver::lastLoadError(), "not an ASIO driver DLL");

    lib.driverObject.initOk = false;
    d.reset (makeDllAsioDeviceType ("/x/drv.so", "T", "D")->createDevice ("D", {}));
    EXPECT_EQ (d, nullptr);
    EXPECT_EQ (driver::lastLoadError(), "driver init failed: no hardware");
}

TEST (DriverLibrary, OfferedBufferSizes)
{
    EXPECT_EQ (driver::offeredBufferSizes (32, 2048, 480, -1), (juce::Array<int> { 32, 64, 128, 256, 480, 512, 1024, 2048 }));
    const auto stepped = driver::offeredBufferSizes (32, 2048, 480, 8);
    EXPECT_TRUE (stepped.contains (48));
    EXPECT_TRUE (stepped.contains (2048));
    EXPECT_FALSE (stepped.contains (40));
}

TEST (DriverLibrary, DeviceOpensStreamsAndConvertsSamples)
{
    FakeLibrary lib;
    std::unique_ptr<juce::AudioIODevice> d (makeDllAsioDeviceType ("/x/drv.so", "T", "D")->createDevice ("D", {}));
    ASSERT_NE (d, nullptr);
    EXPECT_EQ (d->getInputChannelNames(), (juce::StringArray { "In 1", "In 2" }));
    EXPECT_EQ (d->getAvailableSampleRates(), (juce::Array<double> { 44100.0, 48000.0 }));
    EXPECT_EQ (d->getDefaultBufferSize(), 480);

    EXPECT_EQ (d->open ({}, {}, 48000.0, 256), "no channels");

    juce::BigInteger outs;
    outs.setRange (0, 2, true);
    EXPECT_TRUE (d->open ({}, outs, 96000.0, 256).isEmpty());
    EXPECT_EQ (d->getLastError(), "sample rate 96000 refused");
    EXPECT_EQ (d->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (d->getOutputLatencyInSamples(), 96);

    PlayThrough cb;
    d->start (&cb);
    lib.driverObject.callbacks->bufferSwitch (0, 1);
    const auto* out16 = reinterpret_cast<const std::int16_t*> (lib.driverObject.infos[0].buffers[0]);
    EXPECT_EQ (out16[0], 32767); // 1.5 is clipped to full scale
    EXPECT_EQ (lib.driverObject.callbacks->asioMessage (1, 3, nullptr, nullptr), 1);
    EXPECT_EQ (lib.driverObject.callbacks->asioMessage (1, 4, nullptr, nullptr), 0);
    EXPECT_EQ (lib.driverObject.callbacks->asioMessage (2, 0, nullptr, nullptr), 2);
    d->close();
}

TEST (DriverLibrary, BuiltInTypeNeedsTheLibraryAndNoRegistration)
{
    EXPECT_EQ (makeBuiltInAsioDeviceType(), nullptr); // no library beside the test program
    EXPECT_FALSE (platform::registry::keyExists ("HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Tavlen ASIO"));
    EXPECT_TRUE (platform::registry::setValue ("HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Tavlen ASIO", "CLSID", driver::defaultClassId));
    EXPECT_TRUE (platform::registry::keyExists ("hkey_local_machine\\software\\asio\\tavlen asio\\"));
    EXPECT_EQ (platform::registry::getValue ("HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Tavlen ASIO", "clsid").value_or (juce::String()),
               driver::defaultClassId);
    EXPECT_TRUE (platform::registry::deleteKey ("HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO"));
    EXPECT_FALSE (platform::registry::keyExists ("HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\Tavlen ASIO"));
}
