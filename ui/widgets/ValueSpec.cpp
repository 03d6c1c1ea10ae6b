#include "ui/widgets/ValueSpec.h"

#include "app/Translation.h"
#include "model/ValueLaws.h"
#include "ui/widgets/ValueInteraction.h"
#include "ui/workspace/ValueText.h"

#include <cmath>

namespace kelv::ui
{
double roundHalfEven (double value)
{
    return std::nearbyint (value); // the default rounding mode sends halves to the even neighbour
}

void ValueSpec::touch() const
{
    if (target.has_value() && touchedTargetHook)
        touchedTargetHook (*target);
}

std::optional<double> parseValue (const ValueSpec& spec, const juce::String& text)
{
    return spec.fromText ? spec.fromText (text) : parseNumber (text);
}

ValueSpec percentSpec (const juce::String& name, double defaultValue)
{
    ValueSpec spec;
    spec.name = name;
    spec.defaultValue = defaultValue;
    spec.toText = [] (double v) { return juce::String ((juce::int64) roundHalfEven (v * 100.0)) + "%"; };
    spec.fromText = [] (const juce::String& text) -> std::optional<double> {
        if (auto n = parseNumber (text))
            return *n / 100.0;
        return std::nullopt;
    };
    return spec;
}

ValueSpec panSpec (const juce::String& name)
{
    ValueSpec spec;
    spec.name = name;
    spec.min = -1.0;
    spec.max = 1.0;
    spec.toText = [] (double v) {
        const auto n = (juce::int64) roundHalfEven (std::abs (v) * 100.0);
        if (n == 0)
            return tr ("Centered");
        return trArgs (v < 0.0 ? "{0}% left" : "{0}% right", { juce::String (n) });
    };
    spec.fromText = [] (const juce::String& text) -> std::optional<double> {
        const auto t = text.toLowerCase();
        const auto trimmed = t.trim();
        auto r = parseNumber (t);

        if (! r.has_value())
        {
            if (trimmed.startsWith ("c"))
                return 0.0;
            r = parseNumber (t.retainCharacters ("0123456789.,"));
        }

        if (! r.has_value())
            return std::nullopt;

        const double v = *r / 100.0;
        const bool left = trimmed.contains ("left") || trimmed.contains ("esq") || trimmed.startsWith ("l")
                          || trimmed.endsWith ("l");
        return left ? -std::abs (v) : v;
    };
    return spec;
}

ValueSpec faderSpec (const juce::String& name, double defaultValue)
{
    ValueSpec spec;
    spec.name = name;
    spec.defaultValue = defaultValue;
    spec.dragPixels = 200.0;
    spec.toText = [] (double v) {
        const float g = faderToGain ((float) v);
        if (g <= 0.00001f)
            return juce::String ("-inf dB");
        const double d = std::max (20.0 * std::log10 ((double) g), -100.0);
        return juce::String (d, 1) + " dB";
    };
    spec.fromText = [] (const juce::String& text) -> std::optional<double> {
        if (text.trim().startsWithIgnoreCase ("-inf"))
            return 0.0;

        const auto r = parseNumber (text);
        if (! r.has_value())
            return std::nullopt;

        const double target = *r > -200.0 ? std::pow (10.0, *r / 20.0) : 0.0;
        double low = 0.0, high = 1.0;

        for (int i = 0; i < 40; ++i)
        {
            const double mid = (low + high) / 2.0;
            if ((double) faderToGain ((float) mid) < target)
                low = mid;
            else
                high = mid;
        }

        return (low + high) / 2.0;
    };
    return spec;
}

std::function<std::optional<double> (const juce::String&)> inverseOf (std::function<juce::String (double)> toText,
                                                                     double min, double max)
{
    return [toText = std::move (toText), min, max] (const juce::String& text) -> std::optional<double> {
        const auto n = parseNumber (text);
        if (! n.has_value())
            return std::nullopt;

        std::optional<double> best;
        double bestDistance = 0.0;

        for (int i = 0; i <= 2000; ++i)
        {
            const double x = min + i * (max - min) / 2000.0;
            const auto m = parseNumber (toText (x));
            if (! m.has_value())
                continue;

            const double distance = std::abs (*m - *n);
            if (! best.has_value() || distance < bestDistance)
            {
                best = x;
                bestDistance = distance;
            }
        }

        return best;
    };
}

ValueSpec steppedSpec (ValueSpec spec)
{
    spec.interval = std::max (spec.interval, 1.0);
    spec.wheelStep = 1.0;
    spec.dragPixels = std::max ((spec.max - spec.min) / spec.interval, 1.0) * 7.5;
    return spec;
}

ValueSpec sliderSpec (juce::Slider& slider)
{
    ValueSpec spec;
    spec.name = sliderLabel (slider);
    spec.min = slider.getMinimum();
    spec.max = slider.getMaximum();
    spec.interval = slider.getInterval();
    spec.defaultValue = slider.isDoubleClickReturnEnabled() ? slider.getDoubleClickReturnValue() : slider.getMinimum();

    juce::Component::SafePointer<juce::Slider> weak (&slider);
    spec.toText = [weak] (double v) {
        if (auto* s = weak.getComponent())
            return s->getTextFromValue (v);
        return formatNumber (v, 3);
    };
    spec.fromText = [weak] (const juce::String& text) -> std::optional<double> {
        if (auto* s = weak.getComponent())
            if (parseNumber (text).has_value())
                return s->getValueFromText (text);
        return std::nullopt;
    };
    return spec;
}

juce::String sliderLabel (juce::Slider& slider)
{
    const auto tip = slider.getTooltip();
    if (tip.isNotEmpty())
        return tip.upToFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf ("\r", false, false);

    if (auto* parent = slider.getParentComponent())
    {
        const juce::Label* best = nullptr;
        int bestScore = 60;

        for (auto* child : parent->getChildren())
        {
            auto* label = dynamic_cast<juce::Label*> (child);
            if (label == nullptr)
                continue;
            if (label->getAttachedComponent() == &slider)
                return label->getText();
            if (! label->isVisible() || label->getBottom() > slider.getY() + 4)
                continue;

            const int score = std::abs (label->getBounds().getCentreX() - slider.getBounds().getCentreX())
                              + std::abs (slider.getY() - label->getBottom());
            if (score < bestScore)
            {
                best = label;
                bestScore = score;
            }
        }

        if (best != nullptr)
            return best->getText();
    }

    if (slider.getName().isNotEmpty())
        return slider.getName();

    return tr ("Knob");
}
} // namespace kelv::ui
