#include "instruments/SynthInstrument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double ln1000 = 6.907755278982137;
constexpr int tableStride = SynthInstrument::tableSize + 1;
constexpr int levelStride = SynthInstrument::tableLevels * tableStride;

/** In-place radix-2 complex FFT; `inverse` uses e^(+i...) and no scaling. */
void fft (std::complex<double>* x, int n, bool inverse) noexcept
{
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (x[i], x[j]);
    }
    for (int len = 2; len <= n; len <<= 1)
    {
        const double angle = (inverse ? twoPi : -twoPi) / len;
        for (int k = 0; k < len / 2; ++k)
        {
            const std::complex<double> w (std::cos (angle * k), std::sin (angle * k));
            for (int i = 0; i < n; i += len)
            {
                const auto u = x[i + k];
                const auto v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
}

inline double blep (double t, double dt) noexcept
{
    if (t < dt)
    {
        const double u = t / dt;
        return 2.0 * u - u * u - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double u = (t - 1.0) / dt;
        return u * u + 2.0 * u + 1.0;
    }
    return 0.0;
}

bool anySpectrumOsc (const SynthSettings& s) noexcept
{
    for (auto& o : s.osc)
        if (o.wave == 5)
            return true;
    return false;
}
} // namespace

SynthInstrument::SynthInstrument()
    : chorusLeft (1024, 0.0f),
      chorusRight (1024, 0.0f),
      delayLine (32768, 0.0f)
{
    recomputeDerived();
}

SynthInstrument::~SynthInstrument()
{
    delete pendingSet.exchange (nullptr);
    retiredSets.drain();
    delete currentSet;
}

void SynthInstrument::buildSpectrumTable (const float* amps, const float* phases, float* out, std::complex<double>* work)
{
    for (int level = 0; level < tableLevels; ++level)
    {
        const int count = std::min (256, 1024 >> level);
        std::fill (work, work + tableSize, std::complex<double> {});
        for (int h = 1; h <= count; ++h)
        {
            const double a = amps[h - 1] / pi;
            const double angle = twoPi * phases[h - 1] - pi / 2.0;
            std::complex<double> bin (a * std::cos (angle), a * std::sin (angle));
            if (! std::isfinite (bin.real()) || ! std::isfinite (bin.imag()))
                bin = {};
            work[h] = bin;
            work[tableSize - h] = std::conj (bin);
        }
        fft (work, tableSize, true);
        float* row = out + level * tableStride;
        for (int n = 0; n < tableSize; ++n)
            row[n] = (float) work[n].real();
        row[tableSize] = row[0];
    }
}

std::shared_ptr<const SynthInstrument::SpectrumTables> SynthInstrument::sharedSpectrumTables (const SynthSettings& s)
{
    bool decayOn = false;
    for (float d : s.spectrumDecay)
        decayOn = decayOn || d > 0.0f;

    // The key: the exact bits of what shapes the tables (decays and targets only when decaying).
    std::string key;
    const auto append = [&key] (const std::array<float, SynthSettings::numHarmonics>& a)
    { key.append (reinterpret_cast<const char*> (a.data()), sizeof (float) * a.size()); };
    append (s.spectrum);
    append (s.spectrumPhase);
    if (decayOn)
    {
        append (s.spectrumDecay);
        append (s.spectrumTarget);
    }

    static std::mutex lock;
    static std::map<std::string, std::weak_ptr<const SpectrumTables>> cache;
    {
        const std::lock_guard<std::mutex> hold (lock);
        if (auto found = cache.find (key); found != cache.end())
            if (auto tables = found->second.lock())
                return tables;
    }

    auto set = std::make_shared<SpectrumTables>();
    std::vector<std::complex<double>> work ((size_t) tableSize);
    if (! decayOn)
    {
        set->count = 1;
        set->data.assign ((size_t) levelStride, 0.0f);
        buildSpectrumTable (s.spectrum.data(), s.spectrumPhase.data(), set->data.data(), work.data());
    }
    else
    {
        set->count = 8;
        float longest = 0.0f;
        for (float d : s.spectrumDecay)
            longest = std::max (longest, d);
        set->duration = std::min (60.0, (double) longest);
        set->data.assign ((size_t) (set->count * levelStride), 0.0f);
        std::array<float, SynthSettings::numHarmonics> amps {};
        for (int j = 0; j < set->count; ++j)
        {
            const double frac = j / 7.0;
            for (size_t h = 0; h < amps.size(); ++h)
            {
                const double d = s.spectrumDecay[h];
                const double a = s.spectrum[h], t = s.spectrumTarget[h];
                amps[h] = d > 0.0 ? (float) (t + (a - t) * std::pow (10.0, -3.0 * frac * frac * set->duration / d)) : (float) a;
            }
            buildSpectrumTable (amps.data(), s.spectrumPhase.data(), set->data.data() + j * levelStride, work.data());
        }
    }

    const std::lock_guard<std::mutex> hold (lock);
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.expired() ? cache.erase (it) : std::next (it);
    auto& slot = cache[key];
    if (auto other = slot.lock()) // another thread built the same tables meanwhile
        return other;
    slot = set;
    return set;
}

void SynthInstrument::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    lastIncrement = 0.0;
    resetChorus();
    recomputeDerived();
    for (auto& v : voices)
        v.active = false;
}

