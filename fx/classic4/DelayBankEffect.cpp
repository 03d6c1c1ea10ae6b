#include "fx/classic4/DelayBankEffect.h"

#include "fx/dsp/BiquadDf1.h"
#include "fx/dsp/DrGain.h"

#include <algorithm>
#include <cmath>

namespace kelv::drdbank
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double tiny = 0x1p-24;

float growth (double base, double x) noexcept { return (float) (std::pow (base, x) - 1.0); }

void rampMatrix (Matrix& now, const Matrix& target, int n, float limit, dsp::DrRamp (&steps)[4]) noexcept
{
    for (int g = 0; g < 4; ++g)
        steps[g] = dsp::drRampStep (now[(size_t) g], target[(size_t) g], n, limit);
}

/** Applies a ramped matrix to frames from `in`, writing (or adding) into `out`. */
void applyMatrix (const float* in, float* out, int n, Matrix& now, const Matrix& target, float limit, bool add) noexcept
{
    dsp::DrRamp s[4];
    rampMatrix (now, target, n, limit, s);
    for (int f = 0; f < n; ++f)
    {
        const float g0 = s[0].start + (float) f * s[0].inc, g1 = s[1].start + (float) f * s[1].inc;
        const float g2 = s[2].start + (float) f * s[2].inc, g3 = s[3].start + (float) f * s[3].inc;
        const float l = in[2 * f], r = in[2 * f + 1];
        const float outL = g0 * l + g2 * r, outR = g1 * r + g3 * l;
        out[2 * f] = add ? out[2 * f] + outL : outL;
        out[2 * f + 1] = add ? out[2 * f + 1] + outR : outR;
    }
}

void runChain (FilterChain& chain, float* frames, int n) noexcept
{
    for (int k = 0; k < chain.count; ++k)
        dsp::runBiquadDf1 (chain.sections[k], frames, n);
}

int kindOfType (int type) noexcept
{
    static constexpr int kinds[8] = { 0, 1, 2, 3, 4, 6, 7, 8 };
    return type >= 0 && type < 8 ? kinds[type] : 0;
}

void setupChain (FilterChain& chain, int type, int order) noexcept
{
    chain = FilterChain {};
    chain.type = type;
    chain.order = std::clamp (order, 0, 2);
    chain.kind = kindOfType (type);
    chain.count = chain.order + 1;
    chain.widthFactor = chain.kind == 3 ? 1.0f / (float) (chain.order + 1) : (float) (chain.order + 1);
    chain.splitExponent = 1.0f / (float) (chain.order + 1);
}
} // namespace

Matrix panMatrix (float p, float v) noexcept
{
    if (p == 0.0f)
        return { v, v, 0.0f, 0.0f };
    if (v == 0.0f)
        return { 0.0f, 0.0f, 0.0f, 0.0f };
    const long double theta = (1.0L + p) * (long double) pi / 4.0L;
    const float root2 = std::sqrt (2.0f);
    const float cL = (float) (std::cos (theta) * v * root2), cR = (float) (std::sin (theta) * v * root2);
    if (p > 0.0f)
    {
        const float w = (1.0f - cL / v) / 2.0f;
        return { cL, (1.0f - w) * cR, 0.0f, w * cR };
    }
    const float w = (1.0f - cR / v) / 2.0f;
    return { (1.0f - w) * cL, cR, w * cL, 0.0f };
}

// ---- Engine ---------------------------------------------------------------------------------

