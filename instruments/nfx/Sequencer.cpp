// Compiling runs on the message thread; everything else is audio-thread code.
#include "instruments/nfx/Sequencer.h"

#include "instruments/NoteEffectSettings.h"

#include <algorithm>
#include <cmath>

namespace kelv::nfx
{
namespace
{
constexpr double stepTable[13] = { 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1.0, 3.0 / 16, 3.0 / 8, 3.0 / 4, 3.0 / 2 };
constexpr double gridTable[9] = { 0.0, 0.25, 0.75, 0.5, 2.0 / 3, 1.0, 2.0, 4.0, 8.0 };

float velocityOf (int v) noexcept
{
    if (v < 0)
        return 0.0f;
    return (float) std::min (std::log (1.0 + v / 10.0) / (1.28 * std::log (11.0)), 1.0);
}

CompiledProgram compile (const SequencerSettings& s, int index)
{
    const auto v = [&] (int id) { return s.value (id, index); };
    CompiledProgram p;
    p.fixed1 = v (1);
    p.mode = v (5);
    p.passOutside = v (16) > 0;
    p.velocityMode = v (17);
    p.steps = v (40);
    p.gate = v (41);
    p.stepLength = v (42);
    p.latch = v (43);
    p.missingKeys = v (44);
    p.inputLow = v (45);
    p.inputHigh = v (46);
    p.outLow = v (47);
    p.outHigh = v (48);
    p.order = v (49);
    p.fixedKey = v (50);
    p.octave = v (51);
    p.inputQuantize = v (52);
    p.transpose = v (53);
    p.swing = v (55);
    p.restartOn = v (56);
    p.scaleKey = v (57);
    p.scale = v (58);
    p.scaleMode = v (59);
    p.pageLock = v (60) > 0;
    p.page = v (61);
    p.keyLow = v (63);
    p.keyHigh = v (64);
    p.polyOctaves = v (65) > 0;
    p.polyKeys = v (66) > 0;
    p.missingOctave = v (67);
    p.channelLane = v (69) > 0;
    p.randomVelocity = v (70);
    p.randomGate = v (71);
    p.randomStart = v (72);
    p.smartBend = v (80);
    p.input = v (81);
    if (index < (int) s.programs.size())
        p.lanes = s.programs[(size_t) index].lanes;
    return p;
}
} // namespace

double stepBeats (int stepLength) noexcept
{
    return stepTable[std::clamp (stepLength, 0, 12)];
}

double gridBeats (int index) noexcept
{
    return gridTable[std::clamp (index, 0, 8)];
}

seq::KeyOptions CompiledProgram::keyOptions() const noexcept
{
    seq::KeyOptions o;
    o.input = input;
    o.order = order;
    o.fixedKey = fixedKey;
    o.scale = scale;
    o.keyLow = keyLow;
    o.keyHigh = keyHigh;
    o.missingKeys = missingKeys;
    o.missingOctave = missingOctave;
    o.scaleKey = scaleKey;
    o.scaleMode = scaleMode;
    o.transpose = transpose;
    o.octave = octave;
    o.outLow = outLow;
    o.outHigh = outHigh;
    return o;
}

SequencerBank compileSequencerBank (const SequencerSettings& s)
{
    SequencerBank b;
    const int count = std::max ((int) s.programs.size(), 1);
    for (int i = 0; i < count; ++i)
        b.programs.push_back (compile (s, i));
    b.currentProgram = std::clamp (s.currentProgram(), 0, count - 1);
    const int chain = s.fixedValues.size() > 11 ? (int) (std::int8_t) s.fixedValues[11] : -1;
    b.chain = chain >= 0 && chain <= 15 && chain < (int) s.chains.size() ? chain : -1;
    b.chainGrid = s.value (12);
    b.chainRestarts = s.fixedValues.size() > 19 && (std::int8_t) s.fixedValues[19] > 0;
    b.programChangeMode = s.value (15);
    b.programCeiling = std::min (s.value (7) + 7, count - 1);
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 8; ++k)
        {
            int p = -1;
            if (c < (int) s.chains.size())
            {
                p = s.chains[(size_t) c].sequence[(size_t) k];
                if (p < 0 || p >= count)
                    p = -1;
            }
            b.chainTable[(size_t) c][(size_t) k] = p;
        }
    return b;
}

