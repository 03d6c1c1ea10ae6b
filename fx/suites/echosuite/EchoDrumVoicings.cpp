#include "fx/suites/echosuite/EchoDrumVoicings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace kelv::echosuite::echoform
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** The character columns of each voicing: the saturation form, the modulation, the diffusion and
    the section counts of the two banks. */
struct Character
{
    const char* name;
    int satKind;
    float exponent, bias, ratio, modDepth, modRate;
    int modShape;
    float modPhase, diffusion;
    int aHighPass, aLowPass, bLowPass;
};

constexpr Character characters[31] = {
    { "Mastering reel", 0, 2.5f, 0, 2, 0, 0.3f, 1, 0, 0, 2, 3, 1 },
    { "Studio reel", 0, 2.5f, 0, 2, 0, 0.3f, 1, 0.5f, 0, 0, 2, 1 },
    { "Cartridge echo", 0, 2, 0.1f, 4, 4.7095f, 1.284f, 1, 0, 0.1805f, 1, 2, 2 },
    { "Multi-head tape", 0, 2, 0, 4, 20.074f, 8.273f, 1, 0.25f, 0, 1, 2, 2 },
    { "Valve tape", 0, 2.5f, 0.1f, 6, 4.205f, 17.456f, 1, 0, 0, 2, 2, 1 },
    { "Worn cassette", 1, 10, 0, 6, 9.2617f, 4.5331f, 1, 0, 0, 1, 2, 2 },
    { "Pedal BBD", 0, 3, 0.2f, 10, 5.7754f, 0.81f, 0, 0, 0, 1, 4, 2 },
    { "Compact BBD", 0, 1.5f, 0, 10, 0, 0.3f, 1, 0, 0, 2, 3, 1 },
    { "Oil drum", 0, 4, 0.5f, 10, 0.3f, 1, 0, 0.25f, 0.1044f, 1, 3, 2 },
    { "Magnetic drum", 1, 10, 0.05f, 10, 14.873f, 3.878f, 1, 0.25f, 0, 1, 2, 1 },
    { "Phone line", 0, 2, 0.2f, 4, 0, 0.3f, 1, 0.5f, 0, 1, 3, 2 },
    { "Medium wave", 0, 3, 0.35f, 10, 0, 0.3f, 1, 0, 0, 1, 4, 2 },
    { "Broadcast FM", 1, 10, 0, 6, 0, 0.3f, 1, 0, 0, 1, 2, 1 },
    { "Distant station", 1, 10, 0, 20, 1.363f, 0.526f, 1, 0.25f, 0.929f, 1, 0, 0 },
    { "Walkie-talkie", 1, 10, 0, 10, 0, 0.3f, 1, 0, 0, 1, 3, 2 },
    { "Pristine digital", 0, 3, 0.05f, 1.5f, 0, 0.3f, 1, 0, 0, 2, 1, 0 },
    { "Warm analog", 0, 1.5f, 0.2f, 2, 2.692f, 0.71f, 0, 0.25f, 0, 2, 1, 0 },
    { "Digital ensemble", 0, 2, 0, 2, 13.935f, 0.284f, 1, 0.25f, 0, 1, 2, 1 },
    { "Analog ensemble", 1, 10, 0, 6, 4.802f, 1.63f, 0, 0.25f, 0, 2, 3, 1 },
    { "Pedal ensemble", 0, 1.5f, 0.2f, 2, 11.288f, 1.63f, 2, 0.5f, 0, 1, 3, 2 },
    { "Seasick", 1, 10, 0.05f, 10, 16.673f, 5.46f, 0, 0, 0, 1, 2, 1 },
    { "Hot glow", 0, 2, 0, 4, 2.523f, 0.276f, 1, 0, 0, 1, 2, 1 },
    { "Thick", 0, 3, 0.35f, 10, 8.118f, 0.484f, 1, 0.25f, 0.4531f, 1, 2, 1 },
    { "Battered", 0, 2.5f, 0, 3, 2.583f, 0.325f, 1, 0, 0, 2, 4, 0 },
    { "Squashed", 1, 10, 0.05f, 10, 0, 0.3f, 1, 0, 0, 1, 2, 0 },
    { "Fuzzed", 0, 4, 0.5f, 20, 2.81f, 0.503f, 1, 0.25f, 0, 1, 4, 1 },
    { "Honky", 1, 10, 0, 10, 0, 0.3f, 1, 0.5f, 0.1545f, 1, 0, 1 },
    { "Haze", 0, 2, 0.35f, 10, 8.326f, 0.492f, 1, 0.25f, 0.6522f, 0, 2, 2 },
    { "Smeared", 0, 1.5f, 0, 1.5f, 11.374f, 1.026f, 1, 0.25f, 0.9694f, 2, 4, 2 },
    { "Scattered", 1, 2.5f, 0.05f, 2, 11.498f, 0.308f, 1, 0, 0.129f, 1, 4, 1 },
    { "Roomy", 0, 3, 0.05f, 1.5f, 25.212f, 0.183f, 1, 0.25f, 0.9794f, 0, 4, 1 },
};

