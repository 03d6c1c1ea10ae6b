#include "instruments/SamplerInstrument.h"

#include "engine/samples/SampleData.h"
#include "engine/samples/StretchEngine.h"
#include "instruments/RenderState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;

struct ParamRange
{
    float min, max, mid; // mid < min: linear
};

constexpr ParamRange paramRanges[8] {
    { 0.0f, 2.0f, 0.2f },       // Attack
    { 0.0f, 10.0f, 0.5f },      // Decay
    { 0.0f, 1.0f, -1.0f },      // Sustain
    { 0.0f, 4.0f, 0.4f },       // Release
    { 20.0f, 20000.0f, 1000.0f }, // Cutoff
    { 0.0f, 1.0f, -1.0f },      // Resonance
    { 0.0f, 1.0f, -1.0f },      // Start
    { 0.0f, 1.0f, -1.0f },      // End
};

float drVelocityGain (float v) noexcept
{
    const double k = std::nearbyint (128.0 * std::clamp (v, 0.0f, 1.0f)) / 100.0;
    if (k == 1.0)
        return 1.0f;
    return (float) ((std::exp (2.3978953 * k) - 1.0) * 0.1);
}

int declickMs (int mode, bool fast) noexcept
{
    if (fast)
        return 2;
    static constexpr int ms[6] { 10, 10, 20, 20, 100, 200 };
    return ms[std::clamp (mode, 0, 5)];
}

inline double roundHalfAway (double x) noexcept { return std::round (x); }

inline std::int64_t frameCount (const SampleData& d) noexcept { return d.frames(); }
} // namespace

SamplerInstrument::SamplerInstrument (std::shared_ptr<const SampleData> s, bool clip)
    : sample (std::move (s)), audioClip (clip), keyShift ((size_t) numVoices),
      finePitch (std::numeric_limits<float>::quiet_NaN())
{
    lastStored.fill (std::numeric_limits<float>::quiet_NaN());
    engineOwner.fill (-1);
    drChunkLeft.assign (512, 0.0f);
    drChunkRight.assign (512, 0.0f);
    drChunkGain.assign (512, 0.0f);
    drInterleaved.assign (1024, 0.0f);
    SampleInterpolator::prepareKernelTables();
    for (auto& v : voices)
        v.interpolator.setQuality (4);
    rebuildModulation();
}

SamplerInstrument::~SamplerInstrument() = default;

void SamplerInstrument::setLayers (std::vector<SamplerLayer> list)
{
    layers = std::move (list);
    layers.erase (std::remove_if (layers.begin(), layers.end(),
                                  [] (const SamplerLayer& l) { return l.data == nullptr || l.data->frames() < 2; }),
                  layers.end());
    if (sample == nullptr && ! layers.empty())
        sample = layers.front().data;
}

float SamplerInstrument::parameterValue (int index, float value) noexcept
{
    const auto& r = paramRanges[std::clamp (index, 0, 7)];
    value = std::clamp (value, 0.0f, 1.0f);
    double k = 1.0;
    if (r.mid >= r.min)
        k = std::log ((r.mid - r.min) / (r.max - r.min)) / std::log (0.5);
    return std::clamp ((float) (r.min + (r.max - r.min) * std::pow ((double) value, k)), r.min, r.max);
}

void SamplerInstrument::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    quality = highQualityRendering() ? 5 : 4;
    fadeStep = (float) (1.0 / (0.003 * sampleRate));
    rebuildModulation();
    for (auto& v : voices)
        if (v.active)
            startDefaultFade (v);
}

void SamplerInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    const auto& s = channel.samplerSettings;
    pitch.store (std::clamp (s.pitch, -24.0f, 24.0f));

    const float stored[8] { s.attack, s.decay, s.sustain, s.release, s.cutoff, s.resonance, s.regionStart, s.regionEnd };
    std::atomic<float>* fields[8] { &attack, &decay, &sustain, &release, &cutoff, &resonance, &regionStart, &regionEnd };
    for (int i = 0; i < 8; ++i)
    {
        if (! (stored[i] == lastStored[(size_t) i]))
        {
            lastStored[(size_t) i] = stored[i];
            touched[(size_t) i].store (false);
        }
        if (! touched[(size_t) i].load())
        {
            const float value = std::isfinite (stored[i]) ? stored[i] : paramRanges[i].min;
            fields[i]->store (std::clamp (value, paramRanges[i].min, paramRanges[i].max));
        }
    }

    reverse.store (s.reverse);
    cutItself.store (s.cut);
    useLoopPoints.store (s.useLoopPoints);
    drVelocityLaw.store (s.drVelocityLaw);
    declickMode.store (std::clamp (s.declickMode, 0, 5));
    stretchBeats.store (s.keepPitch ? 0.0f : std::max (s.stretchBeats, 0.0f));
    keepPitch.store (s.keepPitch);
    stretchMethod.store (s.stretchMethod);
    startOffset.store (std::clamp (s.startOffset, 0.0f, 1.0f));
    porta.store (s.porta);
    portaTime.store (std::max (s.portaTime, 0.0f));
    filterType.store (std::clamp (s.filterType, 0, 3));
    gain.store (std::isfinite (s.gainDb) && s.gainDb != 0.0f ? (float) std::pow (10.0, std::clamp (s.gainDb, -24.0f, 24.0f) / 20.0) : 1.0f);
    tempo.store (std::max (std::isfinite (tempoBpm) ? tempoBpm : 120.0, 1.0));

    ModulationBlock block;
    block.filterEnv = s.filterEnv;
    block.pitchEnv = s.pitchEnv;
    block.lfos = s.lfos;
    const double tempoNow = tempo.load();
    if (s.drChannel.size() == 89 || s.drChannel.size() == 90)
    {
        auto settings = ChannelEnvelopeSettings::fromValues (s.drChannel.data(), 85);
        settings.baseCutoff = s.drChannel[85];
        settings.baseResonance = s.drChannel[86];
        settings.filterType = s.drChannel[87];
        const int ppq = std::clamp (s.drChannel[88], 24, 3840);
        ChannelEnvelopeSet::configure (block.drChannel, settings, ppq, tempoNow);
        block.drChannelPresent = true;
        block.ticksPerSecond = ppq * tempoNow / 60.0;
    }
    else if (s.drVolumeEnvelope.size() == 18)
    {
        ChannelEnvelopeSettings settings;
        std::int32_t* unit = &settings.units[1].flags;
        for (size_t k = 0; k < 17; ++k)
            unit[k] = s.drVolumeEnvelope[k];
        const int ppq = std::clamp (s.drVolumeEnvelope[17], 24, 3840);
        ChannelEnvelopeSet::configure (block.drVolume, settings, ppq, tempoNow);
        block.drVolumePresent = true;
        block.ticksPerSecond = ppq * tempoNow / 60.0;
    }

    while (modulationFlag.exchange (true, std::memory_order_acquire))
        ;
    pendingBlock = block;
    pendingModulation = true;
    modulationFlag.store (false, std::memory_order_release);

    std::array<float, maxSlices> slices {};
    const int count = (int) std::min<size_t> (s.slices.size(), maxSlices);
    for (int i = 0; i < count; ++i)
        slices[(size_t) i] = std::isfinite (s.slices[(size_t) i]) ? std::clamp (s.slices[(size_t) i], 0.0f, 1.0f) : 0.0f;
    while (sliceFlag.exchange (true, std::memory_order_acquire))
        ;
    pendingSlices = slices;
    pendingSliceCount = count;
    pendingSlicesSet = true;
    sliceFlag.store (false, std::memory_order_release);
}

void SamplerInstrument::takeOverModulation() noexcept
{
    if (modulationFlag.exchange (true, std::memory_order_acquire))
        return;
    if (pendingModulation)
    {
        liveBlock = pendingBlock;
        pendingModulation = false;
        modulationFlag.store (false, std::memory_order_release);
        rebuildModulation();
        return;
    }
    modulationFlag.store (false, std::memory_order_release);
}

