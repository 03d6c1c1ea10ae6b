#include "ui/mainwindow/MainComponent.h"

#include "app/Translation.h"
#include "engine/AudioEngine.h"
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
        snapToggle.setToggleState (EditorGlobals::instance().snapOn(), juce::dontSendNotification);
    }

    if (engine.songModified != lastModified)
    {
        const uitrace::Scope title ("timer: title");
        lastModified = engine.songModified;
        updateTitle();
    }

    if (autosaveMinutes > 0)
        ++autosaveTicks;

    {
        const uitrace::Scope hint ("timer: hint");
        if (hintBar.getText().isEmpty())
            hintBar.setHint (statusText(), {}, 0);
    }

    playButton.setToggleState (engine.isPlaying(), juce::dontSendNotification);

    if (meterTicks++ >= 7 && performanceMeter.isVisible())
    {
        const uitrace::Scope meter ("timer: performance meter");
        meterTicks = 0;
        performanceMeter.setLoad (engine.getDeviceManager().getCpuUsage(), processMemoryUsage(), 0);
    }

    const int lightTicks = midiLight.ticksLeft;
    juce::ignoreUnused (lightTicks);
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto& song = engine.getSong();
    lastCurrentPattern = song.currentPattern;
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
