#include "instruments/ziruredid/ZiruRedidPatches.h"

#include "instruments/vendorfile/VendorFile.h"
#include "instruments/vuraduv/PeSectionMap.h"
#include "presets/banks/DrumControls.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#ifndef KELV_ZIRUREDID_ENGINE_DIGEST
#define KELV_ZIRUREDID_ENGINE_DIGEST ""
#endif
#ifndef KELV_ZIRUREDID_ENGINE_DIGEST_2
#define KELV_ZIRUREDID_ENGINE_DIGEST_2 ""
#endif

namespace kelv
{
const ZiruRedidWaveform ziruRedidWaveforms[18] = {
    { 108557, 130146, 21589 }, { 102915, 108593, 3159 }, { 130195, 151293, 21099 }, { 0, 6030, 16 },
    { 6031, 28797, 16 },       { 28798, 61066, 29387 },  { 61072, 102885, 27536 },  { 151305, 156375, 16 },
    { 156406, 164036, 16 },    { 164036, 168747, 16 },   { 168748, 203026, 16 },    { 203026, 210015, 16 },
    { 210015, 219280, 16 },    { 219307, 233573, 16 },   { 233573, 248845, 16 },    { 248845, 264536, 16 },
    { 264536, 279788, 16 },    { 279788, 293174, 16 },
};

namespace
{
    struct Range
    {
        std::int32_t minimum = 0, maximum = 0;
        bool settable = false;
    };

    /** The ranges of the 38 values, from the controls the model page and the preset banks show. */
    const std::array<Range, ziruRedidPatchSize>& ranges()
    {
        static const auto table = [] {
            std::array<Range, ziruRedidPatchSize> r {};
            for (const auto& c : drumcontrols::controlsFor (InstrumentKind::ziruredid))
                if (c.number >= 0 && c.number < ziruRedidPatchSize)
                    r[(size_t) c.number] = { (std::int32_t) c.minimum, (std::int32_t) c.maximum, true };
            return r;
        }();
        return table;
    }

    std::int32_t le32 (const std::uint8_t* p) noexcept
    {
        return (std::int32_t) ((std::uint32_t) p[0] | (std::uint32_t) p[1] << 8 | (std::uint32_t) p[2] << 16 | (std::uint32_t) p[3] << 24);
    }

