#include "ui/pianoroll/PianoRollComponent.h"

#include "engine/AudioEngine.h"
#include "ui/theme/EditorGlobals.h"
#include "ui/theme/Theme.h"

namespace kelv
{
PianoRollComponent::PianoRollComponent (AudioEngine& e) : engine (e)
{
    setOpaque (true);
}

bool PianoRollComponent::runToolAction (const std::string&) { return false; }
bool PianoRollComponent::runAction (const std::string&) { return false; }

void PianoRollComponent::refreshToolKeys (std::function<juce::String (const char*)> keyText)
{
    toolKeyText = std::move (keyText);
}

std::int64_t PianoRollComponent::snapTicks() const
{
    const auto step = snapStepTicks (EditorGlobals::instance().snap, engine.getSong().beatsPerBar);
    return step > 0 ? step : 240;
}

void PianoRollComponent::centreOnNotes()
{
    const auto& song = engine.getSong();
    if (song.currentPattern < 0 || song.currentPattern >= (int) song.patterns.size())
        return;
    const auto& notes = song.patterns[(size_t) song.currentPattern].notes;
    if (notes.empty())
        return;
    int low = 127, high = 0;
    for (const auto& n : notes)
        low = juce::jmin (low, n.key), high = juce::jmax (high, n.key);
    const int visibleKeys = juce::jmax (1, getHeight() / keyHeight);
    lowestKey = juce::jlimit (0, juce::jmax (0, 128 - visibleKeys), (low + high) / 2 - visibleKeys / 2);
    repaint();
}

void PianoRollComponent::paint (juce::Graphics& g)
{
    constexpr int keyboardWidth = 48;
    g.fillAll (theme::rowWhite);
    const int visibleKeys = getHeight() / keyHeight + 1;
    for (int i = 0; i < visibleKeys; ++i)
    {
        const int key = lowestKey + i;
        const int y = getHeight() - (i + 1) * keyHeight;
        const bool black = juce::MidiMessage::isMidiNoteBlack (key);
        g.setColour (black ? theme::rowBlack : theme::rowWhite);
        g.fillRect (keyboardWidth, y, getWidth() - keyboardWidth, keyHeight);
        g.setColour (black ? theme::keyBlack : theme::keyWhite);
        g.fillRect (0, y, black ? keyboardWidth * 2 / 3 : keyboardWidth, keyHeight - 1);
    }
    const auto bar = engine.getSong().barTicks();
    for (double t = 0.0; keyboardWidth + t * pixelsPerTick < getWidth(); t += 960.0)
    {
        g.setColour (std::fmod (t, (double) bar) == 0.0 ? theme::gridBar : theme::gridBeat);
        g.fillRect ((float) (keyboardWidth + t * pixelsPerTick), 0.0f, 1.0f, (float) getHeight());
    }

    const auto& song = engine.getSong();
    if (song.currentPattern < 0 || song.currentPattern >= (int) song.patterns.size())
        return;
    const auto& notes = song.patterns[(size_t) song.currentPattern].notes;
    const double visibleTicks = (getWidth() - keyboardWidth) / pixelsPerTick;
    for (const auto& n : notes)
    {
        if ((double) n.position > visibleTicks)
            break; // notes are kept sorted by position
        const int row = n.key - lowestKey;
        if (row < 0 || row >= visibleKeys)
            continue;
        const auto r = juce::Rectangle<float> ((float) (keyboardWidth + n.position * pixelsPerTick),
                                               (float) (getHeight() - (row + 1) * keyHeight) + 1.0f,
                                               juce::jmax (3.0f, (float) (n.length * pixelsPerTick) - 1.0f),
                                               (float) keyHeight - 2.0f);
        g.setColour (theme::noteLow.interpolatedWith (theme::noteHigh, n.velocity));
        g.fillRoundedRectangle (r, 2.0f);
    }
}
} // namespace kelv
