#include "instruments/ZevaDezInstrument.h"

#include "instruments/RenderState.h"
#include "instruments/TickChunkRender.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv
{
namespace zevadez
{
namespace
{
constexpr double lnTwoOver1200 = 0.0005776226504666211;
}

const float* sineTable() noexcept
{
    struct Table
    {
        float v[16384];
        Table()
        {
            for (int k = 0; k < 16384; ++k)
                v[k] = (float) std::sin (2.0 * 3.141592653589793 * k / 16384.0);
        }
    };
    static const Table table;
    return table.v;
}

Engine::Engine() : voices ((size_t) maxVoices), work (1024, 0.0f), scratch (1024, 0.0f)
{
    const auto block = defaultBlock();
    ChannelEnvelopeSet::configure (envelopes, ChannelEnvelopeSettings::fromBytes (block.data(), block.size()), 96, 140.0);
    sineTable();
    refresh();
}

void Engine::refresh() noexcept
{
    // Imported states may hold any number: length and frequency stay within their ranges here.
    const float length = (float) std::clamp (params[1], 0, 4096) / 4096.0f * 3.4965075614664802f;
    const long scaled = std::lround (std::nearbyint ((std::exp ((double) length) - 1.0) * 256.0)) + 64;
    columnLength = std::max (1, (int) (scaled * sampleRate / 44100));
    rows = picture != nullptr ? picture->height : 0;
    columns = picture != nullptr ? picture->width : 0;
    amplitudeScale = rows > 0 ? (float) (1.0 / (std::sqrt ((double) rows) * 255.0)) : 0.0f;
    for (int i = 0; i < activeCount; ++i)
        voices[(size_t) active[(size_t) i]].pitch = INT_MAX;
}

void Engine::dropVoices() noexcept
{
    activeCount = 0;
    inUse.fill (0);
    voicesHavePlayed = false;
    envelopes.tickIndex = 0;
}

int Engine::startVoice (int key, float pitch, float volume, float pan) noexcept
{
    const int index = claimVoice (*this);
    auto& v = voices[(size_t) index];
    v.pitch = INT_MAX;
    v.column = -1;
    v.rendered = v.nextColumnAt = 0;
    v.grainPhase = v.grainIncrement = 0;
    v.finished = 0;
    v.needsTick = 1;
    const bool widen = params[6] != 0;
    for (auto& o : v.rows)
    {
        const std::uint32_t x1 = 134775813u * seed + 1u;
        const std::uint32_t x2 = 134775813u * x1 + 1u;
        o = Osc {};
        o.phase = x1 & ~0xFFu;
        if (widen)
        {
            o.rightOffset = x2 & ~0xFFu;
            seed = x2;
        }
        else
            seed = x1;
    }
    v.key = key;
    v.serial = ++serialCounter;
    v.effectivePitch = v.basePitch = pitch;
    v.volume = volume;
    v.pan = pan;
    v.glideCurrent = v.glideTarget = v.glideLeft = v.glideRate = 0.0f;
    v.pitchReference = std::numeric_limits<float>::quiet_NaN();
    v.appliedOffset = v.pendingOffset = 0.0f;
    ChannelEnvelopeSet::startVoice (v.env, envelopes);
    return index;
}

void Engine::updateIncrements (Voice& v) noexcept
{
    const int r = std::min (rows, maxRows);
    if (r < 1)
        return;
    const std::int64_t f = std::clamp (params[0], 24, 9600);
    const std::int64_t p = v.pitch;
    const int scale = params[2];
    if (scale == 0)
    {
        for (int k = 0; k < r; ++k)
        {
            auto& o = v.rows[(size_t) k];
            const std::int64_t denom = (std::int64_t) (r - 1) * 512;
            std::int64_t d = p - (denom != 0 ? (f * (1 - r + 2 * k) * o.blue) / denom : 0);
            d = std::clamp<std::int64_t> (d, -4800, 4800);
            o.increment = (std::uint32_t) (std::int64_t) std::nearbyint (std::exp (d * lnTwoOver1200) * baseIncrement);
        }
        return;
    }
    if (scale != 1 && scale != 2)
        return;
    std::int64_t q = sampleRate / 4;
    const double pp = scale == 1 ? (double) p : (double) p - 2400.0;
    const auto f0 = (std::int64_t) std::nearbyint (std::exp (pp * lnTwoOver1200) * 523.251130601197);
    const std::int64_t m = std::min (f0, q);
    if (m != 0)
        q = (q / m) * m;
    const std::int64_t s = 3 * f / 2;
    for (int k = 0; k < r; ++k)
    {
        auto& o = v.rows[(size_t) k];
        const std::int64_t ok = (std::int64_t) (1 - r + 2 * k) * s;
        std::int64_t t;
        if (scale == 1)
        {
            const std::int64_t denom = (std::int64_t) (r - 1) * 512;
            t = m - (denom != 0 ? (o.blue * ok) / denom : 0);
        }
        else
            t = (9 - o.blue / 32) * (r - k) * m;
        o.frequency = (std::int32_t) std::clamp<std::int64_t> (t, INT_MIN, INT_MAX);
        const double clampedHz = std::min<double> (std::max<double> ((double) t, 40.0), (double) q);
        o.increment = t == 0 ? 0u : (std::uint32_t) std::floor (clampedHz * 4294967296.0 / sampleRate);
    }
}

void Engine::startColumn (Voice& v) noexcept
{
    v.nextColumnAt += columnLength;
    v.column += 1;
    const int scale = params[2];
    double cutoff = std::numeric_limits<double>::infinity();
    if (scale == 2)
        cutoff = std::nearbyint ((std::exp ((double) ((float) std::clamp (params[0], 24, 9600) / 9600.0f) * 2.3978952727983707) - 1.0) * 1102.5);

    bool silent = columns <= 0;
    if (! silent && v.column >= columns)
    {
        if (params[5] != 0)
            v.column = 0;
        else
            silent = true;
    }
    const int r = std::min (rows, maxRows);
    const bool useBlue = params[3] != 0;
    for (int k = 0; k < r; ++k)
    {
        auto& o = v.rows[(size_t) k];
        if (std::abs (o.left) < 5.9604645e-08f)
            o.left = 0.0f;
        if (std::abs (o.right) < 5.9604645e-08f)
            o.right = 0.0f;
        o.blue = 256;
        o.targetLeft = o.targetRight = 0.0f;
        if (! silent)
        {
            const std::uint8_t* px = picture->pixel (k, v.column);
            o.targetLeft = px[2] * amplitudeScale;
            o.targetRight = px[1] * amplitudeScale;
            if (useBlue)
                o.blue = 256 - px[0];
        }
    }
    updateIncrements (v);
    const float inverseLength = 1.0f / (float) columnLength;
    for (int k = 0; k < r; ++k)
    {
        auto& o = v.rows[(size_t) k];
        if ((double) o.frequency > cutoff && scale == 2)
        {
            const float fade = std::max (0.0f, 1.0f - (float) ((o.frequency - cutoff) * 0.0020833334));
            o.targetLeft *= fade;
            o.targetRight *= fade;
        }
        o.stepLeft = (o.targetLeft - o.left) * inverseLength;
        o.stepRight = (o.targetRight - o.right) * inverseLength;
        o.active = o.targetLeft != 0.0f || o.targetRight != 0.0f || o.left != 0.0f || o.right != 0.0f;
    }
    v.grainIncrement = (std::uint32_t) (4294967296.0 / columnLength);
}

void Engine::render (float* left, float* right, int n) noexcept
{
    const bool boundary = beginVoiceBlock (*this, left, right, n);
    if (rows < 3 || picture == nullptr || activeCount == 0 || (int) work.size() < 2 * n)
        return;

    const float* sine = sineTable();
    const int r = std::min (rows, maxRows);
    for (int idx = 0; idx < activeCount; ++idx)
    {
        auto& v = voices[(size_t) active[(size_t) idx]];
        tickVoiceEnvelopes (*this, v, boundary);
        const auto rounded = (std::int32_t) std::nearbyintf (v.effectivePitch);
        if (rounded != v.pitch)
        {
            v.pitch = rounded;
            updateIncrements (v);
        }

        int done = 0;
        while (done < n)
        {
            if (v.rendered == v.nextColumnAt)
                startColumn (v);
            const int segment = std::min (n - done, v.nextColumnAt - v.rendered);
            float* out = work.data() + 2 * done;
            for (int k = 0; k < r; ++k)
            {
                auto& o = v.rows[(size_t) k];
                if (k > 0 && ! o.active)
                {
                    o.phase += (std::uint32_t) segment * o.increment;
                    continue;
                }
                for (int i = 0; i < segment; ++i)
                {
                    const float l = o.left * sine[o.phase >> 18];
                    const float rr = o.right * sine[(o.phase + o.rightOffset) >> 18];
                    if (k == 0)
                    {
                        out[2 * i] = l;
                        out[2 * i + 1] = rr;
                    }
                    else
                    {
                        out[2 * i] += l;
                        out[2 * i + 1] += rr;
                    }
                    o.left += o.stepLeft;
                    o.right += o.stepRight;
                    o.phase += o.increment;
                }
            }
            if (params[4] != 0)
                for (int i = 0; i < segment; ++i)
                {
                    const float g = sine[v.grainPhase >> 18];
                    out[2 * i] *= g;
                    out[2 * i + 1] *= g;
                    v.grainPhase += v.grainIncrement;
                }
            v.rendered += segment;
            done += segment;
        }

        if (mixVoiceOutput (envelopes, v.env, work.data(), scratch.data(), n, v.volume, v.pan, left, right))
            v.finished = 1;
        if (columns <= 0 || (params[5] == 0 && v.column >= columns))
            v.finished = 1;
    }
    dropFinishedVoices (*this);
}
} // namespace zevadez

ZevaDezInstrument::ZevaDezInstrument()
    : engine (std::make_unique<zevadez::Engine>()), block (zevadez::defaultBlock()), mixLeft (512, 0.0f), mixRight (512, 0.0f)
{
}

void ZevaDezInstrument::install() noexcept
{
    auto& e = *engine;
    e.params = params;
    e.picture = picture;
    e.sampleRate = (std::int32_t) std::lround (sampleRate);
    e.baseIncrement = (float) (2247346493527.166 / e.sampleRate);
    reconfigureEnvelopes (e.envelopes, block.data(), block.size(), ticksPerQuarter, tempo, (double) e.sampleRate);
    e.refresh();
}

void ZevaDezInstrument::applyPending() noexcept
{
    handOver.adopt ([this] (const zevadez::PendingSettings& p) {
        params = p.params;
        block = p.block;
        if (p.picture.get() != picture)
            engine->dropVoices();
        picture = p.picture.get();
        ticksPerQuarter = p.ticksPerQuarter;
        tempo = p.tempo;
        install();
    });
}

void ZevaDezInstrument::prepare (double rate)
{
    applyPending();
    sampleRate = rate > 0.0 ? rate : 44100.0;
    install();
    engine->dropVoices();
    tickPosition = 0.0;
    lastTransport = -1.0;
}

void ZevaDezInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    handOver.drainRetired();
    channelPitch.store (channel.samplerSettings.pitch * 100.0f);
    monoFlag.store (channel.maxPolyphony == 1 ? 1 : 0);
    const std::int32_t tpq = envelopeTicksPerQuarter (channel.modelParams.data(), channel.modelParams.size());
    const double newTempo = tempoBpm > 0.0 ? tempoBpm : 140.0;
    if (channel.pluginState == lastState && tpq == lastTicksPerQuarter && newTempo == lastTempo)
        return;
    zevadez::State state;
    if (! zevadez::parseState (channel.pluginState, state))
        return;
    if (cachedPicture != nullptr && cachedMaxHeight == state.params[14] && lastState.size() == channel.pluginState.size()
        && lastState.size() >= 64 && std::equal (lastState.begin() + 64, lastState.end(), channel.pluginState.begin() + 64))
        state.picture = cachedPicture;
    cachedPicture = state.picture;
    cachedMaxHeight = state.params[14];

    auto next = std::make_unique<zevadez::PendingSettings>();
    next->params = state.params;
    next->block = state.block;
    next->picture = state.picture;
    next->ticksPerQuarter = tpq;
    next->tempo = newTempo;
    lastState = channel.pluginState;
    lastTicksPerQuarter = tpq;
    lastTempo = newTempo;
    handOver.publish (std::move (next));
}

