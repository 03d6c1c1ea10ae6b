#include "ui/browser/DragDescriptions.h"

namespace kelv
{
namespace
{
const juce::String fileTag { "kelv-arquivo" }, patternTag { "kelv-pattern" };
} // namespace

bool isFileDrag (const juce::String& description)
{
    return description == fileTag || description.startsWith (fileTag + "|");
}

juce::File fileFromDrag (const juce::String& description)
{
    if (! isFileDrag (description))
        return {};
    const auto path = description.fromFirstOccurrenceOf ("|", false, false);
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

int isPatternDrag (const juce::String& description)
{
    if (! description.startsWith (patternTag + "|"))
        return -1;
    const auto number = description.fromFirstOccurrenceOf ("|", false, false);
    return number.isNotEmpty() && number.containsOnly ("0123456789") && number.length() < 10 ? number.getIntValue() : -1;
}
} // namespace kelv
