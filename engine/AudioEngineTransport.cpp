// Transport requests: posted by atomic exchange, applied by the device callback at its next block.
#include "engine/AudioEngine.h"

#include <cmath>

namespace kelv
{
void AudioEngine::play()
{
    if (! transport.playing.load())
    {
        resetToInitialValues();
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
    recordRange.valid = false;
    recordRange.postRollStop = -1;
    const auto start = (std::int64_t) transport.position.load();
    const auto& o = recordOptions;
    const bool hasLoop = song.loopEnd > song.loopStart;

    if (audioRecording && o.recordAudio)
    {
        std::int64_t lo = std::llround (transport.position.load());
        std::int64_t hi = (std::int64_t (1) << 61) - 1;
        const bool punch = o.punchOnLoop && song.mode == 1 && hasLoop;
        if (punch)
        {
            lo = song.loopStart;
            hi = song.loopEnd;
        }
        const auto pre = o.preRollBars > 0 ? songaccess::loopCountTicks (song, o.preRollBars, std::max<std::int64_t> (lo, 1) - 1) : 0;
        if (pre > 0 || punch)
        {
            recordRange.start = lo;
            recordRange.end = hi;
            recordRange.valid = true;
            if (punch)
                recordRange.postRollStop = hi + (o.postRollBars > 0 ? songaccess::loopCountTicks (song, o.postRollBars, hi) : 0);
            transport.pendingSeek.store ((double) std::max<std::int64_t> (lo - pre, 0));
        }
        setTransportWrapFlags();
        // Start the takes before the transport moves: left to the next timer tick, the first
        // blocks played (the very start of a punch) would never reach the files.
        if (liveTakeCount.load() == 0 && recordingError.isEmpty())
            startAudioTake();
    }

    if (o.waitForInput)
    {
        waitingForFirstNote.store (true);
        sendChangeMessage();
        return;
    }
    if (o.countInBars > 0)
    {
        const auto k = songaccess::loopCountTicks (song, o.countInBars, start);
        // Notes played just before the count-in ends land on the start.
        noteCatch = {};
        noteCatch.recordStart = start;
        noteCatch.window = o.catchTicks;
        noteCatch.songMode = song.mode == 1;
        noteCatch.shift = roundUpToMultiple (k, std::max<std::int64_t> (1, song.patterns.empty() ? 3840 : song.patterns[(size_t) std::clamp (song.currentPattern, 0, (int) song.patterns.size() - 1)].lengthTicks (song.beatsPerBar)));
        transport.countIn.store ((double) k);
        sendChangeMessage();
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
    if (transport.playing.load())
        resetToInitialValues();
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
