#pragma once

#include "fx/EffectKind.h"
#include "ui/visual/VisualTarget.h"
#include "ui/widgets/Knob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The knob and the two-segment switch of the extra effects' editors. Neither keeps a value: they
// read the bound slot when they paint and write it back as one undoable song edit.
namespace kelv::drextra
{
/** The value record of a slot parameter: descriptor name and default and the kind's value texts. */
ui::ValueSpec extraValueSpec (EffectKind kind, int index);

/** A knob bound to parameter `index` of the target slot (values clamped to 0..1), automatable
    when the slot sits on a mixer insert. */
std::unique_ptr<ctlui::Knob> makeExtraKnob (const VisualTarget& target, EffectKind kind, int index);

/** Two segments, off on the left and on on the right; a release in the right half writes 1.0,
    in the left half 0.0. */
class Switch final : public juce::Component
{
public:
    Switch (const VisualTarget& target, int index, const juce::String& offText, const juce::String& onText,
            const juce::String& caption);

    bool isOn() const;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    VisualTarget target;
    int index;
    juce::String offText, onText, caption;
};
} // namespace kelv::drextra
