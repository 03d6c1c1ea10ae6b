#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

namespace kelv::sf
{
/** One line of the preset list. */
struct Row
{
    std::string path;
    std::string fontName;
    std::string name;
    std::string category;
    std::int32_t bank = 0;
    std::int32_t program = 0;
};

/** The list of presets under the SoundFont editor's controls; it is its own model. */
class PresetList : public juce::ListBox, public juce::ListBoxModel
{
public:
    PresetList();

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void returnKeyPressed (int row) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selected) override;
    juce::String getTooltipForRow (int row) override;

    /** Replaces the rows and selects the row of the given preset (the last such one). */
    void setRows (std::vector<Row> newRows, const std::string& path, int bank, int program);

    std::function<void (const Row&)> onClick, onActivate, onMenu;
    bool showFont = false;
    std::vector<Row> rows;

private:
    const Row* rowAt (int index) const;
};
} // namespace kelv::sf
