#include "fx/dirarizi/DiraRiziParams.h"

#include "fx/EffectSlotRules.h"
#include "fx/drmap/DrBytes.h"
#include "fx/dsp/DrGrid.h"

#include <algorithm>
#include <cmath>

namespace kelv
{
namespace
{
struct ValueRow
{
    std::int32_t min, max, defaultValue;
};

constexpr ValueRow rows[49] = {
    { -600, 1500, 746 }, { 40, 20000, 12991 }, { 20, 5000, 20 },     { 0, 1, 1 },         { 250, 20000, 13105 }, { 0, 5000, 1 },
    { 1, 768, 192 },     { 0, 1000, 850 },      { 0, 100, 50 },      { 1, 100, 20 },      { 0, 1000, 100 },      { 0, 100, 10 },
    { 0, 1000, 1000 },   { 0, 2, 0 },           { 0, 1, 1 },         { 0, 1, 1 },         { -120, 120, 0 },      { 10, 5000, 1000 },
    { 1, 768, 192 },     { 0, 1000, 700 },      { 20, 5000, 1719 },  { 20, 5000, 20 },    { 0, 1000, 1000 },     { -1000, 1000, 0 },
    { -6000, 0, -4000 }, { 50, 1000, 50 },      { 50, 1000, 400 },   { 0, 100, 50 },      { 0, 2, 1 },           { 0, 1, 0 },
    { 20, 2000, 301 },   { 10, 1000, 10 },      { -600, 1500, 746 }, { -600, 1500, 746 }, { 40, 10000, 7726 },   { -1800, 1800, 0 },
    { 25, 5000, 1859 },  { 0, 200, 125 },       { 0, 1, 1 },         { 0, 1, 0 },         { 0, 1000, 0 },        { -24, 24, 0 },
    { -24, 24, 20 },     { 0, 1000, 0 },        { 0, 1000, 20 },     { 10, 5000, 1000 },  { 1, 768, 192 },       { 0, 1000, 1000 },
    { 1, 768, 192 },
};

constexpr float spaceDefaults[15] = { 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.3f, 0.5f, 0.7f, 0.0f, 0.3f, 0.5f, 0.5f, 0.5f, 0.5637f };

double fraction (int index, std::int32_t i) noexcept
{
    const auto& row = rows[index];
    return std::clamp ((double) (i - row.min) / (double) (row.max - row.min), 0.0, 1.0);
}

/** r^(1/d) as exp(ln r / d); the bottom of the range for r = 0. */
double root (double r, double d) noexcept { return r > 0.0 ? std::exp (std::log (r) / d) : 0.0; }

double decibels (double r) noexcept { return r > 0.0 ? 75.0 * root (r, 2.0) - 60.0 : -60.0; }

/** The Space decay curve: linear between (0, 0.3) ... (1, 10) seconds. */
double spaceDecay (double p) noexcept
{
    static constexpr double xs[] = { 0.0, 0.1286, 0.25, 0.5, 0.7, 0.8444, 1.0 }, ys[] = { 0.3, 0.5, 1.0, 2.5, 4.0, 6.0, 10.0 };
    for (int k = 1; k < 7; ++k)
        if (xs[k] >= p)
            return ys[k - 1] + (ys[k] - ys[k - 1]) * (p - xs[k - 1]) / (xs[k] - xs[k - 1]);
    return 10.0;
}

std::string spaceText (int index, float v)
{
    const double p = std::clamp ((double) v, 0.0, 1.0);
    switch (index)
    {
        case 53: return v >= 0.5f ? "Space" : "DiraRizi";
        case 54: return v < 0.25f ? "Modern" : (v < 0.75f ? "Vintage" : "Plate");
        case 55: return dsp::drText ("%.2f s", spaceDecay (p));
        case 56: return dsp::drText ("%.0f%%", 100.0 * std::pow (4.0, 2.0 * p - 1.0));
        case 58:
        case 60: return dsp::drText ("%.0f%%", 100.0 * (2.0 * p - 1.0));
        case 62:
        {
            const double ms = 500.0 * p * p * p;
            return dsp::drText (ms < 10.0 ? "%.1f ms" : "%.0f ms", ms);
        }
        case 64:
        case 66: return dsp::drText ("x%.2f", std::pow (4.0, 2.0 * p - 1.0));
        case 65: return dsp::drText ("%.0f Hz", 20.0 * std::pow (100.0, p));
        case 67:
        {
            const double hz = 500.0 * std::pow (40.0, p);
            return hz < 1000.0 ? dsp::drText ("%.0f Hz", hz) : dsp::drText ("%.1f kHz", hz / 1000.0);
        }
        default: return dsp::drText ("%.0f%%", 100.0 * p);
    }
}
} // namespace

std::array<float, 53> DiraRiziParams::toNormalized() const noexcept
{
    std::array<float, 53> out {};
    for (int i = 0; i < 49; ++i)
        out[(size_t) i] = (float) fraction (i, values[(size_t) i]);
    for (int f = 0; f < 4; ++f)
        out[(size_t) (49 + f)] = sync[(size_t) f] != 0 ? 1.0f : 0.0f;
    return out;
}

DiraRiziParams DiraRiziParams::fromNormalized (const float* v) noexcept
{
    DiraRiziParams p;
    for (int i = 0; i < 49; ++i)
        p.values[(size_t) i] = rows[i].min + (std::int32_t) std::lround ((float) (rows[i].max - rows[i].min) * dsp::drClamp01 (v[i]));
    for (int f = 0; f < 4; ++f)
        p.sync[(size_t) f] = v[49 + f] >= 0.5f ? 1 : 0;
    return p;
}

DiraRiziParams defaultDiraRiziParams() noexcept
{
    DiraRiziParams p;
    for (int i = 0; i < 49; ++i)
        p.values[(size_t) i] = rows[i].defaultValue;
    return p;
}

float diraRiziParamValue (int index, std::int32_t i) noexcept
{
    if (index < 0 || index > 48)
        return 0.0f;
    const double r = (index == 13 || index == 28) ? 0.0 : fraction (index, i);
    switch (index)
    {
        case 0:
        case 32:
        case 33: return (float) decibels (r);
        case 1: return (float) (40.0 + 19960.0 * root (r, 1.5));
        case 2:
        case 20:
        case 21: return (float) (20.0 + 4980.0 * r * r);
        case 4: return (float) (0.25 + 19.75 * root (r, 0.4));
        case 5: return (float) (500.0 * r * r);
        case 6:
        case 18:
        case 46:
        case 48: return (float) (16.0 * r);
        case 8:
        case 11:
        case 24:
        case 35:
        case 37: return (float) (i * 0.01);
        case 9: return (float) (99.0 * r + 1.0);
        case 13:
        case 28: return (float) (i + 1);
        case 16: return (float) ((r - 0.5) * 24.0);
        case 17:
        case 31:
        case 45:
        case 47: return (float) (index == 31 ? 99.0 * r + 1.0 : 499.0 * r + 1.0);
        case 23: return (float) (2.0 * r - 1.0);
        case 25:
        case 26:
        case 38:
        case 41:
        case 42: return (float) i;
        case 27: return (float) (r - 0.5);
        case 30: return (float) (20.0 + 1980.0 * r * r);
        case 34: return (float) (40.0 + 9960.0 * r * r);
        case 36: return (float) (4.75 * r + 0.25);
        default: return (float) r;
    }
}

std::string formatDiraRiziParam (int index, float value)
{
    if (index < 0 || index > 67)
        return {};
    if (index >= 53)
        return spaceText (index, value);
    if (index >= 49)
        return value >= 0.5f ? "on" : "off";
    const auto& row = rows[index];
    const std::int32_t i = row.min + (std::int32_t) std::lround ((float) (row.max - row.min) * dsp::drClamp01 (value));
    const double x = diraRiziParamValue (index, i);
    switch (index)
    {
        case 0:
        case 32:
        case 33: return dsp::drText ("%.1f dB", x);
        case 1:
        case 2:
        case 20:
        case 21:
        case 30:
        case 34: return dsp::drText ("%.0f Hz", x);
        case 3:
        case 14:
        case 15:
        case 29:
        case 38: return i != 0 ? "on" : "off";
        case 4: return dsp::drText ("%.2f s", x);
        case 5:
        case 17:
        case 31:
        case 45:
        case 47: return dsp::drText ("%.1f ms", x);
        case 6:
        case 18:
        case 46:
        case 48: return dsp::drText ("%.2f / 16", x);
        case 9: return dsp::drText ("%.0f m", x);
        case 10: return dsp::drText ("%.2f Hz", x);
        case 13:
        {
            static const char* const modes[] = { "normal", "freeze", "sustain" };
            return modes[std::clamp (i, 0, 2)];
        }
        case 16:
        case 41:
        case 42: return dsp::drText ("%+.1f st", x);
        case 24: return dsp::drText ("%.2f dB", x);
        case 25:
        case 26: return dsp::drText ("%.0f ms", x);
        case 28:
        {
            static const char* const modes[] = { "env \xE2\x86\x92 off", "env \xE2\x86\x92 wet", "env \xE2\x86\x92 decay" };
            return modes[std::clamp (i, 0, 2)];
        }
        case 39: return i != 0 ? "feed-forward" : "feedback";
        default: return dsp::drText ("%.2f", x);
    }
}

std::optional<EffectSlot> diraRiziSlotFromDrState (const std::vector<std::uint8_t>& st)
{
    if (st.size() <= 12)
        return std::nullopt;
    const std::uint32_t version = drbytes::u32 (st, 0);
    if (version < 7 || version > 9)
        return std::nullopt;
    const int count = version == 7 ? 38 : (version == 8 ? 39 : 49);
    if (st.size() < 13 + 4 * (size_t) count + (version == 9 ? 2 : 0))
        return std::nullopt;

    auto params = defaultDiraRiziParams();
    constexpr std::int32_t importedTail[10] = { 0, 0, 24, 20, 1719, 20, 1000, 192, 1000, 192 };
    std::copy (importedTail, importedTail + 10, params.values.begin() + 39);
    for (int i = 0; i < count; ++i)
        params.values[(size_t) i] = drbytes::i32 (st, 13 + 4 * (size_t) i);
    params.sync[0] = st[8] != 0 ? 1 : 0;
    params.sync[1] = st[9] != 0 ? 1 : 0;
    if (version == 9)
    {
        params.sync[2] = st[209] != 0 ? 1 : 0;
        params.sync[3] = st[210] != 0 ? 1 : 0;
    }

    auto slot = initEffectSlot (EffectKind::diraRizi);
    std::fill (slot.params.begin(), slot.params.end(), 0.0f);
    const auto normalized = params.toNormalized();
    std::copy (normalized.begin(), normalized.end(), slot.params.begin());
    std::copy (spaceDefaults, spaceDefaults + 15, slot.params.begin() + 53);
    return slot;
}
} // namespace kelv
