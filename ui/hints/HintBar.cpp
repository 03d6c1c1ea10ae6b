#include "ui/hints/HintBar.h"

#include "app/Translation.h"
#include "ui/theme/Theme.h"

namespace kelv::ui
{
namespace
{
struct Transient
{
    Hint hint;
    double until = 0.0;
};

Transient& transient()
{
    static Transient t;
    return t;
}
} // namespace

void setTransientHint (const Hint& hint, int milliseconds)
{
    transient() = { hint, juce::Time::getMillisecondCounterHiRes() + milliseconds };
}

void clearTransientHint()
{
    transient() = {};
}

std::optional<Hint> transientHint()
{
    const auto& t = transient();
    if (t.hint.isEmpty() || juce::Time::getMillisecondCounterHiRes() >= t.until)
        return std::nullopt;
    return t.hint;
}

void HintBar::setHint (const juce::String& newText, const juce::String& newKeys, int newKind)
{
    if (newText == text && newKeys == keyText && newKind == kind)
        return;
    text = newText, keyText = newKeys, kind = newKind;
    repaint();
}

void HintBar::setHint (const Hint& hint, bool emphasis)
{
    // Hint texts carry their mouse help after two spaces ("Name - [LMB] ..."); the keys go right.
    auto text = hint.text;
    juce::String keys;
    const int help = text.indexOf ("[");
    if (help > 0)
    {
        keys = text.substring (help).trim();
        text = text.substring (0, help).trim().trimCharactersAtEnd ("-").trim();
    }
    if (hint.value.isNotEmpty())
        text << ": " << hint.value;
    setHint (text, keys, emphasis ? 1 : 0);
}

void HintBar::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().reduced (8, 0);
    g.setFont (12.0f);
    if (keyText.isNotEmpty())
    {
        const int w = juce::jmin (area.getWidth() / 2, g.getCurrentFont().getStringWidth (keyText) + 8);
        g.setColour (theme::labelText);
        g.drawText (keyText, area.removeFromRight (w), juce::Justification::centredRight, true);
    }
    g.setColour (kind != 0 ? theme::accentBright : theme::textDim);
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void TweakReadout::setParameter (const juce::String& name, const juce::String& value)
{
    if (name == parameterName && value == valueText)
        return;
    parameterName = name, valueText = value;
    repaint();
}

void TweakReadout::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (theme::background);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (theme::controlOutline);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    auto row = getLocalBounds().reduced (8, 0);
    g.setFont (11.0f);
    g.setColour (theme::labelText);
    const auto label = tr ("Last nudged");
    g.drawText (label, row.removeFromLeft (g.getCurrentFont().getStringWidth (label) + 8), juce::Justification::centredLeft);
    g.setColour (theme::text);
    g.drawText (parameterName + (valueText.isNotEmpty() ? ": " + valueText : juce::String()), row,
                juce::Justification::centredLeft, true);
}

void TweakReadout::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
} // namespace kelv::ui
