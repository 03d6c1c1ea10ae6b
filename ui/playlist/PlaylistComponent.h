#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;
struct Song;

/** The pattern's colour: its stored colour, else one generated from its index. */
juce::Colour patternColour (const Song& song, int index);

/** The playlist: the arrangement's clips on tracks over a bar ruler. This is its least form. */
class PlaylistComponent : public juce::Component
{
public:
    explicit PlaylistComponent (AudioEngine& engine);

    std::function<void()> onShowPanel;
    std::function<void (int channel)> onEditChannelNotes;
    std::function<void (int pattern)> onRenamePattern;
    std::function<void (int channel)> onAddDerivedChannel;

    void addAudioFileAtPlayhead (const juce::File& file);
    bool handleKey (const juce::KeyPress& key);
    bool runToolAction (const std::string& id);
    bool runAction (const std::string& id);
    void refreshToolKeys (std::function<juce::String (const char*)> keyText);

    static constexpr int rulerHeight = 20;
    static constexpr int trackHeight = 34;
    static constexpr int headerWidth = 110;

    void paint (juce::Graphics&) override;

private:
    AudioEngine& engine;
    std::function<juce::String (const char*)> toolKeyText;
    double pixelsPerTick = 20.0 / 960.0;
};

/** The list of patterns beside the playlist. */
class PatternPicker : public juce::Component
{
public:
    PatternPicker (AudioEngine& engine, PlaylistComponent& playlist);

    std::function<void()> onShowChannelDeck;
    std::function<void()> onPatternMenu;
    std::function<void()> onNewPattern;

    /** The selected pattern indices that exist in the song. */
    std::vector<int> selectedPatterns() const;

    static constexpr int rowHeight = 20;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    AudioEngine& engine;
    PlaylistComponent& playlist;
    std::vector<int> selection;
};
} // namespace kelv
