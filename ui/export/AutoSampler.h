#pragma once

#include "io/export/AutoSamplerPlan.h"
#include "io/export/ExportJob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace kelv
{
class AudioEngine;

/** The options the next auto-sampler dialog shows: the last ones started, until the program ends.
    Message thread only. */
AutoSamplerSettings& rememberedAutoSamplerSettings();

/** The auto sampler's options dialog: the note and number fields, the choices and five toggles. */
class AutoSamplerWindow final : public juce::AlertWindow
{
public:
    AutoSamplerWindow (const juce::String& channelName, const AutoSamplerSettings& shown);

    /** What the controls say now, clamped. */
    AutoSamplerSettings settings();

private:
    juce::ToggleButton declickIn, declickOut, normalize, insertEffects, masterEffects;
    juce::Component spacer;
};

/** Renders the sampling song behind a progress window, writes the samples and adds the new
    Sampler channel after the source in one undoable edit; cleans up after a failure or Cancel and
    deletes itself. Create with new on the message thread and launch. */
class AutoSamplerThread final : public juce::ThreadWithProgressWindow
{
public:
    AutoSamplerThread (AudioEngine& engine, int channel, const AutoSamplerSettings& settings, SamplePlan plan,
                       std::unique_ptr<ExportJob> job, const juce::File& renderFile, const juce::File& sampleFolder,
                       const std::string& channelName);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    AudioEngine& engine;
    int channel;
    AutoSamplerSettings settings;
    SamplePlan plan;
    std::unique_ptr<ExportJob> job;
    juce::File renderFile, sampleFolder;
    std::string channelName;
    std::vector<std::string> written;
    bool success = false;
    juce::String error;
};

/** Inserts the Sampler channel made of the written files right after the source, in one undoable
    edit; nothing when the source index is no longer valid. */
void addSampledChannel (AudioEngine& engine, int channel, const SamplePlan& plan, const AutoSamplerSettings& settings,
                        const std::vector<std::string>& files);

/** Starts a sampling run of the channel with the options (after "Start" in the dialog). */
void startAutoSampler (AudioEngine& engine, int channel, const AutoSamplerSettings& settings);

/** The channel menu's "Create sampled instrument...": the options dialog for the channel. */
void showAutoSamplerDialog (AudioEngine& engine, int channel);
} // namespace kelv
