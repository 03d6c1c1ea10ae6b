// Least form of the menu bar model: the eight menu names, each menu offering its panel and
// pattern commands. The menu bar's full contents replace this file.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"

namespace kelv
{
juce::StringArray MainComponent::getMenuBarNames()
{
    juce::StringArray names;
    for (const char* name : { "File", "Edit", "Add", "Patterns", "View", "Options", "Tools", "Help" })
        names.add (tr (name));
    return names;
}

juce::PopupMenu MainComponent::getMenuForIndex (int menuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    switch (menuIndex)
    {
        case 1:
            menu.addItem (tr ("Undo"), engine.canUndo(), false, [this] { engine.undo(); });
            menu.addItem (tr ("Redo"), engine.canRedo(), false, [this] { engine.redo(); });
            break;
        case 3:
            menu = makePatternMenu ({});
            break;
        case 4:
            for (int p = 0; p < workspace::panelCount; ++p)
                menu.addItem (tr (panelName (p).toRawUTF8()), true, workspace.isPanelVisible (p), [this, p] { togglePanel (p); });
            break;
        default:
            break;
    }
    return menu;
}
} // namespace kelv