void SamplerInstrument::takeOverSlices() noexcept
{
    if (sliceFlag.exchange (true, std::memory_order_acquire))
        return;
    if (pendingSlicesSet)
    {
        liveSlices = pendingSlices;
        sliceCount = pendingSliceCount;
        pendingSlicesSet = false;
    }
    sliceFlag.store (false, std::memory_order_release);
}

void SamplerInstrument::rebuildModulation() noexcept
{
    drTimeScale = (float) (44100.0 / sampleRate);
    drMaxStep = drTimeScale * 0.001f;
    filterEnvelope = ModEnvelopeShape::fromSettings (liveBlock.filterEnv, sampleRate);
    pitchEnvelope = ModEnvelopeShape::fromSettings (liveBlock.pitchEnv, sampleRate);
    anyLfo = false;
    for (int i = 0; i < 4; ++i)
    {
        lfos[i] = makeLfo (liveBlock.lfos[(size_t) i], tempo.load(), sampleRate);
        anyLfo = anyLfo || lfos[i].enabled;
    }
}

void SamplerInstrument::setParameter (int index, float value)
{
    if (index < 0 || index > 7 || ! std::isfinite (value))
        return;
    std::atomic<float>* fields[8] { &attack, &decay, &sustain, &release, &cutoff, &resonance, &regionStart, &regionEnd };
    touched[(size_t) index].store (true);
    fields[index]->store (parameterValue (index, value));
}

float SamplerInstrument::getParameter (int index)
{
    const std::atomic<float>* fields[8] { &attack, &decay, &sustain, &release, &cutoff, &resonance, &regionStart, &regionEnd };
    return index >= 0 && index < 8 ? fields[index]->load() : -1.0f;
}

void SamplerInstrument::setPitchBend (float semitones)
{
    bendRatio = (audioClip || ! std::isfinite (semitones)) ? 1.0 : std::pow (2.0, std::clamp (semitones, -48.0f, 48.0f) / 12.0);
}

void SamplerInstrument::setPitch (float coarseCents, float fineCents)
{
    finePitch = fineCents;
    if (audioClip || ! std::isfinite (coarseCents + fineCents))
        return;
    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        if (! v.active || std::isnan (v.startPitch))
            continue;
        const float offset = coarseCents + fineCents - v.startPitch;
        if (offset != v.appliedPitch)
        {
            const double factor = std::pow (2.0, (offset - v.appliedPitch) / 1200.0);
            auto& slot = keyShift[(size_t) i];
            if (slot.active)
                slot.shiftRatio *= factor;
            else
                v.ratio *= factor;
            v.appliedPitch = offset;
        }
    }
}

void SamplerInstrument::setNextClipPitch (float semitones) { clipPitch = std::isfinite (semitones) ? semitones : 0.0f; }
void SamplerInstrument::setNextClipSpeed (float speed) { clipSpeed = std::isfinite (speed) && speed > 0.0f ? speed : 1.0f; }

void SamplerInstrument::setNextClipParams (float elapsed, float remaining, float fadeIn, float fadeOut, std::uint8_t flags)
{
    clipElapsed = elapsed;
    clipRemaining = remaining;
    clipFadeIn = fadeIn;
    clipFadeOut = fadeOut;
    clipFlags = flags;
}

void SamplerInstrument::setNextNote (float pan, float pitchCents, bool p)
{
    nextPan = pan;
    nextPitchCents = pitchCents;
    nextPorta = p;
}

bool SamplerInstrument::setNextNoteGain (float g)
{
    nextGain = g;
    return true;
}

void SamplerInstrument::setTransportPosition (double ticks)
{
    transportTicks = ticks;
    const double rate = 960.0 * tempo.load() / (sampleRate * 60.0);
    transportSamples = rate > 0.0 ? std::nearbyint (ticks / rate) : 0.0;
}

bool SamplerInstrument::isSilent()
{
    return activeVoiceCount() == 0;
}

