// Real-time bounce: the live device plays the song while the third capture ring collects the master.
#include "engine/AudioEngine.h"

namespace kelv
{
juce::String AudioEngine::startRealtimeBounce (double startTick)
{
    if (deviceManager.getCurrentAudioDevice() == nullptr || transport.sampleRate.load() <= 0.0)
        return "No audio device is open";
    if (transport.recording.load() || liveTakeCount.load() > 0)
        return "Stop recording first";
    if (bouncing)
        return "A real-time bounce is already running";

    stop();
    bounceReturnPosition = transport.position.load();
    bounceSwitchedToSongMode = song.mode != 1;
    if (bounceSwitchedToSongMode)
        edit ([] (Song& s) { s.mode = 1; }, false);
    bouncing = true;
    holdAtSongEnd.exchange (true);
    ignoreSongLoop.exchange (true);
    bouncePdc = totalDelayCompensation();
    bounceXrunsAtStart = deviceManager.getCurrentAudioDevice()->getXRunCount();
    bounceCapture().start (0);
    const double p = std::max (startTick, 0.0);
    transport.position.exchange (p);
    transport.pendingSeek.exchange (p);
    play();
    sendChangeMessage();
    return {};
}

int AudioEngine::realtimeBounceDropouts() const
{
    int device = 0;
    if (auto* d = deviceManager.getCurrentAudioDevice())
        device = std::max (0, d->getXRunCount() - bounceXrunsAtStart);
    return device + (const_cast<AudioEngine*> (this)->bounceCapture().dropped.load() > 0 ? 1 : 0);
}

void AudioEngine::finishRealtimeBounce()
{
    if (! bouncing)
        return;
    stop();
    bounceCapture().start (-1);
    bouncing = false;
    setTransportWrapFlags();
    if (bounceSwitchedToSongMode)
    {
        bounceSwitchedToSongMode = false;
        edit ([] (Song& s) { s.mode = 0; }, false);
    }
    setPosition (bounceReturnPosition);
    sendChangeMessage();
}
} // namespace kelv
