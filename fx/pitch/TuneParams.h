#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace kelv
{
struct EffectDescriptor;
}

// The 95 normalised parameters of the pitch-correction effect: what each value means and the text
// shown for it. Shared by the effect, the mixer view, the plugin-state conversion and the editor.
namespace kelv::kelvtune
{
enum ParamIndex : int
{
    keyParam = 0, scaleParam = 1, retuneParam = 2, humanizeParam = 3, formantPreserveParam = 4, formantShiftParam = 5,
    transposeParam = 6, referenceParam = 7, rangeParam = 8, lowLatencyParam = 9, midiParam = 10, mixParam = 11,
    trackingParam = 12, noteEnabledParam = 13, flexTuneParam = 25, naturalVibratoParam = 26, noteBypassParam = 27,
    ignoreVibratoParam = 39, vibratoShapeParam = 40, vibratoRateParam = 41, vibratoDepthParam = 42, onsetDelayParam = 43,
    onsetRateParam = 44, moreScalesParam = 45, learnMidiParam = 46, classicParam = 47, speedLinkParam = 48, speedParam = 49,
    toleranceCentsParam = 50, toleranceTimeParam = 51, keepVibratoParam = 52, vibratoAmountParam = 53, correctionParam = 54,
    driveStageParam = 55, driveParam = 56, wideFormantParam = 57, outputParam = 58, noteDirectionParam = 59,
    rangeLowParam = 71, rangeHighParam = 72, receiveParam = 73, groupOctavesParam = 74, keyMapParam = 75,
    referenceToneParam = 87, toneLevelParam = 88, throatLengthParam = 89, vibratoAmplitudeParam = 90,
    vibratoFormantParam = 91, vibratoVariationParam = 92, transposeInScaleParam = 93, scaleTransposeParam = 94,
    paramCount = 95
};

/** A normalised value limited to 0..1; NaN reads as 0. */
inline double unitValue (float x) noexcept { return x >= 0.0f ? (x <= 1.0f ? (double) x : 1.0) : 0.0; }

/** The effect's descriptor ("Tavlen Tune", 95 entries), the framework's record for its kind. */
const EffectDescriptor& descriptor() noexcept;
std::string formatParam (int index, float value);

int voiceRangeFromParam (float x) noexcept;
const char* voiceRangeName (int range) noexcept;
double voiceRangeLowHz (int range) noexcept;
double voiceRangeHighHz (int range) noexcept;
int scaleFromParam (float x) noexcept;
int rootFromParam (float x) noexcept;
int effectiveScale (float scale, float moreScales) noexcept;
double retuneMsFromParam (float x) noexcept;
double formantShiftFromParam (float x) noexcept;
double formantShiftSemitones (float x, bool wide) noexcept;
int transposeFromParam (float x) noexcept;
double referenceHzFromParam (float x) noexcept;
/** A 0-based channel index, -1 when note input is off. */
int midiChannelFromParam (float x) noexcept;
double naturalVibratoDbFromParam (float x) noexcept;
int vibratoShapeFromParam (float x) noexcept;
double vibratoRateFromParam (float x) noexcept;
double vibratoDepthFromParam (float x) noexcept;
double onsetMsFromParam (float x) noexcept;
double throatLengthFromParam (float x) noexcept;
float paramFromThroatLength (double percent) noexcept;
double throatFormantSemitones (double percent) noexcept;
double vibratoAmplitudeFromParam (float x) noexcept;
double vibratoAmplitudeFraction (double percent) noexcept;
int scaleStepsFromParam (float x) noexcept;
float paramFromOffset (int steps) noexcept;
double speedMsFromParam (float x) noexcept;
float paramFromSpeedMs (double ms) noexcept;
double toleranceCentsFromParam (float x) noexcept;
double toleranceMsFromParam (float x) noexcept;
double vibratoAmountFromParam (float x) noexcept;
int directionFromParam (float x) noexcept;
double toneLevelDbFromParam (float x) noexcept;
int noteFromParam (float x) noexcept;
float paramFromNote (int key) noexcept;
bool groupOctaves (const float* params) noexcept;
const char* rangePresetName (int preset) noexcept;
std::pair<std::int32_t, std::int32_t> rangePresetKeys (int preset) noexcept;
/** Samples of delay the correction needs for the range's lowest voice. */
int correctionDelay (double sampleRate, int voiceRange, bool lowLatency) noexcept;
} // namespace kelv::kelvtune
