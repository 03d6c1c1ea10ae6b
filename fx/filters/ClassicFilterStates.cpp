// Parameter texts of the classic filters and the readers of their saved DR states.

#include "fx/filters/ClassicFilters.h"

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::drfilter
{
namespace
{
float clamp01 (float v) noexcept { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; } // NaN gives 0
float grid01 (std::int32_t value) { return (float) std::clamp ((double) value / 1024.0, 0.0, 1.0); }

template <typename... Args>
std::string format (const char* fmt, Args... args)
{
    char text[64];
    std::snprintf (text, sizeof (text), fmt, args...);
    return text;
}

std::string onOff (float v) { return v >= 0.5f ? "On" : "Off"; }
std::string percent (float v) { return format ("%d%%", (int) std::lroundf (v * 100.0f)); }
} // namespace

std::string formatFastLPParam (int index, float value) { return index == 0 || index == 1 ? percent (clamp01 (value)) : std::string {}; }

std::string formatFreeFilterParam (int index, float value)
{
    static const char* const types[] = { "Low pass", "Band pass", "High pass", "Notch", "Low shelf", "Peaking", "High shelf" };
    const float v = clamp01 (value);
    switch (index)
    {
        case 0: return types[std::clamp ((int) std::nearbyint ((double) v * 7.0 - 0.5), 0, 6)];
        case 1: return format ("%d Hz", (int) std::lroundf ((float) ((std::pow (101.0, (double) v) - 1.0) * 159.9 + 10.0)));
        case 2: return percent (v);
        case 3: return format ("%+.1f dB", (double) v * 36.0 - 18.0);
        case 4: return onOff (v);
        default: return {};
    }
}

std::string formatFilterParam (int index, float value)
{
    const float v = clamp01 (value);
    if (index == 0)
    {
        const double f = (std::pow (26.0, (double) v) - 1.0) * 0.04;
        return format ("%d Hz", (int) std::lround (std::asin (std::min (1.0, f / 2.0)) * 14037.465980705168));
    }
    if (index >= 1 && index <= 4)
        return percent (v);
    if (index == 5 || index == 6)
        return onOff (v);
    return {};
}

std::optional<FastLPState> parseFastLPState (const std::vector<std::uint8_t>& bytes)
{
    using namespace drbytes;
    if (bytes.size() < 12 || i32 (bytes, 0) > 1)
        return std::nullopt;
    return FastLPState { i32 (bytes, 0), i32 (bytes, 4), i32 (bytes, 8) };
}

std::optional<FreeFilterState> parseFreeFilterState (const std::vector<std::uint8_t>& bytes)
{
    using namespace drbytes;
    if (bytes.size() < 20)
        return std::nullopt;
    FreeFilterState s;
    s.version = i32 (bytes, 0);
    if (s.version >= 3 || (s.version == 2 && bytes.size() < 21))
        return std::nullopt;
    s.type = i32 (bytes, 4);
    s.frequency = i32 (bytes, 8);
    s.q = i32 (bytes, 12);
    s.gain = i32 (bytes, 16);
    s.center = s.version == 2 && (bytes[20] & 1) != 0;
    return s;
}

std::optional<FilterState> parseFilterState (const std::vector<std::uint8_t>& bytes)
{
    using namespace drbytes;
    if (bytes.size() < 28)
        return std::nullopt;
    FilterState s;
    s.version = i32 (bytes, 0);
    if (s.version >= 3 || (s.version == 2 && bytes.size() < 29))
        return std::nullopt;
    s.cutoff = i32 (bytes, 4);
    s.resonance = i32 (bytes, 8);
    s.lowPass = i32 (bytes, 12);
    s.bandPass = i32 (bytes, 16);
    s.highPass = i32 (bytes, 20);
    s.x2 = i32 (bytes, 24) == 1;
    s.center = s.version == 2 && (bytes[28] & 1) != 0;
    return s;
}

std::array<float, 2> fastLPParams (const FastLPState& s) { return { grid01 (s.cutoff), grid01 (s.resonance) }; }

std::array<float, 5> freeFilterParams (const FreeFilterState& s)
{
    auto type = s.type;
    if (type < 100) // an older code: tenths of the seven-way choice
        type = (std::int32_t) std::nearbyint (((double) (type / 10) - 0.5) / 7.0 * 600.0) + 100;
    return { (float) std::clamp ((double) (type - 100) / 600.0, 0.0, 1.0), grid01 (s.frequency), grid01 (s.q), grid01 (s.gain),
             s.center ? 1.0f : 0.0f };
}

std::array<float, 7> filterParams (const FilterState& s)
{
    return { grid01 (s.cutoff),   grid01 (s.resonance), grid01 (s.lowPass),    grid01 (s.bandPass),
             grid01 (s.highPass), s.x2 ? 1.0f : 0.0f,   s.center ? 1.0f : 0.0f };
}

std::optional<EffectSlot> slotFromDrState (const std::string& drName, const std::vector<std::uint8_t>& bytes)
{
    auto make = [] (EffectKind kind, const auto& params)
    {
        auto slot = initEffectSlot (kind);
        std::copy (params.begin(), params.end(), slot.params.begin());
        return slot;
    };
    if (drName == "Rurodi Fast LP")
        if (const auto s = parseFastLPState (bytes))
            return make (EffectKind::rurodiFastLP, fastLPParams (*s));
    if (drName == "Rurodi Free Filter")
        if (const auto s = parseFreeFilterState (bytes))
            return make (EffectKind::rurodiFreeFilter, freeFilterParams (*s));
    if (drName == "Rurodi Filter")
        if (const auto s = parseFilterState (bytes))
            return make (EffectKind::rurodiFilter, filterParams (*s));
    return std::nullopt;
}
} // namespace kelv::drfilter
