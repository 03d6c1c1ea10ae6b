// Notes of the synth engine (audio thread): key slots, the sustain pedal, voice allocation with
// stealing, the monophonic path, and the chord detection that prepares the sequencer's steps.
#include "instruments/vexic/VexicEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::vexic
{
namespace
{
    constexpr int chordMap[8][24] = {
        { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 },
        { 0, 1, 2, 3, 3, 5, 6, 7, 8, 8, 10, 10, 0, 1, 2, 3, 3, 5, 6, 7, 8, 8, 10, 10 },
        { 0, 1, 2, 4, 4, 5, 6, 7, 9, 9, 11, 11, 0, 1, 2, 4, 4, 5, 6, 7, 9, 9, 11, 11 },
        { 0, 1, 2, 3, 3, 5, 6, 7, 8, 10, 10, 10, -2, 1, 2, 3, 3, 5, 6, 7, 8, 10, 10, 10 },
        { 0, 1, 2, 4, 4, 5, 6, 7, 8, 10, 10, 10, -2, 1, 2, 4, 4, 5, 6, 7, 8, 10, 10, 10 },
        { 0, 1, 2, 3, 3, 5, 6, 7, 8, 11, 11, 11, -1, 1, 2, 3, 3, 5, 6, 7, 8, 11, 11, 11 },
        { 0, 1, 2, 4, 4, 5, 6, 7, 8, 11, 11, 11, -1, 1, 2, 4, 4, 5, 6, 7, 8, 11, 11, 11 },
        { 0, 1, 2, 3, 3, 5, 6, 6, 8, 8, 10, 10, 0, 1, 2, 3, 3, 5, 6, 6, 8, 8, 10, 10 },
    };

    /** Chord rules in order: the intervals above the root that must sound, and the type. */
    struct ChordRule
    {
        int intervals[3];
        int count, type;
    };
    constexpr ChordRule chordRules[] = {
        { { 3 }, 1, 1 },         { { 4 }, 1, 2 },         { { 3, 7 }, 2, 1 },  { { 4, 7 }, 2, 2 },  { { 3, 10 }, 2, 3 },
        { { 4, 10 }, 2, 4 },     { { 3, 7, 10 }, 3, 3 },  { { 4, 7, 10 }, 3, 4 }, { { 3, 11 }, 2, 5 }, { { 4, 11 }, 2, 6 },
        { { 3, 7, 11 }, 3, 5 },  { { 4, 7, 11 }, 3, 6 },  { { 3, 6 }, 2, 7 },
    };
} // namespace

void VexicEngine::noteOn (int key, double velocity, double level, double pan, double pitchCents) noexcept
{
    const int k = std::clamp (key, 0, 127);
    auto& slot = keys[(size_t) k];
    if (slot.held)
    {
        keyLevel[(size_t) k] = 0.0f;
        noteOff (k);
    }
    slot = VexicKeySlot {};
    slot.held = true;
    slot.level = level;
    slot.pan = pan;
    slot.pitch = pitchCents;
    slot.bendReference = std::nanf ("");

    const float n = std::trunc (std::log ((float) (10.0 * velocity) + 1.0f) * 0.32845873f * 127.0f);
    const bool audible = n >= 1.0f;
    keyLevel[(size_t) k] = audible ? std::min (n, 127.0f) / 127.0f : 0.0f;
    updateKeyOutputs(); // the new key's gains hold from its first sample
    if (! audible)
    {
        noteOff (k);
        return;
    }
    keyVelocity[(size_t) k] = (int) (127.0f * keyLevel[(size_t) k]);
    if (! seqPlay)
        startNote (k, keyLevel[(size_t) k]);
    rebuildSequence();
}

void VexicEngine::noteOff (int key) noexcept
{
    if (key < 0 || key > 127)
        return;
    if (cc[64] == 0.0f)
    {
        keyVelocity[(size_t) key] = 0;
        if (! seqPlay)
            releaseNote (key);
    }
    rebuildSequence();
}

void VexicEngine::startNote (int k, float level) noexcept
{
    k = std::clamp (k, 0, 127);
    keyVelocity[(size_t) k] = (int) (127.0f * level);
    if (level == 0.0f)
    {
        releaseNote (k);
        return;
    }
    seqSeed = nextSeed (seqSeed);
    int g = lastKey >= 0 ? lastKey : k;
    const auto nearestHeld = [this] (int k0) {
        int best = -1;
        for (int i = 0; i < 128; ++i)
            if (i != k0 && keyVelocity[(size_t) i] != 0 && (best < 0 || std::abs (i - k0) < std::abs (best - k0)))
                best = i;
        return best;
    };
    const auto glideRateFor = [this] (float distance) { return (float) (distance / ((double) glideTime * sampleRate)); };

    if (polyphony != 0)
    {
        if (glideMode == 1 || glideMode == 3)
        {
            const int h = nearestHeld (k);
            g = h >= 0 ? h : k;
        }
        const int limit = voiceLimit == 0 ? 32 : voiceLimit;
        VexicVoice* chosen = &voices[0];
        if (limit >= 0)
        {
            const int n = std::min ({ std::max (polyphony, 1), limit, 32 });
            VexicVoice *oldestReleased = nullptr, *oldestHeld = nullptr;
            chosen = nullptr;
            for (int i = 0; i < n && chosen == nullptr; ++i)
            {
                auto& v = voices[(size_t) i];
                if (v.key < 0)
                    chosen = &v;
                else if (v.released)
                {
                    if (oldestReleased == nullptr || v.order < oldestReleased->order)
                        oldestReleased = &v;
                }
                else if (oldestHeld == nullptr || v.order < oldestHeld->order)
                    oldestHeld = &v;
            }
            if (chosen == nullptr)
                chosen = oldestReleased != nullptr ? oldestReleased : oldestHeld;
        }
        auto& v = *chosen;
        v.order = noteCounter++;
        v.key = k;
        v.velocityLevel = std::pow (level, velocityCurve);
        v.glidePitch = glideTime < 0.001f ? (float) k : (float) g;
        v.released = false;
        v.glideRate = glideRateFor (glideMode >= 2 ? std::abs ((float) k - v.glidePitch) : 12.0f);
        v.start();
    }
    else
    {
        auto& v = voices[0];
        if ((glideMode == 1 || glideMode == 3) && (v.key < 0 || v.released))
            g = k;
        const bool legato = v.key >= 0 && ! v.released;
        const float previousGlide = v.glidePitch;
        v.order = noteCounter++;
        v.key = k;
        v.released = false;
        v.glideRate = glideRateFor (glideMode >= 2 ? std::abs ((float) k - previousGlide) : 12.0f);
        if (! legato)
        {
            v.velocityLevel = std::pow (level, velocityCurve);
            v.glidePitch = glideTime < 0.001f ? (float) k : (float) g;
            v.start();
        }
    }
    lastKey = k;
}

void VexicEngine::releaseNote (int k) noexcept
{
    if (k < 0 || k > 127)
        return;
    keyVelocity[(size_t) k] = 0;
    const auto release = [this] (VexicVoice& v) {
        v.released = true;
        v.ampRelease = std::max (ampRelease, 0.01);
        v.filterRelease = std::max (filterRelease, 0.001);
        for (int o = 0; o < 6; ++o)
            v.osc[(size_t) o].release = std::max (osc[(size_t) o].release, 0.001f);
        v.releaseTime = 0.0;
    };
    if (polyphony != 0)
    {
        for (auto& v : voices)
            if (v.key == k && ! v.released)
                release (v);
        return;
    }
    int held = -1;
    for (int i = 0; i < 128; ++i)
        if (keyVelocity[(size_t) i] != 0 && (held < 0 || std::abs (i - k) < std::abs (held - k)))
            held = i;
    for (auto& v : voices)
        if (v.key == k && ! v.released)
        {
            if (held < 0)
                release (v);
            else
            {
                v.order = noteCounter++;
                v.key = held;
                v.glideRate = (float) (12.0 / ((double) glideTime * sampleRate));
                lastKey = held;
            }
        }
}

void VexicEngine::releaseLaneNotes() noexcept
{
    for (auto& lane : laneNote)
        if (lane != -1)
        {
            keyVelocity[(size_t) lane] = 0;
            releaseNote (lane);
            lane = -1;
        }
}

void VexicEngine::setSeqParameter (int number, float x) noexcept
{
    if (number == 157)
    {
        const bool on = x >= 0.5f;
        if (on != seqPlay)
        {
            allKeysUp();
            seqPlay = on;
        }
        return;
    }
    if (number <= 161)
        (number == 158 ? seqSwing : number == 159 ? seqPingPong : number == 160 ? seqRandom : seqDual) = x >= 0.5f;
    else if (number == 162)
        seqSteps = std::clamp ((int) std::trunc (63.0f * x + 1.0f), 1, 64);
    else
        seqStep[(size_t) (number - 163)] = std::clamp ((int) std::trunc (50.0f * x - 26.0f), -26, 24);
    rebuildSequence();
}

void VexicEngine::rebuildSequence() noexcept
{
    int lowest = -1;
    for (int k = 0; k < 128 && lowest < 0; ++k)
        if (keyLevel[(size_t) k] != 0.0f)
            lowest = k;
    if (lowest < 0)
    {
        if (! seqIdle)
        {
            seqIdle = true;
            releaseLaneNotes();
            resetSequencerRuntime();
        }
        return;
    }
    seqLevel = std::clamp (keyLevel[(size_t) lowest], 0.0f, 1.0f);
    if (seqIdle)
    {
        seqIdle = false;
        releaseLaneNotes();
        resetSequencerRuntime();
    }

    bool present[12] {};
    for (int k = 0; k < 128; ++k)
        if (keyLevel[(size_t) k] != 0.0f)
            present[k % 12] = true;
    int root = 0, type = 0;
    for (int q = 0; q < 12; ++q)
        if (present[q])
            root = q;
    for (const auto& rule : chordRules)
        for (int q = 0; q < 12; ++q)
        {
            bool all = present[q];
            for (int i = 0; i < rule.count && all; ++i)
                all = present[(q + rule.intervals[i]) % 12];
            if (all)
            {
                root = q;
                type = rule.type;
            }
        }

    for (int s = 0; s < 64; ++s)
    {
        auto& step = prepared[(size_t) s];
        step.notes.fill (-1);
        step.levels.fill (1.0f);
        const int v = seqStep[(size_t) s];
        if (v <= -26)
            continue;
        if (v == -25)
        {
            step.notes[0] = -2;
            continue;
        }
        const int x = (int) std::floor (v / 12.0);
        const int i = x == 0 ? v : v - 12 * x + 12;
        int note = chordMap[type][i] + 12 * (lowest / 12) + 12 * x + root;
        if (note < 0)
            note = ((note % 12) + 12) % 12;
        else if (note > 120)
            note = note % 12 + 108;
        step.notes[0] = note;
    }
    if (seqDual)
    {
        seqCount = std::min (seqSteps, 32);
        for (int s = 0; s < 32; ++s)
        {
            prepared[(size_t) s].notes[1] = prepared[(size_t) s + 32].notes[0];
            prepared[(size_t) s].levels[1] = prepared[(size_t) s + 32].levels[0];
        }
    }
    else
        seqCount = std::max (seqSteps, 1);
    seqMode = seqRandom ? 3 : seqPingPong ? 2 : 0;
    seqSwingAmount = seqSwing ? 0.25 : 0.0;
}
} // namespace kelv::vexic
