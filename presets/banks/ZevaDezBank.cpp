// The ZevaDez factory sounds: small pictures drawn in code (drawbars, harmonic series, decaying
// partials, chord and arpeggio steps, a sweep, random dots) and encoded once, when the bank is built.
#include "presets/banks/ZevaDezBank.h"

#include "presets/banks/ModelChannel.h"
#include "presets/banks/PatchPreset.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace kelv::banks
{
namespace
{
    float clamp01 (float v) { return std::clamp (v, 0.0f, 1.0f); }

    void appendI32 (std::vector<std::uint8_t>& bytes, std::int32_t value) { appendU32 (bytes, (std::uint32_t) value); }

    void appendU16 (std::vector<std::uint8_t>& bytes, std::uint16_t value)
    {
        bytes.push_back ((std::uint8_t) value);
        bytes.push_back ((std::uint8_t) (value >> 8));
    }

    ZevadSettings settings (std::int32_t word0, std::int32_t columnTime, std::int32_t mode, std::array<std::uint8_t, 4> switches, float level = 0.55f)
    {
        return { word0, columnTime, mode, switches, level };
    }

    Preset make (const char* name, const char* category, std::vector<std::string> tags, const std::function<std::vector<std::uint8_t>()>& state)
    {
        return fixedStatePreset (name, category, std::move (tags), state());
    }

    std::vector<std::uint8_t> clickOrgan()
    {
        ZevadPicture p (48, 32);
        for (int x = 0; x < 48; ++x)
        {
            for (const int row : { 30, 28, 26 })
                p.raise (x, row, 1.0f);
            p.raise (x, 20, 0.9f * std::pow (0.45f, (float) x));
        }
        return zevaDezState (settings (9600, 4096, 2, { 0, 0, 0, 0 }), p);
    }

    std::vector<std::uint8_t> subBass()
    {
        ZevadPicture p (1, 32);
        p.raise (0, 30, 1.0f);
        p.raise (0, 28, 0.35f);
        p.raise (0, 26, 0.12f);
        return zevaDezState (settings (4800, 200, 2, { 0, 0, 1, 0 }), p);
    }

    std::vector<std::uint8_t> breathingPad()
    {
        ZevadPicture p (16, 64);
        for (int x = 0; x < 16; ++x)
        {
            const float d = 0.5f - 0.5f * std::cos (2.0f * 3.14159265f * (float) x / 16.0f);
            for (int j = 1; j <= 8; ++j)
            {
                const float e = j % 2 == 1 ? 1.0f / (float) j : d / (float) j;
                p.raise (x, 64 - 4 * j, (1.0f - 0.3f * d) * e, e);
            }
            p.raise (x, 62, 0.5f);
        }
        return zevaDezState (settings (7200, 4096, 2, { 0, 0, 1, 1 }), p);
    }

    std::vector<std::uint8_t> beatingChoir()
    {
        ZevadPicture p (1, 7);
        for (int r = 0; r < 7; ++r)
            if (r == 3)
                p.raise (0, r, 1.0f);
            else
                p.raise (0, r, 0.75f - 0.05f * (float) r, 0.45f + 0.05f * (float) r);
        return zevaDezState (settings (36, 4096, 0, { 0, 0, 1, 1 }), p);
    }

    std::vector<std::uint8_t> risingSweep()
    {
        ZevadPicture p (48, 25);
        for (int x = 0; x < 48; ++x)
        {
            const int k = 24 * x / 47;
            p.raise (x, 24 - k, 1.0f);
            p.raise (x, std::min (25 - k, 24), 0.4f);
        }
        return zevaDezState (settings (4800, 2048, 0, { 0, 0, 0, 1 }), p);
    }

    std::vector<std::uint8_t> grainSparkle()
    {
        ZevadPicture p (32, 49);
        std::uint32_t s = 19088743u;
        auto next = [&s] { return s = s * 1664525u + 1013904223u; };
        for (int x = 0; x < 32; ++x)
            for (int dot = 0; dot < 3; ++dot)
            {
                const std::uint32_t row = next(), source = next();
                const float q = (float) ((source >> 8) % 1000u) / 1000.0f;
                p.raise (x, (int) ((row >> 8) % 49u), 1.0f - 0.6f * q, 0.4f + 0.6f * q);
            }
        return zevaDezState (settings (4800, 2600, 0, { 0, 1, 1, 1 }), p);
    }
} // namespace

ZevadPicture::ZevadPicture (std::int32_t w, std::int32_t h)
    : width (w), height (h), red ((size_t) std::max (0, w * h), 0.0f), green ((size_t) std::max (0, w * h), 0.0f)
{
}

void ZevadPicture::raise (int x, int y, float redLevel, float greenLevel)
{
    if (x < 0 || x >= width || y < 0 || y >= height)
        return;
    const auto at = (size_t) x + (size_t) y * (size_t) width;
    red[at] = std::max (red[at], clamp01 (redLevel));
    green[at] = std::max (green[at], clamp01 (greenLevel));
}

std::vector<std::uint8_t> zevaDezState (const ZevadSettings& s, const ZevadPicture& picture)
{
    const int w = picture.width, h = picture.height;
    // Each column is scaled down (never up) so that its louder plane sums to at most the target.
    std::vector<double> scale ((size_t) w, 1.0);
    for (int x = 0; x < w; ++x)
    {
        double redSum = 0.0, greenSum = 0.0;
        for (int y = 0; y < h; ++y)
        {
            redSum += picture.red[(size_t) (x + y * w)];
            greenSum += picture.green[(size_t) (x + y * w)];
        }
        const double m = std::max (redSum, greenSum);
        if (m > 0.0)
            scale[(size_t) x] = std::min (1.0, (double) s.level * std::sqrt ((double) h) / m);
    }
    auto toByte = [] (double v) { return v < 0.0 ? (std::uint8_t) 0 : (std::uint8_t) std::lround (255.0 * std::min (1.0, v)); };

    const std::uint32_t stride = ((std::uint32_t) (3 * w) + 3u) & ~3u;
    const std::uint32_t pixelBytes = stride * (std::uint32_t) h;
    std::vector<std::uint8_t> bmp;
    bmp.reserve (54 + pixelBytes);
    bmp.push_back ('B');
    bmp.push_back ('M');
    appendU32 (bmp, 54 + pixelBytes);
    appendU32 (bmp, 0);
    appendU32 (bmp, 54);
    appendU32 (bmp, 40);
    appendI32 (bmp, w);
    appendI32 (bmp, h);
    appendU16 (bmp, 1);
    appendU16 (bmp, 24);
    appendU32 (bmp, 0);
    appendU32 (bmp, pixelBytes);
    bmp.resize (54, 0);
    for (int y = h - 1; y >= 0; --y) // bottom-up
    {
        for (int x = 0; x < w; ++x)
        {
            const auto at = (size_t) (x + y * w);
            const double g = scale[(size_t) x];
            bmp.push_back (0);
            bmp.push_back (toByte (picture.green[at] * g));
            bmp.push_back (toByte (picture.red[at] * g));
        }
        bmp.resize (bmp.size() + (stride - (std::uint32_t) (3 * w)), 0);
    }

    std::vector<std::uint8_t> state;
    state.reserve (68 + bmp.size());
    appendU32 (state, 0); // version
    appendI32 (state, s.word0);
    appendI32 (state, s.columnTime);
    appendI32 (state, s.mode);
    for (const auto sw : s.switches)
        appendI32 (state, sw != 0 ? 1 : 0);
    for (int word = 7; word <= 13; ++word)
        appendI32 (state, 0);
    appendI32 (state, h >= 4 ? h : 3);
    appendU32 (state, (std::uint32_t) bmp.size());
    state.insert (state.end(), bmp.begin(), bmp.end());
    return state;
}

std::vector<std::uint8_t> drawbarPreset (const std::string& code, std::int32_t columnTime, bool fourthSwitch, float level)
{
    static constexpr int rows[9] = { 30, 26, 28, 24, 20, 16, 12, 8, 0 };
    ZevadPicture p (1, 32);
    for (size_t i = 0; i < std::min<size_t> (code.size(), 9); ++i)
    {
        const auto ch = (unsigned char) code[i];
        const float drawbar = ch < '1' ? 0.0f : clamp01 (std::pow (10.0f, -3.0f * (float) (56 - (int) ch) / 20.0f));
        p.raise (0, rows[i], drawbar);
    }
    return zevaDezState (settings (9600, columnTime, 2, { 0, 0, 1, (std::uint8_t) (fourthSwitch ? 1 : 0) }, level), p);
}

std::vector<std::uint8_t> harmonicsPreset (bool oddOnly, std::int32_t word0)
{
    ZevadPicture p (1, 64);
    for (int b = 1; b <= 16; ++b)
        if (! oddOnly || b % 2 == 1)
            p.raise (0, 64 - 4 * b, 1.0f / (float) b);
    return zevaDezState (settings (word0, 600, 2, { 0, 0, 1, 0 }), p);
}

std::vector<std::uint8_t> partialsPreset (std::int32_t height, const std::vector<ZevadPartial>& partials, std::int32_t width,
                                          std::int32_t columnTime, bool fourthSwitch, std::int32_t word0)
{
    ZevadPicture p (width, height);
    for (int x = 0; x < width; ++x)
        for (const auto& partial : partials)
        {
            const float v = partial.amplitude * std::pow (partial.decay, (float) x);
            float spread = 0.12f * (float) x / (float) width;
            if (partial.k % 2 != 0)
                spread = -spread;
            p.raise (x, height - partial.k, v * (1.0f - spread), v * (1.0f + spread));
        }
    return zevaDezState (settings (word0, columnTime, 2, { 0, 0, 0, (std::uint8_t) (fourthSwitch ? 1 : 0) }), p);
}

std::vector<std::uint8_t> stepsPreset (const std::vector<std::vector<int>>& columns, std::int32_t columnTime, bool thirdSwitch,
                                       bool fourthSwitch, float decay, bool octaveBelow)
{
    ZevadPicture p ((std::int32_t) columns.size(), 25);
    for (int x = 0; x < p.width; ++x)
    {
        const float a = std::pow (decay, (float) x);
        for (const int n : columns[(size_t) x])
        {
            if (n >= -12 && n <= 12)
                p.raise (x, 12 - n, a);
            if (octaveBelow && n >= 0 && n <= 24)
                p.raise (x, 24 - n, 0.45f * a);
        }
    }
    return zevaDezState (settings (2400, columnTime, 0, { 0, 0, (std::uint8_t) (thirdSwitch ? 1 : 0), (std::uint8_t) (fourthSwitch ? 1 : 0) }), p);
}

std::vector<Preset> zevaDezBank()
{
    std::vector<ZevadPartial> pluck;
    for (int i = 1; i <= 8; ++i)
        pluck.push_back ({ 2 * i, 1.0f / (float) i, std::pow (0.86f, (float) i) });

    std::vector<Preset> bank;
    bank.push_back (make ("Jazz Drawbars", "Organ", { "drawbar", "jazz" }, [] { return drawbarPreset ("888000000", 300, false, 0.55f); }));
    bank.push_back (make ("Gospel Full", "Organ", { "drawbar", "full" }, [] { return drawbarPreset ("888800000", 300, false, 0.55f); }));
    bank.push_back (make ("Stops Out", "Organ", { "drawbar", "bright" }, [] { return drawbarPreset ("888888888", 300, false, 0.55f); }));
    bank.push_back (make ("Soft Flute Stop", "Organ", { "drawbar", "soft" }, [] { return drawbarPreset ("008400000", 1279, false, 0.55f); }));
    bank.push_back (make ("Reed Organ", "Organ", { "drawbar", "reed" }, [] { return drawbarPreset ("806000088", 600, true, 0.4f); }));
    bank.push_back (make ("Click Organ", "Organ", { "drawbar", "percussion" }, clickOrgan));
    bank.push_back (make ("Additive Saw", "Lead", { "saw", "additive" }, [] { return harmonicsPreset (false, 7200); }));
    bank.push_back (make ("Additive Square", "Lead", { "square", "hollow" }, [] { return harmonicsPreset (true, 6000); }));
    bank.push_back (make ("Sub Bass", "Bass", { "sub", "sine" }, subBass));
    bank.push_back (make ("Pluck Bass", "Bass", { "pluck", "decay" }, [&pluck] { return partialsPreset (32, pluck, 24, 1279, false, 9600); }));
    bank.push_back (make ("Music Box", "Keys", { "bell", "tine" }, [] {
        return partialsPreset (64, { { 4, 1.0f, 0.93f }, { 16, 0.45f, 0.85f }, { 40, 0.25f, 0.75f }, { 8, 0.2f, 0.9f } }, 40, 1279, false, 9600);
    }));
    bank.push_back (make ("Tubular Bell", "Keys", { "bell", "long" }, [] {
        return partialsPreset (64,
                               { { 2, 0.5f, 0.95f }, { 4, 1.0f, 0.93f }, { 5, 0.45f, 0.9f }, { 6, 0.5f, 0.91f }, { 10, 0.35f, 0.86f },
                                 { 11, 0.3f, 0.85f }, { 17, 0.25f, 0.8f }, { 27, 0.2f, 0.75f } },
                               40, 3340, true, 9600);
    }));
    bank.push_back (make ("Glass Keys", "Keys", { "glass", "electric" }, [] {
        return partialsPreset (64, { { 4, 1.0f, 0.92f }, { 8, 0.3f, 0.9f }, { 28, 0.35f, 0.7f }, { 56, 0.2f, 0.6f } }, 32, 2048, true, 8400);
    }));
    bank.push_back (make ("Breathing Pad", "Pad", { "morph", "slow" }, breathingPad));
    bank.push_back (make ("Beating Choir", "Pad", { "chorus", "detuned" }, beatingChoir));
    bank.push_back (make ("Major Arp", "Arp", { "arpeggio", "major" }, [] { return stepsPreset ({ { 0 }, { 4 }, { 7 }, { 12 }, { 7 }, { 4 } }, 4096, true, false, 1.0f, true); }));
    bank.push_back (make ("Minor Arp", "Arp", { "arpeggio", "minor" },
                          [] { return stepsPreset ({ { 0 }, { 3 }, { 7 }, { 10 }, { 12 }, { 10 }, { 7 }, { 3 } }, 3600, true, true, 1.0f, true); }));
    bank.push_back (make ("Minor Stab", "Chord", { "chord", "stab", "minor" },
                          [] { return stepsPreset (std::vector<std::vector<int>> (10, { 0, 3, 7, 12 }), 2048, false, true, 0.7f, true); }));
    bank.push_back (make ("Seventh Pad", "Chord", { "chord", "pad", "major 7" }, [] { return stepsPreset ({ { -12, 0, 4, 7, 11 } }, 4096, true, true, 1.0f, false); }));
    bank.push_back (make ("Rising Sweep", "FX", { "sweep", "riser" }, risingSweep));
    bank.push_back (make ("Grain Sparkle", "FX", { "grainy", "random" }, grainSparkle));
    return bank;
}
} // namespace kelv::banks
