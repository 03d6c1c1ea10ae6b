#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv::ui
{
/** A coloured, non-selectable header at the top of a context menu; a double click runs its
    action (after the menus close) when it has one. */
class ItemHeader final : public juce::PopupMenu::CustomComponent
{
public:
    ItemHeader (juce::String caption, juce::String text, juce::uint32 colour, std::function<void()> action);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** The fill colour: the neutral panel colour, or the header colour dimmed. */
    juce::Colour baseColour() const;
    /** Dark text on bright bases, else the main text colour. */
    juce::Colour textColour() const;

    const juce::String caption;
    const juce::String text;
    const juce::uint32 colour;
    const std::function<void()> action;
};

/** Appends a header item to a menu. */
void addMenuHeader (juce::PopupMenu& menu, const juce::String& caption, const juce::String& text, juce::uint32 colour,
                    std::function<void()> action);
} // namespace kelv::ui
