#include "instruments/rur/RurWaveTables.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace kelv::rur
{
namespace
{
std::uint32_t u32At (const std::vector<std::uint8_t>& b, size_t at)
{
    std::uint32_t v = 0;
    std::memcpy (&v, b.data() + at, 4);
    return v;
}

std::uint16_t u16At (const std::vector<std::uint8_t>& b, size_t at)
{
    std::uint16_t v = 0;
    std::memcpy (&v, b.data() + at, 2);
    return v;
}

std::vector<std::uint8_t> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return {};
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

std::vector<float> readWaveCycle (const std::vector<std::uint8_t>& b)
{
    const std::uint64_t size = b.size();
    if (size < 21)
        return {};
    int format = -1, channels = 0, bits = 0;
    std::uint64_t dataAt = 0, dataBytes = 0;
    bool hasData = false;
    std::uint64_t u = 12;
    while (u + 8 <= size)
    {
        const std::uint64_t s = u32At (b, (size_t) u + 4);
        if (std::memcmp (b.data() + u, "fmt ", 4) == 0 && size >= u + 24)
        {
            format = u16At (b, (size_t) u + 8);
            channels = u16At (b, (size_t) u + 10);
            bits = u16At (b, (size_t) u + 22);
        }
        else if (std::memcmp (b.data() + u, "data", 4) == 0)
        {
            hasData = true;
            dataAt = u + 8;
            dataBytes = std::min (s, size - u - 8);
        }
        const std::uint64_t next = u + 8 + s + (s & 1);
        if (next >= size - 8 || size < u + s + (s & 1) + 16)
            break;
        u = next;
    }
    std::vector<float> out;
    if (! hasData || channels == 0)
        return out;
    if (format == 3)
    {
        const std::uint64_t frames = dataBytes / (4u * (unsigned) channels);
        for (std::uint64_t f = 0; f < frames; ++f)
        {
            float v;
            std::memcpy (&v, b.data() + dataAt + f * 4u * (unsigned) channels, 4);
            out.push_back (v);
        }
    }
    else if (bits == 16)
    {
        const std::uint64_t frames = dataBytes / (2u * (unsigned) channels);
        for (std::uint64_t f = 0; f < frames; ++f)
            out.push_back ((float) (std::int16_t) u16At (b, (size_t) (dataAt + f * 2u * (unsigned) channels)) / 32768.0f);
    }
    return out;
}

WaveTables buildWaveTables (const std::vector<std::uint8_t>& fileBytes)
{
    auto s = readWaveCycle (fileBytes);
    const size_t n = s.size();
    if (n == 0)
        return nullptr;
    s.resize (n + 4, 0.0f);

    std::vector<double> r (tableLength);
    for (int i = 0; i < tableLength; ++i)
    {
        const double u = (double) i * (double) n / 1024.0;
        const auto k = (size_t) u;
        const float f = (float) (u - (double) k);
        const float w = s[k], x0 = s[k + 1], x1 = s[k + 2], x2 = s[k + 3];
        const float c1 = (x1 - w) * 0.5f;
        const float c3 = (x2 - w) * 0.5f + 1.5f * (x0 - x1);
        const float c2 = w - x0 + c1 - c3;
        r[(size_t) i] = ((c3 * f + c2) * f + c1) * f + x0;
    }

    constexpr double twoPi = 6.283185307179586;
    std::vector<float> magnitude (tableCount + 1), phase (tableCount + 1);
    for (int h = 1; h <= tableCount; ++h)
    {
        double x = 0.0, y = 0.0;
        for (int k = 0; k < tableLength; ++k)
        {
            const double a = twoPi * h * k / 1024.0;
            x += r[(size_t) k] * std::cos (a);
            y -= r[(size_t) k] * std::sin (a);
        }
        magnitude[(size_t) h] = (float) (std::hypot (x, y) / 1024.0);
        phase[(size_t) h] = (float) std::atan2 (y, x);
    }

    auto tables = std::make_shared<std::vector<float>> ((size_t) tableLength * tableCount);
    std::vector<double> acc (tableLength, 0.0);
    for (int t = 0; t < tableCount; ++t)
    {
        const int h = t + 1;
        for (int k = 0; k < tableLength; ++k)
            acc[(size_t) k] += magnitude[(size_t) h] * std::cos (phase[(size_t) h] + h * 0.006135923151542565 * k);
        std::copy (acc.begin(), acc.end(), tables->begin() + (std::ptrdiff_t) t * tableLength);
    }
    return tables;
}

WaveTables silentWave()
{
    static const WaveTables silent = std::make_shared<const std::vector<float>> ((size_t) tableLength * tableCount, 0.0f);
    return silent;
}

WaveTables loadWave (const std::string& folder, const std::string& name)
{
    if (folder.empty() || name.empty())
        return silentWave();
    const std::string path = folder + "/" + name + ".wav";

    static std::mutex lock;
    static std::map<std::string, WaveTables> cache;
    {
        std::lock_guard<std::mutex> held (lock);
        if (auto it = cache.find (path); it != cache.end())
            return it->second;
    }
    auto bytes = readFile (path);
    if (bytes.empty())
    {
        std::string forward = path;
        for (auto& c : forward)
            if (c == '\\')
                c = '/';
        bytes = readFile (forward);
    }
    WaveTables tables = buildWaveTables (bytes);
    if (tables == nullptr)
        tables = silentWave();
    std::lock_guard<std::mutex> held (lock);
    return cache.emplace (path, std::move (tables)).first->second;
}
} // namespace kelv::rur
