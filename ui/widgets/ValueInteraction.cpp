#include "ui/widgets/ValueInteraction.h"

#include "app/Translation.h"
#include "ui/automation/AutomationItems.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/workspace/ValueText.h"

#include <cmath>

namespace kelv::ui
{
std::function<void (const AutomationTarget&)> touchedTargetHook;
double copiedValue = -1.0;
double lastScrollTime = -1.0e12;

namespace
{
    double clampToRange (const ValueSpec& spec, double v)
    {
        // min first, so an empty or reversed range still gives a defined answer
        return v < spec.min ? spec.min : std::min (v, spec.max);
    }

    double dragValue (const ValueDrag& drag, float y, double sensitivity, const ValueSpec& spec)
    {
        const float travel = drag.startY - y;
        return clampToRange (spec, drag.startValue + travel * sensitivity * (drag.fine ? 0.1 : 1.0));
    }
} // namespace

double snapToInterval (const ValueSpec& spec, double value)
{
    if (spec.interval <= 0.0)
        return value;
    return spec.min + std::round ((value - spec.min) / spec.interval) * spec.interval;
}

void ValueDrag::begin (const juce::MouseEvent& e, double value)
{
    startValue = value;
    startY = e.position.y;
    fine = e.mods.isCtrlDown();
    active = true;
}

double ValueDrag::update (const juce::MouseEvent& e, const ValueSpec& spec)
{
    spec.touch();

    const double sensitivity = (spec.max - spec.min) / std::max (spec.dragPixels, 1.0);
    const float y = e.position.y;
    const bool ctrl = e.mods.isCtrlDown();

    if (ctrl != fine)
    {
        startValue = dragValue (*this, y, sensitivity, spec);
        startY = y;
        fine = ctrl;
    }

    return snapToInterval (spec, dragValue (*this, y, sensitivity, spec));
}

bool isResetClick (const juce::MouseEvent& e)
{
    if (e.mods.isMiddleButtonDown())
        return true;
    return e.mods.isAltDown() && e.mods.isLeftButtonDown() && ! e.mods.isCtrlDown();
}

void noteScroll()
{
    lastScrollTime = juce::Time::getMillisecondCounterHiRes();
}

bool recentlyScrolled()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    return now >= lastScrollTime && now - lastScrollTime < 400.0;
}

std::optional<double> wheelValue (double current, const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel,
                                  const ValueSpec& spec)
{
    const double delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (delta == 0.0)
        return std::nullopt;
    if (recentlyScrolled())
        return std::nullopt;

    double notches = std::max (std::round (std::abs (delta) / 0.234375), 1.0);
    if (delta < 0.0)
        notches = -notches;
    if (wheel.isReversed)
        notches = -notches;

    spec.touch();

    const double factor = e.mods.isCtrlDown() ? 0.1 : 1.0;
    double v;

    if (spec.wheelStep > 0.0)
    {
        v = current + notches * std::max (spec.interval, spec.wheelStep * factor);
    }
    else
    {
        double step = notches * (spec.max - spec.min) * 0.02 * factor;
        if (spec.interval > 0.0 && step != 0.0 && std::abs (step) < spec.interval)
            step = std::copysign (spec.interval, step);
        v = current + step;
    }

    return clampToRange (spec, v);
}

void addValueItems (juce::PopupMenu& menu, juce::Component& control, AudioEngine* engine, const ValueSpec& spec,
                    double value, std::function<void (double)> onChange)
{
    const double defaultValue = spec.defaultValue;
    menu.addItem (trArgs ("Reset ({0})", { formatValue (spec, defaultValue) }),
                  [onChange, defaultValue] { onChange (defaultValue); });

    if (engine != nullptr && spec.target.has_value())
        addAutomationItem (menu, *engine, *spec.target, true);
    else
        menu.addSeparator();

    menu.addSectionHeader (tr ("Value"));

    const double min = spec.min, max = spec.max, range = max - min;
    menu.addItem (tr ("Copy value"), range > 0.0, false, [value, min, range] { copiedValue = (value - min) / range; });
    menu.addItem (tr ("Paste value"), range > 0.0 && copiedValue >= 0.0, false, [onChange, min, max, range] {
        const double v = min + copiedValue * range;
        onChange (v < min ? min : std::min (v, max));
    });

    juce::Component::SafePointer<juce::Component> weak (&control);
    menu.addItem (tr ("Type in value..."), [weak, spec, value, onChange] {
        if (auto* c = weak.getComponent())
            typeValue (*c, spec, value, onChange);
    });
}

juce::PopupMenu makeValueMenu (juce::Component& control, AudioEngine* engine, const ValueSpec& spec, double value,
                               std::function<void (double)> onChange)
{
    juce::PopupMenu menu;
    if (spec.name.isNotEmpty())
        menu.addSectionHeader (spec.name + ": " + formatValue (spec, value));
    addValueItems (menu, control, engine, spec, value, std::move (onChange));
    return menu;
}

void showValueMenu (juce::Component& control, AudioEngine* engine, const ValueSpec& spec, double value,
                    std::function<void (double)> onChange)
{
    makeValueMenu (control, engine, spec, value, std::move (onChange))
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&control).withMousePosition());
}

void applyTypedText (const ValueSpec& spec, const juce::String& text, const std::function<void (double)>& onChange)
{
    const auto parsed = parseValue (spec, text);
    if (! parsed.has_value() || ! std::isfinite (*parsed))
        return;

    onChange (snapToInterval (spec, clampToRange (spec, *parsed)));
}

std::unique_ptr<juce::AlertWindow> makeTypeValueWindow (const ValueSpec& spec, double value)
{
    auto window = std::make_unique<juce::AlertWindow> (tr ("Type value"), spec.name, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("value", formatValue (spec, value));
    window->addButton (tr ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    if (auto* field = window->getTextEditor ("value"))
        field->selectAll();

    return window;
}

void typeValue (juce::Component&, const ValueSpec& spec, double value, std::function<void (double)> onChange)
{
    showModalDialog (makeTypeValueWindow (spec, value), [spec, onChange] (juce::AlertWindow& window, int result) {
        if (result == 1)
            applyTypedText (spec, window.getTextEditorContents ("value"), onChange);
    });
}

void showSliderMenu (juce::Slider& slider, AudioEngine* engine, const std::optional<AutomationTarget>& target)
{
    auto spec = sliderSpec (slider);
    spec.target = target;

    juce::Component::SafePointer<juce::Slider> weak (&slider);
    showValueMenu (slider, engine, spec, slider.getValue(), [weak] (double v) {
        if (auto* s = weak.getComponent())
            s->setValue (v, juce::sendNotificationSync);
    });
}
} // namespace kelv::ui
