#include "instruments/drgen/zivero/ZiveroTables.h"

#include "fx/dsp/ClassicMath.h"
#include "instruments/vendorfile/VendorFile.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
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
    using vendorimage::block;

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

    std::shared_ptr<Tables> readTables (const std::vector<char>& bytes, const ZiveroEngineDigests& accepted)
    {
        if (bytes.size() <= 4095)
            return {};
        const auto digest = vendorFileDigest (bytes);
        bool oxu;
        if (vendorDigestMatches (digest, accepted.oxu))
            oxu = true;
        else if (vendorDigestMatches (digest, accepted.zivero))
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

std::shared_ptr<const Tables> loadZiveroTables (const std::string& path) { return loadZiveroTables (path, ziveroReleaseDigests()); }

std::shared_ptr<const Tables> loadZiveroTables (const std::string& path, const ZiveroEngineDigests& accepted)
{
    std::lock_guard<std::mutex> lock (cacheMutex());
    auto& entry = cache()[path];
    if (auto live = entry.lock())
        return live;
    std::vector<char> bytes;
    if (! readVendorFile (path, bytes))
        return {};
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
