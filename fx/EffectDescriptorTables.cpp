// Parameter lists of the built-in effect kinds: index order, display names and defaults.
// The order and the defaults are part of the project file format: lists only grow at their end.
// Rows repeated for numbered or named units are written once under a group row.

#include "fx/EffectDescriptorTables.h"

#include <array>

namespace kelv::descriptortables
{
namespace
{
const char* const noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
const char* const xyzAxes[] = { "X", "Y", "Z" };

const TableRow params1[] = { // compressor
    { "Threshold", 0.7f },
    { "Ratio", 0.15789473f },
    { "Attack", 0.67f },
    { "Release", 0.54f },
    { "Makeup", 0.0f },
    { "Auto gain", 0.0f },
    { "Mix", 1.0f },
    { "Trim", 0.5f },
    { "Voicing", 0.0f },
    { "Release mode", 0.0f },
    { "Release curve", 0.0f },
    { "Character", 0.0f },
    { "Limiter", 0.0f },
    { "Ranges", 0.0f },
    { "RC ratio", 0.625f },
    { "RC gain", 0.5f },
    { "RC attack", 0.5f },
    { "RC release", 0.5f },
    { "Vintage curve", 1.0f },
};
const TableRow params2[] = { // delay
    { "Time", 0.3f },
    { "Feedback", 0.42f },
    { "Mix", 0.3f },
    { "Ping-pong", 0.0f },
    { "Damping", 0.3f },
};
const TableRow params3[] = { // reverb
    { "Room", 0.6f },
    { "Damping", 0.5f },
    { "Width", 1.0f },
    { "Mix", 0.25f },
    { "Dry", 1.0f },
    { "Low cut", 0.0f },
    { "High cut", 1.0f },
    { "Predelay", 0.0f },
};
const TableRow params5[] = { // limiter
    { "Ceiling", 0.975f },
    { "Gain", 0.0f },
    { "Release", 0.5f },
};
const TableRow params6[] = { // filter
    { "Type", 0.0f },
    { "Cutoff", 0.75f },
    { "Reso.", 0.2f },
    { "Mix", 1.0f },
};
const TableRow params7[] = { // distortion
    { "Drive", 0.4f },
    { "Tone", 0.7f },
    { "Mix", 1.0f },
    { "Output", 0.5f },
};
const TableRow params8[] = { // chorus
    { "Rate", 0.45f },
    { "Depth", 0.4f },
    { "Mix", 0.5f },
    { "Feedback", 0.0f },
};
const float peqTypeDefaults[] = { 0.2857143f, 0.14285715f, 0.14285715f, 0.14285715f, 0.14285715f, 0.14285715f, 0.42857143f };
const float peqFreqDefaults[] = { 0.20068666f, 0.33333334f, 0.46598f, 0.5927171f, 0.72536373f, 0.8257071f, 0.9260504f };
const TableRow params9[] = { // peq
    forEachNumber (1, 7, 4),
    varying ("B# type", peqTypeDefaults),
    varying ("B# freq.", peqFreqDefaults),
    { "B# gain", 0.5f },
    { "B# Q", 0.4434054f },
    { "Output", 0.5f },
    forEachNumber (1, 7, 1),
    { "B# slope", 0.0f },
};
const TableRow params10[] = { // utility
    { "Gain", 0.5f },
    { "Balance", 0.5f },
    { "L -> L", 0.75f },
    { "R -> L", 0.5f },
    { "L -> R", 0.5f },
    { "R -> R", 0.75f },
};
// Volume gate: 32 steps, on where bit 4 of the step index is clear.
constexpr auto volumeGateStepDefaults = []
{
    std::array<float, 32> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (i & 4) == 0 ? 1.0f : 0.0f;
    return values;
}();
const TableRow params11[] = { // volumeGate
    forEachNumber (1, 32, 1),
    varying ("Step #", volumeGateStepDefaults.data()),
    { "Mix", 1.0f },
    { "Attack", 0.1765f },
    { "Release", 0.5f },
};
const TableRow params12[] = { // peakController
    { "Base", 0.0f },
    { "Amount", 0.8496f },
    { "Tension", 0.5f },
    { "Decay", 0.4959f },
    { "LFO base", 0.0f },
    { "LFO amount", 0.5f },
    { "LFO tension", 0.5f },
    { "LFO speed", 0.50125504f },
    { "LFO shape", 0.0f },
    { "LFO phase", 0.0f },
    { "Mute", 0.0f },
    { "Ramp", 0.0f },
};
const TableRow params13[] = { // pitchShift
    { "Semitones", 0.5f },
    { "Cents", 0.5f },
    { "Mix", 1.0f },
    { "Window", 0.4f },
};
const TableRow params14[] = { // freqShift
    { "Shift", 0.5f },
    { "Mix", 1.0f },
    { "Stereo", 0.0f },
};
const TableRow params16[] = { // lofi
    { "Rate", 0.0f },
    { "Bits", 0.0f },
    { "Mix", 1.0f },
};
const TableRow params17[] = { // mulvex
    { "Type", 0.0f },
    { "Bypass", 0.0f },
    { "Wet", 1.0f },
    { "X", 0.5f },
    { "Y", 0.5f },
    { "Mod rate", 0.5f },
    { "Tempo red.", 0.0f },
    { "Mod X", 0.5f },
    { "Mod Y", 0.5f },
    { "LFO shape", 0.0f },
    { "Input", 1.0f },
    { "Output", 0.5f },
};
const TableRow params18[] = { // crossover
    { "High-pass", 0.0f },
    { "HP cutoff", 0.3f },
    { "HP slope", 0.42857143f },
    { "Low-pass", 0.0f },
    { "LP cutoff", 0.7f },
    { "LP slope", 0.42857143f },
};
const TableRow params19[] = { // rhythmGain: 12 points of position, level and tension
    { "Period", 0.015625f },
    { "Points", 0.0f },
    forEachNumber (1, 12, 3),
    { "P# pos", 1.0f },
    { "P# level", 1.0f },
    { "P# tension", 0.5f },
    { "Control only", 0.0f },
};
const TableRow params20[] = { // autoPan
    { "Period", 0.015625f },
    { "Depth", 0.75f },
    { "Phase", 0.0f },
    { "Pan", 0.5f },
    { "Control only", 0.0f },
    { "DR pan law", 0.0f },
    { "Tension", 0.5f },
    { "Source", 0.0f },
    { "Rate", 0.46598f },
    { "Direction", 0.0f },
    { "Smoothing", 1.0f },
    { "Steps", 0.16666667f },
    { "Step note", 0.4f },
    { "Input", 0.5f },
    { "Output", 0.5f },
    { "Analog", 0.0f },
    { "Voicing", 0.0f },
    { "Rhythm rate", 0.4659f },
    { "Sync", 0.0f },
    { "Beats", 0.4f },
    { "Width", 0.85714287f },
    { "Offset", 0.5f },
    { "Rhythm smoothing", 1.0f },
    { "Pattern", 0.0f },
    { "Amount", 1.0f },
    { "Start phase", 0.0f },
    { "Rhythm analog", 0.5f },
    { "Rhythm output", 0.5f },
    { "Rate mod", 0.5f },
    { "Offset mod", 0.5f },
    { "Width mod", 0.5f },
    { "Env threshold", 0.6666667f },
    { "Env range", 0.25641027f },
    { "Feel", 0.5f },
    { "Groove", 0.5f },
    { "Beyond speakers", 1.0f },
    { "Trigger", 0.0f },
    { "Trig threshold", 0.6666667f },
    { "Divider", 0.0f },
    { "Trig filter", 0.0f },
    { "Trig freq", 0.5f },
    { "Manual trigger", 0.0f },
    { "Random steps", 0.0f },
};
const TableRow params21[] = { // vocoder
    { "Bands", 0.4f },
    { "Order", 0.5f },
    { "Listen", 1.0f },
    { "Swap L/R", 0.0f },
    { "Min freq.", 0.0f },
    { "Max freq.", 1.0f },
    { "Scale", 0.5f },
    { "Invert", 0.0f },
    { "Formant", 0.5f },
    { "Width", 0.23076923f },
    { "Attack", 0.01010101f },
    { "Release", 0.09090909f },
    { "Hold", 0.0f },
    { "Modulator", 0.0f },
    { "Carrier", 0.0f },
    { "Wet", 0.8f },
    { "Side inputs", 0.0f },
};
const TableRow params22[] = { // pitchCorrect
    { "Speed", 1.0f },
    { "Fine", 0.5f },
    { "Bypass all", 0.0f },
    { "A freq.", 0.5f },
    { "Range", 0.4f },
    forEachLabel (noteNames, 12, 1),
    { "#", 1.0f },
    forEachLabel (noteNames, 12, 1),
    { "# off", 0.0f },
    { "Formant", 0.0f },
    { "Gender", 0.5f },
    { "Pitch ref.", 0.0f },
    { "Stereo", 1.0f },
    { "Harmonize", 0.0f },
    { "MIDI", 0.0f },
    { "Octaves", 0.0f },
    { "Mix", 0.0f },
    { "Vel", 0.0f },
    forEachNumber (1, 4, 1),
    { "Voice # pan", 0.5f },
};
const TableRow params23[] = { // squeeze
    { "Volume", 0.79375f },
    { "Mix", 0.5f },
    { "Steps", 3.0517578e-05f },
    { "Filter", 0.0f },
    { "Filter type", 0.0f },
    { "Resonance", 0.5f },
    { "Cutoff", 0.5f },
    { "Filter post", 0.0f },
    { "Relation", 0.0f },
    { "Impact", 0.0f },
    { "Preserve", 0.17006803f },
    { "Amount", 0.0f },
};
const TableRow params24[] = { // rozevorEveraz
    { "Min freq.", 0.4375f },
    { "Max freq.", 0.7758789f },
    { "Feedback", 0.5f },
    { "Manual", 0.0f },
    { "Manual freq.", 0.0f },
    { "HQ", 0.0f },
    { "LFO speed", 0.0f },
    { "Tempo sync", 0.0f },
    { "Sine", 0.0f },
    { "Tension", 0.0f },
    { "Start phase", 0.0f },
    { "L/R phase", 0.0f },
    { "Delay", 0.0f },
    { "Keep pitch", 0.0f },
    { "Delay mix", 0.0f },
    { "Delay stereo", 0.5f },
    { "Delay time", 0.0f },
    { "Delay sync", 0.0f },
    { "Delay fdbk", 0.0f },
    { "Delay LP", 0.0f },
    { "Delay HP", 0.0f },
    { "Mix", 0.5f },
    { "Noise", 0.0f },
    { "Mono input", 0.0f },
    { "Gate", 0.0f },
    { "Colour gain", 0.0f },
    { "Colour freq.", 0.0f },
    { "Input HP", 0.0f },
    { "Fdbk HP", 0.0f },
    { "Rate 1", 0.0f },
    { "Rate 2", 1.0f },
    { "Depth scale", 1.0f },
    { "Pull-down", 0.0f },
    { "Engine V2", 1.0f },
    { "Drive", 0.0f },
    { "Invert fdbk", 0.0f },
};
const TableRow params27[] = { // rurodiLimiter
    { "Gain", 0.5f },
    { "Saturation", 1.0f },
    { "Ceiling", 0.5f },
    { "Attack", 0.1115f },
    { "Attack curve", 0.2857143f },
    { "Release", 0.5f },
    { "Release curve", 0.2857143f },
    { "Sustain", 0.2882f },
    { "Comp. threshold", 1.0f },
    { "Ratio", 0.5f },
    { "Knee", 0.5f },
    { "Comp. attack", 0.0f },
    { "Comp. release", 0.6666f },
    { "Comp. curve", 0.0f },
    { "RMS window", 0.065f },
    { "Gate gain", 1.0f },
    { "Gate threshold", 0.1f },
    { "Gate release", 0.4187f },
    { "Exact ceiling", 0.0f },
};
const TableRow params28[] = { // rurodiCompressor
    { "Threshold", 1.0f },
    { "Ratio", 0.02027027f },
    { "Gain", 0.5f },
    { "Attack", 0.0375f },
    { "Release", 0.04976244f },
    { "Type", 0.0f },
    { "Look-ahead", 1.0f },
};
const TableRow params29[] = { // rurodiWaveShaper
    { "Pre amp", 0.5f },
    { "Mix", 1.0f },
    { "Post gain", 1.0f },
    { "Oversampling", 0.0f },
    { "HQ", 0.0f },
    { "Smooth", 0.0f },
    { "Center", 0.0f },
    { "Unipolar", 0.0f },
};
const TableRow params30[] = { // rurodiSoftClipper
    { "Threshold", 0.78571427f },
    { "Post", 0.8f },
};
const TableRow params31[] = { // revora2
    { "Low cut", 0.018785642f },
    { "High cut", 0.16203703f },
    { "Predelay", 0.0f },
    { "Room size", 0.4949495f },
    { "Diffusion", 1.0f },
    { "Decay", 0.07035176f },
    { "High damping", 0.16203703f },
    { "Bass mult.", 0.2857143f },
    { "Crossover", 0.24050634f },
    { "Stereo sep.", 0.5f },
    { "Dry", 0.8f },
    { "Early ref.", 0.4f },
    { "Wet", 0.4f },
    { "Mod speed", 0.33398438f },
    { "Mod depth", 0.0f },
    { "Tempo predelay", 0.0f },
    { "Mid/side input", 0.0f },
};
const TableRow params32[] = { // revora1
    { "Low cut", 0.019073486f },
    { "High cut", 0.16479492f },
    { "Predelay", 0.0f },
    { "Room size", 0.39672852f },
    { "Diffusion", 1.0f },
    { "Color", 0.5f },
    { "Decay", 0.07171631f },
    { "High damping", 0.16479492f },
    { "Dry", 1.0f },
    { "Wet", 0.20019531f },
};
const TableRow params33[] = { // rurodiDelay2
    { "Input pan", 0.5f },
    { "Input volume", 0.8f },
    { "Dry", 0.8f },
    { "Feedback", 0.503937f },
    { "Time", 0.18644068f },
    { "Stereo offset", 0.5f },
    { "Mode", 0.0f },
    { "Cutoff", 1.0f },
};
const TableRow params34[] = { // rurodiDelay3
    { "Send", 1.0f },
    { "Delay type", 0.33333334f },
    { "Tempo sync", 1.0f },
    { "Keep pitch", 0.0f },
    { "Time", 0.24902217f },
    { "Time R / pan", 0.5f },
    { "Time smoothing", 0.5f },
    { "Stereo spread", 1.0f },
    { "Mod rate", 0.5f },
    { "Mod amount", 0.0f },
    { "Cutoff mod", 0.0f },
    { "Diffusion", 0.0f },
    { "Diffusion spread", 0.0f },
    { "Saturation type", 1.0f },
    { "Feedback", 0.5f },
    { "Filter mode", 0.0f },
    { "Cutoff", 1.0f },
    { "Resonance", 0.0f },
    { "Distortion", 0.0f },
    { "Hardness", 0.0f },
    { "Symmetry", 0.0f },
    { "Rate reduce", 1.0f },
    { "Bit reduce", 1.0f },
    { "Wet", 1.0f },
    { "Colour", 0.5f },
    { "Dry", 1.0f },
};
const TableRow params35[] = { // stereoShaper
    { "R > L", 0.5f },
    { "Left", 0.75f },
    { "Right", 0.75f },
    { "L > R", 0.5f },
    { "Delay", 0.5f },
    { "Phase", 0.5f },
    { "Effects post", 0.0f },
    { "Difference", 0.0f },
};
const TableRow params36[] = { // stereoEnhancer
    { "Pan", 0.5f },
    { "Volume", 0.8f },
    { "Separation", 0.5f },
    { "Phase offset", 0.5f },
    { "Effects post", 1.0f },
    { "Invert", 0.0f },
};
const TableRow params37[] = { // transientProcessor
    { "Attack", 0.5f },
    { "Drive", 0.0f },
    { "Release", 0.5f },
    { "Gain", 0.5f },
    { "Attack shape", 0.5f },
    { "Release shape", 0.5f },
    { "Split freq.", 0.5f },
    { "Split balance", 0.5f },
    { "On", 1.0f },
};
const TableRow params38[] = { // spreader
    { "Width", 0.5f },
    { "Separation", 0.5f },
    { "Low bypass", 0.01f },
    { "Mono bass", 0.0f },
    { "Enable", 1.0f },
};
const TableRow params39[] = { // rurodiChorus
    { "Delay", 0.5f },
    { "Depth", 0.45f },
    { "Stereo", 0.3330078f },
    { "LFO 1 freq", 0.3f },
    { "LFO 2 freq", 0.5f },
    { "LFO 3 freq", 0.7f },
    { "LFO 1 wave", 0.022460938f },
    { "LFO 2 wave", 0.0f },
    { "LFO 3 wave", 0.0f },
    { "Cross type", 0.0f },
    { "Cross cutoff", 0.5f },
    { "Wet only", 0.0f },
};
const TableRow params40[] = { // vorixChorus
    { "Delay", 0.4f },
    { "Feedback", 0.5f },
    { "Mod rate", 0.4f },
    { "Mod amount", 0.4f },
    { "Movement", 0.3f },
    { "Movement speed", 0.3f },
    { "DuvoredIzor mode", 0.0f },
    { "Low pass", 1.0f },
    { "High pass", 0.0f },
    { "Dry/wet", 0.5f },
    { "LFO phase difference", 0.1f },
};
const TableRow params41[] = { // vintageChorus
    { "Mode", 0.0f },
    { "Link Chorus 1&2", 0.0f },
    { "LFO speed", 0.19999674f },
    { "LFO wave", 0.0f },
    { "LFO L/R phase", 0.5f },
    { "Delay time 1", 0.01f },
    { "Delay time 2", 0.5f },
    { "Wet/dry mix", 0.5f },
    { "Mono input", 0.0f },
    { "Wet polarity", 0.0f },
    { "Feedback", 0.0f },
    { "Wet HP freq", 0.5f },
    { "Gain", 0.0f },
    { "Hiss", 0.5f },
    { "Noise gate", 0.0f },
    { "LFO sync", 0.0f },
    { "LFO start phase", 0.0f },
};
const TableRow params42[] = { // rurodiPanzira
    { "Pan", 0.5f },
    { "Volume", 0.8f },
    { "LFO shape", 0.0f },
    { "LFO target", 0.0f },
    { "LFO amount", 0.5f },
    { "LFO speed", 0.5f },
};
const TableRow params43[] = { // rurodiBalance
    { "Balance", 0.5f },
    { "Volume", 0.8f },
};
const TableRow params44[] = { // rurodiZorodUzuzozude
    { "Pre band", 0.0f },
    { "Color", 0.5f },
    { "Pre amp", 0.0f },
    { "x100", 0.0f },
    { "Post filter", 0.0f },
    { "Post gain", 1.0f },
};
const TableRow params45[] = { // gozoBeat
    { "Time slot", 0.0f },
    { "Volume slot", 0.0f },
    { "Time mix", 1.0f },
    { "Volume mix", 1.0f },
    { "Attack", 0.1765f },
    { "Release", 0.5f },
    { "Tension", 0.5f },
    { "Hold", 0.0f },
};
const TableRow params46[] = { // rurodiDelayBank
    { "Dry", 1.0f },
    { "Output", 1.0f },
    { "Input", 1.0f },
    { "Feedback", 1.0f },
};
const TableRow params47[] = { // rurodiMultiband
    { "Output gain", 0.5f },
    { "Limiter", 0.0f },
    { "Linear phase", 0.0f },
    { "High mode", 0.0f },
    { "High crossover", 0.8498498f },
    { "High gain", 0.33332825f },
    { "High threshold", 0.69999695f },
    { "High ratio", 0.5f },
    { "High attack", 0.0990991f },
    { "High release", 0.09090909f },
    { "High knee", 0.80000305f },
    { "Mid mode", 0.0f },
    { "Mid upper crossover", 0.8498498f },
    { "Mid lower crossover", 0.3243243f },
    { "Mid gain", 0.33332825f },
    { "Mid threshold", 0.7457733f },
    { "Mid ratio", 0.5f },
    { "Mid attack", 0.0990991f },
    { "Mid release", 0.09090909f },
    { "Mid knee", 0.80000305f },
    { "Low mode", 0.0f },
    { "Low crossover", 0.3243243f },
    { "Low gain", 0.33332825f },
    { "Low threshold", 0.69999695f },
    { "Low ratio", 0.5f },
    { "Low attack", 0.0990991f },
    { "Low release", 0.09090909f },
    { "Low knee", 0.80000305f },
};
const TableRow params48[] = { // rurodiRapidDist
    { "Pre amp", 0.5f },
    { "Threshold", 1.0f },
    { "Type", 0.0f },
    { "Mix", 1.0f },
    { "Post gain", 1.0f },
};
const TableRow params49[] = { // rurodiZangor
    { "Order", 0.375f },
    { "Depth", 0.5f },
    { "Speed", 0.75f },
    { "Delay", 0.0625f },
    { "Spread", 1.0f },
    { "Cross", 0.375f },
    { "Dry", 0.875f },
    { "Wet", 0.875f },
};
const TableRow params50[] = { // rurodiFlanger
    { "Delay", 0.0f },
    { "Depth", 0.4f },
    { "Rate", 0.4f },
    { "Phase", 0.32777777f },
    { "Damp", 0.0f },
    { "Shape", 0.0f },
    { "Feed", 0.23f },
    { "Invert feed", 0.0f },
    { "Invert wet", 1.0f },
    { "Dry", 0.7f },
    { "Wet", 0.6f },
    { "Cross", 0.5f },
};
const TableRow params51[] = { // diraRizi
    { "Input wet gain", 0.6409524f },
    { "Input high cut", 0.6488477f },
    { "Input low cut", 0.0f },
    { "Reverb", 1.0f },
    { "Decay", 0.65088606f },
    { "Pre-delay", 0.0002f },
    { "Pre-delay (sync)", 0.24902217f },
    { "Brightness", 0.85f },
    { "Character", 0.5f },
    { "Size", 0.1919192f },
    { "Mod frequency", 0.1f },
    { "Mod amount", 0.1f },
    { "Diffusion", 1.0f },
    { "Freeze mode", 0.0f },
    { "High quality", 1.0f },
    { "Feedback", 1.0f },
    { "Feedback pitch", 0.5f },
    { "Feedback delay", 0.19839679f },
    { "Feedback delay (sync)", 0.24902217f },
    { "Feedback gain", 0.7f },
    { "Feedback high cut", 0.34116465f },
    { "Feedback low cut", 0.0f },
    { "Feedback reverb mix", 1.0f },
    { "Envelope scale", 0.5f },
    { "Envelope threshold", 0.33333334f },
    { "Envelope attack", 0.0f },
    { "Envelope decay", 0.36842105f },
    { "Envelope offset", 0.5f },
    { "Envelope mode", 0.5f },
    { "Envelope sidechain", 0.0f },
    { "Envelope low cut", 0.1419192f },
    { "Envelope smoothing", 0.0f },
    { "Dry level", 0.6409524f },
    { "Wet level", 0.6409524f },
    { "Peak frequency", 0.77168673f },
    { "Peak gain", 0.5f },
    { "Peak Q", 0.36864322f },
    { "Stereo width", 0.625f },
    { "Limiter", 1.0f },
    { "Pitch type", 0.0f },
    { "Feed-forward unpitched", 0.0f },
    { "Feed-forward pitch 1", 0.5f },
    { "Feed-forward pitch 2", 0.9166667f },
    { "Feed-forward amount 1", 0.0f },
    { "Feed-forward amount 2", 0.02f },
    { "Feed-forward delay 1", 0.19839679f },
    { "Feed-forward delay 1 (sync)", 0.24902217f },
    { "Feed-forward delay 2", 1.0f },
    { "Feed-forward delay 2 (sync)", 0.24902217f },
    { "Pre-delay sync", 0.0f },
    { "Feedback delay sync", 0.0f },
    { "Feed-forward delay 1 sync", 0.0f },
    { "Feed-forward delay 2 sync", 0.0f },
    { "Space engine", 0.0f },
    { "Space style", 0.0f },
    { "Space", 0.5f },
    { "Decay rate", 0.5f },
    { "Distance", 0.5f },
    { "Space brightness", 0.5f },
    { "Space character", 0.3f },
    { "Thickness", 0.5f },
    { "Space width", 0.7f },
    { "Space pre-delay", 0.0f },
    { "Space mix", 0.3f },
    { "Low decay", 0.5f },
    { "Low decay freq.", 0.5f },
    { "High decay", 0.5f },
    { "High decay freq.", 0.5637f },
};
const TableRow params52[] = { // convolver
    { "Dry", 1.0f },
    { "Wet", 1.0f },
    { "Input separation", 0.5f },
    { "Wet separation", 0.5f },
};
const TableRow params53[] = { // rozo
    { "Band shift", 0.5f },
    { "Band mix", 1.0f },
    { "Morph", 0.0f },
    { "Smoothness", 0.16601562f },
    { "Volume", 0.5f },
    { "Bandwidth", 0.16666667f },
    { "Oversample", 0.0f },
    { "Add mode", 0.0f },
    { "Send only", 0.0f },
};
const TableRow params54[] = { // drPitchShifter
    { "Pitch", 0.5f },
    { "Formant", 0.5f },
    { "Channel", 0.0f },
    { "Mix", 1.0f },
    { "Duration", 0.5f },
    { "Density", 0.25f },
    { "Jitter", 0.0f },
    { "Random", 0.0f },
    { "Delay", 1.0f },
    { "Feedback", 0.0f },
    { "Delay mode", 0.0f },
    { "Formant correction", 1.0f },
    { "Pitch mode", 0.0f },
    { "Granular", 0.0f },
    { "Accurate detector", 0.0f },
    { "Tempo sync", 0.0f },
};
const TableRow params55[] = { // frequencySplitter
    { "Low/mid freq.", 0.30212402f },
    { "Mid/high freq.", 0.7334137f },
    { "Low/mid slope", 0.42857143f },
    { "Mid/high slope", 0.42857143f },
    { "FFT mode", 0.0f },
    { "3 bands", 1.0f },
    { "FFT quality", 0.4f },
    { "FFT fade", 0.6991577f },
    { "Low send", 0.5f },
    { "Mid send", 0.5f },
    { "High send", 0.5f },
    { "Low level", 0.5f },
    { "Mid level", 0.5f },
    { "High level", 0.5f },
    { "Low send mute", 0.0f },
    { "Mid send mute", 0.0f },
    { "High send mute", 0.0f },
    { "Low mute", 0.0f },
    { "Mid mute", 0.0f },
    { "High mute", 0.0f },
    { "Low send solo", 0.0f },
    { "Mid send solo", 0.0f },
    { "High send solo", 0.0f },
    { "Low solo", 0.0f },
    { "Mid solo", 0.0f },
    { "High solo", 0.0f },
    { "Out: low", 0.0f },
    { "Out: mid", 0.0f },
    { "Out: high", 0.0f },
};
const TableRow params56[] = { // rurodiFastLP
    { "Cutoff", 1.0f },
    { "Resonance", 0.0f },
};
const TableRow params57[] = { // rurodiFreeFilter
    { "Type", 0.0f },
    { "Frequency", 0.5f },
    { "Q", 0.16503906f },
    { "Gain", 0.66015625f },
    { "Center", 0.0f },
};
const TableRow params58[] = { // rurodiFilter
    { "Cutoff", 1.0f },
    { "Resonance", 0.20019531f },
    { "Low pass", 1.0f },
    { "Band pass", 0.0f },
    { "High pass", 0.5f },
    { "x2", 0.0f },
    { "Center", 0.0f },
};
const TableRow params59[] = { // zarcore
    { "Input level", 0.5f },
    { "Output level", 0.5f },
    { "EQ on", 0.0f },
    forEachNumber (1, 8, 1),
    { "EQ band #", 0.5f },
    { "Cabinet", 0.0f },
    { "(unused 12)", 0.5f },
    forEachNumber (1, 5, 5),
    { "Box # knob 1", 0.5f },
    { "Box # knob 2", 0.5f },
    { "Box # knob 3", 0.5f },
    { "Box # knob 4", 0.5f },
    { "Box # knob 5", 0.5f },
    { "(unused 38)", 0.5f },
    forEachNumber (1, 5, 1),
    { "Box # on", 1.0f },
    { "(unused 44)", 0.5f },
    forEachNumber (1, 5, 1),
    { "Box # pedal", 0.0f },
};
const TableRow params60[] = { // roderizizo
    forEachNumber (1, 4, 3),
    { "M# In", 0.5f },
    { "M# Mix", 1.0f },
    { "M# Out", 0.5f },
    { "Clipper", 1.0f },
};
const TableRow params61[] = { // multibandDelay
    { "Delay scale", 0.5f },
    { "Delay x0.1", 0.0f },
    { "Feedback", 0.0f },
    { "Smoothing", 0.25f },
    { "Filter mode", 0.0f },
    { "Keep pitch", 0.0f },
    { "Morph", 0.0f },
    { "Mix", 1.0f },
    { "Harmonic scale", 0.0f },
    { "Weighting", 0.0f },
    { "High pass", 0.0f },
    { "Saturation", 0.0f },
};
const TableRow params62[] = { // vizoFildor
    { "Master level", 0.8f },
    { "Master LFO", 1.0f },
    { "Follower level", 0.8f },
    { "Follower attack", 0.25f },
    { "Follower release", 0.5f },
    { "Pattern", 0.0f },
    { "Mod X", 0.5f },
    { "Mod Y", 0.5f },
    forEachNumber (1, 8, 5),
    { "Unit # cutoff", 0.5f },
    { "Unit # resonance", 0.5f },
    { "Unit # envelope amount", 0.5f },
    { "Unit # pan", 0.5f },
    { "Unit # volume", 0.8f },
};
const TableRow params63[] = { // tonovo
    { "Slave to host playback", 0.0f },
};
const TableRow params64[] = { // zizidar
    { "Slave to host playback", 0.0f },
};
const float facetEqFreqDefaults[] = { 0.20101973f, 0.3103663f, 0.42481154f, 0.5306395f, 0.6258313f, 0.7316593f, 0.83491194f, 0.9134255f };
const TableRow params65[] = { // facetEq
    forEachNumber (1, 8, 5),
    { "# Shape", 0.0f },
    varying ("# Freq", facetEqFreqDefaults),
    { "# Gain", 0.5f },
    { "# Q", 0.5f },
    { "# Slope", 0.125f },
    { "Output", 0.5f },
    { "Gain Scale", 0.5f },
    forEachNumber (1, 8, 1),
    { "# Range", 0.5f },
    forEachNumber (1, 8, 1),
    { "# Threshold", 0.75f },
    { "Attack", 0.5f },
    { "Release", 0.5f },
    { "Phase", 0.0f },
    { "Solo", 0.0f },
    { "Detector", 0.0f },
    { "Analyzer", 1.0f },
    forEachNumber (1, 8, 1),
    { "# Bypass", 0.0f },
    forEachNumber (1, 8, 1),
    { "# Placement", 0.0f },
    { "Auto Gain", 0.0f },
    { "Invert", 0.0f },
    { "Pan", 0.5f },
    { "Pan Mode", 0.0f },
    { "Analyzer Range", 0.5f },
    { "Analyzer Speed", 0.5f },
    { "Analyzer Tilt", 0.75f },
    { "Display Range", 0.6666667f },
    { "Character", 0.0f },
    { "Resolution", 0.25f },
    forEachNumber (1, 8, 1),
    { "# Spectral", 0.0f },
    forEachNumber (1, 8, 1),
    { "# Density", 0.5f },
    forEachNumber (1, 8, 1),
    { "# Spectral Tilt", 0.0f },
    { "Listen", 0.0f },
    { "Target Level", 1.0f },
};
const TableRow params66[] = { // apexLimiter
    { "Gain", 0.0f },
    { "Ceiling", 0.99666667f },
    { "Lookahead", 0.2f },
    { "Release", 0.72536373f },
    { "Style", 0.0f },
    { "True Peak", 1.0f },
    { "Link", 1.0f },
    { "Attack", 0.0f },
    { "Link release", 0.0f },
    { "Dither", 0.0f },
    { "Noise shaping", 0.6666667f },
    { "Unity gain", 0.0f },
    { "Audition", 0.0f },
    { "DC filter", 0.0f },
    { "Meter scale", 0.4f },
    { "Oversampling", 0.0f },
    { "Peak meter", 1.0f },
    { "Display", 0.0f },
    { "Loudness reset", 0.0f },
    { "Side chain", 0.0f },
    { "Loudness meter", 0.0f },
    { "Loudness target", 0.6f },
};
const TableRow params67[] = { // ridgeStrip
    { "Input", 0.5f },
    { "HPF", 0.0f },
    { "LPF", 0.0f },
    { "LF gain", 0.5f },
    { "LF freq.", 0.4f },
    { "LF bell", 0.0f },
    { "LMF gain", 0.5f },
    { "LMF freq.", 0.43f },
    { "LMF Q", 0.43f },
    { "HMF gain", 0.5f },
    { "HMF freq.", 0.49f },
    { "HMF Q", 0.43f },
    { "HF gain", 0.5f },
    { "HF freq.", 0.7f },
    { "HF bell", 0.0f },
    { "EQ curve", 0.0f },
    { "EQ on", 1.0f },
    { "Ratio", 0.0f },
    { "Comp. threshold", 1.0f },
    { "Comp. release", 0.29f },
    { "Fast attack", 0.0f },
    { "Gate range", 0.0f },
    { "Gate threshold", 0.25f },
    { "Gate release", 0.29f },
    { "Gate fast", 0.0f },
    { "Expander", 0.0f },
    { "Dynamics on", 1.0f },
    { "Order", 1.0f },
    { "Filters to SC", 0.0f },
    { "Output", 0.5f },
    { "Phase", 0.0f },
    { "Comp. mix", 1.0f },
    { "Voicing", 0.0f },
    { "Filter split", 0.0f },
    { "Vocal strip", 0.0f },
    { "Vocal input", 0.75f },
    { "Vocal output", 0.75f },
    { "Process order", 0.0f },
    { "De-esser", 0.0f },
    { "De-ess freq.", 0.672591f },
    { "De-ess threshold", 0.5f },
    { "De-ess split", 1.0f },
    { "De-ess lookahead", 0.0f },
    { "De-ess listen", 0.0f },
    { "De-ploser", 0.0f },
    { "De-plos freq.", 0.709403f },
    { "De-plos threshold", 0.5f },
    { "De-plos split", 1.0f },
    { "De-plos lookahead", 0.0f },
    { "De-plos listen", 0.0f },
    { "Vocal EQ", 0.0f },
    { "Vocal HPF", 1.0f },
    { "Vocal HPF freq.", 0.0f },
    { "Notch", 1.0f },
    { "Notch freq.", 0.0f },
    { "Notch gain", 0.75f },
    { "High band", 1.0f },
    { "High freq.", 0.0f },
    { "High gain", 0.5f },
    { "Compander", 0.0f },
    { "Expander threshold", 0.0f },
    { "Compander threshold", 1.0f },
    { "Compander ratio", 0.504899f },
    { "Compander attack", 0.0f },
    { "Compander release", 0.049762f },
    { "Make-up", 0.0f },
    { "Soft knee", 0.0f },
    { "Drive", 0.0f },
    { "Auto make-up", 0.0f },
    { "Analog", 0.0f },
    { "4K voicing", 0.0f },
    { "EQ colour", 0.0f },
    { "Mic pre", 0.0f },
    { "Mic gain", 0.0f },
    { "Make-up offset", 0.5f },
    { "EQ to SC", 0.0f },
    { "Modern voicing", 0.0f },
    { "Peak detect", 0.0f },
    { "Gate hold", 0.0625f },
    { "Drive in", 0.0f },
    { "Drive model", 0.0f },
    { "Drive amount", 0.5f },
    { "Drive input", 0.5f },
    { "Drive trim", 0.5f },
    { "Drive mix", 1.0f },
};
const TableRow params68[] = { // glowLeveler
    { "Peak reduction", 0.46f },
    { "Gain", 0.4f },
    { "Limit", 0.0f },
    { "Emphasis", 0.5f },
    { "Mix", 1.0f },
    { "Trim", 0.5f },
    { "Auto makeup", 0.0f },
    { "Voicing", 1.0f },
    { "Opto law", 1.0f },
    { "Analog", 0.0f },
    { "Opto release", 1.0f },
    { "Makeup ref", 0.46f },
    { "VU display", 0.0f },
};
const TableRow params69[] = { // hushDeEsser
    { "Frequency", 0.4786f },
    { "Threshold", 0.5f },
    { "Range", 0.5f },
    { "Wideband", 0.0f },
    { "Band detector", 0.0f },
    { "Listen", 0.0f },
    { "Lookahead", 1.0f },
    { "Release", 0.56f },
    { "Output", 0.5f },
    { "Voicing", 0.0f },
    { "Allround", 0.0f },
    { "Low-pass freq.", 1.0f },
    { "Lookahead time", 0.13333334f },
    { "Stereo link", 1.0f },
    { "Link mid", 0.0f },
    { "External SC", 0.0f },
    { "Input", 0.5f },
    { "Display", 1.0f },
    { "Oversampling", 0.0f },
    { "Vocal voicing", 0.0f },
    { "Input pan", 0.5f },
    { "Output pan", 0.5f },
    { "Range law", 1.0f },
    { "Link only", 0.0f },
    { "Link only side", 0.0f },
};
const TableRow params70[] = { // aether
    { "Air", 0.0f },
    { "Air freq.", 0.62f },
    { "Harmonics", 0.0f },
    { "Exciter freq.", 0.56f },
    { "Character", 0.5f },
    { "Mix", 1.0f },
    { "Output", 0.5f },
    { "Dynamic", 1.0f },
    { "Mid air", 0.0f },
    { "High air", 0.0f },
};
// The drive stage and the amp stage of an ember band.
const TableRow emberBandDrive[] = {
    { "B# style", 0.0f },
    { "B# drive", 0.0f },
    { "B# mix", 1.0f },
    { "B# level", 0.5f },
};
const TableRow emberBandAmp[] = {
    { "B# on", 1.0f },
    { "B# state", 0.0f },
    { "B# bass", 0.5f },
    { "B# mid", 0.5f },
    { "B# treble", 0.5f },
    { "B# presence", 0.5f },
    { "B# feedback", 0.0f },
    { "B# fb freq.", 0.699f },
    { "B# dynamics", 0.5f },
};
const TableRow params71[] = { // ember
    { "Drive", 0.0f },
    { "Style", 0.0f },
    { "Tone", 0.5f },
    { "Low cut", 0.0f },
    { "High cut", 1.0f },
    { "Mix", 1.0f },
    { "Output", 0.5f },
    { "Auto gain", 1.0f },
    { "Oversampling", 0.5f },
    { "Bands", 0.0f },
    { "Crossover 1", 0.3266f },
    { "Crossover 2", 0.6574f },
    { "Crossover 3", 0.9375f },
    { "Crossover slope", 0.5f },
    { "B1 mix", 1.0f },
    { "B1 level", 0.5f },
    forEachNumber (2, 3, emberBandDrive),
    { "Input", 0.5f },
    forEachNumber (1, 4, emberBandAmp),
    { "Punish", 0.0f },
    { "Thump", 0.0f },
    { "Steep", 0.0f },
    { "Voice", 0.0f },
    { "Wide cuts", 0.0f },
    { "Low cut (wide)", 0.0f },
    { "High cut (wide)", 1.0f },
    { "Voicing", 0.0f },
    { "Classic style", 0.0f },
    { "Classic drive", 0.0f },
    { "Classic punish", 0.0f },
    { "Classic low cut", 0.0f },
    { "Classic thump", 0.0f },
    { "Classic tone", 0.5f },
    { "Classic high cut", 1.0f },
    { "Classic steep", 0.0f },
    { "Classic mix", 1.0f },
    { "Classic output", 1.0f },
    { "Channel mode", 0.0f },
    forEachNumber (1, 4, 1),
    { "B# drive pan", 0.5f },
    forEachNumber (1, 4, 1),
    { "B# pan", 0.5f },
    { "More bands", 0.0f },
    { "Crossover 4", 0.97f },
    { "Crossover 5", 0.99f },
    forEachNumber (5, 2, emberBandDrive),
    forEachNumber (5, 2, emberBandAmp),
    { "B5 drive pan", 0.5f },
    { "B6 drive pan", 0.5f },
    { "B5 pan", 0.5f },
    { "B6 pan", 0.5f },
    { "Input pan", 0.5f },
    { "Output pan", 0.5f },
    forEachNumber (1, 6, 1),
    { "B# character", 0.0f },
    forEachNumber (1, 5, 1),
    { "Slope #", 0.0f },
    { "Processing", 0.0f },
    forEachNumber (1, 2, 2),
    { "LFO # rate", 0.248f },
    { "LFO # shape", 0.0f },
    { "Env attack", 0.0f },
    { "Env release", 0.0f },
    forEachNumber (1, 4, 3),
    { "Mod # source", 0.0f },
    { "Mod # target", 0.0f },
    { "Mod # amount", 0.5f },
    { "Effect law", 1.0f },
    { "Classic auto", 1.0f },
    { "Classic law", 1.0f },
};
const TableRow params72[] = { // kelvTune
    { "Key", 0.0f },
    { "Scale", 0.07692308f },
    { "Retune", 0.2236068f },
    { "Humanize", 0.0f },
    { "Formant preserve", 1.0f },
    { "Formant shift", 0.5f },
    { "Transpose", 0.5f },
    { "Reference", 0.5f },
    { "Range", 0.33333334f },
    { "Low latency", 0.0f },
    { "MIDI", 0.0f },
    { "Mix", 1.0f },
    { "Tracking", 0.4f },
    forEachLabel (noteNames, 12, 1),
    { "#", 1.0f },
    { "Flex-Tune", 0.0f },
    { "Natural vibrato", 0.5f },
    forEachLabel (noteNames, 12, 1),
    { "# bypass", 0.0f },
    { "Ignore vibrato", 0.0f },
    { "Vibrato shape", 0.0f },
    { "Vibrato rate", 0.54545456f },
    { "Vibrato depth", 0.18f },
    { "Onset delay", 0.33333334f },
    { "Onset rate", 0.33333334f },
    { "More scales", 0.0f },
    { "Learn MIDI", 0.0f },
    { "Classic", 0.0f },
    { "Speed link", 1.0f },
    { "Speed", 0.1492986f },
    { "Tolerance cents", 0.0f },
    { "Tolerance time", 0.0f },
    { "Keep vibrato", 1.0f },
    { "Vibrato amount", 0.5f },
    { "Correction", 1.0f },
    { "Drive stage", 0.0f },
    { "Drive", 0.0f },
    { "Wide formant", 0.0f },
    { "Output", 0.5f },
    forEachLabel (noteNames, 12, 1),
    { "# dir", 0.0f },
    { "Range low", 0.0f },
    { "Range high", 1.0f },
    { "Receive", 1.0f },
    { "Group octaves", 1.0f },
    forEachNumber (1, 12, 1),
    { "Key map #", 0.0f },
    { "Reference tone", 0.0f },
    { "Tone level", 0.5f },
    { "Throat length", 0.5f },
    { "Vibrato amplitude", 0.0f },
    { "Vibrato formant", 0.0f },
    { "Vibrato variation", 0.0f },
    { "Transpose in scale", 0.0f },
    { "Scale transpose", 0.5f },
};
const TableRow params73[] = { // rurodiPhaser
    { "Sweep freq.", 0.5f },
    { "Min depth", 0.1f },
    { "Max depth", 0.8f },
    { "Freq. range", 0.0f },
    { "Stereo", 0.5f },
    { "Stages", 0.3181818f },
    { "Feedback", 0.4f },
    { "Dry-wet", 0.5f },
    { "Out gain", 0.8f },
};
const TableRow params74[] = { // epochVerb
    { "Mix", 1.0f },
    { "Predelay", 0.25f },
    { "Decay", 0.42048f },
    { "Size", 1.0f },
    { "Attack", 0.5f },
    { "Bass mult", 0.623039f },
    { "Bass xover", 0.381065f },
    { "High shelf", 0.0f },
    { "High freq", 0.5f },
    { "Early diffusion", 1.0f },
    { "Late diffusion", 1.0f },
    { "Mod rate", 0.245455f },
    { "Mod depth", 0.38f },
    { "High cut", 0.590539f },
    { "Low cut", 0.0f },
    { "Color", 0.0f },
    { "Mode", 0.0f },
};
const TableRow params75[] = { // atrium
    { "Mix", 1.0f },
    { "Predelay", 0.02f },
    { "Decay", 0.5f },
    { "High cut", 0.530201f },
    { "Early/late", 0.5f },
    { "Late size", 0.5f },
    { "Late cross", 1.0f },
    { "Late mod rate", 0.090909f },
    { "Late mod depth", 0.5f },
    { "Bass mult", 0.333333f },
    { "Bass xover", 0.090909f },
    { "High mult", 0.444444f },
    { "High xover", 0.530201f },
    { "Early size", 0.029029f },
    { "Early cross", 0.1f },
    { "Early mod rate", 0.090909f },
    { "Early mod depth", 0.0f },
    { "Early send", 0.0f },
    { "Diffusion", 1.0f },
    { "Type", 0.0f },
    { "Space", 0.0f },
    { "Low cut", 0.0f },
};
const TableRow params76[] = { // foilPlate
    { "Mix", 1.0f },
    { "Predelay", 0.0f },
    { "Decay", 0.5f },
    { "Size", 0.5f },
    { "Width", 0.5f },
    { "Mod rate", 0.365345f },
    { "Mod depth", 0.0f },
    { "Low EQ freq", 0.343434f },
    { "Low EQ gain", 0.5f },
    { "High EQ freq", 0.494949f },
    { "High EQ gain", 0.5f },
    { "Type", 0.0f },
    { "Infinite", 0.0f },
    { "Low cut", 0.0f },
    { "Voicing", 0.0f },
    { "View", 0.0f },
};
const TableRow params77[] = { // nebula
    { "Mix", 0.5f },
    { "Sync", 0.0f },
    { "Note", 0.333333f },
    { "Delay", 0.5f },
    { "Warp", 0.0f },
    { "Feedback", 0.5f },
    { "Density", 0.0f },
    { "Width", 1.0f },
    { "Low cut", 0.0f },
    { "High cut", 1.0f },
    { "Mod rate", 0.273834f },
    { "Mod depth", 0.5f },
    { "Mode", 0.0f },
    { "Clear", 0.0f },
};
const TableRow params78[] = { // halo
    { "Mix", 0.5f },
    { "Shift", 1.0f },
    { "Feedback", 0.0f },
    { "Diffusion", 0.919192f },
    { "Size", 0.5f },
    { "Low cut", 0.0f },
    { "High cut", 0.530201f },
    { "Mod rate", 0.1f },
    { "Mod depth", 0.3f },
    { "Reverb mode", 0.0f },
    { "Shift mode", 0.0f },
    { "Color", 0.0f },
};
const TableRow params79[] = { // horizon
    { "Mix", 0.5f },
    { "Width", 1.0f },
    { "Echo sync", 0.0f },
    { "Echo note", 0.4f },
    { "Echo time", 0.15f },
    { "Echo feedback", 0.0f },
    { "Echo spread", 0.0f },
    { "Echo drive", 0.125f },
    { "Echo detune", 0.566667f },
    { "Echo level", 0.0f },
    { "Routing", 0.0f },
    { "Decay", 0.291667f },
    { "Size", 0.5f },
    { "Attack", 0.5f },
    { "Early/late", 0.5f },
    { "Density", 1.0f },
    { "Reverb level", 1.0f },
    { "Mod rate", 0.132226f },
    { "Mod depth", 0.4f },
    { "Low EQ freq", 0.25f },
    { "High EQ freq", 0.208197f },
    { "Echo mode", 0.090909f },
    { "Reverb mode", 0.142857f },
    { "Color", 0.333333f },
};
const TableRow params80[] = { // vadovavo
    { "Mix", 0.5f },
    { "Style", 0.1f },
    { "Sync L", 0.25f },
    { "Note L", 0.45f },
    { "Time L", 0.3f },
    { "Sync R", 0.25f },
    { "Note R", 0.45f },
    { "Time R", 0.3f },
    { "Spread", 0.5f },
    { "Spacing", 0.5f },
    { "Ratio", 0.6141414f },
    { "Feedback", 0.35f },
    { "Width", 1.0f },
    { "Drive", 0.0f },
    { "Age", 0.5f },
    { "Diffusion", 0.0f },
    { "Diffusion size", 1.0f },
    { "Low cut", 0.0f },
    { "High cut", 1.0f },
    { "Mod rate", 0.2738341f },
    { "Mod depth", 0.5f },
    { "Wow", 0.5f },
    { "Flutter", 0.5f },
    { "Shift", 0.5f },
    { "Shift detune", 0.58f },
    { "Pitch", 0.5f },
    { "Pitch detune", 0.5f },
    { "Mode", 0.041666668f },
    { "Ducking", 0.0f },
    { "Output", 0.5f },
    { "Pairs", 0.0f },
    { "Phase L", 0.0f },
    { "Phase R", 0.0f },
    { "Hybrid", 0.0f },
    { "Tempo source", 0.0f },
    { "BPM", 0.33333334f },
    { "Start side", 0.0f },
    { "Filter link", 0.0f },
    { "Tap A", 1.0f },
    { "Tap B", 1.0f },
    { "Tap C", 1.0f },
    { "Tap D", 1.0f },
    { "Swell", 0.0f },
    { "Groove", 0.5f },
    { "Feel", 0.5f },
    { "Accent", 0.5f },
    { "Prime numbers", 0.0f },
    { "Cross feedback", 0.0f },
    { "Balance", 0.5f },
    { "Freeze", 0.0f },
    { "Rhythm", 0.0f },
    { "Rhythm sync", 0.5f },
    { "Rhythm note", 0.35f },
    { "Rhythm time", 0.3f },
    { "Repeats", 0.46666667f },
    { "Decay", 0.0f },
    { "Length", 0.14285715f },
    { "Era", 0.0f },
    forEachNumber (1, 15, 1),
    { "Tap #", 1.0f },
    { "LoFi", 0.0f },
    { "Tape voicing", 0.0f },
    { "Rhythm edit", 0.0f },
    { "Rhythm grid", 0.5833333f },
    { "Rhythm shape", 0.0f },
    { "Tap 1 time", 0.0625f },
    { "Tap 2 time", 0.125f },
    { "Tap 3 time", 0.1875f },
    { "Tap 4 time", 0.25f },
    { "Tap 5 time", 0.3125f },
    { "Tap 6 time", 0.375f },
    { "Tap 7 time", 0.4375f },
    { "Tap 8 time", 0.5f },
    { "Tap 9 time", 0.5625f },
    { "Tap 10 time", 0.625f },
    { "Tap 11 time", 0.6875f },
    { "Tap 12 time", 0.75f },
    { "Tap 13 time", 0.8125f },
    { "Tap 14 time", 0.875f },
    { "Tap 15 time", 0.9375f },
    { "Input level", 0.5f },
    { "FB balance", 0.5f },
    { "Diffusion post", 0.0f },
    { "Mod shape", 0.0f },
    { "Mod sync", 0.0f },
    { "Loop bass", 0.5f },
    { "Loop mid", 0.5f },
    { "Loop treble", 0.5f },
    { "Echo voicing", 0.0f },
    { "Saturation type", 0.0f },
    { "Multiply", 0.0f },
    { "Voicing stereo", 1.0f },
    { "L/R offset", 0.32f },
};
const TableRow params81[] = { // spiralEcho
    { "Mix", 0.5f },
    { "Shift", 0.5f },
    { "Delay", 0.5f },
    { "Sync", 0.0f },
    { "Feedback", 0.5f },
    { "Low cut", 0.0604027f },
    { "High cut", 0.3311037f },
    { "Stereo", 1.0f },
};
const TableRow params82[] = { // orbit
    { "Mix", 0.5f },
    { "Rate", 0.626f },
    { "Depth", 0.5f },
    { "Feedback", 0.5f },
    { "Manual", 0.5f },
    { "Mode", 0.09090909f },
};
const TableRow params83[] = { // latticeMod
    { "Mix", 0.5f },
    { "Depth", 0.5f },
    { "Width", 0.5f },
    { "Delay", 0.01f },
    { "Feedback", 0.0f },
    { "Spread", 0.5f },
    { "Slope", 0.5f },
    { "Skew", 0.5f },
    { "Random", 0.0f },
    { "Tap gain", 0.5f },
    { "Diffusion", 0.5f },
    { "Diffusion size", 0.0204082f },
    { "Diffusion rate", 0.049049f },
    { "Diffusion depth", 0.5f },
    { "Low cut", 0.0f },
    { "High cut", 1.0f },
    { "Crossover", 0.1457286f },
    { "Detune rate", 0.049049f },
    { "Detune depth", 0.5f },
    { "Vibrato rate", 0.2982456f },
    { "Vibrato depth", 0.0f },
    { "Over-mod", 0.0f },
    { "Drive in", 0.375f },
    { "Drive out", 0.75f },
    { "Noise", 0.3333333f },
    { "Rotate", 0.5f },
    { "Smoothing", 0.0990991f },
    { "Colour", 0.0f },
    { "Sync", 0.0f },
    { "Taps", 0.0625f },
    { "Diffusion on", 0.0f },
    { "Drive on", 0.0f },
    { "Drive post", 1.0f },
    { "Half speed", 0.0f },
    { "Input pan", 0.125f },
    { "Delay sync", 0.0f },
};
const TableRow params84[] = { // rurodiSend
    { "Pan", 0.5f },
    { "Volume", 0.8f },
    { "Dry", 1.0f },
    { "Send to", 0.0f },
};
const float crestCompressorSCFreqDefaults[] = { 0.3f, 0.575f, 0.8f };
const TableRow params85[] = { // crestCompressor
    { "Style", 0.0f },
    { "Threshold", 0.7f },
    { "Ratio", 0.6f },
    { "Knee", 0.0f },
    { "Range", 1.0f },
    { "Attack", 0.68f },
    { "Release", 0.55f },
    { "Auto release", 0.0f },
    { "Hold", 0.0f },
    { "Lookahead", 0.0f },
    { "Max lookahead", 0.0f },
    { "Character", 0.0f },
    { "Character pre", 0.0f },
    { "Drive", 0.5f },
    { "SC level", 0.5f },
    { "External SC", 0.0f },
    { "Stereo link", 1.0f },
    { "SC listen", 0.0f },
    forEachNumber (1, 3, 5),
    { "SC# shape", 0.0f },
    varying ("SC# freq.", crestCompressorSCFreqDefaults),
    { "SC# gain", 0.5f },
    { "SC# Q", 0.5f },
    { "SC# slope", 0.125f },
    { "Oversampling", 0.0f },
    { "Auto gain", 1.0f },
    { "Mix", 1.0f },
    { "Input", 0.5f },
    { "Output", 0.5f },
    { "Dry", 0.0f },
    { "Auto threshold", 0.0f },
    { "Link mode", 0.0f },
    { "Meter scale", 0.75f },
    { "Input meter", 1.0f },
    { "Wet pan", 0.5f },
    { "Dry pan", 0.5f },
    { "Trigger", 0.0f },
    { "Trigger sync", 0.5f },
    { "Trigger rate", 0.5f },
    { "Trigger length", 0.1f },
    { "Trigger channel", 0.0f },
    { "Voicing", 0.0f },
};
// The dynamics of one prismMultiband band.
const TableRow prismMultibandBand[] = {
    { "B# threshold", 0.64f },
    { "B# ratio", 0.6f },
    { "B# range", 0.3f },
    { "B# expand", 0.0f },
    { "B# knee", 0.5f },
    { "B# attack", 0.2f },
    { "B# release", 0.2f },
    { "B# level", 0.5f },
    { "B# on", 1.0f },
    { "B# solo", 0.0f },
};
const TableRow params86[] = { // prismMultiband
    forEachNumber (1, 4, prismMultibandBand),
    { "Crossover 1", 0.21671246f },
    { "Crossover 2", 0.54816264f },
    { "Crossover 3", 0.82825947f },
    { "Slope", 0.5f },
    { "Lookahead", 0.0f },
    { "Mix", 1.0f },
    { "Input", 0.5f },
    { "Output", 0.5f },
    forEachNumber (1, 4, 1),
    { "B# lookahead", 1.0f },
    forEachNumber (5, 2, prismMultibandBand),
    { "Crossover 4", 0.90811425f },
    { "Crossover 5", 0.96071327f },
    { "B5 lookahead", 1.0f },
    { "B6 lookahead", 1.0f },
    { "Bands", 0.6f },
    forEachNumber (1, 6, 1),
    { "B# pan", 0.5f },
    { "External SC", 0.0f },
    { "Processing", 0.5f },
    { "Oversampling", 0.0f },
    { "Pan mode", 0.0f },
    { "Dynamic engine", 1.0f },
    forEachNumber (1, 6, 1),
    { "B# link", 0.5f },
    forEachNumber (1, 6, 1),
    { "B# link mode", 0.0f },
    forEachNumber (1, 6, 1),
    { "B# SC filter", 0.0f },
    forEachNumber (1, 6, 1),
    { "B# SC low", 0.0f },
    forEachNumber (1, 6, 1),
    { "B# SC high", 1.0f },
    forEachNumber (1, 5, 1),
    { "Crossover # slope", 0.0f },
    { "Band layout", 0.0f },
    { "B1 low", 0.0f },
    { "B2 low", 0.20068666f },
    { "B3 low", 0.50762624f },
    { "B4 low", 0.76701f },
    { "B5 low", 0.8409596f },
    { "B6 low", 0.88966894f },
    { "B1 high", 0.20068666f },
    { "B2 high", 0.50762624f },
    { "B3 high", 0.76701f },
    { "B4 high", 1.0f },
    { "B5 high", 0.88966894f },
    { "B6 high", 1.0f },
    forEachNumber (1, 6, 1),
    { "B# low slope", 0.5f },
    forEachNumber (1, 6, 1),
    { "B# high slope", 0.5f },
    forEachNumber (1, 6, 1),
    { "B# SC input", 0.0f },
    { "Detector", 1.0f },
    { "Revision", 1.0f },
};
const TableRow params87[] = { // sentryGate
    { "Style", 0.0f },
    { "Threshold", 0.5f },
    { "Ratio", 1.0f },
    { "Range", 1.0f },
    { "Attack", 0.1f },
    { "Release", 0.31f },
    { "Hold", 0.28f },
    { "Knee", 0.0f },
    { "Lookahead", 0.0f },
    { "Lookahead on", 0.0f },
    { "High pass", 0.0f },
    { "Low pass", 1.0f },
    { "External SC", 0.0f },
    { "SC listen", 0.0f },
    { "Up threshold", 0.8f },
    { "Up ratio", 0.25f },
    { "Dry", 0.0f },
    { "Output", 0.5f },
    { "Channel mode", 0.0f },
    { "SC gain L", 0.5f },
    { "SC mix L", 0.5f },
    { "SC gain R", 0.5f },
    { "SC mix R", 0.5f },
    { "Wet pan", 0.5f },
    { "Dry pan", 0.5f },
    { "Ducking", 0.0f },
    { "Input", 0.5f },
    { "Oversampling", 0.0f },
};
const TableRow params88[] = { // quellDenoiser
    { "Amount", 0.3f },
    { "Listen", 0.0f },
    { "Output", 0.5f },
    { "Matched", 0.0f },
};
const float geminiDoublerOnDefaults[] = { 1.0f, 1.0f, 0.0f, 0.0f };
const float geminiDoublerPanDefaults[] = { 0.0f, 1.0f, 0.0f, 1.0f };
const float geminiDoublerDelayDefaults[] = { 0.094f, 0.237f, 0.14f, 0.3f };
const float geminiDoublerDetuneDefaults[] = { 0.53f, 0.47f, 0.56f, 0.44f };
const TableRow params89[] = { // geminiDoubler
    { "Output", 1.0f },
    { "Direct", 1.0f },
    { "Direct gain", 1.0f },
    { "Direct pan", 0.5f },
    { "Align", 0.0f },
    { "Low shelf", 1.0f },
    { "Low gain", 0.88f },
    { "Low freq", 0.25603002f },
    { "High shelf", 1.0f },
    { "High gain", 0.921f },
    { "High freq", 0.61170113f },
    { "Feedback cut", 0.0f },
    { "Range", 0.0f },
    forEachNumber (1, 4, 10),
    varying ("V# on", geminiDoublerOnDefaults),
    { "V# gain", 0.875f },
    varying ("V# pan", geminiDoublerPanDefaults),
    varying ("V# delay", geminiDoublerDelayDefaults),
    { "V# feedback", 0.0f },
    varying ("V# detune", geminiDoublerDetuneDefaults),
    { "V# depth", 0.5f },
    { "V# rate", 0.2776f },
    { "V# octave", 0.0f },
    { "V# source", 0.1667f },
    { "Mod reset", 0.0f },
    { "EQ law", 1.0f },
};
const TableRow params90[] = { // formulaController
    { "a", 0.0f },
    { "b", 0.0f },
    { "c", 0.0f },
};
const TableRow params92[] = { // voiceShift
    { "Pitch", 0.5f },
    { "Formant", 0.5f },
    { "Link", 0.0f },
    { "Mode", 0.0f },
    { "Drive", 0.0f },
    { "Mix", 1.0f },
    { "MIDI", 0.0f },
};
const TableRow params93[] = { // emphasizer
    { "Input gain", 0.0f },
    { "Emphasis", 0.5013f },
    { "Soft clipping", 0.0f },
    { "Level matching", 0.0f },
    { "Bypass", 0.0f },
    { "Output", 1.0f },
};
const TableRow params94[] = { // drFrequencyShifter
    { "Mix", 1.0f },
    { "Type", 0.5f },
    { "Frequency", 1.0f },
    { "L/R phase offset", 0.0f },
    { "L shape", 1.0f },
    { "R shape", 1.0f },
    { "Feedback", 0.5f },
    { "Mono/stereo", 1.0f },
    { "Range", 0.5f },
    { "Left phase offset", 0.5f },
};
const TableRow params95[] = { // drLowRaiser
    { "On", 1.0f },
    { "Dry/Wet", 1.0f },
    { "Low band gain", 0.4999f },
    { "Slope", 0.6993f },
    { "Look-ahead", 1.0f },
    { "Invert polarity", 0.0f },
    { "Pre gain", 0.4998f },
    { "Diffuser mix", 0.0f },
    { "Diffuser depth", 0.5f },
    { "High band gain", 1.0f },
    { "Crossover", 0.892f },
    { "Low cut", 0.0f },
    { "Multiband", 0.0f },
    { "High band", 1.0f },
    { "Low band", 1.0f },
};
const TableRow params96[] = { // drPhaseInverter
    { "Invert", 1.0f },
};
const TableRow params97[] = { // drCenter
    { "On", 1.0f },
};
const TableRow params98[] = { // drBassBoost
    { "Frequency", 0.5f },
    { "Amount", 0.75f },
};
const TableRow params99[] = { // dr7BandEq
    { "63 Hz", 0.5f },
    { "250 Hz", 0.5f },
    { "500 Hz", 0.5f },
    { "1.5 kHz", 0.5f },
    { "3 kHz", 0.5f },
    { "5 kHz", 0.5f },
    { "8 kHz", 0.5f },
};
const TableRow params100[] = { // drDelay1
    { "Input", 0.33007812f },
    { "Feedback", 0.5f },
    { "Cutoff", 1.0f },
    { "Tempo", 0.0f },
    { "Time", 0.13333334f },
    { "Mode", 0.0f },
};
const TableRow params101[] = { // zevoZuzir
    { "Mode", 0.4f },
    { "Gain", 0.5f },
    { "Hold", 0.0f },
    { "Scope window", 0.5f },
    { "Separation", 0.0f },
    { "Sync", 1.0f },
    { "Speed", 0.35f },
    { "Range", 0.5f },
    { "Scale", 1.0f },
    { "Weighting", 1.0f },
    { "Resolution", 0.5f },
    { "Meter mode", 0.0f },
    { "Peak hold", 0.3f },
    { "Decay", 0.5f },
    { "Meter scale", 0.5f },
    { "Persistence", 0.5f },
    { "Thickness", 0.3f },
    { "Colour", 0.97f },
};
const TableRow params102[] = { // visualizer
    { "Sensitivity", 0.5f },
    { "Beat threshold", 0.4f },
    { "Hue shift", 0.0f },
    { "Brightness", 1.0f },
    { "Zoom", 0.5f },
    { "Speed", 0.5f },
};
// One axis of the X-Y and X-Y-Z controllers.
const TableRow axisRows[] = {
    { "# level", 0.5f },
    { "# min", 0.0f },
    { "# max", 1.0f },
    { "# tension", 0.5f },
};
const TableRow params103[] = { // xyController
    forEachLabel (xyzAxes, 2, axisRows),
    { "Speed", 0.5f },
    { "Acceleration", 0.5f },
};
const TableRow params104[] = { // xyzController
    forEachLabel (xyzAxes, 3, axisRows),
    { "Speed", 0.5f },
    { "Acceleration", 0.5f },
    { "X curve", 0.0f },
    { "Y curve", 0.0f },
    { "Z curve", 0.0f },
};
const TableRow params105[] = { // controlSurface
    forEachNumber (1, 192, 1),
    { "Control #", 0.0f },
};
const TableRow params106[] = { // hardwareInsert
    { "Send", 0.5f },
    { "Return", 0.5f },
    { "Dry/wet", 1.0f },
    { "Invert", 0.0f },
    { "Output", 0.0f },
    { "Output mono", 0.0f },
    { "Input", 0.0f },
    { "Input stereo", 1.0f },
    { "Round trip", 0.0f },
    { "Ping", 0.0f },
};
const TableRow params107[] = { // rurodiMute2
    { "Mute", 1.0f },
    { "Channel", 0.33333334f },
};
const TableRow params108[] = { // bigClock
    { "Display", 0.0f },
};
const TableRow params109[] = { // tuner
    { "Reference", 0.5f },
    { "Reactivity", 1.0f },
    { "Bass", 0.0f },
    { "Visual", 1.0f },
};
const TableRow params111[] = { // rurodiScratcher
    { "Wave position", 0.023f },
    { "Mute", 0.0f },
    { "Speed", 0.5f },
    { "Acceleration", 0.25f },
    { "Pan", 0.5f },
    { "Volume", 0.78039217f },
    { "Hold", 0.0f },
    { "Sensitivity", 0.5f },
    { "Transport", 0.5f },
    { "Smooth 1", 0.5f },
    { "Smooth 2", 0.908f },
    { "Smooth 3", 0.999f },
    { "Smooth 4", 0.4f },
    { "Rotations", 0.5f },
    { "Timecode type", 0.0f },
    { "RIAA preamp", 0.0f },
};
const TableRow params112[] = { // emitora
    { "Sensitivity", 0.7475f },
    { "Hold", 0.1968f },
    { "Release", 0.1968f },
    { "Transient level", 0.8743f },
    { "Sustain level", 0.8743f },
    { "Transient tilt", 0.5f },
    { "Sustain tilt", 0.5f },
    { "Transient diffusion mix", 1.0f },
    { "Transient diffusion depth", 0.9112f },
    { "Transient diffusion delay", 0.0f },
    { "Sustain diffusion mix", 0.5f },
    { "Sustain diffusion depth", 0.5051f },
    { "Sustain diffusion delay", 0.5f },
    { "Transient saturation mix", 1.0f },
    { "Transient saturation drive", 0.3333f },
    { "Transient saturation warmth", 0.0f },
    { "Sustain saturation mix", 1.0f },
    { "Sustain saturation drive", 0.3342f },
    { "Sustain saturation warmth", 0.0f },
    { "Transient bounce mix", 1.0f },
    { "Transient bounce amplitude curve", 0.532f },
    { "Transient bounce delay curve", 0.5275f },
    { "Sustain bounce mix", 1.0f },
    { "Sustain bounce amplitude curve", 0.4443f },
    { "Sustain bounce delay curve", 0.4642f },
    { "Transient delay mix", 1.0f },
    { "Transient delay time", 0.3531f },
    { "Transient delay synced time", 0.0144f },
    { "Transient delay feedback", 0.0f },
    { "Sustain delay mix", 1.0f },
    { "Sustain delay time", 0.3156f },
    { "Sustain delay synced time", 0.024f },
    { "Sustain delay feedback", 0.0f },
    { "Lookahead", 1.0f },
    { "Stereo link", 1.0f },
    { "Mode", 0.5f },
    { "Transient on", 1.0f },
    { "Sustain on", 1.0f },
    { "Transient effect", 0.0f },
    { "Sustain effect", 0.4f },
    { "Transient delay tempo sync", 0.0f },
    { "Sustain delay tempo sync", 0.0f },
};
const TableRow params113[] = { // drEmphasis
    { "Bypass", 0.0f },
    { "Delta", 0.0f },
    { "Envelope order", 0.0f },
    { "True peak", 0.0f },
    { "Channel mode", 0.0f },
    { "Mode", 0.0f },
    { "Input gain", 0.0f },
    { "Linking", 1.0f },
    { "Emphasis", 1.0f },
    { "Ceiling", 0.9912f },
    { "Level matching", 0.0f },
    { "Oversampling", 0.5f },
    { "Hardness", 0.7777778f },
    { "Loudness compensation", 0.0f },
    { "Instant recovery", 1.0f },
    { "DC block", 1.0f },
};
const TableRow params114[] = { // drPortavo
    { "Dry level", 1.0f },
    { "Loop A level", 1.0f },
    { "Loop B level", 1.0f },
    { "Reverse probability", 0.0f },
    { "Octave shift probability", 0.0f },
    { "Octave down/up probability", 0.0f },
    { "Spread / auto-pan", 0.5f },
    { "Minimum length A", 0.24242425f },
    { "A/B ratio", 0.22222222f },
    { "Transient sensitivity", 0.5f },
    { "Bouncing rate", 0.5f },
    { "Freeze", 0.0f },
    { "Flush", 0.0f },
    { "Loop mode", 0.0f },
    { "Bypass", 0.0f },
    { "Update loop A", 0.0f },
    { "Update loop B", 0.0f },
    { "Update loops A/B", 0.0f },
    { "Deterministic", 0.0f },
    { "Tempo length", 0.0f },
    { "Tempo trigger", 1.0f },
    { "Ignore probability", 0.0f },
    { "Source", 1.0f },
    { "Stereo", 1.0f },
    { "Send to", 0.0f },
};
const TableRow params115[] = { // kilnChannel
    { "Input", 0.5f },
    { "Output", 0.5f },
    { "Console", 0.0f },
    { "Drive", 0.33333334f },
    { "Noise reduction", 1.0f },
    { "Group", 0.0f },
    { "Group bypass", 0.0f },
    { "Main in", 0.5f },
    { "Main out", 0.5f },
    { "Link I/O", 1.0f },
    { "Group I/O", 1.0f },
};
} // namespace

const char* displayName (int kind) noexcept
{
    switch (kind)
    {
        case 1: return "Compressor";
        case 2: return "Delay";
        case 3: return "Reverb";
        case 4: return "Plugin";
        case 5: return "Limiter";
        case 6: return "Filter";
        case 7: return "Distortion";
        case 8: return "Chorus";
        case 9: return "Parametric EQ";
        case 10: return "Utility";
        case 11: return "Volume gate";
        case 12: return "Peak Controller";
        case 13: return "Pitch shift";
        case 14: return "Frequency shifter";
        case 15: return "Patcher (parallel)";
        case 16: return "Lo-fi";
        case 17: return "Mulvex";
        case 18: return "Crossover";
        case 19: return "Rhythmic envelope";
        case 20: return "Auto-pan";
        case 21: return "Vocoder";
        case 22: return "Pitch correction";
        case 23: return "Squeeze";
        case 24: return "Rozevor Everaz";
        case 25: return "Ravizad";
        case 26: return "Zavovar";
        case 27: return "Rurodi Limiter";
        case 28: return "Rurodi Compressor";
        case 29: return "Rurodi WaveShaper";
        case 30: return "Rurodi Soft Clipper";
        case 31: return "Revora 2";
        case 32: return "Revora";
        case 33: return "Rurodi Delay 2";
        case 34: return "Rurodi Delay 3";
        case 35: return "Stereo Shaper";
        case 36: return "Stereo Enhancer";
        case 37: return "Zidevedez Uzovevide";
        case 38: return "Spreader";
        case 39: return "Rurodi Chorus";
        case 40: return "Vorix Chorus";
        case 41: return "Vintage Chorus";
        case 42: return "Rurodi Panzira";
        case 43: return "Rurodi Balance";
        case 44: return "Rurodi Zorod Uzuzozude";
        case 45: return "Zivez Uziv";
        case 46: return "Rurodi Delay Bank";
        case 47: return "Rurodi Multiband Compressor";
        case 48: return "Rurodi Rapid Dist";
        case 49: return "Rurodi Zangor";
        case 50: return "Rurodi Flanger";
        case 51: return "DiraRizi";
        case 52: return "Rurodi Convolver";
        case 53: return "ROZO";
        case 54: return "Pitch Shifter";
        case 55: return "Frequency Splitter";
        case 56: return "Rurodi Fast LP";
        case 57: return "Rurodi Free Filter";
        case 58: return "Rurodi Filter";
        case 59: return "Ruvovuda";
        case 60: return "Roderizizo";
        case 61: return "Multiband Delay";
        case 62: return "Rurodi Vizo Fildor";
        case 63: return "Tonovo";
        case 64: return "Zizidar";
        case 65: return "Rezuz ER";
        case 66: return "Zirovav Limiter";
        case 67: return "Dezodavu Zevuv";
        case 68: return "Redide Viradev";
        case 69: return "Diroziv De-esser";
        case 70: return "Davuri";
        case 71: return "Deduv Saturator";
        case 72: return "Tavlen Tune";
        case 73: return "Rurodi Phaser";
        case 74: return "Rezevu Zada";
        case 75: return "Great Hall";
        case 76: return "Iron Plate";
        case 77: return "Night Sky";
        case 78: return "Sunrise";
        case 79: return "Savanna";
        case 80: return "Echo Drum";
        case 81: return "Whirlwind Echo";
        case 82: return "Drift";
        case 83: return "Weave Mod";
        case 84: return "Rurodi Send";
        case 85: return "Ravuderez Compressor";
        case 86: return "Dorazi Multiband";
        case 87: return "Ravodorivu";
        case 88: return "Calm Denoiser";
        case 89: return "Twin Doubler";
        case 90: return "Formula Controller";
        case 91: return "Patcher";
        case 92: return "Voice Shift";
        case 93: return "Emphasizer";
        case 94: return "Frequency Shifter";
        case 95: return "Low Raiser";
        case 96: return "Rurodi Phase Inverter";
        case 97: return "Rurodi Center";
        case 98: return "Rurodi Bass Boost";
        case 99: return "Rurodi 7 Band EQ";
        case 100: return "Rurodi Delay";
        case 101: return "Zevo Zuzir";
        case 102: return "Visualizer";
        case 103: return "X-Y Controller";
        case 104: return "X-Y-Z Controller";
        case 105: return "Control Surface";
        case 106: return "Hardware Insert";
        case 107: return "Rurodi Mute 2";
        case 108: return "Rurodi Big Clock";
        case 109: return "Tuner";
        case 110: return "Rurodi HTML Notebook";
        case 111: return "Rurodi Scratcher";
        case 112: return "Emitora";
        case 113: return "Emphasis";
        case 114: return "Portavo";
        case 115: return "Rara Channel";
        default: return "EQ";
    }
}

Table fixedList (int kind) noexcept
{
    switch (kind)
    {
        case 1: return { params1, std::size (params1) };
        case 2: return { params2, std::size (params2) };
        case 3: return { params3, std::size (params3) };
        case 5: return { params5, std::size (params5) };
        case 6: return { params6, std::size (params6) };
        case 7: return { params7, std::size (params7) };
        case 8: return { params8, std::size (params8) };
        case 9: return { params9, std::size (params9) };
        case 10: return { params10, std::size (params10) };
        case 11: return { params11, std::size (params11) };
        case 12: return { params12, std::size (params12) };
        case 13: return { params13, std::size (params13) };
        case 14: return { params14, std::size (params14) };
        case 16: return { params16, std::size (params16) };
        case 17: return { params17, std::size (params17) };
        case 18: return { params18, std::size (params18) };
        case 19: return { params19, std::size (params19) };
        case 20: return { params20, std::size (params20) };
        case 21: return { params21, std::size (params21) };
        case 22: return { params22, std::size (params22) };
        case 23: return { params23, std::size (params23) };
        case 24: return { params24, std::size (params24) };
        case 27: return { params27, std::size (params27) };
        case 28: return { params28, std::size (params28) };
        case 29: return { params29, std::size (params29) };
        case 30: return { params30, std::size (params30) };
        case 31: return { params31, std::size (params31) };
        case 32: return { params32, std::size (params32) };
        case 33: return { params33, std::size (params33) };
        case 34: return { params34, std::size (params34) };
        case 35: return { params35, std::size (params35) };
        case 36: return { params36, std::size (params36) };
        case 37: return { params37, std::size (params37) };
        case 38: return { params38, std::size (params38) };
        case 39: return { params39, std::size (params39) };
        case 40: return { params40, std::size (params40) };
        case 41: return { params41, std::size (params41) };
        case 42: return { params42, std::size (params42) };
        case 43: return { params43, std::size (params43) };
        case 44: return { params44, std::size (params44) };
        case 45: return { params45, std::size (params45) };
        case 46: return { params46, std::size (params46) };
        case 47: return { params47, std::size (params47) };
        case 48: return { params48, std::size (params48) };
        case 49: return { params49, std::size (params49) };
        case 50: return { params50, std::size (params50) };
        case 51: return { params51, std::size (params51) };
        case 52: return { params52, std::size (params52) };
        case 53: return { params53, std::size (params53) };
        case 54: return { params54, std::size (params54) };
        case 55: return { params55, std::size (params55) };
        case 56: return { params56, std::size (params56) };
        case 57: return { params57, std::size (params57) };
        case 58: return { params58, std::size (params58) };
        case 59: return { params59, std::size (params59) };
        case 60: return { params60, std::size (params60) };
        case 61: return { params61, std::size (params61) };
        case 62: return { params62, std::size (params62) };
        case 63: return { params63, std::size (params63) };
        case 64: return { params64, std::size (params64) };
        case 65: return { params65, std::size (params65) };
        case 66: return { params66, std::size (params66) };
        case 67: return { params67, std::size (params67) };
        case 68: return { params68, std::size (params68) };
        case 69: return { params69, std::size (params69) };
        case 70: return { params70, std::size (params70) };
        case 71: return { params71, std::size (params71) };
        case 72: return { params72, std::size (params72) };
        case 73: return { params73, std::size (params73) };
        case 74: return { params74, std::size (params74) };
        case 75: return { params75, std::size (params75) };
        case 76: return { params76, std::size (params76) };
        case 77: return { params77, std::size (params77) };
        case 78: return { params78, std::size (params78) };
        case 79: return { params79, std::size (params79) };
        case 80: return { params80, std::size (params80) };
        case 81: return { params81, std::size (params81) };
        case 82: return { params82, std::size (params82) };
        case 83: return { params83, std::size (params83) };
        case 84: return { params84, std::size (params84) };
        case 85: return { params85, std::size (params85) };
        case 86: return { params86, std::size (params86) };
        case 87: return { params87, std::size (params87) };
        case 88: return { params88, std::size (params88) };
        case 89: return { params89, std::size (params89) };
        case 90: return { params90, std::size (params90) };
        case 92: return { params92, std::size (params92) };
        case 93: return { params93, std::size (params93) };
        case 94: return { params94, std::size (params94) };
        case 95: return { params95, std::size (params95) };
        case 96: return { params96, std::size (params96) };
        case 97: return { params97, std::size (params97) };
        case 98: return { params98, std::size (params98) };
        case 99: return { params99, std::size (params99) };
        case 100: return { params100, std::size (params100) };
        case 101: return { params101, std::size (params101) };
        case 102: return { params102, std::size (params102) };
        case 103: return { params103, std::size (params103) };
        case 104: return { params104, std::size (params104) };
        case 105: return { params105, std::size (params105) };
        case 106: return { params106, std::size (params106) };
        case 107: return { params107, std::size (params107) };
        case 108: return { params108, std::size (params108) };
        case 109: return { params109, std::size (params109) };
        case 111: return { params111, std::size (params111) };
        case 112: return { params112, std::size (params112) };
        case 113: return { params113, std::size (params113) };
        case 114: return { params114, std::size (params114) };
        case 115: return { params115, std::size (params115) };
        default: return {};
    }
}
} // namespace kelv::descriptortables
