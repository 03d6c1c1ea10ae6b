#include "ui/widgets/SmallDialogs.h"

#include "ui/mainwindow/MainWindowHooks.h"

namespace kelv
{
void showMessageAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    if (ui::canShowWindows())
        juce::AlertWindow::showMessageBoxAsync (icon, title, text);
}
} // namespace kelv