/** The tuning of a voicing's filters and curves: band edges, the three bank-A peaks as low, mid
    and high colour, bank B's shelf, peak and low-pass, the output level and how hot its curve
    runs. */
struct Tuning
{
    float highPassHz, lowPassHz, lowDb, midDb, highDb, shelfDb, bPeakHz, bPeakDb, bLowPassHz, outputDb, heatDb;
};

constexpr Tuning tunings[31] = {
    { 36.12f, 19669.7f, 0.0944f, 0.1064f, 0.1769f, -0.6766f, 10717.1f, -1.1169f, 20000, -3.1676f, 0 }, // given in full below
    { 30, 18000, 0.5f, 0.2f, -0.5f, -0.5f, 9000, -1.5f, 18000, -3.5f, 1 },
    { 80, 9000, 1.5f, 2, -2, 0.5f, 4000, -2, 10000, -6, 3 },
    { 60, 7500, 2, 1.5f, -3, 0.5f, 3500, -2.5f, 9000, -6, 3 },
    { 50, 10000, 2.5f, 1, -1.5f, 1, 6000, -1.5f, 12000, -5, 5 },
    { 20, 16880.5f, 1.0834f, 4.0433f, 7.1113f, 0.0535f, 5100.6f, 0.466f, 20000, -8.866f, 0 },  // given in full below
    { 60, 4500, 1, 2.5f, -4, 0.5f, 3000, -3, 5000, -7, 4 },
    { 90, 3500, 0.5f, 3, -5, 0, 2500, -3, 4000, -7, 4 },
    { 140, 6000, 3, -4, -6, -1, 2000, -4, 7000, -8, 6 },
    { 100, 7000, 2, -2, -4, -0.5f, 3000, -2, 8000, -7, 4 },
    { 320, 3400, -2, 5, -3, -6, 1800, 3, 3600, -4, 3 },
    { 150, 4500, -1, 3, -4, -3, 2000, 2, 5000, -5, 5 },
    { 40, 15000, 1, 0.5f, 2, 0.5f, 8000, 1.5f, 15500, -3, 2 },
    { 250, 20000, -1, 4, -6, -4, 1500, 3, 20000, -6, 3 },
    { 450, 2800, -3, 6, -4, -8, 1500, 4, 3000, -4, 4 },
    { 20, 20000, 0, 0, 0, 0, 10000, 0, 20000, 0, 0 },
    { 25, 12000, 1.5f, 0.5f, -2, 1, 7000, -1, 20000, -2, 2 },
    { 30, 14000, 0, 0.5f, -1, 0, 6000, -0.5f, 16000, -3, 1 },
    { 40, 9000, 1, 1, -2, 0.5f, 5000, -1.5f, 10000, -4, 2 },
    { 60, 6000, 1, 2, -3, 0.5f, 3500, -2, 7000, -5, 3 },
    { 50, 8000, 1, 1, -2, 0.5f, 4000, -2, 9000, -5, 3 },
    { 35, 11000, 2, 1.5f, -1, 1.5f, 5000, -1, 12000, -4, 4 },
    { 45, 7000, 3, 2, -3, 2, 3000, -2, 8000, -6, 5 },
    { 120, 5000, 2, 4, -5, -2, 2500, -3, 20000, -8, 6 },
    { 40, 12000, 1, 1, -1, 0.5f, 6000, -1, 20000, -4, 6 },
    { 80, 5500, 2, 5, -4, 1, 2500, -2, 6000, -9, 9 },
    { 200, 20000, -2, 7, -3, -4, 1200, 4, 7000, -6, 4 },
    { 20, 6500, 1, 0.5f, -3, 0.5f, 4000, -3, 7000, -5, 2 },
    { 70, 5000, 1, 1, -4, 0, 3000, -3, 6000, -6, 2 },
    { 60, 8000, 0.5f, 1, -2, 0, 5000, -2, 9000, -5, 2 },
    { 20, 9000, 1, 0, -2, 0.5f, 6000, -1.5f, 10000, -4, 1 },
};

