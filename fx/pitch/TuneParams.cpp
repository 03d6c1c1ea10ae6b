#include "fx/pitch/TuneParams.h"

#include "fx/EffectDescriptors.h"
#include "fx/pitch/TuneScales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::kelvtune
{
namespace
{
const char* const noteNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

struct VoiceRange
{
    const char* name;
    double lowHz, highHz;
};
const VoiceRange voiceRanges[4] = { { "Soprano", 150.0, 1200.0 }, { "Alto / Tenor", 80.0, 1000.0 }, { "Low male", 55.0, 700.0 }, { "Instrument", 40.0, 1200.0 } };

struct RangePreset
{
    const char* name;
    std::int32_t low, high;
};
const RangePreset rangePresets[7] = { { "Bass", 36, 68 },  { "Baritone", 41, 73 }, { "Tenor", 44, 76 }, { "Alto", 49, 81 },
                                      { "Mezzo", 53, 85 }, { "Soprano", 56, 88 }, { "Generic", 0, 127 } };

int steps (float x, int n) noexcept { return (int) std::round (unitValue (x) * n); }
bool on (float x) noexcept { return x >= 0.5f; }

std::string text (const char* format, double value)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), format, value);
    return buffer;
}

std::string textInt (const char* format, int value)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), format, value);
    return buffer;
}

std::string noteWithOctave (int key) { return std::string (noteNames[key % 12]) + std::to_string (key / 12 - 1); }
} // namespace

const EffectDescriptor& descriptor() noexcept { return describeNativeEffect (EffectKind::kelvTune); }

std::string formatParam (int i, float x)
{
    const double v = x;
    const auto onOff = [x] { return std::string (on (x) ? "On" : "Off"); };
    if (i >= noteEnabledParam && i < noteEnabledParam + 12)
        return onOff();
    if (i >= noteBypassParam && i < noteBypassParam + 12)
        return onOff();
    if (i >= noteDirectionParam && i < noteDirectionParam + 12)
    {
        static const char* const directions[3] = { "Nearest", "Up", "Down" };
        return directions[directionFromParam (x)];
    }
    if (i >= keyMapParam && i < keyMapParam + 12)
    {
        char buffer[32];
        std::snprintf (buffer, sizeof (buffer), "keys %d-%d", 8 * i - 576, 8 * i - 569);
        return buffer;
    }
    switch (i)
    {
        case keyParam: return noteNames[rootFromParam (x)];
        case scaleParam: return scaleName (scaleFromParam (x));
        case retuneParam: return text ("%.0f ms", 400.0 * v * v);
        case humanizeParam:
        case mixParam:
        case trackingParam:
        case flexTuneParam:
        case correctionParam: return text ("%.0f%%", 100.0 * v);
        case formantShiftParam: return text ("%+.1f st", formantShiftFromParam (x));
        case transposeParam: return textInt ("%+d st", transposeFromParam (x));
        case referenceParam: return text ("%.1f Hz", referenceHzFromParam (x));
        case rangeParam: return voiceRangeName (voiceRangeFromParam (x));
        case midiParam:
        {
            const int n = steps (x, 128);
            return n < 1 ? std::string ("Off") : textInt ("Channel %d", n);
        }
        case naturalVibratoParam: return text ("%+.1f dB", naturalVibratoDbFromParam (x));
        case vibratoShapeParam:
        {
            static const char* const shapes[4] = { "No vibrato", "Sine", "Square", "Sawtooth" };
            return shapes[vibratoShapeFromParam (x)];
        }
        case vibratoRateParam: return text ("%.1f Hz", vibratoRateFromParam (x));
        case vibratoDepthParam: return text ("%.0f c", vibratoDepthFromParam (x));
        case onsetDelayParam:
        case onsetRateParam: return text ("%.0f ms", onsetMsFromParam (x));
        case moreScalesParam:
        {
            static const char* const more[3] = { "Off", "Whole tone", "Diminished" };
            return more[steps (x, 2)];
        }
        case speedParam:
        {
            const double ms = speedMsFromParam (x);
            return text (ms < 10.0 ? "%.1f ms" : "%.0f ms", ms);
        }
        case toleranceCentsParam: return x <= 0.0f ? std::string ("Off") : text ("%.0f c", toleranceCentsFromParam (x));
        case toleranceTimeParam: return x <= 0.0f ? std::string ("Off") : text ("%.0f ms", toleranceMsFromParam (x));
        case vibratoAmountParam: return text ("%.0f%%", 200.0 * unitValue (x));
        case driveParam: return text ("%.1f", 10.0 * v);
        case outputParam: return text ("%+.1f dB", 48.0 * v - 24.0);
        case rangeLowParam:
        case rangeHighParam: return noteWithOctave (noteFromParam (x));
        case toneLevelParam: return text ("%+.1f dB", toneLevelDbFromParam (x));
        case throatLengthParam: return text ("%.0f%%", throatLengthFromParam (x));
        case vibratoAmplitudeParam: return text ("%.1f", vibratoAmplitudeFromParam (x));
        case vibratoFormantParam:
        case vibratoVariationParam: return text ("%.0f%%", 100.0 * unitValue (x));
        case transposeInScaleParam: return on (x) ? "In scale" : "Ignoring scale";
        case scaleTransposeParam: return textInt ("%+d steps", scaleStepsFromParam (x));
        case formantPreserveParam:
        case lowLatencyParam:
        case ignoreVibratoParam:
        case learnMidiParam:
        case classicParam:
        case speedLinkParam:
        case keepVibratoParam:
        case driveStageParam:
        case wideFormantParam:
        case receiveParam:
        case groupOctavesParam:
        case referenceToneParam: return onOff();
        default: return text ("%.2f", v);
    }
}

