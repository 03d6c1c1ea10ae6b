#include "fx/suites/mixsuite/Leveler.h"

#include "fx/suites/mixsuite/ChannelBlock.h"
#include "fx/suites/mixsuite/MixHiss.h"
#include "fx/suites/mixsuite/MixParams.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kelv::mixsuite::glow
{
namespace
{
constexpr double pi = 3.14159265358979323846;

struct DialPoint
{
    double dial, value;
};

constexpr DialPoint thresholdPoints[] = { { 35, 12.4 },    { 40, 2.6 },      { 45, -7.19 },    { 45.72, -8.59 }, { 50, -16.97 },  { 55, -20.05 },
                                          { 60.16, -23.33 }, { 60.48, -23.53 }, { 60.6, -23.62 }, { 61.16, -23.96 }, { 61.28, -24.03 }, { 62.6, -24.78 },
                                          { 63.08, -25.07 }, { 70, -29.37 },    { 80, -34.05 },   { 90, -37.27 },   { 100, -40.47 } };
constexpr DialPoint emphasisPoints[] = { { 0, 6.15 }, { 25, 3.07 }, { 50, 0 }, { 75, -2.77 }, { 100, -5.63 } };
constexpr DialPoint gainPoints[] = { { 0, -51.36 },   { 10, -34.95 },  { 20, -18.05 }, { 30, -2.55 },   { 40, 8.45 },  { 45, 12.65 },
                                     { 48.56, 15.64 }, { 48.96, 15.98 }, { 49.6, 16.51 }, { 49.84, 16.72 }, { 50, 16.85 }, { 50.16, 16.98 },
                                     { 55, 20.75 },   { 60, 24.66 },   { 70, 29.67 },  { 80, 33.68 },   { 90, 35.19 }, { 100, 38.7 } };
constexpr DialPoint makeupPoints[] = { { 0, -1.48 }, { 10, -1.32 }, { 20, -1.17 }, { 30, -1.01 }, { 40, -0.86 }, { 46, 0 },
                                       { 50, 2.85 }, { 55, 3.55 },  { 60, 6.07 },  { 62.6, 6.78 }, { 65, 7.42 },  { 70, 8.73 },
                                       { 75, 10.05 }, { 80, 11.37 }, { 85, 12.69 }, { 90, 14.01 }, { 95, 15.33 }, { 100, 16.65 } };
constexpr double humLevels60[12] = { -5.89, -4.925, -5.935, -5.245, -6.09, -6.005, -6.09, -6.155, -6.435, -6.07, -6.385, -6.605 };
constexpr double humLevels50[12] = { -5.86, -4.935, -5.91, -5.26, -6.125, -6.03, -6.33, -6.32, -6.385, -6.19, -6.275, -6.275 };

template <size_t n>
double curve (const DialPoint (&points)[n], double x, bool extendBelow = false) noexcept
{
    if (std::isnan (x))
        x = 0.0;
    x = std::clamp (x, 0.0, 100.0);
    if (x <= points[0].dial)
    {
        if (! extendBelow)
            return points[0].value;
        const double slope = (points[1].value - points[0].value) / (points[1].dial - points[0].dial);
        return points[0].value + slope * (x - points[0].dial);
    }
    for (size_t i = 1; i < n; ++i)
        if (x <= points[i].dial)
            return points[i - 1].value + (x - points[i - 1].dial) / (points[i].dial - points[i - 1].dial) * (points[i].value - points[i - 1].value);
    return points[n - 1].value;
}


struct OptoSettings
{
    double gainDial = 40, peakReductionDial = 46, emphasisDial = 50;
    bool limit = false, optoLawMeasured = true, autoMakeup = false, optoReleaseMeasured = true;
    double makeupRefDial = 46;
};

/** The measured engine: a two-component light model of the cell in a feedback loop, a
    frequency-dependent gain cell, a tube-like output stage and the output transformer filter. */
class OptoModel
{
public:
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        reset();
    }

    void reset() noexcept
    {
        fast = slow = smoothedReduction = drive = 0.0;
        for (int c = 0; c < 2; ++c)
        {
            cellOut[c] = cellInPrev[c] = cellState[c] = inPrev[c] = 0.0;
            for (int k = 0; k < 3; ++k)
                xHistory[c][k] = yHistory[c][k] = 0.0;
        }
        sideChain.clear();
    }

    float process (float* left, float* right, int count, const OptoSettings& s) noexcept
    {
        const double fs = sampleRate, m = -1000.0 / fs;
        if (fs != designedRate)
        {
            designedRate = fs;
            const double w = 2.0 * pi * std::min (8560.034, 0.45 * fs) / fs;
            const double alpha = std::sin (w) / 0.7613706, a = 1.6141074796318517;
            sideChain.c = dsp::normalise (1.0 + alpha * a, -2.0 * std::cos (w), 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * std::cos (w), 1.0 - alpha / a);
        }
        double d = thresholdOffsetDb (s.peakReductionDial, s.emphasisDial);
        if (s.limit)
            d += s.optoLawMeasured ? 0.8281 : 0.88;
        const double scale = std::pow (10.0, (d - 33.33189) / 20.0);
        const double threshold = std::pow (10.0, (d - 34.16184) / 20.0);
        const double e = s.limit ? (s.optoLawMeasured ? 10.6297 : 12.0) : 2.147392;
        const bool floor = s.limit && s.optoLawMeasured;
        const double g = floor ? 0.015 : 0.0, h = floor ? 0.030060763026282307 : 0.0;
        double makeupDb = gainDialToDb (s.gainDial) + 0.034902;
        if (s.optoLawMeasured && s.autoMakeup)
            makeupDb += makeupCurveDb (s.peakReductionDial) - makeupCurveDb (s.makeupRefDial);
        const double makeupGain = std::pow (10.0, makeupDb / 20.0);

        const bool measuredRelease = s.optoReleaseMeasured;
        const double slowAttack = std::exp (m / (measuredRelease ? 4622.87 : 27033.11));
        const double reductionRise = std::exp (m / 162.5647), reductionFall = std::exp (m);
        const double o = (s.limit && s.optoLawMeasured && measuredRelease) ? 1.0 - std::exp (m / 48.29348) : 1.0;
        const double t = measuredRelease ? 0.626219 : 0.6198693;
        const double fastW = measuredRelease ? 3.77134 : 6.083167, fastP = measuredRelease ? 1.8446 : 1.560733, fastB = measuredRelease ? 4.51261 : 0.0;
        const double slowExp = measuredRelease ? 3.36638 : 3.937137, slowFactor = measuredRelease ? 8.63099 : 16.65784, slowLinear = measuredRelease ? 0.337878 : 0.0;
        double largest = 0.0;
        float* io[2] = { left, right };

        for (int i = 0; i < count; ++i)
        {
            double level = 0.0;
            for (int c = 0; c < 2; ++c)
            {
                const auto v = (float) (inPrev[c] * g + cellOut[c]);
                level = std::max (level, (double) std::abs ((float) runChannel (sideChain, v, c)));
            }
            const double a = level > threshold ? std::pow ((level - threshold) / scale, e) : 0.0;
            double hDrive = (smoothedReduction * 2.321769 + 1.0) * a;
            double iDrive = hDrive;
            if (measuredRelease)
            {
                iDrive = std::min (45.57088, hDrive);
                hDrive = std::min (250.0, hDrive);
            }
            drive = o < 1.0 ? drive + (hDrive * t - drive) * o : hDrive * t;
            iDrive *= 1.0 - t;

            if (iDrive <= fast)
                fast = std::max (iDrive, fast - (fastW * std::pow (fast, fastP) + fastB * fast) / fs);
            else if (measuredRelease)
                fast = std::min (fast + std::pow (fast + 1.0, 0.3369957) * 0.2006814 * 1000.0 / fs,
                                 fast + (1.0 - std::exp (std::pow (fast + 1.0, 1.484398) * m / 66.76061)) * (iDrive - fast));
            else
            {
                const double lg = std::log (1.0 + fast), li = std::log (1.0 + iDrive);
                fast = std::exp (lg + (1.0 - std::exp (std::pow (fast + 1.0, 0.3359726) * m / 12.43423)) * (li - lg)) - 1.0;
            }
            if (drive > slow)
                slow += (drive - slow) * (1.0 - slowAttack);
            else
                slow = std::max (drive, slow - (slowFactor * std::pow (slow, slowExp) + slowLinear * slow) / fs);

            const double cell = std::max (h, 1.0 / (fast + 1.0 + slow));
            const double target = 1.0 - cell;
            smoothedReduction += (target - smoothedReduction) * (1.0 - (smoothedReduction < target ? reductionRise : reductionFall));

            const double k2 = 2.0 * fs;
            const double p = ((0.4374144 - 0.4175737 * cell) * (1.0 - cell) + cell) * k2;
            const double q = (cell + 1.0) * 43045.05953072635;
            const double r = p / q + 1.0;
            const double b0 = cell * (k2 / q + 1.0) / r, b1 = cell * (1.0 - k2 / q) / r, a1 = (1.0 - p / q) / r;
            for (int c = 0; c < 2; ++c)
            {
                const double input = io[c][i];
                cellOut[c] = b0 * input + b1 * cellInPrev[c] - a1 * cellState[c];
                cellInPrev[c] = input;
                cellState[c] = cellOut[c];
                inPrev[c] = input;

                double y = cellOut[c] * makeupGain;
                y = y + 0.01176161 * y * y + 0.02052627 * y * y * y;
                auto& xh = xHistory[c];
                auto& yh = yHistory[c];
                const double out = 0.94821 * y - 1.13885 * xh[0] + 0.19868 * xh[1] - 0.00757 * xh[2] + 1.21822 * yh[0] - 0.20333 * yh[1] - 0.0158 * yh[2];
                xh[2] = xh[1];
                xh[1] = xh[0];
                xh[0] = y;
                yh[2] = yh[1];
                yh[1] = yh[0];
                yh[0] = out;
                io[c][i] = (float) out;
            }
            largest = std::max (largest, -20.0 * std::log10 (std::max (cell, 1e-12)));
        }
        maxReductionDb = (float) largest;
        return maxReductionDb;
    }

    float maxReductionDb = 0.0f;

private:
    double sampleRate = 48000.0;
    double fast = 0, slow = 0, smoothedReduction = 0, drive = 0;
    double cellOut[2] {}, cellInPrev[2] {}, cellState[2] {}, inPrev[2] {};
    double xHistory[2][3] {}, yHistory[2][3] {};
    StereoBiquad sideChain;
    double designedRate = 0.0;
};

class Leveler final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 44100.0;
        const auto k = [this] (double seconds) { return std::exp (-1.0 / (seconds * sampleRate)); };
        attack1ms = k (0.001);
        release30ms = k (0.03);
        attack10ms = k (0.01);
        release50ms = k (0.05);
        attack400ms = k (0.4);
        memoryRise2s = k (2.0);
        memoryFall8s = k (8.0);
        makeup500ms = k (0.5);
        engine.prepare (sampleRate);
        clearState();
    }

    void reset() noexcept override
    {
        engine.reset();
        clearState();
    }

    float readout (int index) const noexcept override { return index >= 0 && index < 4 ? readouts[index] : 0.0f; }

    void process (float* left, float* right, int count, const float* params, double) noexcept override
    {
        readouts[2] = stereoPeak (left, right, count);
        const auto mix = (float) clampUnit (params[4]);
        const auto trim = (float) std::pow (10.0, trimFromParam (params[5]) / 20.0);
        const int mains = params[9] < 0.25f ? 0 : (params[9] < 0.75f ? 50 : 60);
        if (params[7] >= 0.5f)
            processMeasured (left, right, count, params, mix, trim, mains);
        else
            processClassic (left, right, count, params, mix, trim, mains);
        readouts[1] = 0.0f;
        readouts[3] = stereoPeak (left, right, count);
    }