VoicingRecord makeRecord (int i) noexcept
{
    const Character& c = characters[i];
    const Tuning& t = tunings[i];
    VoicingRecord r {};
    r.name = c.name;
    r.outputGainDb = t.outputDb;
    r.aHighPassCount = c.aHighPass;
    r.aLowPassCount = c.aLowPass;
    r.aHighPassHz = t.highPassHz;
    r.aHighPassQ = c.aHighPass > 1 ? 0.9f : 0.7f;
    r.aLowPassHz = t.lowPassHz;
    r.aLowPassQ = c.aLowPass > 2 ? 0.8f : 0.75f;
    const float peakHz[3] = { 260.0f + 0.4f * t.highPassHz, 1100.0f, std::min (6000.0f, 0.6f * t.lowPassHz) };
    const float peakQ[3] = { 0.75f, 0.6f, 0.4f };
    const float peakDb[3] = { t.lowDb, t.midDb, t.highDb };
    for (int k = 0; k < 3; ++k)
    {
        r.aPeakHz[k] = peakHz[k];
        r.aPeakGainDb[k] = peakDb[k];
        r.aPeakQ[k] = peakQ[k];
    }
    r.bShelfHz = 120.0f;
    r.bShelfGainDb = t.shelfDb;
    r.bPeakHz = t.bPeakHz;
    r.bPeakGainDb = t.bPeakDb;
    r.bPeakQ = 0.5f;
    r.bLowPassCount = c.bLowPass;
    r.bLowPassHz = t.bLowPassHz;
    r.bLowPassQ = 0.75f;
    r.saturation = { c.satKind, c.exponent, c.bias, c.ratio };
    // Each step of drive pushes the input gain up and the compressor threshold down; the hotter
    // the machine, the more the curve leans in.
    const float h = t.heatDb;
    const float inGain[5] = { -12, -6, 0, 6, 11 }, outGain[5] = { 0, 0.08f, 0.35f, 1.5f, 5.5f };
    const float threshold[5] = { 1.5f, -1.5f, -5, -10.5f, -17 }, makeup[5] = { 0, 0.3f, 1.5f, 4, 7 };
    for (int k = 0; k < 5; ++k)
    {
        r.satInGainDb[k] = inGain[k] + 0.5f * h;
        r.satOutGainDb[k] = outGain[k] * (1.0f + 0.05f * h);
        r.satThresholdDb[k] = threshold[k] - 0.5f * h * (float) k / 4.0f;
        r.satMakeupDb[k] = makeup[k] * (1.0f + 0.08f * h);
    }
    r.modDepth = c.modDepth;
    r.modRate = c.modRate;
    r.modShape = c.modShape;
    r.modPhase = c.modPhase;
    r.diffusion = c.diffusion;
    return r;
}