void DelayBankEngine::configure (const DelayBankState& st, double rate, double bpm, int block, bool prime)
{
    state = st;
    sampleRate = rate > 0.0 ? rate : 44100.0;
    blockMax = std::max (block, 1);
    tempo = bpm > 0.0 ? bpm : 120.0;
    oversampling = std::clamp (state.values[oversamplingIndex], 0, 2);
    workRate = (int) std::lround (sampleRate) << oversampling;
    rateFactor = 44100.0 / workRate;
    rampStep = (float) (rateFactor * 0.001);
    upStages.assign ((size_t) oversampling, dsp::HalfbandStage {});
    downStages.assign ((size_t) oversampling, dsp::HalfbandStage {});
    const size_t big = (size_t) (blockMax << oversampling) * 2;
    for (auto* v : { &upBuffer, &stageBuffer, &mixBuffer, &bankBufferA, &bankBufferB })
        v->assign (big, 0.0f);
    frameBuffer.assign ((size_t) blockMax * 2, 0.0f);
    for (int b = 0; b < 8; ++b)
    {
        auto& bank = banks[(size_t) b];
        bank = Bank {};
        bank.record = state.records[(size_t) b];
        setupChain (bank.filter1, bank.record.filter1Type, bank.record.filter1Order);
        setupChain (bank.filter2, bank.record.filter2Type, bank.record.filter2Order);
    }
    for (int i = 0; i <= 130; ++i)
        setValue (i, state.values[(size_t) i], true);
    for (int b = 0; b < 8; ++b)
    {
        auto& bank = banks[(size_t) b];
        updateTime (bank, b);
        buildWindow (bank);
        designFilter (bank, bank.filter1, bankValue (b, 2));
        designFilter (bank, bank.filter2, bankValue (b, 10));
        if (prime)
        {
            bank.inputNow = bank.inputTarget = panMatrix (bank.inputPan, bank.inputVolume * inputGain);
            bank.outputNow = bank.outputTarget = panMatrix (bank.outputPan, bank.outputVolume * outputGain);
            bank.feedbackNow = bank.feedbackTarget = feedbackMatrix (bank);
            bank.inputDirty = bank.outputDirty = false;
        }
    }
}

void DelayBankEngine::setStateValue (int index, std::int32_t v)
{
    if (index < 0 || index > 130 || state.values[(size_t) index] == std::clamp (v, paramMin (index), paramMax (index)))
        return;
    setValue (index, v, false);
}

void DelayBankEngine::setValue (int i, std::int32_t v, bool force)
{
    // Stored values outside the editor's bounds (read from any blob) are held to them.
    v = std::clamp (v, paramMin (i), paramMax (i));
    state.values[(size_t) i] = v;
    const float x = (float) v / 128.0f;
    if (i < 4)
    {
        if (i == 0)
            dryGain = dsp::drGain (x);
        else if (i == 1)
        {
            outputGain = dsp::drGain (x);
            for (auto& b : banks)
                b.outputDirty = true;
        }
        else if (i == 2)
        {
            inputGain = dsp::drGain (x);
            for (auto& b : banks)
                b.inputDirty = true;
        }
        else
            feedbackScale = x;
        return;
    }
    const int b = (i - 4) / 16, k = (i - 4) % 16;
    auto& bank = banks[(size_t) b];
    auto signedGain = [v] { return dsp::drGainSigned (std::clamp (v, -1024, 1024)); };
    switch (k)
    {
        case 0:
            bank.inputPan = std::clamp (x, -1.0f, 1.0f);
            bank.inputDirty = true;
            break;
        case 1:
            bank.inputVolume = signedGain();
            bank.inputDirty = true;
            break;
        case 2:
        case 3:
        case 4:
            if (! force)
                designFilter (bank, bank.filter1, bankValue (b, 2));
            break;
        case 10:
        case 11:
        case 12:
            if (! force)
                designFilter (bank, bank.filter2, bankValue (b, 10));
            break;
        case 5: bank.feedbackPan = std::clamp (x, -1.0f, 1.0f); break;
        case 6:
        case 7:
        {
            bank.feedbackLevel = (float) state.values[(size_t) bankValue (b, 6)] / 128.0f;
            const float q = (float) state.values[(size_t) bankValue (b, 7)] / 128.0f;
            bank.feedbackCross = q;
            if (q < 0.0f)
                bank.feedbackLevel *= 1.0f + q / 2.0f;
            break;
        }
        case 8:
            if (! force)
            {
                updateTime (bank, b);
                buildWindow (bank);
            }
            break;
        case 9:
            bank.offsetCentiMs = (float) ((std::pow (1001.0, std::min (std::abs ((double) v), 512.0) / 512.0) - 1.0) * 50.0);
            if (! force)
                updateTime (bank, b);
            break;
        case 13:
            bank.outputPan = std::clamp (x, -1.0f, 1.0f);
            bank.outputDirty = true;
            break;
        case 14:
        {
            const int solo = state.values[soloIndex];
            bank.outputVolume = solo == -1 || solo == b ? signedGain() : 0.0f;
            bank.outputDirty = true;
            break;
        }
        default: bank.sendGain = signedGain(); break;
    }
}

