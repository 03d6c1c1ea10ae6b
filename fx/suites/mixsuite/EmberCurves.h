#pragma once

// The saturator's static curves and its 28 named characters. Pure functions, evaluated per
// (oversampled) sample; safe on any thread.
namespace kelv::mixsuite::ember
{
/** One character: its curve law and gains by drive, and the fields of its tone filter. */
struct Character
{
    const char* name;
    int law; // 0 biased power sigmoid, 1 sine fold, 2 full-wave rectifier
    float exponent, bias;
    float inputGainDb[6], outputGainDb[6]; // at drive 0, 0.2, .. 1
    int highPassCount, lowPassCount;
    float highPassHz, highPassQ, lowPassHz, lowPassQ;
    float peakHz[3], peakGainDb[3], peakQ[3];
    float trimDb;
};

/** Characters 1..28 (null for other indexes). */
const Character* character (int n) noexcept;

/** The curve of a type (0..5; beyond 5 behaves as 3); every type maps 0 to 0. */
float shape (int type, float x) noexcept;
/** "Off" outside 1..28. */
const char* characterName (int n) noexcept;
/** x bent by character n at a drive of 0..1; unchanged for n outside 1..28. */
float characterCurve (int n, double drive, float x) noexcept;
/** The shape type of a "Voice" choice: "Off" 0, "Tape pre" 5, "Console" 4, "Grit" 2, "Triode" 5, "Pentode" 1. */
int voiceCurve (int voice) noexcept;
} // namespace kelv::mixsuite::ember
