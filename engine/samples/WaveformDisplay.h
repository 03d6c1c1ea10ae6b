#pragma once

#include "engine/samples/WaveformCache.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::ui
{
/** Shows one audio file's waveform with a caption, the selected part and a placeholder
    while the waveform cache is still analysing. Message thread only. */
class WaveformDisplay : public juce::Component, public juce::SettableTooltipClient, public juce::ChangeListener
{
public:
    WaveformDisplay();
    ~WaveformDisplay() override;

    void paint (juce::Graphics& g) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Keeps the first provider while the path stays the same. */
    void setSource (const juce::String& path, SamplesProvider provider);
    void setRange (float start, float end);
    void setReversed (bool shouldBeReversed);
    void setCaption (const juce::String& text);
    void setEmptyText (const juce::String& text);

private:
    juce::String path, caption, emptyText;
    SamplesProvider provider;
    float rangeStart = 0.0f, rangeEnd = 1.0f;
    bool reversed = false;
};
} // namespace kelv::ui
