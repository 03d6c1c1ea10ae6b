#include "instruments/soundfont/SfzReader.h"
#include "instruments/soundfont/SoundFontInstrument.h"
#include "model/ChannelDef.h"
#include "tests/instruments/TestSignals.h"
#include "ui/audioedit/WavDecode.h"
#include "FontBuilder.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

namespace kelv
{
namespace
{
namespace fs = std::filesystem;

/** A scratch folder of SFZ texts and WAVE files, removed with the object. */
struct SfzFolder : sftest::ScratchFolder
{
    SfzFolder() : ScratchFolder ("sfz-tests") {}

    std::string write (const std::string& name, const std::string& text) const
    {
        const auto path = root / name;
        fs::create_directories (path.parent_path());
        std::ofstream (path, std::ios::binary) << text;
        return path.string();
    }

    /** A 16-bit (or 32-bit float) WAVE file of the given channels, with an optional loop. */
    std::string wav (const std::string& name, const std::vector<std::vector<float>>& channels, int rate = 44100, bool asFloat = false,
                     std::int64_t loopStart = -1, std::int64_t loopLast = -1) const
    {
        sftest::Writer w;
        const auto count = (std::uint16_t) channels.size();
        const size_t frames = channels[0].size();
        const int bytes = asFloat ? 4 : 2;
        sftest::Writer fmt;
        fmt.u16 (asFloat ? 3 : 1);
        fmt.u16 (count);
        fmt.u32 ((std::uint32_t) rate);
        fmt.u32 ((std::uint32_t) (rate * count * bytes));
        fmt.u16 ((std::uint16_t) (count * bytes));
        fmt.u16 ((std::uint16_t) (8 * bytes));
        sftest::Writer data;
        for (size_t f = 0; f < frames; ++f)
            for (const auto& c : channels)
            {
                if (asFloat)
                {
                    std::uint32_t bits;
                    std::memcpy (&bits, &c[f], 4);
                    data.u32 (bits);
                }
                else
                    data.u16 ((std::uint16_t) (std::int16_t) std::lround (c[f] * 32767.0f));
            }
        w.id ("WAVE");
        w.append (sftest::chunk ("fmt ", fmt.bytes));
        w.append (sftest::chunk ("data", data.bytes));
        if (loopStart >= 0)
        {
            sftest::Writer smpl;
            for (int i = 0; i < 7; ++i)
                smpl.u32 (0);
            smpl.u32 (1);
            smpl.u32 (0);
            smpl.u32 (0);
            smpl.u32 (0);
            smpl.u32 ((std::uint32_t) loopStart);
            smpl.u32 ((std::uint32_t) loopLast);
            smpl.u32 (0);
            smpl.u32 (0);
            w.append (sftest::chunk ("smpl", smpl.bytes));
        }
        const auto file = sftest::chunk ("RIFF", w.bytes);
        const auto path = root / name;
        fs::create_directories (path.parent_path());
        std::ofstream (path, std::ios::binary).write ((const char*) file.data(), (std::streamsize) file.size());
        return path.string();
    }
};

std::vector<float> sine (double hz, int frames, int rate = 44100, float level = 0.5f)
{
    std::vector<float> x ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = level * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return x;
}

sfz::ParsedFile parseText (const std::string& text, sfz::IncludeReader reader = {}) { return sfz::parse (text, reader); }

TEST (SfzText, HeadersOpcodesAndScopes)
{
    auto f = parseText ("<region> sample=Grand Piano C4.wav lokey=60\n");
    ASSERT_EQ (f.regions.size(), 1u);
    EXPECT_EQ (f.regions[0]["sample"], "Grand Piano C4.wav");
    EXPECT_EQ (f.regions[0]["lokey"], "60");

    f = parseText ("<region>sample=a.wav<region>sample=b.wav\n");
    ASSERT_EQ (f.regions.size(), 2u);
    EXPECT_EQ (f.regions[0]["sample"], "a.wav");

    f = parseText ("<region >sample=a.wav\n<region>lokey=1\n");
    ASSERT_EQ (f.regions.size(), 1u);
    EXPECT_EQ (f.regions[0].count ("sample"), 0u);

    f = parseText ("word <region> sample=a.wav\n");
    EXPECT_TRUE (f.regions.empty());
    EXPECT_EQ (parseText ("\xEF\xBB\xBF<region> sample=a.wav\n").regions.size(), 0u);

    f = parseText ("<group> sample=x.wav\n<region>\n<region> lokey=60\n");
    ASSERT_EQ (f.regions.size(), 2u);
    EXPECT_EQ (f.regions[1]["sample"], "x.wav");
    EXPECT_EQ (f.regions[1]["lokey"], "60");

    f = parseText ("<region> sample=a.wav\n<control> default_path=s/ note_offset=2\n<region> sample=b.wav\n<curve> v000=1\n");
    ASSERT_EQ (f.regions.size(), 2u);
    EXPECT_EQ (f.regions[0].count ("__default_path"), 0u);
    EXPECT_EQ (f.regions[1]["__default_path"], "s/");
    EXPECT_EQ (f.regions[1]["__note_offset"], "2");
    EXPECT_EQ (f.regions[1].count ("v000"), 0u);

    // Opcodes before the first header are global; a new global clears the group.
    f = parseText ("volume=3\n<group> tune=5\n<global> pan=1\n<region>\n");
    ASSERT_EQ (f.regions.size(), 1u);
    EXPECT_EQ (f.regions[0].count ("volume"), 0u);
    EXPECT_EQ (f.regions[0].count ("tune"), 0u);
    EXPECT_EQ (f.regions[0]["pan"], "1");
}

TEST (SfzText, CommentsDefinesAndIncludes)
{
    std::map<std::string, std::string> files;
    const sfz::IncludeReader reader = [&] (const std::string& target) -> std::optional<std::string>
    {
        const auto it = files.find (target);
        return it == files.end() ? std::nullopt : std::optional<std::string> (it->second);
    };
    sfz::DefineTable defines;
    EXPECT_EQ (sfz::preprocess ("a /* one\ntwo\nthree */b // note\nc", reader, defines, 0), "a \n\n b \nc\n");
    EXPECT_EQ (sfz::preprocess ("#define $A 1\nx=$A\n#define $A 2\ny=$A\n", reader, defines, 0), "x=1\ny=2\n");
    defines.clear();
    EXPECT_EQ (sfz::preprocess ("#define $NOTE 60\n#define $N 1\nlokey=$NOTE $N\n", reader, defines, 0), "lokey=60 1\n");
    defines.clear();
    EXPECT_EQ (sfz::preprocess ("#define $X x$X\nv=$X\n", reader, defines, 0), "v=x$X\n");

    for (int i = 1; i <= 18; ++i)
        files["f" + std::to_string (i)] = "line" + std::to_string (i) + "=1\n#include \"f" + std::to_string (i + 1) + "\"\n";
    defines.clear();
    const auto text = sfz::preprocess (files["f1"], reader, defines, 0); // the top file is the first of the chain
    EXPECT_NE (text.find ("line16=1"), std::string::npos);
    EXPECT_NE (text.find ("line17=1"), std::string::npos) << text;
    EXPECT_EQ (text.find ("line18"), std::string::npos);

    files["defs"] = "#define $K 64\n";
    const auto f = parseText ("#include \"defs\"\n<region> key=$K\n", reader);
    ASSERT_EQ (f.regions.size(), 1u);
    EXPECT_EQ (f.regions[0].at ("key"), "64");
}

TEST (SfzText, KeyValues)
{
    const std::vector<std::pair<const char*, int>> cases = {
        { "60", 60 }, { "D#4", 63 }, { "Eb4", 63 }, { "eb", -1 }, { "c", -1 }, { "h4", -1 }, { "60abc", 60 },
        { "-1", -1 }, { "c4", 60 }, { "c#4", 61 }, { "db4", 61 }, { "a-1", 9 }, { "b#3", 60 }, { "cb4", 59 },
        { " 72 ", 72 }, { "", -1 }, { "200", 200 },
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ (sfz::parseKey (text), key) << text;
}

const sf::Zone& onlyZone (const std::shared_ptr<sf::Font>& font)
{
    static const sf::Zone none;
    if (font == nullptr || font->presets.empty() || font->presets[0].zones.empty())
        return none;
    return font->presets[0].zones[0];
}

TEST (SfzInstrument, RegionsBecomeZones)
{
    SfzFolder folder;
    folder.wav ("mono.wav", { sine (440.0, 1000) });
    folder.wav ("stereo.wav", { sine (440.0, 1000), sine (220.0, 1000) });
    folder.wav ("looped.wav", { sine (440.0, 1000) }, 48000, false, 100, 299);
    struct Case
    {
        const char* name;
        std::string text;
        std::function<void (const sf::Font&)> check;
    };
    const auto zone = [] (const sf::Font& f) -> const sf::Zone& { return f.presets[0].zones[0]; };
    const std::vector<Case> cases = {
        { "key", "<region> sample=mono.wav key=60", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).loKey, 60);
              EXPECT_EQ (zone (f).hiKey, 60);
              EXPECT_EQ (zone (f).rootKey, 60);
              EXPECT_TRUE (zone (f).fromSfz);
              EXPECT_EQ (zone (f).end - zone (f).start, 1000u);
          } },
        { "note offset", "<control> note_offset=12\n<region> sample=mono.wav lokey=48", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).loKey, 60);
              EXPECT_EQ (zone (f).hiKey, 127);
          } },
        { "octave offset", "<control> octave_offset=-1\n<region> sample=mono.wav hikey=c5", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).hiKey, 60);
              EXPECT_EQ (zone (f).loKey, 0);
          } },
        { "stereo", "<region> sample=stereo.wav pan=50", [&] (const sf::Font& f) {
              ASSERT_EQ (f.presets[0].zones.size(), 2u);
              EXPECT_FLOAT_EQ (f.presets[0].zones[0].pan, -0.25f);
              EXPECT_FLOAT_EQ (f.presets[0].zones[1].pan, 0.5f);
              EXPECT_NEAR (f.presets[0].zones[1].attenuation, 75.2575f, 1e-4f);
              EXPECT_EQ (f.presets[0].zones[1].start, f.presets[0].zones[0].start + 1008);
          } },
        { "volume", "<region> sample=mono.wav volume=-6", [&] (const sf::Font& f) { EXPECT_FLOAT_EQ (zone (f).attenuation, 150.0f); } },
        { "amplitude", "<region> sample=mono.wav amplitude=50", [&] (const sf::Font& f) { EXPECT_NEAR (zone (f).attenuation, 150.515f, 0.001f); } },
        { "amplitude 0", "<region> sample=mono.wav amplitude=0", [&] (const sf::Font& f) { EXPECT_EQ (zone (f).attenuation, 0.0f); } },
        { "cutoff", "<region> sample=mono.wav cutoff=1000 resonance=50", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).filterCutoff, 8321);
              EXPECT_EQ (zone (f).filterQ, 400);
          } },
        { "cutoff low", "<region> sample=mono.wav cutoff=10", [&] (const sf::Font& f) { EXPECT_EQ (zone (f).filterCutoff, 1500); } },
        { "high-pass", "<region> sample=mono.wav fil_type=hpf_2p cutoff=1000 resonance=3", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).filterCutoff, 13500);
              EXPECT_EQ (zone (f).filterQ, 0);
          } },
        { "offset past end", "<region> sample=mono.wav offset=5000", [&] (const sf::Font& f) { EXPECT_EQ (zone (f).end - zone (f).start, 1u); } },
        { "file loop", "<region> sample=looped.wav", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).loopMode, 1);
              EXPECT_EQ (zone (f).loopStart - zone (f).start, 100u);
              EXPECT_EQ (zone (f).loopEnd - zone (f).start, 300u);
              EXPECT_EQ (zone (f).sampleRate, 48000);
          } },
        { "no loop", "<region> sample=looped.wav loop_mode=no_loop", [&] (const sf::Font& f) { EXPECT_EQ (zone (f).loopMode, 0); } },
        { "whole loop", "<region> sample=mono.wav loop_mode=loop_continuous", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).loopMode, 1);
              EXPECT_EQ (zone (f).loopStart, zone (f).start);
              EXPECT_EQ (zone (f).loopEnd, zone (f).end);
          } },
        { "one shot", "<region> sample=mono.wav loop_mode=one_shot", [&] (const sf::Font& f) {
              EXPECT_TRUE (zone (f).oneShot);
              EXPECT_EQ (zone (f).loopMode, 0);
          } },
        { "round robin", "<region> sample=mono.wav seq_length=3 seq_position=5 trigger=release", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).seqPosition, 3);
              EXPECT_TRUE (zone (f).releaseTrigger);
          } },
        { "sequence 0", "<region> sample=mono.wav seq_length=0 trigger=legato off_mode=normal", [&] (const sf::Font& f) {
              EXPECT_EQ (zone (f).seqLength, 1);
              EXPECT_FALSE (zone (f).releaseTrigger);
              EXPECT_FALSE (zone (f).offFast);
          } },
        { "key switches", "<region> sample=mono.wav sw_lokey=c1 sw_hikey=b1 sw_default=c1\n<region> sample=mono.wav sw_lokey=c3",
          [&] (const sf::Font& f) {
              EXPECT_EQ (f.keySwitchLo, 24);
              EXPECT_EQ (f.keySwitchHi, 35);
              EXPECT_EQ (f.keySwitchDefault, 24);
          } },
    };
    for (const auto& c : cases)
    {
        std::string error;
        const auto font = sfz::loadText (c.text, folder.root.string(), "Inst", &error, nullptr);
        ASSERT_NE (font, nullptr) << c.name << ": " << error;
        EXPECT_EQ (font->presets[0].name, "Inst");
        c.check (*font);
    }
}

