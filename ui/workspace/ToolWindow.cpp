#include "ui/workspace/ToolWindow.h"

#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

namespace kelv
{
namespace
{
juce::Array<ToolWindow*>& toolWindows()
{
    static juce::Array<ToolWindow*> windows;
    return windows;
}
} // namespace

ToolWindow::ToolWindow (const juce::String& title, const juce::String& keyToUse)
    : juce::DocumentWindow (title, theme::boxFill, juce::DocumentWindow::closeButton, true), key (keyToUse)
{
    setUsingNativeTitleBar (true);
}

ToolWindow::~ToolWindow()
{
    toolWindows().removeFirstMatchingValue (this);
}

void ToolWindow::closeSoon()
{
    if (isActiveWindow())
        if (auto* main = juce::TopLevelWindow::getTopLevelWindow (0); main != nullptr && main != this)
            main->toFront (true);
    setVisible (false);
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<ToolWindow> (this)] {
        delete window.getComponent();
    });
}

bool ToolWindow::keyPressed (const juce::KeyPress& press)
{
    if (press.getKeyCode() == juce::KeyPress::escapeKey)
    {
        closeSoon();
        return true;
    }
    return false;
}

void ToolWindow::closeButtonPressed()
{
    closeSoon();
}

ToolWindow* openToolWindow (std::unique_ptr<juce::Component> panel, const juce::String& title, const juce::String& key)
{
    if (key.isNotEmpty())
        if (auto* open = findToolWindow (key))
            delete open;

    auto* window = new ToolWindow (title, key);
    toolWindows().add (window);

    // A panel larger than the display scrolls inside a viewport instead of growing past the screen.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                          ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                          : juce::Rectangle<int> (0, 0, 1920, 1080);
    const auto limit = area.reduced (20, 40);
    if (panel->getWidth() > limit.getWidth() || panel->getHeight() > limit.getHeight())
    {
        auto viewport = std::make_unique<juce::Viewport>();
        viewport->setViewedComponent (panel.release(), true);
        viewport->setSize (std::min (viewport->getViewedComponent()->getWidth() + viewport->getScrollBarThickness(), limit.getWidth()),
                           std::min (viewport->getViewedComponent()->getHeight() + viewport->getScrollBarThickness(), limit.getHeight()));
        window->setContentOwned (viewport.release(), true);
    }
    else
        window->setContentOwned (panel.release(), true);

    window->setResizable (false, false);
    if (auto* active = juce::TopLevelWindow::getActiveTopLevelWindow(); active != nullptr && active != window)
    {
        const auto b = active->getScreenBounds();
        window->setCentrePosition (b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2);
    }
    else
        window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    prepareSecondaryWindow (window);
    window->toFront (true);
    return window;
}

ToolWindow* findToolWindow (const juce::String& key)
{
    for (auto* window : toolWindows())
        if (window->key == key && window->isVisible())
            return window;
    return nullptr;
}

void closeToolWindowOf (juce::Component* component)
{
    if (component == nullptr)
        return;
    for (auto* parent = component->getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
        if (auto* window = dynamic_cast<ToolWindow*> (parent))
        {
            window->closeSoon();
            return;
        }
}

void closeAllToolWindows()
{
    auto& windows = toolWindows();
    while (! windows.isEmpty())
        delete windows.getLast();
}

int toolWindowCount()
{
    return toolWindows().size();
}
} // namespace kelv
