#include "engine/rack/RackRenderer.h"
#include "engine/rack/RackState.h"
#include "engine/rack/WorkerPool.h"

#include "fx/Effect.h"
#include "instruments/Instrument.h"

#include "tests/support/AllocationCounting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

// Counts allocations made on a thread while it is flagged (render paths must make none).
namespace
{
std::atomic<int>& trappedAllocations = kelv::test::countedAllocations;
} // namespace

namespace
{
constexpr double rate = 48000.0;

/** Plays a sine of a fixed frequency while any key is held; silent otherwise. */
class ToneInstrument : public kelv::Instrument
{
public:
    explicit ToneInstrument (double hz) : frequency (hz) {}
    void prepare (double sr) override { sampleRate = sr; }
    void noteOn (int, float velocity) override { level = velocity; phase = 0; ++notesOn; }
    void noteOff (int) override { level = 0; }
    void allNotesOff() override { level = 0; }
    void render (float* l, float* r, int n, float gl, float gr) override
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = level * (float) std::sin (2.0 * 3.141592653589793 * frequency * (double) phase++ / sampleRate);
            l[i] += v * gl;
            r[i] += v * gr;
        }
    }
    bool isSilent() override { return level == 0.0f; }
    void configure (const kelv::ChannelDef&, double) override { ++configures; }
    double frequency;
    double sampleRate = rate; // a hosted instrument arrives prepared
    float level = 0;
    long phase = 0;
    int notesOn = 0;
    int configures = 0;
};

/** Multiplies by a gain and optionally delays by a latency it reports. */
class GainEffect : public kelv::Effect
{
public:
    GainEffect (float g, int latency) : gain (g), delay ((size_t) latency + 1, 0.0f), latency (latency) {}
    void prepare (double) noexcept override { reset(); }
    void reset() noexcept override { std::fill (delay.begin(), delay.end(), 0.0f); pos = 0; }
    void process (float* l, float* r, int n, const float*, double) noexcept override
    {
        for (int i = 0; i < n; ++i)
        {
            float x = l[i] * gain;
            if (latency > 0)
            {
                delay[pos] = x;
                x = delay[(pos + 1) % delay.size()];
                pos = (pos + 1) % delay.size();
            }
            l[i] = x;
            r[i] = x;
        }
    }
    int latencySamples() const noexcept override { return latency; }
    float gain;
    std::vector<float> delay;
    size_t pos = 0;
    int latency;
};

kelv::RackState::Factories testFactories()
{
    kelv::RackState::Factories f;
    f.makePluginInstrument = [] (const kelv::PluginRef& ref, double) -> std::shared_ptr<kelv::Instrument>
    { return std::make_shared<ToneInstrument> (std::atof (ref.id.c_str())); };
    f.makePluginEffect = [] (const kelv::PluginRef& ref, double) -> std::shared_ptr<kelv::Effect>
    {
        // id "gain:<g>:<latency>"
        float g = 1.0f;
        int lat = 0;
        std::sscanf (ref.id.c_str(), "gain:%f:%d", &g, &lat);
        return std::make_shared<GainEffect> (g, lat);
    };
    return f;
}

kelv::ChannelDef toneChannel (double hz, int insert)
{
    kelv::ChannelDef ch;
    ch.instrument = 7;
    ch.plugin.id = std::to_string (hz);
    ch.mixer = insert;
    return ch;
}

kelv::EffectSlot gainSlot (float g, int latency = 0)
{
    kelv::EffectSlot s;
    s.kind = 4;
    s.plugin.id = "gain:" + std::to_string (g) + ":" + std::to_string (latency);
    s.plugin.allowIdleBypass = false;
    return s;
}

kelv::Song mixerSong (int inserts)
{
    kelv::Song song;
    song.mixer.resize ((size_t) inserts + 1);
    return song;
}

struct Rig
{
    explicit Rig (int threads, int blockSize = 256) : pool (threads)
    {
        renderer.pool = &pool;
        renderer.prepare (rate, blockSize);
    }

    std::vector<float> render (const kelv::RackState& rack, int blocks, int blockSize, bool playing = false)
    {
        std::vector<float> out;
        std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            renderer.renderBlock (&rack, playing, position, blockSize, l.data(), r.data(), &live, nullptr, nullptr);
            position += blockSize * renderer.getTempo() * 960.0 / (rate * 60.0);
            out.insert (out.end(), l.begin(), l.end());
        }
        return out;
    }

    void noteOn (int channel, int key = 60, float velocity = 1.0f)
    {
        kelv::RenderEvent e;
        e.kind = 0;
        e.channel = channel;
        e.key = key;
        e.velocity = velocity;
        live.push (e);
    }

    kelv::WorkerPool pool;
    kelv::RackRenderer renderer;
    kelv::LiveEventRing live;
    double position = 0.0;
};

float peakOfBlock (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

float channelGain (float volume)
{
    return (float) ((std::pow (11.0, (double) volume) - 1.0) / 10.0);
}
} // namespace

TEST (RackRender, ToneThroughInsertEffectReachesMasterSampleExact)
{
    auto song = mixerSong (2);
    song.channels.push_back (toneChannel (1000.0, 1));
    song.mixer[1].effects.push_back (gainSlot (0.5f));
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    ASSERT_EQ (rack->instruments.size(), 1u);
    ASSERT_EQ (rack->effects[1].size(), 1u);

    Rig rig (0);
    rig.noteOn (0);
    const auto out = rig.render (*rack, 4, 256);
    const float g = channelGain (0.78f) * 0.5f;
    for (int i = 0; i < (int) out.size(); i += 37)
        EXPECT_NEAR (out[(size_t) i], g * (float) std::sin (2.0 * 3.141592653589793 * 1000.0 * i / rate), 2e-5f) << i;
}

TEST (RackRender, MutedInsertFadesOutAndSilentSongIsSilent)
{
    auto song = mixerSong (1);
    song.channels.push_back (toneChannel (500.0, 1));
    song.mixer[1].muted = true;
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    Rig rig (0);
    rig.noteOn (0);
    const auto out = rig.render (*rack, 4, 256);
    for (float v : out)
        EXPECT_EQ (v, 0.0f);
}

TEST (RackRender, DelayCompensationAlignsPathsAtTheMaster)
{
    // Two identical tones on inserts 1 and 2; insert 1 adds 100 samples of latency, so the
    // master must hear both exactly 100 samples late and summed in phase.
    auto song = mixerSong (2);
    song.channels.push_back (toneChannel (440.0, 1));
    song.channels.push_back (toneChannel (440.0, 2));
    song.mixer[1].effects.push_back (gainSlot (1.0f, 100));
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    EXPECT_EQ (rack->delayPlan.masterLatency, 100);
    ASSERT_GE (rack->delayPlan.pathDelay[2].size(), 1u);
    EXPECT_EQ (rack->delayPlan.pathDelay[2][0], 100);

    Rig rig (0);
    rig.noteOn (0);
    rig.noteOn (1);
    const auto out = rig.render (*rack, 4, 256);
    const float g = channelGain (0.78f);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0f) << i;
    for (int i = 100; i < (int) out.size(); i += 13)
        EXPECT_NEAR (out[(size_t) i], 2.0f * g * (float) std::sin (2.0 * 3.141592653589793 * 440.0 * (i - 100) / rate), 5e-5f) << i;
}