TEST (SfzInstrument, FailuresAndReport)
{
    SfzFolder folder;
    folder.wav ("mono.wav", { sine (440.0, 100) });
    struct Case
    {
        const char* text;
        const char* error;
    };
    const std::vector<Case> cases = {
        { "<region> sample=mono.wav lokey=c4 hikey=b3", "no playable region" },
        { "<region> sample=mono.wav end=-1", "no playable region" },
        { "<region> sample=*sine", "no playable region" },
        { "", "no playable region" },
        { "<region> sample=gone.wav\n<region> sample=gone.wav key=3\n<region> sample=other.wav", "its samples were not found" },
    };
    for (const auto& c : cases)
    {
        std::string error;
        sfz::Report report;
        EXPECT_EQ (sfz::loadText (c.text, folder.root.string(), "x", &error, &report), nullptr) << c.text;
        EXPECT_EQ (error, c.error) << c.text;
    }
    sfz::Report report;
    sfz::loadText ("<region> sample=gone.wav\n<region> sample=gone.wav\n<region> sample=other.wav", folder.root.string(), "x", nullptr, &report);
    EXPECT_EQ (report.samplesMissing, 2);
    EXPECT_EQ (report.missingSamples.size(), 2u);

    sfz::Report counted;
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "<region> sample=mono.wav amp_velcurve_1=1 default_path=x\n";
    ASSERT_NE (sfz::loadText (text, folder.root.string(), "x", nullptr, &counted), nullptr);
    EXPECT_EQ (counted.unsupportedOpcodes, 2);
    EXPECT_EQ (counted.samplesLoaded, 1);
    EXPECT_EQ (counted.zones, 10);
}

