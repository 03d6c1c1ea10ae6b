#include "ui/soundfont/PresetList.h"

#include "app/Translation.h"
#include "instruments/soundfont/SoundFontChannelOps.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SkinPaint.h"

namespace kelv::sf
{
PresetList::PresetList() : juce::ListBox ({}, nullptr) { setModel (this); }

const Row* PresetList::rowAt (int index) const { return index >= 0 && index < (int) rows.size() ? &rows[(size_t) index] : nullptr; }

int PresetList::getNumRows() { return (int) rows.size(); }

void PresetList::paintListBoxItem (int index, juce::Graphics& g, int w, int h, bool selected)
{
    const auto* row = rowAt (index);
    if (row == nullptr)
        return;
    const auto palette = theme::paletteSnapshot();
    {
        const skin::ScopedArt art (31);
        if (selected)
        {
            g.setColour (art.accent().withAlpha (0.28f));
            g.fillAll();
        }
        else if (index % 2 == 1)
        {
            g.setColour (juce::Colours::white.withAlpha (0.02f));
            g.fillAll();
        }
    }
    const int hh = std::max (h, 0);
    const int inner = w >= 13 ? w - 12 : 0;
    const int bw = std::min (inner, 58);
    const int cw = std::min ({ w / 4, inner - bw, 110 });
    const int r = inner - bw - cw;

    char numbers[32];
    std::snprintf (numbers, sizeof (numbers), "%03d:%03d", (int) row->bank, (int) row->program);
    g.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, juce::Font::plain));
    g.setColour (palette[10]);
    g.drawText (numbers, 6, 0, bw, hh, juce::Justification::centredLeft, false);

    const bool bass = row->category == "Bass";
    const auto category = bass ? (currentLanguage() == "en" ? juce::String ("Bass") : tr ("Bass guitar")) : tr (row->category.c_str());
    g.setFont (10.5f);
    g.setColour (palette[11]);
    g.drawFittedText (category, inner - cw + 6, 0, cw, hh, juce::Justification::centredRight, 1, 0.7f);

    g.setFont (12.0f);
    g.setColour (selected ? palette[9] : skin::textColour (false));
    const auto name = juce::String::fromUTF8 (row->name.c_str());
    if (showFont)
    {
        const int t = r * 3 / 5;
        g.drawFittedText (name, bw + 6, 0, std::min (t, r), hh, juce::Justification::centredLeft, 1, 0.75f);
        g.setFont (10.5f);
        g.setColour (palette[11]);
        g.drawFittedText (juce::String::fromUTF8 (row->fontName.c_str()), bw + t + 10, 0, std::max (r - (t + 8), 0), hh,
                          juce::Justification::centredLeft, 1, 0.7f);
    }
    else
        g.drawFittedText (name, bw + 6, 0, r, hh, juce::Justification::centredLeft, 1, 0.75f);
}

void PresetList::listBoxItemClicked (int index, const juce::MouseEvent& e)
{
    const auto* row = rowAt (index);
    if (row == nullptr)
        return;
    const auto& callback = e.mods.isRightButtonDown() ? onMenu : onClick;
    if (callback)
        callback (*row);
}

void PresetList::listBoxItemDoubleClicked (int index, const juce::MouseEvent&) { returnKeyPressed (index); }

void PresetList::returnKeyPressed (int index)
{
    if (const auto* row = rowAt (index); row != nullptr && onActivate)
        onActivate (*row);
}

juce::var PresetList::getDragSourceDescription (const juce::SparseSet<int>& selected)
{
    if (selected.isEmpty())
        return {};
    const auto* row = rowAt (selected[0]);
    return row == nullptr ? juce::var() : juce::var (presetDragText (row->path, row->bank, row->program));
}

juce::String PresetList::getTooltipForRow (int index)
{
    const auto* row = rowAt (index);
    if (row == nullptr)
        return {};
    return juce::String::fromUTF8 (row->name.c_str()) + " (" + juce::String::fromUTF8 (row->fontName.c_str()) + ", " + juce::String (row->bank)
           + ":" + juce::String (row->program) + ")\n"
           + tr ("Click: preview. Double-click: load into this channel. Drag onto the Channel deck: a new channel.");
}

void PresetList::setRows (std::vector<Row> newRows, const std::string& path, int bank, int program)
{
    rows = std::move (newRows);
    updateContent();
    int found = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].path == path && rows[i].bank == bank && rows[i].program == program)
            found = (int) i;
    if (found >= 0)
        selectRow (found, true, true);
    else
        deselectAllRows();
    repaint();
}
} // namespace kelv::sf
