#pragma once

// The interface between the program and a driver library loaded by path: the library exports
// "DllGetClassObject", which hands out a class factory for a class identifier; the factory
// creates the driver object. Both are reference-counted objects released with release().

#include <cstdint>

namespace kelv::driver
{
/** A 128-bit class identifier in its text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". */
struct ClassId
{
    std::uint8_t bytes[16] {};
    bool operator== (const ClassId&) const = default;
};

/** Parses the text form (braces required); false when it does not parse. */
bool parseClassId (const char* text, ClassId& out) noexcept;

constexpr const char* defaultClassId = "{F0E1EDBA-059B-437A-A169-AA8BA6751809}";
constexpr const char* classFactoryInterface = "{00000001-0000-0000-C000-000000000046}";

enum SampleType : std::int32_t
{
    int16LSB = 16,
    int24LSB = 17,
    int32LSB = 18,
    float32LSB = 19
};

struct ChannelInfo
{
    std::int32_t channel = 0;
    std::int32_t isInput = 0;
    std::int32_t isActive = 0;
    std::int32_t group = 0;
    std::int32_t type = 0;
    char name[32] {};
};

struct BufferInfo
{
    std::int32_t isInput = 0;
    std::int32_t channelNum = 0;
    void* buffers[2] {};
};

struct TimeInfo;

struct Callbacks
{
    void (*bufferSwitch) (long index, std::int32_t directProcess);
    void (*sampleRateDidChange) (double rate);
    long (*asioMessage) (long selector, long value, void* message, double* opt);
    TimeInfo* (*bufferSwitchTimeInfo) (TimeInfo* params, long index, std::int32_t directProcess);
};

/** The driver object. Methods returning long give 0 on success (the driver interface's "OK"),
    except init, which gives non-zero on success. */
class Driver
{
public:
    virtual long queryInterface (const ClassId& iid, void** out) = 0;
    virtual unsigned long addRef() = 0;
    virtual unsigned long release() = 0;

    virtual long init (void* systemHandle) = 0;
    virtual void getDriverName (char* name) = 0;
    virtual long getDriverVersion() = 0;
    virtual void getErrorMessage (char* text) = 0;
    virtual long start() = 0;
    virtual long stop() = 0;
    virtual long getChannels (long* numInputs, long* numOutputs) = 0;
    virtual long getLatencies (long* inputLatency, long* outputLatency) = 0;
    virtual long getBufferSize (long* minSize, long* maxSize, long* preferredSize, long* granularity) = 0;
    virtual long canSampleRate (double rate) = 0;
    virtual long getSampleRate (double* rate) = 0;
    virtual long setSampleRate (double rate) = 0;
    virtual long getClockSources (void* clocks, long* numSources) = 0;
    virtual long setClockSource (long reference) = 0;
    virtual long getSamplePosition (std::int64_t* samplePos, std::int64_t* timeStamp) = 0;
    virtual long getChannelInfo (ChannelInfo* info) = 0;
    virtual long createBuffers (BufferInfo* infos, long numChannels, long bufferSize, const Callbacks* callbacks) = 0;
    virtual long disposeBuffers() = 0;
    virtual long controlPanel() = 0;
    virtual long future (long selector, void* opt) = 0;
    virtual long outputReady() = 0;

protected:
    virtual ~Driver() = default;
};

class ClassFactory
{
public:
    virtual long queryInterface (const ClassId& iid, void** out) = 0;
    virtual unsigned long addRef() = 0;
    virtual unsigned long release() = 0;
    /** Creates the driver object; outer must be null; iid is the class identifier. */
    virtual long createInstance (void* outer, const ClassId& iid, void** out) = 0;
    virtual long lockServer (int lock) = 0;

protected:
    virtual ~ClassFactory() = default;
};

/** The library's export "DllGetClassObject". */
using GetClassObjectFn = long (*) (const ClassId& clsid, const ClassId& iid, void** out);
} // namespace kelv::driver