TEST (SfzInstrument, SamplePathsAndFiles)
{
    SfzFolder folder;
    folder.wav ("sampleskick.wav", { sine (100.0, 50) });
    folder.wav ("Sub/Deep.wav", { sine (100.0, 60) });
    folder.wav ("six.wav", std::vector<std::vector<float>> (6, sine (100.0, 70)));
    folder.wav ("float.wav", { { 1.5f, -1.5f, -1.0f, 0.5f } }, 44100, true);
    const auto absolute = folder.wav ("abs/a.wav", { sine (100.0, 80) });
    const auto load = [&] (const std::string& text)
    {
        std::string error;
        auto font = sfz::loadText (text, folder.root.string(), "x", &error, nullptr);
        EXPECT_NE (font, nullptr) << text << ": " << error;
        return font;
    };
    EXPECT_EQ (onlyZone (load ("<control> default_path=samples\n<region> sample=kick.wav")).end - onlyZone (load ("<control> default_path=samples\n<region> sample=kick.wav")).start, 50u);
    EXPECT_EQ (onlyZone (load ("<region> sample=sub\\deep.WAV")).end, 60u); // separators and letter case found on disk
    EXPECT_EQ (onlyZone (load ("<region> sample=" + absolute)).end, 80u);
    const auto six = load ("<region> sample=six.wav");
    ASSERT_NE (six, nullptr);
    EXPECT_EQ (six->presets[0].zones.size(), 2u);
    const auto floats = load ("<region> sample=float.wav");
    ASSERT_NE (floats, nullptr);
    EXPECT_EQ (std::vector<std::int16_t> (floats->samples.begin(), floats->samples.begin() + 4),
               (std::vector<std::int16_t> { 32767, -32767, -32767, 16384 }));
    EXPECT_EQ (floats->samples.size(), 4u + 8u);
}

