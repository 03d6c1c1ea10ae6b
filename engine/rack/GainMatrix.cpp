// Mixer-strip gain math; rampGains runs on the audio thread.
#include "engine/rack/GainMatrix.h"

#include "model/Insert.h"

#include <algorithm>

namespace kelv
{
void insertGainMatrix (GainMatrix& out, InsertGainFlags flags, float volume, float pan, bool triangular, float stereo) noexcept
{
    const float v = std::clamp (volume, 0.0f, 1.0f) * 1.25f;
    const float p = std::clamp (pan, -1.0f, 1.0f);
    const float s = std::clamp (stereo, -1.0f, 1.0f);

    GainMatrix m;
    if (v == 1.0f && p == 0.0f && s == 0.0f)
    {
        const float g = flags.invertPhase ? -1.0f : 1.0f;
        m = { g, 0.0f, 0.0f, g };
    }
    else if (v == 0.0f)
    {
        m = { 0.0f, 0.0f, 0.0f, 0.0f };
    }
    else
    {
        float h = 1.0f;
        if (v != 1.0f)
        {
            const float e = v * 2.3978953f;
            h = (float) ((std::exp ((double) e) - 1.0) * (double) 0.1f);
        }
        if (flags.invertPhase)
            h = -h;

        float mL = 0.0f, mR = 0.0f;
        if (triangular)
        {
            const float l = 1.41421354f * h * 0.70710677f;
            // The louder side keeps full gain, the other falls linearly towards the pan side.
            if (p < 0.0f)
            {
                mL = l;
                mR = (1.0f + p) * l;
            }
            else
            {
                mL = (1.0f - p) * l;
                mR = l;
            }
        }
        else
        {
            const float l = 1.41421354f * h;
            const long double a = ((long double) p + 1.0L) * 0.7853981633974483L;
            mL = (float) ((long double) l * std::cos (a));
            mR = (float) ((long double) l * std::sin (a));
        }

        float oL = 0.0f, oR = 0.0f;
        if (p < 0.0f)
            oL = 1.0f - mR / h;
        else if (p > 0.0f)
            oR = 1.0f - mL / h;
        if (s != 0.0f)
        {
            const float sp = s > 0.0f ? (float) ((std::exp ((double) s * 1.6094379124341003) - 1.0) * 0.25) : s;
            oL = std::min (1.0f, oL + sp);
            oR = std::min (1.0f, oR + sp);
        }
        m = { (1.0f - oL / 2.0f) * mL, oL / 2.0f * mL, oR / 2.0f * mR, (1.0f - oR / 2.0f) * mR };
    }

    if (flags.swapChannels)
        m = { m.leftToRight, m.rightToRight, m.leftToLeft, m.rightToLeft };
    out = m;
}

void insertGainMatrixOf (GainMatrix& out, const Insert& insert, float volume, float pan, bool triangular) noexcept
{
    insertGainMatrix (out, { insert.invertPhase, insert.swapChannels }, volume, pan, triangular, insert.stereo);
}

namespace
{
inline float stepTowards (float c, float t) noexcept
{
    const float d = t - c;
    if (d > 0.001f)
        return c + 0.001f;
    if (d < -0.001f)
        return c - 0.001f;
    return t;
}
} // namespace

void rampGains (GainMatrix& current, const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n,
                const GainMatrix& target) noexcept
{
    if (! current.isSet())
        current = target;

    int i = 0;
    for (; i < n && ! (current == target); ++i)
    {
        current.leftToLeft = stepTowards (current.leftToLeft, target.leftToLeft);
        current.rightToLeft = stepTowards (current.rightToLeft, target.rightToLeft);
        current.leftToRight = stepTowards (current.leftToRight, target.leftToRight);
        current.rightToRight = stepTowards (current.rightToRight, target.rightToRight);
        const float l = inLeft[i], r = inRight[i];
        outLeft[i] = current.leftToLeft * l + current.rightToLeft * r;
        outRight[i] = current.leftToRight * l + current.rightToRight * r;
    }
    if (i >= n)
        return;

    const float a = target.leftToLeft, b = target.rightToLeft, c = target.leftToRight, d = target.rightToRight;
    if (b == 0.0f && c == 0.0f)
    {
        for (; i < n; ++i)
        {
            outLeft[i] = a * inLeft[i];
            outRight[i] = d * inRight[i];
        }
        return;
    }
    for (; i < n; ++i)
    {
        const float l = inLeft[i], r = inRight[i];
        outLeft[i] = a * l + b * r;
        outRight[i] = c * l + d * r;
    }
}

} // namespace kelv
