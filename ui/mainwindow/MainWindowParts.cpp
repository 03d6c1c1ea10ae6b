#include "ui/mainwindow/MainWindowParts.h"

#include "ui/channeldeck/ChannelDeckComponent.h"
#include "ui/playlist/PlaylistComponent.h"
#include "ui/theme/Theme.h"

namespace kelv
{
ChannelDeckViewport::ChannelDeckViewport (ChannelDeckComponent& d) : deck (d)
{
    setViewedComponent (&deck, false);
    setScrollBarsShown (true, true, true, true);
}

void ChannelDeckViewport::filesDropped (const juce::StringArray& files, int, int)
{
    if (onFilesDropped)
        onFilesDropped (files);
}

void ChannelDeckViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    // The deck sizes itself from its rows and the visible width.
    deck.refreshFilter();
}

PlaylistArea::PlaylistArea (PatternPicker& p, PlaylistComponent& l) : picker (p), playlist (l)
{
    addAndMakeVisible (picker);
    addAndMakeVisible (playlist);
}

void PlaylistArea::resized()
{
    auto area = getLocalBounds();
    picker.setBounds (area.removeFromLeft (juce::jmin (pickerWidth, area.getWidth() / 3)));
    playlist.setBounds (area);
}
} // namespace kelv

namespace kelv::mainwindow
{
void FilterBox::setText (const juce::String& newText)
{
    if (newText == text)
        return;
    text = newText;
    repaint();
}

void FilterBox::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (hovered ? theme::controlFill : theme::background);
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (hovered ? theme::outline : theme::controlOutline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (theme::text);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawFittedText (text, getLocalBounds().reduced (6, 0), juce::Justification::centred, 1);
}
} // namespace kelv::mainwindow
