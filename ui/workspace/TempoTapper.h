#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelv
{
class AudioEngine;

/** Records one tap at now (milliseconds) and returns the tempo of the recent taps: a series
    restarts after a pause of more than 2 s, the 8 newest taps count, at least 2 are needed. */
std::optional<double> tempoFromTaps (std::vector<double>& taps, double now);

/** Finds a tempo by ear: a pad clicked (or any key pressed) on each beat; the measured tempo
    becomes the song's tempo as one undo step. Two hold buttons and the Left and Right keys run
    the song 4% slower or faster while held. */
class TempoTapperPanel final : public juce::Component, private juce::Timer
{
public:
    explicit TempoTapperPanel (AudioEngine& engine);
    ~TempoTapperPanel() override;

    void tap();
    void setTempo (double bpm);
    void nudge (bool active, bool faster);

    /** The status line for the kept taps (tests read it). */
    juce::String statusText() const;
    double getMeasuredBpm() const noexcept { return measuredBpm; }
    bool isNudging() const noexcept { return nudging; }

    /** The clock taps read; the high-resolution millisecond counter unless replaced (tests). */
    std::function<double()> now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    /** Whether a key is down; the keyboard's state unless replaced (tests). */
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode) { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    /** A button that reports when it goes down and when it stops being down. */
    class HoldButton final : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        std::function<void (bool)> onHoldChange;

    private:
        void buttonStateChanged() override;
        bool wasDown = false;
    };

    AudioEngine& engine;
    std::vector<double> taps;
    double measuredBpm = 0.0;
    double savedTempo = 0.0;
    float flash = 0.0f;
    bool nudging = false;
    bool leftDown = false, rightDown = false;
    juce::ToggleButton applyTempo, sync;
    HoldButton slower, faster;

private:
    void timerCallback() override;
    /** 1 right after the newest tap, falling to 0 two seconds later. */
    double freshness() const;
    juce::Rectangle<int> padArea() const;
};

/** Opens the tempo tapper in the tool window "tempo-tapper" (a fresh one replaces an open one)
    and gives it the keyboard focus. */
void openTempoTapper (AudioEngine& engine);

/** The panel fed count taps at bpm without touching the song (screenshots). */
std::unique_ptr<TempoTapperPanel> makeTempoTapperForSnapshot (AudioEngine& engine, int count, double bpm);
} // namespace kelv
