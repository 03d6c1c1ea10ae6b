// VeroWave channels made from stored DR states: zones, sample files and embedded samples.
#include "instruments/verowave/VeroWaveImport.h"
#include "VeroWaveFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace kelv
{
namespace
{
using namespace vwtest;

/** A WAV header of the given format and bits, with an optional extensible sub-format. */
Bytes wavHeader (int format, int bits, int subFormat = -1)
{
    Bytes b;
    b.insert (b.end(), { 'R', 'I', 'F', 'F' });
    putU (b, 100, 4);
    b.insert (b.end(), { 'W', 'A', 'V', 'E' });
    b.insert (b.end(), { 'j', 'u', 'n', 'k' });
    putU (b, 3, 4);
    b.insert (b.end(), { 1, 2, 3, 0 }); // odd size, padded
    b.insert (b.end(), { 'f', 'm', 't', ' ' });
    putU (b, subFormat >= 0 ? 40 : 16, 4);
    putU (b, (std::uint32_t) format, 2);
    putU (b, 1, 2);
    putU (b, 44100, 4);
    putU (b, 88200, 4);
    putU (b, 2, 2);
    putU (b, (std::uint32_t) bits, 2);
    if (subFormat >= 0)
    {
        putU (b, 22, 2);
        putU (b, (std::uint32_t) bits, 2);
        putU (b, 4, 4);
        putU (b, (std::uint32_t) subFormat, 2);
        b.resize (b.size() + 14, 0);
    }
    return b;
}

TEST (VeroWaveImport, IntegerPcmWavFiles)
{
    struct Case
    {
        Bytes bytes;
        bool integer;
    };
    auto cut = wavHeader (0xfffe, 16, 1);
    cut.resize (cut.size() - 20); // the sub-format lies past the end
    for (const auto& c : std::vector<Case> { { wavHeader (1, 16), true },
                                             { wavHeader (1, 8), true },
                                             { wavHeader (1, 24), false },
                                             { wavHeader (3, 32), false },
                                             { wavHeader (0xfffe, 16, 1), true },
                                             { wavHeader (0xfffe, 16, 3), false },
                                             { cut, false },
                                             { Bytes (19, 0), false },
                                             { Bytes { 'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0, 0, 0, 0, 0 }, false } })
        EXPECT_EQ (dw::isIntegerPcmWav (c.bytes), c.integer);

    // Cut and scrambled headers are read within their bytes.
    std::mt19937 random (7);
    const auto good = wavHeader (0xfffe, 16, 1);
    for (size_t n = 0; n <= good.size(); ++n)
        (void) dw::isIntegerPcmWav (Bytes (good.begin(), good.begin() + (std::ptrdiff_t) n));
    for (int round = 0; round < 500; ++round)
    {
        auto bytes = good;
        for (int flips = 0; flips < 1 + round % 6; ++flips)
            bytes[12 + random() % (bytes.size() - 12)] = (std::uint8_t) random();
        bytes.resize (20 + random() % (bytes.size() - 19));
        (void) dw::isIntegerPcmWav (bytes);
    }
}

/** Embedded data of `frames` frames: channel c, frame f holds c * 1000 + f + 1. */
dw::Zone embeddedZone (int frames, int channels, int bits, float rate = 44100.0f)
{
    auto z = playingZone (frames, rate);
    z.channelCount = channels;
    z.bitsPerSample = bits;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames + 512; ++i)
        {
            const int f = i - 256;
            const int value = f >= 0 && f < frames ? c * 1000 + f + 1 : 0;
            if (bits == 16)
                putU (z.embeddedData, (std::uint16_t) value, 2);
            else
                putF (z.embeddedData, (float) value);
        }
    return z;
}

TEST (VeroWaveImport, EmbeddedSamplesBecomeWavFiles)
{
    const auto stereo = dw::embeddedSampleAsWav (embeddedZone (3, 2, 16, 44099.5f));
    ASSERT_EQ (stereo.size(), 44u + 3 * 2 * 2);
    EXPECT_EQ (Bytes (stereo.begin(), stereo.begin() + 4), (Bytes { 'R', 'I', 'F', 'F' }));
    const auto u32 = [&stereo] (size_t at) { return (std::uint32_t) stereo[at] | (stereo[at + 1] << 8) | (stereo[at + 2] << 16) | ((std::uint32_t) stereo[at + 3] << 24); };
    EXPECT_EQ (u32 (4), 36u + 12u);
    EXPECT_EQ (u32 (24), 44100u); // 44099.5 rounds away from zero
    EXPECT_EQ (u32 (28), 44100u * 4u);
    EXPECT_EQ (u32 (40), 12u);
    // Interleaved frames: 1, 1001, 2, 1002, 3, 1003.
    const std::vector<int> expected { 1, 1001, 2, 1002, 3, 1003 };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (stereo[44 + 2 * i] | (stereo[45 + 2 * i] << 8), expected[i]) << i;

    const auto floats = dw::embeddedSampleAsWav (embeddedZone (1000, 1, 32));
    ASSERT_EQ (floats.size(), 44u + 4000u);
    EXPECT_EQ (floats[20], 3); // IEEE float

    auto wrongSize = embeddedZone (1000, 1, 32);
    EXPECT_EQ (wrongSize.embeddedData.size(), 6048u);
    wrongSize.embeddedData.pop_back();
    EXPECT_TRUE (dw::embeddedSampleAsWav (wrongSize).empty());
    EXPECT_TRUE (dw::embeddedSampleAsWav (embeddedZone (10, 1, 16, 999.0f)).empty());
    EXPECT_TRUE (dw::embeddedSampleAsWav (embeddedZone (10, 3, 16)).empty());
    EXPECT_TRUE (dw::embeddedSampleAsWav (embeddedZone (10, 1, 24)).empty());
    auto huge = embeddedZone (10, 1, 16);
    huge.frameCount = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE (dw::embeddedSampleAsWav (huge).empty());
}

struct VeroWaveDisk
{
    std::map<std::string, Bytes> files;
    std::vector<std::pair<std::string, Bytes>> stored;

    std::function<std::string (const std::string&)> resolve()
    {
        return [this] (const std::string& path) { return files.count ("/found/" + path) != 0 ? "/found/" + path : std::string(); };
    }
    std::function<Bytes (const std::string&)> read()
    {
        return [this] (const std::string& path) { return files.count (path) != 0 ? files[path] : Bytes {}; };
    }
    std::function<std::string (const Bytes&, const std::string&)> store()
    {
        return [this] (const Bytes& wav, const std::string& name) {
            stored.emplace_back (name, wav);
            return "/embedded/" + name + ".wav";
        };
    }
};

TEST (VeroWaveImport, ChannelsGetTheirZonesAndFlags)
{
    VeroWaveDisk disk;
    disk.files["/found/b.wav"] = wavHeader (1, 16);
    disk.files["/found/d.wav"] = wavHeader (3, 32);
    auto a = playingZone (10), b = playingZone (10), c = playingZone (10), d = playingZone (10);
    a.samplePath = "a.wav"; // not found, nothing embedded
    b.samplePath = "b.wav";
    b.root = 200, b.lowKey = 130, b.highKey = 200;
    c = embeddedZone (10, 1, 16); // no path: its embedded sample is written
    c.lowKey = 20, c.highKey = 10, c.lowVelocity = 90, c.highVelocity = 5;
    d.samplePath = "d.wav";
    const auto state = stateBytes ({ programOf ({ a, b, c, d }) });

    ChannelDef channel;
    channel.name = "Pad";
    channel.zones = { SampleZone { "old.wav" } };
    ASSERT_TRUE (dw::importVeroWaveChannel (channel, state, disk.resolve(), disk.read(), disk.store()));
    EXPECT_EQ (channel.instrument, 39);
    EXPECT_EQ (channel.pluginState, state);
    ASSERT_EQ (channel.zones.size(), 4u);
    EXPECT_EQ (channel.zones[0].sample, "");
    EXPECT_EQ (channel.zones[1].sample, "/found/b.wav");
    EXPECT_EQ (channel.zones[1].rootKey, 127);
    EXPECT_EQ (channel.zones[1].lowKey, 127);
    EXPECT_EQ (channel.zones[1].highKey, 127);
    EXPECT_EQ (channel.zones[2].sample, "/embedded/Pad 3.wav");
    EXPECT_EQ (channel.zones[2].lowKey, 20);
    EXPECT_EQ (channel.zones[2].highKey, 20);
    EXPECT_EQ (channel.zones[2].lowVelocity, 90);
    EXPECT_EQ (channel.zones[2].highVelocity, 90);
    EXPECT_EQ (channel.zones[3].sample, "/found/d.wav");
    EXPECT_EQ (dw::decodeZoneFormats (channel.modelParams), (std::vector<bool> { false, true, true, false }));
    ASSERT_EQ (disk.stored.size(), 1u);
    EXPECT_EQ (disk.stored[0].first, "Pad 3");
}

TEST (VeroWaveImport, DeclinesWithoutAnyPlayableZone)
{
    VeroWaveDisk disk;
    auto a = playingZone (10);
    a.samplePath = "missing.wav";
    ChannelDef channel;
    channel.name = "Lead";
    const auto before = channel;
    for (const auto& state : { stateBytes ({ programOf ({ a }) }), stateBytes ({ programOf ({ a }) }, 0, 35), Bytes {} })
    {
        EXPECT_FALSE (dw::importVeroWaveChannel (channel, state, disk.resolve(), disk.read(), disk.store()));
        EXPECT_EQ (channel, before);
    }
    // Without a resolver the state is not taken either, nor is an embedded sample written
    // without a place to store it.
    const auto embedded = stateBytes ({ programOf ({ embeddedZone (10, 1, 16) }) });
    EXPECT_FALSE (dw::importVeroWaveChannel (channel, embedded, {}, disk.read(), disk.store()));
    EXPECT_FALSE (dw::importVeroWaveChannel (channel, embedded, disk.resolve(), disk.read(), {}));
    EXPECT_EQ (channel, before);
}

TEST (VeroWaveImport, DamagedStatesNeverCrashTheImport)
{
    VeroWaveDisk disk;
    disk.files["/found/b.wav"] = wavHeader (1, 16);
    auto b = embeddedZone (40, 2, 32);
    b.samplePath = "b.wav";
    const auto good = stateBytes ({ programOf ({ embeddedZone (50, 1, 16), b }) });
    std::mt19937 random (104);
    for (int round = 0; round < 300; ++round)
    {
        auto bytes = good;
        for (int flips = 0; flips < 1 + round % 8; ++flips)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 3 == 0)
            bytes.resize (random() % bytes.size());
        ChannelDef channel;
        if (dw::importVeroWaveChannel (channel, bytes, disk.resolve(), disk.read(), disk.store()))
        {
            EXPECT_EQ (channel.instrument, 39);
        }
    }
}
} // namespace
} // namespace kelv
