// Message thread: the image object of a Vozude part, read from the part's remainder bytes.
#include "instruments/vozude/VozudeImage.h"

#include "instruments/vozude/VozudeCurve.h"
#include "instruments/vozude/VozudeState.h"
#include "io/drp/DrpBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::vozude
{
namespace
{
double f64At (const std::uint8_t* p) noexcept
{
    double v;
    std::memcpy (&v, p, 8);
    return v;
}

float f32At (const std::uint8_t* p) noexcept
{
    float v;
    std::memcpy (&v, p, 4);
    return v;
}

/** Brightness 0..255 as amplitude 0..1: (256^(A/255) - 1) / 255, in single precision. */
float brightnessAmplitude (float a) noexcept { return std::expm1 (a * 0.021745794f) * 0.003921569f; }

double roundEven (double x) noexcept { return std::nearbyint (x); }

/** 1 / the loudest column's weighted energy root, the rows weighted 1 / (k + 1). */
float loudnessNorm (const std::vector<float>& plane, int columns, int rows, int stride)
{
    std::vector<double> terms ((size_t) rows);
    float loudest = 0.0f;
    for (int q = 0; q < columns; ++q)
    {
        const float* column = plane.data() + (size_t) q * (size_t) stride;
        for (int k = 0; k < rows; ++k)
        {
            const float t = brightnessAmplitude (column[k]) * (float) (1.0 / (k + 1));
            terms[(size_t) k] = (double) (t * t);
        }
        loudest = std::max (loudest, (float) pairwiseSumDouble (terms.data(), terms.size()));
    }
    return (float) (1.0 / std::max ((double) std::sqrt (loudest), 1.0 / 4096.0));
}

} // namespace

std::vector<float> vozudePitchTrack (const std::vector<float>& A, const std::vector<float>& B, int W, int R, int stride)
{
    const float t = (float) (R + 1) / 512.0f;
    const int maxFund = std::min (R - 3, (int) std::lround (64.0f * t));
    const int H = (int) std::lround (50.0f * t);
    const int half = R / 2;
    constexpr float weights[6] = { 1.0f, 0.5f, 1.0f / 3.0f, 0.25f, 0.2f, 1.0f / 6.0f };
    std::vector<float> energy ((size_t) R, 0.0f), u ((size_t) stride + 1, 0.0f), fr ((size_t) R), v ((size_t) W);
    for (int q = 0; q < W; ++q)
    {
        const float* a = A.data() + (size_t) q * (size_t) stride;
        const float* b = B.data() + (size_t) q * (size_t) stride;
        const auto dev = [&] (int k) { return k >= 0 && k < stride ? b[k] : 0.0f; };
        for (int k = 0; k < stride; ++k)
            u[(size_t) k] = brightnessAmplitude (a[k]);
        for (int k = 0; k < R; ++k)
        {
            fr[(size_t) k] = std::max (0.0f, (float) k + b[k]) + 1.0f;
            const float e = u[(size_t) k] / (fr[(size_t) k] * fr[(size_t) k]);
            energy[(size_t) k] = 0.75f * energy[(size_t) k] + 0.25f * e * e;
        }
        const auto rowOf = [R] (double x) { return (int) std::clamp (std::nearbyint (x), 0.0, (double) (R - 1)); };
        int best = 2;
        float bestScore = -1.0f;
        for (int f = 2; f <= maxFund; ++f)
        {
            float score = 0.0f;
            for (int h = 1; h <= 6; ++h)
                score += std::sqrt (energy[(size_t) rowOf ((double) (b[f] + (float) f + 1.0f) * h - 1.0)] * weights[h - 1]);
            if (score > bestScore)
            {
                bestScore = score;
                best = f;
            }
        }
        const float peak = u[(size_t) best];
        const float M = (float) maxFund;
        if (best >= 3 && peak * (M + 1.0f) < u[(size_t) best - 1] * (M + 2.0f))
            --best;
        else if (best < R && (M + 2.0f) * u[(size_t) best + 1] > peak * (M + 3.0f))
            ++best;
        const auto n = [&] (int k) {
            if (k < 0 || k >= R)
                return 0.0f;
            const float x = u[(size_t) k] / fr[(size_t) k];
            return x * x;
        };
        float sumA = 0.0f, sumB = 0.0f;
        for (int h = 2; h <= H; ++h)
        {
            const int i1 = std::max ((int) std::nearbyint ((double) (dev (best) + (float) best + 1.0f) * h - 1.0), 0);
            if (i1 >= half)
                break;
            sumA += n (i1);
            const int i2 = (int) std::nearbyint ((double) (dev (best + 2) + (float) best + 3.0f) * h - 1.0);
            if (i2 >= half)
                break;
            sumB += n (std::max (i2, 0) + 2);
        }
        v[(size_t) q] = 3.0f * sumB <= sumA ? (float) best + dev (best) : 10000.0f;
    }
    for (auto& x : v)
        x = std::max (x, 0.0f);
    if (W > 4)
        for (int i = 2; i < W - 2;)
        {
            float m = 0.0f;
            for (int j = i - 2; j <= i + 2; ++j)
                m += v[(size_t) j];
            if (m < 10000.0f && std::abs (v[(size_t) i] - 0.2f * m) >= 2.0f)
            {
                v[(size_t) i] = 0.2f * m;
                i += 3;
            }
            else
                ++i;
        }
    // Unvoiced runs take their neighbours' values, the first half the left one.
    for (int i = 0; i < W;)
    {
        if (v[(size_t) i] < 10000.0f)
        {
            ++i;
            continue;
        }
        int end = i;
        while (end + 1 < W && v[(size_t) end + 1] >= 10000.0f)
            ++end;
        float left, right;
        if (end + 1 < W)
        {
            right = v[(size_t) end + 1];
            left = i >= 1 ? v[(size_t) i - 1] : right;
        }
        else
            left = right = i >= 1 ? v[(size_t) i - 1] : 0.0f;
        const int firstHalf = (end - i + 1) / 2;
        for (int j = i; j <= end; ++j)
            v[(size_t) j] = j - i < firstHalf ? left : right;
        i = end + 1;
    }
    std::vector<float> track ((size_t) W);
    const auto P = [&] (int i) { return (double) v[(size_t) std::clamp (i - 4, 0, W - 1)]; };
    constexpr double taps[7] = { 0.14644662f, 0.5, 0.8535534f, 1.0, 0.8535534f, 0.5, 0.14644662f };
    for (int q = 0; q < W; ++q)
    {
        double sum = 0.0;
        for (int k = 0; k < 7; ++k)
            sum += taps[k] * P (q + 1 + k);
        track[(size_t) q] = 0.25f * (float) sum;
    }
    return track;
}

namespace
{
/** A drawn curve at harmonics 1..516 on the logarithmic axis (nine octaves), entries 0..515; a
    flat curve (every point's value the same in single precision) fills them with that value. */
std::array<float, 520> harmonicCurve (const DrEnvelope& record, double offset)
{
    std::array<float, 520> out {};
    if (record.points.empty())
        return out;
    const auto curve = buildCurve (record.points, offset);
    const float first = (float) (record.points[0].value - offset);
    const bool flat = std::all_of (record.points.begin(), record.points.end(), [&] (const DrEnvelopePoint& p) { return (float) (p.value - offset) == first; });
    if (flat)
    {
        std::fill (out.begin(), out.begin() + 516, first);
        return out;
    }
    const double step = curve.total / 9.0;
    auto cursor = startCursor (curve);
    double at = 0.0;
    for (int k = 0; k < 516; ++k)
    {
        const double x = step * std::log2 ((double) (k + 1));
        out[(size_t) k] = (float) evalCurveAt (curve, cursor, x - at);
        at = x;
    }
    return out;
}

/** The drawn formant map (curve 9) and the per-row pitch gains (curve 25) of a part. */
void setDrawnTables (Image& image, const VozudeStatePart& part)
{
    if (part.curves.size() <= 25)
        return;
    const auto& mapCurve = part.curves[9];
    const bool neutral = std::all_of (mapCurve.points.begin(), mapCurve.points.end(), [] (const DrEnvelopePoint& p) { return (float) p.value == 0.5f; });
    if (! mapCurve.points.empty() && ! neutral)
    {
        const auto v = harmonicCurve (mapCurve, 0.5);
        for (int k = 0; k < 520; ++k)
            image.formantMap[(size_t) k] = (float) (std::exp2 (-2.0 * v[(size_t) k]) * (k + 1));
        image.formantMapOn = true;
    }
    image.pitchGain = harmonicCurve (part.curves[25], 0.0);
    int first = -1, last = -1;
    for (int k = 0; k < 516; ++k)
        if (image.pitchGain[(size_t) k] != 1.0f)
        {
            if (first < 0)
                first = k;
            last = k;
        }
    if (first < 0)
    {
        image.pitchGainFirst = 512;
        image.pitchGainCount = 0;
    }
    else
    {
        image.pitchGainFirst = first < 8 ? 0 : first / 8 * 8;
        image.pitchGainCount = std::min ((last + 1 + 7) / 8 * 8, 516) - image.pitchGainFirst;
    }
}

void setRange (Image& image, double s, double e, double fade, int loopMode)
{
    const double W = image.table.columns;
    double start = s >= 0.0 ? std::min (s, W - 1.0) : 0.0;
    if (s < 0.0)
        fade = 0.0;
    const double b = s >= 0.0 ? start : s;
    double end = e >= 0.0 ? std::min (std::max (e, b + 1.0), W) : W;
    double length = end - start;
    int wrap = 0;
    if (loopMode == 2)
    {
        image.pingPongEnd = end;
        length *= 2.0;
        end = start + length;
        wrap = W == length ? 2 : 0;
    }
    else if (loopMode == 1 && ! (fade > 0.0))
    {
        start = std::clamp (roundEven (start), 0.0, W - 1.0);
        end = std::clamp (roundEven (end), start + 1.0, W);
        length = end - start;
        wrap = W == length ? 2 : 1;
    }
    else if (loopMode == 1 && s >= 0.0)
    {
        const double f = std::max ((1.0 - fade) * length, 1.0 / 16777216.0);
        image.crossfadeStart = start + f;
        image.crossfadeRate = (float) (1.0 / (end - image.crossfadeStart));
        start = end - f;
        length = f;
    }
    else if (loopMode == 0)
    {
        start = 0.0;
        end = W;
    }
    const double first = std::clamp (roundEven (start), 0.0, W - 1.0);
    const double last = std::max (roundEven (end), first + 1.0);
    image.loopStart = start;
    image.end = end;
    image.loopLength = length;
    image.table.wrapMode = wrap;
    image.table.loopEnd = (std::int32_t) last;
    image.table.loopLength = (std::int32_t) (last - first);
}

/** The settings the part keeps for its image, turned into rates for this sample rate. */
void setPlayback (Image& image, const VozudeStatePart& part, double sampleRate, int controlInterval)
{
    const double ci = std::max (1, controlInterval);
    const double x = std::exp2 (0.016 * part.param (88)) - 1.0;
    if (x != 0.0)
    {
        image.amplitudeScale = (float) (std::log (x + 1.0) / 255.0);
        image.amplitudeCurve = (float) (image.gainNorm * 0.192113518714905
                                        / ((double) (float) ((float) (1.0 / x) * (std::exp ((float) (170.0 * image.amplitudeScale)) - 1.0)) * x));
    }
    else
    {
        image.amplitudeScale = (float) (image.gainNorm * 0.0011300795218523825);
        image.amplitudeCurve = 0.0f;
    }
    image.positionReference = part.param (83) * (1.0 / 1048576.0);
    const float a = (float) (std::abs ((double) part.param (82)) * 0.001);
    const double T = 2.0 * (double) a * a * sampleRate / ci;
    image.followRate = T > 0.0 ? (float) std::exp (-4.605170185988092 / T) : 0.0f;
    const std::int32_t p82 = part.param (82);
    image.jumpLimit = p82 == 0 ? 0.0f : (p82 < 0 ? 2147483648.0f : (float) (250.0 * a * a / std::max ((double) image.table.columns, 1.0 / 16777216.0)));
    image.columnSpeed = (ci / (0.1 * sampleRate)) * std::exp2 (0.0001 * part.param (85)) * 0.0001 * part.param (84);
    image.amplitudeInterpolation = part.param (87);
    image.pitchInterpolation = part.param (91);
    image.pitchMode = part.param (90);
    image.mix = (float) (0.001 * part.param (89));
    image.formantAmount = (float) (0.001 * part.param (94));
    const float y = (float) (0.001 * part.param (92));
    switch (image.pitchMode)
    {
        case 3: image.partialPitchAmount = (y + 2.0f) / 8.0f; break;
        case 2: image.partialPitchAmount = std::max ((y + 2.0f) * 32.0f, 0.0f); break;
        case 0: image.partialPitchAmount = y * 0.6931472f; break;
        default: image.partialPitchAmount = y; break;
    }
}
} // namespace

std::shared_ptr<const Image> readVozudeImage (const VozudeStatePart& part, double sampleRate, int controlInterval)
{
    const auto& bytes = part.remainder;
    if (part.remainderLength < 48 || bytes.size() <= 47)
        return nullptr;
    const auto* p = bytes.data();
    if (drp::le::i32At (p) >= 1 || drp::le::i32At (p + 4) != 0)
        return nullptr;
    const std::uint32_t W = drp::le::u32At (p + 40), R = drp::le::u32At (p + 44);
    if (W == 0 || R == 0 || (std::int32_t) W < 0 || R > 4096 || (std::uint64_t) W * R > 67108864u)
        return nullptr;

    auto image = std::make_shared<Image>();
    image->table.columns = (std::int32_t) W;
    image->rows = (std::int32_t) R;
    const int stride = (int) ((R + 7) & 0x3ff8u);
    image->table.rowLength = stride;
    size_t at = 48;
    for (int chunk = 0; chunk < 3; ++chunk)
    {
        if (bytes.size() - at < 4)
            return nullptr;
        const bool present = drp::le::i32At (p + at) > 0;
        at += 4;
        if (! present)
            continue;
        const std::uint64_t planeBytes = (std::uint64_t) W * R * 4u;
        if (bytes.size() - at < planeBytes)
            return nullptr;
        if (chunk < 2)
        {
            auto& plane = chunk == 0 ? image->amplitude : image->pitch;
            plane.assign ((size_t) W * (size_t) stride, 0.0f);
            for (std::uint32_t q = 0; q < W; ++q)
                std::memcpy (plane.data() + (size_t) q * (size_t) stride, p + at + (size_t) q * R * 4u, R * 4u);
            (chunk == 0 ? image->hasAmplitude : image->hasPitch) = true;
        }
        at += (size_t) planeBytes;
    }
    if (! image->hasAmplitude && ! image->hasPitch)
        return nullptr;
    if (f32At (p + 12) > 0.0f)
        return nullptr; // a per-column gain table is not played

    // Non-finite stored values would poison every column they touch: they read as 0.
    for (auto* plane : { &image->amplitude, &image->pitch })
        for (auto& v : *plane)
            if (! std::isfinite (v))
                v = 0.0f;
    image->positionLoopMode = drp::le::i32At (p + 8);
    const double s = f64At (p + 16), e = f64At (p + 24), fade = f64At (p + 32);
    setRange (*image, std::isfinite (s) ? s : -1.0, std::isfinite (e) ? e : -1.0, std::isfinite (fade) ? fade : 0.0, image->positionLoopMode);
    if (image->hasAmplitude)
        image->gainNorm = loudnessNorm (image->amplitude, (int) W, (int) R, stride);
    setPlayback (*image, part, sampleRate, controlInterval);
    if (image->hasAmplitude && image->hasPitch && R > 15)
        image->formantWidth = vozudePitchTrack (image->amplitude, image->pitch, (int) W, (int) R, stride);
    image->pitchGain.fill (1.0f);
    setDrawnTables (*image, part);
    return image;
}
} // namespace kelv::vozude
