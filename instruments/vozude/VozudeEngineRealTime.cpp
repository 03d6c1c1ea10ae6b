// The voice engine on the audio thread: note start, release and the block renderer. Only the
// constructor runs elsewhere (where the instrument is made); nothing here allocates or blocks.
#include "instruments/vozude/VozudeEngine.h"

#include "instruments/RenderState.h"
#include "instruments/vozude/VozudePartialBank.h"
#include "instruments/vozude/VozudeSpectrum.h"

#include <algorithm>

namespace kelv::vozude
{
namespace
{
constexpr double twoPi = 6.283185307179586;
/** Partials stop short of the Nyquist frequency so that none folds back. */
constexpr double topPartialFrequency = 0.49;

/** Sets one partial's frequency; a partial that was already sounding keeps its phase and amplitude. */
void setSlotFrequency (VozudeVoice& v, size_t s, double fNew, bool existed) noexcept
{
    const double wNew = twoPi * fNew;
    const double kNew = 2.0 * std::cos (wNew), sNew = std::sin (wNew);
    const double sOld = existed ? std::sin (twoPi * v.frequency[s]) : 0.0;
    if (existed && std::abs (sOld) > 0.001)
    {
        const double cOld = v.k[s] * 0.5;
        v.y0[s] = v.y1[s] * (kNew * 0.5) - sNew * (v.y1[s] * cOld - v.y0[s]) / sOld;
    }
    else if (! existed)
    {
        v.y1[s] = 0.0;
        v.y0[s] = -sNew;
    }
    v.k[s] = kNew;
    v.frequency[s] = fNew;
}

/** The filters of a part applied as one module: both filters' gains come together. */
struct FilterModule
{
    const float* gains = nullptr;
    bool applied = false;
    static void run (void* owner, float* A, int n) noexcept
    {
        auto& self = *static_cast<FilterModule*> (owner);
        if (self.applied)
            return;
        self.applied = true;
        for (int i = 0; i < n; ++i)
            A[i] *= self.gains[i];
    }
};

bool movesFrequencies (const VozudeModules& m) noexcept
{
    for (int i = 0; i < std::min (m.orderCount, (int) m.order.size()); ++i)
        if (m.order[(size_t) i] == (std::uint8_t) VozudeModule::prism
            || (m.order[(size_t) i] == (std::uint8_t) VozudeModule::phaser && m.phaserType == 209))
            return true;
    return false;
}

/** The prism's stretch value from its amount (part amount times the voice's parameter). */
double prismStretch (const VozudeModules& m, double parameter) noexcept
{
    const double z = (float) (m.prismAmount * parameter);
    if (z == 0.0 || ! std::isfinite (z))
        return 0.0;
    return m.prismDirection != 0 ? std::clamp (z, -1.0, 1.0) : 4.0 * z * std::abs (z);
}
/** The phase a part's shared LFO has reached after `frames` since the engine's reset. */
std::uint32_t sharedLfoPhase (const PartLfo& lfo, std::int64_t frames, int controlInterval) noexcept
{
    const double steps = std::floor ((double) frames / std::max (1, controlInterval) * lfo.freeIncrement + 0.5);
    return lfo.startPhase + (std::uint32_t) (std::uint64_t) std::fmod (steps, 4294967296.0);
}

/** Tension bends a 0..1 ramp toward either end; the ends stay put. */
double bendLfo (const PartLfo& lfo, double t) noexcept
{
    if (lfo.curvature > 0.0)
        return 1.0 - (std::exp ((1.0 - t) * lfo.logCurvature) - 1.0) * lfo.inverseMagnitude;
    if (lfo.curvature < 0.0)
        return (std::exp (t * lfo.logCurvature) - 1.0) * lfo.inverseMagnitude;
    return t;
}
} // namespace

double vozudeLfoWave (const PartLfo& lfo, std::uint32_t g) noexcept
{
    // One cycle: fall from the peak, rest low, rise, rest high.
    const std::uint64_t fall = lfo.lowEnd - lfo.peak, lowRest = 0xffffffffu - lfo.lowEnd;
    const std::uint64_t u = g;
    double m;
    if (u < fall)
        m = 1.0 - lfo.fallScale * (double) u;
    else if (u < fall + lowRest)
        m = -1.0;
    else if (u < fall + lowRest + lfo.riseLength)
        m = lfo.riseScale * (double) (u - fall - lowRest) - 1.0;
    else
        m = 1.0;
    m = std::clamp (m, -1.0, 1.0);
    if (! lfo.unipolar)
        return 2.0 * bendLfo (lfo, (m + 1.0) * 0.5) - 1.0;
    const double t = std::abs (bendLfo (lfo, std::abs (m)));
    return m < 0.0 ? -t : t;
}

void startVozudeModulator (const PartModulator& m, VozudeModulatorState& state) noexcept
{
    state.envelope = m.envelopeOn ? startEnvelope (m.envelope) : VozudeEnvelopeState {};
    state.lfoFade = m.lfo.on ? startEnvelope (m.lfo.fade) : VozudeEnvelopeState {};
    state.lfoPhase = m.lfo.startPhase;
    state.lfoOutput = 0.0;
    state.smoothed = 0.0;
    state.inputValid.fill (false);
}

double updateVozudeModulator (const PartModulator& m, VozudeModulatorState& state, const std::array<double, 13>& inputs, bool firstBlock,
                              double dt, const std::uint32_t* sharedPhase) noexcept
{
    double a = m.staticValue;
    if (m.envelopeOn)
    {
        const double d = advanceEnvelope (m.envelope, state.envelope, dt);
        a = m.rule == 1 ? a + d * m.amountA : a * d * m.amountA;
    }
    if (m.lfo.on)
    {
        auto& fade = state.lfoFade;
        // The wave starts once the fade's first segment is over, with the part of the step after it.
        double step = dt;
        if (fade.point == 0 && fade.stage <= 8 && fade.position < 1.0 && fade.rate != 0.0)
            step = std::max (0.0, (fade.position - 1.0) / fade.rate + dt);
        const double level = advanceEnvelope (m.lfo.fade, fade, dt);
        if (fade.point != 0 || fade.stage > 8 || fade.position >= 1.0)
        {
            if (sharedPhase != nullptr)
                state.lfoPhase = *sharedPhase;
            else
            {
                const double move = std::nearbyint (step * inputs[11] * m.lfo.increment);
                state.lfoPhase += std::isfinite (move) ? (std::uint32_t) (std::int64_t) std::fmod (move, 4294967296.0) : 0u;
            }
            state.lfoOutput = level * vozudeLfoWave (m.lfo, state.lfoPhase);
        }
        const double e = inputs[12] * state.lfoOutput;
        a = m.rule == 1 ? a + e : a * (2.0 * e + 1.0);
    }
    for (int j = 2; j <= 10; ++j)
    {
        if (! m.curveOn[(size_t) j])
            continue;
        // A curve is evaluated again only when its input moved.
        const double input = inputs[(size_t) j];
        if (! state.inputValid[(size_t) j] || state.inputLast[(size_t) j] != input)
        {
            auto cursor = startCursor (m.curves[(size_t) j]);
            state.inputValue[(size_t) j] = evalCurveAt (m.curves[(size_t) j], cursor, input);
            state.inputLast[(size_t) j] = input;
            state.inputValid[(size_t) j] = true;
        }
        const double c = state.inputValue[(size_t) j];
        a = m.rule == 1 ? a + c : (m.rule == 0 ? a * c : 2.0 * a * c);
    }
    state.smoothed = firstBlock ? a : (state.smoothed - a) * m.smoothing + a;
    return state.smoothed;
}

VozudeEngine::VozudeEngine() : voices ((size_t) voiceCount) { reset(); }

void VozudeEngine::setPatch (const Patch* p) noexcept
{
    patch = p;
    reset();
}

void VozudeEngine::reset() noexcept
{
    for (auto& v : voices)
        v.active = false;
    for (auto& n : notes)
        n = VozudeNote {};
    notesChanged = false;
    nextSerial = 0;
    randomState = 1779033703u;
    sampleClock = 0;
    mainGain = 1.0;
}

bool VozudeEngine::hasActiveVoices() const noexcept
{
    return std::any_of (voices.begin(), voices.end(), [] (const VozudeVoice& v) { return v.active; });
}

int VozudeEngine::takeVoice() noexcept
{
    int best = -1;
    const int pool = patch != nullptr ? std::min (patch->voicePool, voiceCount) : 16;
    for (int i = 0; i < pool; ++i)
        if (! voices[(size_t) i].active)
            return i;
    // Steal: the voice furthest into its fade, else the oldest released one, else the oldest.
    const auto rank = [] (const VozudeVoice& v) { return v.tailCounter >= 0 ? 2 : (v.released ? 1 : 0); };
    for (int i = 0; i < pool; ++i)
    {
        const auto& v = voices[(size_t) i];
        if (best < 0)
        {
            best = i;
            continue;
        }
        const auto& b = voices[(size_t) best];
        if (rank (v) > rank (b) || (rank (v) == rank (b) && (v.tailCounter > b.tailCounter || (v.tailCounter == b.tailCounter && v.serial < b.serial))))
            best = i;
    }
    freeVoice (best);
    return best;
}

void VozudeEngine::freeVoice (int index) noexcept
{
    auto& v = voices[(size_t) index];
    if (! v.active)
        return;
    v.active = false;
    if (v.note < 0)
        return;
    auto& n = notes[(size_t) v.note];
    for (auto& slot : n.voices)
        if (slot == index)
        {
            slot = -1;
            --n.voiceCount;
        }
    if (n.active && ! n.held && n.voiceCount <= 0)
        freeNote (v.note);
}

void VozudeEngine::freeNote (int index) noexcept
{
    auto& n = notes[(size_t) index];
    for (int vi : n.voices)
        if (vi >= 0)
            voices[(size_t) vi].note = -1;
    n = VozudeNote {};
}

int VozudeEngine::startNote (int key, double velocity, double volume, double pan, double pitchCents, double notePan) noexcept
{
    if (patch == nullptr)
        return -1;
    int slot = -1;
    for (int i = 0; i < 128 && slot < 0; ++i)
        if (! notes[(size_t) i].active)
            slot = i;
    if (slot < 0)
    {
        slot = 0;
        for (int i = 1; i < 128; ++i)
            if (notes[(size_t) i].serial < notes[(size_t) slot].serial)
                slot = i;
        for (int vi : notes[(size_t) slot].voices)
            if (vi >= 0)
                voices[(size_t) vi].active = false;
        freeNote (slot);
    }
    auto& n = notes[(size_t) slot];
    n = VozudeNote {};
    n.active = n.held = true;
    n.key = key;
    n.velocity = velocity;
    n.volume = volume;
    n.pan = pan;
    n.notePan = notePan;
    n.pitch = pitchCents;
    n.bendBase = pitchOffset;
    n.startTime = sampleClock;
    n.serial = ++nextSerial;
    notesChanged = true;
    // The rack's portamento hand-over: every voice of the note slides from the offset it started at.
    auto& context = threadRenderContext();
    const float glideFrom = context.glideCents, glideTime = context.glideSamples;
    if (glideTime > 0.0f)
        context.glideTaken = 1;
    int taken = 0;
    for (int a = 0; a < patch->activeCount; ++a)
    {
        const int part = patch->activeParts[(size_t) a];
        const auto& P = patch->parts[(size_t) part];
        const double spreadA = 0.5 / (P.unisonVoices - 0.5);
        for (int i = 0; i < P.unisonVoices; ++i)
        {
            const double randomOffset = P.unisonType == 3 && P.unisonVoices > 1 ? (float) (spreadA * (2.0 * nextRandom() - 1.0)) : 0.0;
            const int vi = takeVoice();
            startVoice (voices[(size_t) vi], slot, part, i, randomOffset);
            auto& voice = voices[(size_t) vi];
            voice.serial = n.serial;
            if (glideTime > 0.0f)
            {
                voice.slideTarget = -glideFrom;
                voice.slideFramesLeft = std::max (glideTime, 1.0f);
                voice.slideStep = voice.slideTarget / voice.slideFramesLeft;
            }
            n.voices[(size_t) taken++] = vi;
            ++n.voiceCount;
        }
    }
    return slot;
}

double VozudeEngine::nextRandom() noexcept
{
    randomState = randomState * 1664525u + 1013904223u;
    return (randomState >> 8) * (1.0 / 16777216.0);
}

void VozudeEngine::startVoice (VozudeVoice& v, int noteIndex, int part, int i, double randomOffset) noexcept
{
    const auto& n = notes[(size_t) noteIndex];
    const auto& P = patch->parts[(size_t) part];
    const int count = P.unisonVoices;
    if (count <= 1)
    {
        v.unisonPan = v.unisonDetune = 0.0;
        v.unisonGain = 1.0;
    }
    else
    {
        v.unisonPan = (float) std::clamp ((2.0 * i * (double) (float) (1.0 / (count - 1)) - 1.0) * P.panSpread, -1.0, 1.0);
        v.unisonDetune = toFloat ((P.unisonSpread[(size_t) i] + randomOffset) * P.detuneCents);
        v.unisonGain = (float) (P.alternateSign && (part + i) % 2 == 1 ? -P.unisonLevel : P.unisonLevel);
    }
    v.active = true;
    v.released = v.finished = false;
    v.firstBlock = true;
    v.note = noteIndex;
    v.part = part;
    v.notePitch = n.pitch;
    v.velocity = n.velocity;
    v.volume = n.volume;
    v.pan = n.pan;
    v.bendBase = n.bendBase;
    v.lastBend = v.pendingBend = 0.0f;
    v.slideValue = v.slideTarget = v.slideStep = 0.0f;
    v.slideFramesLeft = 0.0f;
    v.controlLeft = 0;
    v.tailCounter = -1;
    v.fadeInPosition = 0;
    v.pitchUsed = std::numeric_limits<double>::quiet_NaN();
    v.slotsInUse = v.harmonics = v.renderSlots = 0;
    v.decay = (float) std::exp (std::log (0.01) / std::max (1, patch->controlInterval));
    for (int t = 0; t < vozudeModulations; ++t)
        startVozudeModulator (P.modulators[(size_t) t], v.modulators[(size_t) t]);
    v.inputs.fill (0.0);
    v.previousStep = 0.0;
    v.timbreMixUsed = -1.0;
    v.cutoffShift.fill (0.0);
    v.target.fill (0.0f);
    v.glide.fill (0.0);
    v.decays.fill (v.decay);
    v.y1.fill (0.0);
    v.y0.fill (0.0);
    v.k.fill (2.0);
    v.frequency.fill (0.0);
    v.imageHead = {};
    v.modules.start();
    // Each voice draws its own partial gains where the part asks for them.
    const auto& M = P.modules;
    for (int s = M.voiceGainFirst; s < std::min (vozudeSlots, M.voiceGainFirst + M.voiceGainCount); ++s)
        v.modules.voiceGain[(size_t) s] = std::exp (M.voiceGainDepth[(size_t) s] * (float) (2.0 * nextRandom() - 1.0));
}

void VozudeEngine::releaseNote (int index) noexcept
{
    auto& n = notes[(size_t) index];
    if (! n.active || patch == nullptr)
        return;
    for (int vi : n.voices)
    {
        if (vi < 0)
            continue;
        auto& v = voices[(size_t) vi];
        v.released = true;
        const auto& P = patch->parts[(size_t) v.part];
        for (int t = 0; t < vozudeModulations; ++t)
        {
            const auto& m = P.modulators[(size_t) t];
            if (m.envelopeOn)
                releaseEnvelope (m.envelope, v.modulators[(size_t) t].envelope);
            if (m.lfo.on)
                releaseEnvelope (m.lfo.fade, v.modulators[(size_t) t].lfoFade);
        }
    }
}

void VozudeEngine::updateModulators (VozudeVoice& v, const PatchPart& P) noexcept
{
    const auto value = [&v] (int t) { return v.modulators[(size_t) t].smoothed; };
    const auto update = [&] (int t, double dt) {
        const auto& m = P.modulators[(size_t) t];
        std::uint32_t shared = 0;
        if (m.lfo.on && m.lfo.shared)
            shared = sharedLfoPhase (m.lfo, sampleClock + blockOffset, patch->controlInterval);
        updateVozudeModulator (m, v.modulators[(size_t) t], v.inputs, v.firstBlock, dt, m.lfo.on && m.lfo.shared ? &shared : nullptr);
    };
    // The part-wide targets first: they set the LFOs' speed and amount and the envelopes' scales.
    v.inputs[11] = v.inputs[12] = 1.0;
    for (int t = firstGlobalTarget; t < vozudeModulations; ++t)
        update (t, v.previousStep);
    if (v.firstBlock)
        firstBlockScales (v, P);
    v.inputs[11] = value (targetLfoSpeed);
    v.inputs[12] = value (targetLfoAmount);
    const double dt = v.firstBlock ? 0.0 : 1.0;
    for (int t = 0; t < firstGlobalTarget; ++t)
        update (t, dt);
    v.previousStep = dt;
}

void VozudeEngine::firstBlockScales (VozudeVoice& v, const PatchPart& P) noexcept
{
    const auto value = [&v] (int t) { return v.modulators[(size_t) t].smoothed; };
    const double before = value (targetTimeScaleBefore), after = value (targetTimeScaleAfter), offset = value (targetLevelOffset),
                 release = value (targetReleaseScale), start = (float) (2.0 * value (targetStartOffset));
    const double phaseOffset = value (targetLfoPhase);
    for (int t = 0; t < firstGlobalTarget; ++t)
    {
        const auto& m = P.modulators[(size_t) t];
        auto& state = v.modulators[(size_t) t];
        if (m.lfo.on && phaseOffset != 0.0 && std::isfinite (phaseOffset))
            state.lfoPhase += (std::uint32_t) (std::int64_t) std::fmod (std::nearbyint (phaseOffset * 4294967296.0), 4294967296.0);
        if (! m.envelopeOn)
            continue;
        auto& e = state.envelope;
        const double oldBefore = e.scaleBefore;
        e.scaleBefore = toFloat (e.scaleBefore * before);
        e.scaleAfter = toFloat (e.scaleAfter * after);
        e.levelOffset += offset;
        e.releaseScale *= release;
        e.section3LevelModulation = m.envelope.releaseSection < 0 ? 0.0 : e.levelOffset;
        e.holdAtLoop = e.scaleAfter <= 0.0;
        if (e.stage >= 2)
            e.levelModulation = e.levelOffset;
        // The first segment runs at the scaled pace from the start.
        if (e.scaleBefore > 0.0 && oldBefore > 0.0 && e.scaleBefore != oldBefore && m.envelope.curve.times[0] != 0.0)
            e.rate = e.rate * oldBefore / e.scaleBefore;
        // The start offset skips into the envelope, up to its section-3 point.
        if (start > 0.0 && m.envelope.section3Point >= 0 && m.envelope.rateScale > 0.0)
        {
            double sum = 0.0;
            for (int k = 0; k <= m.envelope.section3Point; ++k)
                sum += m.envelope.curve.times[(size_t) k];
            advanceEnvelope (m.envelope, e, sum * e.scaleBefore * std::min (start, 1.0) / m.envelope.rateScale);
        }
    }
}

void VozudeEngine::retune (VozudeVoice& v, double pitch) noexcept
{
    const auto& P = patch->parts[(size_t) v.part];
    const double log2f0 = ((pitch * 0.01 + 60.0) - 57.0) / 12.0 + 8.78135971352466;
    const double f0n = (float) std::exp2 (log2f0) / patch->sampleRate;
    // Partials sound up to the top frequency; the multipliers rise along the slots.
    int harmonics = 0;
    if (f0n > 0.0 && std::isfinite (f0n))
        while (harmonics < vozudeSlots - 4 && P.multipliers[(size_t) (4 + harmonics)] * f0n < topPartialFrequency)
            ++harmonics;
    const int slots = std::min (vozudeSlots, (4 + harmonics + 7) / 8 * 8);
    for (int h = 0; h < harmonics; ++h)
        setSlotFrequency (v, (size_t) (4 + h), P.multipliers[(size_t) (4 + h)] * f0n, ! v.firstBlock && h < v.harmonics);
    for (int s = 4 + harmonics; s < slots; ++s)
    {
        v.k[(size_t) s] = 2.0;
        v.y1[(size_t) s] = v.y0[(size_t) s] = 0.0;
        v.frequency[(size_t) s] = 0.0;
    }
    for (int h = 0; h < harmonics; ++h)
        v.cycles[(size_t) h] = P.multipliers[(size_t) (4 + h)] * f0n;
    vozudePartialPitch (v.cycles.data(), harmonics, patch->sampleRate, patch->precisionFlag != 0, v.hz.data(), v.log2Hz.data());
    v.f0n = f0n;
    v.harmonics = harmonics;
    v.slotsInUse = slots;
    v.pitchUsed = pitch;
    refilter (v);
}

void VozudeEngine::refilter (VozudeVoice& v) noexcept
{
    // The filters' gains change only with the pitch and the cutoff modulation.
    const auto& P = patch->parts[(size_t) v.part];
    v.filterGain.fill (0.0f);
    for (int h = 0; h < v.harmonics; ++h)
        v.filterGain[(size_t) (4 + h)] = vozudeFilterGain (P.filters, v.hz[(size_t) h], v.log2Hz[(size_t) h], v.f0n * patch->sampleRate,
                                                              patch->precisionFlag != 0, v.cutoffShift);
}

void VozudeEngine::controlBlock (VozudeVoice& v) noexcept
{
    const auto& P = patch->parts[(size_t) v.part];
    const int interval = patch->controlInterval;
    // A pending bend enters the slide, and every move of the slide moves the note.
    const float before = v.slideValue;
    v.slideValue += v.pendingBend;
    v.slideTarget += v.pendingBend;
    v.pendingBend = 0.0f;
    if (v.slideFramesLeft > 0.0f)
    {
        const float m = std::min ((float) interval, v.slideFramesLeft);
        v.slideFramesLeft -= m;
        v.slideValue = v.slideFramesLeft > 0.0f ? v.slideValue + v.slideStep * m : v.slideTarget;
    }
    v.notePitch += (double) (v.slideValue - before);

    v.inputs[2] = toFloat ((v.notePitch + 6000.0) / 12000.0);
    v.inputs[3] = (float) v.velocity;
    updateModulators (v, P);
    const auto value = [&v] (int t) { return v.modulators[(size_t) t].smoothed; };
    const double panValue = value (targetPan);
    v.panPosition = std::isfinite (panValue) ? 4.0 * panValue : 0.0;
    const double level = value (targetVolume);
    double gain = level * level * P.outputGain;
    if (! std::isfinite (gain))
        gain = 0.0;
    gain = std::clamp (gain, -1.0e6, 1.0e6); // a sum of every partial stays a float

    const double detune = value (targetDetune);
    double pitch = (double) toFloat (v.notePitch) + toFloat (P.ratioCents);
    if (P.vibratoDepth != 0.0)
    {
        // The part's vibrato runs on the engine's clock, so every voice of the part shares it.
        const double cycles = P.vibratoRate * (double) (sampleClock + blockOffset);
        pitch += P.vibratoDepth * std::sin (twoPi * (cycles - std::floor (cycles))) * value (targetVibrato);
    }
    // The third image pitch mode spreads the detune over the partials instead of the fundamental.
    v.detuneCents = toFloat (detune * (v.unisonDetune * detune));
    const bool detunePerPartial = P.image != nullptr && P.image->hasPitch && P.image->pitchMode >= 3;
    pitch += toFloat (vozudePitchModCents * value (targetPitch)) + (detunePerPartial ? 0.0 : v.detuneCents);
    if (! std::isfinite (pitch))
        pitch = -100000.0; // far below hearing: no partial sounds
    const bool imagePastEnd = P.image != nullptr && advanceImagePosition (*P.image, v.imageHead, 0.0, 1.0);
    // The cutoff modulation moves each filter across its range.
    std::array<double, 2> shift {};
    for (int f = 0; f < 2; ++f)
    {
        const double s = value (targetCutoff1 + f) * P.filters[(size_t) f].span;
        shift[(size_t) f] = std::isfinite (s) ? std::clamp (s, -64.0, 64.0) : 0.0;
    }
    if (pitch != v.pitchUsed)
    {
        v.cutoffShift = shift;
        retune (v, pitch);
    }
    else if (shift != v.cutoffShift)
    {
        v.cutoffShift = shift;
        refilter (v);
    }
    buildSpectrum (v, gain);
    // The first levels do not ramp; later ones glide on from where they are.
    for (int s = 0; s < v.slotsInUse; ++s)
    {
        const float t = s >= 4 && s < 4 + v.harmonics ? std::clamp (toFloat (spectrum[(size_t) s]), -1.0e6f, 1.0e6f) : 0.0f;
        double g = v.firstBlock ? 0.0 : v.glide[(size_t) s] + v.target[(size_t) s] - t;
        if (std::abs (g) < 1.0e-9)
            g = 0.0; // 180 dB down: ended, and kept out of denormal arithmetic
        v.glide[(size_t) s] = g;
        v.target[(size_t) s] = t;
    }
    // Silent partials at the top are not rendered.
    int sounding = v.slotsInUse;
    while (sounding > 0 && v.target[(size_t) sounding - 1] == 0.0f && v.glide[(size_t) sounding - 1] == 0.0)
        --sounding;
    v.renderSlots = (sounding + 7) / 8 * 8;

    if (imagePastEnd || (P.modulators[targetVolume].envelopeOn ? v.modulators[targetVolume].envelope.stage >= 9 : v.released))
        v.finished = true;
    v.firstBlock = false;
}

void VozudeEngine::moveFrequencies (VozudeVoice& v, const double* frequencies) noexcept
{
    for (int h = 0; h < v.harmonics; ++h)
    {
        const size_t s = (size_t) (4 + h);
        double f = frequencies[s];
        f = std::isfinite (f) ? std::clamp (f, 0.0, topPartialFrequency) : 0.0;
        if (f != v.frequency[s])
            setSlotFrequency (v, s, f, true);
    }
}

void VozudeEngine::buildSpectrum (VozudeVoice& v, double gain) noexcept
{
    const auto& P = patch->parts[(size_t) v.part];
    const int n = v.slotsInUse, top = 4 + v.harmonics;
    // The timbre mix blends toward timbre B; the fifth blend mode keeps timbre A.
    const double mixValue = std::min (1.0, v.modulators[targetTimbreMix].smoothed);
    const float* timbre = P.timbre.data();
    if (P.timbreBlendMode != 5 && mixValue >= 1.0)
        timbre = P.timbreB.data();
    else if (P.timbreBlendMode != 5 && mixValue > 0.0)
    {
        const float m = (float) mixValue;
        for (int s = 0; s < n; ++s)
            timbreScratch[(size_t) s] = (1.0f - m) * P.timbre[(size_t) s] + m * P.timbreB[(size_t) s];
        timbre = timbreScratch.data();
    }
    v.timbreMixUsed = mixValue;
    for (int s = 0; s < n; ++s)
        spectrum[(size_t) s] = s >= 4 && s < top ? timbre[(size_t) s] : 0.0f;

    const Image* image = P.image.get();
    const bool imagePitch = image != nullptr && image->hasPitch;
    const bool modulesMove = movesFrequencies (P.modules);
    if (imagePitch || modulesMove)
        for (int s = 0; s < n; ++s)
            frequencyScratch[(size_t) s] = s >= 4 && s < top ? P.multipliers[(size_t) s] * v.f0n : 0.0;
    if (image != nullptr)
    {
        VozudeImageBlock block;
        block.slotsInUse = n;
        block.f0n = v.f0n;
        block.detuneCents = v.detuneCents;
        if (imagePitch)
            applyImagePitch (*image, v.imageHead, block, frequencyScratch.data(), imageScratch.data());
        applyImageAmplitude (*image, v.imageHead, block, timbre, spectrum.data(), imageScratch.data());
        for (int s = top; s < n; ++s)
            spectrum[(size_t) s] = 0.0f;
    }

    FilterModule filters { v.filterGain.data() };
    if (P.modules.orderCount <= 0)
        FilterModule::run (&filters, spectrum.data(), n);
    else
    {
        VozudeModuleBlock block;
        block.f0n = v.f0n;
        block.sampleRate = patch->sampleRate;
        block.highQuality = patch->precisionFlag != 0;
        block.frequenciesRebuilt = true; // the frequencies are built afresh every block here
        const auto value = [&v] (int t) { return v.modulators[(size_t) t].smoothed; };
        block.stretch = prismStretch (P.modules, value (targetPrism));
        block.pluck = (float) value (targetPluck);
        block.phaserAmount = (float) value (targetPhaserAmount);
        block.phaserSpacing = (float) value (targetPhaserSpacing);
        block.phaserOffset = (float) value (targetPhaserOffset);
        block.harmonizerAmount = (float) value (targetHarmonizerAmount);
        block.harmonizerDecay = (float) value (targetHarmonizerDecay);
        block.clipThreshold = (float) value (targetClip);
        block.timbreMix = (float) std::clamp (mixValue, 0.0, 1.0);
        v.modules.gain = (float) gain;
        v.modules.earlyGain = 1.0f;
        runVozudeModules ({ P.modules, v.modules, block, moduleScratch, timbre, &FilterModule::run, &filters }, spectrum.data(),
                          frequencyScratch.data(), n);
        gain = v.modules.gain;
    }
    if (imagePitch || modulesMove)
        moveFrequencies (v, frequencyScratch.data());
    for (int s = 0; s < n; ++s)
        spectrum[(size_t) s] = (float) (spectrum[(size_t) s] * gain);
}

void VozudeEngine::blockRender (float* left, float* right, int frames) noexcept
{
    if (patch == nullptr || frames <= 0)
        return;
    frames = std::min (frames, maxFrames);
    std::fill (mixL, mixL + frames, 0.0f);
    std::fill (mixR, mixR + frames, 0.0f);
    const auto& fade = patch->fadeCurve;
    const int fadeLength = (int) fade.size();
    for (int vi = 0; vi < voiceCount; ++vi)
    {
        auto& v = voices[(size_t) vi];
        if (! v.active)
            continue;
        for (int j = 0; j < frames; ++j)
            lanes[j][0] = lanes[j][1] = lanes[j][2] = lanes[j][3] = 0.0;
        int tailStart = v.tailCounter >= 0 ? -v.tailCounter : frames; // frame where the fade's entry 0 falls
        for (int offset = 0; offset < frames;)
        {
            if (v.controlLeft <= 0)
            {
                blockOffset = offset;
                controlBlock (v);
                v.controlLeft = patch->controlInterval;
                if (v.finished && tailStart >= frames && v.tailCounter < 0)
                    tailStart = offset;
            }
            const int n = std::min (v.controlLeft, frames - offset);
            renderPartials (v.y1.data(), v.y0.data(), v.k.data(), v.target.data(), v.glide.data(), v.decays.data(), v.renderSlots, n,
                            lanes + offset);
            v.controlLeft -= n;
            offset += n;
        }
        const double position = std::clamp (v.panPosition + v.pan + v.unisonPan, -1.0, 1.0), level = v.volume * v.unisonGain;
        double gl = level, gr = level;
        if (position != 0.0)
        {
            gl = level * 1.4142135 * std::cos ((position + 1.0) * 3.141592653589793 / 4.0);
            gr = level * 1.4142135 * std::sin ((position + 1.0) * 3.141592653589793 / 4.0);
        }
        const auto& fadeIn = patch->parts[(size_t) v.part].fadeIn;
        for (int j = 0; j < frames; ++j)
        {
            double s = (lanes[j][0] + lanes[j][1]) + (lanes[j][2] + lanes[j][3]);
            if (v.fadeInPosition < (int) fadeIn.size())
                s *= fadeIn[(size_t) v.fadeInPosition++];
            if (j >= tailStart)
            {
                const int t = j - tailStart;
                s *= t < fadeLength ? fade[(size_t) t] : 0.0f;
            }
            mixL[j] += (float) (s * gl);
            mixR[j] += (float) (s * gr);
        }
        if (tailStart < frames)
        {
            v.tailCounter = frames - tailStart;
            if (v.tailCounter >= fadeLength)
                freeVoice (vi);
        }
    }
    // The effect rack takes the whole mix (no second signal) and keeps its tail going.
    if (patch->fxHook != nullptr)
        patch->fxHook->process (mixL, mixR, nullptr, nullptr, frames, hasActiveVoices());
    smoothMainGain (frames, mixL, mixR);
    for (int j = 0; j < frames; ++j)
    {
        left[j] += mixL[j];
        right[j] += mixR[j];
    }
    sampleClock += frames;
}

void VozudeEngine::smoothMainGain (int frames, float* left, float* right) noexcept
{
    const double G = patch->masterGain;
    if (std::abs ((float) (mainGain - G)) < 1.0f / 16777216.0f)
        mainGain = G;
    if (mainGain == G)
    {
        if (G != 1.0 && left != nullptr)
            for (int j = 0; j < frames; ++j)
            {
                left[j] = (float) (left[j] * G);
                right[j] = (float) (right[j] * G);
            }
        return;
    }
    float d = (float) (mainGain - G);
    for (int j = 0; j < frames; ++j)
    {
        d = (float) (d * patch->smoothCoef);
        if (left != nullptr)
        {
            left[j] = (float) (left[j] * (G + d));
            right[j] = (float) (right[j] * (G + d));
        }
    }
    mainGain = (float) (G + d);
}

bool VozudeEngine::effectTailSounds() const noexcept { return patch != nullptr && patch->fxHook != nullptr && ! patch->fxHook->isFinished(); }

void VozudeEngine::idleAdvance (int frames) noexcept
{
    if (patch != nullptr && patch->fxHook != nullptr)
        patch->fxHook->skip (frames);
    if (patch != nullptr)
        smoothMainGain (frames, nullptr, nullptr);
    sampleClock += frames;
}
} // namespace kelv::vozude
