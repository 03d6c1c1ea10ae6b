#pragma once

#include "tests/ui/widgets/WidgetTestSupport.h"

namespace kelv::test
{
/** A menu as texts: "[header]", "-" for a separator, " *" after a ticked item, " >" after a sub-menu. */
inline juce::StringArray menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray texts;
    for (const auto& item : itemsOf (menu))
        texts.add (item.isSectionHeader ? "[" + item.text + "]"
                                        : (item.isSeparator ? "-" : item.text + (item.isTicked ? " *" : "") + (item.subMenu ? " >" : "")));
    return texts;
}

/** Runs the action of the menu item with the text; false when there is none. */
inline bool chooseMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto& item : itemsOf (menu))
        if (item.text == text && item.action)
            return (item.action(), true);
    return false;
}
} // namespace kelv::test
