#pragma once

#include "fx/extra/SmallExtras.h"
#include "ui/visual/VisualTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace kelv
{
struct Song;
}

namespace kelv::drextra
{
namespace bigclock
{
/** The song position as the clock shows it: bar:beat:tenths-of-a-tick, bar:step:tenths or
    minutes:seconds:hundredths. In song mode bars follow the time-signature markers and seconds
    the tempo automation. */
std::string formatPosition (const Song& song, double ticks, int beatsPerBar, Display display, bool songMode);
} // namespace bigclock

/** A large read-out of the song position; a click cycles the display, the right button picks it. */
class BigClockEditor final : public juce::Component, private juce::Timer
{
public:
    BigClockEditor (const VisualTarget& target, bool forThumbnail);
    ~BigClockEditor() override;

    /** Ticks shown when built for a picture. */
    double fixedPosition = 0.0;

    void refresh();
    void setDisplay (bigclock::Display display);
    const juce::String& shownText() const noexcept { return text; }
    bigclock::Display currentDisplay() const;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override { refresh(); }

    VisualTarget target;
    const bool forThumbnail;
    juce::String text;
    int shownDisplay = 0;
};
} // namespace kelv::drextra
