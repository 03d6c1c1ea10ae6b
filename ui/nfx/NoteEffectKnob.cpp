#include "ui/nfx/NoteEffectKnob.h"

#include "ui/theme/Palette.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/workspace/ValueText.h"

#include <cmath>

namespace kelv::nfx::editor
{
ui::ValueSpec intSpec (const juce::String& name, int min, int max, int defaultValue, std::function<juce::String (double)> toText)
{
    ui::ValueSpec spec;
    spec.name = name;
    spec.min = min;
    spec.max = max;
    spec.defaultValue = defaultValue;
    spec.interval = 1.0;
    spec.dragPixels = std::clamp ((max - min) * 6.0, 120.0, 300.0);
    spec.wheelStep = 0.0;
    if (toText)
    {
        spec.fromText = ui::inverseOf (toText, min, max);
        spec.toText = std::move (toText);
    }
    else
    {
        spec.toText = [] (double v) { return juce::String ((long long) std::round (v)); }; // halves away from zero
    }
    return spec;
}

Knob::Knob (ui::ValueSpec s, std::function<double()> get, std::function<void (double)> set)
    : spec (std::move (s)), getValue (std::move (get)), setValue (std::move (set))
{
    setRepaintsOnMouseActivity (true);
    ui::setControlHint (*this, spec.name, true, false);
}

void Knob::apply (double v)
{
    v = std::clamp (v, spec.min, spec.max);
    if (spec.interval > 0.0)
        v = std::round ((v - spec.min) / spec.interval) * spec.interval + spec.min;
    setValue (v);
    repaint();
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
    {
        juce::Component::SafePointer<Knob> self (this);
        ui::showValueMenu (*this, nullptr, spec, getValue(), [self] (double v)
        {
            if (self != nullptr)
                self->apply (v);
        });
        return;
    }
    if (ui::isResetClick (e))
    {
        apply (spec.defaultValue);
        return;
    }
    drag.begin (e, getValue());
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (drag.active)
        apply (drag.update (e, spec));
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    drag.active = false;
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    apply (spec.defaultValue);
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (const auto v = ui::wheelValue (getValue(), e, wheel, spec))
        apply (*v);
}

void Knob::paint (juce::Graphics& g)
{
    const auto palette = theme::paletteSnapshot();
    const double v = getValue();
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool lit = isMouseOverOrDragging();
    if (boxStyle)
    {
        const float labelHeight = std::min (h, 15.0f);
        g.setFont (juce::Font (11.0f));
        g.setColour (palette[10]);
        g.drawText (label, juce::Rectangle<float> (0, 0, w, labelHeight), juce::Justification::centredLeft, true);
        const juce::Rectangle<float> box (0, labelHeight, w, h - labelHeight);
        g.setColour (lit ? palette[5] : palette[4]);
        g.fillRoundedRectangle (box, 3.0f);
        g.setFont (juce::Font (12.0f));
        g.setColour (palette[9]);
        g.drawText (ui::formatValue (spec, v), box, juce::Justification::centred, true);
        return;
    }

    const float labelHeight = std::min (h, 14.0f), textHeight = std::min (h - labelHeight, 13.0f);
    const float area = h - labelHeight - textHeight;
    const float d = std::min (area, w) - 4.0f, r = d / 2.0f;
    const float cx = w / 2.0f, cy = area / 2.0f;
    g.setColour (palette[4]);
    g.fillEllipse (cx - r + 4.0f, cy - r + 4.0f, std::max (d - 8.0f, 0.0f), std::max (d - 8.0f, 0.0f));

    const float arcRadius = r - 1.5f;
    const auto angleOf = [] (double p) { return (float) ((p * 270.0 - 135.0) * juce::MathConstants<double>::pi / 180.0); };
    if (arcRadius > 0.0f)
    {
        juce::Path track;
        track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, angleOf (0.0), angleOf (1.0), true);
        g.setColour (palette[19]);
        g.strokePath (track, juce::PathStrokeType (3.0f));
    }
    const double p = std::clamp ((v - spec.min) / std::max (spec.max - spec.min, 1e-9), 0.0, 1.0);
    const double s = spec.min < 0.0 && spec.max > 0.0 ? 0.5 : 0.0;
    const auto valueColour = lit ? palette[12] : palette[18];
    g.setColour (valueColour);
    if (arcRadius > 0.0f && std::abs (p - s) > 1e-9)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, angleOf (std::min (p, s)), angleOf (std::max (p, s)), true);
        g.strokePath (arc, juce::PathStrokeType (3.0f));
    }
    const float a = angleOf (p);
    g.drawLine (cx, cy, cx + std::sin (a) * (arcRadius - 5.0f), cy - std::cos (a) * (arcRadius - 5.0f), 2.0f);

    g.setFont (juce::Font (11.0f));
    g.setColour (palette[9]);
    g.drawText (ui::formatValue (spec, v), juce::Rectangle<float> (0, h - labelHeight - textHeight, w, textHeight), juce::Justification::centred, true);
    g.setColour (palette[10]);
    g.drawText (label, juce::Rectangle<float> (0, h - labelHeight, w, labelHeight), juce::Justification::centred, true);
}
} // namespace kelv::nfx::editor