TEST (SfzInstrument, OtherFormatsGoThroughTheLoaderHook)
{
    SfzFolder folder;
    const auto flacPath = folder.root / "tone.flac";
    {
        juce::FlacAudioFormat flac;
        auto stream = juce::File (flacPath.string()).createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.release(), 44100, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        const auto x = sine (440.0, 4410);
        const float* channels[] = { x.data() };
        writer->writeFromFloatArrays (channels, 1, 4410);
    }
    sfz::Audio audio;
    EXPECT_FALSE (sfz::readWavFile (flacPath.string(), audio));
    std::string error;
    sfz::setAudioLoader ({});
    EXPECT_EQ (sfz::loadText ("<region> sample=tone.flac", folder.root.string(), "x", &error, nullptr), nullptr);
    EXPECT_EQ (error, "its samples were not found");
    sfz::setAudioLoader (sfz::basicFormatLoader());
    const auto font = sfz::loadText ("<region> sample=tone.flac", folder.root.string(), "x", &error, nullptr);
    sfz::setAudioLoader ({});
    ASSERT_NE (font, nullptr);
    EXPECT_EQ (onlyZone (font).end - onlyZone (font).start, 4410u);
    EXPECT_EQ (onlyZone (font).loopMode, 0);
}

TEST (SfzInstrument, FileEntryPointsAndScan)
{
    SfzFolder folder;
    folder.wav ("a.wav", { sine (440.0, 100) });
    const auto path = folder.write ("My Keys.SFZ", "<region> sample=a.wav\n");
    const auto generator = folder.write ("gen.sfz", "<region> sample=*sine\n");
    const auto info = sf::readPresetList (path);
    ASSERT_TRUE (info.valid);
    EXPECT_EQ (info.name, "My Keys");
    ASSERT_EQ (info.presets.size(), 1u);
    EXPECT_EQ (info.presets[0].bank, 0);
    EXPECT_TRUE (sfz::scanFile (generator).valid);
    EXPECT_FALSE (sfz::scanFile (folder.write ("none.sfz", "<region> lokey=1\n")).valid);
    EXPECT_FALSE (sfz::scanFile (path + ".gone").valid);

    std::string error;
    const auto font = sf::loadFile (path, &error);
    ASSERT_NE (font, nullptr) << error;
    EXPECT_EQ (font->path, path);
    EXPECT_EQ (font->name, "My Keys");
    EXPECT_EQ (sf::loadFile (generator, &error), nullptr);
    EXPECT_EQ (error, "no playable region");
    EXPECT_EQ (sf::loadFile (path + ".sfz", &error), nullptr);
    EXPECT_EQ (error, "file not found");
    EXPECT_TRUE (sfz::isSfzPath ("A.SFZ"));
    EXPECT_FALSE (sfz::isSfzPath (".sfz"));
}