int effectiveMode (const CompiledProgram& p, int held) noexcept
{
    switch (p.mode)
    {
        case 0: return 0;
        case 2: return 2;
        case 3:
        case 4:
            if (held < 2)
                return p.mode == 3 ? 0 : 2;
            break;
        case 5:
        case 6:
            if (held < 3)
                return p.mode == 5 ? 0 : 2;
            break;
        default: break;
    }
    return p.steps >= 2 ? 1 : 2;
}

Sequencer::Sequencer (const SequencerSettings& settings) : exchange (compileSequencerBank (settings))
{
    programInUse = lastBankProgram = bank().currentProgram;
    activeChain = lastBankChain = bank().chain;
    lastSmartBend = program().smartBend;
}

bool Sequencer::update (const std::vector<std::uint8_t>& payload)
{
    const auto s = decodeSequencer (payload);
    if (! s)
        return false;
    exchange.publish (compileSequencerBank (*s));
    return true;
}

bool Sequencer::hasActiveVoices() const noexcept
{
    return heldKeys.size > 0 || playedKeys.size > 0 || noteCount > 0 || thruCount > 0 || freeRun != 0;
}

int Sequencer::drawBits() noexcept
{
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return (int) (random & 0x7FFF);
}

void Sequencer::emitStart (const Note& n, int offset, EventBuffer& out) noexcept
{
    VoiceEvent e;
    e.offset = offset;
    e.voiceId = n.voiceId;
    e.key = n.key;
    e.velocity = velocityOf (n.velocity);
    out.add (e);
}

void Sequencer::emitRelease (int voiceId, int key, int offset, EventBuffer& out) noexcept
{
    VoiceEvent e;
    e.type = typeRelease;
    e.offset = offset;
    e.voiceId = voiceId;
    e.key = key;
    out.add (e);
}

void Sequencer::releaseNotes (int offset, EventBuffer& out) noexcept
{
    for (int i = 0; i < noteCount; ++i)
        if (notes[(size_t) i].sounding)
            emitRelease (notes[(size_t) i].voiceId, notes[(size_t) i].key, offset, out);
    for (int i = 0; i < thruCount; ++i)
        emitRelease (thru[(size_t) i].outputId, thru[(size_t) i].key, offset, out);
    noteCount = thruCount = 0;
}

void Sequencer::forgetKeys() noexcept
{
    heldKeys.size = playedKeys.size = 0;
    keyList = {};
    detection = {};
}

void Sequencer::releaseAll (EventBuffer& out) noexcept
{
    releaseNotes (0, out);
    forgetKeys();
    freeRun = 0;
    lastStep = -1;
}

void Sequencer::select (int p, int offset, EventBuffer& out) noexcept
{
    p = std::clamp (p, 0, (int) bank().programs.size() - 1);
    if (p == programInUse)
        return;
    const int before = effectiveMode (program(), heldKeys.size);
    programInUse = p;
    samplesPerStep = rate * 60.0 / tempo * stepBeats (program().stepLength);
    if (playedKeys.size > 0)
        keysDirty = true;
    if (effectiveMode (program(), heldKeys.size) != before || program().steps < 2)
    {
        releaseNotes (offset, out);
        lastStep = -1;
        retrigger = true;
    }
}

void Sequencer::handleProgramChange (int p, int offset, EventBuffer& out) noexcept
{
    if (bank().programChangeMode == 2)
        out.add (programChangeEvent (p, offset));
    else if (bank().programChangeMode == 1)
        select (std::min (std::max (p, 0), bank().programCeiling), offset, out);
}

void Sequencer::rebuildKeys() noexcept
{
    keyList = seq::buildKeyList (playedKeys, program().keyOptions(), detection);
    keysDirty = false;
}

void Sequencer::passThrough (const VoiceEvent& e, int offset, EventBuffer& out) noexcept
{
    if (thruCount >= 64)
        return;
    const int key = seq::mapKey (std::clamp (e.key, 0, 127), 0, false, program().keyOptions(), detection, keyList);
    Note n { key, 0, ids.take() };
    VoiceEvent start;
    start.offset = offset;
    start.voiceId = n.voiceId;
    start.key = key;
    start.velocity = e.velocity;
    out.add (start);
    thru[(size_t) thruCount++] = { e.voiceId, n.voiceId, key };
}

