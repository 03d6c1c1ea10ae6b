#include "instruments/soundfont/SampleFont.h"
#include "instruments/soundfont/SfzReader.h"
#include "FontBuilder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace kelv
{
namespace
{
using namespace sftest;

std::shared_ptr<sf::Font> load (const FontPlan& plan, std::string* error = nullptr)
{
    return sf::loadFromMemory (buildFont (plan), error);
}

std::string loadError (const std::vector<std::uint8_t>& bytes)
{
    std::string error;
    EXPECT_EQ (sf::loadFromMemory (bytes, &error), nullptr);
    return error;
}

/** A file in the temporary folder, removed with the object. */
struct TempFile
{
    std::filesystem::path path;
    explicit TempFile (const std::string& name, const std::vector<std::uint8_t>& bytes = {})
        : path (std::filesystem::temp_directory_path() / ("sfreader-" + std::to_string (::getpid()) + "-" + name))
    {
        std::ofstream out (path, std::ios::binary);
        out.write ((const char*) bytes.data(), (std::streamsize) bytes.size());
    }
    ~TempFile() { std::filesystem::remove (path); }
    std::string str() const { return path.string(); }
};

void expectZoneInvariants (const sf::Font& font)
{
    const auto poolFrames = font.samples.size() - 8;
    for (size_t i = poolFrames; i < font.samples.size(); ++i)
        EXPECT_EQ (font.samples[i], 0);
    for (const auto& p : font.presets)
        for (const auto& z : p.zones)
        {
            EXPECT_LT (z.start + 1, z.end);
            EXPECT_LE (z.end, poolFrames);
            if (z.loopMode != 0)
            {
                EXPECT_LE (z.start, z.loopStart);
                EXPECT_LE (z.loopStart + 2, z.loopEnd);
                EXPECT_LE (z.loopEnd, z.end);
            }
            if (z.volEnv.keyToHold == 0.0f)
            {
                EXPECT_GE (z.volEnv.hold, 0.0f);
            }
        }
}

TEST (SoundFontReader, LoadsPresetsZonesAndPool)
{
    auto plan = sineFont ({ amount (48, 200), amount (17, 250), amount (34, timecents (0.1)) });
    plan.presets.push_back ({ "Second", 5, 1, { { useInstrument (0) } } });
    plan.presets.push_back ({ "First", 3, 0, { { useInstrument (0) } } });
    const auto font = load (plan);
    ASSERT_NE (font, nullptr);
    EXPECT_EQ (font->name, "Test Font");
    expectZoneInvariants (*font);
    // Ordered by bank, then program.
    ASSERT_EQ (font->presets.size(), 3u);
    EXPECT_EQ (font->presets[0].name, "Sine");
    EXPECT_EQ (font->presets[1].name, "First");
    EXPECT_EQ (font->presets[2].name, "Second");
    const auto& z = font->presets[0].zones.at (0);
    EXPECT_EQ (z.loKey, 0);
    EXPECT_EQ (z.hiKey, 127);
    EXPECT_EQ (z.loVel, 0);
    EXPECT_EQ (z.hiVel, 127);
    EXPECT_EQ (z.rootKey, 69);
    EXPECT_EQ (z.sampleRate, 44100);
    EXPECT_EQ (z.loopMode, 1);
    EXPECT_FLOAT_EQ (z.attenuation, 200.0f);
    EXPECT_FLOAT_EQ (z.pan, 0.25f);
    EXPECT_NEAR (z.volEnv.attack, 0.1f, 0.0001f);
    EXPECT_EQ (z.volEnv.delay, 0.0f); // -12000 timecents
    EXPECT_EQ (z.keyTrack, 100);
    EXPECT_EQ (z.filterCutoff, 13500);
    EXPECT_FALSE (z.fromSfz);
    EXPECT_EQ (z.swLast, -1);
    // The sample's first frames sit in the pool as written.
    EXPECT_EQ (font->samples[z.start + 10], plan.samples[0].frames[10]);
}

TEST (SoundFontReader, DamagedFilesGiveTheirMessage)
{
    const auto good = buildFont (sineFont());
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    auto noSfbk = good;
    noSfbk[8] = 'x';
    auto noPgen = sineFont();
    noPgen.leaveOut = { "pgen" };
    auto noSmpl = sineFont();
    noSmpl.leaveOut = { "smpl" };
    auto noMods = sineFont();
    noMods.withModulators = false;
    // A second preset whose first zone lies before the first preset's.
    auto disordered = sineFont();
    disordered.presets.push_back ({ "B", 1, 0, { { useInstrument (0) } } });
    auto disorderedBytes = buildFont (disordered);
    {
        const auto index = sf::indexChunks (disorderedBytes.data(), disorderedBytes.size(), true);
        ASSERT_TRUE (index.valid);
        auto* phdr = const_cast<std::uint8_t*> (index.phdr.data);
        phdr[38 + 24] = 0;
        phdr[24] = 1;
    }
    // A phdr whose size is not a multiple of its record size.
    auto oddPhdr = good;
    {
        const auto index = sf::indexChunks (oddPhdr.data(), oddPhdr.size(), true);
        auto* size = const_cast<std::uint8_t*> (index.phdr.data) - 4;
        size[0] = (std::uint8_t) (size[0] - 2);
    }
    const std::vector<Case> cases = {
        { "empty", {}, "not a SoundFont (no RIFF sfbk header)" },
        { "short", std::vector<std::uint8_t> (good.begin(), good.begin() + 11), "not a SoundFont (no RIFF sfbk header)" },
        { "no sfbk", noSfbk, "not a SoundFont (no RIFF sfbk header)" },
        { "no pgen", buildFont (noPgen), "incomplete SoundFont (preset data missing)" },
        { "odd phdr", oddPhdr, "incomplete SoundFont (preset data missing)" },
        { "no smpl", buildFont (noSmpl), "SoundFont without sample data" },
        { "bag order", disorderedBytes, "damaged SoundFont (preset data out of range)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (loadError (c.bytes), c.message) << c.name;
    EXPECT_NE (load (noMods), nullptr);
}

TEST (SoundFontReader, PresetNamesAndRanges)
{
    auto plan = sineFont();
    plan.instruments[0] = { { keyRange (48, 64), amount (54, 1), useSample (0) }, { keyRange (0, 59), useSample (0) } };
    plan.presets[0] = { "ABCDEFGHIJKLMNOPQRST", 0, 0, { { keyRange (60, 72), useInstrument (0) } } };
    const auto bytes = buildFont (plan);
    const auto font = sf::loadFromMemory (bytes, nullptr);
    ASSERT_NE (font, nullptr);
    EXPECT_EQ (font->presets[0].name, "ABCDEFGHIJKLMNOPQRS");
    ASSERT_EQ (font->presets[0].zones.size(), 1u);
    EXPECT_EQ (font->presets[0].zones[0].loKey, 60);
    EXPECT_EQ (font->presets[0].zones[0].hiKey, 64);

    const auto info = sf::listPresets (sf::indexChunks (bytes.data(), bytes.size(), true));
    ASSERT_TRUE (info.valid);
    EXPECT_EQ (info.presets.at (0).name, "ABCDEFGHIJKLMNOPQRST");

    char field[20] = { 'A', 'b', (char) 200, ' ', ' ', 0, 'x' };
    EXPECT_EQ (sf::presetName (field), "Ab?");
}

TEST (SoundFontReader, UnusableRangesAndLoopsAreDropped)
{
    struct Case
    {
        const char* name;
        std::vector<Gen> gens;
        std::uint32_t loopStart, loopEnd, rate;
        bool zone;
        int loopMode, sampleRate;
    };
    const int frames = (int) sineSample (440.0).frames.size();
    const std::vector<Case> cases = {
        { "plain loop", { amount (54, 1) }, 100, 300, 44100, true, 1, 44100 },
        { "loop past end", { amount (54, 1) }, 100, (std::uint32_t) frames + 40, 44100, true, 0, 44100 },
        { "loop of one frame", { amount (54, 3) }, 100, 100, 44100, true, 0, 44100 },
        { "until release", { amount (54, 3) }, 100, 300, 44100, true, 2, 44100 },
        { "rate 0", { amount (54, 1) }, 100, 300, 0, true, 1, 44100 },
        { "fewer than 2 frames", { amount (0, 1), amount (12, -1), amount (1, -(frames - 1 - 32768)) }, 0, 0, 44100, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto plan = sineFont (c.gens, false);
        plan.samples[0].loopStart = c.loopStart;
        plan.samples[0].loopEnd = c.loopEnd;
        plan.samples[0].rate = c.rate;
        const auto font = load (plan);
        ASSERT_NE (font, nullptr) << c.name;
        expectZoneInvariants (*font);
        ASSERT_EQ (font->presets[0].zones.size(), c.zone ? 1u : 0u) << c.name;
        if (! c.zone)
            continue;
        const auto& z = font->presets[0].zones[0];
        EXPECT_EQ (z.loopMode, c.loopMode) << c.name;
        EXPECT_EQ (z.sampleRate, c.sampleRate) << c.name;
        if (c.loopMode == 0)
        {
            EXPECT_EQ (z.loopStart, z.start) << c.name;
            EXPECT_EQ (z.loopEnd, z.end) << c.name;
        }
    }
}

TEST (SoundFontReader, KeyScaledTimesStayInTimecents)
{
    const auto font = load (sineFont ({ amount (40, 100), amount (36, -1200), amount (38, 0) }));
    ASSERT_NE (font, nullptr);
    const auto& env = font->presets[0].zones[0].volEnv;
    EXPECT_FLOAT_EQ (env.keyToHold, 0.0f);
    EXPECT_FLOAT_EQ (env.keyToDecay, 100.0f);
    EXPECT_FLOAT_EQ (env.decay, -1200.0f);  // timecents, scaled per key at note-on
    EXPECT_NEAR (env.release, 1.0f, 1e-6f); // 0 timecents = 1 s
}

TEST (SoundFontReader, FileEntryPoints)
{
    TempFile file ("Unnamed Bank.sf2", [] {
        auto plan = sineFont();
        plan.name.clear();
        return buildFont (plan);
    }());
    std::string error = "kept";
    const auto font = sf::loadFile (file.str(), &error);
    ASSERT_NE (font, nullptr);
    EXPECT_EQ (error, "kept");
    EXPECT_EQ (font->name, "sfreader-" + std::to_string (::getpid()) + "-Unnamed Bank");
    EXPECT_EQ (font->path, file.str());

    EXPECT_EQ (sf::loadFile (file.str() + ".none", &error), nullptr);
    EXPECT_EQ (error, "file not found");
    EXPECT_FALSE (sf::readPresetList (file.str() + ".none").valid);

    // Any letter case of ".sfz" goes to the text reader, which does not take this image.
    TempFile sfz ("Piano.SFZ", buildFont (sineFont()));
    EXPECT_EQ (sf::loadFile (sfz.str(), &error), nullptr);
    EXPECT_NE (error, "");
    EXPECT_TRUE (sfz::isSfzPath ("a.Sfz"));
    EXPECT_FALSE (sfz::isSfzPath (".sfz"));
}

TEST (SoundFontReader, PresetListReadsOnlyTheHeadersOfHugeSampleData)
{
    // A sample list declared as 1 GB, written sparse: only its headers are read.
    auto plan = sineFont();
    plan.presets.push_back ({ "Other", 7, 0, { { useInstrument (0) } } });
    const auto bytes = buildFont (plan);
    const auto index = sf::indexChunks (bytes.data(), bytes.size(), true);
    const size_t sdtaStart = (size_t) (index.smpl.data - bytes.data()) - 20;
    const size_t pdtaStart = (size_t) (index.smpl.data - bytes.data()) + index.smpl.size + (index.smpl.size & 1);
    const std::uint32_t hugeSmpl = 1u << 30;

    TempFile file ("huge.sf2");
    {
        std::FILE* f = std::fopen (file.str().c_str(), "wb");
        ASSERT_NE (f, nullptr);
        std::vector<std::uint8_t> head (bytes.begin(), bytes.begin() + (long) sdtaStart + 20);
        const auto put32 = [&] (size_t at, std::uint32_t v) { for (int b = 0; b < 4; ++b) head[at + (size_t) b] = (std::uint8_t) (v >> (8 * b)); };
        put32 (sdtaStart + 4, 4 + 8 + hugeSmpl);
        put32 (sdtaStart + 16, hugeSmpl);
        const std::vector<std::uint8_t> tailBytes (bytes.begin() + (long) pdtaStart, bytes.end());
        put32 (4, (std::uint32_t) (head.size() + hugeSmpl + tailBytes.size() - 8));
        std::fwrite (head.data(), 1, head.size(), f);
        std::fseek (f, (long) hugeSmpl - 1, SEEK_CUR);
        std::fputc (0, f);
        std::fwrite (tailBytes.data(), 1, tailBytes.size(), f);
        std::fclose (f);
    }
    const auto info = sf::readPresetList (file.str());
    ASSERT_TRUE (info.valid);
    EXPECT_EQ (info.name, "Test Font");
    ASSERT_EQ (info.presets.size(), 2u);
    EXPECT_EQ (info.presets[1].name, "Other");
    EXPECT_EQ (info.presets[1].program, 7);
}

std::vector<std::uint8_t> oggOf (const std::vector<float>& samples, int rate)
{
    juce::MemoryBlock block;
    {
        juce::OggVorbisAudioFormat format;
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, rate, 1, 16, {}, 8));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }
    return { (const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize() };
}

TEST (SoundFontReader, CompressedSamplesDecodeIntoThePool)
{
    std::vector<float> sine (44100);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * (float) std::sin (2.0 * M_PI * 440.0 * (double) i / 44100.0);
    FontPlan plan;
    TestSample compressed;
    compressed.ogg = oggOf (sine, 44100);
    ASSERT_FALSE (compressed.ogg.empty());
    compressed.loopStart = 1000;
    compressed.loopEnd = 1100;
    TestSample broken;
    broken.ogg = { 'N', 'o', 't', 'O', 'g', 'g' };
    plan.samples = { compressed, broken, sineSample (220.0) };
    plan.instruments.push_back ({ { useSample (0) } });
    plan.instruments.push_back ({ { useSample (1) } });
    plan.instruments.push_back ({ { useSample (2) } });
    plan.presets.push_back ({ "Ogg", 0, 0, { { useInstrument (0) } } });
    plan.presets.push_back ({ "Broken", 1, 0, { { useInstrument (1) } } });
    plan.presets.push_back ({ "Plain", 2, 0, { { useInstrument (2) } } });
    std::string error;
    const auto font = load (plan, &error);
    ASSERT_NE (font, nullptr) << error;
    expectZoneInvariants (*font);
    const auto& z = font->presets[0].zones.at (0);
    EXPECT_EQ (z.start, 0u);
    EXPECT_NEAR ((double) (z.end - z.start), 44100.0, 2.0);
    // The decoded sine keeps its level and frequency.
    double energy = 0.0;
    int crossings = 0;
    for (std::uint32_t i = z.start + 1000; i < z.start + 11000; ++i)
    {
        energy += (double) font->samples[i] * font->samples[i];
        crossings += (font->samples[i - 1] < 0) != (font->samples[i] < 0) ? 1 : 0;
    }
    EXPECT_NEAR (std::sqrt (energy / 10000.0) / 32767.0, 0.5 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (crossings, 2.0 * 440.0 * 10000.0 / 44100.0, 3.0);
    EXPECT_TRUE (font->presets[1].zones.empty()); // its stream was emptied
    // The plain sample follows the decoded one and keeps its frames.
    const auto& plain = font->presets[2].zones.at (0);
    EXPECT_GE (plain.start + 1, z.end); // a zone's end takes one frame past its header's
    EXPECT_EQ (font->samples[plain.start + 7], plan.samples[2].frames[7]);
}

TEST (SoundFontReader, UndecodableCompressedStreamFails)
{
    FontPlan plan;
    TestSample bad;
    bad.ogg = { 'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6 };
    plan.samples = { bad };
    plan.instruments.push_back ({ { useSample (0) } });
    plan.presets.push_back ({ "Bad", 0, 0, { { useInstrument (0) } } });
    std::string error;
    EXPECT_EQ (load (plan, &error), nullptr);
    EXPECT_EQ (error, "could not decode the SF3 samples");
}

/** Random, truncated and mutated images never crash a reader and never make a broken font. */
TEST (SoundFontReaderFuzz, RandomTruncatedAndMutatedImages)
{
    auto plan = sineFont ({ keyRange (10, 100), amount (0, 5), amount (3, -7) });
    plan.presets.push_back ({ "Two", 3, 128, { { keyRange (0, 50) }, { useInstrument (0) } } });
    const auto good = buildFont (plan);
    std::mt19937 random (1234);
    const auto check = [] (const std::vector<std::uint8_t>& bytes)
    {
        std::string error;
        const auto font = sf::loadFromMemory (bytes, &error);
        if (font != nullptr)
        {
            expectZoneInvariants (*font);
        }
        else
        {
            EXPECT_FALSE (error.empty());
        }
        const auto index = sf::indexChunks (bytes.data(), bytes.size(), false);
        sf::listPresets (index);
    };
    for (size_t length = 0; length <= good.size(); length += 3)
        check (std::vector<std::uint8_t> (good.begin(), good.begin() + (long) length));
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = good;
        const int edits = 1 + (int) (random() % 8);
        for (int e = 0; e < edits; ++e)
            bytes[random() % bytes.size()] = (std::uint8_t) random();
        if (round % 5 == 0)
            bytes.resize (random() % bytes.size());
        check (bytes);
    }
    for (int round = 0; round < 200; ++round)
    {
        std::vector<std::uint8_t> bytes (random() % 600);
        for (auto& b : bytes)
            b = (std::uint8_t) random();
        if (bytes.size() >= 12)
        {
            std::memcpy (bytes.data(), "RIFF", 4);
            std::memcpy (bytes.data() + 8, "sfbk", 4);
        }
        check (bytes);
    }
    // The header-only preset read on truncated and oversized files.
    for (size_t length : { (size_t) 0, (size_t) 11, (size_t) 40, good.size() / 2, good.size() - 1, good.size() })
    {
        TempFile file ("cut.sf2", std::vector<std::uint8_t> (good.begin(), good.begin() + (long) length));
        const auto info = sf::readPresetList (file.str());
        if (length == good.size())
        {
            EXPECT_EQ (info.presets.size(), 2u);
        }
    }
}
} // namespace
} // namespace kelv
