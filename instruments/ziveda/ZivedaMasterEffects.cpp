// Setup of the FM engine's master chain (configuring thread): sizes, coefficients, cleared lines.
#include "instruments/ziveda/ZivedaMasterEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace kelv::ziveda
{
namespace
{
int32_t i32At (const std::vector<uint8_t>& b, size_t at) noexcept
{
    if (at + 4 > b.size())
        return 0;
    uint32_t v;
    std::memcpy (&v, b.data() + at, 4);
    return (int32_t) v;
}

double nearest (double x) noexcept { return std::nearbyint (x); }

constexpr std::array<double, 20> chorusVariation { 0.967, 1.039, 1.021, 0.1013, 0.977, 1.033, 0.997, 0.971, 1.061, 0.947,
                                                   1.031, 0.1009, 1.063, 0.953, 0.991, 1.049, 0.983, 1.051, 1.019, 1.069 };
} // namespace

void MasterDelay::prepare (const std::vector<uint8_t>& block, double effectRate, int chunkCapacity, double tempo, bool highQuality)
{
    on = block.size() >= 23 && block[22] != 0;
    lines[0].clear();
    lines[1].clear();
    position = 0;
    silence = 0;
    if (! on)
        return;
    const double time = i32At (block, 4);
    const bool sync = block[20] != 0;
    length = std::max<int64_t> ((int64_t) nearest (sync ? time * effectRate * 0.3125 / std::max (tempo, 1.0) : time * effectRate / 384.0), 1);
    length = std::min<int64_t> (length, (int64_t) effectRate * 60); // a minute at most
    const int32_t stereo = std::clamp (i32At (block, 8), -512, 512);
    const auto offset = (int64_t) nearest ((std::pow (1001.0, std::abs (stereo) / 512.0) - 1.0) * 50.0 * effectRate / 100000.0);
    leftOffset = stereo < 0 ? offset : 0;
    rightOffset = stereo > 0 ? offset : 0;
    lineLength = offset + chunkCapacity + length;
    feedbackTarget = std::clamp (i32At (block, 0), -128, 128) / 128.0; // beyond 1 the repeats would run away
    feedback = highQuality ? feedbackTarget : 0.5;
    slope = 44.1 / effectRate;
    const int32_t vol = std::clamp (i32At (block, 12), -128, 128);
    volume = vol == 0 ? 0.0 : levelCurve (vol, 128.0);
    mode = i32At (block, 16);
    feedNext = block[21] != 0;
    lines[0].assign ((size_t) lineLength, 0.0);
    lines[1].assign ((size_t) lineLength, 0.0);
}

void PlateReverb::prepare (const std::vector<uint8_t>& block, double effectRate, double tempo)
{
    on = block.size() >= 37 && block[36] != 0;
    for (auto& l : lines)
        l.clear();
    predelay.clear();
    if (! on)
        return;
    const bool sync = block.size() >= 38 && block[37] != 0;
    const auto field = [&] (int i) { return (double) i32At (block, (size_t) i * 4); };
    rate = (int64_t) nearest (effectRate);
    const auto f = (double) rate;
    const double nyquist = f / 2.0;
    const double pre = sync ? field (2) * f * 0.3125 / std::max (tempo, 1.0) : field (2) * f / 384.0;
    predelay.assign ((size_t) std::clamp<int64_t> ((int64_t) pre, 1, rate * 10), 0.0);
    wet = std::clamp (field (8), -512.0, 512.0) / 256.0;

    const double low = field (0);
    lowCut = 0.0;
    if (low != 19.0)
    {
        const double u = std::tan (std::min (nyquist, low) * std::numbers::pi / f);
        lowCut = (u - 1.0) / (u + 1.0);
    }
    const auto onePole = [&] (double v) {
        if (v == 221.0)
            return 1.0;
        const double b = 2.0 - std::cos (std::min (nyquist, v) * 628.3185307179587 / f);
        return std::sqrt (b * b - 1.0) - b + 1.0;
    };
    highCut = onePole (field (1));
    damping = onePole (field (6));

    const int64_t room = std::clamp<int64_t> ((int64_t) field (3), -14, 1000);
    const int64_t z = rate * (room + 15) / 115;
    static constexpr std::array<int64_t, 12> d { 142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163 };
    static constexpr std::array<int64_t, 7> tl { 266, 2974, 1913, 2496, 1690, 187, 1566 };
    static constexpr std::array<int64_t, 7> tr { 353, 3627, 1728, 3173, 1811, 335, 621 };
    std::array<double, 12> len {};
    for (size_t k = 0; k < 12; ++k)
    {
        auto l = z * d[k] / 20000;
        l = l < 2 ? 1 : l;
        len[k] = (double) l;
        lines[k].assign ((size_t) l, 0.0);
        positions[k] = 0;
    }
    for (size_t k = 0; k < 7; ++k)
    {
        leftTaps[k] = std::max<int64_t> (z * tl[k] / 20000, 0);
        rightTaps[k] = std::max<int64_t> (z * tr[k] / 20000, 0);
    }

    const double lnThousandth = -6.907755278982137;
    const double diffusion = field (4) * 0.01;
    if (diffusion != 0.0)
    {
        g1 = std::exp (((len[0] + len[1]) / 2.0 / f) * lnThousandth / (0.07 * diffusion));
        g2 = std::exp (((len[4] + len[8]) / 2.0 / f) * lnThousandth / (0.35 * diffusion));
        g3 = std::exp (((len[6] + len[10]) / 2.0 / f) * lnThousandth / (0.51 * diffusion));
    }
    else
    {
        g1 = g2 = g3 = 0.0;
    }
    const double decay = field (5);
    const double loop = len[3] + len[7] + len[9] + len[11];
    loopGain = decay > 0.0 ? std::pow (std::exp (loop * lnThousandth / (f * decay / 10.0)), 0.25) : 0.0;
    static constexpr std::array<double, 5> colours { 0.2, 0.6, 1.0, 1.5, 3.0 };
    const auto colour = (int) field (7);
    const double k = colour >= 0 && colour < 5 ? colours[(size_t) colour] : 1.0;
    const double coloured = decay > 0.0 ? std::pow (std::exp (loop * lnThousandth / (k * f * decay / 10.0)), 0.25) : 0.0;
    const double r = loopGain > 0.0 ? coloured / loopGain : 1.0;
    colourAmount = (r - 1.0) / 2.0;
    const double tau = std::tan (500.0 * std::numbers::pi / f);
    const double rc = std::min (1.0, r);
    colourCoefficient = (tau - rc) / (tau + rc);
    clear();
}

void PlateReverb::clear() noexcept
{
    for (auto& l : lines)
        std::fill (l.begin(), l.end(), 0.0);
    std::fill (predelay.begin(), predelay.end(), 0.0);
    h = lowState = previousH = 0.0;
    shelf = previousT = damped = {};
    silence = 0;
    cleared = true;
    lastPeak = 0.0;
}

void MasterEffects::prepare (const Patch& patch, double sampleRate, int exponent, int maxBlock, bool highQuality, double tempo)
{
    const auto& s = patch.state;
    effectExponent = std::min (exponent, 2);
    const double rate = sampleRate * (1 << effectExponent);
    const int capacity = maxBlock << effectExponent;

    for (int i = 0; i < 3; ++i)
        delays[(size_t) i].prepare (s.delays[(size_t) i], rate, capacity, tempo, highQuality);
    reverb.prepare (s.reverb, rate, tempo);
    for (int i = 0; i < 3; ++i)
    {
        bool laterOn = reverb.on;
        for (int k = i + 1; k < 3; ++k)
            laterOn = laterOn || delays[(size_t) k].on;
        delays[(size_t) i].feedNext = delays[(size_t) i].feedNext && laterOn;
    }
    reverbOn = reverb.on;

    // Chorus taps.
    const int n = std::clamp (s.param (181), 0, 64);
    chorusOn = n > 0;
    taps.clear();
    chorusLines[0].clear();
    chorusLines[1].clear();
    chorusLength = 0;
    if (chorusOn)
    {
        // Settings are held to the ranges a saved sound can carry, so a damaged one stays finite.
        const auto setting = [&s] (int index, int low, int high) { return (double) std::clamp (s.param (index), low, high); };
        const double depth = (std::pow (11.0, setting (182, 0, 1024) / 1024.0) - 1.0) * 109.25;
        const double sp = std::pow (101.0, 1.0 - setting (183, 0, 1024) / 1024.0);
        const double base = 2147483648.0 / ((sp - 1.0) * 75000.0 + 50000.0) * 500.0;
        const double delay = (std::pow (11.0, setting (184, 0, 256) / 128.0) - 1.0) * 441.0;
        const double spread = (std::pow (1001.0, setting (185, 0, 128) / 128.0) - 1.0) / 1000.0;
        const double cross = setting (186, -128, 128) / 128.0;
        const double mix = setting (187, -256, 256) / 128.0;
        const double k44 = 44100.0 / rate;
        double largest = 0.0, sum = 0.0;
        for (int t = 0; t < 2 * n; ++t)
        {
            ChorusTap tap;
            tap.rightLine = t >= n;
            const double sPos = tap.rightLine ? 1.0 - (2.0 * n - 1.0 - t) / n : 1.0 - (double) t / n;
            const double x = sPos * cross;
            tap.gainLeft = tap.rightLine ? x : 1.0;
            tap.gainRight = tap.rightLine ? 1.0 : x;
            const double b = (sPos * depth + 10.0) / k44;
            double w = chorusVariation[(size_t) (t % 20)];
            w = w * w * spread + (1.0 - spread);
            tap.increment = (uint32_t) (int64_t) nearest ((w * base / (sPos * depth + 10.0) * spread + base / (10.0 + depth) * (1.0 - spread)) * k44);
            auto phase = (int64_t) 256 * (int64_t) nearest (spread * sPos * 8388608.0);
            if (tap.rightLine)
                phase -= 2147483648LL;
            tap.phase = (uint32_t) phase;
            const double offset = std::max ((sPos * delay * w * spread + delay * (1.0 - spread)) / k44, 8.0);
            const double height = std::sqrt (4.0 * b);
            tap.centre = offset + b;
            tap.height = height;
            tap.halfHeight = height / 2.0;
            tap.phaseScale = height / 2147483648.0;
            largest = std::max (largest, offset + 2.0 * b);
            sum += 1.0 + std::abs (x);
            taps.push_back (tap);
        }
        const double norm = (1.0 - (std::pow (1001.0, 1.0 - 1.0 / sum) - 1.0) / 1000.0) * mix;
        for (auto& tap : taps)
        {
            tap.gainLeft *= norm;
            tap.gainRight *= norm;
        }
        chorusLength = (int64_t) nearest (largest) + 8;
        int64_t size = 1;
        while (size < (int64_t) nearest (largest) + capacity + 16)
            size <<= 1;
        chorusMask = size - 1;
        chorusBufferLength = size;
        chorusLines[0].assign ((size_t) size, 0.0);
        chorusLines[1].assign ((size_t) size, 0.0);
    }
    chorusOut[0].assign ((size_t) capacity, 0.0);
    chorusOut[1].assign ((size_t) capacity, 0.0);
    chorusWrite = 0;
    chorusSilence = 1 << 30;
    chorusToFx = delays[0].on || delays[1].on || delays[2].on || reverbOn || s.param (189) != -1;

    // EQ bands.
    eqMode = s.eqMode;
    for (size_t b = 0; b < eq.size(); ++b)
    {
        auto& band = eq[b];
        band = EqStage {};
        if (eqMode == 0 || b >= s.eqBands.size())
            continue;
        const auto& v = s.eqBands[b].values;
        band.present = true;
        const double a = std::pow (10.0, std::clamp (v[0], -10000, 10000) * 0.01 * 0.025);
        const double freq = std::min (0.4999 * rate, (std::pow (101.0, std::clamp (v[1], 0, 65536) / 65536.0) - 1.0) * 159.9 + 10.0);
        const double w = 2.0 * std::numbers::pi * freq / rate;
        const double sinW = std::sin (w), cosW = std::cos (w);
        if (v[3] == 1)
        {
            const double q = (std::pow (1001.0, std::clamp (v[2], 0, 65536) / 65536.0) - 1.0) * 0.0999 + 0.1;
            band.c = biquadCoefficients (BiquadResponse::peak, a, sinW / (2.0 * q), sinW, cosW);
        }
        else
        {
            const double slope = std::clamp (v[2], 0, 65536) / 65536.0 * 1.9 + 0.1;
            const double beta = sinW * std::sqrt (std::max ((a * a + 1.0) / slope - (a - 1.0) * (a - 1.0), 0.0));
            band.c = biquadCoefficients (v[3] == 0 ? BiquadResponse::lowShelf : BiquadResponse::highShelf, a, beta, sinW, cosW);
        }
        band.countdown = v[0] != 0 ? -1 : (int64_t) (rate / 5.0);
    }

    dcOn = s.dcFilter != 0;
    dcCoefficient = (float) (1.0070234999999998 / sampleRate);
    dcS = dcU = {};
}
} // namespace kelv::ziveda
