#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"

namespace kelv
{
juce::PopupMenu MainComponent::makeToolbarMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Toolbar"));
    for (size_t i = 0; i < toolbarLayout.groups.size(); ++i)
    {
        const auto entry = toolbarLayout.groups[i];
        if (entry.group == toolbarlayout::Group::transport)
            continue;
        menu.addItem (tr (toolbarlayout::groupName (entry.group)), true, entry.shown, [this, i] {
            auto layout = toolbarLayout;
            layout.groups[i].shown = ! layout.groups[i].shown;
            setToolbarLayout (layout);
        });
    }
    menu.addSeparator();
    juce::PopupMenu presets;
    const char* presetNames[] = { "Default (everything)", "Compact", "Minimal", "Mixing" };
    const int current = toolbarlayout::matchingPreset (toolbarLayout);
    for (int kind = 0; kind < 4; ++kind)
        presets.addItem (tr (presetNames[kind]), true, current == kind,
                         [this, kind] { setToolbarLayout (toolbarlayout::preset (toolbarLayout, kind)); });
    menu.addSubMenu (tr ("Presets"), presets);
    juce::PopupMenu sizes;
    const char* sizeNames[] = { "Small", "Medium", "Large" };
    for (int size = 0; size < 3; ++size)
        sizes.addItem (tr (sizeNames[size]), true, toolbarLayout.iconSize == size, [this, size] {
            auto layout = toolbarLayout;
            layout.iconSize = size;
            setToolbarLayout (layout);
        });
    menu.addSubMenu (tr ("Icon size"), sizes);
    menu.addItem (tr ("Group boxes"), true, toolbarLayout.separators, [this] {
        auto layout = toolbarLayout;
        layout.separators = ! layout.separators;
        setToolbarLayout (layout);
    });
    menu.addItem (tr ("Show the toolbar"), true, toolbarLayout.visible, [this] {
        auto layout = toolbarLayout;
        layout.visible = ! layout.visible;
        setToolbarLayout (layout);
    });
    menu.addItem (tr ("Reset to default"), ! toolbarlayout::isDefault (toolbarLayout), false,
                  [this] { setToolbarLayout ({}); });
    return menu;
}

void MainComponent::showToolbarMenu()
{
    makeToolbarMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));
}
} // namespace kelv
