// Audio-thread code: the channel arpeggiator. No allocation, no locks.
#include "model/Arpeggiator.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
    int octaves (const ArpSettings& s) noexcept { return std::clamp (s.range, 1, 4); }

    struct ArpOutput
    {
        int channel;
        RenderEvent* out;
        int& count;

        void add (const RenderEvent& e) noexcept
        {
            if (count < Arpeggiator::maxEvents)
                out[count++] = e;
        }

        void emit (std::uint8_t kind, int key, float velocity, int offset, float slideSamples = 0.0f) noexcept
        {
            RenderEvent e;
            e.kind = kind;
            e.channel = channel;
            e.key = key;
            e.velocity = velocity;
            e.offset = offset;
            e.slideSamples = slideSamples;
            add (e);
        }
    };
} // namespace

void Arpeggiator::reset() noexcept
{
    heldCount = 0;
    step = 0;
    repeatCounter = 0;
    soundingKey = -1;
    soundingChordCount = 0;
    noteOffAt = -1.0;
    nextStepAt = -1.0;
    sliding = 0;
}

int Arpeggiator::stepCount (const ArpSettings& s) const noexcept
{
    if (heldCount == 0)
        return 0;
    const int b = s.chord.empty() ? heldCount : (int) s.chord.size();
    const int o = octaves (s);
    if (s.octaveRepeat >= 1)
        return b * s.octaveRepeat * o;
    return o;
}

int Arpeggiator::nextStep (const ArpSettings& s) noexcept
{
    const int n = stepCount (s);
    if (n == 0)
        return -1;
    int index;
    switch (s.direction)
    {
        case 2:
            index = n - 1 - (step % n);
            break;
        case 3:
        {
            const int p = std::max (2 * n - 2, 1);
            const int c = step % p;
            index = c < n ? c : p - c;
            break;
        }
        case 4:
            randomState ^= randomState << 13;
            randomState ^= randomState >> 17;
            randomState ^= randomState << 5;
            index = (int) (randomState % (std::uint32_t) n);
            break;
        case 5:
        {
            const int c = step % (2 * n);
            index = c < n ? c : 2 * n - 1 - c;
            break;
        }
        default:
            index = step % n;
            break;
    }
    if (++repeatCounter >= std::max (s.repeat, 1))
    {
        repeatCounter = 0;
        ++step;
    }
    return index;
}

int Arpeggiator::keyOfStep (const ArpSettings& s, int index) const noexcept
{
    const bool chord = ! s.chord.empty();
    const int b = chord ? (int) s.chord.size() : heldCount;
    if (b < 1 || heldCount < 1 || index < 0)
        return 60;
    const int base = chord ? s.chord[(size_t) (index % b)] + heldKeys[0] : heldKeys[(size_t) (index % b)];
    return std::clamp (base + 12 * (index / (b * std::max (s.octaveRepeat, 1))), 0, 127);
}

float Arpeggiator::velocityOfStep (const ArpSettings& s, int index) const noexcept
{
    if (heldCount < 1)
        return 0.0f;
    if (! s.chord.empty() || index < 0)
        return heldVelocities[0];
    return heldVelocities[(size_t) (index % heldCount)];
}

void Arpeggiator::addHeld (int key, float velocity) noexcept
{
    if (heldCount >= maxHeld)
        return;
    for (int i = 0; i < heldCount; ++i)
        if (heldKeys[(size_t) i] == key)
            return;
    int pos = heldCount;
    while (pos > 0 && heldKeys[(size_t) pos - 1] > key)
    {
        heldKeys[(size_t) pos] = heldKeys[(size_t) pos - 1];
        heldVelocities[(size_t) pos] = heldVelocities[(size_t) pos - 1];
        --pos;
    }
    heldKeys[(size_t) pos] = key;
    heldVelocities[(size_t) pos] = velocity;
    ++heldCount;
}

void Arpeggiator::removeHeld (int key) noexcept
{
    for (int i = 0; i < heldCount; ++i)
        if (heldKeys[(size_t) i] == key)
        {
            for (int j = i; j + 1 < heldCount; ++j)
            {
                heldKeys[(size_t) j] = heldKeys[(size_t) j + 1];
                heldVelocities[(size_t) j] = heldVelocities[(size_t) j + 1];
            }
            --heldCount;
            return;
        }
}

