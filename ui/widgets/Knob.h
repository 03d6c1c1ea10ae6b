#pragma once

#include "ui/widgets/ValueInteraction.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv
{
class AudioEngine;
}

namespace kelv::ctlui
{
/** A small 270-degree rotary control over a value its owner keeps: reads through getValue,
    applies through setValue, and takes range, texts and automation from its record. */
class Knob final : public juce::Component
{
public:
    Knob (AudioEngine* engine, ui::ValueSpec spec, std::function<double()> getValue,
          std::function<void (double)> setValue);
    ~Knob() override;

    /** Caption under the knob; the record's name when empty. */
    juce::String label;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    const ui::ValueSpec& getSpec() const noexcept { return spec; }

    /** The bands of the knob's bounds: the knob square, the value text and the caption. */
    struct Layout
    {
        juce::Rectangle<float> knobSquare, valueBand, captionBand;
        float diameter = 0.0f;
    };
    static Layout layoutFor (juce::Rectangle<float> bounds);

private:
    AudioEngine* engine;
    ui::ValueSpec spec;
    std::function<double()> getValue;
    std::function<void (double)> setValue;
    ui::ValueDrag drag;
};
} // namespace kelv::ctlui
