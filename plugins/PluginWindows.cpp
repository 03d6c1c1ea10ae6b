#include "plugins/PluginWindows.h"

#include "plugins/InstrumentPluginWindows.h"
#include "plugins/PluginEffect.h"
#include "presets/files/PluginPresetBar.h"

#include <algorithm>
#include <vector>

namespace kelv
{
namespace
{
/** A hosted plugin's own editor (or the generic one when it has none); owns a reference to the
    live effect so the plugin outlives a rack rebuild while its window is open. */
class PluginWindow final : public juce::DocumentWindow
{
public:
    PluginWindow (std::shared_ptr<Effect> live, PluginEffect& plugin, const juce::String& title, std::function<void()> onPresetChanged)
        : juce::DocumentWindow (title, juce::Colours::darkgrey, juce::DocumentWindow::closeButton), effect (std::move (live)),
          processor (&plugin.instance())
    {
        setUsingNativeTitleBar (true);
        auto& instance = plugin.instance();
        juce::AudioProcessorEditor* editor = instance.hasEditor() ? instance.createEditorIfNeeded() : nullptr;
        if (editor == nullptr)
            editor = new juce::GenericAudioProcessorEditor (instance);
        setContentOwned (pluginpresetui::withPresetBar (&instance, editor, std::move (onPresetChanged)).release(), true);
    }

    ~PluginWindow() override { clearContentComponent(); }

    const Effect* shows() const { return effect.get(); }
    juce::AudioProcessor* showsProcessor() const { return processor; }
    void activeWindowStatusChanged() override
    {
        if (isActiveWindow())
            notePluginWindowActivated (processor);
    }
    void closeButtonPressed() override { closeLater(); }
    void closeLater();

private:
    std::shared_ptr<Effect> effect;
    juce::AudioProcessor* processor;
};

struct OpenPluginWindows final : juce::DeletedAtShutdown
{
    std::vector<std::unique_ptr<PluginWindow>> windows;
    ~OpenPluginWindows() override { clearSingletonInstance(); }
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (OpenPluginWindows)
};
JUCE_IMPLEMENT_SINGLETON (OpenPluginWindows)

void PluginWindow::closeLater()
{
    setVisible (false);
    juce::MessageManager::callAsync ([this] {
        if (auto* open = OpenPluginWindows::getInstanceWithoutCreating())
            open->windows.erase (std::remove_if (open->windows.begin(), open->windows.end(), [this] (const auto& w) { return w.get() == this; }),
                                 open->windows.end());
    });
}

PluginWindow* findWindow (const Effect& effect)
{
    if (auto* open = OpenPluginWindows::getInstanceWithoutCreating())
        for (auto& w : open->windows)
            if (w->isVisible() && w->shows() == &effect)
                return w.get();
    return nullptr;
}
} // namespace

bool hasPluginWindow (const Effect& effect)
{
    return findWindow (effect) != nullptr;
}

bool closePluginWindowFor (const Effect& effect)
{
    auto* window = findWindow (effect);
    if (window == nullptr)
        return false;
    window->closeLater();
    return true;
}

void closeAllEffectPluginWindows()
{
    if (auto* open = OpenPluginWindows::getInstanceWithoutCreating())
        open->windows.clear();
}

void closeAllPluginWindows()
{
    closeAllEffectPluginWindows();
    closeAllInstrumentPluginWindows();
}

namespace
{
juce::AudioProcessor* lastActivated = nullptr;
}

void notePluginWindowActivated (juce::AudioProcessor* processor) { lastActivated = processor; }

std::vector<juce::AudioProcessor*> openPluginWindowProcessors()
{
    std::vector<juce::AudioProcessor*> list;
    if (auto* open = OpenPluginWindows::getInstanceWithoutCreating())
        for (auto& w : open->windows)
            if (w->isVisible())
                list.push_back (w->showsProcessor());
    for (auto* p : instrumentPluginWindowProcessors())
        list.push_back (p);
    const auto last = std::find (list.begin(), list.end(), lastActivated);
    if (lastActivated != nullptr && last != list.end())
        std::rotate (list.begin(), last, last + 1);
    return list;
}

bool openPluginWindowFor (std::shared_ptr<Effect> effect, const juce::String& title, std::function<void()> onPresetChanged)
{
    auto* plugin = dynamic_cast<PluginEffect*> (effect.get());
    if (plugin == nullptr)
        return false;
    if (auto* open = findWindow (*effect))
    {
        open->toFront (true);
        return true;
    }
    auto window = std::make_unique<PluginWindow> (effect, *plugin, title, std::move (onPresetChanged));
    window->centreWithSize (std::max (window->getWidth(), 200), std::max (window->getHeight(), 100));
    window->setVisible (true);
    OpenPluginWindows::getInstance()->windows.push_back (std::move (window));
    return true;
}
} // namespace kelv
