#include "ui/project/SecondaryWindows.h"

#include "ui/theme/Theme.h"

namespace kelv
{
namespace
{
    std::function<bool (const juce::KeyPress&)>& secondaryKeyHandler()
    {
        static std::function<bool (const juce::KeyPress&)> handler;
        return handler;
    }

    /** One listener shared by every secondary window; it holds no state of its own. */
    struct ForwardingKeyListener final : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            auto& handler = secondaryKeyHandler();
            return handler ? handler (key) : false;
        }
    };

    ForwardingKeyListener& forwardingKeyListener()
    {
        static ForwardingKeyListener listener;
        return listener;
    }
} // namespace

void setSecondaryKeyHandler (std::function<bool (const juce::KeyPress&)> handler)
{
    secondaryKeyHandler() = std::move (handler);
}

void prepareSecondaryWindow (juce::Component* window)
{
    if (window == nullptr)
        return;

    // Removing first keeps one registration however often a window is prepared.
    window->removeKeyListener (&forwardingKeyListener());
    window->addKeyListener (&forwardingKeyListener());
}

void launchSecondaryDialog (juce::Component* content, const juce::String& title, bool resizable)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = title;
    options.dialogBackgroundColour = theme::background;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;
    options.useBottomRightCornerResizer = false;
    if (auto* window = options.launchAsync())
        prepareSecondaryWindow (window);
}

void showModalDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (juce::AlertWindow&, int)> onResult)
{
    auto* dialog = window.release();
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([dialog, onResult] (int result) {
                                 if (onResult)
                                     onResult (*dialog, result);
                             }),
                             true);
    prepareSecondaryWindow (dialog);
}
} // namespace kelv
