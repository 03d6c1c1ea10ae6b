#include "fx/drmap/DrParamMapping.h"

#include "fx/EffectSlotRules.h"
#include "fx/NativeParams.h"
#include "fx/drmap/DrBytes.h"
#include "fx/drmap/DrEffectConversion.h"
#include "fx/splitter/SplitterEffect.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelv
{
namespace
{
float clampValue (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

DrParamMapping same (std::int32_t index) { return { index, clampValue }; }

DrParamMapping stepped (std::int32_t index, float steps, bool halfToEven)
{
    return { index, [steps, halfToEven] (float v) {
                const float x = steps * clampValue (v);
                const float q = halfToEven ? std::nearbyint (x) : std::round (x);
                return std::clamp (q, 0.0f, steps) / steps;
            } };
}

struct Range
{
    int low, high;
};
} // namespace

int chorusVariantOf (const std::string& name) noexcept
{
    if (name == "Rurodi Chorus")
        return 12;
    if (name == "Vorix Chorus")
        return 11;
    if (name == "Vintage Chorus")
        return 17;
    return 0;
}

std::optional<DrParamMapping> effectParamFromDr (const std::string& name, std::int32_t i)
{
    if (i < 0)
        return std::nullopt;

    struct PlainRow
    {
        const char* name;
        int last;
    };
    static constexpr PlainRow plain[] = {
        { "Rurodi Limiter", 17 }, { "Rurodi Compressor", 5 }, { "Rurodi WaveShaper", 2 }, { "Rurodi Soft Clipper", 1 },
        { "Rurodi Balance", 1 }, { "Rurodi Send", 2 }, { "Rurodi Panzira", 5 }, { "Rurodi Zorod Uzuzozude", 5 },
        { "ROZO", 4 }, { "Rurodi Free Filter", 3 }, { "Rurodi Fast LP", 1 }, { "Rurodi Filter", 5 },
        { "Rurodi Delay 2", 7 }, { "Rurodi Delay 3", 25 }, { "Zidevedez Uzovevide", 8 }, { "Rurodi Stereo Enhancer", 5 },
        { "Spreader", 4 }, { "Rurodi Delay Bank", 3 }, { "Rurodi Multiband Compressor", 27 }, { "Rurodi Rapid Dist", 4 },
        { "Rurodi Zangor", 7 }, { "Rurodi Flanger", 11 }, { "Rurodi Phaser", 8 }, { "Pitch Shifter", 12 },
    };
    for (const auto& row : plain)
        if (name == row.name)
            return i <= row.last ? std::optional (same (i)) : std::nullopt;

    if (const int count = chorusVariantOf (name); count > 0)
        return i < count ? std::optional (same (i)) : std::nullopt;

    if (name == "Rurodi Stereo Shaper")
    {
        if (i <= 5)
            return same (i);
        return i == 7 ? std::optional (same (6)) : std::nullopt;
    }
    if (name == "Roderizizo")
    {
        const int k = i % 49;
        if (i > 195 || k < 36 || k > 38)
            return std::nullopt;
        return same (3 * (i / 49) + (k - 36));
    }
    if (name == "Multiband Delay")
        return i >= 384 && i <= 395 ? std::optional (same (i - 384)) : std::nullopt;
    if (name == "Ruvovuda")
    {
        if (i > 49)
            return std::nullopt;
        if (i == 11)
            return stepped (i, 20.0f, false);
        if (i >= 45)
            return stepped (i, 11.0f, false);
        return same (i);
    }
    if (name == "Rurodi Scratcher")
    {
        static constexpr Range ranges[14] = { { 0, 30000 }, { 0, 1 }, { 0, 100 }, { 0, 100 }, { -128, 128 }, { 0, 255 }, { 0, 1 },
                                              { 0, 100 },   { -1, 1 }, { 0, 1000 }, { 0, 1000 }, { 0, 1000 }, { 0, 1000 }, { 0, 18 } };
        if (i > 13)
            return std::nullopt;
        const double n = ranges[i].high - ranges[i].low;
        return DrParamMapping { i, [n] (float v) { return (float) (std::nearbyint (n * clampValue (v)) / n); } };
    }
    if (name == "Portavo")
    {
        static constexpr Range ranges[22] = { { 0, 12800 }, { 0, 12800 }, { 0, 12800 }, { 0, 10000 }, { 0, 10000 }, { 0, 10000 },
                                              { 0, 1024 },  { 20, 2000 }, { 0, 36 },    { 0, 1024 },  { 0, 1024 },  { 0, 1 },
                                              { 0, 1 },     { 0, 3 },     { 0, 1 },     { 0, 1 },     { 0, 1 },     { 0, 1 },
                                              { 0, 1 },     { 0, 20 },    { 0, 21 },    { 0, 10000 } };
        if (i > 21)
            return std::nullopt;
        return stepped (i, (float) (ranges[i].high - ranges[i].low), false);
    }
    if (name == "Emitora")
    {
        if (i > 41)
            return std::nullopt;
        float n = 1.0f;
        if (i <= 32)
            n = 10000.0f;
        else if (i == 35)
            n = 2.0f;
        else if (i == 38 || i == 39)
            n = 5.0f;
        return stepped (i, n, false);
    }
    if (name == "Rurodi Parametric EQ 2")
    {
        auto gain = [] (float v) { return (float) natives::gainDbToParam (36.0 * v - 18.0); };
        auto freq = [] (float v) { return (float) natives::freqToParam (20.0 * std::pow (1000.0, (double) v)); };
        if (i <= 6)
            return DrParamMapping { 4 * i + 2, gain };
        if (i <= 13)
            return DrParamMapping { 4 * (i - 7) + 1, freq };
        if (i <= 20)
            return same (4 * (i - 14) + 3);
        if (i == 35)
            return DrParamMapping { 28, gain };
        return std::nullopt;
    }
    if (name == "Rurodi Revora 2")
    {
        // The import makes a Revora 2 slot, whose first fifteen parameters are the plugin's own
        // controls in the plugin's order and over the same ranges.
        return i <= 14 ? std::optional (same (i)) : std::nullopt;
    }
    return std::nullopt;
}

DrRouteEffect frequencySplitterFromDr (const std::string& drName, const std::vector<std::uint8_t>& st, std::int32_t target)
{
    DrRouteEffect result;
    std::string name = drName;
    for (auto& c : name)
        c = (char) std::tolower ((unsigned char) c);
    auto word = [&st] (int k) { return drbytes::i32 (st, 4 * (size_t) k); };
    auto clamp01 = [] (double v) { return (float) std::clamp (v, 0.0, 1.0); };

    if (name == "rurodi stereo shaper")
    {
        // The built-in Stereo Shaper's own state reader is not part of this build: the channel
        // matrix of a Utility emulates the shaper.
        auto slot = initEffectSlot (EffectKind::utility);
        if (target == 0)
        {
            if (st.size() >= 20)
            {
                slot.params[3] = clamp01 ((word (1) / 12800.0 + 2.0) / 4.0);
                slot.params[2] = clamp01 ((word (2) / 12800.0 + 2.0) / 4.0);
                slot.params[5] = clamp01 ((word (3) / 12800.0 + 2.0) / 4.0);
                slot.params[4] = clamp01 ((word (4) / 12800.0 + 2.0) / 4.0);
            }
            result.handled = true;
            result.slot = slot;
            return result;
        }
        if (st.size() < 32 || word (7) != target || word (5) != 0 || word (6) != 0)
            return result;
        slot.params[2] = clamp01 ((3.0 - word (2) / 12800.0) / 4.0);
        slot.params[3] = clamp01 ((2.0 - word (1) / 12800.0) / 4.0);
        slot.params[4] = clamp01 ((2.0 - word (4) / 12800.0) / 4.0);
        slot.params[5] = clamp01 ((3.0 - word (3) / 12800.0) / 4.0);
        result.handled = true;
        result.slot = slot;
        return result;
    }

    if (name == "frequency splitter")
    {
        // A readable state becomes the native splitter, sending the bands that target this insert.
        if (auto slot = fsplit::slotFromDrState (st, target))
        {
            result.handled = true;
            result.slot = std::move (slot);
            return result;
        }
        if (st.size() < 72)
            return result;
        if (target == 0)
        {
            auto slot = initEffectSlot (EffectKind::peq);
            if (frequencySplitterToPeq (st, slot))
            {
                result.handled = true;
                result.slot = slot;
            }
            return result;
        }
        int band = -1;
        if (target == word (17))
            band = 2;
        else if (target == word (16))
            band = 1;
        else if (target == word (15))
            band = 0;
        if (band < 0)
            return result;
        result.handled = true;
        const bool threeBands = word (6) != 0;
        const size_t levelOffset = 4 * (size_t) (9 + band);
        result.gain = levelOffset + 4 <= st.size() ? (float) std::pow (10.0, std::clamp (word (9 + band), -6000, 1800) / 2000.0) : 1.0f;
        if (band == 1 && ! threeBands)
        {
            result.gain = 0.0f;
            return result;
        }
        auto slot = initEffectSlot (EffectKind::crossover);
        auto cutoff = [&] (int w) { return (float) (std::clamp (word (w), 0, 65536) / 65536.0); };
        auto slope = [&] (int w) { return (float) (std::clamp (word (w), 0, 7) / 7.0); };
        bool slope18 = false;
        auto useHigh = [&] (int cw, int sw) {
            slot.params[0] = 1.0f;
            slot.params[1] = cutoff (cw);
            slot.params[2] = slope (sw);
            slope18 = slope18 || word (sw) == 2;
        };
        auto useLow = [&] (int cw, int sw) {
            slot.params[3] = 1.0f;
            slot.params[4] = cutoff (cw);
            slot.params[5] = slope (sw);
            slope18 = slope18 || word (sw) == 2;
        };
        if (band == 0)
            useLow (1, 3);
        else if (band == 1)
        {
            useHigh (1, 3);
            useLow (2, 4);
        }
        else if (threeBands)
            useHigh (2, 4);
        else
            useHigh (1, 3);
        if (slope18)
            result.warning = "Frequency Splitter: 18 dB/oct slope approximated";
        result.slot = slot;
        return result;
    }
    return result;
}

std::optional<float> controllerConstantOutput (const std::string& name, const std::vector<std::uint8_t>& st, std::int32_t output)
{
    if (name == "Control Surface")
    {
        if (st.size() < 16)
            return std::nullopt;
        std::optional<float> found;
        // Depth-first walk of nested chunk lists; bounded by the state's size at every step.
        auto walk = [&] (auto&& self, size_t begin, size_t end, int depth) -> void {
            size_t pos = begin;
            while (! found && depth < 64 && pos <= end && end - pos >= 12)
            {
                const auto id = drbytes::u32 (st, pos);
                const auto size = drbytes::u64 (st, pos + 4);
                const size_t payload = pos + 12;
                if (size > end - payload)
                    return;
                if (id == 0)
                    self (self, payload, payload + (size_t) size, depth + 1);
                else if (id == 2102 && size >= 12)
                {
                    const float value = drbytes::f32 (st, payload);
                    if (drbytes::i32 (st, payload + 8) == output && std::isfinite (value))
                        found = std::clamp (value, 0.0f, 1.0f);
                }
                pos = payload + (size_t) size;
            }
        };
        walk (walk, 4, st.size(), 0);
        return found;
    }
    if (name == "Rurodi X-Y Controller")
    {
        if ((output != 0 && output != 1) || st.size() < 44)
            return std::nullopt;
        const size_t base = 4 + 16 * (size_t) output;
        auto fixed = [&] (size_t o) { return std::clamp (drbytes::i32 (st, o), -65536, 65536) / 65536.0; };
        double x = std::clamp (fixed (base), 0.0, 1.0);
        const double low = fixed (base + 4), high = fixed (base + 8);
        const int q = std::clamp (drbytes::i32 (st, base + 12), -128, 128);
        if (q != 0)
        {
            const double e = (std::pow (1001.0, std::abs (q) / 128.0) - 1.0) / 10.0;
            x = q > 0 ? 1.0 - (std::pow (1.0 + e, 1.0 - x) - 1.0) / e : (std::pow (1.0 + e, x) - 1.0) / e;
        }
        return (float) std::clamp (low + (high - low) * x, 0.0, 1.0);
    }
    return std::nullopt;
}
} // namespace kelv
