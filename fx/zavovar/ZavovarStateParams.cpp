#include "fx/zavovar/ZavovarStateParams.h"

#include "fx/blocks/ZavovarPreset.h"
#include "fx/drmap/DrBytes.h"
#include "fx/zavovar/ZavovarEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelv::zavovarfx
{
namespace
{
constexpr unsigned paramCount = 59;
constexpr unsigned firstSection = 7;
constexpr unsigned sectionSize = 13;
constexpr unsigned mixIndex = 5;
constexpr size_t selectedBandOffset = 480;

template <typename... Args>
std::string printed (const char* format, Args... args)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), format, args...);
    return buffer;
}

std::string timeText (double ms)
{
    if (ms < 10.0)
        return printed ("%.2f ms", ms);
    if (ms < 100.0)
        return printed ("%.1f ms", ms);
    return printed ("%.0f ms", ms);
}

/** The engine's time curve: 0..10000 to scale · (501^(v/10000) − 1) ms. */
double timeOf (int v, double scale) { return scale * (std::pow (501.0, v / 10000.0) - 1.0); }

std::string gainText (int v)
{
    const double x = (std::pow (7.0, v / 1000.0) - 1.0) / 6.0;
    return x <= 0.0 ? std::string ("-inf dB") : printed ("%+.1f dB", 20.0 * std::log10 (x));
}

std::string frequencyText (int v) { return printed ("%d Hz", (int) std::lround (std::pow (533.33, v / 65536.0) * 30.0)); }

std::string slopeText (int v) { return v == 0 ? "12 dB/oct" : "24 dB/oct"; }

std::string sectionText (unsigned section, unsigned k, int v)
{
    switch (k)
    {
        case 0: return v < 1 ? "On" : v == 1 ? "Compression off" : v == 2 ? "Muted" : "Off";
        case 1:
        case 2:
        case 5: return gainText (v);
        case 3: return printed ("%+.0f%%", v / 10.0);
        case 4:
            if (v == 0)
                return "No saturation";
            return printed ("%s %.0f%%", v < 0 ? "Mode A" : "Mode B", std::abs (v) / 10.0);
        case 6:
            if (v == 0 && section < 3)
                return "Default";
            return timeText (timeOf (v, 2.0));
        case 7: return v == 0 ? std::string ("Default") : timeText (timeOf (v, 4.0));
        case 8:
        case 10: return printed ("%d", v);
        case 9: return timeText (timeOf (v, 4.0));
        case 11: return timeText (timeOf (v, 2.0));
        default: return v == 0 ? "Peak" : "RMS";
    }
}

std::vector<StateParam> buildStateParams()
{
    std::vector<std::pair<std::string, std::int32_t>> named {
        { "Low band frequency", 19800 }, { "Low band slope", 1 }, { "High band frequency", 48065 }, { "High band slope", 1 },
        { "LMH lookahead delay", 1115 }, { "LMH mix", 1000 },      { "Low cut", 32768 },
    };
    static const std::pair<const char*, std::int32_t> section[sectionSize] = {
        { "mode", 0 },         { "pre gain", 1000 }, { "post gain", 1000 }, { "stereo separation", 0 }, { "saturation threshold", 0 },
        { "saturation ceiling", 1000 }, { "attack", 1115 }, { "release 2", 0 }, { "attack curve", 2 }, { "release", 5000 },
        { "release curve", 3 }, { "sustain", 2882 },  { "envelope mode", 0 },
    };
    for (const char* sectionName : { "Low", "Mid", "High", "Master" })
        for (const auto& [suffix, def] : section)
            named.emplace_back (std::string (sectionName) + " " + suffix, def);

    std::vector<StateParam> list;
    for (size_t i = 0; i < named.size(); ++i)
    {
        const auto [lo, hi] = hlfx::paramRange ((int) i);
        list.push_back ({ named[i].first, lo, hi, named[i].second });
    }
    return list;
}

/** Absolute positions of stored points, from their distances summed in order. */
std::vector<double> absolutePositions (const std::vector<hlfx::RawCurvePoint>& stored)
{
    std::vector<double> positions;
    double x = 0.0;
    for (const auto& p : stored)
        positions.push_back (x += p.x);
    return positions;
}

std::vector<hlfx::RawCurvePoint> withDistances (const std::vector<CurveEditPoint>& points)
{
    std::vector<hlfx::RawCurvePoint> raw;
    double previous = 0.0;
    for (const auto& p : points)
    {
        raw.push_back ({ std::max (p.x - previous, 0.0), p.y, p.tension, p.type });
        previous = p.x;
    }
    return raw;
}
} // namespace

const std::vector<StateParam>& stateParams()
{
    static const std::vector<StateParam> list = buildStateParams();
    return list;
}

std::optional<int> stateParam (const std::vector<std::uint8_t>& slotState, unsigned index)
{
    const auto state = decodeSlotState (slotState);
    if (! state || index >= paramCount || state->payload.size() < 4 * (size_t) index + 8)
        return std::nullopt;
    if (index == mixIndex && state->mix >= 0)
        return state->mix;
    return drbytes::i32 (state->payload, 4 * (size_t) index + 4);
}

