// Audio thread: reading image rows, moving a voice's playhead and the image's pitch and
// amplitude stages. Nothing here allocates.
#include "instruments/vozude/VozudeImage.h"

#include <algorithm>
#include <cmath>

namespace kelv::vozude
{
namespace
{
/** A row index moved into the table by its wrap rules. */
std::int64_t mapRow (const VozudeImageTable& t, std::int64_t k) noexcept
{
    const std::int64_t last = std::max (t.columns - 1, 0);
    if (t.wrapMode >= 1 && t.loopLength > 0)
    {
        if (k >= t.loopEnd)
            k -= ((k - t.loopEnd) / t.loopLength + 1) * t.loopLength;
        if (k < 0 && t.wrapMode > 1)
            k += ((-k + t.loopLength - 1) / t.loopLength) * t.loopLength;
    }
    return std::clamp<std::int64_t> (k, 0, last);
}

float easedWeight (double f, double exponent) noexcept
{
    return (float) (f <= 0.5 ? 0.5 * std::pow (2.0 * f, exponent) : 1.0 - 0.5 * std::pow (2.0 - 2.0 * f, exponent));
}

int roundedDown8 (int n) noexcept { return n / 8 * 8; }

/** Reads a row with the crossfade into the row one loop back once past the crossfade start. */
void readBlendedRow (const Image& image, const std::vector<float>& data, double column, std::int32_t type, int count, float* out,
                     float* spare) noexcept
{
    readImageRow (image.table, data, column, type, (unsigned) count, out);
    if (column > image.crossfadeStart)
    {
        readImageRow (image.table, data, column - image.loopLength, type, (unsigned) count, spare);
        const float w = (float) ((column - image.crossfadeStart) * image.crossfadeRate);
        for (int r = 0; r < count; ++r)
            out[r] += (spare[r] - out[r]) * w;
    }
}
} // namespace

void readImageRow (const VozudeImageTable& table, const std::vector<float>& data, double position, std::int32_t type, unsigned count,
                   float* out) noexcept
{
    const unsigned length = (unsigned) std::max (table.rowLength, 0);
    if (table.columns <= 0 || length == 0 || data.size() < (size_t) table.columns * length)
    {
        std::fill (out, out + count, 0.0f);
        return;
    }
    if (! std::isfinite (position))
        position = 0.0;
    position = std::clamp (position, -1.0e15, 1.0e15);
    const double r = std::floor (position), f = position - r;
    const auto row = [&] (std::int64_t k) { return data.data() + (size_t) mapRow (table, k) * length; };
    const std::int64_t k = (std::int64_t) r;
    const float* y1 = row (k);
    const unsigned n = std::min (count, length);
    if (type <= 0)
        std::copy (y1, y1 + n, out);
    else if (type == 4)
    {
        const float *y0 = row (k - 1), *y2 = row (k + 1), *y3 = row (k + 2);
        const float x = (float) f;
        for (unsigned i = 0; i < n; ++i)
            out[i] = y1[i]
                     + x * (0.5f * (y2[i] - y0[i]) + x * (y0[i] - 2.5f * y1[i] + 2.0f * y2[i] - 0.5f * y3[i] + x * (1.5f * (y1[i] - y2[i]) + 0.5f * (y3[i] - y0[i]))));
    }
    else
    {
        float u;
        switch (type)
        {
            case 1: u = easedWeight (f, 9.0); break;
            case 2: u = easedWeight (f, 3.0); break;
            case 3: u = (float) f; break;
            case 5: u = (float) (1.0 - std::pow (1.0 - f, 6.0)); break;
            default: u = (float) std::pow (f, 6.0); break;
        }
        const float* y2 = row (k + 1);
        for (unsigned i = 0; i < n; ++i)
            out[i] = y2[i] * u + y1[i] * (1.0f - u);
    }
    std::fill (out + n, out + count, 0.0f);
}

bool advanceImagePosition (const Image& image, VozudeImagePlayhead& head, double offset, double speed) noexcept
{
    const double reference = image.positionReference;
    if (! head.started)
    {
        head.smoothedReference = reference;
        head.elapsed = 0.0;
        head.started = true;
    }
    const bool oneShot = image.positionLoopMode == 0;
    float d = (float) (head.smoothedReference - reference);
    if (d != 0.0f)
    {
        if (std::abs (d) <= 0.5f || oneShot)
            head.smoothedReference = std::abs (d) <= image.jumpLimit ? reference + d * image.followRate : reference;
        else
        {
            d = d > 0.0f ? d - 1.0f : d + 1.0f;
            if (std::abs (d) <= image.jumpLimit)
            {
                const double v = reference + d * image.followRate;
                head.smoothedReference = v - std::trunc (v);
            }
            else
                head.smoothedReference = reference;
        }
    }
    const double columns = image.table.columns;
    double x = (head.smoothedReference + 2.0 * offset) * columns + head.elapsed;
    if (! std::isfinite (x))
        x = 0.0;
    head.pastEnd = oneShot && x >= image.end;
    const double S = image.loopStart, L = image.loopLength, E = image.pingPongEnd;
    if (oneShot)
        x = x < 0.0 ? 0.0 : std::min (x, columns);
    else if (x < 0.0)
        x = image.table.wrapMode > 1 && L > 0.0 ? x - L * std::floor (x / L) : 0.0;
    else if (image.positionLoopMode == 1)
    {
        const double wrapPoint = image.table.wrapMode >= 1 ? S + L : S;
        if (x > wrapPoint && L > 0.0)
            x = wrapPoint + ((x - wrapPoint) - L * std::trunc ((x - wrapPoint) / L));
    }
    else if (x > E && L > 0.0)
    {
        double r = S + ((x - S) - L * std::trunc ((x - S) / L));
        if (r > E)
            r = 2.0 * E - r;
        x = r;
    }
    head.column = x;
    head.elapsed += speed * image.columnSpeed;
    return head.pastEnd;
}

void applyImagePitch (const Image& image, const VozudeImagePlayhead& head, const VozudeImageBlock& block, double* freq, float* scratch) noexcept
{
    if (! image.hasPitch)
        return;
    const int n = std::clamp (block.slotsInUse, 0, 520);
    const int m = std::min (image.table.rowLength, roundedDown8 (n + 3));
    const int m2 = std::min (n - 4, m);
    const float a = image.partialPitchAmount * block.partialPitchParam;
    if (a == 0.0f || m <= 0)
        return;
    float* v = scratch;
    float* spare = scratch + 520;
    readBlendedRow (image, image.pitch, head.column, image.pitchInterpolation, m, v, spare);
    if (image.pitchMode >= 3)
    {
        // The detune weighs each partial by (value + 1)^2; the slots below take their neighbours'.
        float* w = spare;
        std::fill (w, w + std::max (m2 + 4, n), 1.0f);
        for (int r = 0; r < m2; ++r)
            w[4 + r] = v[r] + 1.0f;
        w[0] = 0.0f;
        w[1] = w[4];
        w[2] = block.lowSlotMode ? w[4] : (w[4] + w[5]) * 0.5f;
        w[3] = block.lowSlotMode ? w[4] : (w[5] + w[6]) * 0.5f;
        for (int i = 0; i < m2 + 4; ++i)
            w[i] *= w[i];
        const double k = block.detuneCents * 0.6931471805599453 / 1200.0 * std::abs (a);
        for (int i = 0; i < n; ++i)
            freq[i] *= std::exp (k * w[i]);
        return;
    }
    if (image.pitchMode == 2)
        for (int r = 0; r < m; ++r)
            v[r] += 1.0f;
    for (int r = std::max (image.pitchGainFirst, 0); r < std::min (image.pitchGainFirst + image.pitchGainCount, m); ++r)
        v[r] *= image.pitchGain[(size_t) r];
    if (image.pitchMode == 0)
        for (int r = 0; r < m2; ++r)
            freq[4 + r] *= std::exp ((double) (a * v[r]));
    else
    {
        const double s = block.f0n * block.pitchStepScale * (image.pitchMode == 2 ? std::abs (a) : a);
        for (int r = 0; r < m2; ++r)
            freq[4 + r] += s * v[r];
    }
}

void applyImageAmplitude (const Image& image, const VozudeImagePlayhead& head, const VozudeImageBlock& block, const float* dryTimbre,
                          float* spectrum, float* scratch) noexcept
{
    if (! image.hasAmplitude)
        return;
    const int n = std::clamp (block.slotsInUse, 0, 520);
    const float t = block.formantShiftCents;
    const bool formant = image.formantAmount != 0.0f && ! (std::abs (t) < 1.0f / 16777216.0f && ! image.formantMapOn);
    const int count = std::min (formant ? image.table.rowLength : std::min (image.table.rowLength, roundedDown8 (n + 3)), 520);
    float* S = scratch;
    float* E = scratch + 521;
    float* G = scratch + 2 * 521;
    std::fill (S, S + 521, 0.0f);
    readBlendedRow (image, image.amplitude, head.column, image.amplitudeInterpolation, count, S, G);
    const float c = image.amplitudeCurve, scale = image.amplitudeScale;
    for (int r = 0; r < count; ++r)
        S[r] = c != 0.0f ? c * std::expm1 (std::max (0.0f, S[r] * scale)) : std::max (0.0f, S[r] * scale);

    if (formant && count > 0)
    {
        float W = 0.0f;
        if (! image.formantWidth.empty())
        {
            const double at = std::isfinite (head.column) ? head.column : 0.0;
            const double r = std::floor (at);
            const auto widthAt = [&] (std::int64_t k) {
                return image.formantWidth[(size_t) std::min<std::int64_t> (mapRow (image.table, k), (std::int64_t) image.formantWidth.size() - 1)];
            };
            W = widthAt ((std::int64_t) r) + (float) (at - r) * (widthAt ((std::int64_t) r + 1) - widthAt ((std::int64_t) r));
        }
        const float Wp = std::max (W, 2.0f);
        const float k = std::exp (std::log (0.01f) / (3.0f * Wp));
        const float q = std::exp2 (-t / 1200.0f);
        // The envelope: a peak follower down the rows, then up them.
        for (int r = count - 1; r >= 0; --r)
        {
            const float M = r == count - 1 ? std::max (S[r], 0.0f) : std::max (E[r + 1], S[r]);
            E[r] = M + (1.0f - k) * (S[r] - M);
        }
        for (int r = 1; r < count; ++r)
        {
            const float M = std::max (E[r - 1], E[r]);
            E[r] = M + (1.0f - k) * (E[r] - M);
        }
        for (int r = 0; r < count; ++r)
            E[r] = std::max (E[r], 1.0f / 65536.0f);
        const int low = std::min (count - 1, (int) std::lround (Wp));
        for (int r = 0; r < low; ++r)
            E[r] = E[low];
        E[count] = E[count - 1];
        for (int r = 0; r < count; ++r)
        {
            const float fine = S[r] / E[r];
            float x = image.formantMapOn ? -1.0f + q * image.formantMap[(size_t) r] : q - 1.0f + q * (float) r;
            x = std::clamp (std::isfinite (x) ? x : 0.0f, 0.0f, (float) (count - 1));
            const int i = (int) x;
            const float shifted = E[i] + (x - (float) i) * (E[i + 1] - E[i]);
            G[r] = shifted * fine;
        }
        const float amount = image.formantAmount;
        for (int r = 0; r < count; ++r)
            S[r] = amount == 1.0f ? G[r] : S[r] + (G[r] - S[r]) * amount;
    }

    for (int i = 4; i < n; ++i)
        spectrum[i] = i - 4 < count ? S[i - 4] * dryTimbre[i] : 0.0f;
    if (n > 0)
        spectrum[0] = 0.0f;
    if (n > 3)
    {
        spectrum[1] = S[0] * dryTimbre[1];
        if (block.lowSlotMode)
        {
            spectrum[2] = S[0] * dryTimbre[2];
            spectrum[3] = S[0] * dryTimbre[3];
        }
        else
        {
            spectrum[2] = dryTimbre[2] * (S[0] + S[1]) * 0.5f;
            spectrum[3] = (S[1] + S[2]) * 0.5f * dryTimbre[3];
        }
    }
    const float g = image.mix;
    if (g != 1.0f)
        for (int i = 0; i < n; ++i)
            spectrum[i] += (1.0f - g) * (dryTimbre[i] - spectrum[i]);
}
} // namespace kelv::vozude
