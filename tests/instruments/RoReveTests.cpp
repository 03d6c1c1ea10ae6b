#include "instruments/RenderState.h"
#include "engine/samples/SampleData.h"
#include "instruments/RoReveIndex.h"
#include "instruments/RoReveInstrument.h"
#include "instruments/RoReveTable.h"
#include "model/ChannelDef.h"
#include "ConfigureHammer.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>

namespace kelv
{
namespace
{
using namespace test;

TEST (RoReveIndex, ParsesCaseInsensitiveSectionsAndInheritance)
{
    const std::string text = "[INFO]\r\nSamples=3\nfiletype=RIFF\npath=set\n"
                             "[sample0]\nname=A.wav\nroot=48\nroot=50\nhigh=-1\n"
                             "[Sample1]\nNAME=sub/a.WAV\nhigh=70\n"
                             "[sample2]\nname=b.wav\nroot=-1\ncanloop=yes\nloop=12\n"
                             "[velocitylayers]\ncount=3\n0=5\n1=60\n";
    std::vector<std::string> files;
    const auto index = drkeys::parseWti (text, files);
    ASSERT_TRUE (index.has_value());
    ASSERT_EQ (index->samples.size(), 3u);
    EXPECT_EQ (index->samples[0].root, 48);   // the first value stays
    EXPECT_EQ (index->samples[0].high, 999);  // -1 takes the previous (999 for the first)
    EXPECT_EQ (index->samples[1].root, 48);   // inherited
    EXPECT_EQ (index->samples[1].sharedWith, 0);
    EXPECT_EQ (index->samples[2].root, 48);
    EXPECT_FALSE (index->samples[2].canLoop);  // anything but TRUE is false
    EXPECT_TRUE (index->samples[2].loopSet);
    EXPECT_EQ (files, (std::vector<std::string> { "set\\A.wav", "set\\b.wav" }));
    EXPECT_EQ (index->velocityLayers, (std::vector<std::int32_t> { 0, 60, 128 }));

    EXPECT_FALSE (drkeys::parseWti ("[info]\nsamples=0\nfiletype=riff\n", files).has_value());
    EXPECT_FALSE (drkeys::parseWti ("[info]\nsamples=1\nfiletype=raw\n", files).has_value());
    EXPECT_FALSE (drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\n[sample0]\nroot=60\n", files).has_value());
    const auto noLoop = drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\ncanloop=false\n[sample0]\nname=x.wav\ncanloop=TRUE\n", files);
    EXPECT_FALSE (noLoop->samples[0].canLoop);
}

TEST (RoReveIndex, RandomIndexText)
{
    const std::string good = "[info]\nsamples=3\nfiletype=riff\n[sample0]\nname=a.wav\nroot=50\n[sample1]\nname=b.wav\n"
                             "[sample2]\nhigh=-1\n[velocitylayers]\ncount=2\n1=64\n";
    std::mt19937 rng (12);
    for (int round = 0; round < 500; ++round)
    {
        std::string text = good.substr (0, rng() % (good.size() + 1));
        for (int k = 0; k < 4 && ! text.empty(); ++k)
            text[rng() % text.size()] = (char) (rng() % 256);
        std::vector<std::string> files;
        if (const auto index = drkeys::parseWti (text, files))
        {
            EXPECT_GE (index->samples.size(), 1u);
            EXPECT_EQ (drkeys::decodeIndex (drkeys::encodeIndex (*index)), index);
        }
    }
}

TEST (RoReveIndex, EncodingRoundTripsAndRejectsBadVectors)
{
    std::vector<std::string> files;
    auto index = drkeys::parseWti ("[info]\nsamples=2\nfiletype=riff\n[sample0]\nname=a.wav\npos=3\n[sample1]\nname=b.wav\nend=9\n", files);
    ASSERT_TRUE (index.has_value());
    index->files[1].loopStart = 100;
    const auto encoded = drkeys::encodeIndex (*index);
    EXPECT_EQ (drkeys::decodeIndex (encoded), index);
    auto bad = encoded;
    bad[0] = 69.5f;
    EXPECT_FALSE (drkeys::decodeIndex (bad).has_value());
    bad = encoded;
    bad[8] = 0.0f; // M = 0
    EXPECT_FALSE (drkeys::decodeIndex (bad).has_value());
    for (size_t n = 0; n < encoded.size(); ++n)
        EXPECT_FALSE (drkeys::decodeIndex (std::vector<float> (encoded.begin(), encoded.begin() + (std::ptrdiff_t) n)).has_value());
    std::mt19937 rng (8);
    for (int round = 0; round < 300; ++round)
    {
        auto v = encoded;
        v[rng() % v.size()] = (float) ((int) (rng() % 9000) - 100) * (round % 3 == 0 ? NAN : 1.0f);
        drkeys::decodeIndex (v);
    }
}

TEST (RoReveIndex, WavLoopsAndRawWrapper)
{
    std::vector<std::uint8_t> wav { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 's', 'm', 'p', 'l', 60, 0, 0, 0 };
    wav.resize (wav.size() + 60, 0);
    auto put = [&] (size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav[at + (size_t) i] = (std::uint8_t) (v >> (8 * i));
    };
    put (20 + 44, 100);
    put (20 + 48, 199);
    EXPECT_EQ (drkeys::readWavLoop (wav).loopStart, -1); // loop count 0
    put (20 + 28, 1);
    const auto loop = drkeys::readWavLoop (wav);
    EXPECT_EQ (loop.loopStart, 100);
    EXPECT_EQ (loop.loopEnd, 199);
    for (size_t n = 0; n < wav.size(); ++n)
        drkeys::readWavLoop (std::vector<std::uint8_t> (wav.begin(), wav.begin() + (std::ptrdiff_t) n));

    const auto wrapped = drkeys::wrapRawSamples (std::vector<std::uint8_t> (1001, 7), 44100.0f);
    EXPECT_EQ (wrapped.size(), 1044u);
    EXPECT_EQ (wrapped[4] | (wrapped[5] << 8), 1036);
}

TEST (RoReveIndex, TextsFromOutsideBecomeValidUtf8)
{
    // Names in DR's index files and plugin states go on to JUCE as paths and labels.
    std::vector<std::string> files;
    const auto index = drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=Caf\xE9\xFF.wav\n", files);
    ASSERT_TRUE (index.has_value());
    EXPECT_EQ (files, (std::vector<std::string> { "Caf\xEF\xBF\xBD\xEF\xBF\xBD.wav" }));

    drkeys::State state;
    state.name = "Grand\xFF";
    const auto parsed = drkeys::parseState (drkeys::writeState (state));
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->name, "Grand\xEF\xBF\xBD");
}

TEST (RoReveIndex, ImportFollowsDefaultIndex)
{
    drkeys::State state;
    state.name = "Missing";
    const auto stateBytes = drkeys::writeState (state);
    std::map<std::string, std::string> disk {
        { "F\\default.wti", "file=real.wti\r\nmore" },
        { "F\\real.wti", "[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=a.wav\n" },
    };
    auto read = [&] (const std::string& p) {
        const auto it = disk.find (p);
        return it == disk.end() ? std::vector<std::uint8_t> {} : std::vector<std::uint8_t> (it->second.begin(), it->second.end());
    };
    auto locate = [] (const std::string& p) { return p == "F\\a.wav" ? std::string ("/samples/a.wav") : std::string(); };
    ChannelDef ch;
    ASSERT_TRUE (drkeys::importChannel (ch, stateBytes, "F", read, locate, nullptr));
    EXPECT_EQ (ch.instrument, 34);
    ASSERT_EQ (ch.zones.size(), 1u);
    EXPECT_EQ (ch.zones[0].sample, "/samples/a.wav");
    EXPECT_TRUE (drkeys::decodeIndex (ch.modelParams).has_value());

    state.name = "a/b";
    ChannelDef other;
    EXPECT_FALSE (drkeys::importChannel (other, drkeys::writeState (state), "F", read, locate, nullptr));
    EXPECT_EQ (other.instrument, 4);
}

drkeys::Pcm16 monoPcm (int frames, std::function<std::int16_t (int)> value)
{
    drkeys::Pcm16 p;
    for (int i = 0; i < frames; ++i)
        p.data.push_back (value (i));
    return p;
}

TEST (RoReveTable, PacksFilesWithGuardFrames)
{
    std::vector<std::string> files;
    auto index = *drkeys::parseWti ("[info]\nsamples=2\nfiletype=riff\n[sample0]\nname=a.wav\n[sample1]\nname=b.wav\n", files);
    index.files[1].loopStart = 100;
    index.files[1].loopEnd = 199;
    const auto table = drkeys::buildWavetable (index, { monoPcm (1000, [] (int i) { return (std::int16_t) i; }),
                                                        monoPcm (500, [] (int i) { return (std::int16_t) (i + 5000); }) });
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->pcm.size(), 1502u + 4u);
    EXPECT_EQ (table->zones[1].start, 1001);
    EXPECT_EQ (table->zones[1].end, 1001 + 199);
    EXPECT_EQ (table->zones[1].loopBack, 100);
    EXPECT_EQ (table->pcm[1001 + 200], 5100); // the guard after frame 199 repeats frame 100
    EXPECT_EQ (drkeys::buildWavetable (index, {}), nullptr);

