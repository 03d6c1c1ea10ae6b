#pragma once

#include "instruments/NoteEffectSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace kelv::nfx::editor
{
/** The graph on which the note-effect editors draw a map or envelope curve: points are dragged,
    added and removed, segments bent and straightened. It edits its own copy and reports every
    change through `onChange`; its owner sets `curve` again on refresh, never during a drag. */
class CurveEditor : public juce::Component
{
public:
    struct Ghost
    {
        MapCurve curve;
        juce::Colour colour;
    };

    std::function<void (const MapCurve&)> onChange;
    std::function<void (juce::Graphics&, juce::Rectangle<float>, double)> paintBackground;
    std::vector<Ghost> ghosts;
    double range = 0.0; // above 0: a fixed axis 0..range
    bool midLine = false;
    int sustainIndex = -1;
    juce::Colour curveColour { 0xffe5383b };
    MapCurve curve;
    int hoverIndex = -1, dragIndex = -1, bendIndex = -1;
    float bendStartTension = 0.0f;

    /** The axis in force: `range`, or 125 % of the curve's length rounded up to a quarter. */
    double effectiveRange() const noexcept;
    juce::Rectangle<float> plotArea() const noexcept;
    juce::Point<float> toScreen (double x, double y) const noexcept;
    int pointAt (juce::Point<float> position) const noexcept;
    int addPointAt (juce::Point<float> position);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    /** The curve sampled every 2 px; empty for no points or a plot narrower than 2 px. */
    juce::Path sampledPath (const MapCurve& c) const;
    void changed();
};
} // namespace kelv::nfx::editor
