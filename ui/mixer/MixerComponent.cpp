#include "ui/mixer/MixerComponent.h"

#include "app/Translation.h"
#include "app/platform/Text.h"
#include "io/MixerTrackState.h"
#include "engine/AudioEngine.h"
#include "ui/theme/Theme.h"

namespace kelv
{
MixerStrips::MixerStrips (AudioEngine& e) : engine (e)
{
    setOpaque (true);
}

void MixerStrips::setLayout (int newLayout)
{
    if (newLayout == layout)
        return;
    layout = newLayout;
    syncWithSong();
    repaint();
    if (onLayoutChanged)
        onLayoutChanged();
}

void MixerStrips::syncWithSong()
{
    const int count = (int) engine.getSong().mixer.size();
    setSize (juce::jmax (1, count) * stripWidth + 4, juce::jmax (getHeight(), 200));
}

void MixerStrips::paint (juce::Graphics& g)
{
    g.fillAll (theme::boxFill);
    const auto& mixer = engine.getSong().mixer;
    const auto clip = g.getClipBounds();
    const int first = juce::jmax (0, clip.getX() / stripWidth);
    const int last = juce::jmin ((int) mixer.size() - 1, clip.getRight() / stripWidth);
    g.setFont (11.0f);
    for (int i = first; i <= last; ++i)
    {
        const auto strip = juce::Rectangle<float> ((float) (2 + i * stripWidth), 2.0f, (float) stripWidth - 4.0f,
                                                   (float) getHeight() - 4.0f);
        g.setColour (i == selectedInsert ? theme::controlHover : theme::controlFill);
        g.fillRoundedRectangle (strip, 3.0f);
        g.setColour (theme::controlOutline);
        g.drawRoundedRectangle (strip.reduced (0.5f), 3.0f, 1.0f);
        const auto fader = juce::Rectangle<float> (strip.getCentreX() - 2.0f, strip.getY() + 40.0f, 4.0f,
                                                   juce::jmax (0.0f, strip.getHeight() - 70.0f));
        g.setColour (theme::darkest);
        g.fillRoundedRectangle (fader, 2.0f);
        g.setColour (i == 0 ? theme::text : theme::textDim);
        const auto name = i == 0 ? tr ("Master") : juce::String (i);
        g.drawFittedText (name, strip.toNearestInt().removeFromBottom (22), juce::Justification::centred, 1);
    }
}

void MixerStrips::mouseDown (const juce::MouseEvent& e)
{
    const int insert = e.x / stripWidth;
    if (insert >= 0 && insert < (int) engine.getSong().mixer.size())
    {
        selectedInsert = insert;
        repaint();
    }
}

MixerLayoutBox::MixerLayoutBox (MixerStrips& strips) : juce::ComboBox ("mixerLayout")
{
    for (int i = 0; i < 8; ++i)
        addItem (trArgs ("Layout {0}", { juce::String (i + 1) }), i + 1);
    setSelectedId (strips.layout + 1, juce::dontSendNotification);
    onChange = [this, &strips] { strips.setLayout (getSelectedId() - 1); };
}

MixerComponent::MixerComponent (AudioEngine& e) : engine (e), strips (e)
{
    viewport.setViewedComponent (&strips, false);
    viewport.setScrollBarsShown (false, true);
    addAndMakeVisible (viewport);
    strips.syncWithSong();
}

void MixerComponent::selectInsert (int insert)
{
    const int count = (int) engine.getSong().mixer.size();
    strips.selectedInsert = juce::jlimit (0, juce::jmax (0, count - 1), insert);
    strips.repaint();
    viewport.setViewPosition (juce::jmax (0, strips.selectedInsert * MixerStrips::stripWidth - viewport.getWidth() / 2), 0);
    if (onSelectionChanged)
        onSelectionChanged (strips.selectedInsert);
}

bool MixerComponent::addEffectToSelected (const EffectSlot&) { return false; }
bool MixerComponent::loadTrackState (const juce::File& file)
{
    juce::String error;
    const auto loaded = readMixerTrackState (platform::readTextFile (file), error);
    const int insert = currentInsert();
    if (! loaded || insert < 0 || insert >= (int) engine.getSong().mixer.size())
        return false;
    engine.edit ([insert, state = *loaded] (Song& song) { applyMixerTrackState (song.mixer[(size_t) insert], state, true); }, true);
    strips.repaint();
    return true;
}

namespace mixerpresets
{
bool isMixerStateFile (const juce::File& file)
{
    return file.hasFileExtension ("kelvtrack");
}
} // namespace mixerpresets
bool MixerComponent::runAction (const std::string&) { return false; }

void MixerComponent::resized()
{
    viewport.setBounds (getLocalBounds());
    strips.setSize (strips.getWidth(), juce::jmax (40, getHeight() - viewport.getScrollBarThickness()));
}
} // namespace kelv