namespace
{
void removeKey (seq::KeyEntries& list, int key) noexcept
{
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
        if (list.entries[(size_t) i].key != key)
            list.entries[(size_t) kept++] = list.entries[(size_t) i];
    list.size = kept;
}
} // namespace

void Sequencer::incoming (const VoiceEvent& e, int offset, double position, EventBuffer& out) noexcept
{
    const int c = std::clamp (e.key, 0, 127);
    const auto& p = program();
    if (e.type == typeStart)
    {
        const int v = std::clamp ((int) ((std::pow (11.0, 1.28 * e.velocity) - 1.0) / 10.0 * 100.0 + 1e-9), 0, 127);
        if (c < p.inputLow || c > p.inputHigh)
        {
            if (p.passOutside && p.mode != 0)
                passThrough (e, offset, out);
            return;
        }
        if (p.mode == 2)
        {
            passThrough (e, offset, out);
            return;
        }
        const int before = effectiveMode (p, heldKeys.size);
        bool newChord = false;
        if (p.latch == 0 || heldKeys.size > 0)
        {
            removeKey (heldKeys, c);
            newChord = playedKeys.size == 0;
        }
        else
        {
            playedKeys.size = 0;
            newChord = true;
        }
        heldKeys.add ({ c, v, orderCounter });
        removeKey (playedKeys, c);
        playedKeys.add ({ c, v, orderCounter++ });
        keysDirty = true;
        const int after = effectiveMode (program(), heldKeys.size);
        if (after != before)
        {
            releaseNotes (offset, out);
            lastStep = -1;
            retrigger = true;
        }
        if (after == 1)
        {
            if (wasPlaying)
            {
                if (! newChord)
                    return;
                if (p.restartOn == 1 || (p.restartOn == 2 && ! started))
                {
                    const double g = gridBeats (p.inputQuantize);
                    sequenceStart = p.inputQuantize > 0 ? std::ceil (position / g - 1e-9) * g : position;
                    started = true;
                    lastStep = -1;
                }
            }
            else
            {
                if (freeRun != 2)
                {
                    freeClock = 0.0;
                    lastStep = -1;
                }
                freeRun = 1;
                if (! newChord)
                    return;
            }
            rebuildKeys();
            retrigger = true;
        }
        else if (after == 2)
        {
            passThrough (e, offset, out);
        }
        return;
    }
    if (e.type != typeRelease)
        return;
    for (int i = 0; i < thruCount; ++i)
        if (thru[(size_t) i].inputId == e.voiceId)
        {
            emitRelease (thru[(size_t) i].outputId, thru[(size_t) i].key, offset, out);
            thru[(size_t) i] = thru[(size_t) --thruCount];
            break;
        }
    const int before = effectiveMode (p, heldKeys.size);
    removeKey (heldKeys, c);
    if (p.latch == 0)
    {
        removeKey (playedKeys, c);
        keysDirty = true;
    }
    if (effectiveMode (p, heldKeys.size) != before)
    {
        releaseNotes (offset, out);
        lastStep = -1;
        retrigger = true;
    }
    if (heldKeys.size == 0 && playedKeys.size == 0)
    {
        if (! wasPlaying && freeRun == 1)
        {
            if (p.restartOn == 1)
            {
                freeRun = 0;
                freeClock = 0.0;
                lastStep = -1;
            }
            else
            {
                freeRun = 2;
                countdown = (long long) rate;
            }
        }
        keyList = {};
        if (p.restartOn == 1 || p.restartOn == 2)
            lastStep = -1;
    }
}

