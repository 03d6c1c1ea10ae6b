#pragma once

#include "io/export/ExportOptions.h"
#include "model/Song.h"
#include "ui/widgets/SectionTitle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
class AudioEngine;

/** A row of toggle buttons of which one is on (the output format). */
class Segmented : public juce::Component
{
public:
    explicit Segmented (const juce::StringArray& items);
    ~Segmented() override;
    void resized() override;

    int selected() const;
    void select (int index);
    juce::TextButton& button (int index) { return *buttons[(size_t) index]; }

    std::function<void (int)> onChange;

private:
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
};

/** Adds the enabled hardware inserts inside a patcher document, at any depth, to count. */
void countPatcherHardwareInserts (const PatcherDoc& document, bool enabled, int& count);

/** Enabled hardware inserts of the song: mixer slots that are on, also inside patcher effects
    and patcher channels. */
int countHardwareInserts (const Song& song);

/** What the export dialog does when it renders clips for a render command instead of exporting. */
struct ClipRenderMode
{
    int mode = 1;              // for loadRenderSettings: 1 patterns, 0 a playlist time range
    Song song;                 // the song the render will use (the summary measures it)
    juce::String buttonText;   // the action button's text
    std::function<void (const exportopts::Options&)> onRender;
};

/** The two summary lines under the export dialog's controls. */
juce::String exportSummaryLine1 (const Song& song, const exportopts::Options& options, bool realTime,
                                 const std::vector<int>& tracks = {});
juce::String exportSummaryLine2 (const Song& song, const exportopts::Options& options, bool realTime, bool deviceOpen);

/** The audio export dialog's panel: every control edits one options record, remembered in
    "export-settings.txt"; "Export..." asks for the file and starts the export. */
class ExportPanel : public juce::Component
{
public:
    ExportPanel (AudioEngine& engine, const juce::File& folder, const juce::String& name, bool remember, int format,
                 std::shared_ptr<ClipRenderMode> clipMode = {}, std::vector<int> tracks = {});

    /** With a list of mixer inserts: called with the files written by the stems export. */
    std::function<void (const std::vector<juce::File>&)> onDone;
    ~ExportPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The Master dialog's form: mastering to a loudness target instead of stems and normalising. */
    void enableMaster();
    void syncControls();
    void readControls();
    void updateState();
    void chooseFile();
    /** Writes the options to "export-settings.txt" when the panel remembers them. */
    void saveRemembered() const;
    /** The action button of a clip render: saves "clip-render-settings.txt", closes the dialog
        and hands the options to the render command. */
    void renderClips();
    /** Saves the options, closes the dialog and starts the export to the file. */
    void startExport (const juce::File& chosen);

    const exportopts::Options& getSettings() const noexcept { return settings; }
    /** The combo box of a row: its label, or "Ogg bitrate" for the second bitrate row. */
    juce::ComboBox& comboFor (const juce::String& key);
    juce::ToggleButton& toggleFor (const juce::String& text);
    Segmented& formatSelector() { return *format; }
    juce::ToggleButton& alsoSave (int f) { return *alsoSaveToggles[(size_t) f]; }
    juce::ComboBox& loudnessCombo() { return loudness; }
    juce::String tracksListText() const { return tracksText.getText(); }
    juce::String summaryText (int line) const { return (line == 1 ? summary1 : summary2).getText(); }

private:
    AudioEngine& engine;
    juce::File folder;
    juce::String name;
    bool remember = true;
    std::shared_ptr<ClipRenderMode> clipMode;
    std::vector<int> tracks;
    int loadedStems = 0;
    bool loadedStemsMaster = false;
    juce::Label tracksLabel, tracksText;
    bool mastering = false;
    exportopts::Options masterBackup;
    juce::Label loudnessLabel;
    juce::ComboBox loudness;
    exportopts::Options settings;
    bool realTime = false;

    struct Row
    {
        juce::String key;
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::ComboBox> combo;
    };
    std::vector<Row> rows;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;
    std::vector<std::unique_ptr<settingsui::SectionTitle>> titles;
    std::unique_ptr<Segmented> format;
    std::unique_ptr<juce::Label> alsoSaveLabel;
    std::vector<std::unique_ptr<juce::ToggleButton>> alsoSaveToggles;
    juce::Label summary1, summary2;
    juce::TextButton exportButton, cancelButton;
    std::unique_ptr<juce::FileChooser> chooser;
    int columnsBottom = 0;

    juce::ComboBox& addRow (const juce::String& key, const juce::String& label, const juce::StringArray& items, const juce::String& tooltip);
    juce::ToggleButton& addToggle (const juce::String& text, const juce::String& tooltip);
    Row* rowFor (const juce::String& key);
    void closeDialog();
};

/** Opens the export dialog for a render command, with the clip-render settings. */
void showClipRenderDialog (AudioEngine& engine, const juce::String& title, std::shared_ptr<ClipRenderMode> clipMode);

/** Opens the Master dialog (refused while recording). */
void showMasterPanel (AudioEngine& engine, const juce::File& folder, const juce::String& name);

/** Opens the export dialog for some mixer inserts: one file per insert (0 adds the full mix). */
void showRenderMixerTracksPanel (AudioEngine& engine, const juce::File& folder, const juce::String& name, std::vector<int> inserts,
                                 std::function<void (const std::vector<juce::File>&)> onDone);

/** Opens the audio export dialog; format 0..3 forces that format, -1 keeps the remembered one. */
void showExportPanel (AudioEngine& engine, const juce::File& folder, const juce::String& name, int format);
} // namespace kelv
