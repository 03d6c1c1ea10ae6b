#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/AudioEngine.h"
#include "ui/notetools/ChordNames.h"

#include <cmath>

namespace kelv
{
juce::String PianoRollComponent::chordNameFor (const std::vector<int>& keys) const
{
    const bool flats = pianorolloptions::noteFlats();
    const auto chord = notetools::detectChord (keys, flats);
    if (! chord.found || chord.text.empty())
        return {};
    const auto& text = chord.text;
    const size_t rootLength = text.size() > 1 && (text[1] == '#' || text[1] == 'b') ? 2 : 1;
    const auto slash = text.find ('/');
    const auto quality = text.substr (rootLength, slash == std::string::npos ? std::string::npos : slash - rootLength);
    const int style = pianorolloptions::noteNames();
    auto name = juce::String (noteName (chord.root, style, flats)) + juce::String (quality);
    if (slash != std::string::npos)
        name << "/" << juce::String (noteName (chord.bass, style, flats));
    return name;
}

void PianoRollComponent::updateChordLabel()
{
    auto keys = engine.heldKeys();
    if (keys.size() < 2)
    {
        keys.clear();
        const auto& notes = pattern().notes;
        for (const int i : selectedNotes)
            if (i >= 0 && i < (int) notes.size())
                keys.push_back (notes[(size_t) i].key);
    }
    const auto text = chordNameFor (keys);
    if (chordLabel.getText() != text)
        chordLabel.setText (text, juce::dontSendNotification);
    updateChordOverlay();
}

void PianoRollComponent::updateChordOverlay()
{
    if (! pianorolloptions::showChordName())
    {
        overlayLabel.setVisible (false);
        lastOverlaySelection = selectedNotes;
        return;
    }
    const auto now = juce::Time::getMillisecondCounter();
    if (selectedNotes != lastOverlaySelection)
    {
        lastOverlaySelection = selectedNotes;
        std::vector<int> keys;
        const auto& notes = pattern().notes;
        for (const int i : selectedNotes)
            if (i >= 0 && i < (int) notes.size() && ! notes[(size_t) i].muted)
                keys.push_back (notes[(size_t) i].key);
        std::sort (keys.begin(), keys.end());
        keys.erase (std::unique (keys.begin(), keys.end()), keys.end());
        const auto text = keys.size() >= 2 && keys.size() <= 10 ? chordNameFor (keys) : juce::String();
        if (text.isEmpty())
        {
            overlayLabel.setVisible (false);
            return;
        }
        overlayLabel.setText (text, juce::dontSendNotification);
        const auto font = overlayLabel.getFont();
        overlayLabel.setBounds (88, 86, (int) std::ceil (font.getStringWidthFloat (text) + 20.0f), (int) std::ceil (font.getHeight() + 10.0f));
        overlayLabel.setVisible (true);
        overlayLabel.toFront (false);
        overlayHideTime = now + 2000;
    }
    else if (overlayLabel.isVisible() && overlayHideTime < now)
        overlayLabel.setVisible (false);
}
} // namespace kelv
