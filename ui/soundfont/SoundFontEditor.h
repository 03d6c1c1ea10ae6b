#pragma once

#include "instruments/soundfont/FontCache.h"
#include "ui/soundfont/PresetList.h"
#include "ui/soundfont/SoundFontControls.h"
#include "ui/widgets/DelayedCalls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kelv::sf
{
/** The editor of one SoundFont channel: top bar, seven sections of controls and the preset
    browser. It keeps no copy of the channel; a 5 Hz check follows changes made elsewhere. */
class SoundFontEditor : public juce::Component, public juce::DragAndDropContainer, private juce::Timer
{
public:
    SoundFontEditor (AudioEngine& engine, SfTarget target);
    ~SoundFontEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Rebuilds the presets, the title and the list from the channel. */
    void syncFromChannel();
    void refreshList();
    void updateTitle();
    /** Previous (-1) or next (+1) preset of the font, wrapping at both ends. */
    void stepPreset (int step);
    juce::PopupMenu makePatchMenu();
    juce::PopupMenu makeRowMenu (const Row& row);
    juce::PopupMenu makeRouteMenu (int param, std::function<void (int)> setter);
    void clickRow (const Row& row);
    void setSearchAll (bool on);

    AudioEngine& engine;
    const SfTarget target;
    juce::TextButton loadButton, prevButton, nextButton, patchButton, thisFontButton, searchAllButton, foldersButton;
    juce::TextEditor searchBox;
    juce::Label statusLabel;
    PresetList list;
    std::vector<std::unique_ptr<SfKnob>> knobs;
    std::vector<std::unique_ptr<SfToggle>> toggles;
    std::vector<std::unique_ptr<SfChoice>> choices;

    struct Section
    {
        juce::Rectangle<float> bounds;
        juce::String title;
    };
    std::vector<Section> sections;
    juce::Rectangle<int> titleArea, listArea;
    juce::String titleText;
    std::vector<Row> presets;
    bool searchAll = false;

private:
    void timerCallback() override;
    std::string channelFontPath();
    int currentBank();
    int currentProgram();
    void chooseFont();
    void showFoldersMenu();
    void playOnChannel();
    SfKnob* knob (int param);
    SfToggle* toggle (int param);
    SfChoice* choice (int param);

    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<FontHandle> fontHandle;
    std::string fontPath;
    bool rowsReady = false;
    bool lastScanning = false;
    int lastGeneration = -1;
    int previewKey = -1;
    float lastBank = -1.0f, lastProgram = -1.0f;
    std::uint32_t noteOffTime = 0;
    DelayedCalls delayed;
    JUCE_DECLARE_WEAK_REFERENCEABLE (SoundFontEditor)
};

/** Reads and writes the user's extra SoundFont folders ("soundfont-folders.txt"). */
std::vector<std::string> readSoundFontFolderLines();
void writeSoundFontFolderLines (const std::vector<std::string>& lines);
} // namespace kelv::sf

namespace kelv
{
std::unique_ptr<juce::Component> makeSoundFontEditor (AudioEngine& engine, int channelIndex);
std::unique_ptr<juce::Component> makeSoundFontEditor (AudioEngine& engine, std::function<ChannelDef* (Song&)> finder);
} // namespace kelv
