#pragma once

#include "fx/blocks/VozudeRack.h"
#include "instruments/vozude/VozudeCurve.h"
#include "instruments/vozude/VozudeImage.h"
#include "instruments/vozude/VozudeModules.h"
#include "instruments/vozude/VozudeShapes.h"
#include "instruments/vozude/VozudeState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The immutable record a Vozude voice engine plays, built on the message thread from a parsed
// state: patch-wide values from the global block and, per part, its tables and modulators.
namespace kelv::vozude
{
/** A modulator's LFO: a wave on a 32-bit phase circle (2^32 = one cycle) that falls, rests low,
    rises and rests high, bent by a tension, scaled by its fade envelope. */
struct PartLfo
{
    bool on = false, shared = false, unipolar = false, freeRunning = true;
    VozudeEnvelope fade;           // its level (less 0.5) scales the wave
    double curvature = 0.0, inverseMagnitude = 0.0, logCurvature = 0.0;
    double riseScale = 0.0, fallScale = 0.0;
    std::uint32_t peak = 0, riseLength = 0, lowEnd = 0xffffffffu, middle = 0, startPhase = 0;
    double increment = 0.0;        // phase units per control block at speed 1
    double freeIncrement = 0.0;    // the same, or 0 when the wave only runs while a voice plays
};

/** One modulation target of a part: a base value combined with the target's envelope, its LFO
    and its live input curves, then smoothed. */
struct PartModulator
{
    int target = 0;
    int rule = 0; // 0 factor, 1 added offset, 2 factor around the centre
    double neutral = 0.0;
    double amountA = 1.0, amountB = 1.0;
    double smoothing = 0.0;
    double staticValue = 1.0; // the flat input curves folded together
    bool envelopeOn = false;
    VozudeEnvelope envelope;
    PartLfo lfo;
    std::array<bool, 11> curveOn {};
    std::array<VozudeCurve, 11> curves; // indexed by the input they read
};

/** The modulation targets a voice reads: 0..30 per voice, 31..42 the part-wide ones. */
enum VozudeTarget : int
{
    targetPan = 0,
    targetVolume = 1,
    targetTimbreMix = 3,
    targetCutoff1 = 4,
    targetCutoff2 = 5,
    targetPluck = 15,
    targetPhaserAmount = 16,
    targetPhaserSpacing = 17,
    targetPhaserOffset = 18,
    targetHarmonizerAmount = 19,
    targetHarmonizerDecay = 20,
    targetClip = 21,
    targetPrism = 23,
    targetPitch = 24,
    targetVibrato = 25,
    targetDetune = 26,
    firstGlobalTarget = 31,
    targetStartOffset = 33,
    targetTimeScaleBefore = 34,
    targetTimeScaleAfter = 35,
    targetLevelOffset = 36,
    targetReleaseScale = 37,
    targetLfoAmount = 38,
    targetLfoSpeed = 39,
    targetLfoPhase = 40,
};

/** A modulator's LFO wave at a phase, -1..1, before its fade. */
double vozudeLfoWave (const PartLfo& lfo, std::uint32_t phase) noexcept;

constexpr int vozudeSlots = 520;

/** One of a part's two filters: a response shape placed on the octave axis by its cutoff. */
struct VozudePartFilter
{
    int shape = 0, resonanceShape = 109;
    ShapeTable response; // the flat response when the shape has none
    ShapeTable resonance;
    std::array<ShapeTable, 2> curves; // over pitch: the filter's two further curves
    bool shapeValid = false, resonanceValid = false, resonanceNone = false;
    bool on = false, flagB = false, flagC = false, flagD = false;
    double x = 0.0;                   // width setting: the shape spans 2^(1 - x) times its width
    double low = 0.0, high = 0.0, span = 0.0, doubleSpan = 0.0;
    double cutoff = 0.0;              // octaves (log2 Hz)
    double value5 = 0.0, value6 = 0.0, value9 = 0.0, tuneOctaves = 0.0, tuneRatio = 1.0, resonanceFrequency = 1024.0;
    std::int32_t value7 = 0;
};

/** A part's phaser: a periodic wave swept over the partials. */
struct VozudePartPhaser
{
    double p29Scale = 0.0, p28Value = 0.0;
    bool on = false;
    std::vector<float> wave;
    ShapeTable curve; // over pitch
    double sizeA = 1024.0, sizeB = 1024.0;
};

struct PatchPart
{
    int partIndex = 0;
    double sampleRate = 44100.0;
    int controlInterval = 88;
    int precisionFlag = 0;
    std::array<std::int32_t, vozudePartParams> params {};
    bool enabled = false;
    int mixValue = 0;
    double baseGain = 1.0, outputGain = 0.0;
    double ratioCents = 0.0; // pitch of the part against the note
    int halfHarmonicSwitch = 0;
    int harmonicLayout = 0; // below 1: partials spaced 2^(r/8) apart; else harmonics 1 + k r
    double harmonicRatio = 1.0;
    std::array<double, vozudeSlots> multipliers {}; // each slot's frequency over the fundamental
    std::array<float, vozudeSlots> timbre {};
    std::array<PartModulator, vozudeModulations> modulators; // see VozudeTarget
    std::array<float, vozudeSlots> timbreB {}; // blended with timbre A by the timbre mix
    int timbreBlendMode = 0;
    double vibratoDepth = 0.0; // cents at a vibrato target of 1
    double vibratoRate = 0.0;  // cycles per sample, one phase for all of the part's voices
    // Unison: voices per note, how they spread and what each adds.
    int unisonVoices = 1, unisonType = 0;
    double unisonLevel = 1.0, panSpread = 0.0, detuneCents = 0.0;
    bool alternateSign = false;
    std::array<double, 9> unisonSpread {};
    std::vector<float> fadeIn; // gains over a voice's first samples; empty: none
    ShapeTable filterCurve; // over pitch
    float filterCurveTop = 0.0f; // Hz: the highest frequency the filter curve passes
    std::array<VozudePartFilter, 2> filters;
    VozudePartPhaser phaser;
    std::shared_ptr<const Image> image; // may be null
    VozudeModules modules;              // no modules listed: the filters alone shape the timbre
};

/** A filter's response and cutoff from its twelve parameters and shape numbers; an unknown
    shape falls back to the flat response. `drawn` is the curve of a drawn shape (may be null). */
VozudePartFilter buildVozudeFilter (int shape, int resonanceShape, const std::array<std::int32_t, 12>& params, const VozudeCurve* drawn,
                                    const VozudeCurve* drawnResonance = nullptr);
/** The phaser of a type (head byte 1632) with parameters 28, 29 and 76; `drawn` for types 209, 210. */
VozudePartPhaser buildVozudePhaser (int type, std::int32_t p28, std::int32_t p29, std::int32_t p76, const VozudeCurve* drawn);
/** The filters' combined gain on a partial of `hz` (log2: `log2Hz`) in a note of fundamental
    `f0Hz`: each filter's shape, then its resonance; 1 when neither is on. `cutoffShift` moves each
    filter's cutoff by octaves. */
float vozudeFilterGain (const std::array<VozudePartFilter, 2>& filters, float hz, float log2Hz, double f0Hz, bool smooth,
                        const std::array<double, 2>& cutoffShift = {}) noexcept;

/** A drawn timbre along the harmonics' linear axis: slot 4 + k is harmonic k + 1, each level v
    becoming (4 v)^2. */
void vozudeTimbreTable (float out[vozudeSlots], const DrEnvelope& curve, int halfHarmonicSwitch);
/** Each slot's frequency over the fundamental for a part's ratio and layout. */
void vozudeMultiplierTable (double out[vozudeSlots], double ratio, int layout, int halfHarmonicSwitch);

/** The nine spread values of a part's unison voices (-1..1, by voice index). */
std::array<double, 9> vozudeUnisonSpread (int voices, int type);

struct Patch
{
    double sampleRate = 44100.0, tempo = 120.0;
    double phaseScale = 0.0, smoothCoef = 0.0, masterGain = 1.0;
    int controlInterval = 88, precisionFlag = 0, retriggerMode = 0, randomScope = 0, declickSamples = 0;
    bool legato = false, portamento = false, velocityToGlide = false, noteOrderDescending = false;
    double legatoRange = 2147483647.0;
    float declickStep = 0.0f;
    std::array<PatchPart, 2> parts;
    std::array<bool, 2> partPresent {};
    std::array<int, 2> activeParts {};
    int activeCount = 0;
    int voicePool = 16; // voices the notes of this patch may take
    std::vector<float> fadeCurve;
    /** What the patch holds that this engine does not play. */
    std::vector<std::string> texts;
    /** The effect rack the voices' mix passes through; empty when it has nothing to do. */
    std::shared_ptr<hlfx::RackHook> fx;
    hlfx::RackHook* fxHook = nullptr;
};

/** The rack's settings from the global block: its order and the compressor, read from the
    preset bytes with the stored overrides (null preset when there is none). */
hlfx::VozudeRackParams vozudeRackParams (const VozudeState& state, double sampleRate, double tempo, const std::vector<std::uint8_t>& compressorPreset);

/** The gain curve 3^x - 1 over 2 of a per-mille word, exactly 1 at 1000. */
double vozudeGainOf (std::int32_t perMille) noexcept;

void buildVozudePart (PatchPart& part, const VozudeStatePart& source, const VozudeState& state, int partIndex, double sampleRate,
                      int controlInterval, double tempo, int precisionFlag);
PartModulator buildVozudeModulator (const DrModulation& record, int target, std::int32_t smoothingParam, double sampleRate, int controlInterval,
                                    double tempo);
/** A modulator's LFO from its record's LFO curve and five settings. */
PartLfo buildVozudeLfo (const DrModulation& record, double freeRate, double syncRate);
/** Timbre B after its blend with timbre A (modes 1..4; others leave B as drawn). */
void vozudeBlendTimbres (const float* timbreA, float* timbreB, int mode) noexcept;
/** A pitch modulation of one unit moves the note by this many cents. */
constexpr double vozudePitchModCents = 2400.0;

/** The timbre mask from its curve (drawn over octaves), squared or, for spread harmonics,
    (4v)^2 shared out by harmonic number; entry 0 is 1. */
void vozudeMaskTable (float out[vozudeSlots], const DrEnvelope& curve, int layout, int halfHarmonicSwitch);
/** The mask, protection, clip and per-voice gain tables of a part's modules. */
void buildVozudeSpectralTables (PatchPart& part, const VozudeStatePart& source);

/** The part's module chain from its twelve stored order slots (a trailing volume stage dropped). */
void vozudeModuleOrder (VozudeModules& modules, const VozudeStatePart& source);

/** The state must be valid. The compressor preset bytes are a Zavovar state (empty for none). */
std::shared_ptr<Patch> buildVozudePatch (const VozudeState& state, double sampleRate, double tempo, const std::vector<std::uint8_t>& compressorPreset);
} // namespace kelv::vozude
