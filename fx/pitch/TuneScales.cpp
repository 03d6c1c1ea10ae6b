#include "fx/pitch/TuneScales.h"

#include "fx/pitch/TuneParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelv::kelvtune
{
namespace
{
struct Scale
{
    const char* name;
    std::uint16_t pattern;
};
const Scale scales[16] = { { "Chromatic", 0xFFF },        { "Major", 0xAB5 },           { "Minor", 0x5AD },      { "Harmonic minor", 0x9AD },
                           { "Melodic minor", 0xAAD },    { "Major pentatonic", 0x295 }, { "Minor pentatonic", 0x4A9 }, { "Blues", 0x4E9 },
                           { "Dorian", 0x6AD },           { "Mixolydian", 0x6B5 },      { "Phrygian", 0x5AB },   { "Lydian", 0xAD5 },
                           { "Locrian", 0x56B },          { "Custom", 0 },              { "Whole tone", 0x555 }, { "Diminished", 0xB6D } };

const double majorProfile[12] = { 6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88 };
const double minorProfile[12] = { 6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17 };

constexpr int firstMappedKey = 24, lastMappedKey = 119, maxMapValue = 1679615; // 6^8 - 1

int pitchClass (int note) noexcept
{
    const int r = note % 12;
    return r < 0 ? r + 12 : r;
}

bool allows (std::uint16_t mask, int note) noexcept { return mask == 0 || ((mask >> pitchClass (note)) & 1) != 0; }
bool holds (std::uint16_t mask, int note) noexcept { return ((mask >> pitchClass (note)) & 1) != 0; }
bool usable (int state) noexcept { return state == legalKey || state == bypassedKey; }

int mapValue (const float* params, int index) noexcept
{
    const double v = (double) params[keyMapParam + index] * 16777216.0;
    return std::isfinite (v) ? (int) std::clamp (std::round (v), 0.0, (double) maxMapValue) : 0;
}

int power6 (int k) noexcept
{
    int p = 1;
    while (k-- > 0)
        p *= 6;
    return p;
}

double correlation (const double* p, const double* x) noexcept
{
    double mp = 0.0, mx = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        mp += p[k];
        mx += x[k];
    }
    mp /= 12.0;
    mx /= 12.0;
    double cov = 0.0, sp = 0.0, sx = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        cov += (p[k] - mp) * (x[k] - mx);
        sp += (p[k] - mp) * (p[k] - mp);
        sx += (x[k] - mx) * (x[k] - mx);
    }
    return sp > 0.0 && sx > 0.0 ? cov / std::sqrt (sp * sx) : -2.0;
}
} // namespace

const char* scaleName (int index) noexcept { return index >= 1 && index <= 15 ? scales[index].name : "Chromatic"; }

std::uint16_t scaleMask (int scale, int root, std::uint16_t customMask) noexcept
{
    if (scale == 0)
        return 0xFFF;
    if (scale == 13)
        return customMask & 0xFFF;
    const std::uint16_t pattern = scale >= 1 && scale <= 15 ? scales[scale].pattern : 0xFFF;
    const int r = pitchClass (root);
    std::uint16_t mask = 0;
    for (int i = 0; i < 12; ++i)
        if ((pattern >> i) & 1)
            mask |= (std::uint16_t) (1u << ((r + i) % 12));
    return mask;
}

int nearestAllowedNote (double pitch, std::uint16_t mask, int current, double tolerance) noexcept
{
    if (current >= 0 && allows (mask, current) && std::abs (pitch - current) < tolerance + 0.5)
        return current;
    const int n = (int) std::round (pitch);
    int best = n;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = -6; i <= 6; ++i)
        if (const int h = n + i; allows (mask, h))
            if (const double d = std::abs (pitch - h); d < bestDistance - 1e-12)
            {
                best = h;
                bestDistance = d;
            }
    return best;
}

int nearestNoteWithDirections (double pitch, std::uint16_t mask, int current, double tolerance, const int* directions) noexcept
{
    const int t = nearestAllowedNote (pitch, mask, current, tolerance);
    if (t == current || mask == 0 || directions == nullptr)
        return t;
    const int n = (int) std::round (pitch);
    const int direction = directions[pitchClass (n)];
    if (holds (mask, n) || direction == 0)
        return t;
    for (int k = 1; k <= 12; ++k)
        if (const int candidate = direction == 1 ? n + k : n - k; holds (mask, candidate))
            return candidate;
    return t;
}