void SynthInstrument::resetChorus() noexcept
{
    const double a = std::tan (pi * 0.5 / sampleRate);
    dcGain = 1.0 / (1.0 + a);
    dcPole = (1.0 - a) / (1.0 + a);
    dcPrevIn = dcPrevOut = 0.0;

    const double w = twoPi * 7000.0 / sampleRate;
    const double alpha = std::sin (w) / 1.414;
    const double c = std::cos (w);
    bq[0] = (1.0 - c) / 2.0 / (1.0 + alpha);
    bq[1] = (1.0 - c) / (1.0 + alpha);
    bq[2] = bq[0];
    bq[3] = -2.0 * c / (1.0 + alpha);
    bq[4] = (1.0 - alpha) / (1.0 + alpha);
    std::memset (bqState, 0, sizeof (bqState));

    const double b = std::tan (pi * 7000.0 / sampleRate);
    tapB0 = b / (1.0 + b);
    tapA1 = (1.0 - b) / (1.0 + b);
    for (int i = 0; i < 2; ++i)
    {
        tapPrevIn[i] = tapPrevOut[i] = 0.0;
        tapDelay[i] = 0.01;
    }
    std::fill (delayLine.begin(), delayLine.end(), 0.0f);
    writeIndex = 0;
    chorusPhase = 0.0f;
    smooth = 1.0 - std::pow (0.1, 20.0 / sampleRate);
    chorusMix = 0.0;
    onGain = 0.0;
}

