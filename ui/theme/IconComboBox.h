#pragma once

#include "ui/theme/EditorGlobals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
/** A combo box that draws an icon at its left and highlights itself while a predicate holds. */
class IconComboBox : public juce::ComboBox
{
public:
    explicit IconComboBox (int icon, const juce::String& name = {});

    std::function<bool()> isHighlighted;

    void paintOverChildren (juce::Graphics&) override;
    /** The text starts right of the icon. */
    void resized() override;

private:
    int icon;
};

/** A view's own snap choice: "Main" (the main toolbar's snap) and then the snap table. */
class ViewSnapBox : public IconComboBox
{
public:
    explicit ViewSnapBox (bool withMainItem);

    /** The chosen option; "Main" reads the main toolbar's choice at each call. */
    const SnapOption& option() const;

private:
    bool withMain;
};
} // namespace kelv
