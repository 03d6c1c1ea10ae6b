#include "ui/theme/ToolStrip.h"

#include "app/Translation.h"
#include "ui/theme/Theme.h"

namespace kelv
{
ToolStrip::ToolStrip (bool playlist)
{
    for (int i = 0; i < (int) toolTable().size(); ++i)
    {
        const auto t = (EditTool) i;
        if ((playlist && t == EditTool::drumPaint) || (! playlist && t == EditTool::slip))
            continue;
        const auto& info = toolTable()[(size_t) i];
        auto button = std::make_unique<IconButton> (info.id, info.icon);
        button->setFlat (true);
        button->setOnColour (theme::controlOn);
        button->setOnIconColour (theme::accent);
        button->setToggleState (t == tool, juce::dontSendNotification);
        button->onClick = [this, t] { setTool (t); };
        addAndMakeVisible (*button);
        entries.push_back ({ t, std::move (button) });
    }
    updateHints ({});
}

bool ToolStrip::offers (EditTool t) const
{
    for (const auto& e : entries)
        if (e.tool == t)
            return true;
    return false;
}

void ToolStrip::setTool (EditTool newTool)
{
    if (! offers (newTool))
        return;
    tool = newTool;
    for (auto& e : entries)
        e.button->setToggleState (e.tool == tool, juce::dontSendNotification);
    if (onToolChanged)
        onToolChanged (tool);
}

void ToolStrip::updateHints (const std::function<juce::String (const char*)>& keyText)
{
    for (auto& e : entries)
    {
        const auto& info = toolTable()[(size_t) e.tool];
        auto text = tr (info.label);
        if (keyText)
            if (const auto key = keyText (info.id); key.isNotEmpty())
                text << " (" << key << ")";
        text << "\n" << tr (info.description) << "\n"
             << tr ("Every tool: right-click deletes, Alt ignores the grid, Ctrl+drag selects");
        e.button->setTooltip (text);
    }
}

int ToolStrip::preferredWidth (int buttonHeight) const
{
    return (int) entries.size() * buttonHeight;
}

void ToolStrip::resized()
{
    const int side = getHeight();
    int x = 0;
    for (auto& e : entries)
    {
        e.button->setBounds (x, 0, juce::jmin (side, juce::jmax (0, getWidth() - x)), side);
        x += side;
    }
}
} // namespace kelv