void DelayBankEngine::setTempo (double bpm)
{
    if (bpm <= 0.0 || bpm == tempo)
        return;
    tempo = bpm;
    for (int b = 0; b < 8; ++b)
    {
        auto& bank = banks[(size_t) b];
        if (bank.record.sync)
        {
            updateTime (bank, b);
            buildWindow (bank);
        }
    }
}

void DelayBankEngine::updateTime (Bank& bank, int b)
{
    const int offset = (int) std::nearbyint (workRate * (double) bank.offsetCentiMs / 100000.0);
    const double time = std::clamp (state.values[(size_t) bankValue (b, 8)], 0, 7680);
    double t = workRate * time;
    t = bank.record.sync ? t / (32.0 * tempo) : t / 3840.0;
    bank.timeSamples = (float) t;
    if (bank.record.on && bank.record.mode != 0)
    {
        bank.delayActive = true;
        const int h = std::max ((int) std::nearbyint (t), 1);
        const int length = offset + h + (blockMax << oversampling);
        if (length != bank.lineLength)
        {
            bank.line.assign ((size_t) length * 2, 0.0f);
            bank.lineLength = length;
            bank.readIndex = 0;
            bank.writeIndex = h;
        }
        const bool left = state.values[(size_t) bankValue (b, 9)] <= 0;
        bank.offsetLeft = left ? offset : 0;
        bank.offsetRight = left ? 0 : offset;
    }
    else
    {
        bank.delayActive = false;
        bank.line.clear();
        bank.lineLength = 0;
    }
}

void DelayBankEngine::buildWindow (Bank& bank)
{
    bank.window.clear();
    if (bank.record.steps <= 0 || ! bank.record.on)
        return;
    bank.windowStep = bank.timeSamples / bank.record.steps;
    const int N = (int) std::nearbyint (bank.windowStep);
    if (N <= 0)
        return;
    const int h = (N - 1) / 2;
    const double s = std::clamp (bank.record.shape, -128, 128) / 128.0;
    const double e = (s < 0.0 ? -1.0 : 1.0) * (std::exp (std::abs (s) * 9.210440366976517) - 1.0);
    bank.window.resize ((size_t) N);
    for (int i = 0; i < N; ++i)
    {
        double m;
        if (i < h)
            m = 0.5 - 0.5 * std::cos (i * (pi / h));
        else if (N - h - 1 > 0)
            m = 0.5 - 0.5 * std::cos ((i - h) * pi / (N - h - 1) + pi);
        else
            m = 1.0; // a window of one sample passes it
        if (e < 0.0)
            m = (std::pow (std::abs (e) + 1.0, m) - 1.0) / std::abs (e);
        else if (e > 0.0)
            m = 1.0 - (std::pow (e + 1.0, 1.0 - m) - 1.0) / e;
        bank.window[(size_t) i] = (float) m;
    }
    bank.windowPos = std::min (bank.windowPos, bank.windowStep);
}

