#include "ui/workspace/ToolWindows.h"

#include "ui/theme/Theme.h"

#include <algorithm>
#include <vector>

namespace kelv
{
namespace
{
std::vector<std::unique_ptr<ToolWindow>>& openWindows()
{
    static std::vector<std::unique_ptr<ToolWindow>> windows;
    return windows;
}

/** Takes the window out of the list and destroys it. */
void destroyWindow (ToolWindow* window)
{
    auto& windows = openWindows();
    const auto it = std::find_if (windows.begin(), windows.end(), [window] (const auto& w) { return w.get() == window; });
    if (it == windows.end())
        return;
    auto owned = std::move (*it);
    windows.erase (it);
    owned.reset();
}
} // namespace

ToolWindow::ToolWindow (const juce::String& title, const juce::String& keyToUse, std::unique_ptr<juce::Component> content)
    : juce::DocumentWindow (title, juce::Colour (theme::background), juce::DocumentWindow::closeButton), key (keyToUse)
{
    setUsingNativeTitleBar (false);
    setResizable (true, false);
    const auto width = content->getWidth(), height = content->getHeight();
    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setViewedComponent (content.release(), true);
    viewport->setScrollBarsShown (false, false, true, true);
    viewport->setSize (width, height);
    setContentOwned (viewport.release(), true);
}

ToolWindow::~ToolWindow() = default;

void ToolWindow::closeButtonPressed() { closeSoon(); }

void ToolWindow::closeSoon()
{
    setVisible (false);
    juce::WeakReference<ToolWindow> weak (this);
    juce::MessageManager::callAsync ([weak] {
        if (weak != nullptr)
            destroyWindow (weak.get());
    });
}

ToolWindow* openToolWindow (std::unique_ptr<juce::Component> content, const juce::String& title, const juce::String& key)
{
    if (auto* old = findToolWindow (key))
        destroyWindow (old);
    auto window = std::make_unique<ToolWindow> (title, key, std::move (content));
    auto* raw = window.get();
    openWindows().push_back (std::move (window));
    raw->centreWithSize (raw->getWidth(), raw->getHeight());
    raw->setVisible (true);
    return raw;
}

ToolWindow* findToolWindow (const juce::String& key)
{
    for (const auto& w : openWindows())
        if (w->key == key && w->isVisible())
            return w.get();
    return nullptr;
}

void closeToolWindowOf (juce::Component* component)
{
    if (component == nullptr)
        return;
    if (auto* window = component->findParentComponentOfClass<ToolWindow>())
        window->closeSoon();
}

void destroyToolWindows (const juce::String& key)
{
    auto& windows = openWindows();
    std::vector<std::unique_ptr<ToolWindow>> doomed;
    for (auto it = windows.begin(); it != windows.end();)
    {
        if ((*it)->key == key)
        {
            doomed.push_back (std::move (*it));
            it = windows.erase (it);
        }
        else
        {
            ++it;
        }
    }
    doomed.clear();
}

void closeAllToolWindows()
{
    auto windows = std::move (openWindows());
    openWindows().clear();
    windows.clear();
}
} // namespace kelv