void ZevaDezInstrument::noteOn (int key, float velocity)
{
    applyPending();
    key = std::clamp (key, 0, 127);
    const double e = noteVelocityLevel (velocity);
    const float cp = channelPitch.load (std::memory_order_relaxed);
    const float pitch = nextPitch + cp + (key - 60) * 100.0f;
    engine->polyphonyLimit = monoFlag.load (std::memory_order_relaxed) ? 1 : 0;
    const int index = engine->startVoice (key, pitch, (float) (e * channelVolume), (float) std::clamp (nextPan + channelPan, -1.0, 1.0));
    attachNotePitch (engine->voices[(size_t) index], cp + lastFine);
    noteVolume[(size_t) index] = (float) e;
    notePan[(size_t) index] = nextPan;
    nextPan = nextPitch = 0.0f;
}

void ZevaDezInstrument::noteOff (int key)
{
    releaseVoices (*engine, [key] (const zevadez::Engine::Voice& v) { return v.key == key; });
}

void ZevaDezInstrument::allNotesOff()
{
    releaseVoices (*engine, [] (const zevadez::Engine::Voice&) { return true; });
}

void ZevaDezInstrument::setPitch (float coarse, float fine)
{
    lastFine = fine;
    applyChannelPitch (*engine, coarse, fine);
}