int SamplerInstrument::activeVoiceCount() const noexcept
{
    int n = 0;
    for (auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

void SamplerInstrument::setPan (Voice& v, float p) const noexcept
{
    const double theta = p < -1.0f ? 0.0 : (std::min (p, 1.0f) + 1.0) * pi / 4.0;
    v.panLeft = (float) (std::cos (theta) * std::sqrt (2.0));
    v.panRight = (float) (std::sin (theta) * std::sqrt (2.0));
}

double SamplerInstrument::speedOf (const SampleData& data) const noexcept
{
    const float beats = stretchBeats.load (std::memory_order_relaxed);
    if (beats <= 0.0f)
        return data.sampleRate / sampleRate;
    return (double) frameCount (data) / (beats * 60.0 / tempo.load (std::memory_order_relaxed) * sampleRate);
}

void SamplerInstrument::startDeclick (Voice& v) noexcept
{
    const int mode = declickMode.load (std::memory_order_relaxed);
    const int ms = declickMs (mode, fastDeclick);
    v.fadeLength = std::max (1, (int) std::nearbyint (ms * 0.001 * sampleRate));
    v.fadeKind = (mode == 1 && ! fastDeclick) ? 1 : 3;
    v.fadeCurve = (mode == 5 && ! fastDeclick) ? 5.0f : 0.0f;
    v.fadeCount = 0;
    v.trackLeft = v.trackRight = 0.0f;
    v.trackCoef = (float) std::min (1.0, std::exp (10.001067880874992 / v.fadeLength) * 2.0 / sampleRate);
    v.fading = true;
}

void SamplerInstrument::noteOnWith (int key, float velocity, double startSeconds)
{
    const float gainScale = nextGain;
    nextGain = 1.0f;
    const float fadeIn = clipFadeIn, fadeOut = clipFadeOut, elapsed = clipElapsed, remaining = clipRemaining;
    const std::uint8_t flags = clipFlags;
    clipFadeIn = clipFadeOut = clipElapsed = clipRemaining = 0.0f;
    clipFlags = 0;

    auto clearNext = [this] {
        nextPan = nextPitchCents = 0.0f;
        nextPorta = false;
    };

    // Sample choice.
    const SampleData* data = nullptr;
    const SamplerLayer* layer = nullptr;
    float cPitch = 0.0f, cSpeed = 1.0f;
    if (audioClip)
    {
        cPitch = std::clamp (clipPitch, -12.0f, 12.0f);
        cSpeed = std::clamp (clipSpeed, 0.01f, 100.0f);
        clipPitch = 0.0f;
        clipSpeed = 1.0f;
        data = sample.get();
    }
    else if (layers.empty())
        data = sample.get();
    else
    {
        const int v = std::min (127, (int) std::nearbyint (128.0 * std::clamp (velocity, 0.0f, 1.0f)));
        int matches[16];
        int matchCount = 0, rrPos = -1, nearest = -1, nearestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < (int) layers.size(); ++i)
        {
            const auto& l = layers[(size_t) i];
            if (key >= l.lowKey && key <= l.highKey && v >= l.lowVelocity && v <= l.highVelocity && matchCount < 16)
            {
                if (i == roundRobin)
                    rrPos = matchCount;
                matches[matchCount++] = i;
            }
            const int d = std::abs (l.rootKey - key);
            if (d < nearestDistance)
            {
                nearestDistance = d;
                nearest = i;
            }
        }
        int chosen;
        if (matchCount == 1)
            chosen = matches[0];
        else if (matchCount > 1)
            chosen = rrPos < 0 ? matches[0] : matches[(rrPos + 1) % matchCount];
        else
            chosen = nearest;
        if (matchCount > 0)
            roundRobin = chosen;
        layer = &layers[(size_t) chosen];
        data = layer->data.get();
    }

    takeOverModulation();

    if (data == nullptr || frameCount (*data) < 2)
    {
        clearNext();
        return;
    }
    takeOverSlices();

    const double n = (double) frameCount (*data);
    const double last = n - 1.0;
    double lo = std::min (regionStart.load(), regionEnd.load());
    double hi = regionEnd.load();
    if (data->isRegion)
    {
        const double a = data->regionStart, b = data->regionEnd;
        auto map = [&] (double x) { return std::clamp ((x - a) / std::max (b - a, 1.0e-9), 0.0, 1.0); };
        lo = map (lo);
        hi = map (hi);
        if (hi >= 0.999999)
            hi = 1.0;
    }

    double first, end;
    bool sliced = false;
    if (audioClip)
    {
        first = 0.0;
        end = last;
    }
    else
    {
        first = std::floor (lo * last);
        end = std::max (std::floor (hi * last), first + 1.0);
        const float offset = startOffset.load();
        if (offset > 0.0f)
            first += (end - first + 1.0) * offset;
        if (sliceCount >= 1)
        {
            const int index = key - 60;
            if (key < 60 || index >= sliceCount)
            {
                clearNext();
                return;
            }
            first = roundHalfAway (liveSlices[(size_t) index] * last);
            end = last;
            if (index + 1 < sliceCount)
                end = std::max (roundHalfAway (liveSlices[(size_t) index + 1] * last) - 1.0, first);
            sliced = true;
        }
    }

    const double speed = speedOf (*data);
    const double base = speed / cSpeed;
    const float pitchNow = pitch.load();

    double p = std::max (0.0, sampleRate * startSeconds * base);
    if (audioClip && ! keepPitch && pitchNow * 100.0f + nextPitchCents != 0.0f)
        p = std::max (0.0, pitchRatio (pitchNow * 100.0f + nextPitchCents, base) * startSeconds * sampleRate);
    const double startPosition = audioClip ? roundHalfAway (p) : first + p;
    if (startPosition >= end + 1.0)
    {
        clearNext();
        return;
    }

    if (! audioClip && cutItself.load())
        for (auto& v : voices)
            if (v.active && ! v.fading)
                startDeclick (v);

    int index = -1;
    for (int i = 0; i < numVoices; ++i)
        if (! voices[(size_t) i].active)
        {
            index = i;
            break;
        }
    if (index < 0)
    {
        index = 0;
        for (int i = 1; i < numVoices; ++i)
            if (voices[(size_t) i].age > voices[(size_t) index].age)
                index = i;
    }

    const int root = layer != nullptr ? layer->rootKey : 60;
    const float tune = layer != nullptr ? layer->tuning : 0.0f;
    double semis = nextPitchCents / 100.0 + pitchNow;
    if (! audioClip)
    {
        semis += tune;
        if (! sliced)
            semis += key - root;
    }

    auto& v = voices[(size_t) index];
    v = Voice {};
    v.active = true;
    v.key = key;
    if (audioClip)
        v.velocityGain = velocity / (float) ((std::pow (11.0, 0.78125) - 1.0) / 10.0);
    else
        v.velocityGain = drVelocityLaw.load() ? drVelocityGain (velocity) : velocity;
    v.data = data;
    v.velocityScale = gainScale * (layer != nullptr ? layer->gain : 1.0f);

    const bool reversed = reverse.load() != (audioClip && (flags & 4) != 0);
    if (layer != nullptr && layer->loopMode != 0 && ! reversed && layer->loopStart + 16 < layer->loopEnd
        && (double) layer->loopEnd <= end && first <= (double) layer->loopStart)
    {
        v.loopStart = (double) layer->loopStart;
        v.loopEnd = (double) layer->loopEnd;
        v.sustainLoop = layer->loopMode == 2;
    }

    v.position = startPosition;
    v.first = first;
    v.end = end;
    v.clipElapsed = elapsed;
    v.clipRemaining = remaining;
    v.clipFadeIn = fadeIn;
    v.clipFadeOut = fadeOut;
    v.clipCurves = flags & 3;
    v.ratio = pitchRatio ((float) (semis * 100.0), base);
    v.reverse = reversed;

    if (audioClip)
    {
        const auto frame = (size_t) (reversed ? first : std::min (last, end));
        v.heldLeft = data->channelData (0)[frame];
        v.heldRight = data->channelData (1)[frame];
    }

    v.interpolator.setQuality (highQualityRendering() ? 5 : quality);

    if (! audioClip)
    {
        const float pt = portaTime.load();
        if (nextPorta != porta.load() && lastNoteRatio != 0.0 && roundHalfAway (std::min (std::max (pt, 0.0f), 8.0f) * 192.0) >= 2.0)
        {
            const int rounded = (int) roundHalfAway (std::clamp (pt, 0.0f, 8.0f) * 192.0);
            const double beats = (rounded / 2 + 1) / 96.0;
            const int glideSamples = (int) (beats * 60.0 / tempo.load() * sampleRate);
            if (glideSamples > 0)
            {
                const double target = v.ratio;
                v.glideFactor = std::pow (target / std::abs (lastNoteRatio), 1.0 / glideSamples);
                v.glideSteps = glideSamples;
                v.ratio = std::abs (lastNoteRatio);
            }
        }
        lastNoteRatio = v.glideSteps > 0 ? v.ratio * std::pow (v.glideFactor, v.glideSteps) : v.ratio;
    }

    const float attackNow = audioClip ? 0.0f : attack.load();
    if (attackNow <= 0.0f)
    {
        v.level = 1.0f;
        v.stage = 1;
    }
    else
    {
        v.level = 0.0f;
        v.stage = 0;
        v.step = (float) (1.0 / (attackNow * sampleRate));
    }

    if (! audioClip)
        startDrVoice (v, velocity, layer != nullptr);

    // An audio clip's own pan arrives as the note's pan; the voice places the clip with it.
    setPan (v, nextPan);
    if (audioClip)
    {
        v.pan = v.pitchCents = 0.0f;
        v.startPitch = std::numeric_limits<float>::quiet_NaN();
    }
    else
    {
        v.pan = nextPan;
        v.pitchCents = nextPitchCents;
        v.startPitch = pitchNow * 100.0f + finePitch;
        for (int i = 0; i < 4; ++i)
            if (lfos[i].enabled)
                startLfo (lfos[i], v.lfo[i], transportTicks);
    }

    if (! audioClip || keepPitch)
    {
        const double shift = cPitch + semis + (cSpeed != 1.0f ? 12.0 * std::log2 (cSpeed) : 0.0);
        startKeyShift (index, shift, base, false);
    }
    else
        startKeyShift (index, cPitch, base, true);

    clearNext();
}

void SamplerInstrument::noteOff (int key)
{
    if (audioClip)
    {
        for (auto& v : voices)
            if (v.active && (key <= 127 || v.key == key))
                startDefaultFade (v);
        return;
    }

    const float rel = release.load();
    for (auto& v : voices)
    {
        if (! v.active || v.key != key || v.stage >= 3)
            continue;
        v.filterEnvState.release (filterEnvelope.releaseRate);
        v.pitchEnvState.release (pitchEnvelope.releaseRate);
        if (v.drChannel || v.drVolume)
        {
            releaseDrVoice (v);
            continue;
        }
        if (rel > 0.0f)
        {
            v.stage = 3;
            v.step = (float) (-std::max (v.level, 0.001f) / (rel * sampleRate));
        }
    }
}

void SamplerInstrument::allNotesOff()
{
    for (auto& v : voices)
        if (v.active)
            startDefaultFade (v);
}

void SamplerInstrument::releaseAll()
{
    for (auto& v : voices)
    {
        if (! v.active)
            continue;
        if (audioClip)
            startDefaultFade (v);
        else if (! v.fading)
            startDeclick (v);
    }
}

void SamplerInstrument::slideTo (int key, float cents, float lengthSamples)
{
    if (audioClip)
        return;
    const double semis = cents / 100.0 + pitch.load() + (key - 60);
    const int steps = std::max (1, (int) lengthSamples);
    for (int i = 0; i < numVoices; ++i)
    {
        auto& v = voices[(size_t) i];
        if (! v.active || v.fading || v.ratio == 0.0 || v.data == nullptr)
            continue;
        auto& slot = keyShift[(size_t) i];
        if (slot.active)
        {
            slot.glideFactor = std::pow (std::pow (2.0, semis / 12.0) / slot.shiftRatio, 1.0 / steps);
            slot.glideSteps = steps;
            continue;
        }
        const double target = pitchRatio ((float) (semis * 100.0), speedOf (*v.data));
        v.glideFactor = std::pow (target / v.ratio, 1.0 / steps);
        v.glideSteps = steps;
    }
}

void SamplerInstrument::setNoteProperty (int key, int property, float value)
{
    if (! std::isfinite (value))
        return;
    for (auto& v : voices)
    {
        if (! v.active || v.key != key || v.stage == 3)
            continue;
        if (property == 0)
            v.velocityGain = drVelocityLaw.load() ? drVelocityGain (value) : std::clamp (value, 0.0f, 1.0f);
        else if (property == 1)
        {
            v.ratio *= std::pow (2.0, (value - v.pitchCents) / 1200.0);
            v.pitchCents = value;
        }
        else if (property == 2)
        {
            v.pan = std::clamp (value, -1.0f, 1.0f);
            v.drPan = v.pan;
            setPan (v, v.pan);
        }
    }
}

void SamplerInstrument::fadeTick (Voice& v) noexcept
{
    if (v.fadeLength < 1)
    {
        v.fade -= fadeStep;
        return;
    }
    const int j = v.fadeCount++;
    if (j >= v.fadeLength)
    {
        v.fade = 0.0f;
        return;
    }
    if (v.fadeKind == 1)
    {
        v.trackCoef = (float) std::min (1.0, std::exp ((j + 2) * 10.001067880874992 / v.fadeLength) * 2.0 / sampleRate);
        const int m = std::min (v.fadeLength, (int) std::nearbyint (sampleRate * 0.001));
        if (j + 2 > v.fadeLength)
            v.fade = 0.0f;
        else if (j + 2 <= v.fadeLength - m)
            v.fade = 1.0f;
        else
            v.fade = (float) ((std::cos ((j + 2 - (v.fadeLength - m)) * pi / (m + 1)) + 1.0) / 2.0);
        return;
    }
    float f = (float) ((std::cos ((j + 1) * pi / (v.fadeLength + 1)) + 1.0) / 2.0);
    if (v.fadeCurve > 0.0f)
        f = 1.0f - (std::pow (v.fadeCurve + 1.0f, 1.0f - f) - 1.0f) / v.fadeCurve;
    v.fade = std::max (0.0f, f);
}

void SamplerInstrument::readVoiceSample (Voice& v, const float* l, const float* r, double lastFrame, bool loopOn,
                                         double speed, float& outL, float& outR) noexcept
{
    auto& ip = v.interpolator;
    ip.setRatio (speed);
    const int n = ip.halfWidth;
    const double ipos = std::floor (v.position);
    const double frac = v.position - ipos;
    const auto i = (std::int64_t) ipos;

    if (speed == 1.0 && frac == 0.0)
    {
        const auto idx = (size_t) (v.reverse ? (std::int64_t) (v.first + lastFrame) - i : i);
        outL = l[idx];
        outR = r[idx];
        return;
    }

    const std::int64_t lo = i - n + 1, hi = i + n;
    if (! v.reverse && (double) lo >= v.first && (double) hi <= lastFrame && ! (loopOn && (double) hi >= v.loopEnd))
    {
        ip.interpolate (l + lo, r + lo, frac, outL, outR);
        return;
    }

    const bool hasLoop = loopOn && v.loopEnd > v.loopStart;
    const auto loopStart = (std::int64_t) v.loopStart, loopEnd = (std::int64_t) v.loopEnd;
    const auto firstFrame = (std::int64_t) std::ceil (v.first), lastF = (std::int64_t) lastFrame;
    for (int k = 0; k < 2 * n; ++k)
    {
        std::int64_t j = lo + k;
        if (hasLoop)
        {
            const std::int64_t len = loopEnd - loopStart;
            if (j >= loopEnd)
                j = loopStart + (j - loopEnd) % len;
            else if (j < loopStart && v.loopPasses > 0)
                j += len;
        }
        j = std::clamp (j, firstFrame, lastF);
        if (v.reverse)
            j = std::clamp ((std::int64_t) (v.first + lastFrame) - j, (std::int64_t) 0, lastF);
        gatherLeft[k] = l[j];
        gatherRight[k] = r[j];
    }
    ip.interpolate (gatherLeft, gatherRight, frac, outL, outR);
}

void SamplerInstrument::modulationUpdate (Voice& v, bool cutoffModulated, float res, int type) noexcept
{
    double pitchSemis = pitchEnvelope.enabled ? pitchEnvelope.amount * v.pitchEnvState.level : 0.0;
    double cutOct = filterEnvelope.enabled ? filterEnvelope.amount * v.filterEnvState.level : 0.0;
    float value[4] {};
    for (int k = 0; k < 4; ++k)
        if (lfos[k].enabled)
            value[k] = advanceLfo (lfos[k], v.lfo[k], 16);
    pitchSemis += value[3];
    cutOct += value[2];
    if (lfos[1].enabled)
        v.volumeModStep = (std::max (0.0f, 1.0f + value[1]) - v.volumeMod) / 16.0f;
    if (lfos[0].enabled)
        setPan (v, v.pan + value[0]);
    v.pitchMod = pitchSemis == 0.0 ? 1.0 : std::pow (2.0, pitchSemis / 12.0);
    if (cutoffModulated)
        v.voiceFilter = FilterCoefs::compute (cutoff.load (std::memory_order_relaxed) * std::pow (2.0, cutOct), res, sampleRate, type, false);
}

namespace
{
/** One sample of the linear ADSR: attack (stage 0), decay (1), sustain (2), release (3). */
inline void stepEnvelope (float& level, std::int32_t& stage, float step, float sustainNow, float decayNow, double sampleRate) noexcept
{
    switch (stage)
    {
        case 0:
            level += step;
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = 1;
            }
            break;
        case 1:
            if (sustainNow < 1.0f)
            {
                if (decayNow > 0.0f && level > sustainNow)
                    level = std::max (sustainNow, level - (float) (1.0 / (decayNow * sampleRate)));
                else
                {
                    level = sustainNow;
                    stage = 2;
                }
            }
            else
                stage = 2;
            break;
        case 2: break;
        default: level += step; break;
    }
}
} // namespace

