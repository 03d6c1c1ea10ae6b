#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "app/platform/Folders.h"
#include "app/platform/Shell.h"
#include "engine/AudioEngine.h"
#include "plugins/PluginHost.h"
#include "ui/mainwindow/SongQueries.h"
#include "ui/mainwindow/UiOptions.h"
#include "ui/mainwindow/UiTrace.h"

namespace kelv
{
void MainComponent::timerCallback()
{
    const uitrace::Scope scope ("MainComponent timer");
    {
        const uitrace::Scope displays ("timer: toolbar displays");
        outputMonitor.refresh();
        timeDisplay.refresh();
        songPosition.refresh();
        masterVolumeKnob.refresh();
        masterPitchKnob.refresh();
        applyRecordQuantize();
        snapToggle.setToggleState (EditorGlobals::instance().snapOn(), juce::dontSendNotification);
    }

    if (engine.isStepEditOn())
        applyStepEdit();

    if (engine.songModified != lastModified)
    {
        const uitrace::Scope title ("timer: title");
        lastModified = engine.songModified;
        updateTitle();
    }

    {
        const uitrace::Scope target ("timer: project folder / recording target");
        updateRecordingTarget();
    }
    tickAutosaveClock();

    if (const int crashes = pluginCrashCount(); crashes != lastPluginCrashes)
    {
        lastPluginCrashes = crashes;
        reportPluginCrashes (recentPluginCrashes());
    }

    // A typing key released while another window had the keyboard, or the program in the
    // background, must not leave its note sounding.
    if (! audition.sounding().empty())
    {
        if (juce::Process::isForegroundProcess())
            keyStateChanged (false);
        else
            audition.stopAll();
    }

    {
        const uitrace::Scope hint ("timer: hint");
        refreshHint();
    }

    playButton.setToggleState (engine.isPlaying(), juce::dontSendNotification);

    if (meterTicks++ >= 7 && performanceMeter.isVisible())
    {
        const uitrace::Scope meter ("timer: performance meter");
        meterTicks = 0;
        const int polyphony = engine.isPlaying() ? notesSoundingAt (engine.getSong(), engine.currentTick()) : 0;
        performanceMeter.setLoad (engine.getDeviceManager().getCpuUsage(), processMemoryUsage(), polyphony);
        const auto& stats = engine.getRealtimeStats();
        auto* device = engine.getDeviceManager().getCurrentAudioDevice();
        performanceMeter.setGlitchCounts ((std::int64_t) stats.overDeadline.load(), (std::int64_t) stats.lateCalls.load(),
                                          0.0, {}, device != nullptr ? device->getXRunCount() : -1);
    }

    if (midiListTicks++ % 30 == 0)
        midiInputNames = engine.availableMidiInputs();
    midiLight.update (engine.midiActivity(), midiInputNames);

    if (shouldReclaimFocus())
        grabKeyboardFocus();
}

bool MainComponent::shouldReclaimFocus() const
{
    auto* window = getTopLevelComponent();
    if (window == nullptr || ! isShowing() || hasKeyboardFocus (true) || juce::Component::getCurrentlyModalComponent() != nullptr)
        return false;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return window->getPeer() != nullptr && window->getPeer()->isFocused() && focused == nullptr;
}

void MainComponent::reportPluginCrashes (const std::vector<PluginCrash>& crashes)
{
    if (crashes.empty())
        return;
    juce::StringArray names;
    juce::String line;
    for (const auto& crash : crashes)
    {
        names.addIfNotAlreadyThere (juce::String::fromUTF8 (crash.name.c_str()));
        line = juce::Time::getCurrentTime().toISO8601 (true) + "  " + juce::String::fromUTF8 (crash.name.c_str()) + "  "
               + platform::exceptionName ((juce::uint32) crash.code) + " 0x" + juce::String::toHexString ((juce::uint32) crash.code);
    }
    dataFolder().getChildFile ("plugin-crashes.log").appendText (line + "\n", false, false, "\r\n");
    juce::AlertWindow::showMessageBoxAsync (
        juce::MessageBoxIconType::WarningIcon, tr ("Plugin crashed"),
        trArgs ("The plugin \"{0}\" crashed and was switched off, so Tavlen and your project kept running (the effect is bypassed, an instrument stays silent). Save your project; the plugin loads again the next time you open it.",
                { names[names.size() - 1] }));
}

void MainComponent::refreshHint()
{
    ui::Hint hint;
    bool emphasis = false;
    if (engine.waitingForFirstNote.load() || engine.getTransport().countIn.load() > 0.0)
    {
        hint.text = statusText();
    }
    else if (const auto transient = ui::transientHint())
    {
        hint = *transient;
        emphasis = true;
    }
    else if (isShowing())
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        if (auto* under = source.getComponentUnderMouse(); under != nullptr && (under == this || isParentOf (under)))
        {
            const auto screen = source.isDragging() ? source.getLastMouseDownPosition() : source.getScreenPosition();
            hint = ui::hintAt (under, under->getLocalPoint (nullptr, screen).roundToInt());
            emphasis = source.isDragging();
        }
    }
    if (hint.isEmpty())
        hintBar.setHint (statusText(), {}, 0);
    else
        hintBar.setHint (hint, emphasis && hint.value.isNotEmpty());
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (fullStart && ! engine.staleHardwareInserts.empty())
        offerHardwareInsertPing (std::exchange (engine.staleHardwareInserts, {}));
    else
        engine.staleHardwareInserts.clear();