std::vector<std::uint8_t> setStateParam (const std::vector<std::uint8_t>& slotState, unsigned index, int value)
{
    auto state = decodeSlotState (slotState);
    if (! state || index >= paramCount)
        return slotState;
    const auto& entry = stateParams()[index];
    value = std::clamp (value, entry.min, entry.max);
    state->payload = hlfx::applyParams (std::move (state->payload), { { index, value } });
    if (index == mixIndex && state->mix >= 0)
        state->mix = value;
    return encodeSlotState (*state);
}

std::string stateParamText (unsigned index, int value)
{
    if (index >= paramCount)
        return {};
    switch (index)
    {
        case 0:
        case 2: return frequencyText (value);
        case 1:
        case 3: return slopeText (value);
        case 4: return timeText (timeOf (value, 2.0));
        case 5: return printed ("%.1f%%", value / 10.0);
        case 6: return value < 0 ? std::string ("Off") : printed ("%.1f Hz", 5.0 * std::pow (2.0, 4.0 * value / 65536.0));
        default: return sectionText ((index - firstSection) / sectionSize, (index - firstSection) % sectionSize, value);
    }
}

std::vector<CurveEditPoint> readCurve (const std::vector<std::uint8_t>& slotState, unsigned band)
{
    const auto state = decodeSlotState (slotState);
    if (! state || band > 3)
        return {};
    std::vector<CurveEditPoint> points;
    double x = 0.0;
    for (const auto& p : hlfx::curvePoints (state->payload, 2 * (int) band))
        points.push_back ({ x += p.x, p.y, p.tension, p.type });
    return points;
}

std::vector<std::uint8_t> writeCurve (const std::vector<std::uint8_t>& slotState, unsigned band, const std::vector<CurveEditPoint>& points)
{
    auto state = decodeSlotState (slotState);
    if (! state || band > 3 || points.empty())
        return slotState;
    const int curve = 2 * (int) band;
    const auto stored = hlfx::curvePoints (state->payload, curve);
    const auto storedAt = absolutePositions (stored);

    std::vector<hlfx::RawCurvePoint> raw;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const double previous = i == 0 ? 0.0 : points[i - 1].x;
        double distance = std::max (points[i].x - previous, 0.0);
        // Summing distances back loses bits; an unmoved point keeps the distance it was stored with.
        if (i < stored.size() && storedAt[i] == points[i].x && (i == 0 || storedAt[i - 1] == previous))
            distance = stored[i].x;
        raw.push_back ({ distance, std::clamp (points[i].y, 0.0f, 1.0f), std::clamp (points[i].tension, -1.0f, 1.0f), points[i].type });
    }
    state->payload = hlfx::replaceCurvePoints (state->payload, curve, raw);
    return encodeSlotState (*state);
}

int insertCurvePoint (std::vector<CurveEditPoint>& points, double x, float y, float tension, std::uint8_t type)
{
    const int count = (int) points.size();
    if (count < 2)
        return -1;
    x = std::clamp (x, 0.0, 1.0);
    int i = count - 1;
    for (int k = 1; k <= count - 2; ++k)
        if (x < points[(size_t) k].x)
        {
            i = k;
            break;
        }
    const double low = points[(size_t) i - 1].x, high = points[(size_t) i].x;
    x = std::max (std::min (x, high), low);
    points.insert (points.begin() + i, CurveEditPoint { x, std::clamp (y, 0.0f, 1.0f), tension, type });
    return i;
}

int moveCurvePoint (std::vector<CurveEditPoint>& points, int index, double x, float y)
{
    const int count = (int) points.size();
    if (index < 0 || index >= count)
        return -1;
    auto& p = points[(size_t) index];
    p.y = std::clamp (y, 0.0f, 1.0f);
    if (index == 0)
        p.x = 0.0;
    else if (index == count - 1)
        p.x = std::max (p.x, points[(size_t) index - 1].x);
    else
        p.x = std::max (std::min (x, points[(size_t) index + 1].x), points[(size_t) index - 1].x);
    return index;
}

bool deleteCurvePoint (std::vector<CurveEditPoint>& points, int index)
{
    if (index <= 0 || index >= (int) points.size() - 1)
        return false;
    points.erase (points.begin() + index);
    return true;
}

std::vector<float> renderCurve (const std::vector<CurveEditPoint>& points, int n)
{
    return hlfx::sampleCurve (withDistances (points), n);
}

std::string curveGainText (double y)
{
    const double g = (std::pow (3.0, 2.0 * std::max (y, 0.0)) - 1.0) / 2.0;
    if (g <= 1e-6)
        return "-inf dB";
    double d = 20.0 * std::log10 (g);
    if (std::abs (d) < 0.05)
        d = 0.0;
    return printed ("%+.1f dB", d);
}

int selectedBand (const std::vector<std::uint8_t>& slotState)
{
    const auto state = decodeSlotState (slotState);
    if (! state || state->payload.size() <= selectedBandOffset + 3)
        return 3;
    const auto band = drbytes::i32 (state->payload, selectedBandOffset);
    return band < 0 ? 3 : std::min (band, 3);
}
} // namespace kelv::zavovarfx
