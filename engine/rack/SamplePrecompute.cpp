#include "engine/rack/SamplePrecompute.h"

#include "engine/samples/SampleData.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;

const std::vector<float>& sineTable()
{
    static const std::vector<float> table = []
    {
        std::vector<float> t (16384);
        for (int k = 0; k < 16384; ++k)
            t[(size_t) k] = (float) std::sin (2.0 * pi * k / 16384.0);
        return t;
    }();
    return table;
}

long roundEven (double x)
{
    return (long) std::nearbyint (x);
}

using Buffer = std::vector<float>;

struct Work
{
    Buffer l, r;
    bool stereo = false;
    bool hasLoop = false;
    long ls = 0, le = 0;

    long frames() const { return (long) l.size(); }
    void makeStereo()
    {
        if (! stereo)
        {
            r = l;
            stereo = true;
        }
    }
    template <typename F>
    void forEach (F&& f)
    {
        f (l, 0);
        if (stereo)
            f (r, 1);
    }
};

void declickWalk (Buffer& x, long from, long step, long W, long F, double rate)
{
    double y = 0.0;
    for (long k = 1; k <= W; ++k)
    {
        const long i = from + (k - 1) * step;
        const double fk = std::pow (22050.0, (double) k / (double) W);
        const double a = std::min (2.0 * fk / rate, 1.0);
        y += a * ((double) x[(size_t) i] - y);
        double g = 1.0;
        const long j = k - (W - F);
        if (j >= 1)
            g = 0.5 * (1.0 + std::cos (pi * (double) j / (double) (F + 1)));
        x[(size_t) i] = (float) (((double) x[(size_t) i] - y) * g);
    }
}

void channelEffects (Buffer& x, int ch, const PrecomputeSettings& p, double scale)
{
    const long n = (long) x.size();
    const long r = n - 1;
    const bool filterOn = ! (p.resonance < 1 && p.cutoff > 1023);
    const bool chain = p.pogo != 256 || p.ringMix != 0 || filterOn || p.fadeIn > 0 || p.fadeOut > 0 || p.boost > 0 || p.clip;
    if (chain && r > 0)
    {
        const Buffer copy = x;
        const auto at = [&copy, n] (long i) { return i < 0 || i >= n ? 0.0 : (double) copy[(size_t) i]; };
        const double o = std::abs (256.0 - p.pogo) / 256.0;
        const auto& sine = sineTable();
        double phase = 4096.0 * ch;
        const double phaseStep = ((double) p.ringFreq * 16384.0 + 131072.0) * scale / 5760.0;
        const double k = (std::pow (601.0, p.cutoff / 1024.0) - 1.0) / 600.0 * scale;
        const double damping = 1.0 - (std::pow (601.0, (1024.0 - p.resonance) / 1024.0) - 1.0) / 600.0;
        double v = 0.0, y = 0.0;
        for (long i = 0; i < n; ++i)
        {
            double w = (double) x[(size_t) i];
            if (p.pogo != 256)
            {
                const double t = (double) i / (double) r;
                const double b = p.pogo > 256 ? std::sin (t * pi / 2.0) * (double) r : std::asin (t - 1.0) * (2.0 / pi) * (double) r + (double) r;
                const double pos = (double) i * (1.0 - o) + b * o;
                const long f = (long) std::floor (pos);
                const double tt = pos - (double) f;
                const double qm = at (f - 1), q0 = at (f), q1 = at (f + 1), q2 = at (f + 2);
                w = ((((q0 - q1) * 3.0 - qm + q2) * 0.5 * tt + (2.0 * q1 + qm - (5.0 * q0 + q2) * 0.5)) * tt + (q1 - qm) * 0.5) * tt + q0;
            }
            if (p.ringMix > 0)
            {
                const double m = p.ringMix / 256.0;
                w = w * (1.0 - m) + w * (double) sine[(size_t) phase % 16384] * m;
                phase = std::fmod (phase + phaseStep, 16384.0);
            }
            if (filterOn)
            {
                v += (w - y) * k;
                y += v;
                w = y;
                v *= damping;
            }
            if (p.fadeIn > 0)
                w *= std::max (0.0, 1.0 - (double) (r - i) * p.fadeIn / (256.0 * r));
            if (p.fadeOut > 0)
                w *= std::max (0.0, 1.0 - (double) i * p.fadeOut / (256.0 * r));
            if (p.boost > 0)
                w *= 1.0 + p.boost / 16.0;
            if (p.clip)
                w = std::clamp (w, -1.0, 1.0);
            x[(size_t) i] = (float) w;
        }
    }
    if (p.eq != 128)
    {
        const double q = (double) (((p.eq * 192) >> 8) - 96) / 128.0;
        double y = 0.0;
        for (auto& s : x)
        {
            y = q * y + (double) s;
            s = (float) y;
        }
    }
}