TEST (RackRender, SendsAndSideChainsFollowTheInsertOrder)
{
    auto song = mixerSong (3);
    song.channels.push_back (toneChannel (300.0, 3));
    song.mixer[3].toMaster = false;
    song.mixer[3].sends.push_back ({ 1, 0.8f });
    song.mixer[2].effects.push_back (gainSlot (1.0f));
    song.mixer[2].effects.back().sidechain = 1;
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    ASSERT_EQ (rack->insertOrder, (std::vector<std::int32_t> { 3, 1, 2 }));
    ASSERT_EQ (rack->incomingRoutes[1].size(), 1u);
    EXPECT_EQ (rack->incomingRoutes[1][0].source, 3);

    Rig rig (0);
    rig.noteOn (0);
    const auto out = rig.render (*rack, 2, 256);
    const float g = channelGain (0.78f) * 0.8f;
    for (int i = 0; i < (int) out.size(); i += 17)
        EXPECT_NEAR (out[(size_t) i], g * (float) std::sin (2.0 * 3.141592653589793 * 300.0 * i / rate), 3e-5f) << i;
}

namespace
{
kelv::Song denseSong (int channels, int inserts)
{
    auto song = mixerSong (inserts);
    for (int c = 0; c < channels; ++c)
        song.channels.push_back (toneChannel (100.0 + 37.0 * c, 1 + c % inserts));
    for (int i = 1; i <= inserts; ++i)
    {
        for (int k = 0; k < 3; ++k)
            song.mixer[(size_t) i].effects.push_back (gainSlot (0.9f, k == 1 ? (i % 3) * 7 : 0));
        if (i + 1 <= inserts && i % 4 == 0)
            song.mixer[(size_t) i].sends.push_back ({ i + 1, 0.3f });
    }
    return song;
}
} // namespace

TEST (RackRender, OneAndManyWorkerThreadsGiveIdenticalSamples)
{
    std::vector<float> reference;
    for (int threads : { 0, 1, 4, 7 })
    {
        // Instruments, effects and delay lines carry state: each run gets a fresh rack.
        const auto rack = kelv::buildRack (denseSong (32, 12), nullptr, rate, testFactories());
        ASSERT_TRUE (rack->useWorkers);
        ASSERT_TRUE (rack->taskGraphReady);
        Rig rig (threads);
        for (int c = 0; c < 32; ++c)
            rig.noteOn (c, 60, 0.25f);
        const auto out = rig.render (*rack, 20, 256);
        if (reference.empty())
            reference = out;
        else
            ASSERT_EQ (out, reference) << threads << " threads";
    }
    float peak = 0;
    for (float v : reference)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.1f);
}

TEST (RackRender, TaskGraphWidthBoundsTheRunnersAndFanOutsNullAcrossThreads)
{
    // Two channels into insert 1, which sends to inserts 2..9: the first level holds the two
    // channels and insert 10 (no input), the third the eight inserts fed by insert 1, so the
    // width (and the most runners the graph gets) is eight.
    auto song = mixerSong (10);
    song.channels.push_back (toneChannel (220.0, 1));
    song.channels.push_back (toneChannel (330.0, 1));
    for (int i = 2; i <= 9; ++i)
    {
        song.mixer[1].sends.push_back ({ i, 0.2f + 0.05f * (float) i });
        song.mixer[(size_t) i].effects.push_back (gainSlot (0.9f));
    }
    struct Case
    {
        const char* name;
        kelv::Song song;
        int width;
    };
    const Case cases[] = { { "fan-out", song, 8 }, { "dense", denseSong (32, 12), 32 } };
    for (const auto& c : cases)
    {
        std::vector<float> reference;
        for (int threads : { 0, 1, 3, 7 })
        {
            const auto rack = kelv::buildRack (c.song, nullptr, rate, testFactories());
            ASSERT_TRUE (rack->taskGraphReady) << c.name;
            EXPECT_EQ (rack->taskGraphWidth, c.width) << c.name;
            Rig rig (threads);
            rig.renderer.splitEveryRack = true;
            for (int ch = 0; ch < (int) c.song.channels.size(); ++ch)
                rig.noteOn (ch, 60, 0.4f);
            const auto out = rig.render (*rack, 12, 256);
            if (reference.empty())
            {
                reference = out;
                EXPECT_GT (peakOfBlock (out), 0.01f) << c.name;
            }
            else
                ASSERT_EQ (out, reference) << c.name << ", " << threads << " threads";
        }
    }
}

TEST (RackRender, StageSchemeMatchesTheTaskGraph)
{
    auto song = denseSong (30, 8);
    const auto graphRack = kelv::buildRack (song, nullptr, rate, testFactories());
    auto staged = denseSong (30, 8);
    staged.mixer[3].effects[0].plugin.threaded = false; // keeps the song out of the task graph
    const auto stageRack = kelv::buildRack (staged, nullptr, rate, testFactories());
    ASSERT_TRUE (graphRack->taskGraphReady);
    ASSERT_FALSE (stageRack->taskGraphReady);

    Rig a (3), b (3);
    for (int c = 0; c < 30; ++c)
    {
        a.noteOn (c, 60, 0.3f);
        b.noteOn (c, 60, 0.3f);
    }
    EXPECT_EQ (a.render (*graphRack, 10, 256), b.render (*stageRack, 10, 256));
}

TEST (RackRender, RenderingAllocatesNothing)
{
    auto song = denseSong (32, 12);
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    Rig rig (4);
    for (int c = 0; c < 32; ++c)
        rig.noteOn (c);
    std::vector<float> l (256), r (256);
    rig.renderer.renderBlock (rack.get(), true, 0.0, 256, l.data(), r.data(), &rig.live, nullptr, nullptr); // adopts the rack
    trappedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (int b = 1; b < 50; ++b)
        rig.renderer.renderBlock (rack.get(), true, b * 25.6, 256, l.data(), r.data(), &rig.live, nullptr, nullptr);
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (trappedAllocations.load(), 0);
}

