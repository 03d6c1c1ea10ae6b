#pragma once

#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv
{
class AudioEngine;
}

namespace kelv::mainwindow
{
/** The toolbar's tempo readout and control: a large whole number, three small decimals and
    "BPM". Drag, wheel, type, reset or pick from its menu; every change is one undoable edit. */
class TempoDisplay : public juce::Component, public ui::HintSource
{
public:
    explicit TempoDisplay (AudioEngine& engine);
    ~TempoDisplay() override;

    static constexpr double minBpm = 10.0, maxBpm = 522.0, defaultBpm = 130.0;

    /** Clamps to 10..522 and sets the tempo with undo when it differs by more than 1e-9. */
    void setBpm (double value);
    double bpm() const;
    void showMenu();
    /** The tempo's ValueSpec: 10..522 BPM, default 130, the tempo automation target. */
    ui::ValueSpec spec() const;
    /** Opens the type-in window for the tempo. */
    void typeValue();
    ui::Hint getHint (juce::Point<int> position) override;
    bool isOverDecimals (int x) const noexcept { return decimalsX > 0 && decimalsX < x; }
    /** The hint text for a point: the name, the usage text and the tempo. */
    juce::String hintUsage (juce::Point<int> position) const;
    /** The tempo with three decimals and " BPM". */
    static juce::String valueText (double value);
    /** The whole part and the three decimals the display shows for a tempo. */
    static std::pair<juce::String, juce::String> displayParts (double value);
    /** The tempo a drag from startBpm reaches after rising d pixels. */
    static double dragValue (double startBpm, int d, bool decimals, bool fine);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    void touched();

    AudioEngine* engine;
    double startBpm = 0.0;
    bool dragDecimals = false;
    bool pressed = false;
    int decimalsX = 0;
};
} // namespace kelv::mainwindow