void ZevaDezInstrument::setParameter (int index, float x)
{
    applyPending();
    if (! std::isfinite (x) || index < 0 || index > 13)
        return;
    for (const auto& spec : zevadez::paramSpecs())
        if (spec.index == index)
        {
            const float value = spec.minimum + (spec.maximum - spec.minimum) * std::clamp (x, 0.0f, 1.0f);
            const auto v = (std::int32_t) std::lround (spec.integer ? std::round (value) : value);
            if (v != engine->params[(size_t) index])
            {
                engine->params[(size_t) index] = v;
                params[(size_t) index] = v;
                engine->refresh();
            }
            return;
        }
}

void ZevaDezInstrument::slideTo (int key, float cents, float lengthSamples)
{
    key = key < 0 ? 0 : (key > 126 ? 127 : key);
    slideVoices (*engine, cents + channelPitch.load (std::memory_order_relaxed) + (key - 60) * 100.0f, lengthSamples);
}

void ZevaDezInstrument::setNextNote (float pan, float pitchCents, bool)
{
    nextPan = pan;
    nextPitch = pitchCents;
}

void ZevaDezInstrument::setTransportPosition (double ticks)
{
    followTransport (tickPosition, lastTransport, ticksPerQuarter, ticks);
}

void ZevaDezInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    applyPending();
    engine->polyphonyLimit = monoFlag.load (std::memory_order_relaxed) ? 1 : 0;
    applyChannelLevel (*engine, leftGain, rightGain, channelVolume, channelPan, noteVolume, notePan);

    renderInTickChunks (*engine, tickPosition, ticksPerQuarter * tempo / (sampleRate * 60.0), mixLeft.data(), mixRight.data(), left, right,
                        numSamples);
}
} // namespace kelv
