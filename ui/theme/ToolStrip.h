#pragma once

#include "ui/theme/EditTools.h"
#include "ui/theme/IconButton.h"

#include <functional>
#include <memory>
#include <vector>

namespace kelv
{
/** One icon button per editing tool; the piano roll's strip leaves Slip out, the playlist's
    leaves Drum brush out. Exactly one tool is current. */
class ToolStrip : public juce::Component
{
public:
    explicit ToolStrip (bool playlist);

    EditTool getTool() const noexcept { return tool; }
    /** Selects a tool (one the strip offers) and calls onToolChanged. */
    void setTool (EditTool newTool);
    /** Tooltips: label (and " (" key ")" when keyText gives one), the description, and the rule of every tool. */
    void updateHints (const std::function<juce::String (const char* toolId)>& keyText);
    int preferredWidth (int buttonHeight) const;
    bool offers (EditTool t) const;

    std::function<void (EditTool)> onToolChanged;

    /** The program-wide tool-icon size option (0 small, 1 medium, 2 large) the strips read. */
    static void setIconSizeOption (int size);
    static int iconSizeOption();

    void resized() override;

private:
    struct Entry
    {
        EditTool tool;
        std::unique_ptr<IconButton> button;
    };
    std::vector<Entry> entries;
    EditTool tool = EditTool::pencil;
};
} // namespace kelv