void DelayBankEngine::designFilter (Bank& bank, FilterChain& chain, int first) noexcept
{
    if (&chain == &bank.filter1)
        bank.filter1Place = chain.type == 0 ? -1 : (bank.record.filter1Post ? 1 : 0);
    if (chain.kind == 0)
        return;
    const double x = std::clamp (state.values[(size_t) first], 0, 65536) / 65536.0;
    const double u = std::clamp (state.values[(size_t) first + 1], 0, 65536) / 65536.0;
    const double gain = std::clamp (state.values[(size_t) first + 2], 0, 256);
    const double w0 = 2.0 * pi * rateFactor;
    double F;
    if (chain.kind == 1)
        F = (x <= 0.0 ? 0.0 : growth (1501.0, x) * 0.0006646666442975402) + 0.003;
    else if (chain.kind == 4)
        F = (x <= 0.0 ? 0.0 : std::min (0.6001, growth (1501.0, x) * 0.00039993334212340415)) + 0.0001;
    else
        F = x <= 0.0 ? 0.0001 : std::min (1.0001, growth (1501.0, x) * 0.00039993334212340415) + 0.0001;
    const double w = std::clamp (w0 * F, 0.0, 2.849517146113191);
    const double sn = std::sin (w), cs = std::cos (w);
    auto split = [&chain] (double v) { return chain.order > 0 ? std::pow (v, (double) chain.splitExponent) : v; };
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    switch (chain.kind)
    {
        case 1:
        case 4:
        {
            double Q = u <= 0.0 ? 0.1 : (u >= 1.0 ? 50.0 : growth (2000.0, u) * 0.024950001388788223 + 0.1);
            Q = split (Q);
            const double alpha = sn / (2.0 * Q), a0 = 1.0 + alpha;
            b1 = chain.kind == 1 ? (1.0 - cs) / a0 : -(1.0 + cs) / a0;
            b0 = b2 = chain.kind == 1 ? b1 / 2.0 : -b1 / 2.0;
            a1 = -2.0 * cs / a0;
            a2 = (1.0 - alpha) / a0;
            break;
        }
        case 2:
        case 3:
        {
            const double W = u <= 0.0 ? 0.01 : (u >= 1.0 ? 12.0 : growth (101.0, u) * 0.11989999562501907 + 0.01);
            const double y = W * chain.widthFactor * w / std::max (sn, 1e-12);
            const double alpha = std::sinh (y) * sn, a0 = 1.0 + alpha;
            if (chain.kind == 2)
            {
                b0 = alpha / a0;
                b1 = 0.0;
                b2 = -alpha / a0;
            }
            else
            {
                b0 = b2 = 1.0 / a0;
                b1 = -2.0 * cs / a0;
            }
            a1 = -2.0 * cs / a0;
            a2 = (1.0 - alpha) / a0;
            break;
        }
        default:
        {
            const double A = split ((double) ((float) (std::exp (0.10536056334154098 * gain / 128.0) - 1.0)) * 8.1 + 0.1);
            if (chain.kind == 7)
            {
                const double P = 1.0 - u <= 0.0 ? 0.2 : (1.0 - u >= 1.0 ? 200.0 : 2.0 * (growth (2000.0, 1.0 - u) * 0.049949999898672104 + 0.1));
                const double L = sn / P, M = 1.0 / (1.0 + L / A);
                b0 = (1.0 + L * A) * M;
                b1 = a1 = -2.0 * cs * M;
                b2 = (1.0 - L * A) * M;
                a2 = (1.0 - L / A) * M;
                break;
            }
            const double S = 1.0 - u <= 0.0 ? 0.1 : (1.0 - u >= 1.0 ? 1.0 : (double) (growth (3.0, 1.0 - u) * 0.45f) + 0.1);
            const double beta = std::sqrt (A) * std::sqrt (std::max (0.0, (1.0 / S - 1.0) * (1.0 / A + A) + 2.0)) * sn;
            const double ap = A + 1.0, am = A - 1.0;
            if (chain.kind == 6)
            {
                const double a0 = ap + am * cs + beta;
                b0 = A * (ap - am * cs + beta) / a0;
                b1 = 2.0 * A * (am - ap * cs) / a0;
                b2 = A * (ap - am * cs - beta) / a0;
                a1 = -2.0 * (am + ap * cs) / a0;
                a2 = (ap + am * cs - beta) / a0;
            }
            else
            {
                const double a0 = ap - am * cs + beta;
                b0 = A * (ap + am * cs + beta) / a0;
                b1 = -2.0 * A * (am + ap * cs) / a0;
                b2 = A * (ap + am * cs - beta) / a0;
                a1 = 2.0 * (am - ap * cs) / a0;
                a2 = (ap - am * cs - beta) / a0;
            }
            break;
        }
    }
    for (int k = 0; k < chain.count; ++k)
    {
        auto& s = chain.sections[k];
        s.b0 = b0;
        s.b1 = b1;
        s.b2 = b2;
        s.a1 = a1;
        s.a2 = a2;
    }
}

