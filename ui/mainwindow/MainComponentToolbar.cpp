#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

namespace kelv
{
void MainComponent::setToolbarLayout (const toolbarlayout::Layout& layout, bool save)
{
    const int keptScale = toolbarLayout.uiScale;
    if (&layout != &toolbarLayout)
        toolbarLayout = layout;
    setToolbarIconSize ((toolbarLayout.iconSize == 1 && getWidth() >= 2400) ? 2 : toolbarLayout.iconSize);

    if (save && toolbarLayout.uiScale != keptScale)
    {
        juce::Desktop::getInstance().setGlobalScaleFactor ((float) toolbarLayout.uiScale / 100.0f);
        juce::Timer::callAfterDelay (200, [] {
            // Windows that the new scale pushed off the screen come back, topmost first.
            auto& desktop = juce::Desktop::getInstance();
            for (int i = desktop.getNumComponents(); --i >= 0;)
                if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
                {
                    const auto area = desktop.getDisplays().getDisplayForRect (window->getScreenBounds())->userArea;
                    if (! area.intersects (window->getScreenBounds()))
                        window->setTopLeftPosition (area.getPosition());
                }
        });
    }
    resized();
    repaint();
    if (editOverlay != nullptr)
        editOverlay->syncPresetBox();
    if (save)
        saveUiOptions();
}

juce::PopupMenu MainComponent::makeToolbarMenu()
{
    auto apply = [this] (auto change) {
        auto layout = toolbarLayout;
        change (layout);
        setToolbarLayout (layout, true);
    };
    juce::PopupMenu menu;
    menu.addSectionHeader (tr ("Toolbar"));
    menu.addItem (tr ("Edit toolbar (drag panels to move, add or remove them)"), true, isEditingToolbar(),
                  [this] { setToolbarEditing (! isEditingToolbar()); });
    menu.addItem (tr ("Separators"), true, toolbarLayout.separators, [apply] {
        apply ([] (toolbarlayout::Layout& l) { l.separators = ! l.separators; });
    });
    const auto& shortcut = ui::shortcutTextHook();
    menu.addItem (tr ("Hide the toolbar panels") + (shortcut ? shortcut ("view.toolbar") : juce::String()), true,
                  ! toolbarLayout.visible, [apply] { apply ([] (toolbarlayout::Layout& l) { l.visible = ! l.visible; }); });

    juce::PopupMenu presets;
    const char* presetNames[] = { "Default (everything)", "Compact", "Minimal", "Mixing" };
    const int matching = toolbarlayout::matchingPreset (toolbarLayout);
    for (int kind = 0; kind < 4; ++kind)
        presets.addItem (tr (presetNames[kind]), true, matching == kind, [apply, kind] {
            apply ([kind] (toolbarlayout::Layout& l) {
                l = toolbarlayout::preset (l, kind);
                l.visible = true;
            });
        });
    menu.addSubMenu (tr ("Presets"), presets);

    menu.addSectionHeader (tr ("Panels"));
    for (const auto& entry : toolbarLayout.groups)
    {
        const auto group = entry.group;
        menu.addItem (tr (toolbarlayout::groupName (group)), true, entry.shown, [apply, group] {
            apply ([group] (toolbarlayout::Layout& l) {
                bool shown = true;
                for (const auto& e : l.groups)
                    if (e.group == group)
                    {
                        shown = ! e.shown;
                        break;
                    }
                for (auto& e : l.groups)
                    if (e.group == group)
                        e.shown = shown;
                l.visible = true;
            });
        });
    }
    menu.addSeparator();

    juce::PopupMenu sizes;
    const char* sizeNames[] = { "Small icons", "Medium icons", "Large icons" };
    for (int size = 0; size < 3; ++size)
        sizes.addItem (tr (sizeNames[size]), true, toolbarLayout.iconSize == size,
                       [apply, size] { apply ([size] (toolbarlayout::Layout& l) { l.iconSize = size; }); });
    menu.addSubMenu (tr ("Icon size"), sizes);
    juce::PopupMenu scales;
    for (int percent : toolbar::uiScales)
        scales.addItem (juce::String (percent) + "%", true, toolbarLayout.uiScale == percent,
                        [apply, percent] { apply ([percent] (toolbarlayout::Layout& l) { l.uiScale = percent; }); });
    menu.addSubMenu (tr ("UI scale"), scales);
    menu.addSeparator();
    menu.addItem (tr ("Customize toolbar..."), [this] { showCustomizeToolbar(); });
    menu.addItem (tr ("Reset toolbar to default"), ! toolbarlayout::isDefault (toolbarLayout), false,
                  [this] { setToolbarLayout ({}, true); });
    return menu;
}

void MainComponent::showToolbarMenu()
{
    makeToolbarMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void MainComponent::setToolbarEditing (bool on)
{
    if (on == isEditingToolbar())
        return;
    if (! on)
    {
        removeChildComponent (editOverlay.get());
        editOverlay.reset();
        resized();
        repaint();
        return;
    }
    if (! toolbarLayout.visible)
    {
        auto layout = toolbarLayout;
        layout.visible = true;
        setToolbarLayout (layout, true);
    }
    juce::Component::SafePointer<MainComponent> safe (this);
    toolbar::EditOverlay::Host host;
    host.getLayout = [this] { return toolbarLayout; };
    host.setLayout = [this] (const toolbarlayout::Layout& layout) { setToolbarLayout (layout, true); };
    host.groupBounds = [this] { return groupRects; };
    host.toolbarArea = [this] { return menuHintArea; };
    host.snapshot = [this] (juce::Rectangle<int> area) {
        if (editOverlay != nullptr)
            editOverlay->setVisible (false);
        auto image = createComponentSnapshot (area, true, 1.0f);
        if (editOverlay != nullptr)
            editOverlay->setVisible (true);
        return image;
    };
    host.onDone = [safe] {
        juce::MessageManager::callAsync ([safe] {
            if (safe != nullptr && safe->isEditingToolbar())
                safe->setToolbarEditing (false);
        });
    };
    editOverlay = std::make_unique<toolbar::EditOverlay> (std::move (host), toolbarHeight);
    addAndMakeVisible (*editOverlay);
    resized();
    repaint();
    if (isShowing())
        editOverlay->grabKeyboardFocus();
}

void MainComponent::showCustomizeToolbar()
{
    auto panel = std::make_unique<toolbar::CustomizePanel> (toolbarLayout);
    juce::Component::SafePointer<MainComponent> safe (this);
    panel->onChange = [safe] (const toolbarlayout::Layout& layout) {
        if (safe != nullptr)
            safe->setToolbarLayout (layout, true);
    };
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = tr ("Customize toolbar");
    options.dialogBackgroundColour = theme::boxFill;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.componentToCentreAround = this;
    options.content.setOwned (panel.release());
    if (auto* window = options.launchAsync())
        prepareSecondaryWindow (window);
}

void MainComponent::undoCommand()
{
    const bool redoWaiting = engine.historyStepCount() - 1 - engine.currentHistoryStep() > 0;
    stepHistory (! alternateUndo && redoWaiting);
}

void MainComponent::stepHistory (bool redo)
{
    const int undoCount = engine.currentHistoryStep();
    const int redoCount = engine.historyStepCount() - 1 - undoCount;
    ChangeLabel label;
    if (redo)
    {
        if (redoCount <= 0)
            return;
        label = engine.historyLabel (undoCount + 1);
        engine.redo();
    }
    else
    {
        if (undoCount <= 0)
            return;
        label = engine.historyLabel (undoCount);
        engine.undo();
    }
    const auto name = trArgs (label.text, { juce::String::fromUTF8 (label.argument.c_str()) });
    ui::Hint hint;
    hint.text = trArgs (redo ? "Redone: {0}" : "Undone: {0}", { name });
    hint.value = trArgs ("Level {0}/{1}", { juce::String (engine.currentHistoryStep() + 1),
                                            juce::String (undoCount + redoCount + 1) });
    ui::setTransientHint (hint, 2500);
}

juce::Rectangle<int> MainComponent::snapshotArea (bool playlistPanel) const
{
    const juce::Component& view = playlistPanel ? static_cast<const juce::Component&> (playlist) : pianoRoll;
    if (! view.isVisible() || view.getParentComponent() == nullptr || ! isParentOf (&view))
        return {};
    const auto b = getLocalArea (&view, view.getLocalBounds());
    const int left = juce::jmax (b.getX(), 0), top = juce::jmax (b.getY(), 0);
    const int right = juce::jmin (getWidth(), b.getX() + juce::jlimit (0, 900, b.getWidth()));
    const int bottom = juce::jmin (getHeight(), b.getY() + 40);
    if (right - left < 0 || bottom - top < 0)
        return {};
    return { left, top, right - left, bottom - top };
}
} // namespace kelv
