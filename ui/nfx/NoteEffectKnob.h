#pragma once

#include "ui/widgets/ValueInteraction.h"
#include "ui/widgets/ValueSpec.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv::nfx::editor
{
/** The integer value range of a note-effect knob; the name is the whole hint sentence. */
ui::ValueSpec intSpec (const juce::String& name, int min, int max, int defaultValue, std::function<juce::String (double)> toText = {});

/** The value knob of the note-effect editor bodies: it shows and edits a number it does not own,
    read through `getValue` and handed on, clamped and snapped, to `setValue`. */
class Knob : public juce::Component
{
public:
    Knob (ui::ValueSpec spec, std::function<double()> getValue, std::function<void (double)> setValue);

    juce::String label;
    bool boxStyle = false; // false: rotary; true: a value box
    ui::ValueSpec spec;
    std::function<double()> getValue;
    std::function<void (double)> setValue;
    ui::ValueDrag drag;

    /** Clamps and snaps v, hands it to the setter and repaints. */
    void apply (double v);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
};
} // namespace kelv::nfx::editor
