#include "instruments/soundfont/SoundFontParams.h"

#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace kelv::sf
{
namespace
{
const ParamSpec specs[numParams] = {
    { "bank", "Bank", 0, 128, 0, true },
    { "program", "Patch", 0, 127, 0, true },
    { "reverbAmount", "Reverb level", 0, 1, 0.5f, false },
    { "reverbOverride", "Reverb: custom level", 0, 1, 1, true },
    { "reverbBuiltIn", "Reverb: built-in", 0, 1, 1, true },
    { "reverbTrack", "Reverb: send to", -1, 125, -1, true },
    { "chorusAmount", "Chorus level", 0, 1, 0.5f, false },
    { "chorusOverride", "Chorus: custom level", 0, 1, 1, true },
    { "chorusBuiltIn", "Chorus: built-in", 0, 1, 1, true },
    { "chorusTrack", "Chorus: send to", -1, 125, -1, true },
    { "attack", "Attack", 0, 1, 0, false },
    { "decay", "Decay", 0, 1, 0, false },
    { "sustain", "Sustain", 0, 1, 0, false },
    { "release", "Release", 0, 1, 0, false },
    { "lfoDelay", "LFO delay", 0, 1, 0, false },
    { "lfoAmount", "LFO amount", 0, 1, 0, false },
    { "lfoSpeed", "LFO speed", 0, 1, 0, false },
    { "cutoff", "Cutoff", 0, 1, 0, false },
    { "cutoffMod", "Cutoff mod", 0, 1, 0, false },
    { "resonance", "Resonance", 0, 1, 0, false },
    { "bendRange", "Pitch bend range", 0, 48, 2, true },
    { "resampling", "Resampling", 0, 3, 1, true },
    { "programMode", "Program mode", 0, 2, 0, true },
    { "velocityToCutoff", "Velocity to cutoff", 0, 1, 1, true },
    { "emuEnvelope", "EMU volume envelope", 0, 1, 0, true },
    { "ignoreLinks", "Ignore sample links", 0, 1, 0, true },
    { "polyphony", "Polyphony", 1, 256, 64, true },
    { "useLoops", "Use loops", 0, 1, 1, true },
    { "volume", "Volume", -48, 12, 0, false },
    { "velocityCurve", "Velocity curve", 0, 4, 0, true },
    { "transpose", "Transpose", -48, 48, 0, true },
    { "modWheel", "Mod wheel", 0, 1, 0, false },
};

std::string format (const char* pattern, double v)
{
    char text[64];
    std::snprintf (text, sizeof (text), pattern, v);
    return text;
}

bool contains (const std::string& text, const char* word) { return text.find (word) != std::string::npos; }

/** Time curve of the imported envelope values: the row value whose time is t seconds. */
float timeToParam (double t)
{
    if (t <= 0.001)
        return 0.0001f;
    return (float) std::clamp (std::log (t / 0.001) / std::log (20000.0), 0.0001, 1.0);
}

std::int32_t readInt (const std::uint8_t* p)
{
    return (std::int32_t) ((std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24));
}
} // namespace

const ParamSpec& paramSpec (int index) { return specs[std::clamp (index, 0, numParams - 1)]; }

std::vector<float> defaultParams()
{
    std::vector<float> values;
    for (const auto& s : specs)
        values.push_back (s.defaultValue);
    return values;
}

std::vector<float> cleanParams (const std::vector<float>& stored)
{
    std::vector<float> values ((size_t) numParams);
    for (int i = 0; i < numParams; ++i)
    {
        const auto& s = specs[i];
        float v = (size_t) i < stored.size() ? stored[(size_t) i] : s.defaultValue;
        if (! std::isfinite (v))
            v = s.defaultValue;
        v = std::clamp (v, s.min, s.max);
        values[(size_t) i] = s.integer ? std::round (v) : v;
    }
    return values;
}

float normaliseParam (int index, float value)
{
    const auto& s = paramSpec (index);
    if (! (s.max > s.min))
        return 0.0f;
    return std::clamp ((value - s.min) / (s.max - s.min), 0.0f, 1.0f);
}

float denormaliseParam (int index, float value01)
{
    const auto& s = paramSpec (index);
    const float u = std::isfinite (value01) ? std::clamp (value01, 0.0f, 1.0f) : 0.0f;
    const float x = s.min + (s.max - s.min) * u;
    return s.integer ? std::round (x) : x;
}

double timeOfParam (double v) { return 0.001 * std::pow (20000.0, v); }
double sendLevelOfParam (double v) { return (std::pow (19.0, 2.0 * std::clamp (v, 0.0, 1.0)) - 1.0) / 18.0; }
double vibratoCentsOfParam (double v)
{
    const double x = 2.0 * (std::clamp (v, 0.0, 1.0) - 0.5);
    return x < 0.0 ? -1000.0 * x * x : 1000.0 * x * x;
}

std::string paramText (int index, float value)
{
    const double v = value;
    switch (index)
    {
        case 2: case 6: return format ("%.0f %%", sendLevelOfParam (v) * 100.0);
        case 5: case 9: return v < 0.0 ? "None" : (v < 1.0 ? "Master" : format ("Insert %.0f", v));
        case 10: case 11: case 13: case 14:
        {
            if (v <= 0.0)
                return "Preset";
            const double t = timeOfParam (std::min (v, 1.0));
            return t < 0.9995 ? format ("%.0f ms", t * 1000.0) : format ("%.2f s", t);
        }
        case 12: case 18: case 19: return v <= 0.0 ? "Preset" : format ("%.0f %%", v * 100.0);
        case 15: return v <= 0.0 ? "Preset" : format ("%+.0f cents", vibratoCentsOfParam (std::min (v, 1.0)));
        case 16: return v <= 0.0 ? "Preset" : format ("%.2f Hz", 0.1 * std::pow (200.0, std::min (v, 1.0)));
        case 17:
        {
            if (v <= 0.0)
                return "Preset";
            const double k = std::round (std::min (v, 1.0) * 12000.0 + 1500.0);
            return format ("%.0f Hz", 8.176 * std::pow (2.0, k / 1200.0));
        }
        case 20: return format (v >= 0.0 ? "%.0f st" : "%+.0f st", v);
        case 30: return format ("%+.0f st", v);
        case 21:
        {
            static const char* names[] = { "Crunchy (linear)", "Standard", "HQ", "Extreme HQ" };
            return names[std::clamp ((int) v, 0, 3)];
        }
        case 22:
        {
            static const char* names[] = { "Automatic", "Instrument", "Drums" };
            return names[std::clamp ((int) v, 0, 2)];
        }
        case 29:
        {
            static const char* names[] = { "SoundFont", "Linear", "Soft", "Hard", "Fixed" };
            return names[std::clamp ((int) v, 0, 4)];
        }
        case 26: return format ("%.0f voices", v);
        case 28: return format ("%+.1f dB", v);
        case 31: return format ("%.0f %%", v * 100.0);
        default: break;
    }
    if (index >= 0 && index < numParams && specs[index].integer && specs[index].max <= 1.0f)
        return v >= 0.5 ? "On" : "Off";
    return format ("%g", v);
}

ChannelDef makeChannel (const std::string& path, int bank, int program)
{
    ChannelDef c;
    c.name = "Tavlen Soundfont";
    c.instrument = 42;
    c.sample = path;
    c.modelParams = defaultParams();
    c.modelParams[0] = (float) std::clamp (bank, 0, 128);
    c.modelParams[1] = (float) std::clamp (program, 0, 127);
    return c;
}

const std::vector<std::string>& presetCategories()
{
    static const std::vector<std::string> names = { "Piano", "Chromatic percussion", "Organ", "Guitar", "Bass", "Strings",
                                                    "Ensemble", "Brass", "Reed", "Pipe", "Synth lead", "Synth pad",
                                                    "Synth effects", "Ethnic", "Percussive", "Sound effects", "Drums" };
    return names;
}

const char* presetCategory (int bank, int program, const std::string& name)
{
    const auto& names = presetCategories();
    std::string lower = name;
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    if (bank == 128)
        return names[16].c_str();
    for (const char* word : { "drum", "kit", "808", "909", "kick", "snare", "hihat", "hi-hat", "perc" })
        if (contains (lower, word))
            return names[16].c_str();
    struct Keyword
    {
        const char* word;
        int category;
    };
    static const Keyword keywords[] = {
        { "piano", 0 }, { "rhodes", 0 }, { "e.p", 0 }, { "epiano", 0 }, { "clav", 0 }, { "harpsi", 0 },
        { "bell", 1 }, { "vibra", 1 }, { "marimba", 1 }, { "xylo", 1 }, { "celesta", 1 }, { "glock", 1 },
        { "organ", 2 }, { "guitar", 3 }, { "gtr", 3 }, { "bass", 4 },
        { "violin", 5 }, { "cello", 5 }, { "viola", 5 }, { "harp", 5 },
        { "string", 6 }, { "choir", 6 }, { "voice", 6 }, { "vox", 6 },
        { "trumpet", 7 }, { "trombone", 7 }, { "horn", 7 }, { "brass", 7 }, { "tuba", 7 },
        { "sax", 8 }, { "oboe", 8 }, { "clarinet", 8 }, { "bassoon", 8 },
        { "flute", 9 }, { "piccolo", 9 }, { "lead", 10 }, { "pad", 11 }, { "fx", 12 },
        { "sitar", 13 }, { "koto", 13 }, { "banjo", 13 },
    };
    for (const auto& k : keywords)
        if (contains (lower, k.word))
            return names[(size_t) k.category].c_str();
    return names[(size_t) (std::clamp (program, 0, 127) / 8)].c_str();
}

std::optional<DrPlayerState> parseDrState (const std::vector<std::uint8_t>& bytes)
{
    const std::size_t n = bytes.size();
    if (n < 57)
        return std::nullopt;
    DrPlayerState s;
    s.version = readInt (bytes.data());
    if (s.version < 2 || s.version > 6)
        return std::nullopt;
    for (int i = 0; i < 13; ++i)
        s.params[(size_t) i] = readInt (bytes.data() + 4 + 4 * i);
    std::uint64_t length = bytes[56];
    std::size_t pathStart = 57;
    if (length == 255)
    {
        if (n < 61)
            return std::nullopt;
        length = (std::uint32_t) readInt (bytes.data() + 57);
        pathStart = 61;
    }
    if (pathStart + length > n)
        return std::nullopt;
    s.fontPath.assign ((const char*) bytes.data() + pathStart, (size_t) length);
    while (! s.fontPath.empty() && (unsigned char) s.fontPath.back() <= 31)
        s.fontPath.pop_back();
    const std::size_t e = pathStart + (size_t) length;
    if (n < e + 11)
        return std::nullopt;
    s.reverbTarget = readInt (bytes.data() + e);
    s.reverbBuiltIn = bytes[e + 4] != 0;
    s.chorusTarget = readInt (bytes.data() + e + 5);
    s.chorusBuiltIn = bytes[e + 9] != 0;
    std::size_t next = e + 11;
    if (s.version >= 3 && n >= e + 29)
    {
        s.ignoreLinks = bytes[e + 11] != 0;
        s.velocityToCutoff = bytes[e + 12] != 0;
        s.interpolation = readInt (bytes.data() + e + 13);
        s.presetIndex = readInt (bytes.data() + e + 21);
        next = e + 25;
    }
    if (s.version >= 4 && next + 1 <= n)
    {
        s.emuEnvelope = bytes[next] != 0;
        next += 1;
        if (s.version >= 5 && next + 2 <= n)
        {
            s.reverbCustom = bytes[next] != 0;
            next += 2;
            if (s.version >= 6 && next + 4 <= n)
            {
                const auto mode = (std::uint32_t) readInt (bytes.data() + next);
                s.programMode = mode >= 3 ? 0 : (std::int32_t) mode;
            }
        }
    }
    return s;
}

std::pair<std::int32_t, std::int32_t> drParamRange (int drIndex)
{
    static const std::pair<std::int32_t, std::int32_t> ranges[13] = {
        { 1, 256 }, { 0, 127 }, { 0, 256 }, { 0, 256 }, { 0, 127 }, { -1, 5940 }, { -1, 5940 },
        { -1, 127 }, { -1, 5940 }, { -1, 5900 }, { -128, 127 }, { -1, 127 }, { -1, 127 },
    };
    if (drIndex < 0 || drIndex > 12)
        return { 0, 0 };
    return ranges[drIndex];
}

std::optional<std::pair<int, float>> convertDrParam (int drIndex, std::int32_t a)
{
    const double x = a;
    if (drIndex >= 5 && drIndex <= 12 && drIndex != 10 && a < 0)
    {
        static const int rows[13] = { 0, 0, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17 };
        return std::pair<int, float> { rows[drIndex], 0.0f };
    }
    switch (drIndex)
    {
        case 2: return std::pair<int, float> { 2, (float) (std::clamp (x, 0.0, 256.0) / 256.0) };
        case 3: return std::pair<int, float> { 6, (float) (std::clamp (x, 0.0, 256.0) / 256.0) };
        case 4: return std::pair<int, float> { 31, (float) (std::clamp (x, 0.0, 127.0) / 127.0) };
        case 5: return std::pair<int, float> { 10, timeToParam (x * 0.001) };
        case 6: return std::pair<int, float> { 11, timeToParam (x * 0.004) };
        case 7: return std::pair<int, float> { 12, (float) std::max (std::pow (10.0, -5.0 * (1.0 - std::pow (std::min (x, 127.0) / 127.0, 0.2))), 0.0001) };
        case 8: return std::pair<int, float> { 13, timeToParam (x * 0.004) };
        case 9: return std::pair<int, float> { 14, timeToParam (x * 0.004) };
        case 10:
        {
            if (a < -127)
                return std::pair<int, float> { 15, 0.0f };
            const double depth = std::min (std::abs (std::trunc (x * 1000.0 / 127.0)), 1000.0);
            return std::pair<int, float> { 15, (float) (0.5 + 0.5 * std::sqrt (depth / 1000.0)) };
        }
        case 11:
        {
            const double f = std::max (x * 0.0102739726, 1e-9);
            const double k = std::clamp (std::round (1200.0 * std::log2 (f)), -16000.0, 4500.0);
            const double hz = 8.176 * std::pow (2.0, k / 1200.0);
            return std::pair<int, float> { 16, (float) std::clamp (std::log (hz / 0.1) / std::log (200.0), 0.0001, 1.0) };
        }
        case 12: return std::pair<int, float> { 17, (float) std::max (std::trunc (std::min (x, 127.0) * 12000.0 / 127.0) / 12000.0, 0.0001) };
        default: return std::nullopt;
    }
}

std::vector<float> convertDrState (const DrPlayerState& s, const std::vector<PresetInfo>& presets)
{
    auto v = defaultParams();
    const int patch = s.params[0];
    int program = patch <= 128 ? std::max (1, std::min (patch, 256)) - 1 : std::min (patch, 256) - 129;
    int bank = patch > 128 ? 128 : std::clamp (s.params[1], 0, 127);
    if (s.version >= 3 && s.presetIndex >= 0 && (size_t) s.presetIndex < presets.size())
    {
        auto sorted = presets;
        std::stable_sort (sorted.begin(), sorted.end(), [] (const PresetInfo& a, const PresetInfo& b)
                          { return a.bank != b.bank ? a.bank < b.bank : a.program < b.program; });
        bank = sorted[(size_t) s.presetIndex].bank;
        program = sorted[(size_t) s.presetIndex].program;
    }
    v[0] = (float) std::clamp (bank, 0, 128);
    v[1] = (float) std::clamp (program, 0, 127);
    v[2] = (float) std::clamp (s.params[2], 0, 256) / 256.0f;
    v[6] = (float) std::clamp (s.params[3], 0, 256) / 256.0f;
    v[3] = s.reverbCustom ? 1.0f : 0.0f;
    v[7] = s.chorusCustom ? 1.0f : 0.0f;
    v[4] = s.reverbBuiltIn ? 1.0f : 0.0f;
    v[8] = s.chorusBuiltIn ? 1.0f : 0.0f;
    v[5] = s.reverbTarget < 0 ? -1.0f : (float) (std::min (s.reverbTarget, 124) + 1);
    v[9] = s.chorusTarget < 0 ? -1.0f : (float) (std::min (s.chorusTarget, 124) + 1);
    for (int k = 4; k <= 12; ++k)
        if (auto c = convertDrParam (k, s.params[(size_t) k]))
            v[(size_t) c->first] = c->second;
    v[21] = s.interpolation == 1 ? 0.0f : (s.interpolation == 6 ? 2.0f : (s.interpolation == 8 ? 3.0f : 1.0f));
    v[22] = (float) s.programMode;
    v[23] = s.velocityToCutoff ? 1.0f : 0.0f;
    v[24] = s.emuEnvelope ? 1.0f : 0.0f;
    v[25] = s.ignoreLinks ? 1.0f : 0.0f;
    v[26] = 256.0f;
    v[20] = 2.0f;
    return v;
}

std::optional<std::pair<int, float>> convertDrAutomation (int drIndex, float drValue01)
{
    if (! std::isfinite (drValue01) || drIndex < 2 || drIndex > 12)
        return std::nullopt;
    const auto [lo, hi] = drParamRange (drIndex);
    const double x = std::clamp ((double) drValue01, 0.0, 1.0);
    const auto value = (std::int32_t) (lo + (std::int32_t) std::trunc ((double) (hi - lo) * x + 0.001));
    const auto converted = convertDrParam (drIndex, value);
    if (! converted)
        return std::nullopt;
    return std::pair<int, float> { converted->first, normaliseParam (converted->first, converted->second) };
}
} // namespace kelv::sf
