// The named workspace layouts of the View menu.
#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "ui/project/SecondaryWindows.h"

namespace kelv
{
juce::PopupMenu MainComponent::layoutsMenu()
{
    juce::PopupMenu menu;
    auto files = layoutsFolder().findChildFiles (juce::File::findFiles, false, "*.txt");
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    juce::Component::SafePointer<MainComponent> self (this);
    for (const auto& file : files)
        menu.addItem (file.getFileNameWithoutExtension(), [self, file] {
            if (self == nullptr)
                return;
            self->workspace.loadLayoutFile (file);
            self->refreshPanelButtons();
        });
    if (files.isEmpty())
        menu.addItem (tr ("(none saved yet)"), false, false, nullptr);
    menu.addSeparator();
    menu.addItem (tr ("Open layouts folder"), [] {
        const auto folder = layoutsFolder();
        folder.createDirectory();
        folder.startAsProcess();
    });
    return menu;
}

std::unique_ptr<juce::AlertWindow> MainComponent::makeSaveLayoutWindow()
{
    auto window = std::make_unique<juce::AlertWindow> (tr ("Save layout as"), tr ("Name of the layout:"), juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", tr ("My layout"));
    window->addButton (tr ("Save"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return window;
}

void MainComponent::finishSaveLayout (juce::AlertWindow& window, int result)
{
    const auto name = window.getTextEditorContents ("name").trim();
    if (result == 1 && name.isNotEmpty())
        workspace.saveNamedLayout (name);
}

void MainComponent::saveLayoutAs()
{
    juce::Component::SafePointer<MainComponent> self (this);
    showModalDialog (makeSaveLayoutWindow(), [self] (juce::AlertWindow& window, int result) {
        if (self != nullptr)
            self->finishSaveLayout (window, result);
    });
}
} // namespace kelv
