#include "ui/playlist/PlaylistComponent.h"

#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"

namespace kelv
{
juce::Colour patternColour (const Song& song, int index)
{
    if (index >= 0 && index < (int) song.patterns.size() && song.patterns[(size_t) index].colour != 0)
        return juce::Colour (song.patterns[(size_t) index].colour | 0xff000000u);
    double hue = (double) index * 0.618034 + 0.08;
    hue -= std::floor (hue);
    return juce::Colour::fromHSV ((float) hue, 0.45f, 0.75f, 1.0f);
}

PlaylistComponent::PlaylistComponent (AudioEngine& e) : engine (e)
{
    setOpaque (true);
}

void PlaylistComponent::addAudioFileAtPlayhead (const juce::File&) {}
bool PlaylistComponent::handleKey (const juce::KeyPress&) { return false; }
bool PlaylistComponent::runToolAction (const std::string&) { return false; }
bool PlaylistComponent::runAction (const std::string&) { return false; }

void PlaylistComponent::refreshToolKeys (std::function<juce::String (const char*)> keyText)
{
    toolKeyText = std::move (keyText);
}

void PlaylistComponent::paint (juce::Graphics& g)
{
    g.fillAll (theme::rowWhite);
    const auto& song = engine.getSong();
    const auto bar = (double) song.barTicks();

    g.setColour (theme::controlFill);
    g.fillRect (0, 0, getWidth(), rulerHeight);
    g.setFont (11.0f);
    int barNumber = 1;
    for (double t = 0.0; headerWidth + t * pixelsPerTick < getWidth(); t += bar, ++barNumber)
    {
        const float x = (float) (headerWidth + t * pixelsPerTick);
        g.setColour (theme::gridBar);
        g.fillRect (x, (float) rulerHeight, 1.0f, (float) getHeight());
        g.setColour (theme::textDim);
        g.drawText (juce::String (barNumber), (int) x + 3, 0, 30, rulerHeight, juce::Justification::centredLeft);
    }

    const int tracks = (getHeight() - rulerHeight) / trackHeight + 1;
    for (int t = 0; t < tracks; ++t)
    {
        const int y = rulerHeight + t * trackHeight;
        g.setColour (theme::controlFill);
        g.fillRect (0, y, headerWidth - 2, trackHeight - 1);
        g.setColour (theme::gridBeat);
        g.fillRect (headerWidth, y + trackHeight - 1, getWidth() - headerWidth, 1);
        g.setColour (theme::textDim);
        g.drawText ("Track " + juce::String (t + 1), 6, y, headerWidth - 10, trackHeight, juce::Justification::centredLeft);
    }

    const double visibleTicks = (getWidth() - headerWidth) / pixelsPerTick;
    for (const auto& clip : song.playlist)
    {
        if (clip.track >= tracks || (double) clip.start > visibleTicks)
            continue;
        const auto r = juce::Rectangle<float> ((float) (headerWidth + clip.start * pixelsPerTick),
                                               (float) (rulerHeight + clip.track * trackHeight) + 1.0f,
                                               juce::jmax (4.0f, (float) (clip.length * pixelsPerTick) - 1.0f),
                                               (float) trackHeight - 3.0f);
        const auto colour = clip.kind == 0 ? patternColour (song, clip.pattern) : theme::blue;
        g.setColour (colour.withAlpha (0.85f));
        g.fillRoundedRectangle (r, 3.0f);
        if (clip.kind == 0 && clip.pattern >= 0 && clip.pattern < (int) song.patterns.size())
        {
            g.setColour (theme::darkest);
            g.drawFittedText (juce::String::fromUTF8 (song.patterns[(size_t) clip.pattern].name.c_str()),
                              r.toNearestInt().reduced (4, 0), juce::Justification::topLeft, 1);
        }
    }
}

PatternPicker::PatternPicker (AudioEngine& e, PlaylistComponent& p) : engine (e), playlist (p)
{
    setOpaque (true);
}

std::vector<int> PatternPicker::selectedPatterns() const
{
    std::vector<int> out;
    for (int i : selection)
        if (i >= 0 && i < (int) engine.getSong().patterns.size())
            out.push_back (i);
    return out;
}

void PatternPicker::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    const auto& song = engine.getSong();
    const auto clip = g.getClipBounds();
    const int first = juce::jmax (0, clip.getY() / rowHeight);
    const int last = juce::jmin ((int) song.patterns.size() - 1, clip.getBottom() / rowHeight);
    g.setFont (12.0f);
    for (int i = first; i <= last; ++i)
    {
        const int y = i * rowHeight;
        if (i == song.currentPattern)
        {
            g.setColour (theme::controlHover);
            g.fillRect (0, y, getWidth(), rowHeight);
        }
        g.setColour (patternColour (song, i));
        g.fillRoundedRectangle (4.0f, (float) y + 5.0f, 10.0f, 10.0f, 2.0f);
        g.setColour (i == song.currentPattern ? theme::text : theme::textDim);
        g.drawFittedText (juce::String::fromUTF8 (song.patterns[(size_t) i].name.c_str()), 20, y, getWidth() - 24,
                          rowHeight, juce::Justification::centredLeft, 1);
    }
    g.setColour (theme::controlOutline);
    g.fillRect (getWidth() - 1, 0, 1, getHeight());
}

void PatternPicker::mouseDown (const juce::MouseEvent& e)
{
    const int index = e.y / rowHeight;
    if (index < 0 || index >= (int) engine.getSong().patterns.size())
        return;
    selection = { index };
    if (e.mods.isPopupMenu())
    {
        if (onPatternMenu)
            onPatternMenu();
        return;
    }
    engine.edit ([index] (Song& song) { song.currentPattern = index; }, false);
    repaint();
    if (onShowChannelDeck)
        onShowChannelDeck();
}
} // namespace kelv