void SamplerInstrument::advanceEnvelope (Voice& v, float sustainNow, float decayNow) const noexcept
{
    stepEnvelope (v.level, v.stage, v.step, sustainNow, decayNow, sampleRate);
}

int SamplerInstrument::renderPlainRun (Voice& v, const PlainRun& run, float* out0, float* out1, int from, int to) noexcept
{
    auto& ip = v.interpolator;
    const double speed = v.ratio * v.pitchMod * bendRatio;
    ip.setRatio (speed);
    const int n = ip.halfWidth;
    const bool loopOn = v.loopEnd > v.loopStart && ! (v.sustainLoop && v.stage == 3);
    // The window [i - n + 1, i + n] must lie in [first, last] and, looping, end before the loop end.
    const auto lowest = std::max ((std::int64_t) std::ceil (v.first) + n - 1, (std::int64_t) 0);
    auto highest = (std::int64_t) std::floor (run.lastFrame) - n;
    if (loopOn)
        highest = std::min (highest, (std::int64_t) std::ceil (v.loopEnd) - 1 - n);
    // The voice's state in locals: the output stores cannot alias them, so they stay in registers.
    // The sample values come in chunks from the interpolator; then gains and envelope apply.
    constexpr int chunk = 64;
    float readLeft[chunk], readRight[chunk];
    double positions[chunk];
    const float gainPrefix = v.velocityGain * v.fade;
    float volumeMod = v.volumeMod;
    const float velocityScale = v.velocityScale, panLeft = v.panLeft, panRight = v.panRight;
    const float step = v.step;
    const double rate = sampleRate;
    const FilterCoefs coefs = *run.coefs;
    const bool volumeRamp = run.volumeRamp;
    const float volumeModStep = v.volumeModStep;
    const float leftGain = run.leftGain, rightGain = run.rightGain, channelGain = run.channelGain;
    const bool filterOn = run.filterOn;
    double position = v.position;
    float level = v.level;
    std::int32_t stage = v.stage;
    float filterLeft[2] { v.filterLeft[0], v.filterLeft[1] }, filterRight[2] { v.filterRight[0], v.filterRight[1] };
    int i = from;
    while (i < to && ! (level <= 0.0f && stage > 0))
    {
        const int read = ip.readRun (run.left, run.right, position, speed, lowest, highest, std::min (chunk, to - i), readLeft, readRight,
                                     positions);
        if (read == 0)
            break;
        int used = 0;
        if (stage == 2 && ! filterOn && ! volumeRamp)
        {
            // Sustain: one gain for the chunk.
            const float g = gainPrefix * level * volumeMod * velocityScale;
            float* o0 = out0 + i;
            float* o1 = out1 + i;
            for (int k = 0; k < read; ++k) // one loop per side: vectorised, as the sides cannot alias the reads
                o0[k] += readLeft[k] * g * leftGain * channelGain * panLeft;
            for (int k = 0; k < read; ++k)
                o1[k] += readRight[k] * g * rightGain * channelGain * panRight;
            used = read;
        }
        else
            for (; used < read && ! (level <= 0.0f && stage > 0); ++used)
            {
                float yl = readLeft[used], yr = readRight[used];
                if (filterOn)
                {
                    yl = coefs.svf (yl, filterLeft);
                    yr = coefs.svf (yr, filterRight);
                }
                if (volumeRamp)
                    volumeMod += volumeModStep;
                const float g = gainPrefix * level * volumeMod * velocityScale;
                out0[i + used] += yl * g * leftGain * channelGain * panLeft;
                out1[i + used] += yr * g * rightGain * channelGain * panRight;
                stepEnvelope (level, stage, step, run.sustain, run.decay, rate);
            }
        if (used > 0)
        {
            v.heldLeft = readLeft[used - 1];
            v.heldRight = readRight[used - 1];
        }
        i += used;
        if (used < read)
        {
            position = positions[used];
            break;
        }
        if (read < std::min (chunk, to - (i - used)))
            break; // the window reached an edge: the per-sample path takes the next frame
    }
    v.age += i - from;
    v.position = position;
    v.level = level;
    v.stage = stage;
    v.volumeMod = volumeMod;
    std::copy (filterLeft, filterLeft + 2, v.filterLeft);
    std::copy (filterRight, filterRight + 2, v.filterRight);
    return i;
}

