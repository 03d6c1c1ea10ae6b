#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace kelv::pluginpresetui
{
/** The thin bar over a hosted plugin's editor: the current preset's name, previous and next,
    and a menu of the plugin's programs and the user's preset files with save, load, export,
    delete and the presets folder. It lists programs and files afresh on every use and does not
    follow program changes made in the plugin's own editor. */
class PresetBar : public juce::Component, public juce::SettableTooltipClient
{
public:
    struct Entry
    {
        int program = -1; // -1 for a user preset file
        juce::File file;
        juce::String label;
    };

    static constexpr int nameAreaX = 54;

    PresetBar (juce::AudioPluginInstance& plugin, std::function<void()> onPresetChanged);
    ~PresetBar() override;

    /** Shows the text as the current name and tells the owner; the current preset stays. */
    void setName (const juce::String& newName) override;

    /** The plugin's programs (when it has more than one), then the user's preset files. */
    std::vector<Entry> entries();
    /** The presets menu as it would open now. */
    juce::PopupMenu buildMenu();
    void showMenu();
    void saveAs();
    void loadFile();
    void exportFile();
    void step (int delta);
    void apply (const Entry& entry);
    /** Saves the plugin's state as a new preset of that (trimmed) name; false when nothing was saved. */
    bool saveNamed (const juce::String& name);
    /** Saves into the file (".kelvpreset" unless it names another preset kind); the current preset stays. */
    bool exportTo (juce::File file);
    void deleteCurrent();

    const juce::String& getCurrentName() const noexcept { return currentName; }
    const juce::File& getCurrentFile() const noexcept { return currentFile; }
    int getCurrentProgram() const noexcept { return currentProgram; }
    /** The last warning shown (title and text), for tests and the log. */
    const juce::String& lastWarning() const noexcept { return warning; }

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::AudioPluginInstance& plugin;
    std::function<void()> onPresetChanged;
    juce::TextButton previousButton, nextButton;
    juce::String currentName;
    juce::File currentFile;
    int currentProgram = -1;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::String warning;

    void changed();
    void warn (const char* title, const juce::String& message);
    juce::File pluginFolder() const;
};

/** The plugin's editor with a preset bar above it, as one window content that follows the
    editor's size; the editor alone when there is no plugin instance. Owns the editor. */
std::unique_ptr<juce::Component> withPresetBar (juce::AudioPluginInstance* plugin, juce::Component* editor,
                                                std::function<void()> onPresetChanged);
} // namespace kelv::pluginpresetui