int voiceRangeFromParam (float x) noexcept { return steps (x, 3); }
const char* voiceRangeName (int r) noexcept { return voiceRanges[std::clamp (r, 0, 3)].name; }
double voiceRangeLowHz (int r) noexcept { return voiceRanges[std::clamp (r, 0, 3)].lowHz; }
double voiceRangeHighHz (int r) noexcept { return voiceRanges[std::clamp (r, 0, 3)].highHz; }
int scaleFromParam (float x) noexcept { return steps (x, 13); }
int rootFromParam (float x) noexcept { return steps (x, 11); }

int effectiveScale (float scale, float moreScales) noexcept
{
    const int m = steps (moreScales, 2);
    return m == 1 ? 14 : m == 2 ? 15 : scaleFromParam (scale);
}

double retuneMsFromParam (float x) noexcept { return 400.0 * (double) x * (double) x; }
double formantShiftFromParam (float x) noexcept { return (unitValue (x) - 0.5) * 14.0; }
double formantShiftSemitones (float x, bool wide) noexcept { return (unitValue (x) - 0.5) * (wide ? 24.0 : 14.0); }
int transposeFromParam (float x) noexcept { return steps (x, 24) - 12; }
double referenceHzFromParam (float x) noexcept { return 430.0 + 20.0 * unitValue (x); }

int midiChannelFromParam (float x) noexcept
{
    const int n = steps (x, 128);
    return n <= 0 ? -1 : n - 1;
}

double naturalVibratoDbFromParam (float x) noexcept { return (unitValue (x) - 0.5) * 24.0; }
int vibratoShapeFromParam (float x) noexcept { return steps (x, 3); }
double vibratoRateFromParam (float x) noexcept { return 0.1 + 9.9 * unitValue (x); }
double vibratoDepthFromParam (float x) noexcept { return 100.0 * unitValue (x); }
double onsetMsFromParam (float x) noexcept { return 1500.0 * unitValue (x); }

double throatLengthFromParam (float x) noexcept
{
    const double c = unitValue (x);
    return c < 0.5 ? 50.0 * std::exp2 (2.0 * c) : 100.0 * std::pow (1.8, 2.0 * c - 1.0);
}

float paramFromThroatLength (double percent) noexcept
{
    const double p = std::clamp (percent, 50.0, 180.0);
    return (float) (p < 100.0 ? std::log2 (p / 50.0) / 2.0 : 0.5 + std::log (p / 100.0) * 0.5 / std::log (1.8));
}

double throatFormantSemitones (double percent) noexcept
{
    const double p = std::clamp (percent, 50.0, 180.0);
    return -12.0 * std::log2 (p / 100.0) * (p < 100.0 ? 1.08 : 0.93);
}

double vibratoAmplitudeFromParam (float x) noexcept { return 30.0 * unitValue (x); }
double vibratoAmplitudeFraction (double percent) noexcept { return percent < 0.0 ? 0.0 : std::min (percent, 30.0) / 100.0; }
int scaleStepsFromParam (float x) noexcept { return steps (x, 14) - 7; }
float paramFromOffset (int n) noexcept { return (float) (std::clamp (n, -7, 7) + 7) / 14.0f; }

double speedMsFromParam (float x) noexcept
{
    const double c = unitValue (x);
    if (c <= 0.5)
        return 0.1 + 99.8 * c;
    if (c <= 2.0 / 3.0)
        return 50.0 + (c - 0.5) * 70.0 / (1.0 / 6.0);
    return 120.0 + (c - 2.0 / 3.0) * 680.0 / (1.0 / 3.0);
}

float paramFromSpeedMs (double ms) noexcept
{
    const double m = std::clamp (ms, 0.1, 800.0);
    if (m <= 50.0)
        return (float) ((m - 0.1) * 0.5 / 49.9);
    if (m <= 120.0)
        return (float) (0.5 + (m - 50.0) * (1.0 / 6.0) / 70.0);
    return (float) (2.0 / 3.0 + (m - 120.0) / 680.0 / 3.0);
}

double toleranceCentsFromParam (float x) noexcept { return 40.0 * unitValue (x); }
double toleranceMsFromParam (float x) noexcept { return 300.0 * unitValue (x); }
double vibratoAmountFromParam (float x) noexcept { return 2.0 * unitValue (x); }
int directionFromParam (float x) noexcept { return steps (x, 2); }
double toneLevelDbFromParam (float x) noexcept { return 36.0 * unitValue (x) - 18.0; }
int noteFromParam (float x) noexcept { return steps (x, 127); }
float paramFromNote (int key) noexcept { return (float) std::clamp (key, 0, 127) / 127.0f; }
bool groupOctaves (const float* params) noexcept { return params[groupOctavesParam] >= 0.5f; }
const char* rangePresetName (int preset) noexcept { return rangePresets[std::clamp (preset, 0, 6)].name; }

std::pair<std::int32_t, std::int32_t> rangePresetKeys (int preset) noexcept
{
    const auto& p = rangePresets[std::clamp (preset, 0, 6)];
    return { p.low, p.high };
}

int correctionDelay (double sampleRate, int voiceRange, bool lowLatency) noexcept
{
    return (int) std::ceil (sampleRate / voiceRangeLowHz (voiceRange) * (lowLatency ? 0.5 : 2.0)) + 4;
}
} // namespace kelv::kelvtune