void SamplerInstrument::render (float* left, float* right, int numSamples, float leftGain, float rightGain)
{
    if (sample == nullptr && layers.empty())
    {
        transportSamples += numSamples;
        return;
    }
    takeOverModulation();

    if (leftGain != rightGain && triangularPanLaw)
    {
        const float m = std::sqrt ((leftGain * leftGain + rightGain * rightGain) / 2.0f);
        const float p = m > 0.0f ? std::clamp ((float) (std::atan2 (rightGain, leftGain) * 4.0 / pi - 1.0), -1.0f, 1.0f) : 0.0f;
        leftGain = p > 0.0f ? (1.0f - p) * m : m;
        rightGain = p < 0.0f ? (p + 1.0f) * m : m;
    }

    const float cut = cutoff.load (std::memory_order_relaxed);
    const float res = resonance.load (std::memory_order_relaxed);
    const int type = filterType.load (std::memory_order_relaxed);
    const bool filterOn = filterEnvelope.enabled || type != 0 || lfos[2].enabled || cut < 19500.0f || res > 0.0f;
    const bool cutoffModulated = filterEnvelope.enabled || lfos[2].enabled;
    if (filterOn && ! cutoffModulated && (cut != sharedCutoff || res != sharedResonance || type != sharedType))
    {
        sharedCoefs = FilterCoefs::compute (cut, res, sampleRate, type, false);
        sharedCutoff = cut;
        sharedResonance = res;
        sharedType = type;
    }
    const bool modulation = filterEnvelope.enabled || pitchEnvelope.enabled || anyLfo;
    if (liveBlock.drChannelPresent)
        renderDrChannelVoices (left, right, numSamples, leftGain, rightGain);
    int budget = highQualityRendering() ? 8 : 2;
    const float channelGain = gain.load (std::memory_order_relaxed);
    const float sustainNow = sustain.load (std::memory_order_relaxed);
    const float decayNow = decay.load (std::memory_order_relaxed);

    for (int vi = 0; vi < numVoices; ++vi)
    {
        auto& v = voices[(size_t) vi];
        if (! v.active || v.data == nullptr || v.drChannel)
            continue;
        auto& slot = keyShift[(size_t) vi];
        if (slot.active && ! slot.primed)
        {
            if (budget < 1)
                continue;
            --budget;
            primeKeyShift (vi);
        }

        const SampleData& d = *v.data;
        const float* dl = d.channelData (0);
        const float* dr = d.channelData (1);
        const double lastFrame = std::min ((double) frameCount (d) - 1.0, v.end);
        const bool runs = ! v.drVolume && ! slot.active && ! v.reverse && ! (v.clipFadeIn > 0.0f || v.clipFadeOut > 0.0f);
        const PlainRun run { dl, dr, lastFrame, leftGain, rightGain, channelGain, sustainNow, decayNow, filterOn,
                             modulation && cutoffModulated ? &v.voiceFilter : &sharedCoefs, modulation };

        for (int i = 0; i < numSamples; ++i)
        {
            if (runs && ! v.fading && v.glideSteps <= 0)
            {
                if (! modulation)
                {
                    i = renderPlainRun (v, run, left, right, i, numSamples);
                }
                else if (v.modCountdown > 0)
                {
                    // Up to the next modulation update; the update's sample takes the path below.
                    const int stop = renderPlainRun (v, run, left, right, i, std::min (numSamples, i + v.modCountdown));
                    for (int k = i; k < stop; ++k)
                    {
                        if (filterEnvelope.enabled)
                            ModEnvelopeShape::tick (filterEnvelope, v.filterEnvState);
                        if (pitchEnvelope.enabled)
                            ModEnvelopeShape::tick (pitchEnvelope, v.pitchEnvState);
                    }
                    v.modCountdown -= stop - i;
                    i = stop;
                }
                if (i >= numSamples)
                    break;
            }
            const bool loopOn = v.loopEnd > v.loopStart && ! (v.sustainLoop && v.stage == 3);
            if (loopOn)
                while (v.position >= v.loopEnd)
                {
                    v.position = v.position - v.loopEnd + v.loopStart;
                    v.loopPasses += 1;
                }

            const bool outside = std::floor (v.position) > lastFrame || v.position < v.first;
            if (outside && ! audioClip)
            {
                v.active = false;
                break;
            }
            if ((v.fading && v.fade <= 0.0f) || (v.level <= 0.0f && v.stage > 0))
            {
                v.active = false;
                break;
            }

            float drGain = 1.0f;
            if (v.drVolume)
            {
                if (v.drCountdown <= 0.0)
                {
                    ChannelEnvelopeSet::tick (v.drVolumeState, liveBlock.drVolume);
                    const double spt = sampleRate / liveBlock.ticksPerSecond;
                    v.drTarget = v.drVolumeState.volume;
                    v.drStep = (v.drTarget - v.drLevel) / (float) std::max (1.0, std::nearbyint (spt));
                    v.drCountdown += spt;
                }
                if (v.drVolumeState.units[1].stage == 9 && v.drLevel <= 0.0f && v.drStep <= 0.0f)
                {
                    v.active = false;
                    break;
                }
                drGain = std::max (v.drLevel, 0.0f);
                v.drLevel += v.drStep;
                if ((v.drStep > 0.0f && v.drLevel > v.drTarget) || (v.drStep < 0.0f && v.drLevel < v.drTarget))
                    v.drLevel = v.drTarget;
                v.drCountdown -= 1.0;
            }

            float xl, xr;
            if (outside)
            {
                xl = v.heldLeft;
                xr = v.heldRight;
            }
            else if (slot.active)
                readShifted (vi, xl, xr);
            else
                readVoiceSample (v, dl, dr, lastFrame, loopOn, v.ratio * v.pitchMod * bendRatio, xl, xr);
            v.heldLeft = xl;
            v.heldRight = xr;

            if (modulation)
            {
                if (filterEnvelope.enabled)
                    ModEnvelopeShape::tick (filterEnvelope, v.filterEnvState);
                if (pitchEnvelope.enabled)
                    ModEnvelopeShape::tick (pitchEnvelope, v.pitchEnvState);
                if (v.modCountdown-- <= 0)
                {
                    v.modCountdown = 15;
                    modulationUpdate (v, cutoffModulated, res, type);
                }
                v.volumeMod += v.volumeModStep;
            }

            if (filterOn)
            {
                const FilterCoefs& c = cutoffModulated ? v.voiceFilter : sharedCoefs;
                xl = c.svf (xl, v.filterLeft);
                xr = c.svf (xr, v.filterRight);
            }

            if (v.fading && v.fadeKind == 1 && v.fadeLength > 0)
            {
                v.trackLeft += v.trackCoef * (xl - v.trackLeft);
                v.trackRight += v.trackCoef * (xr - v.trackRight);
                xl -= v.trackLeft;
                xr -= v.trackRight;
            }

            float g = v.velocityGain * v.fade * v.level * v.volumeMod * v.velocityScale * drGain;
            if (v.clipFadeIn > 0.0f || v.clipFadeOut > 0.0f)
            {
                float f = 1.0f;
                if (v.clipElapsed < v.clipFadeIn)
                {
                    const float t = v.clipElapsed / v.clipFadeIn;
                    f = (v.clipCurves & 1) ? (float) (0.5 - 0.5 * std::cos (pi * std::clamp (t, 0.0f, 1.0f))) : t;
                }
                if (v.clipFadeOut > 0.0f && v.clipRemaining < v.clipFadeOut)
                {
                    const float t = std::max (v.clipRemaining, 0.0f) / v.clipFadeOut;
                    f *= (v.clipCurves & 2) ? (float) (0.5 - 0.5 * std::cos (pi * std::clamp (t, 0.0f, 1.0f))) : t;
                }
                g *= f;
                v.clipElapsed += 1.0f;
                v.clipRemaining -= 1.0f;
            }

            left[i] += xl * g * leftGain * channelGain * v.panLeft;
            right[i] += xr * g * rightGain * channelGain * v.panRight;

            v.position += slot.active ? v.ratio : v.ratio * v.pitchMod * bendRatio;
            v.age += 1;
            if (v.glideSteps > 0)
            {
                v.ratio *= v.glideFactor;
                v.glideSteps -= 1;
            }

            advanceEnvelope (v, sustainNow, decayNow);

            if (v.fading)
                fadeTick (v);
        }
    }
    transportSamples += numSamples;
}

