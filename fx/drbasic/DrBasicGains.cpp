#include "fx/drbasic/DrBasicGains.h"

#include "fx/dsp/DrGain.h"
#include "fx/dsp/DrGrid.h"

#include <cmath>
#include <cstdlib>

namespace kelv::drbasic
{
namespace
{
using Step = dsp::DrRamp;

struct Ramp
{
    Step ll, rr, rl, lr;
    bool still() const noexcept { return ll.inc == 0.0f && rr.inc == 0.0f && rl.inc == 0.0f && lr.inc == 0.0f; }
    bool crossFree() const noexcept { return rl.start == 0.0f && lr.start == 0.0f; }
};

Ramp rampAll (GainMatrix& current, const GainMatrix& target, int len, float maxStep) noexcept
{
    return { dsp::drRampStep (current.ll, target.ll, len, maxStep), dsp::drRampStep (current.rr, target.rr, len, maxStep),
             dsp::drRampStep (current.rl, target.rl, len, maxStep), dsp::drRampStep (current.lr, target.lr, len, maxStep) };
}
} // namespace

float volumeGain (int n) noexcept { return dsp::drGain ((float) n / 256.0f); }

GainMatrix panLaw (float p, float v) noexcept
{
    GainMatrix g;
    if (p >= 0.0f)
    {
        g.ll = (1.0f - p) * v;
        g.lr = p * v / 2.0f;
        g.rr = v - p * v / 2.0f;
        g.rl = 0.0f;
    }
    else
    {
        g.rl = -p * v / 2.0f;
        g.ll = v - (-p) * v / 2.0f;
        g.rr = (1.0f + p) * v;
        g.lr = 0.0f;
    }
    return g;
}

void rampMatrixInPlace (float* left, float* right, int len, GainMatrix& current, const GainMatrix& target, float maxStep) noexcept
{
    if (len <= 0)
        return;
    const auto r = rampAll (current, target, len, maxStep);
    if (r.still() && r.crossFree())
    {
        if (r.ll.start == 1.0f && r.rr.start == 1.0f)
            return;
        for (int i = 0; i < len; ++i)
        {
            left[i] *= r.ll.start;
            right[i] *= r.rr.start;
        }
        return;
    }
    float ll = r.ll.start, rr = r.rr.start, rl = r.rl.start, lr = r.lr.start;
    for (int i = 0; i < len; ++i)
    {
        const float l = left[i], rt = right[i];
        left[i] = ll * l + rl * rt;
        right[i] = lr * l + rr * rt;
        ll += r.ll.inc;
        rr += r.rr.inc;
        rl += r.rl.inc;
        lr += r.lr.inc;
    }
}

void rampMatrixInto (const float* left, const float* right, float* sendLeft, float* sendRight, int len, GainMatrix& current,
                     const GainMatrix& target, float maxStep) noexcept
{
    if (len <= 0)
        return;
    const auto r = rampAll (current, target, len, maxStep);
    if (r.still() && r.crossFree())
    {
        for (int i = 0; i < len; ++i)
        {
            sendLeft[i] += r.ll.start * left[i];
            sendRight[i] += r.rr.start * right[i];
        }
        return;
    }
    float ll = r.ll.start, rr = r.rr.start, rl = r.rl.start, lr = r.lr.start;
    for (int i = 0; i < len; ++i)
    {
        sendLeft[i] += ll * left[i] + rl * right[i];
        sendRight[i] += lr * left[i] + rr * right[i];
        ll += r.ll.inc;
        rr += r.rr.inc;
        rl += r.rl.inc;
        lr += r.lr.inc;
    }
}

std::string panText (int position, int centre)
{
    if (position == centre)
        return "Centre";
    return dsp::drText ("%d%% %s", (int) std::lround (std::abs (centre - position) * 100.0 / 128.0), position < centre ? "L" : "R");
}

std::string gainDbText (float gain)
{
    if (! (gain > 0.0f))
        return "-inf dB";
    return dsp::drText ("%+.1f dB", 20.0 * std::log10 ((double) gain));
}

std::string volumeText (float value) { return gainDbText (volumeGain (dsp::drGrid (value, 0, 320))); }
} // namespace kelv::drbasic
