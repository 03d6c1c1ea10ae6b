#include "ui/theme/IconComboBox.h"

#include "app/Translation.h"
#include "ui/theme/Icons.h"
#include "ui/theme/Theme.h"

namespace kelv
{
IconComboBox::IconComboBox (int iconId, const juce::String& name) : juce::ComboBox (name), icon (iconId)
{
}

void IconComboBox::resized()
{
    juce::ComboBox::resized();
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setBounds (label->getBounds().withTrimmedLeft (juce::jmin (18, label->getWidth())));
}

void IconComboBox::paintOverChildren (juce::Graphics& g)
{
    const bool lit = isHighlighted && isHighlighted();
    if (lit)
    {
        g.setColour (theme::accent.withAlpha (0.8f));
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 3.0f, 1.0f);
    }
    const float side = juce::jmin (16.0f, (float) getHeight() - 8.0f);
    if (side > 2.0f)
        drawIcon (g, icon, { 5.0f, ((float) getHeight() - side) * 0.5f, side, side }, lit ? theme::accent : theme::textDim);
}

ViewSnapBox::ViewSnapBox (bool withMainItem) : IconComboBox (45, "snap"), withMain (withMainItem)
{
    if (withMain)
        addItem (tr ("Main"), 1);
    const auto& table = snapOptions();
    for (int i = 0; i < (int) table.size(); ++i)
        addItem (tr (table[(size_t) i].name), i + 2);
    setSelectedId (withMain ? 1 : 2, juce::dontSendNotification);
}

const SnapOption& ViewSnapBox::option() const
{
    const auto& table = snapOptions();
    const int id = getSelectedId();
    const int index = id >= 2 ? id - 2 : EditorGlobals::instance().snap;
    return table[(size_t) juce::jlimit (0, (int) table.size() - 1, index)];
}
} // namespace kelv
