#include "fx/guitar/ZarcoreState.h"

#include "fx/EffectSlotRules.h"
#include "instruments/RuvovudaState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelv::zarcore
{
namespace
{
    std::uint32_t readU32 (const std::uint8_t* d) noexcept
    {
        return (std::uint32_t) d[0] | ((std::uint32_t) d[1] << 8) | ((std::uint32_t) d[2] << 16) | ((std::uint32_t) d[3] << 24);
    }

    void appendU32 (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back ((std::uint8_t) (v >> (8 * i)));
    }

    std::string print (const char* format, double v)
    {
        char text[48];
        std::snprintf (text, sizeof (text), format, v);
        return text;
    }
} // namespace

std::string parameterName (int index)
{
    char text[48];
    if (index == 0)
        return "Input level";
    if (index == 1)
        return "Output level";
    if (index == 2)
        return "EQ on";
    if (index >= 3 && index <= 10)
        std::snprintf (text, sizeof (text), "EQ band %d", index - 2);
    else if (index == 11)
        return "Cabinet";
    else if (index >= 13 && index <= 37)
        std::snprintf (text, sizeof (text), "Box %d knob %d", (index - 13) / 5 + 1, (index - 13) % 5 + 1);
    else if (index >= 39 && index <= 43)
        std::snprintf (text, sizeof (text), "Box %d on", index - 38);
    else if (index >= 45 && index <= 49)
        std::snprintf (text, sizeof (text), "Box %d pedal", index - 44);
    else
        std::snprintf (text, sizeof (text), "(unused %d)", index);
    return text;
}

float rawFromNormalised (int index, float value) noexcept
{
    const float limited = value > 0.0f ? std::min (value, 1.0f) : 0.0f;
    if (index == 11)
        return (float) std::lround (20.0f * limited);
    if (index >= 45 && index <= 49)
        return (float) std::lround (11.0f * limited);
    return value;
}

const char* pedalName (int kind) noexcept
{
    static constexpr const char* names[] { "Empty",      "Distortion", "Chorus",    "Flanger",    "Phaser",   "Reverb",
                                           "Delay",      "Noise Gate", "Equalizer", "Compressor", "Modulator", "Tubedrive" };
    return kind >= 0 && kind <= 11 ? names[kind] : names[0];
}

std::string formatParameter (int index, float v)
{
    if (index == 0 || index == 1)
        return print ("%+.1f dB", 48.0 * v - 24.0);
    if (index == 2 || (index >= 39 && index <= 43))
        return v == 0.0f ? "Off" : "On";
    if (index >= 3 && index <= 10)
    {
        const double d = 2.0 * v - 1.0;
        return print ("%+.1f dB", 18.0 * d * std::abs (d));
    }
    if (index == 11)
    {
        const int model = (int) rawFromNormalised (11, v);
        if (model == 0)
            return "None";
        char text[16];
        std::snprintf (text, sizeof (text), "Model %c", (char) ('A' + model - 1));
        return text;
    }
    if (index >= 45 && index <= 49)
        return pedalName ((int) rawFromNormalised (index, v));
    return print ("%.0f%%", 100.0 * v);
}

const EffectDescriptor& describe() noexcept { return describeNativeEffect (EffectKind::zarcore); }

std::string impulsePath (int model)
{
    if (model < 1 || model > 20)
        return {};
    std::string path = "Plugins\\Rurodi\\Effects\\Ruvovuda\\Imp\\Model ";
    path += (char) ('A' + model - 1);
    if (model == 9 || model == 10)
        path += ' ';
    return path + ".wav";
}

std::vector<std::uint8_t> writeImpulseChunk (const std::vector<ImpulseEntry>& entries)
{
    std::vector<std::uint8_t> out { 'K', 'V', 'Z', 'C' };
    appendU32 (out, (std::uint32_t) entries.size());
    for (const auto& e : entries)
    {
        appendU32 (out, (std::uint32_t) e.model);
        appendU32 (out, (std::uint32_t) e.file.size());
        out.insert (out.end(), e.file.begin(), e.file.end());
    }
    return out;
}

std::vector<ImpulseEntry> readImpulseChunk (const std::vector<std::uint8_t>& chunk)
{
    std::vector<ImpulseEntry> entries;
    if (chunk.size() < 8 || std::memcmp (chunk.data(), "KVZC", 4) != 0)
        return entries;
    const auto count = (std::int32_t) readU32 (chunk.data() + 4);
    size_t p = 8;
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (chunk.size() - p < 8)
            break;
        const std::uint32_t model = readU32 (chunk.data() + p), length = readU32 (chunk.data() + p + 4);
        if (chunk.size() - p - 8 < length)
            break;
        entries.push_back ({ (int) model, std::vector<std::uint8_t> (chunk.begin() + (std::ptrdiff_t) (p + 8),
                                                                     chunk.begin() + (std::ptrdiff_t) (p + 8 + length)) });
        p += 8 + (size_t) length;
    }
    return entries;
}