Matrix DelayBankEngine::feedbackMatrix (const Bank& bank) const noexcept
{
    const float v = bank.feedbackLevel * feedbackScale, p = bank.feedbackPan, q = bank.feedbackCross;
    Matrix g;
    if (p == 0.0f && q == 0.0f)
        g = { v, v, 0.0f, 0.0f };
    else if (v == 0.0f)
        g = { 0.0f, 0.0f, 0.0f, 0.0f };
    else
    {
        const long double theta = (1.0L + p) * (long double) pi / 4.0L;
        const float root2 = std::sqrt (2.0f);
        const float cL = (float) (std::cos (theta) * v * root2), cR = (float) (std::sin (theta) * v * root2);
        float a = p < 0.0f ? 1.0f - cR / v : 0.0f;
        float b = p > 0.0f ? 1.0f - cL / v : 0.0f;
        if (q != 0.0f)
        {
            const float qq = q > 0.0f ? (float) ((std::exp (q * std::nextafter (std::log (5.0), 2.0)) - 1.0) * 0.25) : q;
            a = std::min (a + qq, 1.0f);
            b = std::min (b + qq, 1.0f);
        }
        g = { (1.0f - a / 2.0f) * cL, (1.0f - b / 2.0f) * cR, (a / 2.0f) * cL, (b / 2.0f) * cR };
    }
    if (bank.record.mode == 3)
        g = { g[3], g[2], g[1], g[0] };
    return g;
}

void DelayBankEngine::clearSignal() noexcept
{
    for (auto& s : upStages)
        s = dsp::HalfbandStage {};
    for (auto& s : downStages)
        s = dsp::HalfbandStage {};
    for (auto& bank : banks)
    {
        std::fill (bank.line.begin(), bank.line.end(), 0.0f);
        for (auto* chain : { &bank.filter1, &bank.filter2 })
            for (auto& s : chain->sections)
                s = BiquadSection { s.b0, s.b1, s.b2, s.a1, s.a2 };
        bank.windowPos = 0.0;
        bank.inputNow = bank.inputTarget;
        bank.outputNow = bank.outputTarget;
        bank.feedbackNow = bank.feedbackTarget;
    }
}

