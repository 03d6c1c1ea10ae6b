#include "ui/pitchedit/TonovoWindow.h"

#include "engine/AudioEngine.h"
#include "fx/EffectKind.h"
#include "model/Song.h"
#include "ui/extrafx/ExtraWindows.h"
#include "ui/fxeditor/SlotGoneWatcher.h"
#include "ui/pitchedit/TonovoEditor.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"

#include <map>

namespace kelv
{
namespace
{
/** The open windows by (insert, slot); freed with the other GUI singletons at shutdown. */
struct TonovoWindowRegistry final : juce::DeletedAtShutdown
{
    std::map<std::pair<int, int>, std::unique_ptr<TonovoWindow>> windows;
    ~TonovoWindowRegistry() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (TonovoWindowRegistry)
};
JUCE_IMPLEMENT_SINGLETON (TonovoWindowRegistry)
} // namespace

TonovoWindow::TonovoWindow (const juce::String& title, AudioEngine& engine, int insert, int slot)
    : juce::DocumentWindow (title, theme::boxFill, juce::DocumentWindow::closeButton, true)
{
    watcher = std::make_unique<ui::SlotGoneWatcher> (engine, insert, slot, [this] { closeButtonPressed(); });
    setUsingNativeTitleBar (true);
    setContentOwned (new TonovoEditor (engine, insert, slot), true);
    setResizable (true, false);
    setResizeLimits (760, 420, 4000, 2000);
    centreWithSize (getWidth(), getHeight());
    setVisible (true);
    prepareSecondaryWindow (this);
}

TonovoWindow::~TonovoWindow()
{
    watcher.reset(); // before the editor it watches for
    clearContentComponent();
}

void TonovoWindow::closeButtonPressed()
{
    auto* registry = TonovoWindowRegistry::getInstanceWithoutCreating();
    if (registry == nullptr)
        return;
    for (const auto& [key, window] : registry->windows)
        if (window.get() == this)
        {
            // Never deleted inside its own button handler or its watcher's timer.
            juce::MessageManager::callAsync ([k = key] {
                if (auto* r = TonovoWindowRegistry::getInstanceWithoutCreating())
                    r->windows.erase (k);
            });
            return;
        }
}

TonovoWindow* TonovoWindow::find (int insert, int slot)
{
    auto* registry = TonovoWindowRegistry::getInstanceWithoutCreating();
    if (registry == nullptr)
        return nullptr;
    const auto found = registry->windows.find ({ insert, slot });
    return found != registry->windows.end() ? found->second.get() : nullptr;
}

void TonovoWindow::open (AudioEngine& engine, int insert, int slot)
{
    if (auto* window = find (insert, slot))
    {
        window->toFront (true);
        return;
    }
    const auto& song = engine.getSong();
    if (insert < 0 || slot < 0 || insert >= (int) song.mixer.size() || slot >= (int) song.mixer[(size_t) insert].effects.size())
        return;
    const auto kind = (EffectKind) song.mixer[(size_t) insert].effects[(size_t) slot].kind;
    auto window = std::make_unique<TonovoWindow> (drextra::extraWindowTitle (engine, insert, slot, kind), engine, insert, slot);
    TonovoWindowRegistry::getInstance()->windows[{ insert, slot }] = std::move (window);
}

void closeAllTonovoWindows()
{
    if (auto* registry = TonovoWindowRegistry::getInstanceWithoutCreating())
        registry->windows.clear();
}

std::unique_ptr<juce::Component> makeTonovoEditor (AudioEngine& engine, int insert, int slot)
{
    return std::make_unique<TonovoEditor> (engine, insert, slot);
}
} // namespace kelv
