#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kelv
{
class KelvApplication : public juce::JUCEApplication
{
public:
    KelvApplication();
    ~KelvApplication() override;

    const juce::String getApplicationName() override { return "Tavlen"; }
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    /** Quits, asking first when the project has unsaved changes. */
    void systemRequestedQuit() override;

    class MainWindow;

private:
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
    std::unique_ptr<MainWindow> mainWindow;
};
} // namespace kelv
