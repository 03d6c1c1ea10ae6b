#include "ui/widgets/SmallDialogs.h"

namespace kelv
{
void showMessageAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    // alert windows measure the screen they open on
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    juce::AlertWindow::showMessageBoxAsync (icon, title, text);
}
} // namespace kelv
