#include "instruments/zare/ZareState.h"

#include "io/codecs/Inflate.h"
#include "io/codecs/ZlibStore.h"

#include <cstring>
#include <new>

namespace kelv
{
const double zareTargetDefault[13] = { 0, 0.5, 0.5, 0.5, 0, 0, 0, 0, 0, 0.5, 0, 0.5, 0.5 };
const std::int32_t zareTargetBipolar[13] = { 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1 };

namespace
{
constexpr size_t inflateLimit = 0x1000000;
constexpr std::uint32_t newestVersionWord = 0x130004;

int versionNumber (std::uint32_t word) noexcept { return word < 65536 ? (int) word : (int) (word >> 16); }

std::uint32_t le32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

/** A bounds-checked cursor: a read past the end yields 0 and fails every later read. */
class ZareStateReader
{
public:
    ZareStateReader (const std::uint8_t* b, size_t n, size_t start) : bytes (b), size (n), position (start) {}

    bool take (void* out, size_t n) noexcept
    {
        if (! ok || n > size - std::min (size, position) || position > size)
        {
            ok = false;
            std::memset (out, 0, n);
            return false;
        }
        std::memcpy (out, bytes + position, n);
        position += n;
        return true;
    }

    bool skip (size_t n) noexcept
    {
        if (! ok || position > size || n > size - position)
            return ok = false;
        position += n;
        return true;
    }

    std::int32_t i32() noexcept { std::uint8_t b[4]; take (b, 4); return (std::int32_t) le32 (b); }
    std::uint8_t u8() noexcept { std::uint8_t b = 0; take (&b, 1); return b; }
    float f32() noexcept { const auto w = (std::uint32_t) i32(); float f; std::memcpy (&f, &w, 4); return f; }
    double f64() noexcept
    {
        std::uint8_t b[8];
        take (b, 8);
        const std::uint64_t w = (std::uint64_t) le32 (b) | ((std::uint64_t) le32 (b + 4) << 32);
        double d;
        std::memcpy (&d, &w, 8);
        return d;
    }

    size_t remaining() const noexcept { return position < size ? size - position : 0; }

    bool readCurve (ZareCurve& c, std::uint32_t readerFlags, double defaultValue)
    {
        c.header = i32();
        c.format = i32();
        const auto count = (std::uint32_t) i32();
        if (! ok || count > 100000)
            return ok = false;
        const size_t pointBytes = (c.format >= 2 ? 16u : 8u) + 4u + (c.format > 0 ? 4u : 0u);
        if ((size_t) count * pointBytes > remaining())
            return ok = false;
        c.points.resize (count);
        for (auto& p : c.points)
        {
            if (c.format >= 2)
            {
                p.time = f64();
                p.value = (double) (float) f64();
            }
            else
            {
                p.time = f32();
                p.value = f32();
            }
            p.tension = f32();
            if (c.format > 0)
            {
                p.shape = u8();
                skip (3);
            }
        }
        c.flags = i32();
        c.enabled = i32();
        c.decayPoint = i32();
        c.loopStart = i32();
        c.sustainPoint = i32();
        if ((readerFlags & 4) == 0)
            c.decayPoint = c.loopStart = c.sustainPoint = -1;
        if ((readerFlags & 8) == 0)
            c.decayPoint = -1;
        c.readerFlags = readerFlags;
        c.defaultValue = defaultValue;
        return ok;
    }