TEST (RackBuild, RebuildTakesOverEveryObjectAndCountsGenerations)
{
    auto song = denseSong (5, 3);
    const auto first = kelv::buildRack (song, nullptr, rate, testFactories());
    EXPECT_EQ (first->previousGeneration, 0u);
    EXPECT_TRUE (first->channelsChanged);
    const auto second = kelv::buildRack (song, first.get(), rate, testFactories());
    EXPECT_GT (second->generation, first->generation);
    EXPECT_EQ (second->previousGeneration, first->generation);
    EXPECT_FALSE (second->channelsChanged);
    for (size_t c = 0; c < 5; ++c)
    {
        EXPECT_EQ (second->instruments[c], first->instruments[c]);
        EXPECT_EQ (second->previousChannelIndex[c], (int) c);
    }
    EXPECT_EQ (static_cast<ToneInstrument*> (first->instruments[0].get())->configures, 1); // hosted instruments arrive set up; a takeover configures
    for (size_t i = 0; i < first->effects.size(); ++i)
        EXPECT_EQ (second->effects[i], first->effects[i]);
    // Unchanged latencies keep the very same delay lines.
    EXPECT_EQ (second->pathDelayLines, first->pathDelayLines);

    // Swapping two channels keeps both objects at their new places.
    auto swapped = song;
    std::swap (swapped.channels[0], swapped.channels[1]);
    const auto third = kelv::buildRack (swapped, second.get(), rate, testFactories());
    EXPECT_TRUE (third->channelsChanged);
    EXPECT_EQ (third->instruments[0], second->instruments[1]);
    EXPECT_EQ (third->instruments[1], second->instruments[0]);

    // A reloaded project (all ids new) is still matched position by position.
    kelv::Song reloaded = song;
    for (auto& ch : reloaded.channels)
        ch.instanceId += 1000000;
    const auto fourth = kelv::buildRack (reloaded, first.get(), rate, testFactories());
    EXPECT_EQ (fourth->instruments[2], first->instruments[2]);
}

TEST (RackBuild, MissingPluginsBecomeSilentAndPassThroughObjects)
{
    auto song = mixerSong (1);
    song.channels.push_back (toneChannel (100, 1));
    song.channels.back().plugin.id.clear();
    kelv::EffectSlot slot;
    slot.kind = 4;
    song.mixer[1].effects.push_back (slot);
    for (int i = 0; i < 12; ++i)
        song.mixer[1].effects.push_back (gainSlot (1.0f));
    const auto rack = kelv::buildRack (song, nullptr, rate, {});
    ASSERT_EQ (rack->instruments.size(), 1u);
    EXPECT_TRUE (rack->instruments[0]->isSilent());
    EXPECT_EQ (rack->effects[1].size(), 10u);
    float l[4] = { 0.25f, -0.5f, 1, 0 }, r[4] = { 1, 2, 3, 4 };
    rack->effects[1][0]->process (l, r, 4, slot.params.data(), 120);
    EXPECT_EQ (l[1], -0.5f);
    EXPECT_EQ (r[3], 4.0f);
}

TEST (RackBuild, LiveLevelsFollowMergedEditsOnly)
{
    auto song = denseSong (3, 2);
    kelv::LiveLevels levels (song);
    song.channels[1].volume = 0.25f;
    ASSERT_TRUE (levels.canApplyLive (song));
    levels.applyLive (song);
    EXPECT_EQ (levels.channelVolume[1], 0.25f);
    song.channels.push_back (toneChannel (1, 0));
    EXPECT_FALSE (levels.canApplyLive (song));
    song.channels[1].volume = 0.5f;
    levels.applyLive (song);
    EXPECT_EQ (levels.channelVolume[1], 0.25f);
}

