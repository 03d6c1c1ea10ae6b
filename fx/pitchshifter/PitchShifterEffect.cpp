#include "fx/pitchshifter/PitchShifterEffect.h"

#include <algorithm>
#include <cmath>

namespace kelv::psdr
{
PitchProcessor::PitchProcessor()
    : detector (std::make_unique<DetectorEngine>()), granular (std::make_unique<GranularEngine>()), work (2048, 0.0f)
{
    prepare (44100.0);
}

void PitchProcessor::prepare (double rate)
{
    sampleRate = rate;
    detector->prepare (rate);
    granular->prepare (rate);
    for (int i = 0; i < 13; ++i)
        apply (i);
    detector->setParameter (9, state.accurateDetector ? 2048.0 : 1024.0);
    if (tempo != 120.0)
        setTempo (tempo);
}

void PitchProcessor::setValue (int index, std::int32_t value) noexcept
{
    if (index < 0 || index >= 13)
        return;
    state.values[index] = std::clamp (value, valueLo[index], valueHi[index]);
    apply (index);
}

void PitchProcessor::setState (const PsflState& newState) noexcept
{
    state = newState;
    for (int i = 0; i < 13; ++i)
        apply (i);
}

void PitchProcessor::setTempo (double bpm) noexcept
{
    tempo = bpm;
    detector->setParameter (7, bpm);
    granular->s.tempo = bpm;
}

void PitchProcessor::apply (int i) noexcept
{
    const double d = fractionOf (i, state.values[i]);
    const double d0 = fractionOf (0, state.values[0]), d1 = fractionOf (1, state.values[1]);
    const double e = std::clamp (state.values[11] / 65536.0, 0.0, 1.0);
    const double F = std::clamp ((d1 - 0.5) * 24.0 + (d0 - 0.5) * 24.0 * (1.0 - e), -12.0, 12.0);
    switch (i)
    {
        case 0:
        {
            const double st = (d - 0.5) * 24.0;
            detector->setParameter (0, st);
            granular->s.pitchSemitones = st;
            granular->s.pitchRatio = std::pow (2.0, st / 12.0);
            if (e < 1.0)
                detector->setParameter (1, F);
            break;
        }
        case 1: detector->setParameter (1, e >= 1.0 ? (d - 0.5) * 24.0 : F); break;
        case 2: detector->setParameter (2, state.values[2] + 1); break;
        case 3:
            detector->setParameter (3, d);
            granular->s.mix = d;
            break;
        case 4: granular->duration = std::max (1, (int) ((state.values[4] / 100.0) * 0.001 * sampleRate)); break;
        case 5: granular->density = state.values[5] / 100.0; break;
        case 6: granular->jitter = d; break;
        case 7: granular->random = d; break;
        case 8:
            if (! state.tempoSync)
            {
                detector->setParameter (4, 999.0 * d + 1.0);
                granular->s.delayTarget = std::clamp ((999.0 * d + 1.0) * sampleRate * 0.001, granular->echo.minDelay, granular->echo.maxDelay);
            }
            else
            {
                detector->setParameter (8, 16.0 * d);
                granular->s.delayTarget = std::min (sampleRate * 16.0 * d * 15.0 / granular->s.tempo, granular->echo.maxDelay);
            }
            break;
        case 9:
            detector->setParameter (5, d);
            granular->s.feedback = d;
            break;
        case 10:
            detector->setParameter (6, state.values[10] + 1);
            granular->s.delayMode = state.values[10] + 1;
            break;
        case 11: detector->setParameter (1, F); break;
        case 12: detector->setParameter (10, state.values[12] + 1); break;
        default: break;
    }
}

void PitchProcessor::reset() noexcept
{
    detector->reset();
    granular->reset();
}

void PitchProcessor::process (float* left, float* right, int n) noexcept
{
    for (int start = 0; start < n; start += 512)
    {
        const int count = std::min (512, n - start);
        for (int i = 0; i < count; ++i)
        {
            work[(size_t) (2 * i)] = left[start + i];
            work[(size_t) (2 * i + 1)] = right[start + i];
        }
        // The engines read the frames from the first half of work and write the second half.
        float* out = work.data() + 1024;
        if (state.granular)
            granular->process (work.data(), out, count);
        else
            detector->process (work.data(), out, count);
        for (int i = 0; i < count; ++i)
        {
            left[start + i] = out[2 * i];
            right[start + i] = out[2 * i + 1];
        }
    }
}

namespace
{
class PitchShifterEffect final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate;
        try
        {
            processor.prepare (rate);
            prepared = true;
        }
        catch (...)
        {
            prepared = false;
        }
    }

    void reset() noexcept override
    {
        if (prepared)
            processor.reset();
    }

    void process (float* left, float* right, int numSamples, const float* params, double tempo) noexcept override
    {
        if (! prepared || numSamples <= 0)
            return;
        if (tempo > 0.0 && tempo != lastTempo)
        {
            lastTempo = tempo;
            processor.setTempo (tempo);
        }
        PsflState now = slotState;
        stateFromParams (params, now);
        if (! loaded || now.granular != slotState.granular || now.accurateDetector != slotState.accurateDetector || now.tempoSync != slotState.tempoSync)
        {
            slotState = now;
            loaded = true;
            processor.setState (now);
            processor.prepare (sampleRate); // same rate: the buffers are reused, nothing is allocated
        }
        else
            for (int i = 0; i < 13; ++i)
                if (now.values[i] != slotState.values[i])
                {
                    slotState.values[i] = now.values[i];
                    processor.setValue (i, now.values[i]);
                }
        processor.process (left, right, numSamples);
    }

    int latencySamples() const noexcept override { return loaded && ! slotState.granular ? processor.latency() : 0; }

private:
    PitchProcessor processor;
    PsflState slotState;
    bool loaded = false, prepared = false;
    double sampleRate = 44100.0, lastTempo = 120.0;
};
} // namespace

std::unique_ptr<Effect> createPitchShifterEffect() { return std::make_unique<PitchShifterEffect>(); }
} // namespace kelv::psdr
