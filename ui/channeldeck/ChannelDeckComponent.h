#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class AudioEngine;

/** The channel deck: one row per channel of the song with the current pattern's steps.
    This is its least form; it reads the published song and repaints on request. */
class ChannelDeckComponent : public juce::Component
{
public:
    explicit ChannelDeckComponent (AudioEngine& engine);

    static constexpr int rowHeight = 30;
    static constexpr int nameWidth = 150;

    bool graphEditor = false;
    bool pianoRollView = false;
    bool looping = false;
    int filterGroup = 0;

    std::function<void()> onOpenPianoRoll;
    std::function<void (int)> onShowInsert;
    std::function<void()> onViewStateChanged;

    /** The name of the rack's current filter group ("All" for group 0). */
    juce::String filterName() const;
    void setGraphEditor (bool on);
    void setPianoRollView (bool on);
    void setLooping (bool on);
    /** Opens or closes the channel's editor window; least form: selects the channel. */
    void toggleChannelEditor (int channel, bool open);
    /** Brings the size in step with the song's channel count and repaints. */
    void syncWithSong();
    int rowCount() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void viewStateChanged();

    AudioEngine& engine;
};
} // namespace kelv