int keyOverride (const float* params, int key) noexcept
{
    if (key < firstMappedKey || key > lastMappedKey)
        return 0;
    return mapValue (params, (key - firstMappedKey) / 8) / power6 (key % 8) % 6;
}

int setKeyOverride (float* params, int key, int state) noexcept
{
    if (key < firstMappedKey || key > lastMappedKey)
        return 0;
    const int index = (key - firstMappedKey) / 8;
    const int place = power6 (key % 8);
    int n = mapValue (params, index);
    n += (std::clamp (state, 0, 5) - n / place % 6) * place;
    params[keyMapParam + index] = (float) ((double) n / 16777216.0);
    return n;
}

bool hasKeyOverrides (const float* params) noexcept
{
    for (int i = 0; i < 12; ++i)
        if (mapValue (params, i) > 0)
            return true;
    return false;
}

void clearKeyOverrides (float* params) noexcept { std::fill (params + keyMapParam, params + keyMapParam + 12, 0.0f); }

int keyState (const float* params, int key, std::uint16_t mask) noexcept
{
    if (key >= firstMappedKey && key <= lastMappedKey && ! groupOctaves (params))
        if (const int digit = keyOverride (params, key); digit != 0)
            return digit;
    const int p = pitchClass (key);
    if (holds (mask, key))
        return params[noteBypassParam + p] >= 0.5f ? bypassedKey : legalKey;
    const int d = directionFromParam (params[noteDirectionParam + p]);
    return d == 0 ? illegalNearest : d == 1 ? illegalUp : illegalDown;
}

int chooseNoteByKeyStates (double pitch, const float* params, std::uint16_t mask, int current, double tolerance) noexcept
{
    if (current >= 0 && usable (keyState (params, current, mask)) && std::abs (pitch - current) < tolerance + 0.5)
        return current;
    const int n = (int) std::round (pitch);
    const int s = keyState (params, n, mask);
    if (s == illegalUp || s == illegalDown)
        for (int k = 1; k <= 24; ++k)
            if (const int candidate = s == illegalUp ? n + k : n - k; usable (keyState (params, candidate, mask)))
                return candidate;
    int best = n;
    bool found = false;
    double bestDistance = std::numeric_limits<double>::max();
    for (int h = n - 12; h <= n + 12; ++h)
        if (usable (keyState (params, h, mask)))
            if (const double d = std::abs (pitch - h); d < bestDistance - 1e-12)
            {
                best = h;
                bestDistance = d;
                found = true;
            }
    return found ? best : n;
}

int nextRemoveState (int state) noexcept
{
    switch (state)
    {
        case 0:
        case 1:
        case 5: return illegalNearest;
        case 2: return illegalUp;
        case 3: return illegalDown;
        default: return legalKey;
    }
}

int stepInScale (int note, std::uint16_t mask, int steps) noexcept
{
    if ((mask & 0xFFF) == 0 || steps == 0)
        return note;
    int base = note - 12;
    for (int k = 0; k <= 11; ++k)
        if (holds (mask, note - k))
        {
            base = note - k;
            break;
        }
    const int direction = steps > 0 ? 1 : -1;
    int counted = 0;
    for (int p = base;; p += direction)
        if (p != base && holds (mask, p) && ++counted == std::abs (steps))
            return note + (p - base);
}

DetectedKey detectKey (const double* weights) noexcept
{
    double w[12], sum = 0.0;
    for (int k = 0; k < 12; ++k)
    {
        w[k] = std::max (weights[k], 0.0);
        sum += w[k];
    }
    if (! (sum > 0.0))
        return {};
    DetectedKey best { 0, 1 };
    double bestScore = -3.0;
    for (int r = 0; r < 12; ++r)
    {
        double x[12];
        for (int k = 0; k < 12; ++k)
            x[k] = w[(r + k) % 12];
        for (int mode = 1; mode <= 2; ++mode)
            if (const double score = correlation (mode == 1 ? majorProfile : minorProfile, x); score > bestScore + 1e-12)
            {
                bestScore = score;
                best = { r, mode };
            }
    }
    return best;
}
} // namespace kelv::kelvtune