    /** The wave block's place in the resource tree: root, the "WAVES" type, id 4003, first entry. */
    bool findWaveBlock (const std::vector<char>& b, const PeSectionMap& map, std::uint64_t& dataAt, std::uint32_t& size)
    {
        using vendorimage::u16At;
        using vendorimage::u32At;
        const std::uint64_t header = b.size() < 64 ? 0 : u32At (b, 60);
        const auto root = map.offsetOfRelative (u32At (b, header + 152));
        if (root >= b.size())
            return false;
        const auto entryOffset = [&] (std::uint64_t directory, std::uint32_t index) { return directory + 16 + 8 * (std::uint64_t) index; };

        std::uint64_t types = 0;
        const int named = u16At (b, root + 12);
        for (int i = 0; i < named && types == 0; ++i)
        {
            const auto at = entryOffset (root, (std::uint32_t) i);
            const auto nameAt = root + (u32At (b, at) & 0x7FFFFFFFu), offset = (std::uint64_t) u32At (b, at + 4);
            if (u16At (b, nameAt) != 5 || (offset & 0x80000000u) == 0)
                continue;
            bool same = true;
            for (int c = 0; c < 5 && same; ++c)
            {
                const auto ch = u16At (b, nameAt + 2 + 2 * (std::uint64_t) c);
                same = ch < 128 && std::toupper (ch) == "WAVES"[c];
            }
            if (same)
                types = root + (offset & 0x7FFFFFFFu);
        }
        if (types == 0)
            return false;

        std::uint64_t ids = 0;
        const int entries = u16At (b, types + 12) + u16At (b, types + 14);
        for (int i = 0; i < entries; ++i)
        {
            const auto at = entryOffset (types, (std::uint32_t) i);
            if (u32At (b, at) == 4003)
            {
                const auto offset = u32At (b, at + 4);
                if ((offset & 0x80000000u) == 0)
                    return false;
                ids = root + (offset & 0x7FFFFFFFu);
                break;
            }
        }
        if (ids == 0)
            return false;
        const auto first = u32At (b, entryOffset (ids, 0) + 4);
        if ((first & 0x80000000u) != 0)
            return false;
        const auto entry = root + first;
        size = u32At (b, entry + 4);
        dataAt = map.offsetOfRelative (u32At (b, entry));
        return size >= ziruRedidMinWaveBytes && map.bytesAt (dataAt, size) != nullptr;
    }
} // namespace

DrEngineDigestSetting& ziruRedidEngineDigests()
{
    static DrEngineDigestSetting setting ({ KELV_ZIRUREDID_ENGINE_DIGEST, KELV_ZIRUREDID_ENGINE_DIGEST_2 });
    return setting;
}

std::optional<std::vector<float>> readZiruRedidState (const std::vector<std::uint8_t>& state)
{
    if (state.size() < 8)
        return std::nullopt;
    const auto version = le32 (state.data());
    if (version < 2 || version > 4)
        return std::nullopt;
    const auto selected = std::clamp (le32 (state.data() + 4), 0, 131);
    size_t at = 8;
    for (int name = 0; name < ziruRedidSlotCount; ++name)
    {
        if (at >= state.size())
            return std::nullopt;
        at += 1 + (size_t) state[at];
    }
    if (at > state.size() || state.size() - at < 4 * (size_t) ziruRedidBlockSize)
        return std::nullopt;
    std::vector<float> values ((size_t) ziruRedidBlockSize + 2);
    for (int i = 0; i < ziruRedidBlockSize; ++i)
    {
        auto v = le32 (state.data() + at + 4 * (size_t) i);
        if (version < 4 && i % ziruRedidPatchSize == ziruredid::sendTo && v == -1)
            v = 0;
        values[(size_t) i] = (float) v;
    }
    values[ziruRedidBlockSize] = (float) selected;
    values[ziruRedidBlockSize + 1] = (float) version;
    return values;
}

std::unique_ptr<ZiruRedidData> ziruRedidDataFromBytes (const std::vector<char>& bytes, const DrEngineDigests& accepted)
{
    if (bytes.size() < 4096 || ! accepted.accepts (vendorFileDigest (bytes)))
        return nullptr;
    const PeSectionMap map (bytes);
    std::uint64_t at = 0;
    std::uint32_t size = 0;
    if (! findWaveBlock (bytes, map, at, size))
        return nullptr;
    auto data = std::make_unique<ZiruRedidData>();
    data->samples.resize (size / 2);
    for (size_t i = 0; i < data->samples.size(); ++i)
        data->samples[i] = (std::int16_t) ((std::uint8_t) bytes[at + 2 * i] | (std::uint8_t) bytes[at + 2 * i + 1] << 8);
    std::uint32_t seed = 22222;
    for (size_t k = 0; k < 2312; ++k)
        seed += (std::uint32_t) (std::int32_t) data->samples[127 * k];
    data->noiseSeed = (std::int32_t) seed;
    return data;
}

std::unique_ptr<ZiruRedidData> loadZiruRedidData (const std::string& path)
{
    std::vector<char> bytes;
    if (path.empty() || ! readVendorFile (path, bytes))
        return nullptr;
    return ziruRedidDataFromBytes (bytes, ziruRedidEngineDigests().get());
}

bool ziruRedidDataAvailable (const std::string& path) { return loadZiruRedidData (path) != nullptr; }

bool ziruRedidValueRange (int value, int& minimum, int& maximum) noexcept
{
    if (value < 0 || value >= ziruRedidPatchSize || ! ranges()[(size_t) value].settable)
        return false;
    minimum = ranges()[(size_t) value].minimum;
    maximum = ranges()[(size_t) value].maximum;
    return true;
}

void ziruRedidBlockFromModel (const std::vector<float>& model, std::int32_t* block) noexcept
{
    for (int i = 0; i < ziruRedidBlockSize; ++i)
    {
        const int value = i % ziruRedidPatchSize;
        const bool absent = (size_t) i >= model.size() || ! std::isfinite (model[(size_t) i]);
        if (absent)
        {
            block[i] = value == ziruredid::waveform || value == ziruredid::morphTo ? -1 : 0;
            continue;
        }
        // Values from outside (a DR state, a preset) stay inside the ranges the engine's
        // formulas are made for, so no patch can drive a voice to infinity.
        double lo = -1.0, hi = 131.0; // Morph to names a key; Send to is only kept
        int minimum, maximum;
        if (ziruRedidValueRange (value, minimum, maximum))
            lo = minimum, hi = maximum;
        else if (value == ziruredid::sendTo)
            lo = -2147483648.0, hi = 2147483647.0;
        block[i] = (std::int32_t) std::clamp ((double) std::round (model[(size_t) i]), lo, hi);
    }
}

bool ziruRedidParameterValue (int index, float normalised, std::int32_t& value) noexcept
{
    int minimum, maximum;
    if (index < 0 || index >= ziruRedidBlockSize || ! std::isfinite (normalised) || ! ziruRedidValueRange (index % ziruRedidPatchSize, minimum, maximum))
        return false;
    const double v = std::clamp ((double) normalised, 0.0, 1.0);
    value = (std::int32_t) std::round (minimum + v * (maximum - minimum));
    return true;
}

bool ziruRedidNoteParams (const std::int32_t* block, int key, std::array<std::int32_t, 35>& n) noexcept
{
    n.fill (0);
    n[0] = 45000;
    const int slot = ziruRedidSlotOf (key);
    if (slot < 0)
        return false;
    const auto* p = block + ziruRedidPatchSize * slot;
    for (int i = 2; i <= 33; ++i)
        n[(size_t) i] = p[i];
    const int target = p[ziruredid::morphTo];
    const int morphSlot = target >= 0 && target != key ? ziruRedidSlotOf (target) : -1;
    if (morphSlot >= 0)
    {
        const auto* q = block + ziruRedidPatchSize * morphSlot;
        const float a = std::min ((float) p[ziruredid::morphAmount] / 128.0f, 1.0f);
        float mf = 1.6f * a - 0.3f;
        if (mf > 0.9f)
            mf = 0.6f + 0.4f * a;
        if (mf < 0.1f)
            mf = 0.4f * a;
        for (int i = 2; i <= 33; ++i)
            if (i != ziruredid::waveform && i != ziruredid::voiceMode)
                n[(size_t) i] = (std::int32_t) std::nearbyint ((float) p[i] + (float) (q[i] - p[i]) * mf);
    }
    else
        n[ziruredid::voiceMode] = 0;
    if (n[ziruredid::waveform] == -1)
        n[ziruredid::waveform] = 128;
    return true;
}
} // namespace kelv
