#include "instruments/ThreeOscInstrument.h"

#include "instruments/RenderState.h"
#include "instruments/TickChunkRender.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv
{
namespace threeosc
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double lnTwoOver1200 = 0.0005776226504666211;
constexpr float minHqRate = 0.0005f;
} // namespace

Engine::Engine() : work (1024, 0.0f), scratch (1024, 0.0f)
{
    wavetables::buildPlainWaveTables();
    const auto block = defaultEnvelopeBlock();
    ChannelEnvelopeSet::configure (envelopes, ChannelEnvelopeSettings::fromBytes (block.data(), block.size()), 96, 140.0);
    applySettings();
}

void Engine::applySettings() noexcept
{
    wavetables::buildPlainWaveTables();
    // Imported states may hold any number; the engine works on values within their ranges.
    std::array<std::int32_t, 21> p = settings.params;
    for (int i = 0; i < 21; ++i)
    {
        const auto [lo, hi] = paramRange (i);
        p[(size_t) i] = std::clamp (p[(size_t) i], lo, hi);
    }
    for (int k = 0; k < 3; ++k)
    {
        auto& o = osc[(size_t) k];
        o.pitch = p[(size_t) fieldIndex (k, 2)] * 100 + p[(size_t) fieldIndex (k, 3)];
        o.phaseOffset = (std::uint32_t) p[(size_t) fieldIndex (k, 4)] * 33554431u;
        o.detune = p[(size_t) fieldIndex (k, 5)];
        o.pan = p[(size_t) fieldIndex (k, 0)];
        const int shape = p[(size_t) fieldIndex (k, 1)];
        o.shape = shape;
        o.noise = shape == 5;
        o.aliasProne = shape != 0 && shape != 5;
        if (shape >= 0 && shape <= 5)
            o.table = wavetables::plainWaveTable (shape);
        else
            o.table = customTable != nullptr ? customTable : wavetables::plainWaveTable (3);
    }
    const float m3 = (float) p[(size_t) mixIndex (2)], m2 = (float) p[(size_t) mixIndex (1)];
    const bool am = settings.flags[3] != 0;
    const float d = am ? 1.0f : 1.0f - m3 / 128.0f;
    const float a2 = m2 * d / 128.0f;
    const float volumes[3] { d - a2, a2, m3 / 128.0f };
    stereoNeeded = p[20] != 0;
    for (int k = 0; k < 3; ++k)
    {
        auto& o = osc[(size_t) k];
        o.volume = settings.flags[(size_t) k] != 0 ? -volumes[k] : volumes[k];
        const long double t = std::clamp (o.pan / 64.0L, -1.0L, 1.0L);
        const long double angle = (t + 1.0L) * pi / 4.0L;
        o.gainLeft = (float) (o.volume * std::cos (angle));
        o.gainRight = (float) (o.volume * std::sin (angle));
        if (o.noise || o.phaseOffset != 0 || o.detune != 0 || o.pan != 0)
            stereoNeeded = true;
    }
    phaseRandomness = p[20] * (1 << 18);
    highQuality = settings.flags[4] != 0;
}

int Engine::startVoice (int key, float pitch, float volume, float pan) noexcept
{
    const int index = claimVoice (*this);
    auto& v = voices[(size_t) index];
    v = Voice {};
    v.serial = ++serialCounter;
    v.effectivePitch = v.basePitch = pitch;
    v.volume = volume;
    v.pan = pan;
    v.key = key;
    v.pitchReference = std::numeric_limits<float>::quiet_NaN();
    ChannelEnvelopeSet::startVoice (v.env, envelopes);

    if (phaseRandomness == 0)
        for (int k = 0; k < 3; ++k)
        {
            v.leftPhase[k] = 0;
            v.rightPhase[k] = osc[(size_t) k].phaseOffset;
        }
    else
    {
        const double u = phaseRandomness;
        std::int64_t r[6];
        for (auto& ri : r)
        {
            seed = 134775813u * seed + 1u;
            ri = ((std::int64_t) std::floor (u * seed / 4294967296.0) - (std::int64_t) std::floor (u / 2.0)) * 256;
        }
        for (int k = 0; k < 3; ++k)
        {
            v.leftPhase[k] = (std::uint32_t) r[2 * k];
            v.rightPhase[k] = osc[(size_t) k].phaseOffset + (std::uint32_t) r[2 * k + 1];
        }
    }
    v.stereoRendered = stereoNeeded ? 1 : 0;
    return index;
}

float Engine::oscValue (const Osc& o, std::uint32_t phase, std::uint32_t k, const HqSet* set, int level) noexcept
{
    if (! highQuality)
        return o.table[phase >> 18];
    if (o.shape == 0)
        return std::sin ((float) ((double) phase / 4294967296.0) * 6.2831855f);
    if (o.noise)
    {
        noiseState = (std::int32_t) (196314165u * (std::uint32_t) noiseState + 907633515u);
        return (float) noiseState * (1.0f / 2147483648.0f);
    }
    const double rate = k / 4294967296.0;
    if (rate >= minHqRate && set != nullptr)
        return wavetables::hqSample (set->levels[(size_t) level].data(), phase);
    if (o.shape >= 6 && customSet != nullptr)
        return 0.0f;
    const int shape = o.shape >= 6 ? 3 : o.shape;
    return wavetables::baseCycleValue (shape, (double) phase / 4294967296.0);
}

