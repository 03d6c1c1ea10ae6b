#include "ui/extrafx/ExtraControls.h"

#include "app/Translation.h"
#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "model/EffectSlot.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/Hints.h"

#include <algorithm>

namespace kelv::drextra
{
ui::ValueSpec extraValueSpec (EffectKind kind, int index)
{
    const auto& descriptor = describeNativeEffect (kind);
    ui::ValueSpec spec;
    if (index >= 0 && index < (int) descriptor.params.size())
    {
        const auto& param = descriptor.params[(size_t) index];
        spec.name = tr (param.name != nullptr ? param.name : "");
        spec.defaultValue = param.defaultValue;
    }
    spec.toText = [kind, index] (double v) {
        return tr (formatNativeParam (kind, (std::uint32_t) index, (float) v, 120.0).c_str());
    };
    spec.fromText = ui::inverseOf (spec.toText, 0.0, 1.0);
    return spec;
}

std::unique_ptr<ctlui::Knob> makeExtraKnob (const VisualTarget& target, EffectKind kind, int index)
{
    const bool onInsert = target.insert >= 0;
    auto spec = extraValueSpec (kind, index);
    if (onInsert)
        spec.target = AutomationTarget { AutomationTarget::effectParam, target.insert, target.slot, index };
    const double fallback = spec.defaultValue;
    return std::make_unique<ctlui::Knob> (
        onInsert ? target.engine : nullptr, spec,
        [target, index, fallback] {
            const auto* slot = target.currentSlot();
            return slot != nullptr ? (double) slot->params[(size_t) index] : fallback;
        },
        [target, index] (double v) {
            const float clamped = (float) std::clamp (v, 0.0, 1.0);
            target.edit ([index, clamped] (EffectSlot& s) { s.params[(size_t) index] = clamped; }, true);
        });
}

Switch::Switch (const VisualTarget& t, int i, const juce::String& off, const juce::String& on, const juce::String& text)
    : target (t), index (i), offText (off), onText (on), caption (text)
{
    setRepaintsOnMouseActivity (true);
    ui::setControlHint (*this, caption + ": " + offText + " / " + onText, false, false);
}

bool Switch::isOn() const
{
    const auto* slot = target.currentSlot();
    return slot != nullptr && slot->params[(size_t) index] >= 0.5f;
}

void Switch::mouseUp (const juce::MouseEvent& e)
{
    if (! getLocalBounds().contains (e.getPosition()))
        return;
    const float value = e.position.x >= (float) getWidth() * 0.5f ? 1.0f : 0.0f;
    target.edit ([i = index, value] (EffectSlot& s) { s.params[(size_t) i] = value; }, true);
    if (auto* parent = getParentComponent())
        parent->repaint();
    repaint();
}

void Switch::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    const float labelH = std::min (b.getHeight(), 13.0f);
    const float segH = std::max (b.getHeight() - labelH - 8.0f, 0.0f);
    const float innerW = std::max (b.getWidth() - 4.0f, 0.0f);
    const float half = innerW / 2.0f;
    const bool on = isOn();
    const bool hover = isMouseOver();
    const juce::Rectangle<float> segments[] = { { b.getX() + 2.0f, b.getY() + 4.0f, std::max (half, 0.0f), segH },
                                                 { b.getX() + 2.0f + half, b.getY() + 4.0f, std::max (innerW - half, 0.0f), segH } };
    const juce::String* texts[] = { &offText, &onText };
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    for (int k = 0; k < 2; ++k)
    {
        const bool lit = (k == 0) != on;
        const auto fill = lit ? theme::accent : (hover ? theme::controlHover : theme::controlFill);
        theme::fillRounded (g, segments[k], 4.0f, fill);
        g.setColour (theme::outline);
        g.drawRoundedRectangle (segments[k].reduced (0.5f), 4.0f, 1.0f);
        g.setColour (lit ? theme::text : theme::textDim);
        g.drawFittedText (*texts[k], segments[k].getSmallestIntegerContainer(), juce::Justification::centred, 1);
    }
    g.setFont (juce::Font (11.0f));
    g.setColour (theme::labelText);
    g.drawText (caption, juce::Rectangle<float> (b.getX(), b.getBottom() - labelH, b.getWidth(), labelH), juce::Justification::centred, true);
}
} // namespace kelv::drextra
