#include "ui/export/AutoSampler.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "engine/AudioEngine.h"
#include "io/export/AutoSamplerRun.h"

namespace kelv
{
namespace
{
    bool validChannel (const Song& song, int channel) { return channel >= 0 && channel < (int) song.channels.size(); }

    void fillNotes (juce::ComboBox& box)
    {
        for (int key = 0; key < 128; ++key)
            box.addItem (autoSamplerKeyName (key), key + 1);
    }
} // namespace

AutoSamplerSettings& rememberedAutoSamplerSettings()
{
    static AutoSamplerSettings settings;
    return settings;
}

AutoSamplerWindow::AutoSamplerWindow (const juce::String& channelName, const AutoSamplerSettings& shown)
    : juce::AlertWindow (tr ("Create sampled instrument"),
                         trArgs ("Plays {0} key by key and makes a Sampler channel of the recordings.", { channelName }),
                         juce::MessageBoxIconType::NoIcon)
{
    addComboBox ("low", {}, tr ("Low note"));
    addComboBox ("high", {}, tr ("High note"));
    for (const auto* id : { "low", "high" })
        fillNotes (*getComboBoxComponent (id));
    getComboBoxComponent ("low")->setSelectedItemIndex (shown.lowNote, juce::dontSendNotification);
    getComboBoxComponent ("high")->setSelectedItemIndex (shown.highNote, juce::dontSendNotification);

    addTextEditor ("zone", juce::String (shown.keysPerZone), tr ("Keys per zone"));
    addTextEditor ("root", juce::String (shown.rootOffset), tr ("Root offset"));
    addTextEditor ("layers", juce::String (shown.velocityLayers), tr ("Velocity layers"));
    addTextEditor ("maxvel", juce::String (shown.maxVelocity), tr ("Max velocity"));
    addTextEditor ("hold", juce::String (shown.releaseSeconds, 2), tr ("Release after (seconds)"));
    addTextEditor ("max", juce::String (shown.maxSecondsAfterRelease, 2), tr ("Max length after release (seconds)"));

    addComboBox ("stop", { tr ("Silence"), tr ("Max length") }, tr ("Stop on"));
    getComboBoxComponent ("stop")->setSelectedItemIndex (shown.stopOnSilence ? 0 : 1, juce::dontSendNotification);
    addComboBox ("bits", { tr ("16-bit integer"), tr ("32-bit float") }, tr ("Bit depth"));
    getComboBoxComponent ("bits")->setSelectedItemIndex (shown.floatSamples ? 1 : 0, juce::dontSendNotification);
    addComboBox ("chans", { tr ("Stereo"), tr ("Mono (merged)"), tr ("Mono (left only)"), tr ("Mono (right only)") }, tr ("Channels"));
    getComboBoxComponent ("chans")->setSelectedItemIndex (shown.channelMode, juce::dontSendNotification);

    const std::pair<juce::ToggleButton*, bool> toggles[] = { { &declickIn, shown.declickIn },
                                                             { &declickOut, shown.declickOut },
                                                             { &normalize, shown.normalize },
                                                             { &insertEffects, shown.insertEffects },
                                                             { &masterEffects, shown.masterEffects } };
    const char* texts[] = { "Declick in", "Declick out", "Normalize", "Enable insert effects", "Enable master effects" };
    for (size_t i = 0; i < 5; ++i)
    {
        auto* toggle = toggles[i].first;
        toggle->setButtonText (tr (texts[i]));
        toggle->setToggleState (toggles[i].second, juce::dontSendNotification);
        toggle->setSize (320, 22);
        addCustomComponent (toggle);
    }
    spacer.setSize (320, 14);
    addCustomComponent (&spacer);

    addButton (tr ("Start"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    addButton (tr ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
}

AutoSamplerSettings AutoSamplerWindow::settings()
{
    AutoSamplerSettings s;
    s.lowNote = getComboBoxComponent ("low")->getSelectedItemIndex();
    s.highNote = getComboBoxComponent ("high")->getSelectedItemIndex();
    s.keysPerZone = getTextEditorContents ("zone").getIntValue();
    s.rootOffset = getTextEditorContents ("root").getIntValue();
    s.velocityLayers = getTextEditorContents ("layers").getIntValue();
    s.maxVelocity = getTextEditorContents ("maxvel").getIntValue();
    s.releaseSeconds = getTextEditorContents ("hold").getDoubleValue();
    s.maxSecondsAfterRelease = getTextEditorContents ("max").getDoubleValue();
    s.stopOnSilence = getComboBoxComponent ("stop")->getSelectedItemIndex() == 0;
    s.floatSamples = getComboBoxComponent ("bits")->getSelectedItemIndex() == 1;
    s.channelMode = getComboBoxComponent ("chans")->getSelectedItemIndex();
    s.declickIn = declickIn.getToggleState();
    s.declickOut = declickOut.getToggleState();
    s.normalize = normalize.getToggleState();
    s.insertEffects = insertEffects.getToggleState();
    s.masterEffects = masterEffects.getToggleState();
    return clampAutoSamplerSettings (s);
}

AutoSamplerThread::AutoSamplerThread (AudioEngine& e, int sourceChannel, const AutoSamplerSettings& options, SamplePlan samplePlan,
                                      std::unique_ptr<ExportJob> exportJob, const juce::File& render, const juce::File& folder,
                                      const std::string& name)
    : juce::ThreadWithProgressWindow (tr ("Sampling the instrument..."), true, true, 10000, {}, nullptr),
      engine (e),
      channel (sourceChannel),
      settings (options),
      plan (std::move (samplePlan)),
      job (std::move (exportJob)),
      renderFile (render),
      sampleFolder (folder),
      channelName (name)
{
}

void AutoSamplerThread::run()
{
    const bool rendered = job->run ([this] (double fraction)
                                    {
                                        setProgress (0.9 * fraction);
                                        return ! threadShouldExit();
                                    },
                                    error);
    if (! rendered || threadShouldExit())
        return;
    setStatusMessage (tr ("Writing the samples..."));
    const bool wrote = writeSampleFiles (renderFile, sampleFolder, channelName, plan, settings,
                                         [this] (double fraction)
                                         {
                                             setProgress (0.9 + 0.1 * fraction);
                                             return ! threadShouldExit();
                                         },
                                         written, error);
    success = wrote && ! threadShouldExit();
}

void AutoSamplerThread::threadComplete (bool userPressedCancel)
{
    if (success && ! userPressedCancel)
        addSampledChannel (engine, channel, plan, settings, written);
    else if (! userPressedCancel)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not sample the instrument"), error);
    if (userPressedCancel || ! success)
        sampleFolder.deleteRecursively();
    renderFile.deleteFile();
    juce::MessageManager::callAsync ([this] { delete this; });
}

void addSampledChannel (AudioEngine& engine, int channel, const SamplePlan& plan, const AutoSamplerSettings& settings,
                        const std::vector<std::string>& files)
{
    engine.edit ([channel, zones = zonesFromSamples (plan, files), settings] (Song& song)
                 {
                     if (! validChannel (song, channel))
                         return;
                     auto made = makeSampledChannel (song.channels[(size_t) channel], zones, settings);
                     song.insertChannel (channel + 1, std::move (made));
                 },
                 true);
}

void startAutoSampler (AudioEngine& engine, int channel, const AutoSamplerSettings& options)
{
    auto& remembered = rememberedAutoSamplerSettings();
    remembered = clampAutoSamplerSettings (options);
    const auto settings = remembered;
    engine.capturePluginStates();
    const auto& song = engine.getSong();
    if (! validChannel (song, channel))
        return;
    auto plan = planSamples (settings, song.bpm);
    if (plan.entries.empty())
        return;

    const auto name = song.channels[(size_t) channel].name;
    const auto folder = makeSampleFolder (platform::musicFolder(), name);
    if (folder == juce::File())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tr ("Could not sample the instrument"),
                                                trArgs ("Could not create the folder {0}",
                                                        { platform::musicFolder().getChildFile ("Tavlen/Samples").getFullPathName() }));
        return;
    }
    const auto renderFile = folder.getChildFile ("render.tmp.wav");
    const auto exportOptions = autoSamplerExportOptions (settings, engine.getTransport().sampleRate.load());
    auto job = std::make_unique<ExportJob> (makeSamplingSong (song, channel, plan, settings), exportOptions, renderFile);
    (new AutoSamplerThread (engine, channel, settings, std::move (plan), std::move (job), renderFile, folder, name))->launchThread();
}

void showAutoSamplerDialog (AudioEngine& engine, int channel)
{
    if (! validChannel (engine.getSong(), channel))
        return;
    auto* window = new AutoSamplerWindow (juce::String::fromUTF8 (engine.getSong().channels[(size_t) channel].name.c_str()),
                                          rememberedAutoSamplerSettings());
    window->enterModalState (true, juce::ModalCallbackFunction::create ([window, &engine, channel] (int result)
                                                                        {
                                                                            if (result == 1)
                                                                                startAutoSampler (engine, channel, window->settings());
                                                                        }),
                             true);
}
} // namespace kelv
