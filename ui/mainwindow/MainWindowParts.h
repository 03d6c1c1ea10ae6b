#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class ChannelDeckComponent;
class PatternPicker;
class PlaylistComponent;

/** The viewport of the channel deck panel; it also accepts dropped files. */
class ChannelDeckViewport : public juce::Viewport, public juce::FileDragAndDropTarget
{
public:
    explicit ChannelDeckViewport (ChannelDeckComponent& deck);

    std::function<void (const juce::StringArray&)> onFilesDropped;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override;
    void visibleAreaChanged (const juce::Rectangle<int>&) override;

private:
    ChannelDeckComponent& deck;
};

/** The playlist panel's content: the pattern picker beside the playlist. */
class PlaylistArea : public juce::Component
{
public:
    PlaylistArea (PatternPicker& picker, PlaylistComponent& playlist);

    static constexpr int pickerWidth = 150;

    void resized() override;

private:
    PatternPicker& picker;
    PlaylistComponent& playlist;
};
} // namespace kelv

namespace kelv::mainwindow
{
/** The tools in the channel deck's title bar; the owner lays out its children. */
class RackTitleTools : public juce::Component
{
public:
    std::function<void()> onLayout;
    void resized() override
    {
        if (onLayout)
            onLayout();
    }
};

/** The channel deck's filter-group box: shows the group's name, click for the group menu. */
class FilterBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    FilterBox() { setName ("filterBox"); }

    std::function<void()> onClick;
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { hovered = true; repaint(); }
    void mouseExit (const juce::MouseEvent&) override { hovered = false; repaint(); }
    void mouseUp (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }

private:
    juce::String text;
    bool hovered = false;
};
} // namespace kelv::mainwindow
