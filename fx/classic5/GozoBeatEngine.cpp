// The Zivez Uziv engine's record and control: preparation, tempo, parameters, slot selection,
// hold and the transport. The block rendering is in GozoBeatRender.cpp.

#include "fx/classic5/GozoBeatEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::gozobeat
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double lnHundredth = -4.605170185988091; // ln (0.01)
constexpr double halfRoot2 = 0.7071067811865475;
constexpr std::size_t reservedPoints = 512;

/** Rounds half to even and clamps into the int range. */
int roundToInt (double v) noexcept
{
    if (! (v == v))
        return 0;
    const double r = std::nearbyint (v);
    return r >= 2147483647.0 ? INT_MAX : (r <= -2147483647.0 ? -INT_MAX : (int) r);
}
} // namespace

void Engine::ReadHead::setTaps (int n) noexcept
{
    taps = n;
    windowStep = pi / n;
    windowCos2 = 2.0 * std::cos (windowStep);
}

Engine::Engine()
{
    mainHead.setTaps (8);
    fadeHead.setTaps (16);
    for (auto& slot : state.slots)
        slot.points.clear();
}

int Engine::roundedPosition() const noexcept { return roundToInt (position); }

int Engine::nextMultiple (int t, int length) noexcept
{
    if (length <= 0)
        return t;
    const long long q = (long long) std::floor ((double) t / (double) length);
    long long m = q * length;
    if (m < t)
        m += length;
    return (int) std::clamp<long long> (m, INT_MIN + 2, INT_MAX - 1);
}

void Engine::load (const State& newState, int tpb)
{
    state = newState;
    for (auto& slot : state.slots)
        slot.points.reserve (std::max (reservedPoints, slot.points.size()));
    ticksPerBeat = tpb > 0 ? tpb : 96;
    const int lengths[6] = { 0, ticksPerBeat / 4, ticksPerBeat / 2, ticksPerBeat, 2 * ticksPerBeat, 4 * ticksPerBeat };
    std::copy (lengths, lengths + 6, tickLengths);
    for (int i = 0; i < 9; ++i)
        values[i] = state.header[(size_t) i];
    runtimes[0].requested = std::clamp (values[0], 0, slotsPerGroup - 1);
    runtimes[1].requested = std::clamp (values[1], 0, slotsPerGroup - 1);
    holdBits = 0;
    updateTension();
    loaded = true;
}

bool Engine::applyState (const State& newState) noexcept
{
    for (const auto& slot : newState.slots)
        if (slot.points.empty() || slot.points.size() > reservedPoints)
            return false;

    double where[2] {};
    for (int g = 0; g < 2; ++g)
    {
        const auto& rt = runtimes[g];
        if (rt.active >= 0)
            where[g] = rt.cursor.beatsFromStart (state.slots[(size_t) (slotsPerGroup * g + rt.active)].points);
    }

    for (size_t i = 0; i < state.slots.size(); ++i)
    {
        auto& to = state.slots[i];
        const auto& from = newState.slots[i];
        if (to.points.capacity() < from.points.size())
            return false; // cannot happen after load; never allocate here
        to.points.assign (from.points.begin(), from.points.end());
        to.trigSync = from.trigSync;
        to.posSync = from.posSync;
        to.hold = from.hold;
        to.linkVolume = from.linkVolume;
        to.spare = from.spare;
        to.returnToFirst = from.returnToFirst;
        to.neutral = from.neutral;
    }

    const bool anticipateChanged = state.anticipateAttack() != newState.anticipateAttack();
    state.options = newState.options;
    if (anticipateChanged)
        updateEnvelopeTimes();
    qualityTaps = state.highQuality() ? 16 : 8;

    for (int g = 0; g < 2; ++g)
    {
        auto& rt = runtimes[g];
        if (rt.active < 0)
            continue;
        const auto& points = state.slots[(size_t) (slotsPerGroup * g + rt.active)].points;
        rt.cursor.start (points);
        rt.cursor.advanceBeats (points, where[g]);
    }
    return true;
}