const std::array<VoicingRecord, 31>& records() noexcept
{
    static const auto table = []
    {
        std::array<VoicingRecord, 31> r {};
        for (int i = 0; i < 31; ++i)
            r[(size_t) i] = makeRecord (i);
        // The two machines measured in full.
        auto& master = r[0];
        master.aHighPassHz = 36.12f, master.aHighPassQ = 0.908f, master.aLowPassHz = 19669.7f, master.aLowPassQ = 0.8059f;
        const float mHz[3] = { 340.84f, 1004.75f, 6049.75f }, mDb[3] = { 0.0944f, 0.1064f, 0.1769f }, mQ[3] = { 0.7886f, 0.6451f, 0.3768f };
        master.bShelfHz = 20, master.bShelfGainDb = -0.6766f, master.bPeakHz = 10717.1f, master.bPeakGainDb = -1.1169f, master.bPeakQ = 0.2f;
        master.bLowPassHz = 20000, master.bLowPassQ = 0.634f;
        const float mIn[5] = { -12.5f, -6, 0.5f, 6, 11 }, mOut[5] = { -0.0013f, 0.0839f, 0.337f, 1.5103f, 5.6445f };
        const float mThr[5] = { 1.5f, -0.5f, -3.5f, -9, -16.5f }, mMake[5] = { 0.0008f, 0.0853f, 0.2031f, 1.2626f, 5.6809f };
        auto& worn = r[5];
        worn.aHighPassHz = 20, worn.aHighPassQ = 0.6913f, worn.aLowPassHz = 16880.5f, worn.aLowPassQ = 1.1153f;
        const float wHz[3] = { 237.08f, 1194.14f, 4851.78f }, wDb[3] = { 1.0834f, 4.0433f, 7.1113f }, wQ[3] = { 0.4074f, 0.3449f, 0.2631f };
        worn.bShelfHz = 684.79f, worn.bShelfGainDb = 0.0535f, worn.bPeakHz = 5100.6f, worn.bPeakGainDb = 0.466f, worn.bPeakQ = 0.3024f;
        worn.bLowPassHz = 20000, worn.bLowPassQ = 0.7863f;
        const float wIn[5] = { -4, -3.5f, -3, 17.5f, 26 }, wOut[5] = { -0.6106f, -0.7118f, 3.0436f, 8.2843f, 9.4553f };
        const float wThr[5] = { -4, -9, -16, -24, -29.5f }, wMake[5] = { -0.0442f, 0.9537f, 7.2082f, 11.5297f, 10.9509f };
        for (int k = 0; k < 3; ++k)
        {
            master.aPeakHz[k] = mHz[k], master.aPeakGainDb[k] = mDb[k], master.aPeakQ[k] = mQ[k];
            worn.aPeakHz[k] = wHz[k], worn.aPeakGainDb[k] = wDb[k], worn.aPeakQ[k] = wQ[k];
        }
        for (int k = 0; k < 5; ++k)
        {
            master.satInGainDb[k] = mIn[k], master.satOutGainDb[k] = mOut[k], master.satThresholdDb[k] = mThr[k], master.satMakeupDb[k] = mMake[k];
            worn.satInGainDb[k] = wIn[k], worn.satOutGainDb[k] = wOut[k], worn.satThresholdDb[k] = wThr[k], worn.satMakeupDb[k] = wMake[k];
        }
        return r;
    }();
    return table;
}

const std::array<PingPongVoicing, 31>& pingPongRows() noexcept
{
    static const auto table = []
    {
        std::array<PingPongVoicing, 31> rows {};
        for (int i = 0; i < 31; ++i)
        {
            const Tuning& t = tunings[i];
            const Character& c = characters[i];
            rows[(size_t) i] = { 0.5f - 0.1f * t.highDb, std::min (c.aHighPass, 1), std::max (20.0f, t.highPassHz), 0.6f, std::min (c.aLowPass, 2),
                                 t.lowPassHz, 0.7f, 300.0f, 5000.0f, -2.0f + 0.3f * t.lowDb, -3.0f + 0.3f * t.highDb, 0.3f, 0.22f };
        }
        rows[0] = { 0.4652f, 0, 20, 0.9f, 1, 20000, 0.5557f, 306.901f, 5497.04f, -3.246f, -3.255f, 0.256f, 0.211f };
        rows[8] = { 3.0253f, 1, 140.29f, 0.5318f, 2, 8355, 0.9f, 144.31f, 4904.76f, -7.622f, -9.636f, 0.995f, 0.205f };
        return rows;
    }();
    return table;
}

/** Design frequency rule: below 10 Hz counts as 10 Hz, above ny as ny. */
double designW (double f, double sampleRate) noexcept
{
    const double ny = 0.45 * sampleRate;
    return 2.0 * pi * (f < 10.0 ? 10.0 : std::min (f, ny)) / sampleRate;
}