    auto d = std::make_shared<SampleData>();
    d->left = { 1.0f, -1.0f, 0.5f };
    const auto converted = drkeys::toPcm16 (*d, 32768.0f);
    EXPECT_EQ (converted.data, (std::vector<std::int16_t> { 32767, -32768, 16384 }));
}

TEST (RoReveTable, RawSlicesShareCopies)
{
    std::vector<std::string> files;
    auto index = *drkeys::parseWti ("[info]\nsamples=3\nfiletype=raw\nsamplefile=x.raw\n"
                                    "[sample0]\npos=0\nend=99\n[sample1]\npos=200\nend=299\n[sample2]\npos=200\nend=249\n", files);
    const auto table = drkeys::buildWavetable (index, { monoPcm (400, [] (int i) { return (std::int16_t) i; }) });
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->zones[0].start, 0);
    EXPECT_EQ (table->zones[1].start, 101);
    EXPECT_EQ (table->zones[1].end, 200);
    EXPECT_EQ (table->zones[2].start, 101);
    EXPECT_EQ (table->zones[2].end, 150);
    EXPECT_EQ (table->pcm[101], 200);
}

std::shared_ptr<const drkeys::Wavetable> sineTable()
{
    std::vector<std::string> files;
    auto index = *drkeys::parseWti ("[info]\nsamples=1\nfiletype=riff\n[sample0]\nname=a.wav\nroot=60\nhigh=127\n", files);
    return drkeys::buildWavetable (index, { monoPcm (88200, [] (int i) {
                                              return (std::int16_t) (16000.0 * std::sin (2.0 * 3.141592653589793 * 441.0 * i / 44100.0));
                                          }) });
}

