#pragma once

#include "fx/extra/TunerDetector.h"
#include "ui/extrafx/ExtraControls.h"
#include "ui/visual/VisualTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::drextra
{
namespace tuner
{
/** "C" .. "B" for any note number (negative ones too). */
const char* noteName (int note) noexcept;
/** The octave number of a note: 60 and 69 give 4, 59 gives 3. */
int octaveOf (int note) noexcept;
} // namespace tuner

/** The tuner: reads the newest samples of its slot's tap every 30 ms, tracks their pitch and
    shows note, frequency and cents, as a meter or a dial, above its four controls. */
class TunerEditor final : public juce::Component, private juce::Timer
{
public:
    TunerEditor (const VisualTarget& target, bool forThumbnail);
    ~TunerEditor() override;

    /** Analyses a synthetic tone with three harmonics (for pictures and the snapshot run). */
    void analyseTestTone (double frequency, double seconds);
    /** One timer tick: configure, read the tap, analyse, repaint on a visible change. */
    void tick();

    juce::String readoutText() const;
    const tuner::PitchReading& shownReading() const noexcept { return shown; }
    juce::Rectangle<float> getDisplayArea() const noexcept { return displayArea; }
    /** The marker colour for a cents deviation: green, light amber or red. */
    static juce::Colour levelColour (double cents);

    ctlui::Knob& reference() { return *referenceKnob; }
    ctlui::Knob& reactivity() { return *reactivityKnob; }
    Switch& bass() { return bassSwitch; }
    Switch& visual() { return visualSwitch; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void configureFromSlot();
    void drawNote (juce::Graphics& g, juce::Rectangle<float> box, float size) const;
    void paintBasic (juce::Graphics& g) const;
    void paintDial (juce::Graphics& g) const;

    VisualTarget target;
    const bool forThumbnail;
    std::unique_ptr<ctlui::Knob> referenceKnob, reactivityKnob;
    Switch bassSwitch, visualSwitch;
    juce::Rectangle<float> displayArea;
    tuner::TunerDetector detector;
    tuner::PitchReading shown;
    double tapRate = 0.0;
    std::uint64_t tapSeen = 0;
    std::vector<float> mono, right;
};
} // namespace kelv::drextra
