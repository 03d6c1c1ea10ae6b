// The first Rurodi Delay: a tempo-synchronised stereo echo counted in sixteenth notes, with a
// one-pole low-pass in the feedback loop. process runs on the render thread and allocates nothing:
// prepare reserves the echo line for the longest delay down to delay1SlowestTempo.

#include "fx/legacy/LegacyEffects.h"

#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::drlegacy
{
namespace
{
using dsp::drClamp01;

constexpr int largestChunk = 512;
constexpr int defaultIntegers[6] = { 338, 512, 1024, 0, 3, 0 };

int integerOf (int index, float v) noexcept
{
    return index == 4 ? dsp::drGrid (v, 0, 15) + 1 : dsp::drGrid (v, 0, 1024);
}

float fractionOf (int index, int integer) noexcept
{
    return drClamp01 (index == 4 ? (float) (integer - 1) / 15.0f : (float) integer / 1024.0f);
}

/** Moves a gain towards its target by at most limit per sample over a chunk. */
struct Ramp
{
    float target = 0.0f, current = 0.0f;

    bool flatAtOrBelowZero() const noexcept { return current == target && current <= 0.0f; }

    /** The gain of sample i (0-based) of a chunk that starts at the current value. */
    float at (int i, float limit) const noexcept
    {
        const float distance = target - current, reach = limit * (float) (i + 1);
        if (std::abs (distance) <= reach)
            return target;
        return current + (distance > 0.0f ? reach : -reach);
    }

    void advance (int n, float limit) noexcept
    {
        current = at (n - 1, limit);
        if (current != target && std::abs (current) < 0x1p-24f)
            current = 0.0f;
    }
};

struct Delay1Engine
{
    float q[6] {};
    int rate = 44100;
    float hostTempo = 140.0f;
    float rampLimit = 0.001f;
    int fixedTempo = 0; // 0 follows the host
    int samplesPerSixteenth = 4725;
    int sixteenths = 3;
    int mode = 0;
    Ramp input, feedback;
    float p = 1.0f;
    double sL = 0.0, sR = 0.0;
    std::vector<float> line; // interleaved frames; capacity reserved by reserve()
    int capacityFrames = 0;
    int frames = 0; // N = L + largest chunk
    int length = 0; // L
    int readIndex = 0, writeIndex = 0;

    void reserve (int sampleRate)
    {
        rate = std::max (1, sampleRate);
        const int longest = (int) std::nearbyint ((double) rate * 15.0 / delay1SlowestTempo) * 16;
        capacityFrames = longest + largestChunk;
        line.assign ((size_t) capacityFrames * 2, 0.0f);
        frames = length = readIndex = writeIndex = 0;
    }

    void setUp (float tempo) noexcept
    {
        rampLimit = 44.1f / (float) rate;
        hostTempo = tempo;
        for (int i = 0; i < 6; ++i)
            apply (i, defaultIntegers[i], false);
        input.current = input.target;
        feedback.current = feedback.target;
        sL = sR = 0.0;
        deriveLength();
    }

    void apply (int index, int integer, bool derive) noexcept
    {
        const float f = fractionOf (index, integer);
        q[index] = f;
        switch (index)
        {
            case 0: input.target = f; break;
            case 1: feedback.target = f * 0.99f; break;
            case 2: p = (float) ((std::pow (21.0, (double) f) - 1.0) / 20.0); break;
            case 3: fixedTempo = integer == 0 ? 0 : (int) std::nearbyint (f * 220.0f + 60.0f); break;
            case 4: sixteenths = (int) std::nearbyint (f * 15.0f + 1.0f); break;
            default: mode = dsp::drChoice3 (f); break;
        }
        if (derive && (index == 3 || index == 4))
            deriveLength();
    }

    void deriveLength() noexcept
    {
        const double bpm = fixedTempo != 0 ? (double) fixedTempo : (double) hostTempo;
        samplesPerSixteenth = (int) std::nearbyint ((double) rate * 15.0 / bpm);
        const long wanted = std::max (1L, (long) samplesPerSixteenth * sixteenths);
        const int newLength = (int) std::min<long> (wanted, (long) capacityFrames - largestChunk);
        if (newLength < 1 || newLength + largestChunk == frames)
            return;
        length = newLength;
        frames = length + largestChunk;
        std::fill (line.begin(), line.begin() + (std::ptrdiff_t) frames * 2, 0.0f);
        feedback.current = feedback.target;
        readIndex = 0;
        writeIndex = length;
    }

    void process (float* left, float* right, int n) noexcept
    {
        if (frames == 0)
            return;
        if (! input.flatAtOrBelowZero())
        {
            int w = writeIndex;
            for (int i = 0; i < n; ++i)
            {
                const float g = input.at (i, rampLimit);
                line[(size_t) w * 2] += left[i] * g;
                line[(size_t) w * 2 + 1] += right[i] * g;
                if (++w == frames)
                    w = 0;
            }
        }
        input.advance (n, rampLimit);

        const bool pingPong = mode == 2;
        for (int i = 0; i < n; ++i)
        {
            float* read = line.data() + (size_t) readIndex * 2;
            const float dL = read[0], dR = read[1];
            if (mode != 0)
            {
                left[i] += dR;
                right[i] += dL;
            }
            else
            {
                left[i] += dL;
                right[i] += dR;
            }
            read[0] = read[1] = 0.0f;

            const float fb = feedback.at (i, rampLimit);
            float* write = line.data() + (size_t) writeIndex * 2;
            const double xL = (double) write[0] + (double) fb * (pingPong ? dR : dL);
            const double xR = (double) write[1] + (double) fb * (pingPong ? dL : dR);
            sL += (double) p * (xL - sL);
            sR += (double) p * (xR - sR);
            write[0] = std::abs (sL) <= 0x1p-24 ? 0.0f : (float) sL;
            write[1] = std::abs (sR) <= 0x1p-24 ? 0.0f : (float) sR;
            if (++readIndex == frames)
                readIndex = 0;
            if (++writeIndex == frames)
                writeIndex = 0;
        }
        feedback.advance (n, rampLimit);
    }
};

class Delay1Effect final : public Effect
{
public:
    void prepare (double sampleRate) noexcept override
    {
        rate = (int) std::lround (sampleRate);
        initialised = false;
        try
        {
            engine.reserve (rate);
        }
        catch (...)
        {
            engine.capacityFrames = 0; // no memory: the effect passes the dry signal
        }
    }

    void reset() noexcept override {}

    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override
    {
        if (numSamples <= 0)
            return;
        const float bpm = tempo > 0.0 ? (float) tempo : 140.0f;
        if (! initialised)
        {
            if (engine.capacityFrames == 0)
                return; // never prepared
            engine.setUp (bpm);
            for (int i = 0; i < 6; ++i)
                engine.apply (i, lastIntegers[i] = integerOf (i, params[i]), true);
            lastTempo = bpm;
            initialised = true;
        }
        else
        {
            if (bpm != lastTempo)
            {
                lastTempo = engine.hostTempo = bpm;
                if (engine.fixedTempo == 0)
                    engine.deriveLength();
            }
            for (int i = 0; i < 6; ++i)
                if (const int integer = integerOf (i, params[i]); integer != lastIntegers[i])
                    engine.apply (i, lastIntegers[i] = integer, true);
        }
        for (int start = 0; start < numSamples; start += largestChunk)
            engine.process (left + start, right + start, std::min (largestChunk, numSamples - start));
    }

private:
    Delay1Engine engine;
    int lastIntegers[6] = { 338, 512, 1024, 0, 3, 0 };
    float lastTempo = 140.0f;
    int rate = 44100;
    bool initialised = false;
};
} // namespace

std::unique_ptr<Effect> createDelay1Effect() { return std::make_unique<Delay1Effect>(); }

std::string formatDelay1Param (int index, float value)
{
    const int integer = index >= 0 && index < 6 ? integerOf (index, value) : 0;
    const float q = fractionOf (index, integer);
    switch (index)
    {
        case 0:
        case 1:
        case 2: return dsp::drText ("%ld%%", std::lround (q * 100.0f));
        case 3: return integer == 0 ? std::string ("Host") : dsp::drText ("%d BPM", (int) std::nearbyint (q * 220.0f + 60.0f));
        case 4: return dsp::drText ("%d/16", integer);
        case 5:
        {
            static const char* const modes[] = { "Normal", "Inverted stereo", "Ping-pong" };
            return modes[std::clamp (dsp::drChoice3 (q), 0, 2)];
        }
        default: return {};
    }
}
} // namespace kelv::drlegacy
