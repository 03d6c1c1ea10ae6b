#include "fx/blocks/ZavovarEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::hlfx
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double tiny = 5.9604644775390625e-08; // 2^-24
constexpr int idle = -1073741823;
enum Work
{
    upL,
    upR,
    bandL,
    bandR,
    sumL,
    sumR,
    dryL,
    dryR,
    detector
};
constexpr double chainA[3] = { 0.1473771136010466, 0.48246854276970014, 0.8830050257693731 };
constexpr double chainB[3] = { 0.039151597734460045, 0.3026468483284934, 0.6746159185469639 };

/** Time rule: milliseconds 2 (501^(w/10000) - 1) in samples at the rate. */
double timeSamples (int w, double rate) noexcept
{
    const auto f = (float) (std::exp ((double) (float) (w * 0.0001) * 6.2166061010848646) - 1.0);
    return (double) (f + f) * 0.001 * rate;
}

double nint (double v) noexcept { return std::nearbyint (v); }

double coefficient (double t) noexcept { return t > 0.0 ? std::exp (-4.605170185988091 / std::max (t, 1.0)) : 0.0; }

Biquad sectionFor (int kind, double f, double fs, double k) noexcept
{
    const double w0 = 2.0 * pi * f / fs, cs = std::cos (w0), sn = std::sin (w0);
    Biquad b;
    b.kind = kind;
    if (kind == 5)
    {
        const double alpha = sn, n = 1.0 + alpha;
        b.b0 = (1.0 - alpha) / n;
        b.b1 = -2.0 * cs / n;
        b.b2 = 1.0;
        b.a1 = -2.0 * cs / n;
        b.a2 = (1.0 - alpha) / n;
        return b;
    }
    const double alpha = k * sn, n = 1.0 + alpha;
    if (kind == 1)
    {
        b.b0 = b.b2 = (1.0 - cs) / 2.0 / n;
        b.b1 = (1.0 - cs) / n;
    }
    else
    {
        b.b0 = b.b2 = (1.0 + cs) / 2.0 / n;
        b.b1 = -(1.0 + cs) / n;
    }
    b.a1 = -2.0 * cs / n;
    b.a2 = (1.0 - alpha) / n;
    return b;
}

double slopeDamping (int slope) noexcept { return slope == 0 ? 1.0 : 0.7071067811865475; }

/** Windowed-sinc low-pass of len taps placed centred in a kernel of kernel.size() taps. */
void addLowPass (std::vector<double>& kernel, double f, int len, double sign) noexcept
{
    f = std::min (f, 0.5);
    const int m = len - 1, offset = ((int) kernel.size() - len) / 2;
    const double q = 2.0 * pi / m;
    for (int i = 0; i < len; ++i)
    {
        const double t = i - m / 2.0;
        const double sinc = t == 0.0 ? 2.0 * f : std::sin (2.0 * pi * f * t) / (pi * t);
        const double window = 0.35875 - 0.48829 * std::cos (q * i) + 0.14128 * std::cos (2.0 * q * i) - 0.01168 * std::cos (3.0 * q * i);
        kernel[(size_t) (offset + i)] += sign * sinc * window;
    }
}

void invert (std::vector<double>& kernel) noexcept
{
    for (auto& v : kernel)
        v = -v;
    kernel[kernel.size() / 2] += 1.0;
}

void smoothStages (std::vector<SmootherStage>& stages, float* x, int n) noexcept
{
    for (auto& st : stages)
    {
        auto y = (float) st.state;
        const auto c0 = (float) st.c0, c1 = (float) st.c1;
        for (int i = 0; i < n; ++i)
        {
            y = (y - x[i]) * (x[i] < y ? c1 : c0) + x[i];
            x[i] = y;
        }
        st.state = std::abs (y) <= tiny ? 0.0 : (double) y;
    }
}