TEST (RoReveInstrument, PlaysTheTableAtTheKeysPitch)
{
    for (int key : { 60, 72 })
    {
        auto inst = drkeys::createInstrument (sineTable());
        inst->prepare (44100.0);
        inst->noteOn (key, 0.78125f);
        const auto out = renderBlocks (*inst, 22050);
        const double hz = 441.0 * std::pow (2.0, (key - 60) / 12.0);
        EXPECT_NEAR (zeroCrossingHz (out.left, 44100.0, 2205), hz, hz * 0.01) << key;
        EXPECT_GT (rms (out.left, 2205), 0.005);
    }
}

TEST (RoReveInstrument, KeysPanAndRelease)
{
    auto inst = drkeys::createInstrument (sineTable());
    inst->prepare (44100.0);
    inst->setNextNote (-1.0f, 0.0f, false);
    inst->noteOn (140, 1.0f); // plays key 127
    inst->noteOff (140);
    auto out = renderBlocks (*inst, 1024); // key 127 runs through the one-shot zone in about 1800 samples
    EXPECT_FALSE (inst->isSilent());
    EXPECT_GT (rms (out.left, 256), 0.0);
    EXPECT_LT (rms (out.right, 256), rms (out.left, 256) * 0.05);
    inst->noteOff (127);
    out = renderBlocks (*inst, 44100 * 2);
    EXPECT_TRUE (inst->isSilent());

    auto none = drkeys::createInstrument (nullptr);
    none->prepare (44100.0);
    none->noteOn (60, 1.0f);
    EXPECT_TRUE (none->isSilent());
    EXPECT_EQ (peak (renderBlocks (*none, 512).left), 0.0);
}

