#include "fx/EffectKind.h"
#include "fx/EffectSlotRules.h"
#include "instruments/InstrumentKind.h"
#include "io/drp/DrpExport.h"

#include <benchmark/benchmark.h>

namespace
{
/** 64 channels, 32 inserts with three slots each, 200 patterns holding 20,000 notes in all, a
    clip per pattern and a few automations. */
const kelv::Song& largeSong()
{
    static const auto song = []
    {
        using namespace kelv;
        Song s;
        s.mixer = makeMixerInserts (32);
        for (int i = 1; i < (int) s.mixer.size(); ++i)
        {
            s.mixer[(size_t) i].sends = { { (i % 31) + 1, 0.5f } };
            for (auto kind : { EffectKind::limiter, EffectKind::reverb, EffectKind::compressor })
                s.mixer[(size_t) i].effects.push_back (initEffectSlot (kind));
        }
        for (int c = 0; c < 64; ++c)
        {
            ChannelDef ch;
            ch.instrument = (std::uint8_t) (c % 2 == 0 ? InstrumentKind::sampler : InstrumentKind::threeosc);
            ch.name = "Channel " + std::to_string (c);
            ch.sample = "/samples/s" + std::to_string (c) + ".wav";
            ch.mixer = c % 32;
            s.channels.push_back (ch);
        }
        for (int p = 0; p < 200; ++p)
        {
            Pattern pattern;
            pattern.name = "Pattern " + std::to_string (p);
            for (int n = 0; n < 100; ++n)
            {
                Note note;
                note.channel = (p + n) % 64;
                note.position = n * 120;
                note.length = 240 + n;
                note.key = 36 + n % 48;
                pattern.notes.push_back (note);
            }
            s.patterns.push_back (std::move (pattern));
            Clip clip;
            clip.pattern = p;
            clip.start = (std::int64_t) p * 15360;
            clip.length = 15360;
            clip.track = p % 40;
            s.playlist.push_back (clip);
        }
        for (int a = 0; a < 8; ++a)
        {
            Automation automation;
            automation.name = "A" + std::to_string (a);
            automation.target = { AutomationTarget::mixerVolume, a + 1, 0, 0 };
            for (int k = 0; k < 64; ++k)
                automation.points.push_back ({ (std::int64_t) k * 960, (float) (k % 8) / 8.0f, 0.0f });
            s.automations.push_back (automation);
        }
        return s;
    }();
    return song;
}

void drpExportLargeSong (benchmark::State& state)
{
    const auto& song = largeSong();
    kelv::drpexport::Options options;
    options.kelvOnly = kelv::drpexport::KelvOnly::nearestDrPlugin;
    size_t bytes = 0;
    for (auto _ : state)
    {
        kelv::dorodive::Written written;
        const auto file = kelv::drpexport::exportDrpBytes (song, options, written);
        bytes = file.size();
        benchmark::DoNotOptimize (file.data());
    }
    state.counters["bytes"] = (double) bytes;
}
BENCHMARK (drpExportLargeSong)->Unit (benchmark::kMillisecond);
} // namespace