/** One step of both all-pass chains of a channel: chain A on a, chain B on b, in place. */
void advanceChains (ZavovarEngine::Halfband& h, int ch, double& a, double& b) noexcept
{
    auto& ax = h.aX[(size_t) ch];
    auto& ay = h.aY[(size_t) ch];
    auto& bx = h.bX[(size_t) ch];
    auto& by = h.bY[(size_t) ch];
    for (size_t s = 0; s < 3; ++s)
    {
        const double ya = chainA[s] * (a - ay[s]) + ax[s];
        ax[s] = a;
        ay[s] = ya;
        a = ya;
        const double yb = chainB[s] * (b - by[s]) + bx[s];
        bx[s] = b;
        by[s] = yb;
        b = yb;
    }
}

void upTwice (ZavovarEngine::Halfband& h, int ch, const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        double a = in[i], b = in[i];
        advanceChains (h, ch, a, b);
        out[2 * i] = (float) b;
        out[2 * i + 1] = (float) a;
    }
}

void downTwice (ZavovarEngine::Halfband& h, int ch, const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        double a = in[2 * i], b = in[2 * i + 1];
        advanceChains (h, ch, a, b);
        out[i] = (float) ((a + b) * 0.5);
    }
}

void flushHalfband (ZavovarEngine::Halfband& h) noexcept
{
    for (auto* group : { &h.aX, &h.aY, &h.bX, &h.bY })
        for (auto& ch : *group)
            for (auto& v : ch)
                if (std::abs (v) < tiny)
                    v = 0.0;
}

void resetEngine (ZavovarEngine& e) noexcept
{
    for (size_t b = 0; b < 4; ++b)
    {
        auto& band = e.bands[b];
        for (auto& st : band.gainStages)
            st.state = e.preset->bands[b].restGain;
        for (auto& st : band.releaseStages)
            st.state = 0.0;
        for (auto& ring : band.delayRings)
            std::fill (ring.begin(), ring.end(), 0.0f);
        band.delayPosition = 0;
    }
    for (auto* chain : { &e.lowChain, &e.midChain, &e.highChain, &e.lowCutChain })
        for (auto& s : *chain)
            s.x1 = s.x2 = s.y1 = s.y2 = {};
    for (auto& f : e.fir)
        for (auto& h : f.history)
            std::fill (h.begin(), h.end(), 0.0f);
    e.upsampler = {};
    e.downsampler = {};
}

void runFir (ZavovarEngine::Fir& fir, int ch, const float* in, float* out, int n) noexcept
{
    auto& history = fir.history[(size_t) ch];
    const auto taps = (int) fir.kernel.size();
    std::copy (in, in + n, history.begin() + (taps - 1));
    for (int i = 0; i < n; ++i)
    {
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
            sum += (double) history[(size_t) (i + k)] * fir.reversed[(size_t) k];
        out[i] = (float) sum;
    }
    std::copy (history.begin() + n, history.begin() + n + (taps - 1), history.begin());
}