TEST (RoReveInstrument, NextNoteValuesBelongToOneNoteAndNoteOffReleasesEveryVoiceOfTheKey)
{
    auto inst = drkeys::createInstrument (sineTable());
    inst->prepare (44100.0);
    auto* keys = dynamic_cast<drkeys::DrKeysInstrument*> (inst.get());
    ASSERT_NE (keys, nullptr);
    const auto playedHz = [&]
    {
        const auto out = renderBlocks (*inst, 22050);
        inst->noteOff (60);
        renderBlocks (*inst, 44100 * 2);
        EXPECT_TRUE (inst->isSilent());
        return zeroCrossingHz (out.left, 44100.0, 2205);
    };
    inst->setNextNote (0.0f, 30.0f, false);
    inst->noteOn (60, 0.78125f);
    EXPECT_NEAR (playedHz(), 441.0 * std::pow (2.0, 30.0 / 1200.0), 1.0);
    inst->noteOn (60, 0.78125f);
    EXPECT_NEAR (playedHz(), 441.0, 1.0);

    inst->noteOn (60, 0.78125f);
    inst->noteOn (60, 0.78125f);
    renderBlocks (*inst, 4410);
    EXPECT_EQ (keys->getEngine().activeCount(), 2);
    inst->noteOff (60);
    const auto released = renderBlocks (*inst, 22050);
    // Both voices fade; one left held would keep half the level.
    EXPECT_LT (rms (released.left, 19845, 22050), rms (released.left, 0, 2205) * 0.1);
}

TEST (RoReveInstrument, ThirtyThirdNoteSilencesTheQuietest)
{
    // The quietest sounding voice gives way, wherever it stands in age: among equal voices the
    // first listed, else a released one fading faster than the held ones.
    for (const int releasedKey : { -1, 50, 65 })
    {
        auto inst = drkeys::createInstrument (sineTable());
        inst->prepare (44100.0);
        for (int key = 40; key < 72; ++key)
            inst->noteOn (key, 0.8f);
        if (releasedKey >= 0)
        {
            inst->noteOff (releasedKey);
            renderBlocks (*inst, 512);
        }
        auto* keys = dynamic_cast<drkeys::DrKeysInstrument*> (inst.get());
        ASSERT_NE (keys, nullptr);
        ASSERT_EQ (keys->getEngine().activeCount(), 32) << releasedKey;
        inst->noteOn (72, 0.8f);
        EXPECT_EQ (keys->getEngine().activeCount(), 32) << releasedKey;
        std::set<int> sounding;
        for (const auto& v : const_cast<drkeys::KeysEngine&> (keys->getEngine()).voiceSlots())
            if (v.listed && v.active == 1)
                sounding.insert (v.key);
        std::set<int> expected;
        for (int key = 40; key <= 72; ++key)
            if (key != (releasedKey < 0 ? 40 : releasedKey))
                expected.insert (key);
        EXPECT_EQ (sounding, expected) << releasedKey;
    }
}
} // namespace
} // namespace kelv
