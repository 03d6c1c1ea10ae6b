// Audio-thread side of the additive morphing channel: taking programs over, draining parameter
// changes, notes, pitch, slides and chunked rendering. Nothing here allocates or waits.
#include "instruments/morvane/MorvaneInstrument.h"

#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>

namespace kelv::morvane
{
void MorvaneInstrument::adopt() noexcept
{
    const bool taken = takePublishedEngine (handOver, paramRing, [this] (MorvaneProgram& program) {
        current = &program;
        engine = program.engine != nullptr && program.sampleRate == sampleRate ? program.engine.get() : nullptr;
        silentSamples.store (0, std::memory_order_release);
    });
    if (! taken)
        return;
    DrGenParamChange change;
    while (paramRing.pop (change))
    {
        if (current == nullptr || current->patch == nullptr || change.index < 0 || change.index >= morvaneParamCount)
            continue;
        current->patch->params[(size_t) change.index] = change.value;
        if (engine != nullptr)
            engine->applyParameter (change.index);
    }
}

void MorvaneInstrument::noteOn (int key, float velocity)
{
    adopt();
    if (engine == nullptr)
        return;
    const float v = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
    const double velocityGain = noteVelocityLevel (v);
    const int k = std::clamp (key, 0, 127);
    keyPan[(size_t) k] = nextNotePan;
    const float channelPitch = channelPitchCents.load (std::memory_order_relaxed);
    engine->noteOn (k, velocityGain, level, std::clamp ((double) nextNotePan + pan, -1.0, 1.0), (double) nextNotePitch + channelPitch);
    auto& slide = engine->keySlide[(size_t) k];
    slide.bendReference = channelPitch + finePitch;
    slide.bendApplied = 0.0f;
    auto& context = threadRenderContext();
    if (context.glideSamples > 0.0f)
    {
        slide.bendPending = 0.0f;
        slide.slideOffset = 0.0f;
        slide.slideTarget = -context.glideCents;
        slide.slideTime = std::max (context.glideSamples, 1.0f);
        slide.slideStep = slide.slideTarget / slide.slideTime;
        context.glideTaken = 1;
    }
    silentSamples.store (0, std::memory_order_release);
    nextNotePan = nextNotePitch = 0.0f;
}

void MorvaneInstrument::noteOff (int key)
{
    adopt();
    if (engine != nullptr)
        engine->noteOff (key);
}

void MorvaneInstrument::allNotesOff()
{
    if (engine != nullptr)
        for (int k = 0; k < 128; ++k)
            engine->noteOff (k);
}

void MorvaneInstrument::setPitch (float coarseCents, float fineCents)
{
    coarsePitch = coarseCents;
    finePitch = fineCents;
    if (engine == nullptr)
        return;
    const float s = coarseCents + fineCents;
    if (! std::isfinite (s))
        return;
    for (size_t k = 0; k < 128; ++k)
    {
        auto& slide = engine->keySlide[k];
        if (engine->keyVelocity[k] == 0 || engine->keyHasPitch[k] == 0 || std::isnan (slide.bendReference))
            continue;
        const float r = s - slide.bendReference;
        if (r != slide.bendApplied)
        {
            slide.bendPending += r - slide.bendApplied;
            slide.bendApplied = r;
        }
    }
}

void MorvaneInstrument::slideTo (int key, float cents, float lengthSamples)
{
    adopt();
    if (engine == nullptr)
        return;
    const float c = cents + (channelPitchCents.load (std::memory_order_relaxed) + (float) (std::clamp (key, 0, 127) * 100 - 6000));
    const float time = std::max (lengthSamples, 1.0f);
    for (size_t j = 0; j < 128; ++j)
    {
        if (engine->keyVelocity[j] == 0 || engine->keyHasPitch[j] == 0)
            continue;
        auto& slide = engine->keySlide[j];
        const float e = (float) (c - (100.0 * (double) j - 6000.0 + engine->keyPitchCents[j])) - slide.bendPending;
        slide.slideTarget = e;
        slide.slideTime = time;
        slide.slideStep = (e - slide.slideOffset) / time;
    }
}

void MorvaneInstrument::setParameter (int index, float value)
{
    adopt();
    if (index == 2 || index == 3 || index < 0 || index >= morvaneParamCount || ! std::isfinite (value))
        return;
    if (current == nullptr || current->patch == nullptr)
        return;
    current->patch->params[(size_t) index] = std::clamp (value, 0.0f, 1.0f);
    if (engine != nullptr)
        engine->applyParameter (index);
}

void MorvaneInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextNotePan = pan;
    nextNotePitch = pitchCents;
}

bool MorvaneInstrument::isSilent()
{
    if (engine == nullptr)
        return ! handOver.hasPending();
    if (engine->anyVoiceActive() || handOver.hasPending())
        return false;
    return silentSamples.load (std::memory_order_acquire) > (std::int64_t) (4.0 * sampleRate);
}

void MorvaneInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    adopt();
    if (numSamples <= 0 || engine == nullptr)
        return;
    engine->tempo = tempo.load (std::memory_order_relaxed);
    const double l = std::sqrt (((double) rightGain * rightGain + (double) leftGain * leftGain) * 0.5);
    double p = l > 0.0 ? std::atan2 ((double) rightGain, (double) leftGain) * 1.2732395447351628 - 1.0 : 0.0;
    if (std::abs (p) < 1.0e-9)
        p = 0.0;
    if (l != level || p != pan)
    {
        level = l;
        pan = p;
        for (size_t k = 0; k < 128; ++k)
            if (engine->keyHasGain[k] != 0)
            {
                const double theta = (std::clamp ((double) keyPan[k] + p, -1.0, 1.0) + 1.0) * 0.7853981633974483;
                engine->keyGainLeft[k] = (float) (std::cos (theta) * l);
                engine->keyGainRight[k] = (float) (std::sin (theta) * l);
            }
    }
    for (int done = 0; done < numSamples;)
    {
        const int m = std::min ((int) renderLeft.size(), numSamples - done);
        engine->render (renderLeft.data(), renderRight.data(), m);
        bool loud = false;
        for (int i = 0; i < m; ++i)
        {
            left[done + i] += renderLeft[(size_t) i];
            right[done + i] += renderRight[(size_t) i];
            loud = loud || std::abs (renderLeft[(size_t) i]) > 1.0e-7f || std::abs (renderRight[(size_t) i]) > 1.0e-7f;
        }
        if (loud || engine->anyVoiceActive())
            silentSamples.store (0, std::memory_order_release);
        else
            silentSamples.store (silentSamples.load (std::memory_order_relaxed) + m, std::memory_order_release);
        done += m;
    }
}
} // namespace kelv::morvane