void Sequencer::process (const VoiceEvent* events, int count, int blockSamples, const ProcessContext& context, EventBuffer& out) noexcept
{
    // 1. A new bank.
    if (exchange.adopt())
    {
        const auto& b = bank();
        if (b.currentProgram != lastBankProgram)
            programInUse = b.currentProgram;
        programInUse = std::clamp (programInUse, 0, (int) b.programs.size() - 1);
        lastBankProgram = b.currentProgram;
        if (b.chain != lastBankChain)
        {
            pendingChain = b.chain;
            chainSwitchPending = true;
            lastBankChain = b.chain;
        }
        if (lastMode >= 0 && lastMode != program().mode)
        {
            releaseNotes (0, out);
            lastStep = -1;
        }
        if (program().smartBend != lastSmartBend)
        {
            lastSmartBend = program().smartBend;
            if (lastStep >= 0)
                retrigger = cutPending = true;
        }
        if (playedKeys.size > 0)
            keysDirty = true;
    }
    // 2. A program change from the channel.
    if (pendingProgramChange >= 0)
    {
        handleProgramChange (pendingProgramChange, 0, out);
        pendingProgramChange = -1;
    }
    // 3. Timing.
    lastMode = program().mode;
    rate = context.sampleRate > 0 ? context.sampleRate : 44100.0;
    tempo = context.tempo > 1 ? context.tempo : 1.0;
    samplesPerStep = rate * 60.0 / tempo * stepBeats (program().stepLength);
    const double p0 = context.ticks / 960.0;
    const double beatsPerSample = tempo / 60.0 / rate;
    // 4. Transport.
    if (context.playing)
    {
        if (! wasPlaying)
        {
            started = false;
            sequenceStart = 0.0;
            if (program().restartOn == 3)
            {
                const double g = gridBeats (program().inputQuantize);
                sequenceStart = program().inputQuantize > 0 ? std::ceil (p0 / g - 1e-9) * g : p0;
                started = true;
            }
            freeRun = 0;
            lastStep = -1;
            chainStart = 0.0;
            lastChainTime = -1.0;
        }
        else if (p0 < blockEnd - 1e-6 && program().restartOn != 0)
        {
            sequenceStart = std::min (sequenceStart, p0);
        }
    }
    else if (wasPlaying)
    {
        releaseNotes (0, out);
        forgetKeys();
        freeRun = 0;
        lastStep = -1;
    }
    wasPlaying = context.playing;

    // 5. The samples.
    const bool idle = count == 0 && heldKeys.size == 0 && playedKeys.size == 0 && noteCount == 0 && thruCount == 0 && freeRun == 0;
    int next = 0;
    if (! idle)
        for (int i = 0; i < blockSamples; ++i)
        {
            const double position = p0 + i * beatsPerSample;
            for (; next < count && events[next].offset <= i; ++next)
            {
                const auto& e = events[next];
                if (e.type == typeProgram)
                    handleProgramChange (std::max ((int) e.value, 0), i, out);
                else
                    incoming (e, i, position, out);
            }
            stepEngine (i, position, out);
            for (int k = 0; k < noteCount;)
            {
                auto& n = notes[(size_t) k];
                if (! n.sounding)
                {
                    n.delay -= 1.0;
                    if (n.delay <= 0.0)
                    {
                        emitStart (n, i, out);
                        n.sounding = true;
                    }
                    ++k;
                    continue;
                }
                n.remaining -= 1.0;
                if (n.remaining < 0.01)
                {
                    emitRelease (n.voiceId, n.key, i, out);
                    n = notes[(size_t) --noteCount];
                    continue;
                }
                ++k;
            }
            if (! context.playing && freeRun != 0)
            {
                freeClock += beatsPerSample;
                if (freeRun == 2 && countdown-- < 2)
                {
                    freeRun = 0;
                    freeClock = 0.0;
                    lastStep = -1;
                }
            }
        }
    for (; next < count; ++next)
    {
        const auto& e = events[next];
        const int offset = std::max (blockSamples, 1) - 1;
        if (e.type == typeProgram)
            handleProgramChange (std::max ((int) e.value, 0), offset, out);
        else
            incoming (e, offset, p0 + blockSamples * beatsPerSample, out);
    }
    blockEnd = p0 + blockSamples * beatsPerSample;
}

