#include "ui/widgets/MenuHeader.h"

#include "ui/theme/Theme.h"

namespace kelv::ui
{
ItemHeader::ItemHeader (juce::String captionText, juce::String mainText, juce::uint32 argb, std::function<void()> run)
    : juce::PopupMenu::CustomComponent (false),
      caption (std::move (captionText)),
      text (std::move (mainText)),
      colour (argb),
      action (std::move (run))
{
    if (action)
        setMouseCursor (juce::MouseCursor::IBeamCursor);
}

void ItemHeader::getIdealSize (int& idealWidth, int& idealHeight)
{
    const int textWidth = (int) std::ceil (juce::Font (13.0f, juce::Font::bold).getStringWidthFloat (text));
    const int captionWidth = (int) std::ceil (juce::Font (11.0f, juce::Font::bold).getStringWidthFloat (caption));
    idealWidth = std::max (std::max (textWidth, captionWidth), 128) + 32;
    idealHeight = caption.isNotEmpty() ? 40 : 28;
}

juce::Colour ItemHeader::baseColour() const
{
    const juce::Colour c (colour);
    if (c.getAlpha() == 0)
        return theme::controlDown;
    return c.withMultipliedSaturation (0.8f).withBrightness (std::min (0.72f, c.getBrightness()));
}

juce::Colour ItemHeader::textColour() const
{
    return baseColour().getPerceivedBrightness() > 0.6f ? theme::darkest : theme::text;
}

void ItemHeader::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    const auto base = baseColour();
    const juce::Rectangle<float> body ((float) b.getX() + 4.0f, (float) b.getY() + 3.0f,
                                       (float) std::max (0, b.getWidth() - 8), (float) std::max (0, b.getHeight() - 6));

    g.setColour (base.withAlpha (0.9f));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (base.brighter (0.25f));
    g.fillRoundedRectangle (body.withWidth (std::min (body.getWidth(), 4.0f)), 2.0f);

    const auto ink = textColour();
    juce::Rectangle<int> box (b.getX() + 14, b.getY() + 4, std::max (0, b.getWidth() - 28), std::max (0, b.getHeight() - 8));

    if (caption.isNotEmpty())
    {
        const auto band = box.removeFromTop (std::min (box.getHeight(), 13));
        g.setColour (ink.withAlpha (0.7f));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText (caption.toUpperCase(), band, juce::Justification::bottomLeft, true);
    }

    g.setColour (ink);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawText (text, box, juce::Justification::centredLeft, true);
}

void ItemHeader::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! action)
        return;

    auto run = action;
    juce::PopupMenu::dismissAllActiveMenus();
    juce::MessageManager::callAsync (std::move (run));
}

void addMenuHeader (juce::PopupMenu& menu, const juce::String& caption, const juce::String& text, juce::uint32 colour,
                    std::function<void()> action)
{
    juce::PopupMenu::Item item (text);
    item.isEnabled = false;
    item.customComponent = new ItemHeader (caption, text, colour, std::move (action));
    menu.addItem (std::move (item));
}
} // namespace kelv::ui
