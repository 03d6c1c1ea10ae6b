#include "app/KelvApplication.h"

#include "app/CommandLine.h"
#include "app/RenderMode.h"
#include "app/platform/Folders.h"
#include "app/Translation.h"
#include "app/Version.h"

#include <iostream>

namespace kelv
{
class KelvApplication::MainWindow : public juce::DocumentWindow
{
public:
    MainWindow()
        : juce::DocumentWindow ("Tavlen", juce::Colours::darkgrey, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar (true);
        setResizable (true, true);
        centreWithSize (1280, 800);
        setVisible (true);
    }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

KelvApplication::KelvApplication() = default;
KelvApplication::~KelvApplication() = default;

const juce::String KelvApplication::getApplicationVersion()
{
    return kelvVersionString;
}

void KelvApplication::initialise (const juce::String& commandLine)
{
    const auto request = parseCommandLine (juce::StringArray::fromTokens (commandLine, true));

    switch (request.mode)
    {
        case CommandLineRequest::Mode::showHelp:
            std::cout << helpText() << std::flush;
            quit();
            return;
        case CommandLineRequest::Mode::showVersion:
            std::cout << versionText() << std::endl;
            quit();
            return;
        case CommandLineRequest::Mode::unknownOption:
            std::cerr << "Tavlen: unknown option " << request.unknown << "\n" << helpText() << std::flush;
            setApplicationReturnValue (2);
            quit();
            return;
        case CommandLineRequest::Mode::badArgument:
            std::cerr << "Tavlen: " << request.problem << "\n" << helpText() << std::flush;
            setApplicationReturnValue (2);
            quit();
            return;
        case CommandLineRequest::Mode::render:
        {
            RenderRequest render;
            render.output = platform::toFile (request.renderOutput.toStdString());
            if (request.renderProject.isNotEmpty())
                render.project = platform::toFile (request.renderProject.toStdString());
            render.seconds = request.renderSeconds;
            render.sampleRate = request.renderRate;
            const auto result = renderToWav (render);
            (result.ok ? std::cout : std::cerr) << (result.ok ? "" : "Tavlen: ") << result.message << std::endl;
            setApplicationReturnValue (result.ok ? 0 : 1);
            quit();
            return;
        }
        case CommandLineRequest::Mode::normalStart:
            break;
    }

    setCurrentLanguage (request.language.isNotEmpty() ? request.language : readSavedLanguage());

    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << "Tavlen: no display is available; nothing to show.\n";
        setApplicationReturnValue (1);
        quit();
        return;
    }
    mainWindow = std::make_unique<MainWindow>();
}

void KelvApplication::shutdown()
{
    mainWindow.reset();
}
} // namespace kelv
