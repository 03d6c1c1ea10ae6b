#include "instruments/redizivo/RedIzivoState.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>

namespace kelv::redizivo
{
namespace
{
constexpr size_t switchOffset = 436;
constexpr size_t versionOffset = 560;

double valueAt (const std::vector<std::uint8_t>& b, int i) noexcept
{
    double v;
    std::memcpy (&v, b.data() + 8 * (size_t) i, 8);
    return v;
}

void putValue (std::vector<std::uint8_t>& b, int i, double v) noexcept { std::memcpy (b.data() + 8 * (size_t) i, &v, 8); }

std::int32_t switchAt (const std::vector<std::uint8_t>& b, int k) noexcept
{
    std::int32_t v;
    std::memcpy (&v, b.data() + switchOffset + 4 * (size_t) k, 4);
    return v;
}

void putSwitch (std::vector<std::uint8_t>& b, int k, std::int32_t v) noexcept { std::memcpy (b.data() + switchOffset + 4 * (size_t) k, &v, 4); }

double roundHalfEven (double x) noexcept { return std::nearbyint (x); } // default rounding mode: to even

int knobInteger (double x, int scale) noexcept
{
    const double n = std::floor (scale * std::clamp (x, 0.0, 1.0));
    return scale == 20160 ? (int) roundHalfEven (n / 420.0) : (int) n;
}
} // namespace

const std::array<RowSpec, numRows>& rowTable() noexcept
{
    using R = RowSpec;
    static const std::array<RowSpec, numRows> rows = { {
        { R::knobRow, 3, 65535, "Osc 1 level", 65535 },
        { R::knobRow, 4, 65535, "Osc 1 LFO", 65535 },
        { R::knobRow, 5, 65535, "Osc 1 envelope", 65535 },
        { R::knobRow, 10, 65535, "Osc 2 level", 65535 },
        { R::knobRow, 11, 65535, "Osc 2 LFO", 65535 },
        { R::knobRow, 12, 65535, "Osc 2 envelope", 65535 },
        { R::knobRow, 17, 65535, "Osc 3 level", 65535 },
        { R::knobRow, 18, 65535, "Osc 3 LFO", 65535 },
        { R::knobRow, 19, 65535, "Osc 3 envelope", 65535 },
        { R::knobRow, 21, 65535, "LFO delay", 65535 },
        { R::knobRow, 22, 65535, "LFO rate", 65535 },
        { R::knobRow, 26, 65535, "Cutoff", 65535 },
        { R::knobRow, 27, 65535, "Emphasis", 65535 },
        { R::knobRow, 28, 65535, "Filter envelope", 65535 },
        { R::knobRow, 29, 65535, "Filter LFO", 65535 },
        { R::knobRow, 32, 65535, "High pass", 65535 },
        { R::knobRow, 33, 65535, "Band pass", 65535 },
        { R::knobRow, 35, 65535, "Attack", 65535 },
        { R::knobRow, 36, 65535, "Decay", 65535 },
        { R::knobRow, 37, 65535, "Sustain", 65535 },
        { R::knobRow, 38, 65535, "Release", 65535 },
        { R::knobRow, 39, 65535, "Velocity to volume", 65535 },
        { R::knobRow, 41, 65535, "Filter attack", 65535 },
        { R::knobRow, 42, 65535, "Filter decay", 65535 },
        { R::knobRow, 43, 65535, "Filter sustain", 65535 },
        { R::knobRow, 44, 65535, "Filter release", 65535 },
        { R::knobRow, 0, 65535, "Osc 1 shape", 65535 },
        { R::knobRow, 1, 20160, "Osc 1 coarse", 48 },
        { R::knobRow, 2, 65535, "Osc 1 fine", 65535 },
        { R::knobRow, 7, 65535, "Osc 2 shape", 65535 },
        { R::knobRow, 8, 20160, "Osc 2 coarse", 48 },
        { R::knobRow, 9, 65535, "Osc 2 fine", 65535 },
        { R::knobRow, 14, 65535, "Osc 3 shape", 65535 },
        { R::knobRow, 15, 20160, "Osc 3 coarse", 48 },
        { R::knobRow, 16, 65535, "Osc 3 fine", 65535 },
        { R::knobRow, 30, 65535, "Key tracking", 65535 },
        { R::switchRow, 18, 0, "Chorus", 1 },
        { R::switchRow, 13, 0, "LFO retrigger", 1 },
        { R::switchRow, 16, 0, "Filter tracks amp envelope", 1 },
        { R::switchRow, 12, 0, "LFO on", 1 },
        { R::switchRow, 14, 0, "Filter on", 1 },
        { R::switchRow, 0, 0, "Osc 1 on", 1 },
        { R::switchRow, 4, 0, "Osc 2 on", 1 },
        { R::switchRow, 8, 0, "Osc 3 on", 1 },
        { R::switchRow, 17, 0, "Ring mod 1 x 2", 1 },
        { R::switchRow, 1, 0, "Osc 1 +1 octave", 1 },
        { R::switchRow, 2, 0, "Osc 1 +2 octaves", 1 },
        { R::switchRow, 3, 0, "Osc 1 warm", 1 },
        { R::switchRow, 5, 0, "Osc 2 +1 octave", 1 },
        { R::switchRow, 6, 0, "Osc 2 +2 octaves", 1 },
        { R::switchRow, 7, 0, "Osc 2 warm", 1 },
        { R::switchRow, 9, 0, "Osc 3 +1 octave", 1 },
        { R::switchRow, 10, 0, "Osc 3 +2 octaves", 1 },
        { R::switchRow, 11, 0, "Osc 3 warm", 1 },
        { R::choiceRow, 6, 0, "Osc 1 wave", 4 },
        { R::choiceRow, 13, 0, "Osc 2 wave", 4 },
        { R::choiceRow, 20, 0, "Osc 3 wave", 4 },
        { R::choiceRow, 24, 0, "LFO shape", 3 },
    } };
    return rows;
}

double choiceCode (int choice) noexcept
{
    static constexpr double codes[] = { 0.2, 0.1, 0.0, 0.4, 0.3 };
    return codes[std::clamp (choice, 0, 4)];
}

int decodeChoice (double x) noexcept
{
    if (x == 0.0)
        return 2;
    if (x == 0.4)
        return 3;
    if (x == 0.2)
        return 0;
    if (x == 0.3)
        return 4;
    return 1;
}

bool readState (const std::vector<std::uint8_t>& bytes) noexcept
{
    if (bytes.size() < stateSize)
        return false;
    for (int i = 0; i < numValues; ++i)
        if (! std::isfinite (valueAt (bytes, i)))
            return false;
    return true;
}

std::optional<int> stateRow (const std::vector<std::uint8_t>& bytes, unsigned row) noexcept
{
    if (row >= (unsigned) numRows || ! readState (bytes))
        return std::nullopt;
    const auto& spec = rowTable()[row];
    if (spec.kind == RowSpec::switchRow)
        return switchAt (bytes, spec.index) != 0 ? 1 : 0;
    const double x = valueAt (bytes, spec.index);
    if (spec.kind == RowSpec::choiceRow)
        return x < 0.0 ? 2 : x > 1.0 ? 1 : decodeChoice (x);
    return knobInteger (x, spec.scale);
}

bool setStateRow (std::vector<std::uint8_t>& bytes, unsigned row, int value) noexcept
{
    if (row >= (unsigned) numRows || ! readState (bytes))
        return false;
    const auto& spec = rowTable()[row];
    if (spec.kind == RowSpec::switchRow)
        putSwitch (bytes, spec.index, value != 0 ? 1 : 0);
    else if (spec.kind == RowSpec::choiceRow)
        putValue (bytes, spec.index, choiceCode (std::min (std::max (value, 0), spec.maximum)));
    else if (spec.scale == 20160)
        putValue (bytes, spec.index, std::min (std::max (value, 0), 48) * 420 / 20160.0);
    else
        putValue (bytes, spec.index, std::min (std::max (value, 0), 65535) / 65535.0);
    return true;
}

std::vector<std::uint8_t> defaultState()
{
    static constexpr double d = 65535.0;
    const double values[numValues] = {
        32767 / d, 0.5, 34303 / d, 32767 / d, 32767 / d, 32767 / d, 0.1, 32767 / d, 0.25, 31998 / d, 32767 / d, 32767 / d, 32767 / d, 0.1, 50687 / d,
        0.0, 32767 / d, 41470 / d, 32767 / d, 32767 / d, 0.2, 0.0, 32767 / d, 0.5, 0.0, 0.0, 13463 / d, 12970 / d, 44888 / d, 32767 / d,
        24064 / d, 0.0, 0.0, 0.0, 0.0, 0.0, 43007 / d, 54014 / d, 7935 / d, 37630 / d, 1.0, 6143 / d, 14590 / d, 23807 / d, 7423 / d,
    };
    std::vector<std::uint8_t> bytes (stateSize, 0);
    for (int i = 0; i < numValues; ++i)
        putValue (bytes, i, values[i]);
    putSwitch (bytes, 0, 1);
    const std::uint32_t version = 14;
    std::memcpy (bytes.data() + versionOffset, &version, 4);
    return bytes;
}

bool parsePatch (const std::vector<std::uint8_t>& bytes, Patch& out) noexcept
{
    if (! readState (bytes))
        return false;
    for (int i = 0; i < numValues; ++i)
        out.values[(size_t) i] = valueAt (bytes, i);
    for (int k = 0; k < numSwitches; ++k)
        out.switches[(size_t) k] = switchAt (bytes, k);
    std::memcpy (&out.version, bytes.data() + versionOffset, 4);
    return true;
}

std::array<double, numValues> convertedValues (const Patch& patch) noexcept
{
    auto v = patch.values;
    const auto version = (std::int32_t) patch.version;
    if (version == 0)
        v[39] *= 0.75;
    if (version < 5)
        for (int osc = 0; osc < 3; ++osc)
        {
            auto& coarse = v[(size_t) (1 + 7 * osc)];
            int s = (int) std::trunc (std::clamp (coarse, -1.0e6, 1.0e6) * 24.0 - 12.0);
            if (v[(size_t) (6 + 7 * osc)] == 0.3)
                s += 12;
            coarse = (s + 24) / 48.0;
        }
    if (version <= 12)
        for (int osc = 0; osc < 3; ++osc)
        {
            auto& coarse = v[(size_t) (1 + 7 * osc)];
            coarse = (std::trunc (coarse * 48.0 - 24.0) + 24.0) / 48.0;
        }
    return v;
}

int patchRow (const std::array<double, numValues>& values, const std::array<std::int32_t, numSwitches>& switches, int row) noexcept
{
    const auto& spec = rowTable()[(size_t) row];
    if (spec.kind == RowSpec::switchRow)
        return switches[spec.index] != 0 ? 1 : 0;
    const double x = values[spec.index];
    if (spec.kind == RowSpec::choiceRow)
        return decodeChoice (x);
    // A finite value far outside 0..1 must not overflow the integer.
    const double n = std::floor (spec.scale * std::clamp (x, -1.0e6, 1.0e6));
    if (spec.scale == 20160)
    {
        // Whole multiples of 420, the largest one an int holds at most.
        constexpr double largest = 5113056.0 * 420.0;
        return (int) std::clamp (roundHalfEven (n / 420.0) * 420.0, -largest, largest);
    }
    return (int) std::clamp (n, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}
} // namespace kelv::redizivo

namespace kelv::natives
{
NativeParams redIzivoParams()
{
    static const std::vector<ParamSpec> specs = [] {
        std::vector<ParamSpec> list;
        for (size_t row = 0; row < redizivo::rowTable().size(); ++row)
            list.push_back ({ (std::int32_t) row, redizivo::rowTable()[row].name, 0.0f, (float) redizivo::rowTable()[row].maximum, true });
        return list;
    }();
    NativeParams entry;
    entry.specs = &specs;
    entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) -> std::optional<float> {
        const auto value = channel.pluginState.empty() ? redizivo::stateRow (redizivo::defaultState(), (unsigned) spec.number)
                                                       : redizivo::stateRow (channel.pluginState, (unsigned) spec.number);
        return value ? std::optional<float> ((float) *value) : std::nullopt;
    };
    entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) {
        auto state = channel.pluginState.empty() ? redizivo::defaultState() : channel.pluginState;
        if (! redizivo::setStateRow (state, (unsigned) spec.number, (int) std::lround (value)))
            return false;
        channel.pluginState = std::move (state);
        return true;
    };
    return entry;
}
} // namespace kelv::natives
