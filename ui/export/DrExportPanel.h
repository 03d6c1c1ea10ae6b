#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kelv
{
class AudioEngine;

/** The "Export to DO Rodive" dialog's content: the file kind (plain project or package with every
    sample), what becomes of parts DO Rodive does not have (rendered or the nearest DR plugin), a
    line saying what will be rendered, and Export... / Cancel. Message thread. */
class DrExportPanel : public juce::Component
{
public:
    DrExportPanel (AudioEngine& engine, const juce::File& folder, const juce::String& projectName, bool exportEnabled);
    ~DrExportPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Export...: asks for the target file and starts the export. */
    void chooseFile();

    juce::ToggleButton projectButton, packageButton, renderButton, nearestButton;
    juce::TextButton exportButton, cancelButton;
    juce::Label explanation;
    std::vector<std::int32_t> plannedChannels, plannedInserts;

private:
    void updateExplanation();
    void closeDialog();

    AudioEngine& engine;
    juce::File folder;
    juce::String projectName;
    juce::Label saveAsTitle, missingTitle;
    std::unique_ptr<juce::FileChooser> chooser;
};

/** Opens the dialog over the current song. */
void showDrExportPanel (AudioEngine& engine, const juce::File& folder, const juce::String& projectName);
} // namespace kelv
