#include "fx/blocks/SaturatorEngine.h"

#include <algorithm>
#include <cmath>

namespace kelv::mixsuite::ember
{
namespace
{
constexpr double pi = 3.141592653589793;

struct ModelRow
{
    double head[8];    // r0..r7
    double clip[6];    // r8..r13
    double tail[3];    // r14..r16
    double taps[16];   // r17..r32
    double refined[2]; // r33, r34
};

constexpr ModelRow rows[5] = {
    { { -0.255358, 3.28943, 9.75, -1.14311, 424.977, -0.326658, 1090.62, -0.367324 },
      { 0.539481, 1.51943, 1.53834, 2.58446, -0.356477, -1.10167 },
      { 69.6495, 124.432, 16.5416 },
      { -0.0503485, 0.454045, 0.799606, -0.254892, 0.000710807, 0.131727, -0.182651, 0.175849, -0.138598, 0.0890038, -0.0465025, 0.0128804, 0.00577386,
        -0.0135743, 0.0122084, -0.00821607 },
      { 13.83, 0.4057 } },
    { { -1.75235, 3.28943, 9.75, 1.11786, 1115.83, 0.0747911, 9922.27, 2.51661 },
      { 0.451642, 7.54995, 0.882348, 7.96975, -0.172261, -1.54865 },
      { 64.4605, 53.2492, 8.13625 },
      { -0.106012, 0.885598, 0.521041, -0.597995, 0.513384, -0.44357, 0.394688, -0.329202, 0.275909, -0.215743, 0.166184, -0.117109, 0.0820039, -0.0495696,
        0.0292329, -0.0119864 },
      { 14.012, 0.4787 } },
    { { -0.350645, 3.28943, 9.75, -1.63499, 632.752, 1.62653, 1283.86, 0.729425 },
      { 0.742618, 5.08067, 1.10494, 5.74673, -0.154669, -1.96319 },
      { 28.2141, 36.5461, 13.2041 },
      { -0.0574627, 0.514759, 0.595656, -0.195189, 0.201005, -0.162111, 0.15833, -0.122932, 0.113379, -0.0824757, 0.0700853, -0.045254, 0.0362083,
        -0.0189097, 0.0136299, -0.00379439 },
      { 14.139, 0.1029 } },
    { { -0.0156997, 3.28943, 9.75, -0.875387, 42.6041, -2.6432, 5406.14, 2.39267 },
      { 0.237349, 2.3023, 1.07218, 4.50339, -0.380718, -2.98134 },
      { 127.063, 102.321, 25.3318 },
      { -0.0958329, 0.818002, 0.582789, -0.558573, 0.431146, -0.358124, 0.317617, -0.261223, 0.221935, -0.170846, 0.134406, -0.0921384, 0.0671734,
        -0.0382568, 0.024569, -0.00808805 },
      { 14.017, 0.5118 } },
    { { 0.703021, 3.28943, 9.75, -0.757538, 174.47, 4.1792, 1155.66, 1.21455 },
      { 0.203818, 3.41136, 1.40577, 2.1345, -0.476152, -2.62538 },
      { 94.3472, 69.8909, 39.9236 },
      { -0.0758716, 0.677752, 0.595169, -0.392604, 0.320493, -0.264061, 0.243654, -0.193834, 0.171849, -0.126492, 0.104937, -0.0671386, 0.0531838,
        -0.0264989, 0.0201588, -0.0039553 },
      { 13.924, 0.7414 } },
};

constexpr float dryTable[21][13] = {
    { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
    { 0, -0.087f, -0.13f, -0.283f, -0.448f, -0.624f, -0.902f, -1.285f, -1.772f, -2.261f, -2.949f, -3.646f, -4.537f },
    { 0, -0.044f, -0.237f, -0.449f, -0.782f, -1.23f, -1.789f, -2.354f, -3.128f, -4.008f, -4.991f, -6.078f, -7.267f },
    { 0, -0.08f, -0.318f, -0.694f, -1.197f, -1.715f, -2.455f, -3.307f, -4.269f, -5.338f, -6.513f, -7.884f, -9.28f },
    { 0, -0.181f, -0.463f, -0.914f, -1.482f, -2.269f, -3.085f, -4.125f, -5.189f, -6.433f, -7.803f, -9.28f, -10.775f },
    { 0, -0.161f, -0.584f, -1.096f, -1.82f, -2.611f, -3.615f, -4.739f, -5.978f, -7.331f, -8.793f, -10.365f, -12.023f },
    { 0, -0.189f, -0.687f, -1.322f, -2.05f, -3.006f, -4.091f, -5.384f, -6.712f, -8.156f, -9.713f, -11.301f, -13.053f },
    { 0, -0.29f, -0.798f, -1.438f, -2.325f, -3.358f, -4.609f, -5.905f, -7.324f, -8.863f, -10.439f, -12.097f, -13.871f },
    { 0, -0.31f, -0.91f, -1.701f, -2.575f, -3.688f, -4.942f, -6.409f, -7.845f, -9.443f, -11.085f, -12.848f, -14.612f },
    { 0, -0.303f, -0.961f, -1.82f, -2.803f, -4.0f, -5.344f, -6.828f, -8.318f, -9.939f, -11.689f, -13.44f, -15.193f },
    { 0, -0.417f, -1.041f, -1.906f, -3.025f, -4.312f, -5.615f, -7.204f, -8.798f, -10.397f, -12.133f, -13.927f, -15.812f },
    { 0, -0.467f, -1.157f, -2.081f, -3.287f, -4.519f, -5.996f, -7.555f, -9.191f, -10.834f, -12.621f, -14.411f, -16.271f },
    { 0, -0.446f, -1.189f, -2.202f, -3.416f, -4.837f, -6.259f, -7.866f, -9.551f, -11.311f, -13.157f, -14.851f, -16.851f },
    { 0, -0.518f, -1.23f, -2.344f, -3.575f, -5.02f, -6.552f, -8.198f, -9.781f, -11.679f, -13.441f, -15.272f, -17.105f },
    { 0, -0.435f, -1.371f, -2.455f, -3.801f, -5.245f, -6.837f, -8.369f, -10.174f, -11.981f, -13.79f, -15.601f, -17.544f },
    { 0, -0.476f, -1.526f, -2.533f, -3.951f, -5.462f, -7.058f, -8.826f, -10.371f, -12.371f, -14.149f, -15.865f, -17.801f },
    { 0, -0.638f, -1.577f, -2.675f, -3.988f, -5.692f, -7.188f, -8.843f, -10.636f, -12.506f, -14.432f, -16.432f, -17.917f },
    { 0, -0.448f, -1.538f, -2.697f, -4.226f, -5.843f, -7.539f, -9.176f, -10.888f, -12.762f, -14.605f, -16.421f, -18.483f },
    { 0, -0.408f, -1.659f, -3.036f, -4.519f, -5.958f, -7.49f, -9.361f, -11.039f, -12.857f, -14.918f, -16.733f, -18.857f },
    { 0, -1.323f, -1.943f, -2.67f, -4.599f, -5.797f, -7.672f, -9.859f, -11.797f, -13.289f, -14.935f, -16.935f, -19.21f },
    { 0, -1.323f, -1.943f, -2.67f, -4.599f, -5.797f, -7.672f, -9.859f, -11.797f, -13.289f, -14.935f, -16.935f, -19.21f },
};

/** Half of a symmetric 31-tap low-pass per step: entry 0 the centre, entry j the taps at distance j.
    Step k stands for 1000 · 20^(k/68) Hz at 44.1 kHz. Set 0 is a gentle Gaussian-shaped low-pass
    whose -3 dB point sits 1.5 times above the step; set 1 a steep Blackman-windowed sinc at the
    step. Both have unit gain at DC; step 68 of the gentle set is the identity. */
using LowPassTables = std::array<std::array<std::array<float, 16>, 69>, 2>;

const LowPassTables& lowPassTables()
{
    static const LowPassTables tables = [] {
        LowPassTables t {};
        for (int k = 0; k <= 68; ++k)
        {
            const double fk = 1000.0 * std::pow (20.0, k / 68.0);
            double gentle[16], steep[16], sumG = 0.0, sumS = 0.0;
            const double sigmaF = 1.5 * fk / 0.8325546111576977, sigmaT = 44100.0 / (2.0 * pi * sigmaF);
            const double fc = std::min (fk / 44100.0, 0.5);
            for (int j = 0; j < 16; ++j)
            {
                gentle[j] = std::exp (-(double) (j * j) / (2.0 * sigmaT * sigmaT));
                const double sinc = j == 0 ? 2.0 * fc : std::sin (2.0 * pi * fc * j) / (pi * j);
                const double n = 15.0 + j, window = 0.42 - 0.5 * std::cos (2.0 * pi * n / 30.0) + 0.08 * std::cos (4.0 * pi * n / 30.0);
                steep[j] = sinc * window;
                sumG += j == 0 ? gentle[j] : 2.0 * gentle[j];
                sumS += j == 0 ? steep[j] : 2.0 * steep[j];
            }
            for (int j = 0; j < 16; ++j)
            {
                t[0][(size_t) k][(size_t) j] = k == 68 ? (j == 0 ? 1.0f : 0.0f) : (float) (gentle[j] / sumG);
                t[1][(size_t) k][(size_t) j] = (float) (steep[j] / sumS);
            }
        }
        return t;
    }();
    return tables;
}

dsp::BiquadCoefs normalised (double b0, double b1, double b2, double a1, double a2, double m) noexcept
{
    return { b0 / m, b1 / m, b2 / m, a1, a2 };
}

double runBiquad (const dsp::BiquadCoefs& c, double x, std::array<double, 2>& s) noexcept
{
    const double y = c.b0 * x + s[0];
    s[0] = c.b1 * x - c.a1 * y + s[1];
    s[1] = c.b2 * x - c.a2 * y;
    return y;
}
} // namespace

const std::array<ModelPreset, 5>& modelPreset() noexcept
{
    static const std::array<ModelPreset, 5> table = [] {
        std::array<ModelPreset, 5> t {};
        for (size_t m = 0; m < 5; ++m)
        {
            auto& r = t[m].r;
            const auto& row = rows[m];
            std::copy (row.head, row.head + 8, r.begin());
            std::copy (row.clip, row.clip + 6, r.begin() + 8);
            std::copy (row.tail, row.tail + 3, r.begin() + 14);
            std::copy (row.taps, row.taps + 16, r.begin() + 17);
            std::copy (row.refined, row.refined + 2, r.begin() + 33);
        }
        return t;
    }();
    return table;
}

const std::array<ModelPreset, 5>& refinedModelPreset() noexcept
{
    static const std::array<ModelPreset, 5> table = [] {
        auto t = modelPreset();
        auto& r0 = t[0].r;
        r0[3] = -0.888831;
        const double clip[6] = { 0.471376, 2.69529, 1.11787, 6.67158, -0.166177, -0.249233 };
        std::copy (clip, clip + 6, r0.begin() + 8);
        r0[14] = 130.526;
        r0[15] = 40.9654;
        r0[33] = 13.7233;
        r0[34] = 0.346217;
        const double scales[5] = { 1.0, 0.4, 0.9, 0.65, 0.86 };
        for (size_t m = 1; m < 5; ++m)
            for (size_t i : { 8u, 10u, 12u })
                t[m].r[i] *= scales[m];
        return t;
    }();
    return table;
}

dsp::BiquadCoefs toneHighPass (double frequency, bool resonance, double sampleRate) noexcept
{
    const double fc = std::clamp (frequency, 10.0, 0.4 * sampleRate), k = 1.0 / std::tan (pi * fc / sampleRate), q = resonance ? 1.5133 : 0.8466;
    const double m = k * k + k / q + 1.0;
    return normalised (k * k, -2.0 * k * k, k * k, 2.0 * (1.0 - k * k) / m, (k * k - k / q + 1.0) / m, m);
}

dsp::BiquadCoefs emphasisFilter (double emphasisDb, double sampleRate) noexcept
{
    const double r = std::clamp (emphasisDb, -12.0, 12.0);
    const double t = 494.569 * std::pow (10.0, -0.9946 * r / 20.0), u = std::pow (10.0, r * (r <= 0.0 ? 1.5885 : 0.3935) / 20.0), a = u * t;
    const double v = 1000.0 / std::tan (pi * 1000.0 / sampleRate), e = v * v + 1405.0255681818182 * v + 244598.49576100003;
    return { (a * t + u * v * v + v * a / 0.352) / e, 2.0 * (a * t - u * v * v) / e, (a * t + u * v * v - v * a / 0.352) / e,
             2.0 * (244598.49576100003 - v * v) / e, (v * v - 1405.0255681818182 * v + 244598.49576100003) / e };
}

double dryCorrection (double mix, double wetGainDb) noexcept
{
    const double m = 20.0 * std::clamp (mix, 0.0, 1.0), g = std::clamp (-wetGainDb, 0.0, 24.0) / 2.0;
    const int row = std::min ((int) m, 19), col = std::min ((int) g, 11);
    const double fr = m - row, fc = g - col;
    const auto at = [] (int r, int c) { return (double) dryTable[r][c]; };
    const double top = at (row, col) + (at (row, col + 1) - at (row, col)) * fc;
    const double bottom = at (row + 1, col) + (at (row + 1, col + 1) - at (row + 1, col)) * fc;
    return std::pow (10.0, (top + (bottom - top) * fr) / 20.0);
}

//==============================================================================
void SaturatorEngine::prepare (double sampleRate)
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    work.assign (chunk, 0.0f);
    for (auto& c : channels)
        dsp::designSmallOversampler (c.oversampler);
    updateCoefficients();
    reset();
}

void SaturatorEngine::applySettings (const SaturatorSettings& s, const ModelPreset* preset) noexcept
{
    settings = s;
    const int index = std::clamp (s.model, 0, 4);
    model = preset != nullptr ? *preset : ((s.driveBoost != 0 && s.refined != 0) ? refinedModelPreset() : modelPreset())[(size_t) index];
    updateCoefficients();
}

void SaturatorEngine::updateCoefficients() noexcept
{
    const auto& r = model.r;
    tone = toneHighPass (settings.toneFrequency, settings.toneResonance != 0, rate);
    emphasis = emphasisFilter (settings.emphasis, rate);
    const auto shelf = [this] (double f, double db, bool low) {
        const double t = std::tan (pi * std::min (0.45 * rate, f) / rate), g = std::pow (10.0, db / 20.0);
        FirstOrder s;
        s.b0 = low ? (g * t + 1.0) / (t + 1.0) : (g + t) / (t + 1.0);
        s.b1 = low ? (g * t - 1.0) / (t + 1.0) : (t - g) / (t + 1.0);
        s.a1 = (t - 1.0) / (t + 1.0);
        return s;
    };
    lowShelf = shelf (r[4], r[5], true);
    highShelf = shelf (r[6], r[7], false);
    inverseLow = shelf (r[4], -r[5], true);
    inverseHigh = shelf (r[6], -r[7], false);

    const double p = std::log (std::clamp (settings.lowPassFrequency / 1000.0, 1.0, 20.0)) / 2.995732273553991 * 68.0;
    const int step = std::min ((int) p, 67);
    const double frac = p - step;
    const auto& set = lowPassTables()[settings.lowPassSteep != 0 ? 1 : 0];
    for (size_t j = 0; j < 16; ++j)
    {
        const auto v = (float) (set[(size_t) step][j] + (set[(size_t) step + 1][j] - set[(size_t) step][j]) * frac);
        lowPassTaps[15 + j] = lowPassTaps[15 - j] = v;
    }

    correction = dryCorrection (settings.mix, settings.wetGain);
    const double drive = std::clamp (settings.drive, 0.0, 10.0);
    const double boost = settings.driveBoost == 0 ? 0.0 : (settings.refined != 0 ? r[34] * drive + r[33] : r[2]);
    driveGain = std::pow (10.0, (drive * r[1] + r[0] + boost) / 20.0);
    outputLevel = std::pow (10.0, r[3] / 20.0);
    dcCoefficient = std::exp (-2.0 * pi * r[16] / rate);
    attack = std::exp (-1.0 / (std::max (r[14], 0.01) * 0.001 * 4.0 * rate));
    release = std::exp (-1.0 / (std::max (r[15], 0.01) * 0.001 * 4.0 * rate));
}

void SaturatorEngine::reset() noexcept
{
    for (auto& c : channels)
    {
        const auto oversampler = c.oversampler;
        c = Channel {};
        c.oversampler = oversampler;
        c.oversampler.reset();
    }
}

float SaturatorEngine::shapeSample (int channel, float x) noexcept
{
    const auto& r = model.r;
    auto& e = channels[(size_t) channel].follower;
    const double bias = r[12] + r[13] * e;
    const auto curve = [&r] (double z) {
        const double a = z >= 0.0 ? r[8] : r[10], p = z >= 0.0 ? r[9] : r[11];
        return z / std::pow (std::pow (std::abs (z / a), p) + 1.0, 1.0 / p);
    };
    const auto y = (float) (curve (x + bias) - curve (bias));
    e = (float) (y + (e - y) * (e < y ? attack : release));
    return y;
}

void SaturatorEngine::processChannel (Channel& c, int channel, float* x, int n) noexcept
{
    const auto runFirst = [] (const FirstOrder& f, double v, double& s) {
        const double y = f.b0 * v + s;
        s = f.b1 * v - f.a1 * y;
        return y;
    };
    for (int i = 0; i < n; ++i)
    {
        auto v = (float) runBiquad (tone, x[i], c.tone);
        v = (float) runBiquad (emphasis, v, c.emphasis);
        v = (float) runFirst (lowShelf, v, c.lowShelf);
        v = (float) runFirst (highShelf, v, c.highShelf);
        work[(size_t) i] = (float) (v * driveGain);
    }
    auto& o = c.oversampler;
    for (int i = 0; i < n; ++i)
    {
        float a, b, up[4];
        o.first.upsample (work[(size_t) i], a, b);
        o.second.upsample (a, up[0], up[1]);
        o.second.upsample (b, up[2], up[3]);
        for (float& s : up)
            s = shapeSample (channel, s);
        const float da = o.second.downsample (up[0], up[1]), db = o.second.downsample (up[2], up[3]);
        work[(size_t) i] = o.first.downsample (da, db);
    }
    const auto& r = model.r;
    const auto wetGain = (float) (std::pow (10.0, settings.wetGain / 20.0) * settings.mix * outputLevel);
    const auto dryGain = (float) ((1.0 - settings.mix) * correction);
    for (int i = 0; i < n; ++i)
    {
        auto v = (float) runFirst (inverseLow, work[(size_t) i], c.inverseLow);
        v = (float) runFirst (inverseHigh, v, c.inverseHigh);
        const double w = v - c.dcIn + dcCoefficient * c.dcOut;
        c.dcIn = v;
        c.dcOut = w;
        v = (float) w;
        std::swap (c.wet[(size_t) c.wetPos], v); // v leaves as the sample six places back
        c.wetPos = c.wetPos + 1 >= (int) c.wet.size() ? 0 : c.wetPos + 1;

        c.voicing[(size_t) c.ringPos] = v;
        float voiced = 0.0f;
        for (int k = 0; k < 16; ++k)
            voiced += (float) r[(size_t) (17 + k)] * c.voicing[(size_t) ((c.ringPos - k) & 63)];
        c.lowPass[(size_t) c.ringPos] = voiced;
        float low = 0.0f;
        for (int k = 0; k < 31; ++k)
            low += lowPassTaps[(size_t) k] * c.lowPass[(size_t) ((c.ringPos - k) & 63)];
        c.ringPos = (c.ringPos + 1) & 63;

        float dry = x[i];
        std::swap (c.dry[(size_t) c.dryPos], dry);
        c.dryPos = c.dryPos + 1 >= dryDelay ? 0 : c.dryPos + 1;
        x[i] = dryGain * dry + wetGain * low;
    }
}

void SaturatorEngine::process (float* left, float* right, int n) noexcept
{
    if (work.empty())
        return;
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        processChannel (channels[0], 0, left + start, count);
        processChannel (channels[1], 1, right + start, count);
    }
}
} // namespace kelv::mixsuite::ember
