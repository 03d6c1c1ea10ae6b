#include "plugins/InstrumentPluginWindows.h"

#include "plugins/PluginInstrument.h"
#include "plugins/PluginWindows.h"
#include "presets/files/PluginPresetBar.h"

#include <algorithm>
#include <vector>

namespace kelv
{
namespace
{
class InstrumentPluginWindow : public juce::DocumentWindow
{
public:
    InstrumentPluginWindow (std::shared_ptr<PluginInstrument> instrumentToHold, juce::AudioProcessor& processorToShow, const juce::String& title,
                  std::function<PluginRef* (Song&)> resolveRef, std::function<void()> onPresetChanged)
        : juce::DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton),
          instrument (std::move (instrumentToHold)), processor (processorToShow), resolve (std::move (resolveRef))
    {
        setUsingNativeTitleBar (false);
        juce::AudioProcessorEditor* editor = processor.hasEditor() ? processor.createEditorIfNeeded() : nullptr;
        if (editor == nullptr)
            editor = new juce::GenericAudioProcessorEditor (processor);
        setContentOwned (pluginpresetui::withPresetBar (dynamic_cast<juce::AudioPluginInstance*> (&processor), editor, std::move (onPresetChanged)).release(), true);
        setResizable (editor->isResizable(), false);
    }

    ~InstrumentPluginWindow() override
    {
        // The editor goes before the processor can.
        clearContentComponent();
    }

    void closeButtonPressed() override;
    void activeWindowStatusChanged() override
    {
        if (isActiveWindow())
            notePluginWindowActivated (&processor);
    }

    const std::shared_ptr<PluginInstrument> instrument;
    juce::AudioProcessor& processor;
    const std::function<PluginRef* (Song&)> resolve;
};

std::vector<std::unique_ptr<InstrumentPluginWindow>>& windows()
{
    static std::vector<std::unique_ptr<InstrumentPluginWindow>> list;
    return list;
}

InstrumentPluginWindow* find (juce::AudioProcessor* processor)
{
    for (const auto& w : windows())
        if (&w->processor == processor)
            return w.get();
    return nullptr;
}

void destroy (InstrumentPluginWindow* window)
{
    auto& list = windows();
    const auto it = std::find_if (list.begin(), list.end(), [window] (const auto& w) { return w.get() == window; });
    if (it == list.end())
        return;
    auto owned = std::move (*it);
    list.erase (it);
}

void InstrumentPluginWindow::closeButtonPressed()
{
    // Out of the list at once; destroyed from the message loop, as the button's call is still running.
    setVisible (false);
    auto& list = windows();
    const auto it = std::find_if (list.begin(), list.end(), [this] (const auto& w) { return w.get() == this; });
    if (it == list.end())
        return;
    std::shared_ptr<InstrumentPluginWindow> closing (std::move (*it));
    list.erase (it);
    juce::MessageManager::callAsync ([closing] {});
}
} // namespace

bool hasPluginWindow (juce::AudioProcessor* processor) { return processor != nullptr && find (processor) != nullptr; }

void closePluginWindowFor (juce::AudioProcessor* processor)
{
    if (auto* window = find (processor))
        destroy (window);
}

void showPluginWindow (std::shared_ptr<PluginInstrument> instrument, juce::AudioProcessor* processor, const juce::String& title,
                       std::function<PluginRef* (Song&)> resolve, std::function<void()> onPresetChanged)
{
    if (processor == nullptr)
        return;
    if (auto* open = find (processor))
    {
        open->toFront (true);
        return;
    }
    auto window = std::make_unique<InstrumentPluginWindow> (std::move (instrument), *processor, title, std::move (resolve),
                                                           std::move (onPresetChanged));
    auto* raw = window.get();
    windows().push_back (std::move (window));
    // Without a display (headless runs) the window is kept but not put on a screen.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        raw->centreWithSize (raw->getWidth(), raw->getHeight());
        raw->setVisible (true);
    }
}

std::vector<juce::AudioProcessor*> instrumentPluginWindowProcessors()
{
    std::vector<juce::AudioProcessor*> list;
    for (const auto& w : windows())
        list.push_back (&w->processor);
    return list;
}

void closeAllInstrumentPluginWindows()
{
    auto doomed = std::move (windows());
    windows().clear();
}
} // namespace kelv