void DelayBankEngine::processBank (Bank& bank, const float* input, float* work, int m, float sendAmount, const float* sendSignal) noexcept
{
    if (bank.inputDirty)
    {
        bank.inputTarget = panMatrix (bank.inputPan, bank.inputVolume * inputGain);
        bank.inputDirty = false;
    }
    applyMatrix (input, work, m, bank.inputNow, bank.inputTarget, rampStep, false);
    if (sendAmount != 0.0f && sendSignal != nullptr)
        for (int i = 0; i < 2 * m; ++i)
            work[i] += sendAmount * sendSignal[i];
    if (bank.filter1Place == 0)
        runChain (bank.filter1, work, m);

    if (bank.delayActive && bank.lineLength > 0)
    {
        float* line = bank.line.data();
        const int L = bank.lineLength;
        for (int i = 0; i < m; ++i)
        {
            line[2 * ((bank.writeIndex + bank.offsetLeft + i) % L)] += work[2 * i];
            line[2 * ((bank.writeIndex + bank.offsetRight + i) % L) + 1] += work[2 * i + 1];
        }
        bank.feedbackTarget = feedbackMatrix (bank);
        int done = 0;
        while (done < m)
        {
            const int limit = bank.writeIndex > bank.readIndex ? bank.writeIndex : L;
            const int chunk = std::min (m - done, limit - bank.readIndex);
            if (chunk <= 0)
                break; // cannot happen while the indexes stay inside the line
            float* at = line + 2 * bank.readIndex;
            float* out = work + 2 * done;
            if (bank.record.tap)
                std::copy (at, at + 2 * chunk, out);
            if (bank.filter2.type != 0)
                runChain (bank.filter2, at, chunk);
            applyMatrix (at, at, chunk, bank.feedbackNow, bank.feedbackTarget, rampStep, false);
            for (int i = 0; i < 2 * chunk; ++i)
                if (std::abs (at[i]) < (float) tiny)
                    at[i] = 0.0f;
            if (! bank.record.tap)
                std::copy (at, at + 2 * chunk, out);
            for (int i = 0; i < chunk; ++i)
            {
                float* from = line + 2 * bank.readIndex;
                float* to = line + 2 * bank.writeIndex;
                to[0] += from[0];
                to[1] += from[1];
                from[0] = from[1] = 0.0f;
                bank.readIndex = bank.readIndex + 1 == L ? 0 : bank.readIndex + 1;
                bank.writeIndex = bank.writeIndex + 1 == L ? 0 : bank.writeIndex + 1;
            }
            if (bank.record.mode == 2)
                for (int i = 0; i < chunk; ++i)
                    std::swap (out[2 * i], out[2 * i + 1]);
            done += chunk;
        }
    }

    if (! bank.window.empty())
    {
        const int length = (int) bank.window.size();
        for (int i = 0; i < m; ++i)
        {
            const int index = ((int) std::nearbyint (bank.windowPos)) % length;
            work[2 * i] *= bank.window[(size_t) index];
            work[2 * i + 1] *= bank.window[(size_t) index];
            bank.windowPos += 1.0;
            if (bank.windowPos >= bank.windowStep)
                bank.windowPos -= bank.windowStep;
        }
    }
    if (bank.filter1Place == 1)
        runChain (bank.filter1, work, m);
    if (bank.outputDirty)
    {
        bank.outputTarget = panMatrix (bank.outputPan, bank.outputVolume * outputGain);
        bank.outputDirty = false;
    }
    applyMatrix (work, mixBuffer.data(), m, bank.outputNow, bank.outputTarget, rampStep, true);
}

void DelayBankEngine::processBlock (float* left, float* right, int n) noexcept
{
    n = std::min (n, blockMax);
    if (n <= 0 || frameBuffer.empty())
        return;
    for (int f = 0; f < n; ++f)
    {
        frameBuffer[(size_t) (2 * f)] = left[f];
        frameBuffer[(size_t) (2 * f + 1)] = right[f];
    }
    // Up by each x2 stage, from the last to the first.
    const float* input = frameBuffer.data();
    int m = n;
    for (int s = oversampling - 1; s >= 0; --s)
    {
        float* out = (s % 2 == 0) ? upBuffer.data() : stageBuffer.data();
        upStages[(size_t) s].upsample (input, out, m);
        upStages[(size_t) s].flush (false);
        input = out;
        m *= 2;
    }
    for (int i = 0; i < 2 * m; ++i)
        mixBuffer[(size_t) i] = input[i] * dryGain;

    float* buffers[2] = { bankBufferA.data(), bankBufferB.data() };
    int next = 0;
    const float* previousOutput = nullptr;
    float previousSend = 0.0f;
    for (int b = 0; b < 8; ++b)
    {
        auto& bank = banks[(size_t) b];
        if (! bank.record.on)
        {
            previousOutput = nullptr;
            continue;
        }
        float* work = buffers[next];
        processBank (bank, input, work, m, previousOutput != nullptr ? previousSend : 0.0f, previousOutput);
        previousOutput = work;
        previousSend = bank.sendGain;
        next = 1 - next;
    }

    // Down by each stage.
    const float* result = mixBuffer.data();
    for (int s = 0; s < oversampling; ++s)
    {
        float* out = (s % 2 == 0) ? upBuffer.data() : stageBuffer.data();
        m /= 2;
        downStages[(size_t) s].downsample (result, out, m);
        downStages[(size_t) s].flush (false);
        result = out;
    }
    for (int f = 0; f < n; ++f)
    {
        left[f] = result[2 * f];
        right[f] = result[2 * f + 1];
    }
}

