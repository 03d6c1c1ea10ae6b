#include "ui/channeldeck/ChannelDeckComponent.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"

namespace kelv
{
ChannelDeckComponent::ChannelDeckComponent (AudioEngine& e) : engine (e)
{
    setOpaque (true);
    syncWithSong();
}

juce::String ChannelDeckComponent::filterName() const
{
    return filterGroup == 0 ? tr ("All") : trArgs ("Group {0}", { juce::String (filterGroup) });
}

void ChannelDeckComponent::viewStateChanged()
{
    repaint();
    if (onViewStateChanged)
        onViewStateChanged();
}

void ChannelDeckComponent::setGraphEditor (bool on) { graphEditor = on; viewStateChanged(); }
void ChannelDeckComponent::setPianoRollView (bool on) { pianoRollView = on; viewStateChanged(); }
void ChannelDeckComponent::setLooping (bool on) { looping = on; viewStateChanged(); }

void ChannelDeckComponent::toggleChannelEditor (int channel, bool)
{
    engine.selectChannel (channel);
    repaint();
}

int ChannelDeckComponent::rowCount() const
{
    return (int) engine.getSong().channels.size();
}

void ChannelDeckComponent::syncWithSong()
{
    const int width = juce::jmax (getWidth(), nameWidth + 16 * 24 + 20);
    const int visibleHeight = getParentComponent() != nullptr ? getParentComponent()->getHeight() : 0;
    setSize (width, juce::jmax (juce::jmax (rowCount() * rowHeight + 8, 40), visibleHeight));
    repaint();
}

void ChannelDeckComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    const auto& song = engine.getSong();
    const auto clip = g.getClipBounds();
    const int first = juce::jmax (0, (clip.getY() - 4) / rowHeight);
    const int last = juce::jmin ((int) song.channels.size() - 1, (clip.getBottom() - 4) / rowHeight);
    const auto& selected = engine.getSelectedChannels();
    const int stepWidth = 24;

    g.setFont (13.0f);
    for (int row = first; row <= last; ++row)
    {
        const auto& channel = song.channels[(size_t) row];
        const int y = 4 + row * rowHeight;
        const bool isSelected = std::find (selected.begin(), selected.end(), row) != selected.end();
        g.setColour (isSelected ? theme::controlHover : theme::controlFill);
        g.fillRoundedRectangle (juce::Rectangle<float> (4.0f, (float) y, (float) nameWidth - 8.0f, (float) rowHeight - 4.0f), 3.0f);
        if (channel.colour != 0)
        {
            g.setColour (juce::Colour (channel.colour | 0xff000000u));
            g.fillRect (4, y, 3, rowHeight - 4);
        }
        g.setColour (theme::text);
        g.drawFittedText (platform::toText (channel.name), 12, y, nameWidth - 20, rowHeight - 4,
                          juce::Justification::centredLeft, 1);
        for (int s = 0; s < 16; ++s)
        {
            const auto cell = juce::Rectangle<float> ((float) (nameWidth + s * stepWidth) + 1.0f, (float) y + 2.0f,
                                                      (float) stepWidth - 3.0f, (float) rowHeight - 8.0f);
            g.setColour ((s / 4) % 2 == 0 ? theme::controlOn : theme::controlDown);
            g.fillRoundedRectangle (cell, 2.0f);
        }
    }
}

void ChannelDeckComponent::mouseDown (const juce::MouseEvent& e)
{
    const int row = (e.y - 4) / rowHeight;
    if (row >= 0 && row < (int) engine.getSong().channels.size())
    {
        engine.selectChannel (row);
        repaint();
    }
}
} // namespace kelv
