#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct EffectSlot;

namespace mixerpresets
{
/** A mixer track state file (".kelvtrack"). */
bool isMixerStateFile (const juce::File& file);
} // namespace mixerpresets

/** The mixer's strip area; its layout value chooses how strips are drawn. */
class MixerStrips : public juce::Component
{
public:
    explicit MixerStrips (AudioEngine& engine);

    std::function<void()> onLayoutChanged;
    int layout = 3;
    int selectedInsert = 0;

    void setLayout (int newLayout);
    void syncWithSong();
    void clearCachedState() {}

    static constexpr int stripWidth = 56;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    AudioEngine& engine;
};

/** The mixer panel's layout chooser, shown in its title bar. */
class MixerLayoutBox : public juce::ComboBox
{
public:
    explicit MixerLayoutBox (MixerStrips& strips);
};

/** The mixer: inserts as strips. This is its least form. */
class MixerComponent : public juce::Component
{
public:
    explicit MixerComponent (AudioEngine& engine);

    std::function<void (int insert, const ChannelDef&)> onAddChannel;
    std::function<void (int insert)> onSelectionChanged;

    int currentInsert() const noexcept { return strips.selectedInsert; }
    void selectInsert (int insert);
    bool addEffectToSelected (const EffectSlot& slot);
    /** Loads a mixer track state file into the selected insert (one undo step); false when the
        file is not one. */
    bool loadTrackState (const juce::File& file);
    bool runAction (const std::string& id);
    void layoutForSnapshot() { resized(); }

    MixerStrips& getStrips() noexcept { return strips; }
    MixerLayoutBox& getLayoutBox() noexcept { return layoutBox; }

    void resized() override;

private:
    AudioEngine& engine;
    MixerStrips strips;
    juce::Viewport viewport;
    MixerLayoutBox layoutBox { strips };
};
} // namespace kelv
