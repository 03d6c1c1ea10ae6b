#include "io/MidiFile.h"
#include "io/ProjectFile.h"

#include "fx/EffectSlotRules.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
/** About 200 channels, 100,000 notes, 2,000 clips, 50 inserts with effects. */
const kelv::Song& largeSong()
{
    static const kelv::Song song = []
    {
        using namespace kelv;
        Song s;
        std::mt19937 rng (42);
        s.mixer = makeMixerInserts (50);
        for (int i = 1; i <= 50; ++i)
            for (auto kind : { EffectKind::compressor, EffectKind::delay, EffectKind::reverb })
                s.mixer[(size_t) i].effects.push_back (initEffectSlot (kind));
        for (int c = 0; c < 200; ++c)
        {
            ChannelDef ch;
            ch.name = "Channel " + std::to_string (c + 1);
            ch.instrument = (std::uint8_t) (c % 2 == 0 ? 4 : 5);
            ch.sample = c % 2 == 0 ? std::string() : "/samples/s" + std::to_string (c) + ".wav";
            ch.mixer = 1 + c % 50;
            ch.synthSettings.cutoff = 1000.0f + (float) c;
            s.channels.push_back (ch);
        }
        for (int p = 0; p < 100; ++p)
        {
            Pattern pattern;
            pattern.name = "Pattern " + std::to_string (p + 1);
            for (int n = 0; n < 1000; ++n)
            {
                Note note;
                note.position = (std::int64_t) n * 120;
                note.length = 60 + (std::int64_t) (rng() % 400);
                note.channel = (int) (rng() % 200);
                note.key = 24 + (int) (rng() % 80);
                note.velocity = (float) (rng() % 128) / 127.0f;
                note.pan = n % 7 == 0 ? 0.25f : 0.0f;
                pattern.notes.push_back (note);
            }
            s.patterns.push_back (pattern);
        }
        for (int i = 0; i < 2000; ++i)
        {
            Clip c;
            c.pattern = i % 100;
            c.track = i % 40;
            c.start = (std::int64_t) (i / 40) * 3840;
            c.length = 3840;
            c.channel = -1;
            c.automation = -1;
            c.uid = (std::uint64_t) i + 1;
            s.playlist.push_back (c);
        }
        return s;
    }();
    return song;
}

juce::File benchFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kelv-io-bench");
    dir.createDirectory();
    return dir;
}
} // namespace

static void IoSaveLargeProject (benchmark::State& state)
{
    const auto& song = largeSong();
    const auto file = benchFolder().getChildFile ("large.kelv");
    juce::String error;
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::ProjectFile::save (song, file, error));
    state.counters["fileBytes"] = (double) file.getSize();
}
BENCHMARK (IoSaveLargeProject)->Unit (benchmark::kMillisecond);

static void IoOpenLargeProject (benchmark::State& state)
{
    const auto file = benchFolder().getChildFile ("large-open.kelv");
    juce::String error;
    kelv::ProjectFile::save (largeSong(), file, error);
    for (auto _ : state)
    {
        auto song = kelv::ProjectFile::load (file, error);
        benchmark::DoNotOptimize (song);
    }
    state.counters["fileBytes"] = (double) file.getSize();
}
BENCHMARK (IoOpenLargeProject)->Unit (benchmark::kMillisecond);

static void IoMidiImportLargeFile (benchmark::State& state)
{
    // 16 tracks of 10,000 notes each
    kelv::Song s;
    s.channels.resize (16);
    s.patterns.resize (1);
    for (int n = 0; n < 160000; ++n)
    {
        kelv::Note note;
        note.position = (std::int64_t) (n / 16) * 120;
        note.length = 100;
        note.channel = n % 16;
        note.key = 30 + (n * 7) % 70;
        note.velocity = 0.8f;
        s.patterns[0].notes.push_back (note);
    }
    const auto file = benchFolder().getChildFile ("large.mid");
    juce::String error;
    kelv::exportPatternAsMidi (s, 0, file, error);
    for (auto _ : state)
    {
        auto song = kelv::importMidiFileAsSong (file, error);
        benchmark::DoNotOptimize (song);
    }
    state.counters["fileBytes"] = (double) file.getSize();
    state.counters["notes"] = 160000;
}
BENCHMARK (IoMidiImportLargeFile)->Unit (benchmark::kMillisecond);

static void IoMidiExportLargePattern (benchmark::State& state)
{
    const auto& song = largeSong();
    const auto file = benchFolder().getChildFile ("export.mid");
    juce::String error;
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::exportPatternAsMidi (song, 0, file, error));
}
BENCHMARK (IoMidiExportLargePattern)->Unit (benchmark::kMillisecond);

static void IoMidiExportOverlappingNotesOfOneKey (benchmark::State& state)
{
    // Every note overlaps the next of the same key: each note-off has to be placed before the
    // next note-on.
    kelv::Song s;
    s.channels.resize (1);
    s.patterns.resize (1);
    for (int n = 0; n < state.range (0); ++n)
    {
        kelv::Note note;
        note.position = (std::int64_t) n * 10;
        note.length = 1000;
        note.key = 60;
        note.velocity = 0.8f;
        s.patterns[0].notes.push_back (note);
    }
    const auto file = benchFolder().getChildFile ("overlapping.mid");
    juce::String error;
    for (auto _ : state)
        benchmark::DoNotOptimize (kelv::exportPatternAsMidi (s, 0, file, error));
    state.SetComplexityN (state.range (0));
}
BENCHMARK (IoMidiExportOverlappingNotesOfOneKey)->RangeMultiplier (10)->Range (1000, 100000)->Unit (benchmark::kMillisecond)->Complexity();
