#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kelv
{
class AudioEngine;
struct ChannelDef;
struct EffectSlot;

/** The browser: folders of sounds, projects and plugins. This is its least form: it lists its
    root entries and carries the callbacks the main window binds. */
class BrowserComponent : public juce::Component
{
public:
    BrowserComponent (AudioEngine& engine, int role);

    std::function<void (const juce::File&)> onOpenProject;
    std::function<bool (const juce::File&)> onLoadIntoChannel;
    std::function<bool (const juce::File&)> onLoadMixerState;
    std::function<void (int)> onOpenPattern;
    std::function<void (int)> onPatternMenu;
    std::function<void (int)> onOpenChannelEditor;
    std::function<void (int insert, int slot)> onOpenMixerSlot;
    std::function<void (int)> onShowInsert;
    std::function<void (int)> onOpenAutomationClip;
    std::function<void (const ChannelDef&)> onAddChannel;
    std::function<void (const EffectSlot&)> onAddEffect;
    std::function<void (const juce::File&)> onAddAudioFile;
    std::function<void()> onOptionsChanged;
    std::function<void()> onOpenSampleBrowser;

    void refreshPluginDatabase() {}
    void stopPreview() {}
    void releaseSearchFocus() {}
    void focusSearch() {}
    void setProjectFile (const juce::File& file) { projectFile = file; }
    void refreshPreviewVolume() {}

    /** A double-clicked hosted-plugin preset file goes to its plugin (a failure is shown); false
        for files that are no such preset. */
    bool openPluginPresetFile (const juce::File& file);

    void paint (juce::Graphics&) override;

private:
    AudioEngine& engine;
    int role;
    juce::File projectFile;
};

/** Whether the separate sample browser was open when the program last ended. */
bool sampleBrowserWasOpen();
} // namespace kelv
