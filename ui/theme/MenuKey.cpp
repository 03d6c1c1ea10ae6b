#include "ui/theme/MenuKey.h"

namespace kelv::theme
{
juce::String markMenuKey (const juce::String& text, juce::juce_wchar key)
{
    if (! juce::CharacterFunctions::isLetterOrDigit (key) || text.containsChar (menuKeyMarker))
        return text;
    const int tab = text.indexOfChar ('\t');
    const auto label = tab < 0 ? text : text.substring (0, tab);
    const auto lowerKey = juce::CharacterFunctions::toLowerCase (key);
    int index = 0;
    for (auto p = label.getCharPointer(); ! p.isEmpty(); ++p, ++index)
        if (juce::CharacterFunctions::toLowerCase (*p) == lowerKey)
            return text.substring (0, index) + juce::String::charToString (menuKeyMarker) + text.substring (index);
    return text;
}

MenuLabel splitMenuKey (const juce::String& text)
{
    const int at = text.indexOfChar (menuKeyMarker);
    if (at < 0 || at + 1 >= text.length() || ! juce::CharacterFunctions::isLetterOrDigit (text[at + 1]))
        return { text, -1 };
    return { text.substring (0, at) + text.substring (at + 1), at };
}

} // namespace kelv::theme