private:
    void clearState() noexcept
    {
        shelf.clear();
        makeupDb = envelope = fastReduction = slowReduction = memory = 0.0;
        cellOutLeft = cellOutRight = 0.0f;
    }

    void processMeasured (float* left, float* right, int count, const float* p, float mix, float trim, int mains) noexcept
    {
        OptoSettings s;
        s.peakReductionDial = 100.0 * clampUnit (p[0]);
        s.gainDial = 100.0 * clampUnit (p[1]);
        s.limit = p[2] >= 0.5f;
        s.emphasisDial = 100.0 * clampUnit (p[3]);
        s.autoMakeup = p[6] >= 0.5f;
        s.optoLawMeasured = p[8] >= 0.5f;
        s.optoReleaseMeasured = p[10] >= 0.5f;
        s.makeupRefDial = 100.0 * clampUnit (p[11]);
        for (int start = 0; start < count; start += 1024)
        {
            const int n = std::min (1024, count - start);
            float* l = left + start;
            float* r = right + start;
            std::copy (l, l + n, dryLeft);
            std::copy (r, r + n, dryRight);
            engine.process (l, r, n, s);
            if (mains != 0)
                addAnalog (l, r, n, mains);
            for (int i = 0; i < n; ++i)
            {
                l[i] = (l[i] * mix + dryLeft[i] * (1.0f - mix)) * trim;
                r[i] = (r[i] * mix + dryRight[i] * (1.0f - mix)) * trim;
            }
        }
        readouts[0] = (float) std::clamp (engine.maxReductionDb / 30.0, 0.0, 1.0);
    }

    void processClassic (float* left, float* right, int count, const float* p, float mix, float trim, int mains) noexcept
    {
        const double pr = p[0];
        const double threshold = pr > 0.0 ? std::pow (10.0, (60.0 * std::min (pr, 1.0) - 20.0) / 20.0) : 0.0;
        const double exponent = p[2] >= 0.5f ? 9.0 : 2.0;
        {
            const double w = 2.0 * pi * 2500.0 / sampleRate;
            const double a = std::pow (10.0, 10.0 * clampUnit (p[3]) / 40.0);
            const double alpha = std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * 0.4285714 + 2.0);
            shelf.c = dsp::highShelfAlpha (a, std::cos (w), alpha);
        }
        const double gainW = std::pow (10.0, gainFromParam (p[1]) / 20.0);
        const bool autoMakeup = p[6] >= 0.5f;
        double largest = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const auto l0 = (float) runChannel (shelf, cellOutLeft, 0);
            const auto r0 = (float) runChannel (shelf, cellOutRight, 1);
            const double level = std::max (std::abs (l0), std::abs (r0));
            envelope = envelope * (level > envelope ? attack1ms : release30ms) + (1.0 - (level > envelope ? attack1ms : release30ms)) * level;
            const double o = std::pow (envelope * threshold, exponent);
            const double kf = o > fastReduction ? attack10ms : release50ms;
            fastReduction = fastReduction * kf + (1.0 - kf) * o;
            const double releaseTime = memory * 4.6 + 0.4;
            const double ks = o > slowReduction ? attack400ms : std::exp (-1.0 / (releaseTime * sampleRate));
            slowReduction = slowReduction * ks + (1.0 - ks) * o;
            const double memoryTarget = o > 0.1 ? 1.0 : 0.0;
            const double km = memoryTarget > memory ? memoryRise2s : memoryFall8s;
            memory = memory * km + (1.0 - km) * memoryTarget;
            const auto g = (float) (1.0 / (0.7 * fastReduction + 0.3 * slowReduction + 1.0));
            cellOutLeft = left[i] * g;
            cellOutRight = right[i] * g;
            const double reduction = -20.0 * std::log10 (std::max ((double) g, 1e-12));
            double outGain = gainW;
            if (autoMakeup)
            {
                makeupDb = makeupDb * makeup500ms + (1.0 - makeup500ms) * reduction;
                outGain = gainW * std::pow (10.0, 0.66 * makeupDb / 20.0);
            }
            float wetL = (float) (cellOutLeft * outGain), wetR = (float) (cellOutRight * outGain);
            if (mains != 0)
                addAnalog (&wetL, &wetR, 1, mains);
            left[i] = (wetL * mix + left[i] * (1.0f - mix)) * trim;
            right[i] = (wetR * mix + right[i] * (1.0f - mix)) * trim;
            largest = std::max (largest, reduction);
        }
        readouts[0] = (float) std::clamp (largest / 30.0, 0.0, 1.0);
    }

    void addAnalog (float* left, float* right, int count, int mains) noexcept
    {
        if (mains != humMains)
        {
            humMains = mains;
            const double* levels = mains == 50 ? humLevels50 : humLevels60;
            for (int h = 0; h < 12; ++h)
                humAmplitude[h] = std::pow (10.0, levels[h]);
        }
        float* io[2] = { left, right };
        std::uint32_t* states[2] = { &noiseStateLeft, &noiseStateRight };
        float* pinks[2] = { pinkLeft, pinkRight };
        for (int i = 0; i < count; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto& s = *states[c];
                const float e = hissSample (s);
                float* pk = pinks[c];
                pk[0] = 0.99765f * pk[0] + 0.099046f * e;
                pk[1] = 0.963f * pk[1] + 0.2965164f * e;
                pk[2] = 0.57f * pk[2] + 1.0526913f * e;
                io[c][i] += (pk[0] + pk[1] + pk[2] + 0.1848f * e) * 0.000011322f;
            }
            double hum = 0.0;
            for (int h = 0; h < 12; ++h)
                hum += humAmplitude[h] * std::sin (2.0 * pi * (h + 1) * humPhase);
            left[i] += (float) hum;
            right[i] += (float) hum;
            humPhase += mains / sampleRate;
            if (humPhase >= 1.0)
                humPhase -= 1.0;
        }
    }

    std::uint32_t noiseStateLeft = 0x9e3779b9u, noiseStateRight = 0x85ebca6bu;
    float pinkLeft[3] {}, pinkRight[3] {};
    double humPhase = 0.0;
    double humAmplitude[12] {};
    int humMains = 0;
    double sampleRate = 44100.0;
    OptoModel engine;
    float dryLeft[1024] {}, dryRight[1024] {};
    StereoBiquad shelf;
    double envelope = 0, fastReduction = 0, slowReduction = 0, memory = 0;
    double attack1ms = 0, release30ms = 0, attack10ms = 0, release50ms = 0, attack400ms = 0, memoryRise2s = 0, memoryFall8s = 0;
    double makeupDb = 0, makeup500ms = 0;
    float cellOutLeft = 0, cellOutRight = 0;
    float readouts[4] {};
};
} // namespace