// Voices of channels converted from DO Rodive projects: DR ticks, channel envelopes, DR filters
// and pan law, and a fixed 441-sample end fade.

void SamplerInstrument::startDrVoice (Voice& v, float velocity, bool hasLayer) noexcept
{
    const double tps = liveBlock.ticksPerSecond;
    if (liveBlock.drChannelPresent && tps > 0.0)
    {
        v.drChannel = true;
        v.drVolume = false;
        v.level = 1.0f;
        v.stage = 1;
        ChannelEnvelopeSet::startVoice (v.drState, liveBlock.drChannel);
        v.drVelocity = drVelocityGain (velocity);
        v.drPan = nextPan;
        const double spt = sampleRate / tps;
        v.drTick = (std::int64_t) std::nearbyint (transportSamples / spt);
        v.drCountdownTicks = 0.0;
        v.drToNextTick = std::max (1.0, std::nearbyint ((v.drTick + 1) * spt) - transportSamples);
        v.drFirstTick = true;
        v.drFilterOn = false;
        v.drC1 = 1.0f;
        v.drC2 = 0.0f;
        v.drEndFade = v.drReleaseFade = -1;
        v.drDeclickAtEnd = false;
        const SampleData* d = v.data;
        if (! hasLayer && ! v.reverse && useLoopPoints.load() && d != nullptr && d->loopStart >= 0 && d->loopEnd > d->loopStart + 1
            && (double) d->loopStart >= v.first && (double) d->loopEnd <= v.end + 1.0)
        {
            v.loopStart = (double) d->loopStart;
            v.loopEnd = (double) d->loopEnd;
            v.sustainLoop = false;
        }
        return;
    }
    if (liveBlock.drVolumePresent && tps > 0.0)
    {
        v.drVolume = true;
        v.level = 1.0f;
        v.stage = 1;
        ChannelEnvelopeSet::startVoice (v.drVolumeState, liveBlock.drVolume);
        v.drLevel = v.drTarget = v.drVolumeState.units[1].value;
        v.drStep = 0.0f;
        v.drCountdown = 0.0;
    }
}

void SamplerInstrument::releaseDrVoice (Voice& v) noexcept
{
    if (v.drChannel)
    {
        const auto& set = liveBlock.drChannel;
        if (! set.units[1].envelopeOn)
        {
            if (v.loopStart < v.loopEnd && v.drReleaseFade == -1)
                v.drReleaseFade = 0;
        }
        else
            for (size_t u = 1; u < 5; ++u)
                ChannelEnvelopeSet::releaseUnit (v.drState.units[u], set.units[u]);
    }
    else if (v.drVolume)
        ChannelEnvelopeSet::releaseUnit (v.drVolumeState.units[1], liveBlock.drVolume.units[1]);
    v.stage = 3;
}

void SamplerInstrument::drTickVoice (Voice& v, float mag, float panPos, int tickLength) noexcept
{
    auto& set = liveBlock.drChannel;
    if (set.tickSync)
        for (auto& u : set.units)
            if (u.flags & 32)
                u.songPhase = (std::uint32_t) ((std::uint64_t) u.lfoPhaseStep * (std::uint64_t) (v.drTick + 1));
    ChannelEnvelopeSet::tick (v.drState, set);
    auto& st = v.drState;
    const int jump = v.drFirstTick ? st.jump : 0;
    v.drFirstTick = false;

    const float amp = v.drVelocity * mag;
    const float pan = std::max (-1.0f, v.drPan + (std::abs (panPos) < 0.000001f ? 0.0f : panPos) + st.pan);
    float targetL, targetR;
    if (! triangularPanLaw)
    {
        const double theta = (1.0 + std::min (pan, 1.0f)) * 3.141592653589793 / 4.0;
        targetL = (float) (amp * st.volume * std::cos (theta));
        targetR = (float) (amp * st.volume * std::sin (theta));
    }
    else
    {
        const float g = amp * st.volume * 0.70710677f;
        targetL = pan < 0.0f ? g : g * (1.0f - pan);
        targetR = pan < 0.0f ? g * (pan + 1.0f) : g;
    }
    v.pitchMod = st.pitch == 0.0f ? 1.0 : std::pow (2.0, st.pitch / 1200.0);

    const float cut = set.baseCutoff / 256.0f + st.cutoff;
    const float res = set.baseResonance / 256.0f + st.resonance;
    auto limitStep = [this] (float step) { return std::clamp (step, -drMaxStep, drMaxStep); };
    if (st.filterKind == 0)
    {
        const float c1 = cut <= 0.0f ? 0.0f : (cut >= 1.0f ? 1.0f : std::min (1.0f, drTimeScale * (std::exp (cut * kLn601) - 1.0f) / 600.0f));
        const float c2 = res <= 0.0f ? 0.0f : 1.0f - (std::exp ((1.0f - 0.625f * std::min (res, 1.0f)) * kLn601) - 1.0f) / 600.0f;
        if (! v.drFilterOn && (c1 != 1.0f || c2 != 0.0f))
        {
            v.drFilterOn = true;
            v.drC1 = c1;
            v.drC1Step = 0.0f;
        }
        else if (jump >= 1)
        {
            v.drC1 = c1;
            v.drC1Step = 0.0f;
        }
        else
            v.drC1Step = limitStep ((c1 - v.drC1) / (float) tickLength);
        v.drC2 = c2;
    }
    else if (st.filterKind >= 1 && st.filterKind <= 4)
    {
        drBiquadCoefs (st.filterKind, cut, res, drTimeScale, v.drW, v.drQ, v.drCoefs);
        if (st.secondStage)
        {
            const float k = 1.0f - 0.046875f * (3.2f - v.drW) * v.drQ;
            targetL *= k;
            targetR *= k;
        }
    }
    else if (st.filterKind == 6)
    {
        v.drC1 = cut > 0.0f ? std::min (1.0f, 0.04f * drTimeScale * (std::pow (26.0f, cut) - 1.0f)) : 0.0f;
        v.drC2 = res <= 0.0f ? 1.0f : (res < 1.0f ? 1.0f - 0.8f * res : 0.2f);
    }

    const float startL = v.drGainLeft, startR = v.drGainRight;
    auto stepFor = [&] (float current, float& target) {
        float step = (target - current) / (float) tickLength;
        if (std::abs (step) > drMaxStep)
        {
            step = limitStep (step);
            if (std::abs (current + step * tickLength) < 5.9604645e-08f)
            {
                step = -current / (float) tickLength;
                target = 0.0f;
            }
        }
        return step;
    };
    if (jump >= 2)
    {
        v.drGainLeft = targetL;
        v.drGainRight = targetR;
        v.drStepLeft = v.drStepRight = 0.0f;
    }
    else
    {
        v.drStepLeft = stepFor (v.drGainLeft, targetL);
        v.drStepRight = stepFor (v.drGainRight, targetR);
    }
    if (targetL == 0.0f && targetR == 0.0f && std::abs (startL) < 0.0000001f && std::abs (startR) < 0.0000001f
        && st.units[1].stage == 9)
        v.active = false;

    const double spt = sampleRate / liveBlock.ticksPerSecond;
    v.drCountdownTicks += v.drToNextTick;
    v.drTick += 1;
    v.drToNextTick = std::nearbyint ((v.drTick + 1) * spt) - std::nearbyint (v.drTick * spt);
}