void processChunk (ZavovarEngine& e, float* left, float* right, int n) noexcept
{
    bool loud = false;
    for (int i = 0; i < n && ! loud; ++i)
        loud = std::abs (left[i]) > 1e-6f || std::abs (right[i]) > 1e-6f;
    if (loud)
        e.silenceCountdown = e.tailSamples;
    else
        e.silenceCountdown -= n;
    if (e.silenceCountdown <= -n)
    {
        if (e.silenceCountdown > idle)
            resetEngine (e);
        e.silenceCountdown = idle;
        return;
    }

    for (auto& s : e.lowCutChain)
    {
        s.run (left, left, n, 0);
        s.run (right, right, n, 1);
        s.flush();
    }

    auto& w = e.work;
    float* inL = left;
    float* inR = right;
    if (e.oversampling == 2)
    {
        upTwice (e.upsampler, 0, left, w[upL].data(), n);
        upTwice (e.upsampler, 1, right, w[upR].data(), n);
        inL = w[upL].data();
        inR = w[upR].data();
    }
    const int m = e.oversampling * n;

    bool marked = false, summed = false;
    std::vector<Biquad>* chains[3] = { &e.lowChain, &e.midChain, &e.highChain };
    for (int b = 0; b < 3; ++b)
    {
        float* outL = w[bandL].data();
        float* outR = w[bandR].data();
        auto& chain = *chains[b];
        if (e.firCrossover)
        {
            runFir (e.fir[(size_t) b], 0, inL, outL, m);
            runFir (e.fir[(size_t) b], 1, inR, outR, m);
        }
        else if (chain.empty())
        {
            std::copy (inL, inL + m, outL);
            std::copy (inR, inR + m, outR);
        }
        else
        {
            size_t first = 0;
            if (b == 1 && e.topology != 1)
                for (; first < (size_t) e.midHighpassStages && first < chain.size(); ++first)
                {
                    chain[first].run (inL, inL, m, 0);
                    chain[first].run (inR, inR, m, 1);
                }
            if (first < chain.size())
            {
                chain[first].run (inL, outL, m, 0);
                chain[first].run (inR, outR, m, 1);
                for (size_t s = first + 1; s < chain.size(); ++s)
                {
                    chain[s].run (outL, outL, m, 0);
                    chain[s].run (outR, outR, m, 1);
                }
            }
            else
            {
                std::copy (inL, inL + m, outL);
                std::copy (inR, inR + m, outR);
            }
            for (auto& s : chain)
                s.flush();
        }

        processZavovarBand (e, b, outL, outR, m);

        const int mode = e.preset->bands[(size_t) b].mode;
        if (mode < 2)
        {
            for (int i = 0; i < m; ++i)
            {
                if (! summed)
                {
                    const float scale = b == 2 ? 2.0f : 1.0f;
                    w[sumL][(size_t) i] = scale * outL[i];
                    w[sumR][(size_t) i] = scale * outR[i];
                }
                else
                {
                    w[sumL][(size_t) i] += outL[i];
                    w[sumR][(size_t) i] += outR[i];
                }
            }
            summed = marked = true;
        }
        else if (b == e.topology)
        {
            std::fill (w[sumL].begin(), w[sumL].begin() + m, 0.0f);
            std::fill (w[sumR].begin(), w[sumR].begin() + m, 0.0f);
            summed = marked = true;
        }
    }
    if (! marked)
    {
        std::fill (w[sumL].begin(), w[sumL].begin() + m, 0.0f);
        std::fill (w[sumR].begin(), w[sumR].begin() + m, 0.0f);
    }
    if (e.oversampling == 2)
    {
        downTwice (e.downsampler, 0, w[sumL].data(), left, n);
        downTwice (e.downsampler, 1, w[sumR].data(), right, n);
        flushHalfband (e.upsampler);
        flushHalfband (e.downsampler);
    }
    else
    {
        std::copy (w[sumL].begin(), w[sumL].begin() + n, left);
        std::copy (w[sumR].begin(), w[sumR].begin() + n, right);
    }
    processZavovarBand (e, 3, left, right, n);
}
} // namespace

void Biquad::run (const float* in, float* out, int n, int channel) noexcept
{
    const auto c = (size_t) channel;
    for (int i = 0; i < n; ++i)
    {
        const double x = in[i];
        const double y = b0 * x + b1 * x1[c] + b2 * x2[c] - a1 * y1[c] - a2 * y2[c];
        x2[c] = x1[c];
        x1[c] = x;
        y2[c] = y1[c];
        y1[c] = y;
        out[i] = (float) y;
    }
}

void Biquad::flush() noexcept
{
    for (auto* group : { &x1, &x2, &y1, &y2 })
        for (auto& v : *group)
            if (std::abs (v) < tiny)
                v = 0.0;
}

