#pragma once

#include "ui/mainwindow/NoteAudition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>

namespace kelv
{
class AudioEngine;

/** An on-screen piano for touch screens that plays the channel focused in the Channel Deck: every
    finger is tracked on its own, a finger slides from key to key, and the velocity comes from how
    far down the key it lands (or is fixed). */
class TouchKeyboardPanel final : public juce::Component, private juce::Timer
{
public:
    /** Key geometry: which keys show and where each one is. */
    struct KeyLayout
    {
        int lowestKey = 48; // always a C
        int whiteKeys = 21;
        float width = 700.0f, height = 120.0f;
        float blackHeight = 0.62f, blackWidth = 0.62f;

        int highestWhiteKey() const;
        int keyAt (float x, float y) const;
        juce::Rectangle<float> keyBounds (int key) const;
    };

    /** The key area; notes go through its own audition, one tag per finger. */
    class Keys final : public juce::Component
    {
    public:
        explicit Keys (AudioEngine& engine);
        ~Keys() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void visibilityChanged() override;
        void parentHierarchyChanged() override;
        void focusLost (FocusChangeType) override;
        void resized() override;
        void paint (juce::Graphics&) override;

        std::function<int()> channelToPlay;
        std::function<float (float)> fixedVelocity;
        bool showNoteNames = true;
        KeyLayout layout;
        std::map<int, float> pressed;
        AudioEngine& engine;
        NoteAudition audition;
        std::map<int, int> touchKeys;
        bool live = true;

    private:
        void press (const juce::MouseEvent&);
        void releaseTouch (int tag);
        void drawKeys (juce::Graphics&, bool black);
    };

    TouchKeyboardPanel (AudioEngine& engine, bool live);
    ~TouchKeyboardPanel() override;

    void applyKeySize();
    void shiftOctave (int octaves);
    void updateRange();

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    AudioEngine& engine;
    Keys keys;
    int lastChannel = -2;
    juce::TextButton octaveDownButton { "-" }, octaveUpButton { "+" };
    juce::Label rangeLabel, statusLabel;
    juce::ComboBox keySizeBox, velocityModeBox;
    juce::Slider fixedVelocitySlider;
    juce::ToggleButton noteNamesToggle;
};

bool isTouchKeyboardOpen();
/** Closes the touch keyboard's tool window when it is open, else opens it near the bottom of the main window. */
void toggleTouchKeyboard (AudioEngine& engine);
/** A panel that sends nothing, with a chord shown held (screenshots). */
std::unique_ptr<TouchKeyboardPanel> makeTouchKeyboardPanelForSnapshot (AudioEngine& engine);
} // namespace kelv