// ---- Effect ---------------------------------------------------------------------------------

std::unique_ptr<Effect> createDelayBankEffect (const std::vector<std::uint8_t>& bytes)
{
    const auto parsed = parseState (bytes);
    return std::make_unique<DelayBankEffect> (parsed ? *parsed : defaultState());
}

DelayBankEffect::DelayBankEffect (const DelayBankState& initial) : state (initial), appliedState (initial)
{
    engine = std::make_unique<DelayBankEngine>();
    engine->configure (state, sampleRate, 120.0, 512, true);
}

void DelayBankEffect::prepare (double rate) noexcept
{
    sampleRate = rate;
    // Built here rather than on the audio thread: the next block starts from silent lines.
    auto rebuilt = std::make_unique<DelayBankEngine>();
    rebuilt->configure (state, sampleRate, tempoUsed > 0.0 ? tempoUsed : 120.0, 512, true);
    engine = std::move (rebuilt);
    fresh = true;
}

void DelayBankEffect::reset() noexcept
{
    engine->clearSignal();
    fresh = true;
}

bool DelayBankEffect::tryUpdate (const std::vector<std::uint8_t>& bytes)
{
    const auto parsed = parseState (bytes);
    if (! parsed || pendingFlag.load (std::memory_order_acquire))
        return false;
    if (parsed->values[soloIndex] != appliedState.values[soloIndex] || parsed->values[oversamplingIndex] != appliedState.values[oversamplingIndex]
        || parsed->records != appliedState.records)
        return false;
    pendingValues = parsed->values;
    appliedState = *parsed;
    pendingFlag.store (true, std::memory_order_release);
    return true;
}

void DelayBankEffect::process (float* left, float* right, int n, const float* params, double bpm) noexcept
{
    std::int32_t g[4];
    for (int i = 0; i < 4; ++i)
        g[i] = std::clamp ((std::int32_t) std::lround (params[i] * 128.0f), 0, 128);
    const double tempo = bpm > 0.0 ? bpm : 120.0;
    if (fresh)
    {
        for (int i = 0; i < 4; ++i)
            state.values[(size_t) i] = g[i];
        tempoUsed = engine->tempoInUse();
        fresh = false;
    }
    if (pendingFlag.load (std::memory_order_acquire))
    {
        for (int i = 4; i <= 130; ++i)
        {
            state.values[(size_t) i] = pendingValues[(size_t) i];
            engine->setStateValue (i, pendingValues[(size_t) i]);
        }
        pendingFlag.store (false, std::memory_order_release);
    }
    for (int i = 0; i < 4; ++i)
        engine->setStateValue (i, g[i]);
    if (tempo != tempoUsed)
    {
        engine->setTempo (tempo);
        tempoUsed = tempo;
    }
    for (int start = 0; start < n; start += 512)
        engine->processBlock (left + start, right + start, std::min (512, n - start));
}
} // namespace kelv::drdbank