void Arpeggiator::process (int channel, const RenderEvent* in, int inputCount, double blockStart, double tps, int samples,
                           const ArpSettings& s, RenderEvent* out, int& outputCount) noexcept
{
    outputCount = 0;
    if (samples < 1 || tps <= 0.0)
        return;
    ArpOutput output { channel, out, outputCount };

    const double blockEnd = blockStart + samples * tps;
    const double t = (double) s.time * 960.0;
    const double g = std::clamp ((double) s.gate, 0.05, 8.0 / 3.0);
    const double noteLength = std::max (g * t, 1.0);
    const double stepLength = std::max (std::max (g, 1.0) * t, 1.0);
    const float slideSamples = (float) (std::min (noteLength, stepLength) * 0.25 / tps);
    const int lastSample = samples - 1;

    auto offsetOf = [&] (double tick) { return std::floor ((tick - blockStart) / tps); };
    auto clampOffset = [&] (double offset) { return (int) std::clamp (offset, 0.0, (double) lastSample); };
    auto sounding = [&] { return soundingKey >= 0 || soundingChordCount > 0; };

    // Releases the sounding notes; `like` supplies the other fields when given.
    auto releaseSounding = [&] (int offset, const RenderEvent* like)
    {
        auto off = [&] (int key)
        {
            RenderEvent e;
            if (like != nullptr)
                e = *like;
            e.kind = RenderEvent::noteOff;
            e.channel = channel;
            e.key = key;
            e.velocity = 0.0f;
            e.offset = offset;
            output.add (e);
        };
        if (soundingChordCount > 0)
            for (int i = 0; i < soundingChordCount; ++i)
                off (soundingChord[(size_t) i]);
        else if (soundingKey >= 0)
            off (soundingKey);
        soundingKey = -1;
        soundingChordCount = 0;
        noteOffAt = -1.0;
    };

    double d = nextStepAt >= 0.0 ? nextStepAt : blockEnd + 1.0;
    int next = 0;
    for (;;)
    {
        const double inputOffset = next < inputCount ? (double) in[next].offset : (double) samples;
        const double stepOffset = d < blockEnd ? offsetOf (d) : (double) samples;
        const double offOffset = (sounding() && noteOffAt >= 0.0 && noteOffAt < blockEnd)
                                     ? offsetOf (std::max (noteOffAt, blockStart))
                                     : (double) samples;
        const double first = std::min ({ inputOffset, stepOffset, offOffset });
        if (first >= (double) samples)
            break;

        if (offOffset == first)
        {
            releaseSounding (clampOffset (offOffset), nullptr);
            continue;
        }

        if (inputOffset == first)
        {
            const RenderEvent& e = in[next++];
            if (e.kind == RenderEvent::noteOff)
            {
                removeHeld (e.key);
            }
            else if (e.kind == RenderEvent::noteOn)
            {
                if (heldCount == 0 && nextStepAt < 0.0)
                    nextStepAt = d = blockStart + e.offset * tps;
                addHeld (e.key, e.velocity);
            }
            else
            {
                output.add (e);
            }
            if (heldCount == 0)
            {
                step = 0;
                repeatCounter = 0;
                nextStepAt = -1.0;
                sliding = 0;
                d = blockEnd + 1.0;
                if (soundingKey >= 0)
                    releaseSounding (clampOffset (e.offset), &e);
            }
            continue;
        }

        // a step at d
        const int offset = clampOffset (stepOffset);
        if (heldCount == 0)
        {
            d += stepLength;
            nextStepAt = d;
            continue;
        }
        if (s.octaveRepeat == 0)
        {
            const int e = nextStep (s);
            releaseSounding (offset, nullptr);
            const bool chord = ! s.chord.empty();
            const int b = chord ? (int) s.chord.size() : heldCount;
            for (int j = 0; j < b && soundingChordCount < maxHeld; ++j)
            {
                const int base = chord ? s.chord[(size_t) j] + heldKeys[0] : heldKeys[(size_t) j];
                const int key = std::clamp (base + 12 * std::max (e, 0), 0, 127);
                const float velocity = chord ? heldVelocities[0] : heldVelocities[(size_t) j];
                output.emit (RenderEvent::noteOn, key, velocity, offset);
                soundingChord[(size_t) soundingChordCount++] = key;
            }
            soundingKey = soundingChordCount > 0 ? soundingChord[0] : -1;
            noteOffAt = d + noteLength;
        }
        else
        {
            const int e = nextStep (s);
            const int key = keyOfStep (s, e);
            const float velocity = velocityOfStep (s, e);
            if (s.slide && sounding() && sliding != 0)
            {
                output.emit (RenderEvent::slide, key, velocity, offset, slideSamples);
            }
            else
            {
                releaseSounding (offset, nullptr);
                output.emit (RenderEvent::noteOn, key, velocity, offset);
                soundingKey = key;
                sliding = s.slide ? 1 : 0;
            }
            noteOffAt = s.slide ? -1.0 : d + noteLength;
        }
        d += stepLength;
        nextStepAt = d;
    }
}
} // namespace kelv