TEST (RackRender, PatternNotesStartAndStopOnTheirSamples)
{
    // 120 BPM at 48 kHz is 0.04 ticks a sample: tick 240 is sample 6000, tick 720 sample 18000.
    auto song = mixerSong (1);
    song.bpm = 120.0;
    song.mode = 0;
    song.channels.push_back (toneChannel (1000.0, 1));
    kelv::Pattern pattern;
    kelv::Note note;
    note.position = 240;
    note.length = 480;
    note.velocity = 1.0f;
    pattern.notes.push_back (note);
    song.patterns.push_back (pattern);

    for (int blockSize : { 64, 256, 1000 })
    {
        const auto fresh = kelv::buildRack (song, nullptr, rate, testFactories());
        kelv::WorkerPool pool (0);
        kelv::RackRenderer renderer;
        renderer.pool = &pool;
        renderer.prepare (rate, blockSize);
        std::vector<float> out, l ((size_t) blockSize), r ((size_t) blockSize);
        const double tps = 120.0 * 960.0 / (rate * 60.0);
        for (int b = 0; b * blockSize < 24000; ++b)
        {
            renderer.renderBlock (fresh.get(), true, b * blockSize * tps, blockSize, l.data(), r.data(), nullptr, nullptr, nullptr);
            out.insert (out.end(), l.begin(), l.end());
        }
        int first = -1, last = -1;
        for (int i = 0; i < (int) out.size(); ++i)
            if (out[(size_t) i] != 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        EXPECT_EQ (first, 6001) << blockSize; // the sine starts at phase 0
        EXPECT_EQ (last, 17999) << blockSize;
    }
}

namespace
{
/** Records the calls that note scheduling makes. */
class RecordingInstrument : public kelv::Instrument
{
public:
    void prepare (double) override {}
    void noteOn (int key, float) override { log += "on" + std::to_string (key) + " "; }
    void noteOff (int key) override { log += "off" + std::to_string (key) + " "; }
    void allNotesOff() override {}
    void render (float*, float*, int, float, float) override {}
    void slideTo (int key, float, float) override { log += "slide" + std::to_string (key) + " "; }
    void releaseAll() override { log += "cut "; }
    bool supportsPortamento() override { return true; }
    bool supportsSlide() override { return legato; }
    bool legato = true;
    std::string log;
};

std::string playMono (bool legato, std::initializer_list<std::pair<int, int>> events, int polyphony = 0, bool mono = true)
{
    auto song = mixerSong (1);
    kelv::ChannelDef ch;
    ch.instrument = 7;
    ch.plugin.id = "rec";
    ch.maxPolyphony = polyphony;
    ch.misc.mono = mono;
    song.channels.push_back (ch);
    auto inst = std::make_shared<RecordingInstrument>();
    inst->legato = legato;
    kelv::RackState::Factories f;
    f.makePluginInstrument = [inst] (const kelv::PluginRef&, double) { return inst; };
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    Rig rig (0);
    std::vector<float> l (64), r (64);
    for (auto [kind, key] : events)
    {
        kelv::RenderEvent e;
        e.kind = (std::uint8_t) kind;
        e.channel = 0;
        e.key = key;
        e.velocity = 1.0f;
        rig.live.push (e);
        rig.renderer.renderBlock (rack.get(), false, 0.0, 64, l.data(), r.data(), &rig.live, nullptr, nullptr);
    }
    return inst->log;
}
} // namespace

TEST (RackRender, MonoLegatoStealAndPolyphony)
{
    EXPECT_EQ (playMono (true, { { 0, 60 }, { 0, 64 }, { 1, 64 }, { 1, 60 } }), "on60 slide64 slide60 off60 ");
    EXPECT_EQ (playMono (false, { { 0, 60 }, { 0, 64 } }), "on60 off60 on64 ");
    EXPECT_EQ (playMono (true, { { 0, 60 }, { 0, 62 }, { 0, 64 } }, 2, false), "on60 on62 off60 on64 ");
}

TEST (RackRender, PlainLiveNotesPlayAtOnceAndQueuedOnesStopAt256)
{
    // Notes without note processing play at once, so a burst fuller than the event-list queue
    // loses nothing; notes that need the event list (here: a transposing channel) keep 256.
    for (const bool transposes : { false, true })
    {
        auto song = mixerSong (1);
        song.channels.push_back (toneChannel (1000.0, 1));
        song.channels[0].misc.addToKey = transposes;
        song.channels[0].misc.rootNote = transposes ? 48 : 60;
        const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
        auto* tone = dynamic_cast<ToneInstrument*> (rack->instruments[0].get());
        ASSERT_NE (tone, nullptr);
        Rig rig (0);
        kelv::LiveEventRing second;
        for (int i = 0; i < 400; ++i)
        {
            kelv::RenderEvent e;
            e.channel = 0;
            e.key = i % 100;
            e.velocity = 0.5f;
            ASSERT_TRUE ((i % 2 == 0 ? rig.live : second).push (e));
        }
        std::vector<float> l (256), r (256);
        rig.renderer.renderBlock (rack.get(), false, 0.0, 256, l.data(), r.data(), &rig.live, nullptr, &second);
        EXPECT_EQ (tone->notesOn, transposes ? 256 : 400);
        EXPECT_GT (peakOfBlock (l), 0.1f);
        EXPECT_EQ (rig.renderer.getPublishedChannelCount(), 1);
        EXPECT_TRUE (rig.renderer.publishedKeysOf (0).contains (transposes ? 12 : 0));
        EXPECT_TRUE (rig.renderer.publishedKeysOf (0).contains (transposes ? 111 : 99));
        EXPECT_TRUE (rig.renderer.publishedKeysOf (1).empty());
    }
}

TEST (RackRender, LiveInputMonitoringAndRecordingTaps)
{
    auto song = mixerSong (2);
    song.mixer[1].inputChannel = 0;
    song.mixer[1].inputStereo = false;
    song.mixer[1].monitor = 3;
    song.mixer[2].inputChannel = 0;
    song.mixer[2].monitor = 2;
    const auto rack = kelv::buildRack (song, nullptr, rate, {});

    auto inputs = std::make_unique<kelv::AudioInputBlock>();
    std::vector<float> in (256, 0.25f);
    inputs->inputs[0] = in.data();
    inputs->inputCount = 1;
    inputs->armed[2] = 1;
    inputs->tapsActive = true;
    inputs->taps[0].insert = 1;
    inputs->taps[0].point = 1;

    kelv::RackRenderer renderer;
    renderer.audioInputs = inputs.get();
    renderer.prepare (rate, 256);
    std::vector<float> l (256), r (256);
    renderer.renderBlock (rack.get(), true, 0.0, 256, l.data(), r.data(), nullptr, nullptr, nullptr);
    // Insert 1 always listens; insert 2 (automatic, armed) is quiet while playing without recording.
    EXPECT_FLOAT_EQ (l[100], 0.25f);
    EXPECT_FLOAT_EQ (r[255], 0.25f);
    EXPECT_FLOAT_EQ (inputs->taps[0].left[200], 0.25f);
    EXPECT_FLOAT_EQ (inputs->inputPeaks[1][0].load(), 0.25f);

    renderer.renderBlock (rack.get(), false, 0.0, 256, l.data(), r.data(), nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ (l[100], 0.5f); // stopped: the armed automatic insert listens too
}

namespace
{
/** Passes audio through and remembers the last value of parameter 0. */
class ParamRecorder : public kelv::Effect
{
public:
    void prepare (double) noexcept override {}
    void reset() noexcept override {}
    void process (float*, float*, int, const float*, double) noexcept override {}
    void setParameter (int index, float value) noexcept override
    {
        if (index == 0)
            last = value;
    }
    float last = -1.0f;
};

kelv::Automation ramp (kelv::AutomationTarget target, std::int64_t endTick)
{
    kelv::Automation au;
    au.target = target;
    au.points.push_back ({ 0, 0.0f, 0.0f });
    au.points.push_back ({ endTick, 1.0f, 0.0f });
    return au;
}

kelv::Clip automationClip (int automation, std::int64_t length)
{
    kelv::Clip c;
    c.kind = kelv::Clip::automationClip;
    c.automation = automation;
    c.start = 0;
    c.length = length;
    return c;
}
} // namespace

TEST (RackAutomation, MixerVolumeFollowsItsClip)
{
    auto song = mixerSong (1);
    song.mode = 1;
    song.channels.push_back (toneChannel (1000.0, 1));
    kelv::Automation au;
    au.target = { kelv::AutomationTarget::mixerVolume, 1, 0, 0 };
    au.points.push_back ({ 0, 0.0f, 0.0f });
    song.automations.push_back (au);
    song.playlist.push_back (automationClip (0, 96000));
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    ASSERT_TRUE (rack->hasAutomationMap);
    EXPECT_EQ (rack->insertVolumeAutomation[1], 0);

    Rig rig (0);
    rig.noteOn (0);
    const auto out = rig.render (*rack, 4, 256, true);
    for (float v : out)
        EXPECT_EQ (v, 0.0f);
}

TEST (RackAutomation, LiveLaunchedClipDrivesItsTargetAtThePerformancePosition)
{
    auto song = mixerSong (1);
    song.mode = 1;
    song.bpm = 120.0;
    song.performanceMode = true;
    song.addMarker (kelv::Marker { 100000, "Start", 0, 4, 5 });
    song.playlistTracks.resize (1);
    song.playlistTracks[0].performance.triggerSync = 0;
    song.playlistTracks[0].performance.tolerant = false;
    song.channels.push_back (toneChannel (1000.0, 1));
    song.automations.push_back (ramp ({ kelv::AutomationTarget::mixerVolume, 1, 0, 0 }, 3840));
    song.playlist.push_back (automationClip (0, 3840));
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    ASSERT_TRUE (rack->hasAutomationMap);
    EXPECT_EQ (rack->insertVolumeAutomation[1], 0);
    EXPECT_TRUE (rack->automationClips[0].empty()); // before the start marker: launched only

    Rig rig (0);
    auto queue = std::make_unique<kelv::LaunchQueue>();
    rig.renderer.launchQueue = queue.get();
    rig.position = 100000.0;
    rig.noteOn (0);
    const auto before = rig.render (*rack, 4, 256, true);
    EXPECT_TRUE (std::isnan (rig.renderer.automationValue (0)));

    kelv::LaunchCommand launch;
    launch.track = 0;
    launch.clipTick = 0;
    queue->keyboard.push (launch);
    rig.render (*rack, 4, 256, true);
    const float first = rig.renderer.automationValue (0);
    rig.render (*rack, 4, 256, true);
    const auto after = rig.render (*rack, 16, 256, true); // the fader glides to the new level first
    const float second = rig.renderer.automationValue (0);
    ASSERT_FALSE (std::isnan (first));
    EXPECT_GE (first, 0.0f);
    // 40 sub-blocks of 128 samples at 0.04 ticks per sample along a ramp of 3840 ticks
    EXPECT_NEAR (second - first, 5120 * 0.04 / 3840.0, 1e-4);

    float peakBefore = 0.0f, peakAfter = 0.0f;
    for (size_t i = 512; i < before.size(); ++i)
        peakBefore = std::max (peakBefore, std::abs (before[i]));
    for (size_t i = after.size() - 256; i < after.size(); ++i)
        peakAfter = std::max (peakAfter, std::abs (after[i]));
    EXPECT_GT (peakBefore, 0.1f);
    EXPECT_LT (peakAfter, 0.05f * peakBefore); // a twentieth of the way up the ramp
}

TEST (RackAutomation, HostedEffectParameterIsCompensatedForLatencyBeforeItsSlot)
{
    // 4800 samples before the slot at 120 BPM and 48 kHz (0.04 ticks a sample): 192 ticks earlier.
    auto song = mixerSong (1);
    song.mode = 1;
    song.bpm = 120.0;
    song.channels.push_back (toneChannel (100.0, 1));
    song.mixer[1].effects.push_back (gainSlot (1.0f, 4800));
    kelv::EffectSlot probe;
    probe.kind = 4;
    probe.plugin.id = "probe";
    song.mixer[1].effects.push_back (probe);
    song.automations.push_back (ramp ({ kelv::AutomationTarget::effectParam, 1, 1, 0 }, 9600));
    song.playlist.push_back (automationClip (0, 96000));

    auto recorder = std::make_shared<ParamRecorder>();
    auto factories = testFactories();
    const auto plain = factories.makePluginEffect;
    factories.makePluginEffect = [recorder, plain] (const kelv::PluginRef& ref, double sr) -> std::shared_ptr<kelv::Effect>
    { return ref.id == "probe" ? recorder : plain (ref, sr); };
    const auto rack = kelv::buildRack (song, nullptr, rate, factories);
    ASSERT_EQ (rack->delayPlan.slotInputLatency[1][1], 4800);

    Rig rig (0);
    std::vector<float> l (128), r (128);
    rig.renderer.renderBlock (rack.get(), true, 4800.0, 128, l.data(), r.data(), nullptr, nullptr, nullptr);
    EXPECT_NEAR (recorder->last, (4800.0f - 192.0f) / 9600.0f, 1e-3f);

    song.compensateAutomations = false;
    const auto plainRack = kelv::buildRack (song, nullptr, rate, factories);
    Rig rig2 (0);
    rig2.renderer.renderBlock (plainRack.get(), true, 4800.0, 128, l.data(), r.data(), nullptr, nullptr, nullptr);
    EXPECT_NEAR (recorder->last, 0.5f, 1e-3f);
}

TEST (RackAutomation, ControllersReachTheInstrument)
{
    struct Cc : kelv::Instrument
    {
        void prepare (double) override {}
        void noteOn (int, float) override {}
        void noteOff (int) override {}
        void allNotesOff() override {}
        void render (float*, float*, int, float, float) override {}
        void sendMidi (const std::uint8_t* b, int n) override { bytes.assign (b, b + n); }
        void receiveControl (int number, double value) override { cc = number; ccValue = value; }
        void setPitchBend (float semis) override { bend = semis; }
        std::vector<std::uint8_t> bytes;
        int cc = -1;
        double ccValue = 0;
        float bend = 0;
    };
    auto inst = std::make_shared<Cc>();
    auto song = mixerSong (1);
    song.channels.push_back (toneChannel (1, 1));
    song.channels[0].misc.pitchRange = 12;
    kelv::RackState::Factories f;
    f.makePluginInstrument = [inst] (const kelv::PluginRef&, double) { return inst; };
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    Rig rig (0);
    const auto send = [&] (int controller, float value)
    {
        kelv::RenderEvent e;
        e.kind = kelv::liveControllerKind;
        e.channel = 0;
        e.key = controller;
        e.velocity = value;
        rig.live.push (e);
        rig.render (*rack, 1, 64);
    };
    send (7, 0.5f);
    EXPECT_EQ (inst->cc, 7);
    EXPECT_EQ (inst->bytes, (std::vector<std::uint8_t> { 0xB0, 7, 64 }));
    send (128, 1.0f);
    EXPECT_EQ (inst->bytes, (std::vector<std::uint8_t> { 0xE0, 127, 127 }));
    EXPECT_FLOAT_EQ (inst->bend, 12.0f);
    send (130, 0.5f);
    EXPECT_EQ (inst->bytes, (std::vector<std::uint8_t> { 0xC0, 64 }));
    inst->bytes.clear();
    send (131, 0.5f);
    EXPECT_TRUE (inst->bytes.empty());
}

#include "instruments/MidiOutState.h"

namespace
{
/** A hosted plugin that writes down the notes it gets on its ports. */
struct PortRecorder : kelv::Instrument
{
    void prepare (double) override {}
    void noteOn (int, float) override {}
    void noteOff (int) override {}
    void allNotesOff() override {}
    void render (float*, float*, int, float, float) override {}
    void noteOnPort (int port, int key, float, int midiChannel) override
    {
        log += "on" + std::to_string (port) + ":" + std::to_string (key) + ":" + std::to_string (midiChannel) + " ";
    }
    void noteOffPort (int port, int key, int) override { log += "off" + std::to_string (port) + ":" + std::to_string (key) + " "; }
    void setNotePropertyPort (int port, int key, int property, float value, int) override
    {
        log += "set" + std::to_string (port) + ":" + std::to_string (key) + ":" + std::to_string (property) + "="
               + std::to_string ((int) std::lround (value)) + " ";
    }
    void sendMidi (const std::uint8_t* bytes, int length) override
    {
        if (length == 2)
            log += "midi" + std::to_string (bytes[0]) + ":" + std::to_string (bytes[1]) + " ";
    }
    std::string log;
};

/** Hosted-plugin channels listening on the given ports. */
void addListeners (kelv::Song& song, std::initializer_list<int> ports)
{
    for (int port : ports)
    {
        auto ch = toneChannel (100, 1);
        ch.plugin.id = "rec";
        ch.plugin.midiInPort = port;
        song.channels.push_back (ch);
    }
}

kelv::RackState::Factories recordingPlugins (std::vector<std::shared_ptr<PortRecorder>>& made)
{
    kelv::RackState::Factories f;
    f.makePluginInstrument = [&made] (const kelv::PluginRef&, double)
    {
        made.push_back (std::make_shared<PortRecorder>());
        return made.back();
    };
    return f;
}
} // namespace

TEST (RackMidiRoutes, MidiOutChannelPlaysTheHostedPluginsOnItsPort)
{
    auto song = mixerSong (1);
    kelv::ChannelDef out;
    out.instrument = 40;
    kelv::midiout::State state;
    state.port = 5;
    state.channel = 3;
    out.pluginState = kelv::midiout::encodeState (state);
    song.channels.push_back (out);
    for (int i = 0; i < 2; ++i)
    {
        auto ch = toneChannel (100, 1);
        ch.plugin.id = "rec";
        ch.plugin.midiInPort = 5;
        song.channels.push_back (ch);
    }
    auto other = toneChannel (100, 1);
    other.plugin.id = "rec";
    song.channels.push_back (other);

    std::vector<std::shared_ptr<PortRecorder>> made;
    const auto f = recordingPlugins (made);
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    ASSERT_EQ (rack->midiRoutesFrom[0].size(), 2u);
    EXPECT_EQ (rack->midiRoutesFrom[0][0].midiChannel, 3);
    EXPECT_EQ (rack->directPluginTargets[0], (std::vector<std::int32_t> { 1, 2 }));
    EXPECT_EQ (rack->midiSources[1], (std::vector<std::int32_t> { 0 }));
    EXPECT_TRUE (rack->midiSources[3].empty());
    EXPECT_TRUE (rack->hasMidiRoutes);
    EXPECT_EQ (rack->midiOutChannel[1], -1);

    Rig rig (0);
    rig.noteOn (0, 64);
    rig.render (*rack, 1, 64);
    ASSERT_EQ (made.size(), 3u);
    EXPECT_EQ (made[0]->log, "on5:64:3 ");
    EXPECT_EQ (made[1]->log, "on5:64:3 ");
    EXPECT_EQ (made[2]->log, "");
}

#include "instruments/NoteEffectSettings.h"
#include "instruments/nfx/SequencerSettings.h"
#include "script/NoteFxMode.h"

TEST (RackNoteEffects, ProcessorsPlayTheInstrumentsOnTheirOutputPorts)
{
    auto song = mixerSong (1);
    kelv::ChannelDef mapper;
    auto chord = kelv::nfx::defaultKeyMapper();
    chord.rows[0] = { 0, 4, 7 };
    mapper.instrument = 46;
    mapper.pluginState = kelv::nfx::encodeState ({ kelv::nfx::keyMapper, 5, kelv::nfx::encodeKeyMapper (chord), 0 });
    song.channels.push_back (mapper);
    kelv::ChannelDef colours;
    kelv::nfx::initChannel (colours, kelv::nfx::colorMapper);
    colours.pluginState = kelv::nfx::encodeState ({ kelv::nfx::colorMapper, 10, kelv::nfx::defaultPayload (kelv::nfx::colorMapper), 0 });
    song.channels.push_back (colours);
    addListeners (song, { 5, 10, 13 });

    std::vector<std::shared_ptr<PortRecorder>> made;
    const auto f = recordingPlugins (made);
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    EXPECT_EQ (rack->noteEffectChannels, (std::vector<std::int32_t> { 0, 1 }));
    EXPECT_EQ (rack->noteEffectBasePort[1], 10);

    for (int threads : { 0, 2 })
    {
        for (auto& m : made)
            m->log.clear();
        Rig rig (threads);
        rig.noteOn (0, 60);
        kelv::RenderEvent coloured;
        coloured.channel = 1;
        coloured.key = 62;
        coloured.velocity = 0.5f;
        coloured.midiChannel = 3;
        rig.live.push (coloured);
        rig.render (*rack, 1, 64);
        ASSERT_EQ (made.size(), 3u);
        EXPECT_EQ (made[0]->log, "on5:60:0 on5:64:0 on5:67:0 ");
        EXPECT_EQ (made[1]->log, "");
        EXPECT_EQ (made[2]->log, "on13:62:3 ");

        kelv::RenderEvent off;
        off.kind = 1;
        off.channel = 0;
        off.key = 60;
        rig.live.push (off);
        rig.render (*rack, 1, 64);
        EXPECT_EQ (made[0]->log, "on5:60:0 on5:64:0 on5:67:0 off5:60 off5:64 off5:67 ");

        // Stopping everything ends what the colour map still holds.
        kelv::RenderEvent stop;
        stop.kind = kelv::RenderEvent::releaseAll;
        stop.channel = 1;
        rig.live.push (stop);
        rig.render (*rack, 1, 64);
        EXPECT_EQ (made[2]->log, "on13:62:3 off13:62 ");
    }
}

TEST (RackNoteEffects, VoiceChangesAndProgramChangesReachTheirTargets)
{
    auto song = mixerSong (1);
    kelv::ChannelDef slide;
    auto up = kelv::nfx::defaultKeyMapper();
    up.rows[0] = { 7 };
    up.slide = 1; // a very short slide
    slide.instrument = 46;
    slide.pluginState = kelv::nfx::encodeState ({ kelv::nfx::keyMapper, 3, kelv::nfx::encodeKeyMapper (up), 0 });
    song.channels.push_back (slide);
    kelv::ChannelDef sequencer;
    kelv::nfx::SequencerSettings bank;
    bank.setValue (15, 2); // program changes pass on
    sequencer.instrument = 46;
    sequencer.pluginState = kelv::nfx::encodeState ({ kelv::nfx::sequencer, 4, kelv::nfx::encodeSequencer (bank), 0 });
    song.channels.push_back (sequencer);
    addListeners (song, { 3, 4 });
    std::vector<std::shared_ptr<PortRecorder>> made;
    const auto f = recordingPlugins (made);
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    Rig rig (0);
    rig.noteOn (0, 60);
    rig.render (*rack, 10, 64);
    ASSERT_EQ (made.size(), 2u);
    const auto& log = made[0]->log;
    EXPECT_EQ (log.rfind ("on3:67:0 set3:67:1=-", 0), 0u) << log; // starts at the played key's pitch
    EXPECT_EQ (log.substr (log.size() - 13), " set3:67:1=0 ") << log; // and glides to its own

    const std::uint8_t program[2] = { 0xC0, 9 };
    rack->instruments[1]->sendMidi (program, 2);
    rig.render (*rack, 1, 64);
    EXPECT_EQ (made[1]->log, "midi192:9 ");
}

TEST (RackNoteEffects, AScriptChannelPlaysWhatItsScriptTriggers)
{
    struct Offline // every block waits for the script's answer
    {
        Offline() { kelv::nfx::setRealtimeMode (false); }
        ~Offline() { kelv::nfx::setRealtimeMode (true); }
    } offline;
    auto song = mixerSong (1);
    kelv::ChannelDef script;
    auto preset = kelv::nfx::defaultScriptPreset();
    kelv::nfx::setScriptSource (preset, "import redaz as nfx\n"
                                        "def onTriggerVoice(v):\n"
                                        "    c = nfx.Voice(v)\n    c.note = v.note + 7\n    c.output = 2\n    c.trigger()\n");
    script.instrument = 46;
    script.pluginState = kelv::nfx::encodeState ({ kelv::nfx::scriptKind, 5, kelv::nfx::encodeScriptPayload (preset), 0 });
    song.channels.push_back (script);
    addListeners (song, { 7 });
    std::vector<std::shared_ptr<PortRecorder>> made;
    const auto rack = kelv::buildRack (song, nullptr, rate, recordingPlugins (made));
    Rig rig (0);
    rig.noteOn (0, 60);
    rig.render (*rack, 1, 64);
    ASSERT_EQ (made.size(), 1u);
    EXPECT_EQ (made[0]->log, "on7:67:0 ");
}

namespace
{
int countOf (const std::string& log, const std::string& word)
{
    int n = 0;
    for (size_t at = log.find (word); at != std::string::npos; at = log.find (word, at + 1))
        ++n;
    return n;
}

std::string playProcessed (const std::function<void (kelv::ChannelDef&)>& setUp, int blocks)
{
    auto song = mixerSong (1);
    song.bpm = 120.0;
    kelv::ChannelDef ch;
    ch.instrument = 7;
    ch.plugin.id = "rec";
    setUp (ch);
    song.channels.push_back (ch);
    auto inst = std::make_shared<RecordingInstrument>();
    kelv::RackState::Factories f;
    f.makePluginInstrument = [inst] (const kelv::PluginRef&, double) { return inst; };
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    Rig rig (0);
    rig.noteOn (0, 60);
    rig.noteOn (0, 64);
    rig.render (*rack, blocks, 512, true);
    return inst->log;
}
} // namespace

TEST (RackRender, ArpeggiatorAndNoteEchoPlayTheChannelsNotes)
{
    const auto arp = playProcessed ([] (kelv::ChannelDef& c) { c.arp.direction = 1; c.arp.time = 0.25f; }, 200);
    EXPECT_GE (countOf (arp, "on60"), 2);
    EXPECT_GE (countOf (arp, "on64"), 2);

    const auto echo = playProcessed ([] (kelv::ChannelDef& c) { c.misc.echo.feed = 0.5f; c.misc.echo.echoes = 2; c.misc.echo.time = 0.25f; }, 200);
    EXPECT_EQ (countOf (echo, "on60"), 3);
    EXPECT_EQ (countOf (echo, "on64"), 3);
}

namespace
{
/** Counts its calls; can poison its output with one NaN; multiplies by a gain. */
class ProbeEffect : public kelv::Effect
{
public:
    void prepare (double sr) noexcept override
    {
        ++prepares;
        preparedRate = sr;
    }
    int prepares = 0;
    double preparedRate = 0.0;
    void reset() noexcept override { ++resets; }
    void process (float* l, float* r, int n, const float*, double) noexcept override
    {
        ++calls;
        for (int i = 0; i < n; ++i)
        {
            l[i] *= gain;
            r[i] *= gain;
        }
        if (poison && n > 3)
        {
            l[3] = NAN;
            poison = false;
        }
    }
    float gain = 3.0f;
    bool poison = false;
    int calls = 0;
    int resets = 0;
};

struct ChainRig
{
    explicit ChainRig (float mix, bool idleBypass)
    {
        song = mixerSong (1);
        song.channels.push_back (toneChannel (500.0, 1));
        kelv::EffectSlot slot;
        slot.kind = 4;
        slot.plugin.id = "probe";
        slot.mix = mix;
        slot.plugin.allowIdleBypass = idleBypass;
        song.mixer[1].effects.push_back (slot);
        kelv::RackState::Factories f = testFactories();
        auto fx = probe;
        f.makePluginEffect = [fx] (const kelv::PluginRef&, double) { return fx; };
        rack = kelv::buildRack (song, nullptr, rate, f);
    }
    kelv::Song song;
    std::shared_ptr<ProbeEffect> probe = std::make_shared<ProbeEffect>();
    std::unique_ptr<kelv::RackState> rack;
};
} // namespace

TEST (RackEffectChain, DryWetMixAndNonFiniteGuard)
{
    ChainRig half (0.5f, false);
    Rig rig (0);
    rig.noteOn (0);
    const auto out = rig.render (*half.rack, 2, 256);
    const float g = channelGain (0.78f) * (3.0f + 1.0f) / 2.0f;
    for (int i = 0; i < 512; i += 11)
        EXPECT_NEAR (out[(size_t) i], g * (float) std::sin (2.0 * 3.141592653589793 * 500.0 * i / rate), 5e-5f);

    ChainRig bad (1.0f, false);
    Rig rig2 (0);
    rig2.noteOn (0);
    rig2.render (*bad.rack, 1, 256);
    const auto before = kelv::RackRenderer::nonFiniteEffectOutputs();
    bad.probe->poison = true;
    const auto poisoned = rig2.render (*bad.rack, 1, 256);
    EXPECT_EQ (kelv::RackRenderer::nonFiniteEffectOutputs(), before + 1);
    EXPECT_EQ (bad.probe->resets, 1);
    for (float v : poisoned)
        EXPECT_EQ (v, 0.0f);
    const auto after = rig2.render (*bad.rack, 1, 256);
    EXPECT_NE (after[100], 0.0f);
}

TEST (RackEffectChain, IdleEffectsStopAfterTheirHoldAndWakeOnSignal)
{
    ChainRig idle (1.0f, true);
    Rig rig (0);
    // Silence: a hosted plugin is held for 4 seconds, then no longer called.
    const int blocks = (int) (4.0 * rate / 256) + 4;
    rig.render (*idle.rack, blocks, 256);
    const int callsWhileHeld = idle.probe->calls;
    EXPECT_GE (callsWhileHeld, (int) (4.0 * rate / 256));
    rig.render (*idle.rack, 10, 256);
    EXPECT_EQ (idle.probe->calls, callsWhileHeld);
    rig.noteOn (0);
    rig.render (*idle.rack, 1, 256);
    EXPECT_EQ (idle.probe->calls, callsWhileHeld + 1);

    ChainRig always (1.0f, false);
    Rig rig2 (0);
    rig2.render (*always.rack, blocks + 10, 256);
    EXPECT_EQ (always.probe->calls, blocks + 10);
}

TEST (RackRender, SequentialLayerReleasesOnlyTheChildThatPlayed)
{
    auto song = mixerSong (1);
    kelv::ChannelDef layerChannel;
    layerChannel.instrument = 43;
    layerChannel.layer.children = { 1, 2 };
    layerChannel.layer.sequential = true;
    song.channels.push_back (layerChannel);
    for (int i = 0; i < 2; ++i)
    {
        auto ch = toneChannel (100, 1);
        ch.plugin.id = "rec";
        song.channels.push_back (ch);
    }
    std::vector<std::shared_ptr<RecordingInstrument>> made;
    kelv::RackState::Factories f;
    f.makePluginInstrument = [&made] (const kelv::PluginRef&, double)
    {
        made.push_back (std::make_shared<RecordingInstrument>());
        return made.back();
    };
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    ASSERT_TRUE (rack->hasLayers);
    Rig rig (0);
    const auto send = [&] (int kind)
    {
        kelv::RenderEvent e;
        e.kind = (std::uint8_t) kind;
        e.channel = 0;
        e.key = 60;
        e.velocity = 1.0f;
        rig.live.push (e);
        rig.render (*rack, 1, 64);
    };
    send (0);
    send (1);
    send (0);
    send (1);
    ASSERT_EQ (made.size(), 2u);
    EXPECT_EQ (made[0]->log, "on60 off60 ");
    EXPECT_EQ (made[1]->log, "on60 off60 ");
}

TEST (RackAutomation, PatternLanePointsCutTheSubBlock)
{
    // A channel-volume lane jumps from 0 to 0.8 at tick 100: sample 2500 at 120 BPM and 48 kHz,
    // which is not on a 128-sample boundary.
    auto song = mixerSong (1);
    song.bpm = 120.0;
    song.mode = 0;
    song.channels.push_back (toneChannel (1000.0, 1));
    kelv::Pattern pattern;
    pattern.length = 3840;
    kelv::PatternEvents lane;
    lane.target = { kelv::AutomationTarget::channelVolume, 0, 0, 0 };
    lane.points = { { 0, 0.0f }, { 100, 0.8f } };
    pattern.events.push_back (lane);
    song.patterns.push_back (pattern);
    const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
    ASSERT_EQ (rack->laneAutomations.size(), 1u);

    Rig rig (0);
    rig.noteOn (0);
    const auto out = rig.render (*rack, 12, 256, true);
    int first = -1;
    for (int i = 0; i < (int) out.size() && first < 0; ++i)
        if (out[(size_t) i] != 0.0f)
            first = i;
    EXPECT_EQ (first, 2500);
}

#include "fx/EffectSlotRules.h"

TEST (RackRender, RebuildingWhilePlayingIsSeamless)
{
    const auto song = denseSong (26, 6);
    std::vector<float> reference;
    {
        const auto rack = kelv::buildRack (song, nullptr, rate, testFactories());
        Rig rig (2);
        for (int c = 0; c < 26; ++c)
            rig.noteOn (c, 60, 0.3f);
        reference = rig.render (*rack, 20, 256, true);
    }
    const auto first = kelv::buildRack (song, nullptr, rate, testFactories());
    Rig rig (2);
    for (int c = 0; c < 26; ++c)
        rig.noteOn (c, 60, 0.3f);
    auto out = rig.render (*first, 10, 256, true);
    const auto second = kelv::buildRack (song, first.get(), rate, testFactories());
    const auto rest = rig.render (*second, 10, 256, true);
    out.insert (out.end(), rest.begin(), rest.end());
    EXPECT_EQ (out, reference);
}

namespace
{
kelv::Song builtInSong (int channels, int inserts)
{
    auto song = mixerSong (inserts);
    for (int c = 0; c < channels; ++c)
    {
        kelv::ChannelDef ch;
        ch.instrument = 4; // built-in synth
        ch.mixer = 1 + c % inserts;
        song.channels.push_back (ch);
    }
    for (int i = 1; i <= inserts; ++i)
        for (int kind : { 1, 0, 2 }) // compressor, equaliser, delay
            song.mixer[(size_t) i].effects.push_back (kelv::initEffectSlot ((kelv::EffectKind) kind));
    return song;
}
} // namespace

TEST (RackRender, BuiltInInstrumentsAndEffectsSoundAndNullAcrossThreads)
{
    std::vector<float> reference;
    for (int threads : { 0, 5 })
    {
        const auto rack = kelv::buildRack (builtInSong (30, 8), nullptr, rate, {});
        Rig rig (threads);
        for (int c = 0; c < 30; ++c)
            rig.noteOn (c, 48 + c % 24, 0.5f);
        const auto out = rig.render (*rack, 40, 256, true);
        float peak = 0.0f;
        for (float v : out)
        {
            ASSERT_TRUE (std::isfinite (v));
            peak = std::max (peak, std::abs (v));
        }
        EXPECT_GT (peak, 0.01f);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference);
    }
}

TEST (RackRender, OfflineSplitsSmallRacksWithIdenticalSamples)
{
    // A rack below the device callback's threshold: the device renders it on one thread, an
    // offline render splits it over the pool, and every worker count gives the same samples.
    struct Case
    {
        int threads;
        bool splitEveryRack;
    };
    const Case cases[] = { { 0, false }, { 3, false }, { 0, true }, { 1, true }, { 7, true } };
    for (int channels : { 2, 16 })
    {
        std::vector<float> reference;
        for (const auto& c : cases)
        {
            const auto rack = kelv::buildRack (builtInSong (channels, std::min (channels, 8)), nullptr, rate, {});
            ASSERT_FALSE (rack->useWorkers);
            Rig rig (c.threads);
            rig.renderer.splitEveryRack = c.splitEveryRack;
            for (int ch = 0; ch < channels; ++ch)
                rig.noteOn (ch, 48 + ch % 24, 0.5f);
            const auto out = rig.render (*rack, 30, 256, true);
            if (! c.splitEveryRack)
                EXPECT_EQ (rig.pool.getWorkerJobs(), 0u) << channels << " channels, " << c.threads << " threads";
            if (reference.empty())
            {
                reference = out;
                EXPECT_GT (peakOfBlock (out), 0.01f);
            }
            else
                ASSERT_EQ (out, reference) << channels << " channels, " << c.threads << " threads, split " << c.splitEveryRack;
        }
    }
}

TEST (RackRender, RenderingBuiltInsAllocatesNothing)
{
    const auto rack = kelv::buildRack (builtInSong (30, 8), nullptr, rate, {});
    Rig rig (3);
    for (int c = 0; c < 30; ++c)
        rig.noteOn (c, 48 + c % 24, 0.5f);
    rig.render (*rack, 2, 256, true);
    std::vector<float> l (256), r (256);
    trappedAllocations = 0;
    kelv::test::countAllocationsOnThisThread (true);
    for (int b = 0; b < 40; ++b)
    {
        rig.renderer.renderBlock (rack.get(), true, rig.position, 256, l.data(), r.data(), &rig.live, nullptr, nullptr);
        rig.position += 256 * rig.renderer.getTempo() * 960.0 / (rate * 60.0);
    }
    kelv::test::countAllocationsOnThisThread (false);
    EXPECT_EQ (trappedAllocations.load(), 0);
}

TEST (RackEffectChain, ResetOnStartAndRateChanges)
{
    ChainRig chain (1.0f, false);
    Rig rig (0);
    rig.renderer.resetOnStart = true;
    rig.render (*chain.rack, 2, 256, false);
    EXPECT_EQ (chain.probe->resets, 0);
    rig.render (*chain.rack, 3, 256, true);
    EXPECT_EQ (chain.probe->resets, 1); // once, when playback starts

    // A rack built for 44.1 kHz is prepared again for the renderer's 48 kHz before it plays.
    auto song = chain.song;
    auto probe = std::make_shared<ProbeEffect>();
    auto f = testFactories();
    f.makePluginEffect = [probe] (const kelv::PluginRef&, double) { return probe; };
    const auto rack = kelv::buildRack (song, nullptr, 44100.0, f);
    Rig rig2 (0);
    rig2.render (*rack, 1, 256);
    EXPECT_EQ (probe->preparedRate, rate);
}

TEST (RackRender, CutGroupsSilenceEachOther)
{
    auto song = mixerSong (1);
    std::vector<std::shared_ptr<RecordingInstrument>> made;
    for (int i = 0; i < 2; ++i)
    {
        auto ch = toneChannel (100, 1);
        ch.plugin.id = "rec";
        ch.cut = 1 + i;
        ch.cutBy = 2 - i;
        song.channels.push_back (ch);
    }
    kelv::RackState::Factories f;
    f.makePluginInstrument = [&made] (const kelv::PluginRef&, double)
    {
        made.push_back (std::make_shared<RecordingInstrument>());
        return made.back();
    };
    const auto rack = kelv::buildRack (song, nullptr, rate, f);
    EXPECT_TRUE (rack->hasCutGroups);
    EXPECT_EQ (rack->cutTargets[0], (std::vector<std::int32_t> { 1 }));
    Rig rig (0);
    rig.noteOn (0, 60);
    rig.render (*rack, 1, 64);
    rig.noteOn (1, 62);
    rig.render (*rack, 1, 64);
    EXPECT_EQ (made[0]->log, "on60 cut ");
    EXPECT_EQ (made[1]->log, "cut on62 ");
}
