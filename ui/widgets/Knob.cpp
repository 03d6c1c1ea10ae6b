#include "ui/widgets/Knob.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"
#include "ui/widgets/ValueTip.h"
#include "ui/workspace/ValueText.h"

namespace kelv::ctlui
{
Knob::Knob (AudioEngine* engineToUse, ui::ValueSpec valueSpec, std::function<double()> getter,
            std::function<void (double)> setter)
    : engine (engineToUse), spec (std::move (valueSpec)), getValue (std::move (getter)), setValue (std::move (setter))
{
    setRepaintsOnMouseActivity (true);
    ui::setControlHint (*this, spec.name, true, spec.target.has_value());
}

Knob::~Knob() = default;

void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        ui::showValueMenu (*this, engine, spec, getValue(), setValue);
        return;
    }

    if (ui::isResetClick (e))
    {
        setValue (spec.defaultValue);
        repaint();
        return;
    }

    drag.begin (e, getValue());
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! drag.active)
        return;

    setValue (drag.update (e, spec));
    ui::showValueTip (*this, getLocalBounds(), ui::formatValue (spec, getValue()));
    repaint();
}

void Knob::mouseUp (const juce::MouseEvent&)
{
    drag.active = false;
    ui::hideValueTip();
}

void Knob::mouseDoubleClick (const juce::MouseEvent&)
{
    setValue (spec.defaultValue);
    repaint();
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto r = ui::wheelValue (getValue(), e, wheel, spec);
    if (! r.has_value())
        return;

    setValue (*r);
    ui::flashValueTip (*this, getLocalBounds(), ui::formatValue (spec, getValue()));
    repaint();
}

Knob::Layout Knob::layoutFor (juce::Rectangle<float> bounds)
{
    const float x = bounds.getX(), y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    const float labelH = std::min (H, 14.0f);
    const float valueH = std::min (H - labelH, 13.0f);
    const float knobH = H - labelH - valueH;
    const float d = std::min (knobH, W) - 4.0f;
    const float r = d / 2.0f;

    Layout layout;
    layout.diameter = d;
    layout.knobSquare = { x + W / 2.0f - r, y + knobH / 2.0f - r, d, d };
    layout.valueBand = { x, y + knobH, W, valueH };
    layout.captionBand = { x, y + H - labelH, W, labelH };
    return layout;
}

void Knob::paint (juce::Graphics& g)
{
    const auto layout = layoutFor (getLocalBounds().toFloat());
    const float d = layout.diameter;
    const float r = d / 2.0f;
    const auto centre = layout.knobSquare.getPosition() + juce::Point<float> (r, r);
    const double value = getValue();

    if (d > 0.0f)
    {
        const float bodyD = std::max (d - 8.0f, 0.0f);
        g.setColour (theme::controlHover);
        g.fillEllipse (layout.knobSquare.getX() + 4.0f, layout.knobSquare.getY() + 4.0f, bodyD, bodyD);

        const float start = juce::degreesToRadians (-135.0f);
        const float arcR = r - 1.5f;
        const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

        juce::Path track;
        track.addCentredArc (centre.x, centre.y, arcR, arcR, 0.0f, start, juce::degreesToRadians (135.0f), true);
        g.setColour (theme::controlOn);
        g.strokePath (track, stroke);

        const double p = juce::jlimit (0.0, 1.0, (value - spec.min) / std::max (spec.max - spec.min, 1e-9));
        if (p > 0.0)
        {
            juce::Path arc;
            arc.addCentredArc (centre.x, centre.y, arcR, arcR, 0.0f, start,
                               juce::degreesToRadians (-135.0f + 270.0f * (float) p), true);
            const bool live = isMouseOverOrDragging();
            g.setColour (live ? theme::accent : theme::valueLight);
            g.strokePath (arc, stroke);
        }
    }

    g.setFont (juce::Font (11.0f));
    g.setColour (theme::text);
    g.drawText (ui::formatValue (spec, value), layout.valueBand, juce::Justification::centred, true);

    g.setColour (theme::textDim);
    g.drawText (label.isNotEmpty() ? label : spec.name, layout.captionBand, juce::Justification::centred, true);
}
} // namespace kelv::ctlui
