#include "ui/waverover/KeyStrip.h"

#include "ui/theme/Theme.h"

#include <algorithm>

namespace kelv::waverov
{
namespace
{
constexpr int keyCount = 120;
constexpr const char* blackPattern = "010100101010";
} // namespace

juce::String keyName (int key)
{
    static const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    key = std::max (key, 0);
    return juce::String (names[key % 12]) + juce::String (key / 12);
}

int KeyStrip::keyAt (float x) const noexcept
{
    const float slots = x / (float) std::max (getWidth(), 1) * (float) keyCount;
    return std::clamp ((int) std::floor (slots), 0, keyCount - 1);
}

void KeyStrip::mouseDown (const juce::MouseEvent& e)
{
    if (! onKey)
        return;
    const int key = keyAt (e.position.x);
    if (getKey && getKey() == key)
        return;
    onKey (key);
}

void KeyStrip::mouseDrag (const juce::MouseEvent& e) { mouseDown (e); }

void KeyStrip::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    const float f = (float) getWidth() / (float) keyCount;
    const float height = (float) getHeight();
    const int shown = getKey ? getKey() : -1;
    for (int i = 0; i < keyCount; ++i)
    {
        const bool black = blackPattern[i % 12] == '1';
        const juce::Rectangle<float> key ((float) i * f + 0.5f, 0.0f, std::max (f - 1.0f, 0.0f),
                                          black ? std::max (height - 0.35f * height, 0.0f) : height);
        g.setColour (i == shown ? theme::accent : (black ? theme::controlFill : theme::controlDown));
        g.fillRect (key);
        if (isEdited && isEdited (i))
        {
            g.setColour (i == shown ? juce::Colours::white : theme::lightGreen);
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre ({ (float) i * f + 0.5f + std::max (f - 1.0f, 0.0f) / 2.0f, height - 5.0f }));
        }
    }
    g.setFont (11.0f);
    g.setColour (theme::textDim);
    for (int i = 0; i < keyCount; i += 12)
        g.drawText (keyName (i), juce::Rectangle<float> ((float) i * f + 1.5f, 0.0f, 4.0f * f, 12.0f), juce::Justification::centredLeft, true);
}
} // namespace kelv::waverov
