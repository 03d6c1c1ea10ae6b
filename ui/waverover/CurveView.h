#pragma once

#include "instruments/waverover/WaveRoverState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv::waverov
{
/** The graph of one curve of a key's patch (position or volume) with the strip of its mute
    switches. It edits the patch it is handed in place and reports each change through onChange. */
class CurveView : public juce::Component
{
public:
    ~CurveView() override = default;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The point of the shown curve within 7 px of a position, -1 for none. */
    int pointAt (juce::Point<float> position) const;
    /** The context menu of one point, and what choosing an item of it does. */
    juce::PopupMenu makePointMenu (int index) const;
    void applyPointMenu (int index, int result);
    void pointMenu (int index);

    /** Plot geometry in the view's pixels. */
    juce::Rectangle<float> plotArea() const;
    juce::Rectangle<float> mutesArea() const;
    juce::Point<float> toScreen (float x, float y) const;

    std::function<Patch*()> getPatch;
    std::function<void()> onChange;
    bool showVolume = false;
    int hovered = -1, dragged = -1;

private:
    Patch* patch() const { return getPatch ? getPatch() : nullptr; }
    std::vector<CurvePoint>* shownPoints() const;
    void changed();
    bool editMutes (const juce::MouseEvent& e);
};
} // namespace kelv::waverov
