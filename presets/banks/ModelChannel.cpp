#include "presets/banks/ModelChannel.h"

#include "instruments/InstrumentKind.h"
#include "presets/banks/DrumControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::banks
{
namespace
{
    constexpr size_t rerozaUsed = 114, rerozaSize = 146;
    constexpr size_t rididodValues = 38;
    constexpr size_t rezuvirRecord = 41, rezuvirPads = 16, rezuvirPadWidth = 44, rezuvirParams = 720;
    constexpr size_t ziruRedidRecord = 39, ziruRedidSlots = 120, ziruRedidSlotWidth = 38;
    constexpr size_t ziruRedidSelectedKey = ziruRedidSlots * ziruRedidSlotWidth;

    void appendFloat (std::vector<std::uint8_t>& bytes, float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, 4);
        appendU32 (bytes, bits);
    }

    void appendTag (std::vector<std::uint8_t>& bytes, const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((std::uint8_t) tag[i]);
    }

    /** The text cut to `field - 1` bytes and zero-filled to `field` bytes. */
    void appendName (std::vector<std::uint8_t>& bytes, const std::string& text, size_t field)
    {
        const auto used = std::min (text.size(), field - 1);
        bytes.insert (bytes.end(), text.begin(), text.begin() + (std::ptrdiff_t) used);
        bytes.insert (bytes.end(), field - used, 0);
    }

    std::vector<std::uint8_t> intState (const std::vector<int>& values, size_t count)
    {
        std::vector<std::uint8_t> bytes;
        for (size_t i = 0; i < count; ++i)
            appendU32 (bytes, (std::uint32_t) (i < values.size() ? values[i] : 0));
        return bytes;
    }

    int roundHalfAway (float value) { return (int) std::lround (value); }

    int pitchClass (int note) { return ((note % 12) + 12) % 12; }

    void copyPad (std::vector<float>& table, int slot, const ZiruRedidPad& pad)
    {
        const auto count = std::min (pad.values.size(), ziruRedidSlotWidth);
        for (size_t v = 0; v < count; ++v)
            table[(size_t) slot * ziruRedidSlotWidth + v] = (float) pad.values[v];
    }
} // namespace

std::vector<int> truncatedInts (const std::vector<float>& values)
{
    std::vector<int> ints;
    ints.reserve (values.size());
    for (const float v : values)
        ints.push_back ((int) v);
    return ints;
}

void appendU32 (std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back ((std::uint8_t) (value >> shift));
}

std::vector<std::uint8_t> pluckedState (const std::vector<int>& values) { return intState (values, 5); }

std::vector<std::uint8_t> zuriKickState (const std::vector<int>& values)
{
    std::vector<std::uint8_t> bytes;
    appendU32 (bytes, 0);
    const auto fields = intState (values, 6);
    bytes.insert (bytes.end(), fields.begin(), fields.end());
    return bytes;
}

std::vector<std::uint8_t> rezuvirKitState (const std::string& kitName, const std::vector<RezuvirPad>& pads)
{
    std::vector<float> p (rezuvirParams, 0.0f);
    for (size_t i = 0; i < rezuvirPads; ++i)
    {
        float* pad = p.data() + rezuvirPadWidth * i;
        if (i >= pads.size())
        {
            pad[1] = 0.5f;
            continue;
        }
        const auto& source = pads[i];
        pad[0] = source.level;
        pad[1] = source.pan;
        pad[2] = source.flag ? 1.0f : 0.0f;
        pad[4] = (float) source.note;
        std::copy_n (source.params.begin(), std::min (source.params.size(), rididodValues), pad + 5);
    }
    p[705] = 0.38f; // master level
    std::fill (p.begin() + 708, p.begin() + 716, 0.5f);
    p[716] = 1.0f; // limiter on
    p[717] = 0.3f;
    p[718] = 0.5f;

    std::vector<std::uint8_t> body;
    body.reserve (21636);
    appendTag (body, "4SMD");
    appendName (body, kitName, 256);
    for (const float v : p)
        appendFloat (body, v);
    for (size_t block = 0; block < rezuvirPads; ++block)
    {
        body.insert (body.end(), 1024, 0);
        body.push_back (0x10);
        body.push_back (0x64);
    }
    for (size_t i = 0; i < rezuvirPads; ++i)
        appendName (body, i < pads.size() ? pads[i].name : std::string(), 128);
    body.insert (body.end(), 32, 0); // the per-pad bytes, then the closing zeros

    std::vector<std::uint8_t> state;
    state.reserve (body.size() + 8);
    appendTag (state, "SSRD");
    appendU32 (state, (std::uint32_t) body.size());
    state.insert (state.end(), body.begin(), body.end());
    return state;
}