void SamplerInstrument::renderDrChannelVoices (float* left, float* right, int n, float leftGain, float rightGain) noexcept
{
    if (liveBlock.ticksPerSecond <= 0.0)
        return;
    const float mag = std::sqrt ((leftGain * leftGain + rightGain * rightGain) / 2.0f);
    const float panPos = mag > 0.0f ? (float) (std::atan2 (rightGain, leftGain) * 4.0 / 3.141592653589793 - 1.0) : 0.0f;
    const int tickLength = std::max (1, (int) std::nearbyint (sampleRate / liveBlock.ticksPerSecond));
    int budget = highQualityRendering() ? 8 : 2;
    const float channelGain = gain.load (std::memory_order_relaxed);
    const float* curve = declickCurve();
    const int mode = declickMode.load (std::memory_order_relaxed);

    for (int vi = 0; vi < numVoices; ++vi)
    {
        auto& v = voices[(size_t) vi];
        if (! v.active || ! v.drChannel || v.data == nullptr)
            continue;
        auto& slot = keyShift[(size_t) vi];
        if (slot.active && ! slot.primed)
        {
            if (budget < 1)
                continue;
            --budget;
            primeKeyShift (vi);
        }
        const SampleData& d = *v.data;
        const float* dl = d.channelData (0);
        const float* dr = d.channelData (1);
        const double lastFrame = std::min ((double) d.frames() - 1.0, v.end);

        int done = 0;
        bool stopped = false;
        while (done < n && v.active && ! stopped)
        {
            if (v.drCountdownTicks <= 0.0)
            {
                drTickVoice (v, mag, panPos, tickLength);
                if (! v.active)
                    break;
            }
            const int chunk = std::min ({ n - done, (int) std::ceil (v.drCountdownTicks), 512 });
            int produced = 0;
            for (int k = 0; k < chunk; ++k)
            {
                const bool loopOn = v.loopEnd > v.loopStart && ! (v.sustainLoop && v.stage == 3);
                if (loopOn)
                    while (v.position >= v.loopEnd)
                    {
                        v.position = v.position - v.loopEnd + v.loopStart;
                        v.loopPasses += 1;
                    }
                if (v.fading && v.fade <= 0.0f)
                {
                    stopped = true;
                    break;
                }
                float xl = v.heldLeft, xr = v.heldRight;
                if (v.drEndFade == -1)
                {
                    if (std::floor (v.position) > lastFrame || v.position < v.first)
                    {
                        v.drEndFade = 0;
                        if (! v.fading && mode != 0)
                        {
                            const int ms = declickMs (mode, false);
                            v.fadeLength = std::max (1, (int) std::nearbyint (ms * 0.001 * sampleRate));
                            v.fadeKind = mode == 1 ? 1 : 3;
                            v.fadeCurve = mode >= 5 ? 5.0f : 0.0f;
                            v.fadeCount = 0;
                            v.trackLeft = v.trackRight = 0.0f;
                            v.trackCoef = (float) std::min (1.0, std::exp (10.001067880874992 / v.fadeLength) * 2.0 / sampleRate);
                            v.fading = true;
                            v.drDeclickAtEnd = true;
                        }
                    }
                    else
                    {
                        if (slot.active)
                            readShifted (vi, xl, xr);
                        else
                            readVoiceSample (v, dl, dr, lastFrame, loopOn, v.ratio * v.pitchMod * bendRatio, xl, xr);
                        v.heldLeft = xl;
                        v.heldRight = xr;
                    }
                }
                if (v.drEndFade >= 0 && ! v.drDeclickAtEnd)
                {
                    if (v.drEndFade >= 441)
                    {
                        stopped = true;
                        break;
                    }
                    const float c = curve[v.drEndFade++];
                    xl *= c;
                    xr *= c;
                }
                if (v.fading && v.fadeKind == 1 && v.fadeLength > 0)
                {
                    v.trackLeft += v.trackCoef * (xl - v.trackLeft);
                    v.trackRight += v.trackCoef * (xr - v.trackRight);
                    xl -= v.trackLeft;
                    xr -= v.trackRight;
                }
                float g = v.fade * v.velocityScale * channelGain;
                if (v.clipFadeIn > 0.0f || v.clipFadeOut > 0.0f)
                {
                    float f = 1.0f;
                    if (v.clipElapsed < v.clipFadeIn)
                        f = v.clipElapsed / v.clipFadeIn;
                    if (v.clipFadeOut > 0.0f && v.clipRemaining < v.clipFadeOut)
                        f *= std::max (v.clipRemaining, 0.0f) / v.clipFadeOut;
                    g *= f;
                    v.clipElapsed += 1.0f;
                    v.clipRemaining -= 1.0f;
                }
                if (v.drReleaseFade >= 0)
                {
                    if (v.drReleaseFade >= 441)
                    {
                        stopped = true;
                        break;
                    }
                    g *= curve[v.drReleaseFade++];
                }
                drChunkLeft[(size_t) k] = xl;
                drChunkRight[(size_t) k] = xr;
                drChunkGain[(size_t) k] = g;
                produced = k + 1;

                v.position += slot.active ? v.ratio : v.ratio * v.pitchMod * bendRatio;
                v.age += 1;
                if (v.glideSteps > 0)
                {
                    v.ratio *= v.glideFactor;
                    v.glideSteps -= 1;
                }
                if (v.fading)
                    fadeTick (v);
            }

            // The channel's DR filter over the chunk.
            auto& st = v.drState;
            if (st.filterKind == 0 && v.drFilterOn)
            {
                for (int c = 0; c < 2; ++c)
                {
                    float* x = c == 0 ? drChunkLeft.data() : drChunkRight.data();
                    long double y = v.drFilter[c][0], vel = v.drFilter[c][1];
                    float c1 = v.drC1;
                    for (int k = 0; k < produced; ++k)
                    {
                        vel = (x[k] - y) * c1 + vel;
                        y = y + vel;
                        x[k] = (float) y;
                        vel = vel * v.drC2;
                        c1 += v.drC1Step;
                    }
                    v.drFilter[c][0] = std::abs ((double) y) < 5.9604645e-08 ? 0.0 : (double) y;
                    v.drFilter[c][1] = std::abs ((double) vel) < 5.9604645e-08 ? 0.0 : (double) vel;
                }
                v.drC1 += v.drC1Step * (float) produced;
            }
            else if (st.filterKind != 0 && produced > 0)
            {
                for (int k = 0; k < produced; ++k)
                {
                    drInterleaved[(size_t) (2 * k)] = drChunkLeft[(size_t) k];
                    drInterleaved[(size_t) (2 * k + 1)] = drChunkRight[(size_t) k];
                }
                if (st.filterKind == 6)
                {
                    drSvfProcess (st.filterState, v.drC1, v.drC2, drInterleaved.data(), drInterleaved.data(), produced);
                    if (st.secondStage)
                        drSvfProcess (st.filterState2, v.drC1, v.drC2 + (1.0f - v.drC2) * 0.25f, drInterleaved.data(), drInterleaved.data(), produced);
                }
                else
                {
                    drBiquadProcess (st.filterState, v.drCoefs, drInterleaved.data(), drInterleaved.data(), produced);
                    if (st.secondStage)
                        drBiquadProcess (st.filterState2, v.drCoefs, drInterleaved.data(), drInterleaved.data(), produced);
                }
                for (int k = 0; k < produced; ++k)
                {
                    drChunkLeft[(size_t) k] = drInterleaved[(size_t) (2 * k)];
                    drChunkRight[(size_t) k] = drInterleaved[(size_t) (2 * k + 1)];
                }
            }

            for (int k = 0; k < produced; ++k)
            {
                const float gk = drChunkGain[(size_t) k];
                left[done + k] += (v.drGainLeft + v.drStepLeft * (float) k) * gk * drChunkLeft[(size_t) k];
                right[done + k] += (v.drGainRight + v.drStepRight * (float) k) * gk * drChunkRight[(size_t) k];
            }
            v.drGainLeft += v.drStepLeft * (float) produced;
            v.drGainRight += v.drStepRight * (float) produced;
            v.drCountdownTicks -= produced;
            done += produced;
            if (produced < chunk)
                stopped = true;
        }
        if (stopped)
            v.active = false;
    }
}