/** A stereo delay line holding (length - 1) frames. */
struct Line
{
    explicit Line (int length) : l ((size_t) std::max (1, length - 1), 0.0), r ((size_t) std::max (1, length - 1), 0.0) {}
    double& atL() { return l[pos]; }
    double& atR() { return r[pos]; }
    void advance() { pos = (pos + 1) % l.size(); }
    std::vector<double> l, r;
    size_t pos = 0;
};

void reverb (Work& w, double seconds, bool typeSet)
{
    w.l.resize (w.l.size() + 22050, 0.0f);
    w.r.resize (w.r.size() + 22050, 0.0f);
    const auto gainOf = [seconds] (int n) { return std::pow (10.0, -3.0 * n / (44100.0 * seconds)); };
    const auto allpass = [] (Line& line, double& inL, double& inR)
    {
        const double zl = line.atL(), zr = line.atR();
        const double ul = zl * 0.7 + inL, ur = zr * 0.7 + inR;
        line.atL() = ul;
        line.atR() = ur;
        line.advance();
        inL = zl - 0.7 * ul;
        inR = zr - 0.7 * ur;
    };
    const size_t n = w.l.size();
    if (typeSet)
    {
        const int combLengths[6] = { 2467, 2767, 3217, 3533, 3877, 4127 };
        std::vector<Line> combs;
        std::vector<double> gains;
        for (int c : combLengths)
        {
            combs.emplace_back (c);
            gains.push_back (gainOf (c));
        }
        Line ap1 (599), ap2 (197), ap3 (67), feedback (101), apL (97), apR (79);
        double sl = 0.0, sr = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double xl = w.l[i], xr = w.r[i];
            double suml = 0.0, sumr = 0.0;
            for (size_t c = 0; c < combs.size(); ++c)
            {
                const double yl = gains[c] * combs[c].atL() + xl;
                const double yr = gains[c] * combs[c].atR() + xr;
                combs[c].atL() = yl;
                combs[c].atR() = yr;
                combs[c].advance();
                suml += yl;
                sumr += yr;
            }
            allpass (ap1, suml, sumr);
            allpass (ap2, suml, sumr);
            allpass (ap3, suml, sumr);
            sl = 0.7 * sl + 0.3 * suml;
            sr = 0.7 * sr + 0.3 * sumr;
            const double dl = feedback.atL(), dr = feedback.atR();
            const double al = 0.7 * dl + sl, ar = 0.7 * dr + sr;
            feedback.atL() = al;
            feedback.atR() = ar;
            feedback.advance();
            double inL = dl - 0.7 * al, inR = dr - 0.7 * ar;
            double unusedR = 0.0, unusedL = 0.0;
            allpass (apL, inL, unusedR);
            allpass (apR, unusedL, inR);
            const double wetL = 0.3 * inL, wetR = 0.3 * inR;
            w.l[i] = (float) (0.7 * xl + 0.3 * wetL);
            w.r[i] = (float) (0.7 * xr + 0.3 * wetR);
        }
    }
    else
    {
        const int combLengths[4] = { 1777, 1847, 1993, 2137 };
        std::vector<Line> combs;
        std::vector<double> gains;
        for (int c : combLengths)
        {
            combs.emplace_back (c);
            gains.push_back (gainOf (c));
        }
        Line ap1 (389), ap2 (127), ap3 (43);
        double s1l = 0, s2l = 0, s1r = 0, s2r = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double xl = w.l[i], xr = w.r[i];
            double al = xl, ar = xr;
            allpass (ap1, al, ar);
            allpass (ap2, al, ar);
            allpass (ap3, al, ar);
            double suml = 0.0, sumr = 0.0;
            for (size_t c = 0; c < combs.size(); ++c)
            {
                const double yl = gains[c] * combs[c].atL() + al;
                const double yr = gains[c] * combs[c].atR() + ar;
                combs[c].atL() = yl;
                combs[c].atR() = yr;
                combs[c].advance();
                suml += yl;
                sumr += yr;
            }
            const double wetL = 0.25 * suml + 0.5 * s1l + 0.25 * s2l;
            const double wetR = 0.25 * sumr + 0.5 * s1r + 0.25 * s2r;
            s2l = s1l;
            s1l = suml;
            s2r = s1r;
            s1r = sumr;
            w.l[i] = (float) (0.7 * xl + 0.3 * wetL);
            w.r[i] = (float) (0.7 * xr + 0.3 * wetR);
        }
    }
}

