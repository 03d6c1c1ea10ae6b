#include "engine/samples/SampleStretch.h"

#include "engine/samples/AttackRestore.h"
#include "engine/samples/StretchEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
struct Preset
{
    double block, hop, thresholdDb, longestPaste;
};

Preset presetFor (int method)
{
    if (method == 1)
        return { 0.06, 0.01, 6.0, 0.03 };
    if (method == 2)
        return { 0.06, 0.01, 9.0, 0.02 };
    return { 0.12, 0.02, 9.0, 0.02 };
}

std::shared_ptr<const SampleData> makeResult (std::vector<std::vector<float>> channels, double rate)
{
    auto result = std::make_shared<SampleData>();
    result->sampleRate = rate;
    if (! channels.empty())
        result->left = std::move (channels[0]);
    if (channels.size() > 1)
        result->right = std::move (channels[1]);
    return result;
}

double bessel0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k <= 39; ++k)
    {
        const double t = (x / 2.0) / k;
        term *= t * t;
        sum += term;
        if (term < 1e-12 * sum)
            break;
    }
    return sum;
}

/** Band-limited resampling of one channel to m frames (Kaiser-windowed sinc, 64 taps). */
std::vector<float> resample (const std::vector<float>& x, int64_t m, const std::vector<float>& table)
{
    const auto n = (int64_t) x.size();
    std::vector<float> y ((size_t) m);
    const double step = (double) n / (double) m;
    for (int64_t j = 0; j < m; ++j)
    {
        const double p = (double) j * step;
        const auto q = (int64_t) std::floor (p);
        const double phase = (p - (double) q) * 512.0;
        const int k = std::min ((int) phase, 511);
        const float* r0 = table.data() + (size_t) k * 64;
        const float* r1 = r0 + 64;
        float s0 = 0.0f, s1 = 0.0f;
        if (q >= 31 && q + 33 <= n)
        {
            const float* src = x.data() + (q - 31);
            for (int t = 0; t < 64; ++t)
            {
                s0 += r0[t] * src[t];
                s1 += r1[t] * src[t];
            }
        }
        else
        {
            for (int t = 0; t < 64; ++t)
            {
                const int64_t i = q - 31 + t;
                const float v = (i >= 0 && i < n) ? x[(size_t) i] : 0.0f;
                s0 += r0[t] * v;
                s1 += r1[t] * v;
            }
        }
        y[(size_t) j] = s0 + (s1 - s0) * (float) (phase - k);
    }
    return y;
}

std::vector<float> resamplerTable()
{
    std::vector<float> table (513 * 64);
    const double norm = bessel0 (9.0);
    for (int i = 0; i <= 512; ++i)
        for (int j = 0; j < 64; ++j)
        {
            const double e = (j - 31) - i / 512.0;
            const double r = std::abs (e) / 32.0;
            double v = 0.0;
            if (r < 1.0)
            {
                const double sinc = e == 0.0 ? 1.0 : std::sin (M_PI * e) / (M_PI * e);
                v = bessel0 (9.0 * std::sqrt (1.0 - r * r)) / norm * sinc;
            }
            table[(size_t) (i * 64 + j)] = (float) v;
        }
    return table;
}
} // namespace

int drTypeToMode (int drType)
{
    switch (drType)
    {
        case 2: case 8: case 9: return 2;
        case 3: case 4: case 7: return 1;
        default: return 0;
    }
}

std::vector<std::vector<float>> splitChannels (const SampleData& source)
{
    std::vector<std::vector<float>> channels;
    const auto n = source.frames();
    const int count = source.numChannels();
    for (int ch = 0; ch < count; ++ch)
    {
        const float* data = source.channelData (ch);
        channels.emplace_back (data, data + (data != nullptr ? n : 0));
    }
    return channels;
}

std::vector<std::vector<float>> stretchChannels (const std::vector<std::vector<float>>& channels, int outputLength,
                                                 double sampleRate, double blockSeconds, double hopSeconds)
{
    const int count = (int) channels.size();
    const int n = channels.empty() ? 0 : (int) channels[0].size();
    StretchEngine engine;
    engine.jitterState = 1651;
    engine.setup (std::max (1, count), (int) std::lround (blockSeconds * sampleRate), (int) std::lround (hopSeconds * sampleRate));

    const int padded = 2 * engine.blockLength() + 4 * engine.hop();
    std::vector<std::vector<float>> work;
    const std::vector<std::vector<float>>* input = &channels;
    int workOutput = outputLength;
    int inputLength = n;
    if (n < padded)
    {
        work = channels;
        for (auto& c : work)
            c.resize ((size_t) padded, 0.0f);
        input = &work;
        inputLength = padded;
        workOutput = (int) std::llround ((double) padded * ((double) outputLength / (double) std::max (1, n)));
    }

    std::vector<std::vector<float>> outputs ((size_t) count, std::vector<float> ((size_t) std::max (1, workOutput), 0.0f));
    std::vector<const float*> in;
    std::vector<float*> out;
    for (int ch = 0; ch < count; ++ch)
    {
        in.push_back ((*input)[(size_t) ch].data());
        out.push_back (outputs[(size_t) ch].data());
    }
    if (count > 0)
        engine.stretchAll (in.data(), inputLength, out.data(), workOutput);
    for (auto& o : outputs)
        o.resize ((size_t) outputLength, 0.0f);
    return outputs;
}

std::shared_ptr<const SampleData> stretchSample (const SampleData& source, double ratio, int method)
{
    const auto n = source.frames();
    if (! (ratio > 0.0) || n < 4 || std::abs (ratio - 1.0) < 1e-9)
        return makeResult (splitChannels (source), source.sampleRate);

    ratio = std::clamp (ratio, 0.05, 20.0);
    int64_t m = std::llround (ratio * (double) n);
    if (m < 2)
        m = 1;
    auto channels = splitChannels (source);

    if (std::abs (ratio - 1.0) <= 0.001)
    {
        const auto table = resamplerTable();
        for (auto& c : channels)
            c = resample (c, m, table);
        return makeResult (std::move (channels), source.sampleRate);
    }

    const auto preset = presetFor (method);
    auto stretched = stretchChannels (channels, (int) m, source.sampleRate, preset.block, preset.hop);
    restoreTransients (stretched, channels, (double) m / (double) n, source.sampleRate, preset.thresholdDb, preset.longestPaste);
    return makeResult (std::move (stretched), source.sampleRate);
}
} // namespace kelv