//==============================================================================
void configureZavovar (std::unique_ptr<ZavovarEngine>& holder, std::shared_ptr<ZavovarPreset> presetIn, double sampleRate, int amount)
{
    if (presetIn == nullptr)
    {
        holder.reset();
        return;
    }
    auto engine = std::make_unique<ZavovarEngine>();
    auto& e = *engine;
    e.preset = std::move (presetIn);
    const auto& p = *e.preset;
    e.sampleRate = sampleRate;
    e.oversampling = 1 << (p.oversample & 31);
    e.mix = (float) amount * 0.001f;
    e.mixActive = e.mix != 1.0f;
    const auto word = [&p] (int b, int k) { return p.params[(size_t) (7 + 13 * b + k)]; };

    bool anyOn = false;
    for (int b = 0; b < 3; ++b)
        anyOn = anyOn || p.bands[(size_t) b].mode <= 0;
    int widest = 0;
    for (int b = 0; b < 4; ++b)
    {
        auto& band = e.bands[(size_t) b];
        const int d = b < 3 ? e.oversampling : 1;
        const int m = p.bands[(size_t) b].mode;
        band.mode = m;
        int la = 0;
        if (m < 2)
        {
            if (b == 3)
                la = m == 1 ? 0 : d * (int) nint (timeSamples (word (3, 6), sampleRate));
            else if (anyOn)
                la = d * (int) nint (timeSamples (p.params[4], sampleRate));
        }
        if (b < 3)
            widest = std::max (widest, la);
        band.lookahead = la;

        const double attackBase = word (b, 6) != 0 ? timeSamples (word (b, 6), sampleRate) * d : (double) la;
        const int stages = std::max (word (b, 8), 1);
        const double attackTime = attackBase * 0.8 / std::sqrt ((double) stages);
        const double release2Time = word (b, 7) != 0 ? timeSamples (word (b, 7), sampleRate) * d * 2.0 / std::sqrt ((double) stages) : attackTime;

        band.window = std::max (1, std::max (d * (int) nint (timeSamples (word (b, 11), sampleRate)), la));
        band.peakRing.assign ((size_t) band.window, 0.0f);
        band.queue.assign ((size_t) band.window, 0);
        band.writePosition = band.queueHead = band.queueCount = 0;
        band.rms = p.bands[(size_t) b].rmsEnvelope;
        if (band.rms)
        {
            band.rmsRing.assign ((size_t) band.window, 0.0f);
            band.rmsIndex = 0;
            band.rmsSum = 0.0f;
            band.rmsScale = 1.0f / (2.0f * (float) band.window);
        }
        band.gainStages.assign ((size_t) stages, { coefficient (release2Time), coefficient (attackTime), 0.0 });
        const double release = timeSamples (word (b, 9), sampleRate) * d;
        band.releaseStages.clear();
        if (release > 0.0)
        {
            const int r = std::max (word (b, 10), 1);
            band.releaseStages.assign ((size_t) r, { 0.0, coefficient (2.0 * release / std::sqrt ((double) r)), 0.0 });
        }
        for (auto& ring : band.delayRings)
            ring.assign ((size_t) std::max (la, 1), 0.0f);
        band.delayLength = std::max (la, 0);
        band.delayPosition = 0;
    }
    const auto tailFor = [&e, sampleRate] { e.tailSamples = e.latency + (int) nint (1.5 * sampleRate); };
    e.latency = widest / e.oversampling + e.bands[3].lookahead;
    tailFor();

    float fLo = (float) (30.0 * std::exp2 (p.params[0] * 1.3822774794088088e-4));
    float fHi = (float) (30.0 * std::exp2 (p.params[2] * 1.3822774794088088e-4));
    const int s1 = p.bands[0].mode == 3 ? -1 : (p.params[1] > 0 ? 1 : 0);
    const int s2 = p.bands[2].mode == 3 ? -1 : (p.params[3] > 0 ? 1 : 0);
    if (s1 >= 0 && s2 >= 0 && fHi < fLo)
        std::swap (fLo, fHi);
    e.topology = p.bands[0].mode != 3 ? 0 : (p.bands[1].mode == 3 && p.bands[2].mode != 3 ? 2 : 1);
    const auto signOf = [] (int s) { return s < 0 ? 0.0f : (s == 1 ? 1.0f : -1.0f); };
    e.bands[0].sign = signOf (s1);
    e.bands[1].sign = 1.0f;
    e.bands[2].sign = signOf (s2);
    e.bands[3].sign = 1.0f;

    const double fs = e.oversampling * sampleRate;
    const double lo = std::min ((double) fLo, 0.4999 * fs), hi = std::min ((double) fHi, 0.4999 * fs);
    const int a = (p.variant == zavovar && s2 == 1) ? 1 : 0;
    if (s1 + a >= 0)
    {
        for (int i = 0; i < s1 + 1; ++i)
            e.lowChain.push_back (sectionFor (1, lo, fs, slopeDamping (s1)));
        if (a == 1)
            e.lowChain.push_back (sectionFor (5, hi, fs, 1.0));
    }
    if (s1 >= 0)
        for (int i = 0; i < s1 + 1; ++i)
            e.midChain.push_back (sectionFor (4, lo, fs, slopeDamping (s1)));
    if (s2 >= 0)
    {
        for (int i = 0; i < s2 + 1; ++i)
            e.midChain.push_back (sectionFor (1, hi, fs, slopeDamping (s2)));
        for (int i = 0; i < s2 + 1; ++i)
            e.highChain.push_back (sectionFor (4, hi, fs, slopeDamping (s2)));
    }
    e.midHighpassStages = std::min (s1 + 1, (int) e.midChain.size() - 1);

    e.firCrossover = p.firCrossover != 0;
    if (e.firCrossover)
    {
        const int n = std::max ((int) nint (fs * 0.004) | 1, 5);
        const auto odd = [n] (double v) { return std::clamp ((int) nint (v) | 1, 5, n); };
        const int l1 = odd ((s1 + 1) * e.oversampling * 27500.0 / fLo);
        const int l2 = odd ((s2 + 1) * e.oversampling * (p.variant == zavovar ? 27500.0 : 110000.0) / fHi);
        std::array<std::vector<double>, 3> kernels;
        for (auto& k : kernels)
            k.assign ((size_t) n, 0.0);
        addLowPass (kernels[0], lo / fs, l1, 1.0);
        if (s1 < 0)
        {
            if (p.bands[2].mode != 3)
                addLowPass (kernels[1], hi / fs, l2, 1.0);
        }
        else if (s2 < 0)
        {
            addLowPass (kernels[1], lo / fs, l1, 1.0);
            invert (kernels[1]);
        }
        else
        {
            // Band-pass: the inversion of a low-pass at the low edge plus a high-pass at the high one.
            std::vector<double> high ((size_t) n, 0.0);
            addLowPass (high, hi / fs, l2, 1.0);
            for (int i = 0; i < l2; ++i)
                high[(size_t) ((n - l2) / 2 + i)] = -high[(size_t) ((n - l2) / 2 + i)];
            high[(size_t) (n / 2)] += 1.0;
            addLowPass (kernels[1], lo / fs, l1, 1.0);
            for (size_t i = 0; i < high.size(); ++i)
                kernels[1][i] += high[i];
            invert (kernels[1]);
        }
        addLowPass (kernels[2], hi / fs, l2, 1.0);
        invert (kernels[2]);
        for (size_t b = 0; b < 3; ++b)
        {
            auto& f = e.fir[b];
            f.kernel.assign (kernels[b].begin(), kernels[b].end());
            f.reversed.assign (f.kernel.rbegin(), f.kernel.rend());
            for (auto& h : f.history)
                h.assign ((size_t) (n + ZavovarEngine::bufferSize - 1), 0.0f);
        }
        e.bands[0].sign = e.bands[2].sign = 1.0f;
        e.firHalfLength = (n - 1) >> 1;
        e.latency = (e.firHalfLength + widest) / e.oversampling + e.bands[3].lookahead;
        tailFor();
    }

    if (p.params[6] >= 0)
    {
        const double f = (double) (float) (5.0 * std::exp2 (p.params[6] / 16384.0)) * 0.8;
        for (double k : { 0.19771184027194977, 0.61932772397995, 0.6768445372581482, 1.0793569087982178 })
            e.lowCutChain.push_back (sectionFor (4, f, sampleRate, k));
    }

    resetEngine (e);
    e.silenceCountdown = idle;
    holder = std::move (engine);
}