void SynthInstrument::recomputeDerived() noexcept
{
    const auto& s = live;
    const double sr = sampleRate;
    attackStep = (float) (1.0 / (std::max (s.attack, 0.0005f) * sr));
    decayCoef = (float) std::exp (-ln1000 / (std::max (s.decay, 0.001f) * sr));
    releaseCoef = (float) std::exp (-ln1000 / (std::max (s.release, 0.005f) * sr));
    stereo = false;
    for (int j = 0; j < 3; ++j)
    {
        const auto& o = s.osc[(size_t) j];
        oscRatio[j] = std::pow (2.0, o.cents / 1200.0 + o.semitones / 12.0 + o.octave);
        const float pan = std::clamp (o.pan, -1.0f, 1.0f);
        oscGainLeft[j] = pan > 0.0f ? 1.0f - pan : 1.0f;
        oscGainRight[j] = pan < 0.0f ? 1.0f + pan : 1.0f;
        if (o.pan != 0.0f)
            stereo = true;
    }
    baseCoefs = FilterCoefs::compute (s.cutoff, s.resonance, sr, s.filterType, s.ladder);
    filterShape = ModEnvelopeShape::fromSettings (s.filterEnv, sr);
    pitchShape = ModEnvelopeShape::fromSettings (s.pitchEnv, sr);
    bool anyLfo = false;
    for (int i = 0; i < 4; ++i)
    {
        lfos[i] = makeLfo (s.lfos[(size_t) i], tempo.load(), sr);
        anyLfo = anyLfo || lfos[i].enabled;
    }
    sweepCoef = std::exp (-16.0 / (std::max (s.sweepTime, 0.0005f) * sr));
    fmCoef = s.fmDecay > 0.0f ? std::exp (-ln1000 / (std::max (s.fmDecay, 0.001f) * sr)) : 1.0;
    bandCoefLow = (float) std::min (1102.5 / sr, 1.0);
    bandCoefHigh = (float) std::min (6835.5 / sr, 1.0);
    modulatorOsc3 = s.fmIndex > 0.0f || s.am;
    bandsOn = s.bands[0] != 1.0f || s.bands[1] != 1.0f || s.bands[2] != 1.0f;
    filterModulated = filterShape.enabled || s.keyTrack != 0.0f || lfos[2].enabled;
    modulationOn = filterModulated || pitchShape.enabled || anyLfo || s.sweep > 0.0f || s.vibratoCents > 0.0f;

}

void SynthInstrument::takeOverSettings() noexcept
{
    if (spinFlag.exchange (true, std::memory_order_acquire))
        return;
    if (stagedFlag.load (std::memory_order_relaxed))
    {
        live = staged;
        stagedFlag.store (false, std::memory_order_relaxed);
        spinFlag.store (false, std::memory_order_release);
        recomputeDerived();
        return;
    }
    spinFlag.store (false, std::memory_order_release);
}

void SynthInstrument::takePendingTables() noexcept
{
    if (! retiredSets.hasRoom() || pendingSet.load (std::memory_order_acquire) == nullptr)
        return;
    if (auto* set = pendingSet.exchange (nullptr, std::memory_order_acq_rel))
    {
        if (currentSet != nullptr)
            retiredSets.push (currentSet);
        currentSet = set;
        currentTables = set->tables.get();
        multiTable = currentTables != nullptr && currentTables->count > 1;
    }
}

void SynthInstrument::configure (const ChannelDef& channel, double tempoBpm)
{
    tempo.store (std::max (tempoBpm, 1.0));
    channelPitchCents.store (channel.samplerSettings.pitch * 100.0f);

    retiredSets.drain();

    const auto& s = channel.synthSettings;
    if (anySpectrumOsc (s))
    {
        auto tables = sharedSpectrumTables (s);
        if (tables != stagedTables)
        {
            stagedTables = tables;
            delete pendingSet.exchange (new TableSet { std::move (tables) }, std::memory_order_acq_rel);
        }
    }

    while (spinFlag.exchange (true, std::memory_order_acquire))
        ;
    staged = s;
    stagedFlag.store (true, std::memory_order_relaxed);
    spinFlag.store (false, std::memory_order_release);
}

void SynthInstrument::setPanGains (Voice& v, float p) const noexcept
{
    const double theta = p < -1.0f ? 0.0 : (std::min (p, 1.0f) + 1.0) * pi / 4.0;
    v.panGainLeft = (float) (std::cos (theta) * std::sqrt (2.0));
    v.panGainRight = (float) (std::sin (theta) * std::sqrt (2.0));
}

