// Transport requests: posted by atomic exchange, applied by the device callback at its next block.
#include "engine/AudioEngine.h"

#include <cmath>

namespace kelv
{
void AudioEngine::play()
{
    if (! transport.playing.load())
    {
        if (song.mode == 1)
        {
            const auto s = song.startMarkerTick();
            if (s > 0 && transport.position.load() < (double) s)
                setPosition ((double) s);
            const auto b = transport.planStart.load();
            if (transport.pendingSeek.load() < 0.0 && transport.position.load() <= 0.0 && b > 0)
                transport.pendingSeek.store ((double) b);
        }
    }
    transport.playing.exchange (true);
}

void AudioEngine::stop()
{
    waitingForFirstNote.exchange (false);
    transport.countIn.exchange (0.0);
    transport.playing.exchange (false);
}

void AudioEngine::startPlayback()
{
    if (! transport.recording.load())
    {
        play();
        return;
    }
    play();
}

void AudioEngine::startIfWaiting()
{
    if (waitingForFirstNote.exchange (false))
        transport.playing.store (true);
}

void AudioEngine::setPosition (double tick)
{
    transport.jumpTrigger.store (-1.0);
    transport.pendingSeek.store (std::max (tick, 0.0));
}

void AudioEngine::returnToStart() { transport.rewindRequested.store (true); }

void AudioEngine::seekPlaylist (double tick)
{
    const double b = std::max (tick, 0.0);
    if (quantizeSongJumps > 0 && transport.playing.load() && song.mode == 1)
    {
        transport.jumpDestination.store (b);
        transport.jumpTrigger.store ((double) song.jumpTarget (transport.position.load(), quantizeSongJumps));
    }
    else
    {
        setPosition (b);
    }
}

void AudioEngine::jumpToMarker (int index)
{
    const auto& markers = song.editMarkers();
    if (index < 0 || index >= (int) markers.size())
        return;
    const double d = (double) std::max<std::int64_t> (markers[(size_t) index].tick, 0);
    if (song.mode != 1)
        edit ([] (Song& s) { s.mode = 1; }, false);
    seekPlaylist (d);
}

void AudioEngine::jumpToAdjacentMarker (bool forward)
{
    const double trig = transport.jumpTrigger.load();
    const double dest = transport.jumpDestination.load();
    const double r = (trig >= 0.0 && dest >= 0.0) ? dest : transport.position.load();
    const auto& markers = song.editMarkers();
    int chosen = -1;
    for (int i = 0; i < (int) markers.size(); ++i)
    {
        const double t = (double) markers[(size_t) i].tick;
        if (forward && t > r + 0.5)
        {
            chosen = i;
            break;
        }
        if (! forward && t < r - 0.5)
            chosen = i;
    }
    if (chosen >= 0)
        jumpToMarker (chosen);
    else if (! forward)
        seekPlaylist (0.0);
}

double AudioEngine::currentTick() const
{
    const double p = std::max (transport.position.load(), 0.0);
    const bool noLoop = transport.loopEnd.load() <= transport.loopStart.load();
    if (noLoop && ! holdAtSongEnd.load())
        return std::fmod (p, std::max (transport.songEnd.load(), 1.0));
    return p;
}
} // namespace kelv