void Engine::renderPass (Voice& v, bool right, int n) noexcept
{
    float* out = work.data() + (right ? 1 : 0);
    for (int i = 0; i < n; ++i)
        out[2 * i] = 0.0f;
    std::uint32_t* phases = right ? v.rightPhase : v.leftPhase;
    const bool am = settings.flags[3] != 0;

    for (int k = 0; k < 3; ++k)
    {
        const auto& o = osc[(size_t) k];
        std::uint32_t step;
        if (o.noise)
        {
            seed = 134775813u * seed + 1u;
            step = (std::uint32_t) std::floor (seed * 313747.0 / 2147483648.0) + 627494u;
        }
        else
        {
            const double cents = o.pitch + v.effectivePitch + (right ? o.detune : 0);
            step = (std::uint32_t) (std::int64_t) std::nearbyint (baseIncrement * std::exp (cents * lnTwoOver1200));
        }
        if (o.volume == 0.0f)
        {
            phases[k] += (std::uint32_t) n * step;
            continue;
        }
        const float gain = right ? o.gainRight : o.gainLeft;
        const bool modulate = k == 2 && am;

        const HqSet* set = nullptr;
        int level = 0;
        if (highQuality && o.aliasProne)
        {
            if (o.shape >= 6)
                set = customSet != nullptr ? customSet : wavetables::sharedHqSet (3).get();
            else
                set = wavetables::sharedHqSet (o.shape).get();
            level = wavetables::hqLevel (step, sampleRate);
        }

        int passes = 1;
        if (! highQuality && highQualityRendering && o.aliasProne && step >= (1u << 22))
            passes = (int) (step >> 22);
        const float g = gain / (float) passes;
        std::uint32_t start = phases[k];
        for (int pass = 0; pass < passes; ++pass)
        {
            std::uint32_t ph = start + (std::uint32_t) pass * (step / (std::uint32_t) passes);
            for (int i = 0; i < n; ++i)
            {
                const float value = oscValue (o, ph, step, set, level);
                float& s = out[2 * i];
                if (modulate)
                    s -= s * g * value;
                else
                    s += g * value;
                ph += step;
            }
        }
        phases[k] = start + (std::uint32_t) n * step;
    }
}

void Engine::render (float* left, float* right, int n) noexcept
{
    const bool boundary = beginVoiceBlock (*this, left, right, n);
    if (activeCount == 0 || (int) work.size() < 2 * n)
        return;

    for (int idx = 0; idx < activeCount; ++idx)
    {
        auto& v = voices[(size_t) active[(size_t) idx]];
        tickVoiceEnvelopes (*this, v, boundary);
        renderPass (v, false, n);
        if (v.stereoRendered || stereoNeeded)
        {
            renderPass (v, true, n);
            v.stereoRendered = 1;
        }
        else
        {
            for (int k = 0; k < 3; ++k)
                v.rightPhase[k] = v.leftPhase[k];
            for (int i = 0; i < n; ++i)
                work[(size_t) (2 * i + 1)] = work[(size_t) (2 * i)];
        }
        if (mixVoiceOutput (envelopes, v.env, work.data(), scratch.data(), n, v.volume, v.pan, left, right))
            v.finished = 1;
    }
    dropFinishedVoices (*this);
}
} // namespace threeosc

ThreeOscInstrument::ThreeOscInstrument (QualityQuery q)
    : quality (q), block (threeosc::defaultEnvelopeBlock()), mixLeft (512, 0.0f), mixRight (512, 0.0f)
{
}

void ThreeOscInstrument::install() noexcept
{
    auto& e = engine;
    e.settings = settings;
    e.customTable = customTable;
    e.customSet = customSet;
    e.sampleRate = (std::int32_t) std::lround (sampleRate);
    e.baseIncrement = (float) (2247346493527.166 / sampleRate);
    reconfigureEnvelopes (e.envelopes, block.data(), block.size(), ticksPerQuarter, tempo, sampleRate);
    e.applySettings();
}

void ThreeOscInstrument::applyPending() noexcept
{
    handOver.adopt ([this] (const threeosc::PendingSettings& p) {
        settings = p.settings;
        block = p.block; // same size every time: no allocation after the first settings
        customTable = p.customTable != nullptr && p.customTable->size() == (size_t) wavetables::plainSize ? p.customTable->data() : nullptr;
        customSet = p.customSet.get();
        ticksPerQuarter = p.ticksPerQuarter;
        tempo = p.tempo;
        install();
    });
}

