#include "instruments/WaveTables.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <random>

namespace kelv
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr int fftSize = 32768;

struct Twiddles
{
    std::vector<double> cosines, sines;
    Twiddles() : cosines (16384), sines (16384)
    {
        for (int j = 0; j < 16384; ++j)
        {
            cosines[(size_t) j] = std::cos (2.0 * pi * j / fftSize);
            sines[(size_t) j] = std::sin (2.0 * pi * j / fftSize);
        }
    }
};

const Twiddles& twiddles()
{
    static const Twiddles t;
    return t;
}

void fft32768 (std::vector<double>& re, std::vector<double>& im, bool inverse)
{
    const auto& tw = twiddles();
    const int n = fftSize;
    for (int i = 1, j = 0; i < n; ++i)
    {
        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
        {
            std::swap (re[(size_t) i], re[(size_t) j]);
            std::swap (im[(size_t) i], im[(size_t) j]);
        }
    }
    for (int size = 2; size <= n; size <<= 1)
    {
        const int half = size / 2, stride = n / size;
        for (int start = 0; start < n; start += size)
            for (int j = 0; j < half; ++j)
            {
                const double c = tw.cosines[(size_t) (j * stride)];
                const double s = inverse ? tw.sines[(size_t) (j * stride)] : -tw.sines[(size_t) (j * stride)];
                const size_t a = (size_t) (start + j), b = a + (size_t) half;
                const double xr = re[b] * c - im[b] * s;
                const double xi = re[b] * s + im[b] * c;
                re[b] = re[a] - xr;
                im[b] = im[a] - xi;
                re[a] += xr;
                im[a] += xi;
            }
    }
}

std::vector<float>& plainStorage()
{
    static std::vector<float> tables;
    return tables;
}

std::array<std::shared_ptr<const HqSet>, 5>& sharedSets()
{
    static std::array<std::shared_ptr<const HqSet>, 5> sets;
    return sets;
}

std::uint32_t u16 (const std::uint8_t* d, size_t off) { return (std::uint32_t) d[off] | ((std::uint32_t) d[off + 1] << 8); }
std::uint32_t u32 (const std::uint8_t* d, size_t off) { return u16 (d, off) | (u16 (d, off + 2) << 16); }
} // namespace

int HqSet::partialLimit (int level) noexcept
{
    double h = 1024.0;
    for (int i = 0; i < level; ++i)
        h *= 0.8408964152537145;
    return std::max (1, (int) h);
}