bool hasImpulse (const std::vector<std::uint8_t>& state, int model)
{
    for (const auto& e : readImpulseChunk (state))
        if (e.model == model && ! e.file.empty())
            return true;
    return false;
}

ImpulseAudio readImpulseWav (const std::vector<std::uint8_t>& f)
{
    ImpulseAudio result;
    if (f.size() <= 19 || std::memcmp (f.data(), "RIFF", 4) != 0 || std::memcmp (f.data() + 8, "WAVE", 4) != 0)
        return result;
    int tag = 0, channels = 0, bits = 0, blockAlign = 0;
    bool haveFormat = false;
    size_t p = 12;
    while (p <= f.size() && f.size() - p >= 8)
    {
        const std::uint32_t size = readU32 (f.data() + p + 4);
        const size_t data = p + 8;
        if (f.size() - data < size)
            return result;
        if (std::memcmp (f.data() + p, "fmt ", 4) == 0 && size >= 16)
        {
            tag = f[data] | (f[data + 1] << 8);
            channels = f[data + 2] | (f[data + 3] << 8);
            std::uint32_t rate = readU32 (f.data() + data + 4);
            blockAlign = f[data + 12] | (f[data + 13] << 8);
            bits = f[data + 14] | (f[data + 15] << 8);
            if ((tag != 1 && tag != 3) || channels < 1 || channels > 2 || blockAlign != channels * bits / 8 || blockAlign == 0)
                return result;
            result.sampleRate = (float) rate;
            haveFormat = true;
        }
        else if (std::memcmp (f.data() + p, "data", 4) == 0 && haveFormat)
        {
            const bool supported = (tag == 3 && bits == 32) || (tag == 1 && (bits == 16 || bits == 24 || bits == 32));
            if (! supported)
                return result;
            const size_t frames = size / (size_t) blockAlign;
            const int bytes = bits / 8;
            result.channel0.resize (frames);
            if (channels == 2)
                result.channel1.resize (frames);
            for (size_t i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const std::uint8_t* s = f.data() + data + i * (size_t) blockAlign + (size_t) (c * bytes);
                    float v;
                    if (tag == 3)
                        std::memcpy (&v, s, 4);
                    else if (bits == 16)
                        v = (float) (std::int16_t) (s[0] | (s[1] << 8)) * 0x1.0p-15f;
                    else if (bits == 24)
                        v = (float) ((std::int32_t) ((std::uint32_t) s[0] << 8 | (std::uint32_t) s[1] << 16 | (std::uint32_t) s[2] << 24) >> 8) * 0x1.0p-23f;
                    else
                        v = (float) (std::int32_t) readU32 (s) * 0x1.0p-31f;
                    (c == 0 ? result.channel0 : result.channel1)[i] = v;
                }
            result.channels = channels;
            result.valid = true;
            return result;
        }
        p = data + size + (size & 1u);
    }
    return result;
}

std::optional<EffectSlot> slotFromDrState (const std::vector<std::uint8_t>& drState, const DrFileReader& reader)
{
    const auto state = parseState (drState);
    if (! state)
        return std::nullopt;
    auto slot = initEffectSlot (EffectKind::zarcore);
    slot.on = true;
    for (unsigned i = 0; i < 50; ++i)
        slot.params[i] = normalizeParam (i, state->params[i]);
    if (reader)
    {
        std::vector<ImpulseEntry> entries;
        for (int model = 1; model <= 20; ++model)
        {
            auto file = reader (impulsePath (model));
            if (! file.empty() && readImpulseWav (file).valid)
                entries.push_back ({ model, std::move (file) });
        }
        if (! entries.empty())
            slot.state = writeImpulseChunk (entries);
    }
    return slot;
}
} // namespace kelv::zarcore