void Engine::prepare (int rate, int blockSize)
{
    sampleRate = rate > 0 ? rate : 44100;
    maxBlock = std::max (16, blockSize);

    const float bar = (float) (sampleRate * 240) / 10.0f; // a bar in samples at 10 beats per minute
    const auto e = (std::uint32_t) std::nearbyint (3.0 * (double) bar);
    ringLength = e + 8240;
    const size_t floats = 2 * ((size_t) ringLength + 2 * guardFrames);
    if (ring.size() != floats)
        ring.assign (floats, 0.0f);
    else
        std::fill (ring.begin(), ring.end(), 0.0f);
    writeIndex = e + 32;
    filled = 0;

    const size_t scratch = (size_t) maxBlock + 8;
    for (auto* v : { &offsets, &keptY })
        v->assign (scratch, 0.0);
    for (auto* v : { &speeds, &rawSpeeds, &cutoffs, &cutoffCos, &wetLeft, &wetRight, &fadeLeft, &fadeRight, &dryLeft, &dryRight, &gains })
        v->assign (scratch, 0.0f);

    mainHead.setTaps (8);
    fadeHead.setTaps (16);
    mainHead.cutoff = fadeHead.cutoff = pi;
    mainHead.cutoffCos2 = fadeHead.cutoffCos2 = -2.0;

    fadeLength = std::max (1, (int) std::nearbyint (0.001 * sampleRate));
    jumpThreshold = 0.002f * (float) sampleRate;

    const int m = std::min (state.smoothingMode(), 2);
    const double declickMs = m == 2 ? 35.0 : 25.0;
    const double speedMs = m == 2 ? 5.0 : 1.0;
    jumpDecay = (float) std::exp (lnHundredth / (declickMs * 0.001 * sampleRate));
    const double speedSamples = speedMs * 0.001 * sampleRate;
    speedRise = speedFall = speedSamples > 0.0 ? std::exp (lnHundredth / std::max (1.0, speedSamples)) : 0.0;

    dcCoef = (float) (44100.0 / sampleRate * 0.000022835);

    updateBarLengths();
    placeReadHead();
    updateEnvelopeTimes();
    qualityTaps = state.highQuality() ? 16 : 8;
}

void Engine::updateBarLengths() noexcept
{
    samplesPerBar = (double) ((float) (sampleRate * 240) / tempo);
    twoBars = 2.0 * samplesPerBar;
    beatsPerSample = 4.0 / samplesPerBar;
}

void Engine::placeReadHead() noexcept
{
    if (ringLength == 0)
        return;
    long long g = (long long) std::nearbyint (twoBars + 0.5);
    g = g > 0 ? g + dryDelay : dryDelay;
    g = std::min<long long> (g, (long long) ringLength - dryDelay);
    const long long r = ((long long) writeIndex + 2LL * ringLength - g) % (long long) ringLength;
    mainHead.readIndex = savedReadIndex = ringLength + (std::uint32_t) r;
}

void Engine::setTempo (float bpm) noexcept
{
    if (! (bpm > 0.0f) || bpm == tempo)
        return;
    const double oldTwoBars = twoBars;
    tempo = bpm;
    updateBarLengths();
    if (running && oldTwoBars > 0.0 && std::abs (twoBars - oldTwoBars) > 8.0 && ringLength > 0)
    {
        fadeHead.readIndex = ringLength + mainHead.readIndex % ringLength;
        fadeTwoBars = oldTwoBars;
        fadeRemaining = fadeLength;
    }
    placeReadHead();
}