void ThreeOscInstrument::prepare (double rate)
{
    applyPending();
    sampleRate = rate > 0.0 ? rate : 44100.0;
    engine.highQualityRendering = quality != nullptr && quality();
    install();
    engine.activeCount = 0;
    engine.inUse.fill (0);
    engine.voicesHavePlayed = false;
    engine.tickBoundary = false;
    engine.envelopes.tickIndex = 0;
    tickPosition = 0.0;
    lastTransport = -1.0;
}

void ThreeOscInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    handOver.drainRetired();
    channelPitch.store (channel.samplerSettings.pitch * 100.0f);
    monoFlag.store (channel.maxPolyphony == 1 ? 1 : 0);

    const std::int32_t tpq = envelopeTicksPerQuarter (channel.modelParams.data(), channel.modelParams.size());
    const double newTempo = tempoBpm > 0.0 ? tempoBpm : 140.0;
    if (configured && channel.pluginState == lastState && tpq == lastTicksPerQuarter && newTempo == lastTempo && channel.sample == lastPath)
        return;

    threeosc::Settings parsed;
    if (! threeosc::isStoredState (channel.pluginState) || ! threeosc::parseDrState (channel.pluginState, parsed))
        return;

    auto next = std::make_unique<threeosc::PendingSettings>();
    next->settings = parsed;
    next->block.assign (channel.pluginState.begin() + threeosc::blockOffset,
                        channel.pluginState.begin() + threeosc::blockOffset + threeosc::blockSize);
    next->ticksPerQuarter = tpq;
    next->tempo = newTempo;

    std::shared_ptr<const std::vector<float>> custom;
    if (configured && channel.sample == lastPath)
        custom = lastCustom;
    else if (! channel.sample.empty())
    {
        auto table = wavetables::loadCustomWave (channel.sample);
        if (! table.empty())
            custom = std::make_shared<const std::vector<float>> (std::move (table));
    }
    next->customTable = custom;
    if (parsed.flags[4] != 0)
    {
        wavetables::buildSharedHqSets();
        if (custom != nullptr && custom->size() == (size_t) wavetables::plainSize)
        {
            std::vector<float> cycle (2048);
            for (int j = 0; j < 2048; ++j)
            {
                float sum = 0.0f;
                for (int i = 0; i < 8; ++i)
                    sum += (*custom)[(size_t) (j * 8 + i)];
                cycle[(size_t) j] = sum / 8.0f;
            }
            next->customSet = wavetables::makeHqSet (cycle.data());
        }
    }

    lastState = channel.pluginState;
    lastPath = channel.sample;
    lastTicksPerQuarter = tpq;
    lastTempo = newTempo;
    lastCustom = custom;
    configured = true;
    handOver.publish (std::move (next));
}

void ThreeOscInstrument::noteOn (int key, float velocity)
{
    applyPending();
    key = std::clamp (key, 0, 127);
    const double e = noteVelocityLevel (velocity);
    const float cp = channelPitch.load (std::memory_order_relaxed);
    const float pitch = cp + (key - 60) * 100.0f + nextFinePitch;
    const float pan = (float) std::clamp (nextPan + channelPan, -1.0, 1.0);
    engine.polyphonyLimit = monoFlag.load (std::memory_order_relaxed) ? 1 : 0;
    const int index = engine.startVoice (key, pitch, (float) (e * channelVolume), pan);
    attachNotePitch (engine.voices[(size_t) index], cp + lastFine);
    noteVolume[(size_t) index] = (float) e;
    notePan[(size_t) index] = nextPan;
    nextPan = nextFinePitch = 0.0f;
}

void ThreeOscInstrument::noteOff (int key)
{
    releaseVoices (engine, [key] (const threeosc::Engine::Voice& v) { return v.key == key; });
}

void ThreeOscInstrument::allNotesOff()
{
    releaseVoices (engine, [] (const threeosc::Engine::Voice&) { return true; });
}

void ThreeOscInstrument::setPitch (float coarse, float fine)
{
    lastCoarse = coarse;
    lastFine = fine;
    applyChannelPitch (engine, coarse, fine);
}

void ThreeOscInstrument::slideTo (int key, float cents, float lengthSamples)
{
    key = key < 0 ? 0 : (key > 126 ? 127 : key);
    slideVoices (engine, cents + channelPitch.load (std::memory_order_relaxed) + (key - 60) * 100.0f, lengthSamples);
}

void ThreeOscInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextFinePitch = pitchCents;
}

void ThreeOscInstrument::setTransportPosition (double ticks)
{
    followTransport (tickPosition, lastTransport, ticksPerQuarter, ticks);
}

void ThreeOscInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    applyPending();
    engine.polyphonyLimit = monoFlag.load (std::memory_order_relaxed) ? 1 : 0;
    engine.highQualityRendering = quality != nullptr && quality();

    applyChannelLevel (engine, leftGain, rightGain, channelVolume, channelPan, noteVolume, notePan);

    renderInTickChunks (engine, tickPosition, ticksPerQuarter * tempo / (sampleRate * 60.0), mixLeft.data(), mixRight.data(), left, right,
                        numSamples);
}
} // namespace kelv