TEST (SfzInstrument, PlaysOnASoundFontChannel)
{
    SfzFolder folder;
    folder.wav ("a.wav", { sine (440.0, 44100) }, 44100, false, 0, 44099);
    folder.wav ("b.wav", { sine (880.0, 44100) }, 44100, false, 0, 44099);
    // Round robin: the 440 Hz region plays on notes 2, 5, 8...; the other on the rest.
    const auto font = sfz::loadText ("<region> sample=a.wav pitch_keycenter=69 seq_length=3 seq_position=2\n"
                                     "<region> sample=b.wav pitch_keycenter=69 seq_length=3 seq_position=1\n"
                                     "<region> sample=b.wav pitch_keycenter=69 seq_length=3 seq_position=3\n",
                                     folder.root.string(), "x", nullptr, nullptr);
    ASSERT_NE (font, nullptr);
    sf::SoundFontInstrument inst (sftest::handleOf (font));
    inst.prepare (44100.0);
    inst.configure (sf::makeChannel ("", 0, 0), 120.0);
    for (int note = 1; note <= 6; ++note)
    {
        inst.noteOn (69, 1.0f);
        const auto out = test::renderBlocks (inst, 8820);
        const double hz = test::zeroCrossingHz (out.left, 44100.0, 2205);
        EXPECT_NEAR (hz, note % 3 == 2 ? 440.0 : 880.0, 2.0) << note;
        inst.panic();
    }
}