void Engine::updateEnvelopeTimes() noexcept
{
    const float attackPower = (float) std::pow (501.0, (double) ((float) values[4] / 10000.0f)) - 1.0f;
    attackSamples = (double) sampleRate * (double) attackPower * 0.001;
    const double lead = state.anticipateAttack() ? attackSamples : 0.0;
    runtimes[0].lead = runtimes[1].lead = lead;

    const float releasePower = (float) std::pow (501.0, (double) ((float) values[5] / 10000.0f)) - 1.0f;
    const double release = (double) sampleRate * (double) releasePower * 0.001 * 2.0 * halfRoot2;
    const double attack = halfRoot2 * attackSamples;
    rise1 = rise2 = attack > 0.0 ? std::exp (lnHundredth / std::max (1.0, attack)) : 0.0;
    fall1 = fall2 = release > 0.0 ? std::exp (lnHundredth / std::max (1.0, release)) : 0.0;
}

void Engine::updateTension() noexcept
{
    const int v = values[6];
    const double h = (v < 0 ? -1.0 : 1.0) * (std::exp (std::abs (v) / 256.0 * std::log (1001.0)) - 1.0);
    tensionCurve = (float) h;
    if (h != 0.0)
    {
        tensionInverse = (float) (1.0 / std::abs (h));
        tensionLog = (float) std::log (std::abs (h) + 1.0);
    }
}

void Engine::setParam (int index, int value) noexcept
{
    if (index < 0 || index > 8)
        return;
    const int previous = values[index];
    values[index] = value;
    switch (index)
    {
        case 0:
        case 1:
        {
            auto& rt = runtimes[index];
            const int k = std::clamp (value, 0, slotsPerGroup - 1);
            if (k == rt.requested)
                return;
            rt.requested = k;
            if (! running)
                return;
            if (index == 1 && runtimes[0].active >= 0 && state.slots[(size_t) runtimes[0].active].linkVolume)
                return;
            const int q = state.slots[(size_t) (slotsPerGroup * index + k)].trigSync;
            if (q >= 1 && q <= 5 && tickLengths[q] > 0)
            {
                rt.switchTick = nextMultiple (roundedPosition(), tickLengths[q]);
                rt.pending = k;
            }
            else
            {
                rt.switchTick = INT_MAX;
                selectSlot (index, k, true);
            }
            return;
        }
        case 4:
        case 5: updateEnvelopeTimes(); return;
        case 6: updateTension(); return;
        case 7:
            if ((value > 0) != (previous > 0))
            {
                holdBits = (holdBits & ~1) | (value > 0 ? 1 : 0);
                if (holdTick == INT_MAX)
                    holdTick = nextMultiple (roundedPosition(), tickLengths[holdGrid]);
            }
            return;
        default: return;
    }
}

void Engine::selectSlot (int group, int number, bool restart) noexcept
{
    auto& rt = runtimes[group];
    const int base = slotsPerGroup * group;
    const bool oldLink = rt.active >= 0 && state.slots[(size_t) (base + rt.active)].linkVolume;

    if (group == 1 && runtimes[0].active >= 0 && state.slots[(size_t) runtimes[0].active].linkVolume)
    {
        rt.switchTick = INT_MAX;
        number = runtimes[0].active;
    }

    const int k = std::clamp (number, 0, slotsPerGroup - 1);
    rt.active = k;
    const auto& slot = state.slots[(size_t) (base + k)];
    rt.cursor.start (slot.points);

    const int bit = group == 0 ? 2 : 4;
    if (slot.hold <= 0)
    {
        const int was = holdBits;
        holdBits &= ~bit;
        if (holdBits == 0 && was > 0)
            holdTick = holdNow;
    }
    else
    {
        holdBits |= bit;
        if (holdTick == INT_MAX)
            holdTick = slot.hold == 1 ? holdNow : roundedPosition() + oneBar();
    }

    double offsetBeats = 0.0;
    const int q = slot.posSync;
    if (q >= 1 && q <= 5 && tickLengths[q] > 0 && ticksPerBeat > 0)
    {
        const long long t = roundedPosition();
        long long u;
        if (holdBits <= 0)
            u = t;
        else if (holdTick == holdNow)
            u = 0;
        else if (holdTick == INT_MAX)
            u = t;
        else
            u = t + 256LL * ticksPerBeat - holdTick;
        const long long length = tickLengths[q];
        offsetBeats = u > 0 ? (double) (u - length * (u / length)) / ticksPerBeat : 0.0;
    }
    rt.cursor.advanceBeats (slot.points, rt.lead * beatsPerSample + offsetBeats);

    if (slot.returnToFirst)
    {
        rt.pending = 0;
        rt.switchTick = roundedPosition() + oneBar();
    }

    if (restart && (oldLink || slot.linkVolume))
        selectSlot (1, runtimes[1].requested, false);
}