    const auto& song = engine.getSong();
    if (song.currentPattern != lastCurrentPattern)
    {
        const bool seenBefore = lastCurrentPattern >= 0;
        lastCurrentPattern = song.currentPattern;
        if (seenBefore && viewOptions().selectFirstChannelOnPatternChange.load())
        {
            const int channel = lowestChannelOf (song, song.currentPattern);
            if (channel >= 0 && channel != engine.getFocusedChannel())
                engine.selectChannel (channel);
        }
    }
    refreshToggleStates();
    tempoDisplay.repaint();

    filterBox.setText (channelDeck.filterName());

    if (lastChannelCount >= 0 && lastChannelCount != (int) song.channels.size())
    {
        lastChannelCount = (int) song.channels.size();
        channelDeck.syncWithSong();
    }
    refreshSongControls();

    // The views read the song when they paint; one repaint per notice is enough.
    channelDeck.repaint();
    pianoRoll.repaint();
    playlist.repaint();
    patternPicker.repaint();
    mixer.repaint();
}

void MainComponent::refreshSongControls()
{
    refreshPatternBox();
    if (std::abs (swingKnob.getValue() - engine.getSong().swing) > 0.000001)
        refreshSwingKnob();
    tempoDisplay.repaint();
    refreshToggleStates();
}

void MainComponent::offerHardwareInsertPing (std::vector<AudioEngine::HardwareInsertRef> inserts)
{
    const int n = (int) inserts.size();
    const auto what = n == 1
                          ? tr ("The round trip of a hardware insert was measured for another audio setup (the device or its buffer size changed), so its return is no longer lined up with the rest of the mix.")
                          : trArgs ("The round trip of {0} hardware inserts was measured for another audio setup (the device or its buffer size changed), so their returns are no longer lined up with the rest of the mix.",
                                    { juce::String (n) });
    juce::Component::SafePointer<MainComponent> safe (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, tr ("Hardware Insert"),
                                        what + "\n\n" + tr ("Ping now? Each one sends a few clicks out to its gear and listens for them on its return."),
                                        tr ("Ping now"), tr ("Later"), nullptr,
                                        juce::ModalCallbackFunction::create ([safe, inserts] (int result) {
                                            if (result == 1 && safe != nullptr)
                                                safe->engine.pingHardwareInserts (inserts);
                                        }));
}

juce::String MainComponent::titleText() const
{
    return (engine.songModified ? juce::String ("* ") : juce::String())
           + (projectName.isNotEmpty() ? "Tavlen - " + projectName : juce::String ("Tavlen")) + importSource;
}

void MainComponent::updateTitle()
{
    repaint (titleArea);
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        window->setName (titleText());
}

juce::String MainComponent::statusText() const
{
    if (engine.waitingForFirstNote.load())
        return tr ("Recording: waiting for the first note ([Space] cancels)");
    if (engine.getTransport().countIn.load() > 0.0)
        return tr ("Recording: count-in...");
    return tr ("Point at anything for help  [F1] shortcuts  [F5]-[F9] windows  [Space] play/stop");
}
} // namespace kelv