dsp::BiquadCoefs pass (bool high, double f, double q, double sr) noexcept
{
    const double w = designW (f, sr), cs = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    const double n = high ? (1.0 + cs) / 2.0 : (1.0 - cs) / 2.0;
    return { n / (1.0 + alpha), (high ? -2.0 : 2.0) * n / (1.0 + alpha), n / (1.0 + alpha), -2.0 * cs / (1.0 + alpha), (1.0 - alpha) / (1.0 + alpha) };
}

dsp::BiquadCoefs peak (double f, double gainDb, double q, double sr) noexcept
{
    const double w = designW (f, sr), cs = std::cos (w), alpha = std::sin (w) / (2.0 * q), a = std::pow (10.0, gainDb / 40.0);
    const double d = 1.0 + alpha / a;
    return { (1.0 + alpha * a) / d, -2.0 * cs / d, (1.0 - alpha * a) / d, -2.0 * cs / d, (1.0 - alpha / a) / d };
}

dsp::BiquadCoefs lowShelf (double f, double gainDb, double sr) noexcept
{
    const double w = designW (f, sr);
    return dsp::lowShelfAlpha (std::pow (10.0, gainDb / 40.0), std::cos (w), std::sin (w) / 2.0 * std::sqrt (2.0));
}

void put (dsp::StereoBiquad* sections, int& count, const dsp::BiquadCoefs& c) noexcept { sections[count++].c = c; }
} // namespace

const VoicingRecord& voicingRecord (int index) noexcept { return records()[(size_t) std::clamp (index, 0, 30)]; }
const PingPongVoicing& pingPongVoicing (int index) noexcept { return pingPongRows()[(size_t) std::clamp (index, 0, 30)]; }

const VoicingRecord& saturationTypeRecord (int satType) noexcept
{
    static constexpr int byType[6] = { 15, 1, 4, 12, 25, 24 };
    return voicingRecord (byType[std::clamp (satType, 1, 6) - 1]);
}

int designVoicingBankA (const VoicingRecord& r, double sr, dsp::StereoBiquad* sections) noexcept
{
    const double ny = 0.45 * sr;
    int n = 0;
    for (int k = 0; k < r.aHighPassCount; ++k)
        put (sections, n, pass (true, r.aHighPassHz, r.aHighPassQ, sr));
    if (r.aLowPassHz < ny)
        for (int k = 0; k < r.aLowPassCount; ++k)
            put (sections, n, pass (false, r.aLowPassHz, r.aLowPassQ, sr));
    for (int k = 0; k < 3; ++k)
        if (std::abs (r.aPeakGainDb[k]) > 0.01f && r.aPeakHz[k] < ny)
            put (sections, n, peak (r.aPeakHz[k], r.aPeakGainDb[k], r.aPeakQ[k], sr));
    return n;
}

int designVoicingBankB (const VoicingRecord& r, double sr, dsp::StereoBiquad* sections) noexcept
{
    const double ny = 0.45 * sr;
    int n = 0;
    if (std::abs (r.bShelfGainDb) > 0.01f)
        put (sections, n, lowShelf (r.bShelfHz, r.bShelfGainDb, sr));
    if (std::abs (r.bPeakGainDb) > 0.01f && r.bPeakHz < ny)
        put (sections, n, peak (r.bPeakHz, r.bPeakGainDb, r.bPeakQ, sr));
    if (r.bLowPassHz < ny)
        for (int k = 0; k < r.bLowPassCount; ++k)
            put (sections, n, pass (false, r.bLowPassHz, r.bLowPassQ, sr));
    return n;
}

