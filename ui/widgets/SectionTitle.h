#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kelv::ui
{
/** Sets a label's text without notification, a 13-point plain font and the dimmed or the title
    text colour; returns the label. */
juce::Label& setLabel (juce::Label& label, const juce::String& text, bool dimmed);
} // namespace kelv::ui

namespace kelv::settingsui
{
/** A section heading: the title in small bold dimmed type above a thin line. */
class SectionTitle : public juce::Component
{
public:
    explicit SectionTitle (juce::String titleText) : title (std::move (titleText)) {}
    ~SectionTitle() override = default;

    void paint (juce::Graphics& g) override;

    const juce::String title;
};
} // namespace kelv::settingsui
