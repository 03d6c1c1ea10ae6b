#include "ui/widgets/SectionTitle.h"

#include "ui/theme/Theme.h"

namespace kelv::ui
{
juce::Label& setLabel (juce::Label& label, const juce::String& text, bool dimmed)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (13.0f));
    label.setColour (juce::Label::textColourId, dimmed ? theme::textDim : theme::text);
    return label;
}
} // namespace kelv::ui

namespace kelv::settingsui
{
void SectionTitle::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.setColour (theme::textDim);
    g.drawText (title, juce::Rectangle<int> (0, 0, getWidth(), getHeight() - 6), juce::Justification::bottomLeft, true);
    g.setColour (theme::border);
    g.fillRect (0, getHeight() - 3, getWidth(), 1);
}
} // namespace kelv::settingsui