namespace wavetables
{
void buildPlainWaveTables()
{
    static std::once_flag once;
    std::call_once (once, [] {
        auto& t = plainStorage();
        t.assign (6 * plainSize, 0.0f);
        float* sine = t.data();
        float* tri = sine + plainSize;
        float* square = tri + plainSize;
        float* saw = square + plainSize;
        float* rounded = saw + plainSize;
        float* noise = rounded + plainSize;
        float x = 32767.0f;
        std::mt19937 twister (19650218u);
        for (int n = 0; n < plainSize; ++n)
        {
            sine[n] = (float) std::sin (2.0 * pi * n / plainSize);
            if (n <= 4096)
                tri[n] = n / 4096.0f;
            else if (n <= 12288)
                tri[n] = 1.0f - (n - 4096) / 4096.0f;
            else
                tri[n] = (n - 12288) / 4096.0f - 1.0f;
            square[n] = n < 8192 ? 1.0f : -1.0f;
            saw[n] = 2.0f * n / plainSize - 1.0f;
            if (n < 7600)
            {
                rounded[n] = std::trunc (32767.0f - 2.0f * x) / 32767.0f;
                x = x * 0.997f;
            }
            else
                rounded[n] = n <= 13652 ? 1.0f : -1.0f;
            noise[n] = (float) (2.0 * twister() / 4294967295.0 - 1.0);
        }
    });
}

const float* plainWaveTable (int shape) noexcept
{
    auto& t = plainStorage();
    if (t.empty())
        return nullptr;
    return t.data() + (size_t) std::clamp (shape, 0, 5) * plainSize;
}

float baseCycleValue (int shape, double a) noexcept
{
    switch (shape)
    {
        case 1: return (float) (a < 0.25 ? 4.0 * a : (a < 0.75 ? 1.0 - 4.0 * (a - 0.25) : 4.0 * (a - 0.75) - 1.0));
        case 2: return a < 0.5 ? 1.0f : -1.0f;
        case 3: return (float) (2.0 * a - 1.0);
        case 4:
            if (a >= 0.8333333333333334)
                return -1.0f;
            if (a >= 0.4638672)
                return 1.0f;
            return (float) ((1.0 - std::pow (0.997, 16384.0 * a)) * 2.0 - 1.0);
        default: return 0.0f;
    }
}

std::shared_ptr<const HqSet> makeHqSet (const float* b)
{
    std::vector<double> re ((size_t) fftSize), im ((size_t) fftSize, 0.0);
    for (int i = 0; i < fftSize; ++i)
    {
        const float a = (float) i * 0.0625f;
        const int k = (int) a;
        const float d = a - (float) k;
        const float next = k + 1 < 2048 ? b[k + 1] : b[0];
        re[(size_t) i] = d * next + (1.0f - d) * b[k];
    }
    fft32768 (re, im, false);

    auto set = std::make_shared<HqSet>();
    set->levels.resize (HqSet::numLevels);
    std::vector<double> lr ((size_t) fftSize), li ((size_t) fftSize);
    for (int level = 0; level < HqSet::numLevels; ++level)
    {
        const int h = HqSet::partialLimit (level);
        lr = re;
        li = im;
        for (int k = h + 1; k <= fftSize - 1 - h; ++k)
            lr[(size_t) k] = li[(size_t) k] = 0.0;
        fft32768 (lr, li, true);
        auto& out = set->levels[(size_t) level];
        out.resize (HqSet::cycle + 2);
        for (int i = 0; i < fftSize; ++i)
            out[(size_t) i] = (float) (lr[(size_t) i] * (1.0 / 32768.0));
        out[HqSet::cycle] = out[0];
        out[HqSet::cycle + 1] = out[1];
    }
    return set;
}

void buildSharedHqSets()
{
    static std::once_flag once;
    std::call_once (once, [] {
        auto& sets = sharedSets();
        std::vector<float> cycle (2048);
        for (int shape = 1; shape <= 4; ++shape)
        {
            for (int j = 0; j < 2048; ++j)
                cycle[(size_t) j] = baseCycleValue (shape, j / 2048.0);
            sets[(size_t) shape] = makeHqSet (cycle.data());
        }
    });
}

std::shared_ptr<const HqSet> sharedHqSet (int shape)
{
    return sharedSets()[(size_t) std::max (1, std::min (shape, 4))];
}

int hqLevel (std::uint32_t increment, double sampleRate) noexcept
{
    const double r = increment * (1.0 / 4294967296.0);
    if (r <= 0.0)
        return 0;
    const float u = (float) (std::log10 (r * sampleRate * 0.1223091976516634) * 13.287712379549449 - 5.0);
    return u >= 0.0f ? (int) std::min (u, 42.0f) : 0;
}

std::vector<float> customWaveFromBytes (const std::uint8_t* d, size_t size)
{
    if (d == nullptr || size < 12 || std::memcmp (d, "RIFF", 4) != 0 || std::memcmp (d + 8, "WAVE", 4) != 0)
        return {};
    std::uint32_t tag = 0, channels = 0, bits = 0;
    const std::uint8_t* data = nullptr;
    size_t dataLength = 0;
    size_t pos = 12;
    while (pos + 8 <= size)
    {
        const std::uint32_t chunkSize = u32 (d, pos + 4);
        if (std::memcmp (d + pos, "fmt ", 4) == 0 && pos + 24 <= size)
        {
            tag = u16 (d, pos + 8);
            channels = u16 (d, pos + 10);
            bits = u16 (d, pos + 22);
            if (tag == 0xFFFE && chunkSize > 25 && pos + 34 <= size)
                tag = u16 (d, pos + 32);
        }
        else if (std::memcmp (d + pos, "data", 4) == 0)
        {
            data = d + pos + 8;
            dataLength = std::min<size_t> (chunkSize, size - (pos + 8));
        }
        const size_t next = pos + 8 + (size_t) chunkSize + (chunkSize & 1);
        if (next <= pos)
            break;
        pos = next;
    }
    if (data == nullptr || channels < 1 || bits < 1 || bits % 8 != 0)
        return {};
    const size_t bytesPerSample = bits / 8;
    const size_t frameBytes = channels * bytesPerSample;
    const size_t frames = std::max<size_t> (1, dataLength / frameBytes);
    const bool isFloat = tag == 3 && (bits == 32 || bits == 64);
    const bool isPcm = tag == 1 && bits <= 32;
    if (! isFloat && ! isPcm)
        return {};

    std::vector<float> samples (frames, 0.0f);
    for (size_t f = 0; f < frames; ++f)
    {
        double sum = 0.0;
        for (size_t c = 0; c < channels; ++c)
        {
            const size_t off = f * frameBytes + c * bytesPerSample;
            if (off + bytesPerSample > dataLength)
                continue;
            const std::uint8_t* p = data + off;
            double v = 0.0;
            if (tag == 3 && bits == 32)
            {
                float x;
                std::memcpy (&x, p, 4);
                v = x;
            }
            else if (tag == 3)
            {
                double x;
                std::memcpy (&x, p, 8);
                v = x;
            }
            else if (bits == 8)
                v = (p[0] - 128) / 128.0;
            else if (bits == 16)
                v = (std::int16_t) u16 (p, 0) / 32768.0;
            else if (bits == 24)
                v = (double) ((std::int32_t) ((std::uint32_t) p[0] << 8 | (std::uint32_t) p[1] << 16 | (std::uint32_t) p[2] << 24) >> 8) / 8388608.0;
            else if (bits == 32)
                v = (std::int32_t) u32 (p, 0) / 2147483648.0;
            else
                return {};
            sum += v;
        }
        samples[f] = (float) (sum / channels);
    }

    std::vector<float> out (plainSize);
    for (int i = 0; i < plainSize; ++i)
    {
        const double pos2 = i * (double) frames / 16384.0;
        const size_t k = std::min (frames - 1, (size_t) pos2);
        const double f = pos2 - (double) k;
        out[(size_t) i] = (float) (samples[std::min (k + 1, frames - 1)] * f + samples[k] * (1.0 - f));
    }
    return out;
}

std::vector<float> loadCustomWave (const std::string& path)
{
    if (path.empty())
        return {};
    const juce::String p = juce::String (path).replaceCharacter ('\\', '/');
    if (! juce::File::isAbsolutePath (p))
        return {};
    const juce::File file (p);
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};
    return customWaveFromBytes (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize());
}
} // namespace wavetables
} // namespace kelv