void reverseWork (Work& w)
{
    std::reverse (w.l.begin(), w.l.end());
    if (w.stereo)
        std::reverse (w.r.begin(), w.r.end());
    if (w.hasLoop)
    {
        const long last = w.frames() - 1;
        const long ls = last - w.le, le = last - w.ls;
        w.ls = ls;
        w.le = le;
    }
}
} // namespace

bool precomputedEffectsModified (const PrecomputeSettings& p) noexcept
{
    return p.boost > 0 || p.eq != 128 || p.ringMix != 0 || p.stereoDelay != 2048 || p.cutoff < 1024 || p.resonance > 0 || p.reverb != 0
           || p.pogo != 256 || p.clip;
}

bool samplerNeedsProcessing (const SamplerSettings& s) noexcept
{
    const auto& p = s.precomputed;
    if (p.removeDc || p.normalize || p.reversePolarity || p.fadeStereo || p.swapStereo || p.pingPong)
        return true;
    if (p.fadeIn > 0 || p.fadeOut > 0 || p.crossfade > 0 || p.trim > 0 || precomputedEffectsModified (p))
        return true;
    if (s.regionEnd < 1.0f || (s.regionStart > 0.0f && s.regionEnd > 0.0f))
        return ! s.drChannel.empty();
    return false;
}

