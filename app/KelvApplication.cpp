#include "app/KelvApplication.h"

#include "app/CommandLine.h"
#include "app/RenderMode.h"
#include "app/platform/Folders.h"
#include "app/Translation.h"
#include "app/Version.h"
#include "engine/AudioEngine.h"
#include "instruments/soundfont/SfzReader.h"
#include "io/ProjectFile.h"
#include "ui/extrafx/ExtraShots.h"
#include "ui/fxeditor/SlotEditorWindow.h"
#include "ui/mainwindow/MainComponent.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/theme/Theme.h"

#include <iostream>
#include <unistd.h>

namespace kelv
{
/** The application's main window: it creates the audio engine first and then the main
    component, which refers to the engine and is destroyed before it. */
class KelvApplication::MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& fileToOpen)
        : juce::DocumentWindow ("Tavlen", theme::background, juce::DocumentWindow::allButtons)
    {
        engine = std::make_unique<AudioEngine> (true);
        setUsingNativeTitleBar (true);
        setContentOwned (new MainComponent (*engine, true), true);
        if (fileToOpen.isNotEmpty())
            openProject (platform::toFile (fileToOpen.toStdString()));
        setResizable (true, true);
        setResizeLimits (640, 400, 10000, 10000);
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        centreWithSize (juce::jmin (1600, area.getWidth()), juce::jmin (960, area.getHeight()));
        main().updateTitle();
        setVisible (true);
    }

    ~MainWindow() override
    {
        clearContentComponent();
        engine.reset();
    }

    MainComponent& main() { return *static_cast<MainComponent*> (getContentComponent()); }
    AudioEngine& getEngine() { return *engine; }

    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    void openProject (const juce::File& file)
    {
        juce::String error;
        auto song = ProjectFile::load (file, error);
        if (! song)
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Open project"),
                                                    trArgs ("Tavlen could not open {0}: {1}", { file.getFullPathName(), error }));
            return;
        }
        engine->setSong (std::move (*song));
        main().projectFile = file;
        main().projectName = file.getFileNameWithoutExtension();
        main().refreshSongControls();
    }

    std::unique_ptr<AudioEngine> engine;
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
    sfz::setAudioLoader (sfz::basicFormatLoader());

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
            // Progress only on a terminal: a script reading the output gets the result line alone.
            if (isatty (STDERR_FILENO))
                render.progress = [lastShown = -1] (double fraction) mutable
                {
                    const int percent = juce::jlimit (0, 100, (int) (fraction * 100.0));
                    if (percent == lastShown)
                        return;
                    lastShown = percent;
                    std::cerr << "\rRendering " << percent << "%" << (percent == 100 ? "\n" : "") << std::flush;
                };
            const auto result = renderToFile (render);
            (result.ok ? std::cout : std::cerr) << (result.ok ? "" : "Tavlen: ") << result.message << std::endl;
            setApplicationReturnValue (result.ok ? 0 : 1);
            quit();
            return;
        }
        case CommandLineRequest::Mode::extraShots:
        {
            lookAndFeel = std::make_unique<theme::LookAndFeel>();
            juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
            bool ok = false;
            {
                AudioEngine engine (false);
                const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (request.shotFolder);
                if (! folder.createDirectory() || ! folder.hasWriteAccess())
                {
                    std::cerr << "Tavlen: cannot write to the folder " << folder.getFullPathName() << std::endl;
                    setApplicationReturnValue (1);
                    quit();
                    return;
                }
                ok = runDrExtraShots (engine, folder);
                closeAllSlotEditors (engine);
                (ok ? std::cout : std::cerr) << (ok ? "" : "Tavlen: ") << "pictures and report in " << folder.getFullPathName()
                                             << (ok ? "" : " (some failed; see report.txt)") << std::endl;
            }
            setApplicationReturnValue (ok ? 0 : 1);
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
    lookAndFeel = std::make_unique<theme::LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    mainWindow = std::make_unique<MainWindow> (request.fileToOpen);
}

void KelvApplication::systemRequestedQuit()
{
    if (mainWindow == nullptr || ! mainWindow->getEngine().songModified)
    {
        quit();
        return;
    }
    // Nothing is lost without the user saying so.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, tr ("Quit"),
                                        tr ("The project has unsaved changes. Quit without saving them?"),
                                        tr ("Quit"), tr ("Cancel"), nullptr,
                                        juce::ModalCallbackFunction::create ([] (int result) {
                                            if (result == 1)
                                                juce::JUCEApplication::quit();
                                        }));
}

void KelvApplication::shutdown()
{
    mainWindow.reset();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel.reset();
}
} // namespace kelv