int designPingPongVoicing (int voicing, double sr, dsp::StereoBiquad* sections) noexcept
{
    const auto& row = pingPongVoicing (voicing < 1 ? 0 : std::clamp (voicing, 1, 31) - 1);
    const double ny = 0.45 * sr;
    int n = 0;
    for (int k = 0; k < row.highPassCount; ++k)
        put (sections, n, pass (true, row.highPassHz, row.highPassQ, sr));
    if (row.lowPassHz < ny)
        for (int k = 0; k < row.lowPassCount; ++k)
            put (sections, n, pass (false, row.lowPassHz, row.lowPassQ, sr));
    if (std::abs (row.peak1GainDb) > 0.01f && row.peak1Hz < ny)
        put (sections, n, peak (row.peak1Hz, row.peak1GainDb, row.peak1Q, sr));
    if (std::abs (row.peak2GainDb) > 0.01f && row.peak2Hz < ny)
        put (sections, n, peak (row.peak2Hz, row.peak2GainDb, row.peak2Q, sr));
    return n;
}

double sectionResponseDb (const dsp::BiquadCoefs& c, double w) noexcept
{
    const std::complex<double> z = std::polar (1.0, -w);
    const auto h = (c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z);
    return 20.0 * std::log10 (std::max (std::abs (h), 1e-12));
}

double voicingResponseDb (int voicing, bool bankB, double hz, double sr) noexcept
{
    if (voicing <= 0)
        return 0.0;
    const auto& r = voicingRecord (std::min (voicing, 31) - 1);
    dsp::StereoBiquad sections[9];
    const int n = bankB ? designVoicingBankB (r, sr, sections) : designVoicingBankA (r, sr, sections);
    double db = bankB ? 0.0 : r.outputGainDb;
    for (int k = 0; k < n; ++k)
        db += sectionResponseDb (sections[k].c, 2.0 * pi * hz / sr);
    return db;
}

double pingPongResponseDb (int voicing, double hz, double sr) noexcept
{
    if (voicing < 1)
        return 0.0;
    dsp::StereoBiquad sections[6];
    const int n = designPingPongVoicing (voicing, sr, sections);
    double db = 20.0 * std::log10 ((double) (float) std::pow (10.0, pingPongVoicing (std::clamp (voicing, 1, 31) - 1).levelDb / 20.0));
    for (int k = 0; k < n; ++k)
        db += sectionResponseDb (sections[k].c, 2.0 * pi * hz / sr);
    return db;
}

double curveAtDrive (const float (&points)[5], double driveDb) noexcept
{
    const double g = std::clamp (driveDb, 0.0, 24.0) / 6.0;
    const int s = std::min ((int) g, 3);
    const double t = g - s;
    return points[s] + t * (points[s + 1] - points[s]);
}

double saturationGainDb (int voicing, int satType, double driveDb, double levelDb) noexcept
{
    const auto& r = satType >= 1 ? saturationTypeRecord (std::min (satType, 6)) : voicingRecord (std::clamp (voicing - 1, 0, 30));
    const auto& s = r.saturation;
    if (s.kind != 0)
    {
        const double d = levelDb - curveAtDrive (r.satThresholdDb, driveDb);
        const double k = 1.0 - 1.0 / std::max (s.ratio, 1.0);
        const double reduction = d < -3.0 ? 0.0 : (d > 3.0 ? k * d : k * (d + 3.0) * (d + 3.0) / 12.0);
        return curveAtDrive (r.satMakeupDb, driveDb) - reduction;
    }
    const double x0 = std::pow (10.0, levelDb / 20.0), gi = std::pow (10.0, curveAtDrive (r.satInGainDb, driveDb) / 20.0);
    const double p = s.exponent, b = s.bias;
    const auto shape = [p] (double a) { return a / std::pow (std::pow (std::abs (a), p) + 1.0, 1.0 / p); };
    const double slope = std::pow (std::pow (std::abs (b), p) + 1.0, -1.0 - 1.0 / p);
    double sumS = 0.0, sumC = 0.0;
    for (int u = 0; u < 64; ++u)
    {
        const double theta = 2.0 * pi * u / 64.0;
        const double y = (shape (x0 * gi * std::sin (theta) + b) - shape (b)) / slope;
        sumS += y * std::sin (theta);
        sumC += y * std::cos (theta);
    }
    const double amplitude = 2.0 * std::sqrt (sumS * sumS + sumC * sumC) / 64.0 / (x0 * gi);
    return curveAtDrive (r.satOutGainDb, driveDb) + 20.0 * std::log10 (std::max (amplitude, 1e-12));
}
} // namespace kelv::echosuite::echoform