// Key shift through the real-time stretch engines.

void SamplerInstrument::prepareKeyShift (double rate)
{
    if (! keepPitch && ! keyShiftEnabled)
        return;
    for (auto& e : engines)
    {
        e.reset();
        makeRealtimeStretcher (e, rate, stretchMethod.load());
    }
    engineOwner.fill (-1);
    const int need = std::max (0, realtimeAlignLength (engines[0], 0.25));
    stretchInLeft.assign ((size_t) need, 0.0f);
    stretchInRight.assign ((size_t) need, 0.0f);
}

void SamplerInstrument::startKeyShift (int vi, double shift, double base, bool pitchedClip) noexcept
{
    auto& slot = keyShift[(size_t) vi];
    slot.active = false;
    slot.engine = -1;
    if (keepPitch)
    {
        if (std::abs (shift) < 0.000001)
        {
            lastShiftRatio = 1.0;
            return;
        }
    }
    else if (! (pitchedClip && std::abs (shift) >= 0.000001 && keyShiftEnabled))
        return;

    int chosen = -1;
    for (int i = 0; i < numEngines && chosen < 0; ++i)
    {
        if (! hasRealtimeStretcher (engines[(size_t) i]))
            continue;
        if ((size_t) realtimeAlignLength (engines[(size_t) i], 0.25) > stretchInLeft.size())
            continue;
        const int owner = engineOwner[(size_t) i];
        const bool inUse = owner >= 0 && owner != vi && voices[(size_t) owner].active && keyShift[(size_t) owner].active
                           && keyShift[(size_t) owner].engine == i;
        if (! inUse)
            chosen = i;
    }
    if (chosen < 0)
        return;

    auto& v = voices[(size_t) vi];
    engineOwner[(size_t) chosen] = vi;
    slot.engine = chosen;
    slot.active = true;
    slot.shiftRatio = std::pow (2.0, shift / 12.0);
    slot.glideSteps = 0;
    slot.glideFactor = 1.0;
    if (v.glideSteps > 0 && lastShiftRatio > 0.0)
    {
        slot.glideFactor = std::pow (slot.shiftRatio / lastShiftRatio, 1.0 / v.glideSteps);
        slot.glideSteps = v.glideSteps;
        slot.shiftRatio = lastShiftRatio;
    }
    lastShiftRatio = std::pow (2.0, shift / 12.0);
    if (! pitchedClip)
    {
        v.ratio = base;
        v.glideSteps = 0;
        lastNoteRatio = base;
    }
    slot.source = v;
    slot.source.pitchMod = 1.0;
    slot.primed = false;
    slot.carry = 0.0;
    slot.outIndex = slot.outCount = 0;
}

void SamplerInstrument::readSourceFrame (KeyShiftSlot& slot, const Voice& real, double r, float& outL, float& outR) noexcept
{
    auto& s = slot.source;
    const SampleData& d = *s.data;
    const double lastFrame = std::min ((double) frameCount (d) - 1.0, s.end);
    const bool loopOn = s.loopEnd > s.loopStart && ! (s.sustainLoop && real.stage == 3);
    if (loopOn)
        while (s.position >= s.loopEnd)
        {
            s.position = s.position - s.loopEnd + s.loopStart;
            s.loopPasses += 1;
        }
    if (std::floor (s.position) > lastFrame || s.position < s.first)
        outL = outR = 0.0f;
    else
        readVoiceSample (s, d.channelData (0), d.channelData (1), lastFrame, loopOn, s.ratio * r, outL, outR);
    s.position += r * s.ratio;
}

bool SamplerInstrument::primeKeyShift (int vi) noexcept
{
    auto& slot = keyShift[(size_t) vi];
    if (slot.primed)
        return true;
    const auto& v = voices[(size_t) vi];
    auto& holder = engines[(size_t) slot.engine];
    const double r = std::clamp (slot.shiftRatio * v.pitchMod * bendRatio, 0.25, 4.0);
    const int n = std::min (realtimeAlignLength (holder, r), (int) stretchInLeft.size());
    for (int i = 0; i < n; ++i)
        readSourceFrame (slot, v, r, stretchInLeft[(size_t) i], stretchInRight[(size_t) i]);
    realtimeAlign (holder, stretchInLeft.data(), stretchInRight.data(), std::max (n, 0));
    slot.primed = true;
    return true;
}

void SamplerInstrument::readShifted (int vi, float& outL, float& outR) noexcept
{
    auto& slot = keyShift[(size_t) vi];
    const auto& v = voices[(size_t) vi];
    if (slot.outIndex >= slot.outCount)
    {
        if (slot.glideSteps > 0)
        {
            const int k = std::min (slot.glideSteps, 128);
            slot.shiftRatio *= std::pow (slot.glideFactor, k);
            slot.glideSteps -= k;
        }
        const double r = std::clamp (slot.shiftRatio * v.pitchMod * bendRatio, 0.25, 4.0);
        slot.carry += 128.0 / r;
        const int m = std::min ((int) slot.carry, 514);
        slot.carry -= m;
        for (int i = 0; i < m; ++i)
            readSourceFrame (slot, v, r, slot.inLeft[i], slot.inRight[i]);
        realtimeProcess (engines[(size_t) slot.engine], slot.inLeft, slot.inRight, m, slot.outLeft, slot.outRight, 128);
        slot.outCount = 128;
        slot.outIndex = 0;
    }
    outL = slot.outLeft[slot.outIndex];
    outR = slot.outRight[slot.outIndex];
    slot.outIndex += 1;
}
} // namespace kelv