    const std::uint8_t* bytes;
    size_t size, position;
    bool ok = true;
};

/** The inflated body of a stored state, or nothing. */
std::optional<std::vector<std::uint8_t>> inflateBody (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 8)
        return std::nullopt;
    return inflate (state.data() + 4, state.size() - 4, false, inflateLimit);
}

bool upgradeOldLayout (std::vector<std::uint8_t>& body, int version)
{
    if (version >= 14)
        return true;
    const size_t e = version == 10 ? 248 : version == 11 ? 249 : version == 12 ? 250 : 256;
    if (body.size() < e)
        return false;
    std::vector<std::uint8_t> upgraded (256, 0);
    const std::uint32_t word63 = 430;
    std::memcpy (upgraded.data() + 252, &word63, 4);
    std::memcpy (upgraded.data(), body.data(), e);
    upgraded[250] = 0;
    upgraded.insert (upgraded.end(), body.begin() + (std::ptrdiff_t) e, body.end());
    body = std::move (upgraded);
    return true;
}

std::optional<ZareState> parse (const std::vector<std::uint8_t>& state, int mode)
{
    if (state.size() < 8)
        return std::nullopt;
    const auto word = le32 (state.data());
    const int version = versionNumber (word);
    if (version < 10 || word >= newestVersionWord)
        return std::nullopt;
    auto body = inflateBody (state);
    if (! body || ! upgradeOldLayout (*body, version) || body->size() <= 270)
        return std::nullopt;

    ZareState s;
    s.version = version;
    s.mode = mode;
    const auto* b = body->data();
    for (int i = 0; i < 64; ++i)
        s.params[(size_t) i] = (std::int32_t) le32 (b + 4 * i);
    s.delayTempoSync = b[256];
    s.delayOn = b[257];
    s.unusedHeaderByte = b[258];
    for (int i = 0; i < 3; ++i)
        s.eqBandType[(size_t) i] = (std::int32_t) le32 (b + 259 + 4 * i);

    ZareStateReader r (b, body->size(), 271);
    if (version >= 18)
    {
        std::int64_t length = r.u8();
        if (length == 255)
            length = r.i32();
        if (length < 0)
            return std::nullopt;
        r.skip ((size_t) length * 2);
    }
    else
    {
        const std::int64_t length = r.i32();
        if (length < 0)
            return std::nullopt;
        r.skip ((size_t) length);
    }
    if (mode == 1 && version > 18)
        r.skip (4);

    for (int t = 0; t < 13 && r.ok; ++t)
    {
        auto& target = s.targets[(size_t) t];
        const double defaultValue = zareTargetDefault[t];
        target.bipolar = zareTargetBipolar[t];
        r.skip (4);
        target.base = r.f32();
        target.amount = r.f32();
        target.third = r.f32();
        r.readCurve (target.envelope, 45, defaultValue);
        target.envAttackScale = r.i32();
        target.envDecayScale = r.i32();
        target.envSustainOffset = r.i32();
        target.envReleaseScale = r.i32();
        r.readCurve (target.lfo, 39, 0.5);
        target.lfoSpeed = r.i32();
        target.lfoTension = r.i32();
        target.lfoSkew = r.i32();
        target.lfoPulse = r.i32();
        target.lfoPhase = target.lfo.format >= 3 ? r.i32() : 0;
        r.readCurve (target.keyCurve, 32, defaultValue);
        r.readCurve (target.velocityCurve, 32, defaultValue);
        r.readCurve (target.modXCurve, 32, defaultValue);
        r.readCurve (target.modYCurve, 32, defaultValue);
    }
    for (auto& c : s.spectrumCurves)
        if (r.ok)
            r.readCurve (c, 32, 0.0);
    if (! r.ok)
        return std::nullopt;
    s.data = std::move (*body);
    return s;
}

bool parses (const std::vector<std::uint8_t>& state, int mode)
{
    try
    {
        return parse (state, mode).has_value();
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

std::optional<ZareState> parseZareState (const std::vector<std::uint8_t>& state, int mode) { return parse (state, mode); }

bool isZareState (const std::vector<std::uint8_t>& state) { return parses (state, 0); }
bool isDodararState (const std::vector<std::uint8_t>& state) { return parses (state, 1); }

std::vector<std::uint8_t> normalizeZareState (const std::vector<std::uint8_t>& state)
{
    try
    {
        if (state.size() >= 8 && versionNumber (le32 (state.data())) < 14)
            if (auto parsed = parse (state, 0))
            {
                std::vector<std::uint8_t> out { 14, 0, 0, 0 };
                const auto stored = zlibStore (parsed->data);
                out.insert (out.end(), stored.begin(), stored.end());
                return out;
            }
        return state;
    }
    catch (const std::bad_alloc&)
    {
        return state;
    }
}

std::optional<std::uint32_t> zareParam (const std::vector<std::uint8_t>& state, unsigned index)
{
    if (index > 65)
        return std::nullopt;
    const auto body = inflateBody (state);
    if (! body || body->size() <= 258)
        return std::nullopt;
    if (index == 64 || index == 65)
        return (*body)[index + 192];
    if (index == 53)
        return (*body)[212] != 0 ? 1u : 0u;
    return le32 (body->data() + 4 * index);
}

bool setZareParam (std::vector<std::uint8_t>& state, unsigned index, int value)
{
    if (index > 65)
        return false;
    auto body = inflateBody (state);
    if (! body || body->size() <= 258)
        return false;
    if (index == 64 || index == 65)
        (*body)[index + 192] = value != 0 ? 1 : 0;
    else if (index == 53)
        (*body)[212] = value != 0 ? 1 : 0;
    else
        std::memcpy (body->data() + 4 * index, &value, 4);
    std::vector<std::uint8_t> out (state.begin(), state.begin() + 4);
    const auto stored = zlibStore (*body);
    out.insert (out.end(), stored.begin(), stored.end());
    state = std::move (out);
    return true;
}
} // namespace kelv