std::shared_ptr<const SampleData> processSample (const SampleData& sample, const SamplerSettings& settings)
{
    const long N = (long) sample.frames();
    if (N < 2 || ! samplerNeedsProcessing (settings))
        return {};
    const auto& p = settings.precomputed;
    const double rate = sample.sampleRate > 0.0 ? sample.sampleRate : 44100.0;
    const double scale = 44100.0 / rate;

    // 1. Region.
    const double s = std::clamp ((double) std::min (settings.regionStart, settings.regionEnd), 0.0, 1.0);
    const double e = std::clamp ((double) settings.regionEnd, 0.0, 1.0);
    const long last = N - 1;
    long first = roundEven ((double) last * s);
    const long len = roundEven (std::max (e - s, 0.0) * (double) last);
    long stop = std::min (first + len, last);
    if (stop - first <= 40)
    {
        if (first < N - 42)
            stop = std::min (stop + 41, last);
        else
            first = std::max (first - 41, 0L);
    }

    // 2. Copy.
    Work w;
    const float* srcL = sample.channelData (0);
    w.l.assign (srcL + first, srcL + stop + 1);
    if (sample.isStereo())
    {
        const float* srcR = sample.channelData (1);
        w.r.assign (srcR + first, srcR + stop + 1);
        w.stereo = true;
    }

    // 3. Loop.
    if (settings.useLoopPoints && sample.loopStart >= 0 && sample.loopStart + 1 < sample.loopEnd && first <= sample.loopStart
        && sample.loopEnd - 1 <= stop)
    {
        w.hasLoop = true;
        w.ls = (long) sample.loopStart - first;
        w.le = (long) sample.loopEnd - 1 - first;
    }

    // 4-5. Edge de-click.
    const auto nonZero = [&w] (long i) { return w.l[(size_t) i] != 0.0f || (w.stereo && w.r[(size_t) i] != 0.0f); };
    if (s > 0.0)
    {
        long i0 = 0;
        while (i0 < w.frames() && ! nonZero (i0))
            ++i0;
        if (i0 < w.frames())
        {
            const long W = std::min (w.frames() - i0, roundEven (0.0005 * rate));
            const long F = std::min (W, roundEven (0.001 * rate));
            if (W > 0)
                w.forEach ([&] (Buffer& x, int) { declickWalk (x, i0 + W - 1, -1, W, F, rate); });
        }
    }
    if (e < 1.0)
    {
        long iL = w.frames() - 1;
        while (iL >= 0 && ! nonZero (iL))
            --iL;
        if (iL >= 0)
        {
            const long W = std::min (iL + 1, roundEven (0.004 * rate));
            const long F = std::min (W, roundEven (0.001 * rate));
            if (W > 0)
                w.forEach ([&] (Buffer& x, int) { declickWalk (x, iL - W + 1, 1, W, F, rate); });
        }
    }

    // 6. Ping-pong.
    if (w.hasLoop && p.pingPong && w.ls + 1 < w.le)
    {
        const long k = w.le - w.ls - 1;
        w.forEach ([&] (Buffer& x, int)
        {
            Buffer out (x.begin(), x.begin() + w.le + 1);
            for (long i = w.le - 1; i >= w.ls + 1; --i)
                out.push_back (x[(size_t) i]);
            out.insert (out.end(), x.begin() + w.le + 1, x.end());
            x.swap (out);
        });
        w.le += k;
    }

    // 7. Stereo delay.
    if (p.stereoDelay != 2048 && w.frames() >= 4)
    {
        w.makeStereo();
        const long d = roundEven (std::abs (p.stereoDelay - 2048) / scale);
        auto& delayed = p.stereoDelay < 2048 ? w.r : w.l;
        auto& other = p.stereoDelay < 2048 ? w.l : w.r;
        delayed.insert (delayed.begin(), (size_t) d, 0.0f);
        other.insert (other.end(), (size_t) d, 0.0f);
    }

    // 8. Reverse into playing direction.
    if (settings.reverse)
        reverseWork (w);

    // 9. Effects.
    if (w.frames() >= 4)
        w.forEach ([&] (Buffer& x, int ch) { channelEffects (x, ch, p, scale); });

    // 10. Stereo fade.
    if (p.fadeStereo)
    {
        w.makeStereo();
        const long n = w.frames() - 1;
        if (n > 0)
            for (long i = 0; i <= n; ++i)
            {
                w.l[(size_t) i] *= (float) std::cos ((double) i * pi / (2.0 * n));
                w.r[(size_t) i] *= (float) std::cos ((double) (n - i) * pi / (2.0 * n));
            }
    }

    // 11-13. DC, polarity, normalise.
    if (p.removeDc)
        w.forEach ([] (Buffer& x, int)
        {
            double sum = 0.0;
            for (float v : x)
                sum += v;
            const float mean = x.empty() ? 0.0f : (float) (sum / (double) x.size());
            for (auto& v : x)
                v -= mean;
        });
    if (p.reversePolarity)
        w.forEach ([] (Buffer& x, int) { for (auto& v : x) v = -v; });
    if (p.normalize)
    {
        float peak = 0.0f;
        w.forEach ([&peak] (Buffer& x, int) { for (float v : x) peak = std::max (peak, std::abs (v)); });
        if (peak > 0.0f)
        {
            const float g = 1.0f / peak;
            w.forEach ([g] (Buffer& x, int) { for (auto& v : x) v *= g; });
        }
    }

    // 14. Loop crossfade.
    if (p.crossfade > 0)
    {
        long ls = w.hasLoop ? w.ls : 0, le = w.hasLoop ? w.le : w.frames() - 1;
        long q = (le - ls + 1) * (long) p.crossfade;
        if (q > 2047)
        {
            q = q / 2048;
            w.forEach ([&] (Buffer& x, int)
            {
                for (long i = 0; i < q; ++i)
                {
                    const long j = le - q + 1 + i;
                    const double f = (double) i / (double) q;
                    x[(size_t) j] = (float) (x[(size_t) (ls + i)] * f + x[(size_t) j] * (1.0 - f));
                }
            });
            ls += q;
            if (w.hasLoop)
                w.ls = ls;
        }
    }

    // 15. Swap.
    if (p.swapStereo && w.stereo)
        std::swap (w.l, w.r);

    // 16. Reverb and its silent tail.
    if (p.reverb > 0 && w.frames() > 3)
    {
        w.makeStereo();
        reverb (w, p.reverb / 256.0, p.reverbType != 0);
        long keep = w.frames();
        const long floorFrames = std::max (1L, (w.hasLoop && w.le >= 2) ? w.le + 1 : 1L);
        while (keep > floorFrames && std::abs (w.l[(size_t) keep - 1]) < 1.0f / 512.0f && std::abs (w.r[(size_t) keep - 1]) < 1.0f / 512.0f)
            --keep;
        w.l.resize ((size_t) keep);
        w.r.resize ((size_t) keep);
    }

    // 17. Trim.
    long head = 0, tail = w.frames() - 1;
    if (p.trim >= 1)
    {
        const float h = (float) p.trim / 32768.0f;
        const auto level = [&w] (long i) { return std::max (std::abs (w.l[(size_t) i]), w.stereo ? std::abs (w.r[(size_t) i]) : 0.0f); };
        const long headLimit = w.hasLoop ? std::min (w.ls, tail) : tail;
        head = headLimit;
        for (long i = 0; i <= headLimit; ++i)
            if (level (i) >= h)
            {
                head = i;
                break;
            }
        const long tailLimit = w.hasLoop ? std::max (w.le, head) : head;
        tail = tailLimit;
        for (long i = w.frames() - 1; i >= tailLimit; --i)
            if (level (i) >= h)
            {
                tail = i;
                break;
            }
    }

    // 18. Back into the source's direction.
    if (settings.reverse)
    {
        const long lastIndex = w.frames() - 1;
        reverseWork (w);
        const long h2 = lastIndex - tail, t2 = lastIndex - head;
        head = h2;
        tail = t2;
    }

    // 19. Result.
    auto out = std::make_shared<SampleData>();
    out->left.assign (w.l.begin() + head, w.l.begin() + tail + 1);
    if (w.stereo)
        out->right.assign (w.r.begin() + head, w.r.begin() + tail + 1);
    out->sampleRate = sample.sampleRate;
    out->markers = sample.markers;
    out->beats = sample.beats;
    if (w.hasLoop && w.ls >= head && w.le <= tail && w.ls < w.le)
    {
        out->loopStart = w.ls - head;
        out->loopEnd = w.le - head + 1;
    }
    const double lastD = (double) std::max (last, 1L);
    out->isRegion = true;
    out->regionStart = std::clamp ((double) (std::min (len, head) + first) / lastD, 0.0, 1.0);
    out->regionEnd = std::clamp ((double) (std::min (std::max (len, 1L), tail) + first) / lastD, out->regionStart, 1.0);
    return out;
}
} // namespace kelv
