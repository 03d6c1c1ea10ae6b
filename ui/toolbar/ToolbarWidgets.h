#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class AudioEngine;
}

/** The toolbar's displays (least forms): they read the engine when refreshed by the main
    window's timer and repaint only when what they show changed. */
namespace kelv::toolbar
{
/** Song time as bars:beats:ticks. */
class TimeDisplay : public juce::Component
{
public:
    explicit TimeDisplay (AudioEngine& engine);
    void refresh();
    juce::String text() const;
    void paint (juce::Graphics&) override;

private:
    AudioEngine& engine;
    double shownTick = -1.0;
};

/** A thin bar: the song position inside the song (or pattern) length. */
class SongPositionBar : public juce::Component
{
public:
    explicit SongPositionBar (AudioEngine& engine);
    void refresh();
    void paint (juce::Graphics&) override;

private:
    AudioEngine& engine;
    float shownFraction = -1.0f;
};

/** Master volume (mode 0) or master pitch (mode 1) as a small horizontal slider with its value. */
class MasterKnob : public juce::Component
{
public:
    MasterKnob (AudioEngine& engine, int mode);
    void refresh();
    void paint (juce::Graphics&) override;

private:
    AudioEngine& engine;
    int mode;
    float shownValue = -1000.0f;
};

/** CPU load, memory and polyphony. */
class PerformanceMeter : public juce::Component
{
public:
    PerformanceMeter() = default;
    void setLoad (double cpuLoad, std::int64_t memoryBytes, int polyphony);
    void setGlitchCounts (std::int64_t underruns, std::int64_t missedDeadlines, double peak,
                          const juce::StringArray& pluginTexts, int xruns);
    juce::String adviceText;
    void paint (juce::Graphics&) override;

private:
    double load = 0.0;
    std::int64_t memory = 0;
    int voices = 0;
    std::int64_t glitches = 0;
};

/** A light that blinks when MIDI input arrives. */
class MidiActivityLight : public juce::Component
{
public:
    std::function<void()> onClick;
    juce::StringArray inputNames;
    int ticksLeft = 0;

    void update (int activityCount, const juce::StringArray& names);
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int lastCount = -1;
};

/** The output level of the master. */
class OutputMonitor : public juce::Component
{
public:
    explicit OutputMonitor (AudioEngine& engine);
    std::function<void()> onClick;
    std::function<void()> onDisplayChanged;
    void refresh();
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    AudioEngine& engine;
    bool playing = false;
};
} // namespace kelv::toolbar

namespace kelv
{
/** Memory of the process in bytes, 0 on failure. */
std::int64_t processMemoryUsage();
}