void processZavovar (std::unique_ptr<ZavovarEngine>& engine, float* left, float* right, int frames) noexcept
{
    if (engine == nullptr || frames <= 0)
        return;
    for (int start = 0; start < frames; start += ZavovarEngine::chunk)
        processChunk (*engine, left + start, right + start, std::min (ZavovarEngine::chunk, frames - start));
}

void resetZavovar (std::unique_ptr<ZavovarEngine>& engine) noexcept
{
    if (engine != nullptr)
        resetEngine (*engine);
}

Biquad designSection (int kind, double f, double fs, double k) noexcept { return sectionFor (kind, f, fs, k); }
void resampleUp (ZavovarEngine::Halfband& state, int channel, const float* in, float* out, int n) noexcept { upTwice (state, channel, in, out, n); }
void resampleDown (ZavovarEngine::Halfband& state, int channel, const float* in, float* out, int n) noexcept { downTwice (state, channel, in, out, n); }

int zavovarLatency (const std::unique_ptr<ZavovarEngine>& engine) noexcept { return engine != nullptr ? engine->latency : 0; }

//==============================================================================
void processZavovarBand (ZavovarEngine& e, int b, float* left, float* right, int n) noexcept
{
    auto& band = e.bands[(size_t) b];
    const auto& pb = e.preset->bands[(size_t) b];
    const int mode = pb.mode;

    if (mode < 2)
    {
        const auto& mx = pb.matrix;
        if (mx[2] != 0.0f || mx[3] != 0.0f)
            for (int i = 0; i < n; ++i)
            {
                const float l = left[i], r = right[i];
                left[i] = mx[0] * l + mx[2] * r;
                right[i] = mx[3] * l + mx[1] * r;
            }
        else if (mx[0] != 1.0f || mx[1] != 1.0f)
            for (int i = 0; i < n; ++i)
            {
                left[i] *= mx[0];
                right[i] *= mx[1];
            }
    }

    float* gain = e.work[detector].data();
    if (mode == 0)
    {
        const int h = band.window;
        if (band.rms)
        {
            float sum = band.rmsSum;
            for (int i = 0; i < n; ++i)
            {
                band.rmsIndex = band.rmsIndex + 1 >= h ? 0 : band.rmsIndex + 1;
                const float s = left[i] * left[i] + right[i] * right[i];
                auto& slot = band.rmsRing[(size_t) band.rmsIndex];
                sum = sum - slot + s;
                slot = s;
                gain[i] = std::sqrt (std::max (sum * band.rmsScale, 0.0f));
            }
            band.rmsSum = sum;
        }
        else
            for (int i = 0; i < n; ++i)
            {
                const float v = std::max (std::abs (left[i]), std::abs (right[i]));
                if (h <= 1)
                {
                    gain[i] = v;
                    continue;
                }
                // Sliding maximum over the last h levels: a queue of ring slots with falling values.
                const int w = band.writePosition;
                if (band.queueCount > 0 && band.queue[(size_t) band.queueHead] == w)
                {
                    band.queueHead = band.queueHead + 1 >= h ? 0 : band.queueHead + 1;
                    --band.queueCount;
                }
                band.peakRing[(size_t) w] = v;
                while (band.queueCount > 0)
                {
                    int back = band.queueHead + band.queueCount - 1;
                    if (back >= h)
                        back -= h;
                    if (band.peakRing[(size_t) band.queue[(size_t) back]] > v)
                        break;
                    --band.queueCount;
                }
                int tail = band.queueHead + band.queueCount;
                if (tail >= h)
                    tail -= h;
                band.queue[(size_t) tail] = w;
                ++band.queueCount;
                gain[i] = band.peakRing[(size_t) band.queue[(size_t) band.queueHead]];
                band.writePosition = w + 1 >= h ? 0 : w + 1;
            }

        smoothStages (band.releaseStages, gain, n);

        const float pre = pb.preGain * 8192.25f, prePost = pb.preGain * pb.postGain;
        const auto& table = pb.gainTable;
        const auto beyond = (float) (pb.postGain * pb.levelBeyond);
        for (int i = 0; i < n; ++i)
        {
            const float d = gain[i], x = d * pre;
            // Levels beyond the table (or not a number) never become an index: a cast of a float
            // beyond the int range is undefined and read far outside the table.
            const int index = x > 0.0f ? (x <= (float) pb.tableLast ? (int) x : pb.tableLast + 1) : 0;
            if (index > pb.tableLast)
                gain[i] = beyond / d;
            else
                gain[i] = (table[(size_t) index] + (table[(size_t) index + 1] - table[(size_t) index]) * (x - (float) index)) * prePost;
        }
        smoothStages (band.gainStages, gain, n);
    }

    if (band.delayLength > 0)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            float* x = ch == 0 ? left : right;
            auto& ring = band.delayRings[ch];
            int pos = band.delayPosition;
            for (int i = 0; i < n; ++i)
            {
                std::swap (x[i], ring[(size_t) pos]);
                pos = pos + 1 >= band.delayLength ? 0 : pos + 1;
            }
            if (ch == 1)
                band.delayPosition = pos;
        }

    const bool keepDry = b < 3 && e.mixActive;
    if (keepDry)
    {
        std::copy (left, left + n, e.work[dryL].begin());
        std::copy (right, right + n, e.work[dryR].begin());
    }

    if (mode == 0)
        for (int i = 0; i < n; ++i)
        {
            left[i] *= gain[i];
            right[i] *= gain[i];
        }
    else
        for (int i = 0; i < n; ++i)
        {
            left[i] *= pb.postGain;
            right[i] *= pb.postGain;
        }

    if (mode < 2)
    {
        if (! pb.saturationTable.empty())
        {
            const double scale = (double) pb.saturationInvInput * 65536.0;
            const auto& table = pb.saturationTable;
            for (float* x : { left, right })
                for (int i = 0; i < n; ++i)
                {
                    const double v = x[i] * scale, a = std::abs (v);
                    float y;
                    if (a >= 65536.0)
                        y = table[65536];
                    else
                    {
                        const auto k = (size_t) a;
                        y = table[k] + (table[k + 1] - table[k]) * (float) (a - (double) k);
                    }
                    x[i] = pb.saturationScale * (v < 0.0 ? -y : y);
                }
        }
        else if (pb.softClip != 0)
        {
            const float t = pb.softClipThreshold;
            for (float* x : { left, right })
                for (int i = 0; i < n; ++i)
                {
                    const float a = std::abs (x[i]);
                    if (a > t)
                    {
                        const long double y = t + (long double) pb.softClipRange * (1.0L - std::exp ((long double) (t - a) * pb.softClipInvRange));
                        x[i] = (float) (x[i] < 0.0f ? -y : y);
                    }
                }
        }
    }

    if (b == 3)
    {
        if (mode == 2)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
        }
        return;
    }
    if (mode < 2)
    {
        if (e.mixActive)
        {
            const float wet = band.sign * e.mix, dry = band.sign * (1.0f - e.mix);
            for (int i = 0; i < n; ++i)
            {
                left[i] = left[i] * wet + e.work[dryL][(size_t) i] * dry;
                right[i] = right[i] * wet + e.work[dryR][(size_t) i] * dry;
            }
        }
        else if (band.sign == -1.0f)
            for (int i = 0; i < n; ++i)
            {
                left[i] = -left[i];
                right[i] = -right[i];
            }
    }
}
} // namespace kelv::hlfx