TEST (SfzFuzz, RandomAndTruncatedText)
{
    SfzFolder folder;
    folder.wav ("a.wav", { sine (440.0, 200), sine (220.0, 200) }, 44100, false, 10, 150);
    const std::string good = "// a comment\n#define $K 60\n<control> default_path=./ note_offset=1\n<global> volume=-3\n<group> lokey=c2 hikey=$K\n"
                             "<region> sample=a.wav loop_mode=loop_sustain loop_start=5 loop_end=100 pan=-30 /* block */\n"
                             "<region> sample=a.wav key=d#4 fileg_depth=1200 fileg_attack=0.1 amplfo_freq=3 pitchlfo_freq=5 end=180 offset=2\n"
                             "#include \"missing.sfz\"\n<curve> v000=0\n<region> sample=a.wav trigger=release group=1 off_by=1 lorand=0 hirand=0.5\n";
    std::mt19937 random (5);
    const auto check = [&] (const std::string& text)
    {
        std::string error;
        const auto font = sfz::loadText (text, folder.root.string(), "x", &error, nullptr);
        if (font == nullptr)
        {
            EXPECT_FALSE (error.empty());
            return;
        }
        for (const auto& z : font->presets[0].zones)
        {
            ASSERT_LE (z.start, z.end);
            ASSERT_LE (z.end, font->samples.size() - 8);
            ASSERT_LE (z.loopStart, z.loopEnd);
            ASSERT_LE (z.loopEnd, z.end);
        }
    };
    for (size_t length = 0; length <= good.size(); length += 2)
        check (good.substr (0, length));
    const std::string alphabet = "<>=/*#$\"\n\t regionsamplea.wavkeylo0123456789-_";
    for (int round = 0; round < 1500; ++round)
    {
        auto text = good;
        for (int e = 0; e < 6; ++e)
            text[random() % text.size()] = alphabet[random() % alphabet.size()];
        check (text);
        std::string noise (random() % 200, ' ');
        for (auto& c : noise)
            c = (char) random();
        check (noise);
    }
}

TEST (WavDecodeFuzz, RandomAndTruncatedImages)
{
    SfzFolder folder;
    const auto path = folder.wav ("x.wav", { sine (440.0, 300), sine (220.0, 300) }, 44100, false, 3, 200);
    std::ifstream in (path, std::ios::binary);
    const std::vector<std::uint8_t> good ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    audioedit::WavAudio audio;
    ASSERT_TRUE (audioedit::decodeWav (good.data(), good.size(), audio));
    EXPECT_EQ (audio.channels.size(), 2u);
    EXPECT_EQ (audio.loopStart, 3);
    EXPECT_EQ (audio.loopEnd, 201);
    std::mt19937 random (11);
    for (size_t length = 0; length <= good.size(); ++length)
    {
        audioedit::WavAudio a;
        audioedit::decodeWav (good.data(), length, a);
    }
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = good;
        for (int e = 0; e < 4; ++e)
            bytes[random() % 60] = (std::uint8_t) random();
        audioedit::WavAudio a;
        if (! audioedit::decodeWav (bytes.data(), bytes.size(), a))
            continue;
        for (const auto& c : a.channels)
            ASSERT_LE (c.size(), bytes.size());
    }
}
} // namespace
} // namespace kelv