void Sequencer::stepEngine (int i, double position, EventBuffer& out) noexcept
{
    const auto& b = bank();
    {
        const auto& p = program();
        const int held = heldKeys.size;
        const bool modeRuns = p.mode == 1 || ((p.mode == 3 || p.mode == 4) && held >= 2) || ((p.mode == 5 || p.mode == 6) && held >= 3);
        if (! modeRuns || p.steps < 2 || playedKeys.size == 0 || ! (wasPlaying || freeRun != 0))
            return;
    }
    double t = wasPlaying ? position - (program().restartOn != 0 ? sequenceStart : 0.0) : freeClock;
    if (t < -1e-9)
        return;
    t = std::max (t, 0.0);

    if (chainSwitchPending)
    {
        const int g = b.chainGrid;
        const double grid = g > 8 ? 8.0 : gridBeats (g);
        bool now = g <= 0;
        if (! now)
            now = lastChainTime < 0 || std::floor (t / grid + 1e-9) != std::floor (lastChainTime / grid + 1e-9);
        if (now)
        {
            activeChain = pendingChain;
            chainSwitchPending = false;
            if (b.chainRestarts)
                chainStart = g <= 0 ? t : std::round (t / grid) * grid;
        }
    }
    lastChainTime = t;

    if (activeChain >= 0 && activeChain <= 15)
    {
        const auto& places = b.chainTable[(size_t) activeChain];
        const auto lengthOf = [&] (int p) { return std::max (b.programs[(size_t) p].steps, 0) * stepBeats (b.programs[(size_t) p].stepLength); };
        double length = 0.0;
        for (int p : places)
            if (p >= 0)
                length += lengthOf (p);
        if (length > 0.0)
        {
            double r = std::max (t - chainStart, 0.0);
            r -= std::floor (r / length + 1e-9) * length;
            double begin = 0.0;
            for (int p : places)
            {
                if (p < 0)
                    continue;
                const double end = begin + lengthOf (p);
                if (end > r + 1e-9)
                {
                    select (p, i, out);
                    t = std::max (r - begin, 0.0);
                    break;
                }
                begin = end;
            }
        }
    }

    const auto& p = program();
    const int n = std::max (p.steps, 1);
    double u = t / stepBeats (p.stepLength);
    if (p.stepLength >= 8)
    {
        const double w = 1.0 / stepBeats (p.stepLength);
        const double wrap = std::floor (p.steps * w) * w;
        if (wrap > 0)
            u = std::fmod (u, wrap);
    }
    if (p.swing != 0)
    {
        const double pair = 2.0 * std::floor (u / 2.0);
        const double f = u - pair;
        if (f >= (p.swing >= 0 ? 1.0 : 0.0))
            u = pair + 2.0 - (2.0 - f) * 100.0 / (100.0 - p.swing);
        else
            u = pair + f * 100.0 / (100.0 + p.swing);
    }
    const auto k = (long long) std::floor (u + 1e-9);
    int step;
    if (p.pageLock)
        step = std::min ((int) (k % 16) + 16 * p.page, n - 1);
    else
        step = (int) (((k % n) + n) % n);
    if (step == lastStep && ! retrigger)
        return;

    const auto finish = [&] { lastStep = step; retrigger = false; };
    const bool hasGrid = p.inputQuantize > 0;
    const long long cell = hasGrid ? (long long) std::floor (t / gridBeats (p.inputQuantize) + 1e-9) : 0;
    if (keysDirty && (! hasGrid || ! hasQuantizeCell || cell != lastQuantizeCell || keyList.size == 0))
        rebuildKeys();
    lastQuantizeCell = cell;
    hasQuantizeCell = hasGrid;
    if (keyList.size == 0 && p.input == 0)
        return finish();

    if (cutPending)
    {
        for (int k2 = 1; k2 < noteCount; ++k2)
            if (notes[(size_t) k2].sounding)
                emitRelease (notes[(size_t) k2].voiceId, notes[(size_t) k2].key, i, out);
        noteCount = std::min (noteCount, 1);
        cutPending = false;
    }

    const auto lane = [&] (int l, int s) { return (int) p.lanes[(size_t) l][(size_t) std::clamp (s, 0, 63)]; };
    const int type = lane (2, step);
    if (type == 0 || type == 2)
        return finish();

    std::array<std::pair<int, int>, 32> candidates;
    int candidateCount = 0;
    const auto addCandidate = [&] (int key, int velocity)
    {
        if (candidateCount < 32)
            candidates[(size_t) candidateCount++] = { key, velocity };
    };
    const int m = keyList.size;
    if (type == 5)
    {
        if (m > 0)
        {
            int index = 0;
            if (m == 2)
            {
                index = drawBits() & 1;
                if (index == lastRandomIndex)
                {
                    if (repeatCount++ > 1)
                        index ^= 1;
                }
                if (index != lastRandomIndex)
                    repeatCount = 0;
            }
            else if (m > 2)
            {
                const int j = drawBits() % (m - 1);
                index = j < lastRandomIndex ? j : j + 1;
            }
            lastRandomIndex = index;
            addCandidate (keyList.entries[(size_t) index].key, keyList.entries[(size_t) index].velocity);
        }
    }
    else if (type == 4)
    {
        for (int e = 0; e < m; ++e)
            addCandidate (keyList.entries[(size_t) e].key, keyList.entries[(size_t) e].velocity);
    }
    else
    {
        const int select = lane (3, step);
        if ((select & 1) != 0)
            addCandidate (p.fixedKey, 96);
        if ((select & 2) != 0)
            addCandidate (detection.root, m > 0 ? keyList.entries[0].velocity : 96);
        for (int j = 0; j < 5; ++j)
            if ((select & (4 << j)) != 0 && keyList.size + keyList.fillIns > j)
                addCandidate (keyList.entries[(size_t) j].key, keyList.entries[(size_t) j].velocity);
    }
    if (candidateCount == 0)
        return finish();

    const int octaves = lane (1, step);
    if (! p.polyOctaves)
    {
        int shift = 0;
        for (int bit = 0; bit < 7; ++bit)
            if ((octaves & (1 << bit)) != 0)
                shift += bit - 3;
        for (int c = 0; c < candidateCount; ++c)
            candidates[(size_t) c].first += 12 * shift;
    }
    else
    {
        bool first = true;
        const auto original = candidates[0];
        for (int bit = 0; bit < 7; ++bit)
        {
            if ((octaves & (1 << bit)) == 0)
                continue;
            if (first)
            {
                for (int c = 0; c < candidateCount; ++c)
                    candidates[(size_t) c].first += 12 * (bit - 3);
                first = false;
            }
            else
                addCandidate (original.first + 12 * (bit - 3), original.second);
        }
    }

    double length = (p.channelLane ? p.gate : std::min (std::floor (std::pow (2.0, lane (5, step)) * p.gate + 0.5), 100.0 * p.steps - 1.0)) / 100.0;
    if (p.randomGate > 0)
        length += (drawBits() - 16383) * p.randomGate / 100.0 / 32767.0;
    length = std::max (length, 0.01);
    for (int ahead = 1; ahead < p.steps; ++ahead)
    {
        const int t2 = lane (2, (step + ahead) % p.steps);
        if (t2 == 2)
        {
            length += 1.0;
            continue;
        }
        if (t2 == 3)
            length = std::max (length, 1.25);
        break;
    }
    const double delay = p.randomStart > 0 && p.smartBend == 0 ? p.randomStart * (drawBits() / 32767.0) * samplesPerStep / 200.0 : 0.0;

    const auto options = p.keyOptions();
    for (int c = 0; c < candidateCount; ++c)
    {
        const auto [candidateKey, keyVelocity] = candidates[(size_t) c];
        const int key = seq::mapKey (candidateKey, lane (0, step) + p.smartBend, true, options, detection, keyList);
        int velocity = p.velocityMode == 0 ? lane (4, step) : (p.velocityMode == 1 ? keyVelocity : lane (4, step) + keyVelocity - 96);
        velocity = std::clamp (velocity, 0, 127);
        if (p.randomVelocity > 0)
            velocity = std::clamp ((int) std::lround (((drawBits() - 16383.5) / 32767.0) * p.randomVelocity * 1.27 + velocity), 0, 127);
        Note fresh { key, velocity, 0, delay, samplesPerStep * length, false };
        int slot = -1;
        for (int e = 0; e < noteCount; ++e)
            if (notes[(size_t) e].key == key)
            {
                if (notes[(size_t) e].sounding)
                    emitRelease (notes[(size_t) e].voiceId, key, i, out);
                slot = e;
                break;
            }
        if (slot < 0)
        {
            if (noteCount >= 16)
                continue;
            slot = noteCount++;
        }
        fresh.voiceId = ids.take();
        if (fresh.delay <= 0.0)
        {
            emitStart (fresh, i, out);
            fresh.sounding = true;
        }
        notes[(size_t) slot] = fresh;
    }
    finish();
}
} // namespace kelv::nfx
