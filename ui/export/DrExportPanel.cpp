#include "ui/export/DrExportPanel.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "io/export/DrExport.h"
#include "io/export/ExportJob.h"
#include "io/export/MessageThreadOwned.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/FileChoosers.h"

namespace kelv
{
namespace
{
    // Remembered while the program runs, never saved.
    juce::File lastFolder;
    bool lastPackage = false;
    bool lastNearest = false;

    constexpr int formatGroup = 17101;
    constexpr int choiceGroup = 17102;


    void closeEnclosingDialog (juce::Component& c)
    {
        if (auto* dialog = c.findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    }

    /** The account of a finished export, with the way to its file. */
    class ReportPanel : public juce::Component
    {
    public:
        ReportPanel (const juce::File& target, const juce::String& report) : file (target)
        {
            heading.setText (trArgs ("{0} saved.", { target.getFileName() }), juce::dontSendNotification);
            heading.setFont (juce::Font (13.0f, juce::Font::bold));
            heading.setColour (juce::Label::textColourId, theme::text);
            text.setMultiLine (true, true);
            text.setReadOnly (true);
            text.setScrollbarsShown (true);
            text.setCaretVisible (false);
            text.setFont (juce::Font (12.0f));
            text.setText (report.isEmpty() ? tr ("Everything went over as DO Rodive's own data.") : report, false);
            showButton.onClick = [this] { file.revealToUser(); };
            closeButton.onClick = [this] { closeEnclosingDialog (*this); };
            for (juce::Component* c : { (juce::Component*) &heading, (juce::Component*) &text, (juce::Component*) &showButton,
                                        (juce::Component*) &closeButton })
                addAndMakeVisible (c);
            setSize (620, 440);
        }

        void paint (juce::Graphics& g) override { g.fillAll (theme::background); }

        void resized() override
        {
            auto area = getLocalBounds().reduced (12);
            heading.setBounds (area.removeFromTop (24));
            area.removeFromTop (4);
            auto buttons = area.removeFromBottom (28);
            area.removeFromBottom (8);
            text.setBounds (area);
            closeButton.setBounds (buttons.removeFromRight (100));
            buttons.removeFromRight (8);
            showButton.setBounds (buttons.removeFromRight (140));
        }

    private:
        juce::File file;
        juce::Label heading;
        juce::TextEditor text;
        juce::TextButton showButton { tr ("Show in folder") }, closeButton { tr ("Close") };
    };

    /** Runs the export behind a progress window; the renders are built on the message thread. */
    class DrExportThread : public juce::ThreadWithProgressWindow
    {
    public:
        DrExportThread() : juce::ThreadWithProgressWindow (tr ("Exporting to DO Rodive..."), true, true, 10000, {}, nullptr) {}

        void run() override
        {
            const dorodive::RenderFunction render = [this] (const Song& renderSong, const ExportSettings& request, const juce::File& file,
                                                            const std::function<bool (double)>& progress, juce::String& message)
            {
                MessageThreadOwned<ExportJob> job ([] (std::function<void()> f) { juce::MessageManager::callAsync (std::move (f)); },
                                                   [this] { return threadShouldExit(); });
                auto* made = job.create ([&] { return std::make_unique<ExportJob> (renderSong, request, file); });
                if (made == nullptr)
                    return false;
                return made->run (progress, message);
            };
            const dorodive::ProgressFunction progress = [this] (double fraction, const juce::String& label)
            {
                setProgress (fraction);
                setStatusMessage (label);
                return ! threadShouldExit();
            };
            result = dorodive::exportProject (song, options, target, zip, renderFolder, sampleRate, render, progress, written, error);
        }

        void threadComplete (bool userPressedCancel) override
        {
            if (zip)
                renderFolder.deleteRecursively();
            if (result)
                launchSecondaryDialog (new ReportPanel (target, dorodive::describeWritten (written, [] (const juce::String& s) { return tr (s.toRawUTF8()); })),
                              tr ("Export to DO Rodive"), true);
            else if (! userPressedCancel)
                juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not export"), error);
            juce::MessageManager::callAsync ([this] { delete this; });
        }

        Song song;
        drpexport::Options options;
        juce::File target, renderFolder;
        bool zip = false;
        double sampleRate = 44100.0;
        dorodive::Written written;
        juce::String error;
        bool result = false;
    };
} // namespace

DrExportPanel::DrExportPanel (AudioEngine& e, const juce::File& projectFolder, const juce::String& name, bool exportEnabled)
    : projectButton (tr ("DO Rodive project (.drp)")),
      packageButton (tr ("Zipped project bundle (.zip, with every sample)")),
      renderButton (tr ("Render them to audio (sounds the same)")),
      nearestButton (tr ("Use the nearest DR plugin (stays editable, may sound different)")),
      exportButton (tr ("Export...")),
      cancelButton (tr ("Cancel")),
      engine (e),
      folder (projectFolder),
      projectName (name)
{
    for (auto* title : { &saveAsTitle, &missingTitle })
    {
        title->setFont (juce::Font (13.0f, juce::Font::bold));
        title->setColour (juce::Label::textColourId, theme::text);
        addAndMakeVisible (title);
    }
    saveAsTitle.setText (tr ("Save as"), juce::dontSendNotification);
    missingTitle.setText (tr ("What DO Rodive doesn't have"), juce::dontSendNotification);

    const auto options = dorodive::optionsFor (&engine.getPluginHost(), drpexport::KelvOnly::render, engine.getSong());
    const auto plan = drpexport::planExport (engine.getSong(), options);
    plannedChannels = plan.channels;
    plannedInserts = plan.inserts;

    projectButton.setRadioGroupId (formatGroup);
    packageButton.setRadioGroupId (formatGroup);
    renderButton.setRadioGroupId (choiceGroup);
    nearestButton.setRadioGroupId (choiceGroup);
    for (auto* b : { &projectButton, &packageButton, &renderButton, &nearestButton })
    {
        b->setColour (juce::ToggleButton::textColourId, theme::text);
        b->onClick = [this] { updateExplanation(); };
        addAndMakeVisible (b);
    }
    (lastPackage ? packageButton : projectButton).setToggleState (true, juce::dontSendNotification);
    (lastNearest ? nearestButton : renderButton).setToggleState (true, juce::dontSendNotification);

    explanation.setFont (juce::Font (12.0f));
    explanation.setColour (juce::Label::textColourId, theme::textDim);
    explanation.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (explanation);

    exportButton.onClick = [this] { chooseFile(); };
    cancelButton.onClick = [this] { closeDialog(); };
    exportButton.setEnabled (exportEnabled);
    addAndMakeVisible (exportButton);
    addAndMakeVisible (cancelButton);
    updateExplanation();
    setSize (520, 330);
}

DrExportPanel::~DrExportPanel() = default;

void DrExportPanel::updateExplanation()
{
    lastPackage = packageButton.getToggleState();
    lastNearest = nearestButton.getToggleState();
    juce::String text;
    if (lastNearest)
        text = tr ("Tavlen-only effects become the nearest DR plugin where there is one; Tavlen-only instruments are left out.");
    else if (plannedChannels.empty() && plannedInserts.empty())
        text = tr ("Nothing needs rendering: everything goes over as DO Rodive's own data.");
    else
        text = trArgs ("{0} channel(s) and {1} mixer insert(s) will be rendered to audio first.",
                       { juce::String ((int) plannedChannels.size()), juce::String ((int) plannedInserts.size()) });
    explanation.setText (text + "\n" + tr ("A report lists what went over exactly, what was rendered, replaced or left out."),
                         juce::dontSendNotification);
}

void DrExportPanel::paint (juce::Graphics& g) { g.fillAll (theme::background); }

void DrExportPanel::resized()
{
    auto area = getLocalBounds().reduced (14);
    auto take = [&area] (int h) { return area.removeFromTop (std::min (h, std::max (area.getHeight(), 0))); };
    saveAsTitle.setBounds (take (22));
    projectButton.setBounds (take (24));
    packageButton.setBounds (take (24));
    take (10);
    missingTitle.setBounds (take (22));
    renderButton.setBounds (take (24));
    nearestButton.setBounds (take (24));
    auto buttons = area.removeFromBottom (std::min (28, area.getHeight()));
    cancelButton.setBounds (buttons.removeFromRight (std::min (100, buttons.getWidth())));
    buttons.removeFromRight (std::min (8, buttons.getWidth()));
    exportButton.setBounds (buttons.removeFromRight (std::min (120, buttons.getWidth())));
    area.removeFromTop (std::min (8, area.getHeight()));
    area.removeFromBottom (std::min (8, area.getHeight()));
    explanation.setBounds (area);
}

void DrExportPanel::closeDialog() { closeEnclosingDialog (*this); }

void DrExportPanel::chooseFile()
{
    const bool zip = packageButton.getToggleState();
    const juce::String extension = zip ? ".zip" : ".drp";
    const auto base = lastFolder.isDirectory() ? lastFolder : folder;
    const auto initial = base.getChildFile (juce::File::createLegalFileName (projectName) + extension);
    ui::makeChooser (chooser, tr ("Export to DO Rodive"), initial, "*" + extension);
    juce::Component::SafePointer<DrExportPanel> safe (this);
    ui::launchChooser (chooser, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                       [safe, zip, extension] (const juce::FileChooser& fc)
                       {
                           auto* panel = safe.getComponent();
                           const auto chosen = fc.getResult();
                           if (panel == nullptr || chosen == juce::File())
                               return;
                           const auto target = chosen.withFileExtension (extension);
                           lastFolder = target.getParentDirectory();
                           const bool nearest = panel->nearestButton.getToggleState();
                           auto& engine = panel->engine;
                           panel->closeDialog();
                           engine.capturePluginStates();

                           auto* thread = new DrExportThread();
                           thread->song = engine.getSong();
                           thread->options = dorodive::optionsFor (&engine.getPluginHost(),
                                                                   nearest ? drpexport::KelvOnly::nearestDrPlugin : drpexport::KelvOnly::render,
                                                                   thread->song);
                           thread->target = target;
                           thread->zip = zip;
                           if (auto* device = engine.getDeviceManager().getCurrentAudioDevice())
                               thread->sampleRate = device->getCurrentSampleRate();
                           thread->renderFolder = zip ? juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                            .getNonexistentChildFile ("KELV DR export", "", false)
                                                      : target.getSiblingFile (target.getFileNameWithoutExtension() + " audio");
                           thread->launchThread (juce::Thread::Priority::normal);
                       });
}

void showDrExportPanel (AudioEngine& engine, const juce::File& folder, const juce::String& projectName)
{
    launchSecondaryDialog (new DrExportPanel (engine, folder, projectName.isEmpty() ? juce::String ("Tavlen") : projectName, true),
                  tr ("Export to DO Rodive"), true);
}
} // namespace kelv