void SynthInstrument::noteOn (int key, float velocity)
{
    takeOverSettings();
    const auto& s = live;

    Voice* voice = nullptr;
    bool retrigger = false;
    if (s.mono)
    {
        for (auto& v : voices)
            if (v.active && (voice == nullptr || v.age < voice->age))
                voice = &v;
        if (voice != nullptr)
        {
            for (auto& v : voices)
                if (&v != voice)
                    v.active = false;
            voice->key = key;
            voice->velocity = velocity;
            voice->released = false;
            voice->ampStage = 0;
            voice->age = 0;
            const float fl = voice->filterEnv.level, pl = voice->pitchEnv.level;
            voice->filterEnv = {};
            voice->pitchEnv = {};
            voice->filterEnv.level = fl;
            voice->pitchEnv.level = pl;
            voice->fmDepth = 1.0f;
            retrigger = true;
        }
    }

    if (voice == nullptr)
    {
        for (auto& v : voices)
            if (! v.active)
            {
                voice = &v;
                break;
            }
        if (voice == nullptr)
        {
            voice = &voices[0];
            for (auto& v : voices)
                if (v.age > voice->age)
                    voice = &v;
        }
        Voice fresh;
        fresh.active = true;
        fresh.key = key;
        fresh.velocity = velocity;
        *voice = fresh;
    }

    auto& v = *voice;
    const float cents = nextPitchCents + channelPitchCents.load (std::memory_order_relaxed);
    const double target = 440.0 * std::pow (2.0, (key - 69) / 12.0) * std::pow (2.0, cents / 1200.0) / sampleRate;
    v.pitchCents = cents;

    const double start = retrigger ? v.increment : lastIncrement;
    v.increment = target;
    v.glideFactor = 1.0;
    v.glideSteps = 0;
    if (s.porta != nextPorta && start > 0.0 && s.portaTime > 0.0f)
    {
        const int steps = (int) (s.portaTime * 60.0 / tempo.load (std::memory_order_relaxed) * sampleRate);
        if (steps >= 1)
        {
            v.increment = start;
            v.glideFactor = std::pow (target / start, 1.0 / steps);
            v.glideSteps = steps;
        }
    }
    lastIncrement = target;

    setPanGains (v, nextPan);
    v.pan = nextPan;

    for (int i = 0; i < 4; ++i)
        if (lfos[i].enabled)
            startLfo (lfos[i], v.lfo[i], transportTicks);

    nextPan = nextPitchCents = 0.0f;
    nextPorta = false;
}

void SynthInstrument::noteOff (int key)
{
    for (auto& v : voices)
        if (v.active && ! v.released && v.key == key)
        {
            v.released = true;
            v.ampStage = 3;
            v.filterEnv.release (filterShape.releaseRate);
            v.pitchEnv.release (pitchShape.releaseRate);
        }
}

void SynthInstrument::allNotesOff()
{
    for (auto& v : voices)
        v.active = false;
}

void SynthInstrument::setPitchBend (float semitones)
{
    bendRatio = std::isfinite (semitones) ? std::pow (2.0, std::clamp (semitones, -48.0f, 48.0f) / 12.0) : 1.0;
}

void SynthInstrument::slideTo (int key, float cents, float lengthSamples)
{
    const int n = std::max (1, (int) lengthSamples);
    const double target = 440.0 * std::pow (2.0, (key - 69) / 12.0)
                          * std::pow (2.0, (cents + channelPitchCents.load (std::memory_order_relaxed)) / 1200.0) / sampleRate;
    for (auto& v : voices)
        if (v.active && ! v.released && v.increment > 0.0)
        {
            v.glideFactor = std::pow (target / v.increment, 1.0 / n);
            v.glideSteps = n;
        }
}

void SynthInstrument::setNextNote (float pan, float pitchCents, bool porta)
{
    nextPan = pan;
    nextPitchCents = pitchCents;
    nextPorta = porta;
}

bool SynthInstrument::isSilent()
{
    if (tailSamples > 0)
        return false;
    return activeVoiceCount() == 0;
}

