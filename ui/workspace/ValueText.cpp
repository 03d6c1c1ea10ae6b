#include "ui/workspace/ValueText.h"

#include "ui/widgets/ValueSpec.h"

#include <cmath>

namespace kelv::ui
{
juce::String formatNumber (double value, int decimals)
{
    juce::String text = decimals <= 0 ? juce::String ((juce::int64) roundHalfEven (value))
                                      : juce::String (value, decimals);

    if (text.containsChar ('.'))
    {
        text = text.trimCharactersAtEnd ("0");
        text = text.trimCharactersAtEnd (".");
    }

    return text == "-0" ? juce::String ("0") : text;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto run = text.trim().replaceCharacter (',', '.').initialSectionContainingOnly ("+-0123456789.");

    if (! run.containsAnyOf ("0123456789"))
        return std::nullopt;

    // The longest number at the start of the run ("1.5.2" reads 1.5, "12-3" reads 12).
    const auto utf8 = run.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);

    if (end == utf8.c_str())
        return std::nullopt;

    return value;
}

juce::String formatValue (const ValueSpec& spec, double value)
{
    if (spec.toText)
        return spec.toText (value);

    return formatNumber (value, spec.interval >= 1.0 ? 0 : 3);
}
juce::String faderText (double position)
{
    const double p = juce::jlimit (0.0, 1.25, position);
    const double gain = p * p;
    const auto db = gain <= 0.0 ? juce::String ("-inf dB") : juce::String (20.0 * std::log10 (gain), 1) + " dB";
    return juce::String (juce::roundToInt (p * 100.0)) + "% (" + db + ")";
}
} // namespace kelv::ui
