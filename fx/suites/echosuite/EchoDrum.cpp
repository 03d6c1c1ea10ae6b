#include "fx/suites/echosuite/EchoDrum.h"

#include "fx/core/Biquad.h"
#include "fx/suites/echosuite/EchoDrumEngine.h"
#include "fx/suites/echosuite/EchoDsp.h"
#include "fx/suites/echosuite/EchoSuite.h"
#include "fx/suites/echosuite/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelv::echosuite::echoform
{
namespace
{
constexpr double pi = 3.14159265358979323846;

float blockPeak (const float* l, const float* r, int n) noexcept
{
    float p = 0.0f;
    for (int i = 0; i < n; ++i)
        p = std::max ({ p, std::abs (l[i]), std::abs (r[i]) });
    return p;
}

struct TapeRecord
{
    bool monoRecord;
    double ceiling, hardness;
    double b[4], a[3];
    bool smear;
    double feedbackReference;
    int headCount;
    double leftFactor[2], leftOffset[2], rightFactor[2], rightOffset[2];
    double firstGain, secondFactor;
};

constexpr TapeRecord tapeRecords[3] = {
    { true, 2.64, 1.585, { 1.02697244, -2.98057822, 2.88052472, -0.926918896 }, { -2.92001423, 2.84046497, -0.920450366 }, true, 0.356, 1,
      { 1, 0 }, { 38, 0 }, { 2, 0 }, { 43, 0 }, 0.3887, 0.0 },
    { false, 1.8895, 3.7594, { 1.00009827, -2.77614305, 2.55245962, -0.776414786 }, { -2.81491464, 2.63055012, -0.815634356 }, false, 0.0574, 2,
      { 1, 2 }, { -184, 296 }, { 1, 2 }, { 200, -280 }, 0.5748, 0.2592 },
    { false, 3.5838, 1.4594, { 1.00009827, -2.77614305, 2.55245962, -0.776414786 }, { -2.81491464, 2.63055012, -0.815634356 }, false, 0.0466, 2,
      { 1, 2 }, { -184, 296 }, { 1, 2 }, { 200, -280 }, 0.61, 0.235 },
};
constexpr int smearOffsets[2][8] = { { -595, -493, -366, -300, 300, 366, 493, 595 }, { -641, -519, -465, -331, 331, 465, 519, 641 } };

/** A third-order section in direct form with its own input and output history. */
struct HeadFilter
{
    double x[3] {}, y[3] {};

    double run (const TapeRecord& r, double in) noexcept
    {
        const double out = r.b[0] * in + r.b[1] * x[0] + r.b[2] * x[1] + r.b[3] * x[2] - r.a[0] * y[0] - r.a[1] * y[1] - r.a[2] * y[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = in;
        y[2] = y[1];
        y[1] = y[0];
        y[0] = out;
        return out;
    }
};

/** The ping-pong tape's head (4500 samples) and feedback (1280 samples) responses at 48 kHz: a
    bulk delay, the head's peak and its low-frequency loss, slightly different on the two sides. */
std::vector<float> tapeResponse (bool head, int side)
{
    std::vector<float> r ((size_t) (head ? 4500 : 1280), 0.0f);
    const int centre = head ? 1500 : 256;
    r[(size_t) centre] = head ? 0.385f : 0.9956f;
    const double ring = side == 0 ? 60.0 : 70.0, ringHz = side == 0 ? 100.0 : 110.0;
    const double sag = head ? 0.375 : 0.9369, sagTime = head ? 300.0 : 400.0;
    for (int k = 1; centre + k < (int) r.size(); ++k)
    {
        double v = -sag / sagTime * std::exp (-k / sagTime);
        if (head)
            v += 0.045 * std::exp (-k / ring) * std::sin (2.0 * pi * ringHz * k / 48000.0);
        r[(size_t) (centre + k)] += (float) v;
    }
    return r;
}

/** A response measured at 48 kHz brought to another rate by linear interpolation. */
std::vector<float> resampled (const std::vector<float>& r, double rate)
{
    const double step = 48000.0 / rate;
    const auto length = (size_t) std::max (1.0, std::floor ((double) r.size() / step));
    std::vector<float> out (length);
    for (size_t k = 0; k < length; ++k)
    {
        const double at = (double) k * step;
        const auto i = (size_t) at;
        const double t = at - (double) i;
        const double a = r[i], b = i + 1 < r.size() ? r[i + 1] : 0.0;
        out[k] = (float) ((a + t * (b - a)) * step);
    }
    return out;
}

/** The tape voicings: a record line with playback heads at one and two delay times, a head
    response, a record-level limiter and a feedback line. "Ping-pong tape" smears its heads. */
struct TapeEngine
{
    EchoLine record[2], feedback[2];
    HeadFilter heads[2][2], feedbackFilter[2];
    bool needsClear = true;
    PartitionedConvolver headConvolver[2], feedbackConvolver[2];
    EchoLine headLine[2], convolutionFeedback[2];

    /** Sizes the lines and loads the ping-pong tape's responses for the rate (off the audio thread). */
    void size (double rate)
    {
        for (int s = 0; s < 2; ++s)
        {
            for (auto* line : { &record[s], &feedback[s], &headLine[s], &convolutionFeedback[s] })
                line->size ((int) (4.6 * rate) + 1300 + 8);
            headConvolver[s].prepare (resampled (tapeResponse (true, s), rate), 256);
            feedbackConvolver[s].prepare (resampled (tapeResponse (false, s), rate), 128);
        }
        needsClear = true;
    }

    void processConvolved (float* left, float* right, int n, double j, const int* headDelay, int feedbackDelay, double dry, double wet) noexcept
    {
        float* io[2] = { left, right };
        for (int i = 0; i < n; ++i)
        {
            const double sum = (double) left[i] + right[i];
            const double x = sum / std::pow (std::pow (std::abs (sum / 2.4933), 1.6387) + 1.0, 0.6102398242509306);
            double y[2];
            for (int s = 0; s < 2; ++s)
            {
                headLine[s].write (headConvolver[s].process ((float) x));
                const int mask = headLine[s].mask;
                const double hd = headLine[s].buffer[(std::size_t) ((headLine[s].writeIndex - 1 - headDelay[s]) & mask)];
                const double v = convolutionFeedback[s].buffer[(std::size_t) ((convolutionFeedback[s].writeIndex - 1 - feedbackDelay) & mask)];
                y[s] = j * v / std::pow (std::pow (std::abs (v / 4.1677), 1.2692) + 1.0, 0.7878978884336589) + hd;
                convolutionFeedback[s].write (feedbackConvolver[s].process ((float) y[s]));
            }
            for (int s = 0; s < 2; ++s)
                io[s][i] = (float) (io[s][i] * dry + y[s] * wet);
        }
    }

    void process (float* left, float* right, int n, const float* p, double tempo, double rate, int voicing) noexcept
    {
        const auto& r = tapeRecords[std::clamp (voicing, 0, 2)];
        if (needsClear)
        {
            for (int s = 0; s < 2; ++s)
            {
                for (auto* line : { &record[s], &feedback[s], &headLine[s], &convolutionFeedback[s] })
                    line->clear();
                heads[s][0] = heads[s][1] = {};
                feedbackFilter[s] = {};
                headConvolver[s].clear();
                feedbackConvolver[s].clear();
            }
            needsClear = false;
        }
        const int mask = record[0].mask;
        const double t = sideDelayMs (p, 0, tempo) * rate / 1000.0;
        int delays[2][2];
        for (int k = 0; k < r.headCount; ++k)
        {
            delays[0][k] = std::clamp ((int) std::lround (r.leftFactor[k] * t) + (int) r.leftOffset[k], 1, mask - 704);
            delays[1][k] = std::clamp ((int) std::lround (r.rightFactor[k] * t) + (int) r.rightOffset[k], 1, mask - 704);
        }
        const int feedbackDelay = std::clamp ((int) std::lround (2.0 * t), 2, mask - 704);
        const double j = std::min (2.0 * readParam (p[11]), 1.2);
        const double fbHead = std::sqrt (j / r.feedbackReference);
        const double theta = readParam (p[0]) * 1.5707963267948966;
        const double dry = p[0] >= 1.0f ? 0.0 : std::cos (theta);
        const double wet = p[0] <= 0.0f ? 0.0 : std::sin (theta) * std::pow (10.0, (36.0 * readParam (p[29]) - 18.0) / 20.0);
        if (r.smear && ! headConvolver[0].empty())
        {
            const int headBulk = (int) std::lround (1500.0 * rate / 48000.0) + 256;
            const int feedbackBulk = (int) std::lround (256.0 * rate / 48000.0) + 128;
            if (delays[0][0] > headBulk && delays[1][0] > headBulk && feedbackDelay > feedbackBulk)
            {
                // Each side's head (the left one at T, the right one at 2T) through the measured responses.
                const int headDelay[2] = { delays[0][0] - headBulk, delays[1][0] - headBulk };
                processConvolved (left, right, n, j, headDelay, feedbackDelay - feedbackBulk, dry, wet);
                return;
            }
        }
        const auto at = [mask] (const EchoLine& line, int d) { return (double) line.buffer[(std::size_t) ((line.writeIndex - d) & mask)]; };
        float* io[2] = { left, right };

        for (int i = 0; i < n; ++i)
        {
            double y[2], rec[2];
            for (int s = 0; s < 2; ++s)
            {
                const double x = r.monoRecord ? (double) left[i] + right[i] : (double) io[s][i];
                rec[s] = x / std::pow (std::pow (std::abs (x / r.ceiling), r.hardness) + 1.0, 1.0 / r.hardness);
                double sum = 0.0;
                for (int k = 0; k < r.headCount; ++k)
                {
                    double v = at (record[s], delays[s][k]);
                    if (r.smear)
                        for (int o = 0; o < 8; ++o)
                            v += at (record[s], delays[s][k] + smearOffsets[s][o]) * (o < 4 ? -0.1532 : 0.1481);
                    const double h = heads[s][k].run (r, v);
                    sum += k == 0 ? h * r.firstGain : h * r.secondFactor * r.firstGain * fbHead;
                }
                double out = feedbackFilter[s].run (r, at (feedback[s], feedbackDelay)) * j + sum;
                if (! std::isfinite (out))
                    out = 0.0;
                else if (std::abs (out) > 4.0)
                    out = (out < 0.0 ? -1.0 : 1.0) * (4.0 + std::tanh (std::abs (out) - 4.0));
                y[s] = out;
            }
            for (int s = 0; s < 2; ++s)
            {
                record[s].write ((float) rec[s]);
                feedback[s].write ((float) y[s]);
                io[s][i] = (float) (io[s][i] * dry + y[s] * wet);
            }
        }
    }
};

/** "Echo Drum" with its engine choice: the main engine, the plain "clean" and "analog" echoes and
    the tape voicings. */
class Vadovavo final : public Effect
{
public:
    void prepare (double rate) noexcept override
    {
        sampleRate = rate > 0.0 ? rate : 48000.0;
        // Sized here rather than on the plain engines' first block, so that no block allocates.
        for (auto& line : plainLines)
            line.size ((int) (3.6 * sampleRate) + 8 + 8);
        main.prepare (sampleRate);
        tapeEngine.size (sampleRate); // sized here so that no block allocates
        reset();
    }

    void reset() noexcept override
    {
        main.reset();
        hybridNeedsClear = true;
        tapeEngine.needsClear = true;
    }

    float readout (int index) const noexcept override { return index == 2 ? inputPeak : (index == 3 ? outputPeak : 0.0f); }

    void process (float* left, float* right, int n, const float* params, double tempoBpm) noexcept override
    {
        if (plainLines[0].empty())
            prepare (sampleRate); // a lost prepare
        inputPeak = blockPeak (left, right, n);
        const int tape = (int) std::lround (3.0 * readParam (params[74]));
        const float hybrid = params[33]; // "Hybrid", read raw
        if (tape >= 1)
            tapeEngine.process (left, right, n, params, tempoBpm, sampleRate, tape - 1);
        else
        {
            tapeEngine.needsClear = true;
            if (! (hybrid < 0.25f))
                processPlain (left, right, n, params, tempoBpm, hybrid >= 0.75f);
            else
            {
                hybridNeedsClear = true;
                main.process (left, right, n, params, tempoBpm);
            }
        }
        outputPeak = blockPeak (left, right, n);
    }

private:
    void processPlain (float* left, float* right, int n, const float* p, double tempoBpm, bool analog) noexcept
    {
        auto& lineL = plainLines[0];
        auto& lineR = plainLines[1];
        if (hybridNeedsClear)
        {
            lineL.clear();
            lineR.clear();
            limiterGain = 1.0;
            heldL = heldR = 0.0;
            shelf.clear();
            hybridNeedsClear = false;
        }
        const int style = (int) std::floor (5.0 * readParam (p[1]));
        const bool pingPong = style >= 4;
        const bool startRight = p[36] >= 0.5f;
        const int mask = lineL.mask;
        const int delay = std::clamp ((int) std::lround (sideDelayMs (p, 0, tempoBpm) * sampleRate / 1000.0), 1, mask - 4);
        const double feedback = 2.0 * readParam (p[11]);
        const double inGain = analog ? 0.8866 : 1.0;
        const auto tapGain = (float) (analog ? 0.9776 : 1.0);
        const double outGain = std::pow (10.0, (36.0 * readParam (p[29]) - 18.0) / 20.0);
        const double theta = readParam (p[0]) * pi / 2.0;
        const auto wet = (float) (p[0] <= 0.0f ? 0.0 : std::sin (theta) * outGain);
        const auto dry = (float) (p[0] >= 1.0f ? 0.0 : std::cos (theta) * outGain * (analog ? 0.928 : 1.0));
        const double release = std::exp (-1.0 / (0.01 * sampleRate));
        if (analog)
        {
            // Low shelf at 942 Hz, +0.63 dB, slope 0.5.
            const double w = 2.0 * pi * 942.0 / sampleRate, a = 1.0369313383212633;
            const double alpha = std::sin (w) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / 0.5 - 1.0) + 2.0);
            shelf.c = dsp::lowShelfAlpha (a, std::cos (w), alpha);
        }
        const bool invertL = p[31] >= 0.5f, invertR = p[32] >= 0.5f;

        for (int i = 0; i < n; ++i)
        {
            const double l = left[i], r = right[i];
            double vL, vR;
            if (pingPong)
            {
                vL = (l + r) * inGain * 0.7071067811865476 + heldR * feedback * feedback;
                vR = heldL;
            }
            else
            {
                vL = l * inGain + heldL * feedback;
                vR = r * inGain + heldR * feedback;
            }
            const double tL = lineL.buffer[(std::size_t) ((lineL.writeIndex - delay) & mask)];
            const double tR = lineR.buffer[(std::size_t) ((lineR.writeIndex - delay) & mask)];
            limiterGain = std::min (1.0 - (1.0 - limiterGain) * release, 1.0 / (std::max (std::abs (vL), std::abs (vR)) + 1.0));
            lineL.write ((float) (vL * limiterGain));
            lineR.write ((float) (vR * limiterGain));
            heldL = tL;
            heldR = tR;
            float oL = tapGain * (float) tL, oR = tapGain * (float) tR;
            if (pingPong && startRight)
                std::swap (oL, oR);
            if (analog)
            {
                oL = (float) dsp::StereoBiquad::run (shelf.c, oL, shelf.s1L, shelf.s2L);
                oR = (float) dsp::StereoBiquad::run (shelf.c, oR, shelf.s1R, shelf.s2R);
            }
            const float wetL = wet * oL, wetR = wet * oR;
            left[i] = (float) l * dry + (invertL ? -wetL : wetL);
            right[i] = (float) r * dry + (invertR ? -wetR : wetR);
        }
    }

    float inputPeak = 0.0f, outputPeak = 0.0f;
    double sampleRate = 48000.0;
    EchoLine plainLines[2];
    double limiterGain = 1.0, heldL = 0.0, heldR = 0.0;
    dsp::StereoBiquad shelf;
    bool hybridNeedsClear = true;
    MainEngine main;
    TapeEngine tapeEngine;
};
} // namespace

std::unique_ptr<Effect> createEchoDrum()
{
    return std::make_unique<Vadovavo>();
}
} // namespace kelv::echosuite::echoform
