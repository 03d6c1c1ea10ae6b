#include "instruments/drgen/zivero/ZiveroTables.h"

#include "fx/dsp/ClassicMath.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#ifndef KELV_ZIVERO_ENGINE_DIGEST
#define KELV_ZIVERO_ENGINE_DIGEST ""
#endif
#ifndef KELV_ZIVERO_OXU_ENGINE_DIGEST
#define KELV_ZIVERO_OXU_ENGINE_DIGEST ""
#endif

namespace kelv
{
namespace
{
    // ---- SHA-256 -----------------------------------------------------------------------------

    constexpr std::uint32_t shaK[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be,
        0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa,
        0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85,
        0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3,
        0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f,
        0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2
    };

    std::uint32_t rotr (std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void shaBlock (std::uint32_t h[8], const std::uint8_t* p)
    {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t) p[4 * i] << 24 | (std::uint32_t) p[4 * i + 1] << 16 | (std::uint32_t) p[4 * i + 2] << 8 | p[4 * i + 3];
        for (int i = 16; i < 64; ++i)
        {
            const auto s0 = rotr (w[i - 15], 7) ^ rotr (w[i - 15], 18) ^ (w[i - 15] >> 3);
            const auto s1 = rotr (w[i - 2], 17) ^ rotr (w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        auto a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i)
        {
            const auto t1 = hh + (rotr (e, 6) ^ rotr (e, 11) ^ rotr (e, 25)) + ((e & f) ^ (~e & g)) + shaK[i] + w[i];
            const auto t2 = (rotr (a, 2) ^ rotr (a, 13) ^ rotr (a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }

    std::string sha256Hex (const std::uint8_t* data, size_t size)
    {
        std::uint32_t h[8] = { 0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19 };
        size_t at = 0;
        for (; at + 64 <= size; at += 64)
            shaBlock (h, data + at);
        std::uint8_t tail[128] {};
        const size_t rest = size - at;
        std::memcpy (tail, data + at, rest);
        tail[rest] = 0x80;
        const size_t tailSize = rest + 9 <= 64 ? 64 : 128;
        const std::uint64_t bits = (std::uint64_t) size * 8;
        for (int i = 0; i < 8; ++i)
            tail[tailSize - 1 - (size_t) i] = (std::uint8_t) (bits >> (8 * i));
        for (size_t b = 0; b < tailSize; b += 64)
            shaBlock (h, tail + b);
        static const char* hex = "0123456789abcdef";
        std::string out;
        for (auto word : h)
            for (int s = 28; s >= 0; s -= 4)
                out += hex[(word >> s) & 15];
        return out;
    }

    // ---- bounded little-endian reads ---------------------------------------------------------

    std::uint32_t u32At (const std::vector<std::uint8_t>& b, std::uint64_t at)
    {
        if (at + 4 > b.size())
            return 0;
        std::uint32_t v;
        std::memcpy (&v, b.data() + at, 4);
        return v;
    }

    std::uint16_t u16At (const std::vector<std::uint8_t>& b, std::uint64_t at)
    {
        if (at + 2 > b.size())
            return 0;
        return (std::uint16_t) (b[at] | b[at + 1] << 8);
    }

    /** File offset of an image address through the section headers; the file size when no
        section holds it. */
    std::uint64_t fileOffsetOf (const std::vector<std::uint8_t>& b, std::uint32_t address)
    {
        const std::uint64_t e = b.size() < 64 ? 0 : u32At (b, 60);
        const int sections = u16At (b, e + 6);
        const std::uint64_t h = u16At (b, e + 20);
        for (int i = 0; i < sections; ++i)
        {
            const std::uint64_t at = e + 24 + h + 40 * (std::uint64_t) i;
            const std::uint32_t virtualSize = u32At (b, at + 8), virtualAddress = u32At (b, at + 12);
            const std::uint32_t rawSize = u32At (b, at + 16), rawPointer = u32At (b, at + 20);
            const std::uint64_t extent = std::min (rawSize, virtualSize);
            if (virtualAddress <= address && address < virtualAddress + extent)
                return (std::uint64_t) rawPointer - virtualAddress + address;
        }
        return b.size();
    }

    const std::uint8_t* block (const std::vector<std::uint8_t>& b, std::uint32_t address, size_t length)
    {
        const auto at = fileOffsetOf (b, address);
        return at + length <= b.size() ? b.data() + at : nullptr;
    }

    // ---- vendor exponent tables --------------------------------------------------------------

    struct ExponentTables
    {
        double t0[64] {}, t1[64] {}, t2[64] {};
        std::atomic<bool> loaded { false };
    };

    ExponentTables& exponentTables()
    {
        static ExponentTables tables;
        return tables;
    }

    std::mutex& cacheMutex()
    {
        static std::mutex m;
        return m;
    }

    std::map<std::string, std::weak_ptr<Tables>>& cache()
    {
        static std::map<std::string, std::weak_ptr<Tables>> c;
        return c;
    }

    std::shared_ptr<Tables> readTables (const std::vector<std::uint8_t>& bytes, const ZiveroEngineDigests& accepted)
    {
        if (bytes.size() <= 4095)
            return {};
        const auto digest = vendorFileDigest (bytes);
        bool oxu;
        if (digest.size() == 64 && digest == accepted.oxu)
            oxu = true;
        else if (digest.size() == 64 && digest == accepted.zivero)
            oxu = false;
        else
            return {};

        auto t = std::make_shared<Tables>();
        t->oxu = oxu;
        const auto* lfo = block (bytes, 0x252ED0, 4340);
        if (lfo == nullptr)
            return {};
        std::int16_t raw[2170];
        std::memcpy (raw, lfo, sizeof (raw));
        const auto [lo, hi] = std::minmax_element (std::begin (raw), std::end (raw));
        const float mid = ((float) *hi + (float) *lo) * 0.5f;
        const float span = ((float) *hi - (float) *lo) * 0.5f;
        const float inv = span > 0.0f ? 1.0f / span : 0.0f; // a flat wave gives a still LFO
        for (int i = 0; i < 2170; ++i)
            t->lfoShape[(size_t) i] = ((float) raw[i] - mid) * inv;
        t->lfoShape[2170] = t->lfoShape[0];

        const auto* noise = block (bytes, 0x105CC0, (size_t) ziveroNoiseLength * 2);
        if (noise == nullptr)
            return {};
        t->noise.resize ((size_t) ziveroNoiseLength);
        std::memcpy (t->noise.data(), noise, (size_t) ziveroNoiseLength * 2);

        auto& ex = exponentTables();
        if (! ex.loaded.load())
        {
            const std::uint32_t at0 = oxu ? 0xF1A20 : 0xF19B0, at1 = oxu ? 0xF1C20 : 0xF1BB0, at2 = oxu ? 0xF1E20 : 0xF1DB0;
            const auto *b0 = block (bytes, at0, 512), *b1 = block (bytes, at1, 512), *b2 = block (bytes, at2, 512);
            if (b0 == nullptr || b1 == nullptr || b2 == nullptr)
                return {};
            std::memcpy (ex.t0, b0, 512);
            std::memcpy (ex.t1, b1, 512);
            std::memcpy (ex.t2, b2, 512);
            ex.loaded.store (true);
        }
        t->steps = buildZiveroStepTable();
        return t;
    }

    double scaleByPowerOfTwo (double y, std::int64_t m)
    {
        if (m > -1022 && m <= 1023)
        {
            const std::uint64_t bits = (std::uint64_t) (m + 1023) << 52;
            double factor;
            std::memcpy (&factor, &bits, 8);
            return y * factor;
        }
        return std::ldexp (y, (int) m);
    }

    /** Rounds to the nearest integer in the current rounding mode (the engine truncates while it
        renders, so this follows the caller's mode as the vendor code does). */
    std::int64_t roundInMode (double x) { return (std::int64_t) std::nearbyint (x); }
} // namespace

const bool ziveroUseFma = cpuHasFma();

bool cpuHasFma() noexcept { return dsp::hasFma(); }

const ZiveroEngineDigests& ziveroReleaseDigests()
{
    static const ZiveroEngineDigests digests { KELV_ZIVERO_ENGINE_DIGEST, KELV_ZIVERO_OXU_ENGINE_DIGEST };
    return digests;
}

std::string vendorFileDigest (const std::vector<std::uint8_t>& bytes)
{
    const bool pe = bytes.size() >= 64 && bytes[0] == 'M' && bytes[1] == 'Z' && u32At (bytes, 60) + 24 <= bytes.size()
                    && u32At (bytes, u32At (bytes, 60)) == 0x00004550;
    if (! pe)
        return sha256Hex (bytes.data(), bytes.size());
    const std::uint64_t optional = (std::uint64_t) u32At (bytes, 60) + 24;
    const auto magic = u16At (bytes, optional);
    const std::uint64_t directories = optional + (magic == 0x20b ? 112 : 96);
    const std::uint64_t certificateEntry = directories + 4 * 8;
    auto copy = bytes;
    const auto certificateAt = u32At (bytes, certificateEntry);
    if (certificateAt > 0 && certificateAt < copy.size())
        copy.resize (certificateAt);
    for (std::uint64_t at : { optional + 64, certificateEntry, certificateEntry + 4 })
        if (at + 4 <= copy.size())
            std::memset (copy.data() + at, 0, 4);
    return sha256Hex (copy.data(), copy.size());
}

std::shared_ptr<const Tables> loadZiveroTables (const std::string& path) { return loadZiveroTables (path, ziveroReleaseDigests()); }

std::shared_ptr<const Tables> loadZiveroTables (const std::string& path, const ZiveroEngineDigests& accepted)
{
    std::lock_guard<std::mutex> lock (cacheMutex());
    auto& entry = cache()[path];
    if (auto live = entry.lock())
        return live;
    auto fileName = path;
    std::replace (fileName.begin(), fileName.end(), '\\', '/');
    if (fileName.empty())
        return {};
    std::ifstream in (fileName, std::ios::binary);
    if (! in)
        return {};
    std::vector<std::uint8_t> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    auto tables = readTables (bytes, accepted);
    entry = tables;
    return tables;
}

bool ziveroTablesAvailable (const std::string& path) { return loadZiveroTables (path) != nullptr; }

bool isZiveroOxuEngine (const std::string& path)
{
    const auto t = loadZiveroTables (path);
    return t != nullptr && t->oxu;
}

std::vector<float> buildZiveroStepTable()
{
    const double w = 3.141592653589793 / 1024.0;
    const double sn = std::sin (w);
    const double cs = std::nextafter (std::cos (w), 0.0);
    const double qs[8] = { 0.50241929, 0.52249861, 0.56694403, 0.64682178, 0.78815462, 1.0606777, 1.7224471, 5.1011486 };
    struct Section
    {
        double b0, b1, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    Section sections[8];
    for (int s = 0; s < 8; ++s)
    {
        const double alpha = 0.5 / qs[s] * sn;
        const double a0 = 1.0 + alpha;
        sections[s] = { (1.0 - cs) * 0.5 / a0, (1.0 - cs) / a0, -2.0 * cs / a0, (1.0 - alpha) / a0 };
    }
    constexpr int length = 17152;
    std::vector<float> h ((size_t) length);
    double peakValue = 0.0;
    for (int n = 0; n < length; ++n)
    {
        double x = n == 0 ? 1.0 : 0.0;
        for (auto& s : sections)
        {
            const double y = (x + s.x2) * s.b0 + s.b1 * s.x1 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            x = y;
        }
        h[(size_t) n] = (float) x;
        peakValue = std::max (peakValue, x);
    }
    const float g = std::nextafter ((float) (1.0 / peakValue), 1.0e30f);
    std::vector<float> r (16384);
    for (int j = 0; j < 16384; ++j)
        r[(size_t) j] = h[(size_t) (768 + j)] * g;
    for (int k = 0; k < 1024; ++k)
        r[(size_t) (15360 + k)] *= 1.0f - (float) k / 1024.0f;
    std::vector<float> steps (1025 * 32);
    for (int p = 0; p <= 1024; ++p)
        for (int t = 0; t < 16; ++t)
        {
            const int at = 1024 * t - p;
            const float v = at < 0 ? 0.0f : r[(size_t) at];
            steps[(size_t) (32 * p + t)] = steps[(size_t) (32 * p + 16 + t)] = v;
        }
    return steps;
}

float vendorPow (float base, float x) noexcept
{
    const auto& ex = exponentTables();
    if (base == 2.0f && ex.loaded.load (std::memory_order_acquire))
    {
        const double t = (double) x * 0.6931471805599453;
        if (t <= 88.72283935546875 && t > -103.2789306640625)
        {
            const auto k = roundInMode (t * 92.33248261689366);
            const double r = std::fma ((double) -k, 0.010830424696249145, t);
            const double p = ex.t0[k & 63];
            const double y = std::fma (r * std::fma (r, std::fma (r, 0.16666666666666666, 0.5), 1.0), p, p);
            return (float) scaleByPowerOfTwo (y, k >> 6);
        }
        return (float) std::exp2 ((double) x);
    }
    return (float) vendorPowD (base, x);
}

double vendorPowD (double base, double x) noexcept
{
    if (base != 2.0)
        return (double) std::pow ((long double) base, (long double) x);
    const auto& ex = exponentTables();
    if (! ex.loaded.load (std::memory_order_acquire))
        return std::exp2 (x);
    const double ln2hi = 0.6931471675634384, ln2lo = 1.2996506893889885e-8;
    std::uint64_t bits;
    std::memcpy (&bits, &x, 8);
    bits &= ~((std::uint64_t (1) << 27) - 1);
    double xh;
    std::memcpy (&xh, &bits, 8);
    const double xl = x - xh;
    const double lo = (xl * ln2lo + xl * ln2hi) + ln2lo * xh;
    const double hi = ln2hi * xh;
    const double t = hi + lo;
    const double tl = (hi - t) + lo;
    const double c = t * 92.33248261689366;
    if (c > 65536.0 || c < -68800.0 || std::isnan (c))
        return std::exp2 (x);
    const auto k = roundInMode (c);
    double r = std::fma ((double) -k, 0.010830424260348082, t);
    r = r + (double) k * -4.359010638708991e-10;
    r = r + tl;
    const double q = std::fma (std::fma (std::fma (std::fma (std::fma (0.001388888888888889, r, 0.008333333333333333), r, 0.041666666666666664), r,
                                                   0.16666666666666666),
                                         r, 0.5),
                               r, 1.0)
                     * r;
    const double y = (ex.t1[k & 63] * q + (ex.t2[k & 63] * q + ex.t2[k & 63])) + ex.t1[k & 63];
    return scaleByPowerOfTwo (y, k >> 6);
}
} // namespace kelv