void Engine::clearRecorded() noexcept
{
    if (ring.empty())
        return;
    if (filled >= ringLength)
        std::fill (ring.begin(), ring.end(), 0.0f);
    else
    {
        for (std::uint32_t i = 0; i < filled; ++i)
        {
            const auto frame = (writeIndex + 2 * ringLength - 1 - i) % ringLength;
            ring[2 * (guardFrames + frame)] = ring[2 * (guardFrames + frame) + 1] = 0.0f;
        }
        std::fill (ring.begin(), ring.begin() + 2 * guardFrames, 0.0f);
        std::fill (ring.end() - 2 * guardFrames, ring.end(), 0.0f);
    }
    filled = 0;
}

void Engine::restartRun (bool clear) noexcept
{
    if (clear)
    {
        running = true;
        for (auto& s : dcState)
            s = 0.0L;
        clearRecorded();
        for (auto& f : dryFrames)
            f[0] = f[1] = 0.0f;
        lastOffset = 0.0;
        lastOut[0] = lastOut[1] = 0.0f;
        fadeRemaining = 0;
        jumpLeft = jumpRight = 0.0f;
        speedState = 1.0L;
        firstBlock = true;
    }
    if (holding)
    {
        mainHead.readIndex = savedReadIndex;
        holding = false;
    }
    holdTick = holdBits > 0 ? roundedPosition() + oneBar() : INT_MAX;
    runtimes[0].switchTick = runtimes[1].switchTick = INT_MAX;
    selectSlot (0, runtimes[0].requested, true);
    selectSlot (1, runtimes[1].requested, true);
}

void Engine::start (double newPosition) noexcept
{
    position = newPosition;
    if (! running)
        restartRun (true);
}

void Engine::resync (double newPosition) noexcept
{
    position = newPosition;
    restartRun (false);
}

void Engine::stop() noexcept
{
    running = false;
    clearRecorded();
    fadeRemaining = 0;
    holdBits &= 1;
    holdTick = INT_MAX;
    for (auto& rt : runtimes)
    {
        rt.active = -1;
        rt.switchTick = INT_MAX;
    }
}

void Engine::process (float* left, float* right, int count, double newPosition) noexcept
{
    position = newPosition;
    if (count <= 0)
        return;
    if (running && ringLength > 0 && ! offsets.empty())
    {
        int done = 0;
        while (count - done > maxBlock)
        {
            renderBlock (left + done, right + done, maxBlock);
            done += maxBlock;
            position += ticksPerBeat * ((double) tempo * maxBlock / 60.0) / sampleRate;
        }
        renderBlock (left + done, right + done, count - done);
        return;
    }
    if (lastOut[0] != 0.0f || lastOut[1] != 0.0f)
    {
        const double span = std::max (1, count - 1);
        for (int i = 0; i < count; ++i)
        {
            const float k = (float) ((std::cos (i * pi / span) + 1.0) * 0.5);
            left[i] = left[i] * (1.0f - k) + lastOut[0] * k;
            right[i] = right[i] * (1.0f - k) + lastOut[1] * k;
        }
        lastOut[0] = lastOut[1] = 0.0f;
    }
}
} // namespace kelv::gozobeat
