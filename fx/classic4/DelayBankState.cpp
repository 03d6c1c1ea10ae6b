#include "fx/classic4/DelayBankState.h"

#include "fx/dsp/DrGain.h"
#include "fx/dsp/DrGrid.h"
#include "fx/drmap/DrSlotOf.h"

#include <algorithm>
#include <cmath>

namespace kelv::drdbank
{
namespace
{
constexpr int bankMin[16] = { -128, -160, 0, 0, 0, -128, -128, -128, 0, -512, 0, 0, 0, -128, -160, -160 };
constexpr int bankMax[16] = { 128, 160, 65536, 65536, 256, 128, 128, 128, 7680, 512, 65536, 65536, 256, 128, 160, 160 };
constexpr const char* bankNames[16] = { "Input pan",       "Input volume",       "Filter 1 cutoff", "Filter 1 resonance",
                                        "Filter 1 gain",   "Feedback pan",       "Feedback level",  "Feedback cross",
                                        "Time",            "Stereo offset",      "Filter 2 cutoff", "Filter 2 resonance",
                                        "Filter 2 gain",   "Output pan",         "Output volume",   "Send to next" };

void put32 (std::vector<std::uint8_t>& b, size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (std::uint8_t) (((std::uint32_t) v >> (8 * i)) & 0xFF);
}

std::string panText (int v)
{
    if (v == 0)
        return "Centred";
    return dsp::drText ("%d%% %s", (int) std::lround (std::abs (v) * 100.0 / 128.0), v < 0 ? "left" : "right");
}
} // namespace

std::optional<DelayBankState> parseState (const std::vector<std::uint8_t>& st) noexcept
{
    if (st.size() < 792)
        return std::nullopt;
    const std::uint32_t version = drbytes::u32 (st, 0);
    if (version != 15 && version != 16)
        return std::nullopt;
    DelayBankState s;
    s.values = drbytes::words<valueCount> (st, 4);
    s.values[oversamplingIndex] = std::clamp (s.values[oversamplingIndex], 0, 2);
    for (int b = 0; b < 8; ++b)
    {
        const size_t at = 536 + 32 * (size_t) b;
        auto& r = s.records[(size_t) b];
        auto type = [] (std::int32_t t) { return t < 0 || t >= 8 ? 0 : t; };
        r.filter1Type = type (drbytes::i32 (st, at));
        r.filter1Order = std::clamp (drbytes::i32 (st, at + 4), 0, 2);
        r.filter2Type = type (drbytes::i32 (st, at + 8));
        r.filter2Order = std::clamp (drbytes::i32 (st, at + 12), 0, 2);
        r.filter1Post = drbytes::u8 (st, at + 16) != 0;
        r.mode = std::clamp (drbytes::i32 (st, at + 17), 0, 3);
        r.steps = drbytes::i32 (st, at + 21);
        r.shape = drbytes::i32 (st, at + 25);
        r.on = drbytes::u8 (st, at + 29) != 0;
        r.tap = drbytes::u8 (st, at + 30) != 0;
        r.sync = drbytes::u8 (st, at + 31) != 0;
        if (version == 15)
        {
            auto& time = s.values[(size_t) bankValue (b, 8)];
            time = (std::int32_t) std::clamp ((std::int64_t) time * 10, (std::int64_t) INT32_MIN, (std::int64_t) INT32_MAX);
        }
    }
    s.version = 16;
    return s;
}

std::vector<std::uint8_t> writeState (const DelayBankState& s)
{
    std::vector<std::uint8_t> b (792, 0);
    put32 (b, 0, 16);
    for (size_t i = 0; i < (size_t) valueCount; ++i)
        put32 (b, 4 + 4 * i, s.values[i]);
    for (size_t k = 0; k < 8; ++k)
    {
        const size_t at = 536 + 32 * k;
        const auto& r = s.records[k];
        put32 (b, at, r.filter1Type);
        put32 (b, at + 4, r.filter1Order);
        put32 (b, at + 8, r.filter2Type);
        put32 (b, at + 12, r.filter2Order);
        b[at + 16] = r.filter1Post ? 1 : 0;
        put32 (b, at + 17, r.mode);
        put32 (b, at + 21, r.steps);
        put32 (b, at + 25, r.shape);
        b[at + 29] = r.on ? 1 : 0;
        b[at + 30] = r.tap ? 1 : 0;
        b[at + 31] = r.sync ? 1 : 0;
    }
    return b;
}

DelayBankState defaultState() noexcept
{
    DelayBankState s;
    for (int i = 0; i < 4; ++i)
        s.values[(size_t) i] = 128;
    constexpr std::int32_t bank[16] = { 0, 128, 33145, 17500, 0, 0, 64, 0, 1440, 0, 33145, 17500, 0, 0, 128, 0 };
    for (int b = 0; b < 8; ++b)
    {
        for (int k = 0; k < 16; ++k)
            s.values[(size_t) bankValue (b, k)] = bank[k];
        s.records[(size_t) b] = BankRecord {};
        s.records[(size_t) b].on = b == 0;
    }
    s.values[soloIndex] = -1;
    s.values[oversamplingIndex] = 0;
    return s;
}

std::string globalParamName (int index)
{
    static const char* const names[4] = { "Dry", "Output", "Input", "Feedback" };
    return index >= 0 && index < 4 ? names[index] : "";
}

std::string paramName (int n)
{
    if (n < 0 || n > 130)
        return {};
    return n < 4 ? globalParamName (n) : bankNames[(n - 4) % 16];
}

int paramMin (int n) noexcept { return n < 0 || n > 130 ? 0 : (n < 4 ? 0 : bankMin[(n - 4) % 16]); }
int paramMax (int n) noexcept { return n < 0 || n > 130 ? 0 : (n < 4 ? 128 : bankMax[(n - 4) % 16]); }

std::string formatParam (int index, float value)
{
    if (index < 0 || index > 3)
        return {};
    const int v = std::clamp ((int) std::lround (value * 128.0f), 0, 128);
    if (index == 3)
        return dsp::drText ("%d%%", (int) std::lround (v * 100.0 / 128.0));
    const float g = dsp::drGain ((float) v / 128.0f);
    return g > 0.0f ? dsp::drText ("%.1f dB", v == 128 ? 0.0 : 20.0 * std::log10 ((double) g)) : std::string ("-inf dB");
}

std::string formatStateParam (const DelayBankState& s, int n, int v)
{
    if (n < 0 || n >= 131)
        return {};
    if (n <= 3)
        return formatParam (n, (float) v / 128.0f);
    const int bank = (n - 4) / 16, k = (n - 4) % 16;
    const auto& r = s.records[(size_t) bank];
    switch (k)
    {
        case 1:
        case 14:
        case 15:
        {
            const float g = dsp::drGainSigned (v);
            if (g == 0.0f)
                return "-inf dB";
            return dsp::drText ("%.1f dB%s", 20.0 * std::log10 (std::abs ((double) g)), g < 0.0f ? " (inv.)" : "");
        }
        case 2:
        case 10:
        {
            const int type = k == 2 ? r.filter1Type : r.filter2Type;
            const double grow = std::pow (1501.0, v / 65536.0) - 1.0;
            double f;
            if (type == 1)
                f = grow * 0.00066466664 + 0.003;
            else if (type == 4)
                f = std::min (0.6001, grow * 0.00039993334) + 0.0001;
            else
                f = std::min (1.0001, grow * 0.00039993334) + 0.0001;
            return dsp::drText ("%.0f Hz", f * 44100.0);
        }
        case 3:
        case 11: return dsp::drText ("%d%%", (int) std::lround (v * 100.0 / 65536.0));
        case 4:
        case 12: return dsp::drText ("%+.1f dB", 40.0 * std::log10 ((std::pow (10.0 / 9.0, v / 128.0) - 1.0) * 8.1 + 0.1));
        case 6:
        case 7: return dsp::drText ("%d%%", (int) std::lround (v * 100.0 / 128.0));
        case 8: return r.sync ? dsp::drText ("%.2f steps", v / 480.0) : dsp::drText ("%.1f ms", v * 1000.0 / 3840.0);
        case 9:
            if (v == 0)
                return "0 ms";
            return dsp::drText ("%.2f ms %s", (std::pow (1001.0, std::abs (v) / 512.0) - 1.0) * 0.5, v < 0 ? "left" : "right");
        default: return panText (v);
    }
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& bytes)
{
    const auto state = parseState (bytes);
    auto slot = drbytes::slotOf (EffectKind::rurodiDelayBank, state, [] (const DelayBankState& s, float* p) {
        for (int i = 0; i < 4; ++i)
            p[i] = (float) std::clamp (s.values[(size_t) i], 0, 128) / 128.0f;
    });
    if (slot)
        slot->state = writeState (*state);
    return slot;
}
} // namespace kelv::drdbank
