// Opening a large song into the main window and painting the window, on the message thread.
#include "engine/AudioEngine.h"
#include "io/ProjectFile.h"
#include "tests/support/LargeSong.h"
#include "ui/mainwindow/MainComponent.h"
#include "ui/theme/LookAndFeel.h"

#include <benchmark/benchmark.h>

using namespace kelv;

namespace
{
struct Gui
{
    juce::ScopedJuceInitialiser_GUI juce;
    theme::LookAndFeel lookAndFeel;
    Gui() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~Gui() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
};

Gui& gui()
{
    static Gui g;
    return g;
}

double msSince (double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** Installs the large song and lets the window catch up; the longest single message-thread step
    is the longest stall the user could feel. */
void BM_OpenLargeSongIntoMainWindow (benchmark::State& state)
{
    gui();
    const auto song = testing::largeSong();
    double longestStall = 0.0, total = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        AudioEngine engine (false);
        MainComponent main (engine, false);
        main.setSize (1920, 1080);
        auto copy = song;
        juce::Image image (juce::Image::RGB, 1920, 1080, false);
        state.ResumeTiming();

        const double start = juce::Time::getMillisecondCounterHiRes();
        double step = start;
        engine.setSong (std::move (copy));
        longestStall = std::max (longestStall, msSince (step));
        step = juce::Time::getMillisecondCounterHiRes();
        main.changeListenerCallback (&engine);
        longestStall = std::max (longestStall, msSince (step));
        step = juce::Time::getMillisecondCounterHiRes();
        {
            juce::Graphics g (image);
            main.paintEntireComponent (g, true);
        }
        longestStall = std::max (longestStall, msSince (step));
        step = juce::Time::getMillisecondCounterHiRes();
        main.timerCallback();
        longestStall = std::max (longestStall, msSince (step));
        total += msSince (start);
    }
    state.counters["longestStallMs"] = longestStall;
    state.counters["openMs"] = total / (double) state.iterations();
}
BENCHMARK (BM_OpenLargeSongIntoMainWindow)->Unit (benchmark::kMillisecond)->Iterations (5);

void BM_PaintMainWindow1920x1080 (benchmark::State& state)
{
    gui();
    AudioEngine engine (false);
    engine.setSong (testing::largeSong());
    MainComponent main (engine, false);
    main.setSize (1920, 1080);
    juce::Image image (juce::Image::RGB, 1920, 1080, false);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        main.paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_PaintMainWindow1920x1080)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
/** Reading the large song's project file (the part of opening that is not the window's). */
void BM_LoadLargeProjectFile (benchmark::State& state)
{
    gui();
    const auto file = juce::File::createTempFile (".kelv");
    juce::String error;
    if (! ProjectFile::save (testing::largeSong(), file, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize (ProjectFile::load (file, error));
    file.deleteFile();
}
BENCHMARK (BM_LoadLargeProjectFile)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