double thresholdCurveDb (double dial) noexcept { return curve (thresholdPoints, dial, true); }
double emphasisCurveDb (double dial) noexcept { return curve (emphasisPoints, dial); }
double gainDialToDb (double dial) noexcept { return curve (gainPoints, dial); }
double makeupCurveDb (double dial) noexcept { return curve (makeupPoints, dial); }
double thresholdOffsetDb (double peakReductionDial, double emphasisDial) noexcept
{
    return thresholdCurveDb (peakReductionDial) + 24.78 + emphasisCurveDb (emphasisDial);
}

double gainDbToDial (double db) noexcept
{
    if (std::isnan (db))
        return 0.0;
    if (db < gainPoints[0].value)
        return std::clamp ((db + 51.36) * 10.0 / 16.41, 0.0, 100.0);
    for (size_t i = 1; i < std::size (gainPoints); ++i)
        if (db <= gainPoints[i].value)
            return gainPoints[i - 1].dial + (db - gainPoints[i - 1].value) / (gainPoints[i].value - gainPoints[i - 1].value) * (gainPoints[i].dial - gainPoints[i - 1].dial);
    return 100.0;
}

std::unique_ptr<Effect> createLeveler()
{
    return std::make_unique<Leveler>();
}
} // namespace kelv::mixsuite::glow