int SynthInstrument::activeVoiceCount() const noexcept
{
    int n = 0;
    for (auto& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

void SynthInstrument::setNoteProperty (int key, int property, float value)
{
    if (! std::isfinite (value))
        return;
    for (auto& v : voices)
    {
        if (! v.active || v.released || v.key != key)
            continue;
        if (property == 0)
            v.velocity = value < 0.0f ? 0.0f : std::min (value, 1.0f);
        else if (property == 2)
        {
            v.pan = std::clamp (value, -1.0f, 1.0f);
            setPanGains (v, v.pan);
        }
        else if (property == 1 && v.increment > 0.0)
        {
            v.increment *= std::pow (2.0, (value - v.pitchCents) / 1200.0);
            v.pitchCents = value;
        }
    }
}

float SynthInstrument::waveform (int shape, double t, double dt) noexcept
{
    switch (shape)
    {
        case 0:
        {
            double d = t < 0.5 ? 2.0 * t : 2.0 * t - 2.0;
            d = 4.0 * d * (1.0 - std::abs (d));
            return (float) (d + 0.225 * (d * std::abs (d) - d));
        }
        case 1: return (float) (t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t);
        case 2: return (float) (2.0 * t - 1.0 - blep (t, dt));
        case 3:
        {
            const double t2 = t < 0.5 ? t + 0.5 : t - 0.5;
            return (float) ((t < 0.5 ? 1.0 : -1.0) + blep (t, dt) - blep (t2, dt));
        }
        case 4:
            noiseSeed ^= noiseSeed << 13;
            noiseSeed ^= noiseSeed >> 17;
            noiseSeed ^= noiseSeed << 5;
            return (float) ((double) (std::int32_t) noiseSeed * (1.0 / 2147483648.0));
        case 5:
            if (multiTable && snapA != nullptr)
            {
                const float a = spectrumValue (snapA, t, dt);
                const float b = spectrumValue (snapB, t, dt);
                return a + (b - a) * snapMix;
            }
            return currentTables != nullptr ? spectrumValue (currentTables->data.data(), t, dt) : 0.0f;
        default: return 0.0f;
    }
}

float SynthInstrument::spectrumValue (const float* table, double t, double dt) const noexcept
{
    int level = 9;
    for (int l = 0; l <= 8; ++l)
        if ((double) (1 << (10 - l)) * dt <= 0.5)
        {
            level = l;
            break;
        }
    const double x = t * tableSize;
    const int i = std::min ((int) x, tableSize - 1);
    const float f = (float) (x - i);
    const float* row = table + level * tableStride;
    return row[i] + (row[i + 1] - row[i]) * f;
}

float SynthInstrument::ladderSample (const FilterCoefs& c, float input, float* st) const noexcept
{
    // st: y1 y2 y3 y4, previous x, previous y1 y2 y3
    float x = input - c.resonance * st[3];
    const float f = std::min (std::abs (x) / 15.0f, 1.0f);
    x *= 1.0f - 3.0f * f + 4.0f * f * f - 2.0f * f * f * f;
    const float y1 = (x + st[4]) * c.p - st[0] * c.kLadder;
    const float y2 = (y1 + st[5]) * c.p - st[1] * c.kLadder;
    const float y3 = (y2 + st[6]) * c.p - st[2] * c.kLadder;
    const float y4 = (y3 + st[7]) * c.p - st[3] * c.kLadder;
    st[0] = y1;
    st[1] = y2;
    st[2] = y3;
    st[3] = y4;
    st[4] = x;
    st[5] = y1;
    st[6] = y2;
    st[7] = y3;
    switch (c.type)
    {
        case 2: return x - y4;
        case 1: return y3 - y4;
        default: return y4;
    }
}

void SynthInstrument::controlStep (Voice& v, int sampleIndex) noexcept
{
    const auto& s = live;
    double pitch = pitchShape.enabled ? pitchShape.amount * v.pitchEnv.level : 0.0;
    double cutOct = (filterShape.enabled ? filterShape.amount * v.filterEnv.level : 0.0) + (v.key - 48) * s.keyTrack / 12.0;

    float lfoValue[4] {};
    for (int i = 0; i < 4; ++i)
        if (lfos[i].enabled)
            lfoValue[i] = advanceLfo (lfos[i], v.lfo[i], 16);

    pitch += lfoValue[3];
    if (s.vibratoCents > 0.0f)
    {
        const double f = std::min (1.0, (v.age + 1) * 3.0 / sampleRate);
        pitch += f * f * s.vibratoCents / 100.0 * std::sin (twoPi * (sampleIndex * 6.0 / sampleRate + vibratoPhase));
    }
    cutOct += lfoValue[2];
    if (lfos[1].enabled)
        v.volumeModStep = (std::max (0.0f, 1.0f + lfoValue[1]) - v.volumeMod) / 16.0f;
    if (lfos[0].enabled)
        setPanGains (v, v.pan + lfoValue[0]);

    v.pitchFactor = pitch == 0.0 ? 1.0 : std::pow (2.0, pitch / 12.0);
    if (s.sweep > 0.0f)
    {
        const double sw = v.sweepState * v.sweepState;
        v.pitchFactor *= 1.0 + s.sweep * sw * sw;
        v.sweepState *= sweepCoef;
    }
    if (filterModulated)
        v.coefs = FilterCoefs::compute (s.cutoff * std::pow (2.0, cutOct), s.resonance, sampleRate, s.filterType, s.ladder);
}

void SynthInstrument::renderVoices (float* left, float* right, int n, float leftGain, float rightGain) noexcept
{
    const auto& s = live;
    const int counted = modulatorOsc3 ? 2 : 3;
    const float level3 = s.osc[2].level;
    const int tremoloRamp = std::max ((int) std::lround (sampleRate * 0.1), 1);

    for (auto& v : voices)
    {
        if (! v.active)
            continue;

        for (int i = 0; i < n; ++i)
        {
            if (multiTable)
            {
                const int count = currentTables->count;
                const double h = v.age / sampleRate / currentTables->duration;
                const double pos = std::min (std::sqrt (h) * (count - 1), (double) (count - 1));
                const int idx = std::min ((int) pos, count - 2);
                snapA = currentTables->data.data() + idx * levelStride;
                snapB = snapA + levelStride;
                snapMix = (float) (pos - idx);
            }

            switch (v.ampStage)
            {
                case 0:
                    v.ampLevel += attackStep;
                    if (v.ampLevel >= 1.0f)
                    {
                        v.ampLevel = 1.0f;
                        v.ampStage = 1;
                    }
                    break;
                case 1:
                    v.ampLevel = s.sustain + (v.ampLevel - s.sustain) * decayCoef;
                    if (v.ampLevel - s.sustain < 0.001f)
                    {
                        v.ampLevel = s.sustain;
                        v.ampStage = 2;
                    }
                    break;
                case 2: break;
                default: v.ampLevel *= releaseCoef; break;
            }

            if (v.glideSteps >= 1)
            {
                v.increment *= v.glideFactor;
                v.glideSteps -= 1;
            }

            if (modulationOn)
            {
                if (filterShape.enabled)
                    ModEnvelopeShape::tick (filterShape, v.filterEnv);
                if (pitchShape.enabled)
                    ModEnvelopeShape::tick (pitchShape, v.pitchEnv);
                if (v.controlCountdown-- <= 1)
                {
                    v.controlCountdown = 16;
                    controlStep (v, i);
                }
                v.volumeMod += v.volumeModStep;
            }

            const double baseInc = v.increment * v.pitchFactor * bendRatio;
            float m = 0.0f;
            double phaseOffset = 0.0;
            if (modulatorOsc3)
            {
                const double inc = std::min (baseInc * oscRatio[2], 0.49);
                m = waveform (s.osc[2].wave, v.phase[2], inc) * level3;
                v.phase[2] += inc;
                if (v.phase[2] >= 1.0)
                    v.phase[2] -= 1.0;
                if (s.fmIndex > 0.0f)
                {
                    v.fmDepth = (float) (s.fmThird + (v.fmDepth - s.fmThird) * fmCoef);
                    phaseOffset = (double) m * s.fmIndex * v.fmDepth;
                }
            }

            float xl = 0.0f, xr = 0.0f;
            for (int j = 0; j < counted; ++j)
            {
                const auto& o = s.osc[(size_t) j];
                if (o.level <= 0.0f)
                    continue;
                const double inc = std::min (baseInc * oscRatio[j], 0.49);
                double t = v.phase[j];
                if (phaseOffset != 0.0)
                {
                    t += phaseOffset;
                    t -= std::floor (t);
                }
                const float x = waveform (o.wave, t, inc) * o.level;
                xl += x * oscGainLeft[j];
                xr += x * oscGainRight[j];
                v.phase[j] += inc;
                if (v.phase[j] >= 1.0)
                    v.phase[j] -= 1.0;
            }

            if (s.am)
            {
                const float g = s.ring ? m + 1.0f - level3 : 1.0f - m;
                xl *= g;
                xr *= g;
            }

            const FilterCoefs& c = filterModulated ? v.coefs : baseCoefs;
            if (c.ladder)
            {
                xl = ladderSample (c, xl, v.ladderLeft);
                xr = stereo ? ladderSample (c, xr, v.ladderRight) : xl;
            }
            else
            {
                xl = c.svf (xl, v.filterLeft);
                xr = stereo ? c.svf (xr, v.filterRight) : xl;
            }

            if (bandsOn)
            {
                auto band = [&] (float x, float* st) {
                    st[0] += (x - st[0]) * bandCoefLow;
                    st[1] += (x - st[1]) * bandCoefHigh;
                    return st[0] * s.bands[0] + (st[1] - st[0]) * s.bands[1] + (x - st[1]) * s.bands[2];
                };
                xl = band (xl, v.bandLeft);
                xr = band (xr, v.bandRight);
            }

            const float g = v.ampLevel * 0.3f * v.velocity * v.volumeMod;
            float tremLeft = 1.0f, tremRight = 1.0f;
            if (s.stereoTremolo > 0.0f)
            {
                const float depth = s.stereoTremolo * std::min (1.0f, (float) v.age / (float) tremoloRamp);
                const double w = twoPi * (i * 2.5 / sampleRate + tremoloPhase);
                tremLeft = 1.0f + depth * ((float) std::abs (1.25 * std::cos (w)) - 1.0f);
                tremRight = 1.0f + depth * ((float) std::abs (1.25 * std::sin (w)) - 1.0f);
            }
            left[i] += tremLeft * xl * g * leftGain * v.panGainLeft;
            right[i] += tremRight * xr * g * rightGain * v.panGainRight;
            v.age += 1;
        }

        if (v.ampStage == 3 && v.ampLevel < 0.0005f)
            v.active = false;
    }
}

void SynthInstrument::render (float* left, float* right, int n, float leftGain, float rightGain)
{
    takeOverSettings();
    takePendingTables();

    if (live.chorus < 1)
        renderVoices (left, right, n, leftGain, rightGain);
    else
    {
        const bool anyActive = activeVoiceCount() > 0;
        if (anyActive)
            tailSamples = (std::int32_t) (sampleRate * 0.05);
        // Each chunk sees the tremolo and vibrato phases as they stand at its start.
        const double tremStart = tremoloPhase, vibStart = vibratoPhase;
        for (int pos = 0; pos < n; pos += 1024)
        {
            const int len = std::min (1024, n - pos);
            std::fill (chorusLeft.begin(), chorusLeft.begin() + len, 0.0f);
            std::fill (chorusRight.begin(), chorusRight.begin() + len, 0.0f);
            tremoloPhase = tremStart + pos * 2.5 / sampleRate;
            vibratoPhase = vibStart + pos * 6.0 / sampleRate;
            renderVoices (chorusLeft.data(), chorusRight.data(), len, 1.0f, 1.0f);
            chorusProcess (chorusLeft.data(), chorusRight.data(), len);
            for (int i = 0; i < len; ++i)
            {
                left[pos + i] += chorusLeft[(size_t) i] * leftGain;
                right[pos + i] += chorusRight[(size_t) i] * rightGain;
            }
        }
        tremoloPhase = tremStart;
        vibratoPhase = vibStart;
        if (! anyActive)
            tailSamples = std::max (0, tailSamples - n);
    }

    tremoloPhase += n * 2.5 / sampleRate;
    tremoloPhase -= std::floor (tremoloPhase);
    vibratoPhase += n * 6.0 / sampleRate;
    vibratoPhase -= std::floor (vibratoPhase);
}

void SynthInstrument::chorusProcess (float* l, float* r, int n) noexcept
{
    const int mode = live.chorus;
    double rate, base, depth, offset;
    if (mode == 3)
    {
        rate = 8.0;
        base = 0.00285;
        depth = 0.00052;
        offset = 0.0286111;
    }
    else
    {
        rate = mode == 2 ? 0.6 : 0.4;
        base = 0.00108;
        depth = 0.00415;
        offset = 0.5;
    }
    auto shape = [mode] (double nph) {
        if (mode == 3)
            return (std::sin (twoPi * nph) + 1.0) / 2.0;
        if (nph < 0.25)
            return 2.0 * nph + 0.5;
        if (nph < 0.75)
            return 1.5 - 2.0 * nph;
        return 2.0 * nph - 1.5;
    };
    constexpr int mask = 32767;

    for (int i = 0; i < n; ++i)
    {
        const double x = (l[i] + r[i]) / 2.0;
        double y = dcGain * (x - dcPrevIn) + dcPole * dcPrevOut;
        dcPrevIn = x;
        dcPrevOut = y;
        chorusMix += smooth * (0.5 - chorusMix);
        for (int sec = 0; sec < 2; ++sec)
        {
            const double out = bq[0] * y + bqState[sec][0];
            bqState[sec][0] = bq[1] * y - bq[3] * out + bqState[sec][1];
            bqState[sec][1] = bq[2] * y - bq[4] * out;
            y = out;
        }
        delayLine[(size_t) writeIndex] = (float) y;
        onGain += smooth * (1.0 - onGain);
        const double wet = std::sqrt (chorusMix);
        const double dry = x * std::sqrt (1.0 - chorusMix);

        for (int tap = 0; tap < 2; ++tap)
        {
            double nph = chorusPhase + (tap == 0 ? 0.0 : offset);
            nph -= std::floor (nph);
            const double target = base + depth * shape (nph);
            tapDelay[tap] += smooth * (target - tapDelay[tap]);
            const double d = tapDelay[tap] * sampleRate;
            const int k = (int) d;
            const double t = d - k;
            const double p0 = delayLine[(size_t) ((writeIndex - k + 1) & mask)];
            const double p1 = delayLine[(size_t) ((writeIndex - k) & mask)];
            const double p2 = delayLine[(size_t) ((writeIndex - k - 1) & mask)];
            const double p3 = delayLine[(size_t) ((writeIndex - k - 2) & mask)];
            const double v = p1 + 0.5 * t * ((p2 - p0) + t * ((2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3) + t * (3.0 * (p1 - p2) + p3 - p0)));
            const double out = (v + tapPrevIn[tap]) * tapB0 + tapPrevOut[tap] * tapA1;
            tapPrevIn[tap] = v;
            tapPrevOut[tap] = out;
            (tap == 0 ? l : r)[i] = (float) ((out * wet + dry) * onGain);
        }

        chorusPhase += (float) (rate / sampleRate);
        if (chorusPhase >= 1.0f)
            chorusPhase -= 1.0f;
        writeIndex = (writeIndex + 1) & mask;
    }
}
} // namespace kelv
