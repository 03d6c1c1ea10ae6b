#pragma once

// Design of the dynamic equaliser's bands: a cascade of analog sections normalised to the band
// frequency, and matched digital biquads from them. Pure double-precision computation; any thread.

#include <array>
#include <complex>

namespace kelv::facet
{
/** H(s) = (num2 s^2 + num1 s + num0) / (den2 s^2 + den1 s + den0), s = j f / f0. */
struct AnalogSection
{
    double num2 = 0, num1 = 0, num0 = 1, den2 = 0, den1 = 0, den0 = 1;
};

/** H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). */
struct DigitalSection
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

constexpr int maxBandSections = 8;

/** Writes the band's analog sections (at most 8) and returns their count; force keeps a flat band. */
int designBandAnalog (const float* params, int band, double extraGainDb, bool force, AnalogSection* out) noexcept;
DigitalSection designMatchedBiquad (const AnalogSection& s, double w0, bool& ok) noexcept;
DigitalSection digitalSection (const AnalogSection& s, double w0) noexcept;
/** The band's digital sections at a rate (flat bands give none). */
int designBandDigital (const float* params, int band, double sampleRate, DigitalSection* out, double extraGainDb, bool force = false) noexcept;

double sectionMagnitude2 (const AnalogSection& s, double w) noexcept;
std::complex<double> biquadResponse (const DigitalSection& d, double w) noexcept;
double averageGainDb (const float* params, double sampleRate) noexcept;
double bandAnalogResponseDb (const float* params, int band, double f, double extraGainDb) noexcept;

/** The record with the band's gain set to its range (limited to ±30 dB) and the gain scale neutral;
    peakDb receives the largest of the band's responses at its frequency, 20 Hz and 20 kHz. */
std::array<float, 116> rangeCurveParams (const float* params, int band, double& peakDb) noexcept;
} // namespace kelv::facet
