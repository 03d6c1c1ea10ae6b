#include "ui/widgets/SliderContract.h"

#include "ui/widgets/ValueInteraction.h"
#include "ui/widgets/ValueTip.h"

namespace kelv::ui
{
namespace
{
    std::unique_ptr<SliderContract>& contractHolder()
    {
        static std::unique_ptr<SliderContract> holder;
        return holder;
    }

    bool hasTextBox (const juce::Slider& slider)
    {
        return slider.getTextBoxPosition() != juce::Slider::NoTextBox;
    }

    juce::String valueText (juce::Slider& slider)
    {
        return slider.getTextFromValue (slider.getValue());
    }
} // namespace

juce::Slider* sliderOfEvent (const juce::MouseEvent& e)
{
    for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
        if (auto* slider = dynamic_cast<juce::Slider*> (c))
            return slider;
    return nullptr;
}

bool contractApplies (const juce::Slider* slider)
{
    if (slider == nullptr || slider->getProperties().contains ("kelvOwnContract"))
        return false;

    switch (slider->getSliderStyle())
    {
        case juce::Slider::IncDecButtons:
        case juce::Slider::TwoValueHorizontal:
        case juce::Slider::TwoValueVertical:
        case juce::Slider::ThreeValueHorizontal:
        case juce::Slider::ThreeValueVertical:
            return false;
        default:
            return true;
    }
}

void adoptSlider (juce::Slider& slider)
{
    auto& props = slider.getProperties();
    if (props.contains ("kelvContract"))
        return;

    props.set ("kelvContract", true);
    props.set ("kelvDragPixels", slider.getMouseDragSensitivity());
    slider.setVelocityModeParameters (1.0, 1, 0.0, false);
    slider.setScrollWheelEnabled (false);
    slider.setPopupMenuEnabled (false);
}

void applyFineDrag (juce::Slider& slider, bool fine)
{
    const int px = (int) slider.getProperties().getWithDefault ("kelvDragPixels", 250);
    const int wanted = fine ? (int) (px * 10.0) : px;
    if (slider.getMouseDragSensitivity() != wanted)
        slider.setMouseDragSensitivity (wanted);
}

void setOwnMenu (juce::Slider& slider)
{
    slider.getProperties().set ("kelvOwnMenu", true);
}

void SliderContract::mouseMove (const juce::MouseEvent& e)
{
    auto* slider = sliderOfEvent (e);
    if (contractApplies (slider))
        adoptSlider (*slider);
}

void SliderContract::mouseDown (const juce::MouseEvent& e)
{
    auto* slider = sliderOfEvent (e);
    if (! contractApplies (slider) || ! slider->isEnabled())
        return;

    adoptSlider (*slider);
    applyFineDrag (*slider, e.mods.isCtrlDown());

    juce::Component::SafePointer<juce::Slider> weak (slider);

    if (e.mods.isRightButtonDown())
    {
        if (slider->getProperties().contains ("kelvOwnMenu"))
            return;

        showValueMenu (*slider, nullptr, sliderSpec (*slider), slider->getValue(), [weak] (double v) {
            if (auto* s = weak.getComponent())
                s->setValue (v, juce::sendNotificationSync);
        });
    }
    else if (e.mods.isMiddleButtonDown())
    {
        const double defaultValue = sliderSpec (*slider).defaultValue;
        if (auto* s = weak.getComponent())
            s->setValue (defaultValue, juce::sendNotificationSync);
    }
}

void SliderContract::mouseDrag (const juce::MouseEvent& e)
{
    auto* slider = sliderOfEvent (e);
    if (! contractApplies (slider))
        return;

    applyFineDrag (*slider, e.mods.isCtrlDown());

    if (! hasTextBox (*slider) && ! e.mods.isRightButtonDown())
        showValueTip (*slider, slider->getLocalBounds(), valueText (*slider));
}

void SliderContract::mouseUp (const juce::MouseEvent& e)
{
    auto* slider = sliderOfEvent (e);
    if (! contractApplies (slider))
        return;

    applyFineDrag (*slider, false);
    if (! hasTextBox (*slider))
        hideValueTip();
}

void SliderContract::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* slider = sliderOfEvent (e);
    if (! contractApplies (slider) || ! slider->isEnabled() || ! slider->getProperties().contains ("kelvContract"))
        return;

    const auto r = wheelValue (slider->getValue(), e, wheel, sliderSpec (*slider));
    if (! r.has_value())
        return;

    juce::Component::SafePointer<juce::Slider> weak (slider);
    slider->setValue (*r, juce::sendNotificationSync);

    if (auto* s = weak.getComponent(); s != nullptr && ! hasTextBox (*s))
        flashValueTip (*s, s->getLocalBounds(), valueText (*s));
}

void installSliderContract()
{
    auto& holder = contractHolder();
    if (holder != nullptr)
        return;

    holder = std::make_unique<SliderContract>();
    juce::Desktop::getInstance().addGlobalMouseListener (holder.get());
}

void removeSliderContract()
{
    auto& holder = contractHolder();
    if (holder == nullptr)
        return;

    juce::Desktop::getInstance().removeGlobalMouseListener (holder.get());
    holder.reset();
}

SliderContract* installedSliderContract()
{
    return contractHolder().get();
}
} // namespace kelv::ui
