#include "instruments/zizuzuroza/ZizuzurozaState.h"

#include "instruments/InstrumentKind.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv::zizuzuroza
{
namespace
{
struct Limits
{
    const char* name;
    int32_t minimum, maximum, defaultValue;
};

constexpr std::array<Limits, 12> limits { {
    { "Grain attack", 50, 500, 204 },
    { "Grain hold", 0, 500, 50 },
    { "Grain spacing", 125, 1000, 611 },
    { "Wave spacing", -1000, 1000, 611 },
    { "Effect depth", 0, 384, 0 },
    { "Effect speed", 4, 200, 180 },
    { "Randomness", 0, 256, 0 },
    { "Stereo separation", 0, 64, 0 },
    { "Loop", 0, 1, 0 },
    { "Hold", 0, 1, 0 },
    { "Sample start", 0, 4096, 0 },
    { "Transient hold", 0, 500, 228 },
} };
constexpr std::array<int32_t, 3> choiceMaximum { 2, 3, 1 };

int32_t wordAt (const std::vector<uint8_t>& b, size_t offset) noexcept
{
    uint32_t v = 0;
    std::memcpy (&v, b.data() + offset, 4);
    return (int32_t) v;
}

void putWord (std::vector<uint8_t>& b, size_t offset, int32_t v) noexcept { std::memcpy (b.data() + offset, &v, 4); }

int32_t effectiveSource (int32_t source, int32_t keyTo) noexcept { return source == 0 && keyTo == 3 ? 2 : source; }

std::vector<uint8_t> defaultEnvelope()
{
    std::vector<uint8_t> b (envelopeSize, 0);
    for (size_t r = 0; r < 5; ++r)
    {
        const bool volume = r == 1;
        const std::array<int32_t, 17> words { volume ? 4 : 0, 0, 100, 20000, 20000, 30000, 50, 20000, 0, 100, 20000, 0, 32950, 0, 0, 0, volume ? -101 : 0 };
        for (size_t w = 0; w < words.size(); ++w)
            putWord (b, (r * 17 + w) * 4, words[w]);
    }
    putWord (b, 85 * 4 + 8, 256);
    return b;
}
} // namespace

int paramCount() noexcept { return 12; }

std::pair<int32_t, int32_t> paramLimits (int i) noexcept
{
    if (i < 0 || i >= 12)
        return { 0, 0 };
    return { limits[(size_t) i].minimum, limits[(size_t) i].maximum };
}

bool isValidState (const std::vector<uint8_t>& state) noexcept { return state.size() == stateSize && wordAt (state, 0) == 7; }

std::optional<int32_t> param (const std::vector<uint8_t>& state, int i)
{
    if (i < 0 || i >= 12 || ! isValidState (state))
        return std::nullopt;
    return wordAt (state, 4 + 4 * (size_t) i);
}

bool setParam (std::vector<uint8_t>& state, int i, int value)
{
    if (i < 0 || i >= 12 || ! isValidState (state))
        return false;
    putWord (state, 4 + 4 * (size_t) i, std::clamp (value, limits[(size_t) i].minimum, limits[(size_t) i].maximum));
    return true;
}

std::optional<int32_t> choice (const std::vector<uint8_t>& state, int which)
{
    if (which < 0 || which > 2 || ! isValidState (state))
        return std::nullopt;
    if (which == 0)
        return effectiveSource (wordAt (state, 52), wordAt (state, 56));
    if (which == 1)
        return wordAt (state, 56);
    return state[60] == 1 ? 1 : 0;
}

bool setChoice (std::vector<uint8_t>& state, int which, int value)
{
    if (which < 0 || which > 2 || ! isValidState (state))
        return false;
    putWord (state, 52 + 4 * (size_t) which, std::clamp (value, 0, choiceMaximum[(size_t) which]));
    return true;
}

std::vector<uint8_t> defaultState()
{
    std::vector<uint8_t> s (stateSize, 0);
    putWord (s, 0, 7);
    for (size_t i = 0; i < 12; ++i)
        putWord (s, 4 + 4 * i, limits[i].defaultValue);
    const auto envelope = defaultEnvelope();
    std::copy (envelope.begin(), envelope.end(), s.begin() + envelopeOffset);
    return s;
}

bool isDrState (const std::vector<uint8_t>& bytes) noexcept
{
    if (bytes.size() < 8)
        return false;
    const auto v = (uint32_t) wordAt (bytes, 0);
    return v >= 1 && v <= 7;
}

bool readDrState (const std::vector<uint8_t>& bytes, Settings& out, std::vector<uint8_t>* envelope)
{
    if (! isDrState (bytes))
        return false;
    const auto version = wordAt (bytes, 0);
    Settings s;
    s.params = { 204, 50, 611, 611, 0, 180, 0, 0, 0, 0, 0, 248 };
    const size_t n = std::min<size_t> (bytes.size() - 4, 48) / 4;
    for (size_t i = 0; i < n; ++i)
        s.params[i] = wordAt (bytes, 4 + 4 * i);
    if (version >= 4)
        s.transientsSource = bytes.size() >= 56 ? wordAt (bytes, 52) : 0;
    if (version >= 5)
        s.keyTo = bytes.size() >= 60 ? wordAt (bytes, 56) : 0;
    if (version == 7 && bytes.size() >= 64)
    {
        s.tempoLock = bytes[60];
        if (bytes.size() >= stateSize && envelope != nullptr)
            envelope->assign (bytes.begin() + envelopeOffset, bytes.begin() + (long) stateSize);
    }
    s.transientsSource = effectiveSource (s.transientsSource, s.keyTo);
    out = s;
    return true;
}

std::vector<uint8_t> importDrState (const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& envelopeOverride)
{
    Settings s;
    std::vector<uint8_t> ownEnvelope;
    if (! readDrState (bytes, s, &ownEnvelope))
        return {};
    std::vector<uint8_t> state (stateSize, 0);
    putWord (state, 0, 7);
    for (size_t i = 0; i < 12; ++i)
        putWord (state, 4 + 4 * i, s.params[i]);
    putWord (state, 52, s.transientsSource);
    putWord (state, 56, s.keyTo);
    putWord (state, 60, s.tempoLock == 1 ? 1 : 0);
    const auto& envelope = envelopeOverride.size() == envelopeSize ? envelopeOverride
                           : ownEnvelope.size() == envelopeSize    ? ownEnvelope
                                                                   : defaultEnvelope();
    std::copy (envelope.begin(), envelope.end(), state.begin() + envelopeOffset);
    return state;
}

std::optional<Settings> decodeState (const std::vector<uint8_t>& state)
{
    if (! isValidState (state))
        return std::nullopt;
    Settings s;
    for (size_t i = 0; i < 12; ++i)
        s.params[i] = wordAt (state, 4 + 4 * i);
    s.keyTo = wordAt (state, 56);
    s.transientsSource = effectiveSource (wordAt (state, 52), s.keyTo);
    s.tempoLock = state[60];
    return s;
}

const std::vector<ParamDescription>& paramSpecs()
{
    static const std::vector<ParamDescription> specs = [] {
        std::vector<ParamDescription> list;
        for (int i = 0; i < 12; ++i)
            list.push_back ({ i, limits[(size_t) i].name, (float) limits[(size_t) i].minimum, (float) limits[(size_t) i].maximum, 1 });
        list.push_back ({ 12, "Transients source", 0.0f, 2.0f, 1 });
        list.push_back ({ 13, "Key to", 0.0f, 3.0f, 1 });
        list.push_back ({ 14, "Tempo locked", 0.0f, 1.0f, 1 });
        return list;
    }();
    return specs;
}

std::optional<float> readNativeParam (const ChannelDef& channel, int number)
{
    if (number < 0 || number > 14)
        return std::nullopt;
    const auto value = number < 12 ? param (channel.pluginState, number) : choice (channel.pluginState, number - 12);
    if (! value)
        return std::nullopt;
    const auto& spec = paramSpecs()[(size_t) number];
    return std::clamp ((float) *value, spec.minimum, spec.maximum);
}

bool writeNativeParam (ChannelDef& channel, int number, float x)
{
    if (! std::isfinite (x) || number < 0 || number > 14)
        return false;
    const auto& spec = paramSpecs()[(size_t) number];
    const auto v = (int) std::lround (std::clamp (x, spec.minimum, spec.maximum));
    return number < 12 ? setParam (channel.pluginState, number, v) : setChoice (channel.pluginState, number - 12, v);
}

} // namespace kelv::zizuzuroza

namespace kelv::natives
{
NativeParams zizuzurozaParams()
{
    static const std::vector<ParamSpec> specs = [] {
        std::vector<ParamSpec> list;
        for (const auto& d : zizuzuroza::paramSpecs())
            list.push_back ({ d.number, d.name, d.minimum, d.maximum, d.stepped != 0 });
        return list;
    }();
    NativeParams entry;
    entry.specs = &specs;
    entry.read = [] (const ChannelDef& channel, const ParamSpec& spec) { return zizuzuroza::readNativeParam (channel, spec.number); };
    entry.write = [] (ChannelDef& channel, const ParamSpec& spec, float value) { return zizuzuroza::writeNativeParam (channel, spec.number, value); };
    return entry;
}
} // namespace kelv::natives