std::vector<float> ziruRedidKeyParams (const std::vector<ZiruRedidPad>& pads)
{
    std::vector<float> table (ziruRedidSelectedKey + 2, 0.0f);
    for (size_t s = 0; s < ziruRedidSlots; ++s)
    {
        float* slot = table.data() + s * ziruRedidSlotWidth;
        slot[4] = 500.0f;
        std::fill (slot + 5, slot + 10, 64.0f);
        slot[10] = 500.0f;
        std::fill (slot + 11, slot + 15, 64.0f);
        slot[15] = -1.0f;
        slot[17] = 64.0f;
        std::fill (slot + 19, slot + 22, 64.0f);
        slot[35] = 50.0f;
        slot[37] = 64.0f;
    }
    table[ziruRedidSelectedKey] = 60.0f;

    // Each pitch class of the kit repeats over every octave, the first pad of the class winning.
    for (int key = 0; key < (int) ziruRedidSlots; ++key)
    {
        const auto slot = ziruRedidSlotOf (key);
        const auto pad = std::find_if (pads.begin(), pads.end(), [key] (const ZiruRedidPad& p) { return pitchClass (p.note) == pitchClass (key); });
        if (slot >= 0 && pad != pads.end())
            copyPad (table, slot, *pad);
    }
    for (size_t i = 0; i < pads.size(); ++i)
    {
        const auto slot = ziruRedidSlotOf (pads[i].note);
        if (slot < 0)
            continue;
        copyPad (table, slot, pads[i]);
        if (i == 0)
            table[ziruRedidSelectedKey] = (float) pads[i].note;
    }
    table[ziruRedidSelectedKey + 1] = 4.0f;
    return table;
}

std::optional<ChannelDef> modelChannel (const std::string& engine, const std::vector<float>& values, const std::string& kitName)
{
    ChannelDef channel;
    const auto n = values.size();
    if (engine == "reroza" && n >= rerozaUsed)
    {
        channel.instrument = (std::uint8_t) InstrumentKind::reroza;
        channel.modelParams.assign (rerozaSize, 0.0f);
        std::copy_n (values.begin(), rerozaUsed, channel.modelParams.begin());
    }
    else if (engine == "plucked" && n > 4)
    {
        channel.instrument = (std::uint8_t) InstrumentKind::plucked;
        channel.pluginState = pluckedState (truncatedInts (values));
    }
    else if (engine == "rididod" && n >= rididodValues)
    {
        channel.instrument = (std::uint8_t) InstrumentKind::rididod;
        channel.modelParams.assign (values.begin(), values.begin() + (std::ptrdiff_t) rididodValues);
    }
    else if (engine == "rezuvir" && n > 0 && n % rezuvirRecord == 0)
    {
        std::vector<RezuvirPad> pads;
        for (size_t at = 0; at + rezuvirRecord <= n && pads.size() < rezuvirPads; at += rezuvirRecord)
        {
            RezuvirPad pad;
            pad.note = (std::int32_t) values[at];
            pad.level = values[at + 1];
            pad.pan = values[at + 2];
            pad.params.assign (values.begin() + (std::ptrdiff_t) at + 3, values.begin() + (std::ptrdiff_t) (at + rezuvirRecord));
            pads.push_back (std::move (pad));
        }
        channel.instrument = (std::uint8_t) InstrumentKind::rezuvir;
        channel.pluginState = rezuvirKitState (kitName.empty() ? std::string ("Tavlen") : kitName, pads);
    }
    else if (engine == "zurikick" && n >= 6)
    {
        channel.instrument = (std::uint8_t) InstrumentKind::zurikick;
        channel.pluginState = zuriKickState (truncatedInts (values));
    }
    else if (engine == "ziruredid" && n > 0 && n % ziruRedidRecord == 0)
    {
        std::vector<ZiruRedidPad> pads;
        for (size_t at = 0; at < n; at += ziruRedidRecord)
        {
            ZiruRedidPad pad;
            pad.note = (std::int32_t) values[at];
            for (size_t v = 1; v < ziruRedidRecord; ++v)
                pad.values.push_back (roundHalfAway (values[at + v]));
            pads.push_back (std::move (pad));
        }
        channel.instrument = (std::uint8_t) InstrumentKind::ziruredid;
        channel.modelParams = ziruRedidKeyParams (pads);
    }
    else
        return std::nullopt;
    return channel;
}
} // namespace kelv::banks
