#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv::waverov
{
/** The name of a key: note name and octave, key 60 is C5. */
juce::String keyName (int key);

/** The row of 120 keys that picks the key whose patch the editor shows; edited keys carry a mark. */
class KeyStrip : public juce::Component
{
public:
    ~KeyStrip() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    /** The key under a horizontal position, 0..119. */
    int keyAt (float x) const noexcept;

    std::function<int()> getKey;
    std::function<bool (int)> isEdited;
    std::function<void (int)> onKey;
};
} // namespace kelv::waverov
