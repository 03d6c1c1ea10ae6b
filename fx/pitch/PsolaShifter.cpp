#include "fx/pitch/PsolaShifter.h"

#include <algorithm>
#include <cmath>

namespace kelv::pitch
{
namespace
{
constexpr double pi = 3.14159265358979323846;
}

PsolaShifter::PsolaShifter()
    : inputL (ringSize), inputR (ringSize), outputL (ringSize), outputR (ringSize), analysis (ringSize), weight (ringSize)
{
    configure (sampleRate, maxPeriod, delay);
}

void PsolaShifter::configure (double rate, double longestPeriod, int outputDelay) noexcept
{
    sampleRate = rate > 0.0 ? rate : 44100.0;
    maxPeriod = std::clamp (longestPeriod, 16.0, 4096.0);
    delay = std::clamp (outputDelay, 8, 16384);
    analysisDelay = 0;
    const int s = (int) std::lround (sampleRate * 128.0 / 44100.0);
    const int e = delay >= 14 ? (delay - 4) / 2 : 4;
    unvoicedSpacing = s < 4 ? 4 : std::min (s, e);
    analysisCoefficient = (float) (1.0 - std::exp (-2.0 * pi * 900.0 / sampleRate));
    reset();
}

void PsolaShifter::reset() noexcept
{
    for (auto* r : { &inputL, &inputR, &outputL, &outputR, &analysis, &weight })
        std::fill (r->begin(), r->end(), 0.0f);
    marks.fill (PitchMark {});
    markHead = markCount = 0;
    inputCount = 0;
    nextMark = synthesisPos = lastVoicedMark = period = 0.0;
    pitchRatio = formantRatio = 1.0;
    voiced = lastGrainVoiced = false;
    analysisState = 0.0f;
}

void PsolaShifter::setAnalysisDelay (int d) noexcept
{
    int limit = delay - (int) std::ceil (1.5 * maxPeriod);
    if (limit < 1)
        limit = 0;
    analysisDelay = d < 0 ? 0 : std::min (d, limit);
}

void PsolaShifter::setPeriod (double p, bool v) noexcept
{
    voiced = v && p >= 2.0 && p <= 1.5 * maxPeriod;
    if (voiced)
        period = p;
}

void PsolaShifter::setRatios (double r, double f) noexcept
{
    pitchRatio = std::isfinite (r) ? std::clamp (r, 0.25, 4.0) : 1.0;
    formantRatio = std::isfinite (f) ? std::clamp (f, 0.5, 2.0) : 1.0;
}

float PsolaShifter::readCubic (int channel, double x) const noexcept
{
    const auto k = (std::int64_t) std::floor (x);
    if (! (k >= 1 && k + 2 < inputCount && k > inputCount - 32766))
        return 0.0f;
    const auto& r = channel == 0 ? inputL : inputR;
    const float t = (float) (x - (double) k);
    const float p0 = r[ring (k - 1)], p1 = r[ring (k)], p2 = r[ring (k + 1)], p3 = r[ring (k + 2)];
    return ((((p3 - p0) * 0.5f + (p1 - p2) * 1.5f) * t + (p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3)) * t + (p2 - p0) * 0.5f) * t + p1;
}

void PsolaShifter::addMark (const PitchMark& mark) noexcept
{
    if (markCount == markCapacity)
    {
        markHead = (markHead + 1) % markCapacity;
        --markCount;
    }
    marks[(std::size_t) ((markHead + markCount) % markCapacity)] = mark;
    ++markCount;
}

double PsolaShifter::markScore (std::int64_t p, bool correlate, double T) const noexcept
{
    if (! correlate)
        return analysis[ring (p)];
    const auto H = (std::int64_t) T;
    const auto s = std::max<std::int64_t> (1, H / 256);
    const auto L = (std::int64_t) std::llround (lastVoicedMark);
    double sum = 0.0;
    for (auto k = -H; k <= 0; k += s)
        sum += (double) analysis[ring (L + k)] * analysis[ring (p + k)];
    return sum;
}

void PsolaShifter::placeMarks() noexcept
{
    const double a = (double) (inputCount - 1 - analysisDelay);
    if (nextMark < a - 2.0 * maxPeriod)
        nextMark = a;
    const auto ratiosMark = [this] (double position, float spacing, bool isVoiced)
    { return PitchMark { position, spacing, isVoiced, (float) pitchRatio, (float) formantRatio }; };

    if (! voiced || period <= 0.0)
    {
        if (nextMark <= a)
        {
            addMark (ratiosMark (nextMark, (float) unvoicedSpacing, false));
            nextMark += unvoicedSpacing;
        }
    }
    else if (const double T = period; nextMark + T / 4.0 <= a)
    {
        const auto lo = std::max ((std::int64_t) std::ceil (nextMark - T / 4.0), inputCount - 32767);
        const auto hi = (std::int64_t) std::floor (nextMark + T / 4.0);
        const double sinceLast = (double) lo - lastVoicedMark;
        const bool correlate = lastVoicedMark > 0.0 && T / 2.0 < sinceLast && sinceLast < 1.5 * T && lastVoicedMark - 2.0 * T > (double) (inputCount - 32766);
        const auto scored = [&] (std::int64_t p)
        { return markScore (p, correlate, T) - (correlate ? 0.0 : std::abs ((double) p - nextMark) * 0.0001 / T); };
        double best = (double) lo;
        if (lo <= hi)
        {
            auto bestIndex = lo;
            double bestScore = scored (lo);
            for (auto p = lo + 1; p <= hi; ++p)
                if (const double sc = scored (p); sc > bestScore)
                {
                    bestScore = sc;
                    bestIndex = p;
                }
            best = (double) bestIndex;
            if (lo < bestIndex && bestIndex < hi)
            {
                const double sm = markScore (bestIndex - 1, correlate, T), s0 = markScore (bestIndex, correlate, T),
                             sp = markScore (bestIndex + 1, correlate, T);
                if (const double den = sm - 2.0 * s0 + sp; den < 0.0)
                    best += std::clamp ((sm - sp) * 0.5 / den, -0.5, 0.5);
            }
        }
        if (correlate)
            best += lastVoicedMark - std::round (lastVoicedMark);
        addMark (ratiosMark (best, (float) T, true));
        lastVoicedMark = best;
        nextMark = best + T;
    }
    const double oldest = (double) (inputCount - 1 - delay) - 2.0 * maxPeriod - 8.0;
    while (markCount > 1 && markAt (0).position < oldest)
    {
        markHead = (markHead + 1) % markCapacity;
        --markCount;
    }
}

void PsolaShifter::processFrame (const float* input, float* output, int channels) noexcept
{
    channels = std::clamp (channels, 1, 2);
    const auto i = inputCount;
    const auto clean = [] (float v) { return std::isfinite (v) ? v : 0.0f; };
    inputL[ring (i)] = clean (input[0]);
    float m = inputL[ring (i)];
    if (channels == 2)
    {
        inputR[ring (i)] = clean (input[1]);
        m = (inputL[ring (i)] + inputR[ring (i)]) * 0.5f;
    }
    analysisState += (m - analysisState) * analysisCoefficient;
    if (! std::isfinite (analysisState))
        analysisState = 0.0f;
    analysis[ring (i)] = analysisState;
    ++inputCount;
    placeMarks();

    const auto o = inputCount - 1 - delay;
    for (int grain = 0; grain < 64; ++grain)
    {
        if (synthesisPos < (double) o - maxPeriod)
            synthesisPos = (double) o;
        if ((double) o < synthesisPos - 2.5 * maxPeriod)
            break;
        const PitchMark* nearest = nullptr;
        for (int k = 0; k < markCount; ++k)
        {
            const auto& mk = markAt (k);
            const double end = mk.voiced ? mk.position + mk.period + 2.0 : mk.position;
            if (end > (double) (inputCount - 1))
                continue;
            if (nearest == nullptr || std::abs (mk.position - synthesisPos) < std::abs (nearest->position - synthesisPos))
                nearest = &mk;
        }
        const bool grainVoiced = nearest != nullptr && nearest->voiced;
        double P = 0.0, f = 1.0, r = 1.0, centre = synthesisPos, half = unvoicedSpacing;
        if (grainVoiced)
        {
            P = nearest->period;
            f = nearest->formantRatio;
            r = nearest->pitchRatio;
            centre = nearest->position;
            half = P / f;
            if (! lastGrainVoiced && (double) (o - 1) < centre - half)
                synthesisPos = centre;
            if ((double) o < synthesisPos - half)
                break;
        }
        else
        {
            centre = synthesisPos;
            if ((double) o < synthesisPos - half || (double) (inputCount - 1) < synthesisPos + half + 2.0)
                break;
        }
        const double gain = std::clamp (f / r, 0.25, 4.0);
        const auto from = std::max ((std::int64_t) std::ceil (synthesisPos - half), o);
        const auto to = std::min ((std::int64_t) std::floor (synthesisPos + half), o + 32767);
        for (auto j = from; j <= to; ++j)
        {
            const double u = ((double) j - synthesisPos) / half;
            if (std::abs (u) >= 1.0)
                continue;
            const float w = (float) ((0.5 + 0.5 * std::cos (pi * u)) * gain);
            const double source = ((double) j - synthesisPos) * f + centre;
            outputL[ring (j)] += w * readCubic (0, source);
            if (channels == 2)
                outputR[ring (j)] += w * readCubic (1, source);
            weight[ring (j)] += w;
        }
        double step = grainVoiced ? P / r : (double) unvoicedSpacing;
        if (grainVoiced && std::abs (f - 1.0) < 0.001)
            if (const double g = 1.0 - std::abs (r - 1.0) / 0.002; g > 0.0)
                step += g * std::clamp ((centre - synthesisPos) * 0.5, -0.0005 * P, 0.0005 * P);
        synthesisPos += step;
        lastGrainVoiced = grainVoiced;
    }

    if (o < 0)
    {
        output[0] = 0.0f;
        if (channels == 2)
            output[1] = 0.0f;
        return;
    }
    output[0] = outputL[ring (o)];
    outputL[ring (o)] = 0.0f;
    if (channels == 2)
    {
        output[1] = outputR[ring (o)];
        outputR[ring (o)] = 0.0f;
    }
    const float s = weight[ring (o)];
    if (normalisation > 0.0f && s > 0.001f)
    {
        const float q = std::clamp (s, 0.5f, 2.0f);
        const float g = normalisation * (1.0f / q - 1.0f) + 1.0f;
        output[0] *= g;
        if (channels == 2)
            output[1] *= g;
    }
    weight[ring (o)] = 0.0f;
}
} // namespace kelv::pitch
