#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
#include "plugins/PluginGestureHook.h"
#include "ui/automation/AutomationItems.h"
#include "ui/automation/TargetNames.h"
#include "ui/export/ExportPanel.h"
#include "ui/mainwindow/MainWindowHooks.h"
#include "ui/mixer/MixerOptions.h"
#include "ui/mixer/MixerStrips.h"
#include "ui/project/SecondaryWindows.h"
#include "ui/toolbar/StartupSound.h"
#include "ui/widgets/SliderContract.h"
#include "ui/widgets/ValueInteraction.h"

namespace kelv
{
namespace ui
{
std::function<void (const juce::String&)>& previewSoundHook()
{
    static std::function<void (const juce::String&)> hook;
    return hook;
}
} // namespace ui

void MainComponent::installHooks()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    ui::installSliderContract();
    ui::touchedTargetHook = [this] (const AutomationTarget& target) { engine.noteControlTouched (target, 0); };
    ui::previewSoundHook() = [this] (const juce::String& path) { previewSound (path); };
    editEventsHook() = [this] (const AutomationTarget& target) {
        if (target.isChannelTarget() && target.a >= 0 && target.a < (int) engine.getSong().channels.size())
            engine.selectChannel (target.a);
        showPanel (workspace::pianoRoll);
        pianoRoll.centreOnNotes();
    };
    pluginGestureHook() = [this] (const juce::AudioPluginInstance& plugin, int parameter, bool starting) {
        if (const auto target = engine.targetForPluginParameter (&plugin, parameter))
        {
            if (starting)
                engine.noteControlTouched (*target, 1);
            else
                engine.noteControlReleased (*target);
        }
    };
    engine.targetNamer = [this] (const AutomationTarget& target) { return describeAutomationTarget (engine, target).toStdString(); };
    engine.onUndoLeftAlone = [safe] (const juce::StringArray& names) {
        if (safe == nullptr)
            return;
        ui::Hint hint;
        hint.text = trArgs ("Undo left alone what someone else changed since: {0}", { names.joinIntoString (", ") });
        ui::setTransientHint (hint, 4000);
    };
    // The mixer renders its tracks through the export dialog and leaves option changes to the window.
    mixerRenderHook = [safe] (std::vector<int> tracks, std::function<void (std::vector<juce::File>)> done) {
        if (safe == nullptr)
            return;
        const auto folder = safe->projectFile.existsAsFile() ? safe->projectFile.getParentDirectory() : juce::File();
        showRenderMixerTracksPanel (safe->engine, folder, safe->projectName, std::move (tracks),
                                    [done] (const std::vector<juce::File>& files) {
                                        if (done)
                                            done (files);
                                    });
    };
    mixeroptions::onChanged = [safe] {
        if (safe == nullptr)
            return;
        safe->saveUiOptions();
        safe->mixer.resized();
        safe->mixer.repaint();
    };
    if (fullStart)
    {
        // Kept after destruction; the safe pointer makes a late call do nothing.
        ui::saveOptionsHook() = [safe] {
            if (safe != nullptr)
                safe->saveUiOptions();
        };
        EditorGlobals::instance().onFollowChanged = [safe] {
            if (safe != nullptr)
                safe->saveUiOptions();
        };
    }
}

juce::String MainComponent::traceStatusLine (std::array<double, 24>& last) const
{
    const auto& stats = engine.getRealtimeStats();
    const double callbacks = (double) stats.callbacks.load(), over = (double) stats.overDeadline.load(),
                 late = (double) stats.lateCalls.load();
    auto* device = const_cast<AudioEngine&> (engine).getDeviceManager().getCurrentAudioDevice();
    const double cpu = device != nullptr ? const_cast<AudioEngine&> (engine).getDeviceManager().getCpuUsage() * 100.0 : 0.0;
    const auto line = "audio: callbacks " + juce::String ((juce::int64) (callbacks - last[0])) + ", over deadline "
                      + juce::String ((juce::int64) (over - last[1])) + ", late " + juce::String ((juce::int64) (late - last[3]))
                      + ", max load since start " + juce::String ((double) stats.peakLoad.load() / 10.0) + "%, cpu "
                      + juce::String (cpu, 1) + "%";
    last[0] = callbacks, last[1] = over, last[2] = (double) stats.nearDeadline.load(), last[3] = late;
    last[4] = (double) stats.peakLoad.load() / 1000.0;
    return line;
}

void MainComponent::removeHooks()
{
    engine.onUndoLeftAlone = nullptr;
    ui::shortcutTextHook() = nullptr;
    EditorGlobals::instance().onFollowChanged = nullptr;
    ui::removeSliderContract();
    ui::touchedTargetHook = nullptr;
    ui::previewSoundHook() = nullptr;
    editEventsHook() = nullptr;
    pluginGestureHook() = nullptr;
    engine.targetNamer = nullptr;
    mixerRenderHook = nullptr;
    mixeroptions::onChanged = nullptr;
}

void MainComponent::previewSound (const juce::String& path)
{
    SamplePtr sample;
    if (path.isNotEmpty() && juce::File (path).existsAsFile())
        sample = loadSample (engine.getFormats(), path);
    if (sample == nullptr)
        sample = makeStartupSound();
    engine.playPreview (std::move (sample), false, 0.8f, false);
}
} // namespace kelv
