#include "instruments/vexic/VexicState.h"

#include "instruments/vexic/VexicSpectra.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelv
{
namespace vexic
{
    namespace
    {
        constexpr std::uint32_t magic = 0x44525353;
        constexpr std::uint32_t subtypes[] = { 0x5A446932, 0x5A44696F, 0x5A446944 };

        std::uint32_t word (const std::vector<std::uint8_t>& b, std::size_t at)
        {
            return (std::uint32_t) b[at] | (std::uint32_t) b[at + 1] << 8 | (std::uint32_t) b[at + 2] << 16 | (std::uint32_t) b[at + 3] << 24;
        }

        void putWord (std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
        {
            for (int k = 0; k < 4; ++k)
                b[at + (size_t) k] = (std::uint8_t) (v >> (8 * k));
        }

        bool readable (const std::vector<std::uint8_t>& b)
        {
            if (b.size() < minimumStateSize || word (b, 0) != magic)
                return false;
            const auto subtype = word (b, 8);
            return std::find (std::begin (subtypes), std::end (subtypes), subtype) != std::end (subtypes);
        }

        const char* const headNames[25] = { "Gain", "Distortion", "Transpose", "Attack", "Decay", "Sustain", "Release", "Velocity curve",
                                            "Unison detune", "Unison pan", "Glide time", "Filter env to pitch", "LFO 2 to pitch",
                                            "LFO 1 speed", "LFO 2 speed", "Cutoff", "Resonance", "Key tracking", "Velocity tracking",
                                            "Filter attack", "Filter decay", "Filter sustain", "Filter release", "Filter env amount",
                                            "Filter LFO 1 amount" };
        const char* const oscNames[14] = { "on", "coarse", "fine", "freq shift", "free run", "phase", "velocity",
                                           "init", "attack", "decay", "sustain", "release", "pan", "mix" };
        const char* const fxNames[28] = { "flanger delay", "flanger feedback", "flanger depth", "flanger rate", "flanger mix",
                                          "flanger invert feedback", "flanger invert mix", "chorus depth", "chorus rate", "chorus mix",
                                          "reverb mix", "reverb decay", "reverb damping", "reverb high cut", "delay time",
                                          "delay feedback", "delay rate", "delay depth", "delay blur", "delay mix", "lo-fi bits",
                                          "lo-fi rate", "lo-fi filter", "phaser frequency", "phaser rate", "phaser depth",
                                          "phaser feedback", "phaser mix" };
        const float fxDefaults[28] = { 0.22f, 0.8f, 1, 0.15f, 0.8f, 1, 1, 0.55f, 0.2f, 0.4f, 0.5f, 0.5f, 0.5f, 0.5f,
                                       0.5f, 0.6f, 0.24f, 0.2f, 0.5f, 0.35f, 1, 0.4f, 1, 0.4f, 0.4f, 0.5f, 0.5f, 0.7f };

        std::array<float, paramCount> makeDefaults()
        {
            std::array<float, paramCount> p {};
            for (auto [i, v] : { std::pair { 0, 0.5f }, { 2, 0.5f }, { 4, 1.0f }, { 5, 1.0f }, { 8, 0.2f }, { 11, 0.5f }, { 13, 0.4f },
                                 { 14, 0.4f }, { 15, 0.5f }, { 20, 1.0f }, { 21, 1.0f }, { 22, 1.0f }, { 23, 0.5f } })
                p[(size_t) i] = v;
            const auto osc = [&] (int x, int n, float v) { p[(size_t) (25 + 6 * x + n)] = v; };
            for (int n = 0; n < 6; ++n)
            {
                for (int x : { 1, 2, 3, 12 })
                    osc (x, n, 0.5f);
                for (int x : { 4, 6, 9, 10, 11 })
                    osc (x, n, 1.0f);
            }
            osc (0, 0, 1.0f);
            osc (13, 0, 1.0f);
            for (int i = 145; i <= 156; ++i)
                p[(size_t) i] = 0.5f;
            p[162] = 0.25f;
            for (int i = 228; i <= 235; ++i)
                p[(size_t) i] = 0.5f;
            for (int x = 0; x < 28; ++x)
                p[(size_t) (238 + 2 * x)] = p[(size_t) (239 + 2 * x)] = fxDefaults[x];
            p[295] = 0.175f;
            p[297] = p[299] = 1.0f;
            p[301] = 8.0f;
            for (int i = 306; i <= 313; ++i)
                p[(size_t) i] = 1.0f;
            p[314] = 1.0f;
            for (int i = 332; i <= 339; ++i)
                p[(size_t) i] = 0.5f;
            return p;
        }

        const std::array<float, paramCount>& defaults()
        {
            static const auto p = makeDefaults();
            return p;
        }

        /** Selector value of wave i, or -1 when it is not a whole number in 0..32. */
        int selectorOf (float v)
        {
            if (! std::isfinite (v) || v <= -1.0f || v >= 33.0f)
                return -1;
            return (int) v;
        }
    } // namespace

    bool VexicSettings::usesBuiltinSpectra() const noexcept
    {
        for (int i = 0; i < waveCount; ++i)
            if (const int s = selectorOf (params[(size_t) (306 + i)]); s >= 2 && s <= 32)
                return true;
        return false;
    }

    VexicSettings readState (const std::vector<std::uint8_t>& blob)
    {
        VexicSettings s;
        if (! readable (blob))
            return s;
        std::memcpy (s.params.data(), blob.data() + paramsOffset, 4 * paramCount);
        for (auto& p : s.params)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &p, 4);
            if ((bits & 0x7FFFFFFFu) > 0x7F7FFFFFu)
                p = 0.0f;
        }
        for (int k = 0; k < waveCount; ++k)
            std::memcpy (s.customWaves[(size_t) k].data(), blob.data() + wavesOffset + 1024 * (size_t) k, 1024);
        if (blob.size() >= linkedStateSize)
            std::memcpy (s.ccLinks.data(), blob.data() + linksOffset, linkCount);
        s.valid = true;
        return s;
    }

    std::vector<std::uint8_t> defaultDrState()
    {
        std::vector<std::uint8_t> b (defaultStateSize, 0);
        putWord (b, 0, magic);
        putWord (b, 4, (std::uint32_t) defaultStateSize - 8);
        putWord (b, 8, subtypes[0]);
        std::memcpy (b.data() + paramsOffset, defaults().data(), 4 * paramCount);
        std::fill (b.begin() + (std::ptrdiff_t) linksOffset, b.begin() + (std::ptrdiff_t) (linksOffset + linkCount), 0xFF);
        return b;
    }

    const VexicSettings& defaultSettings()
    {
        static const VexicSettings s = readState (defaultDrState());
        return s;
    }

    float defaultParamValue (int number) noexcept { return number >= 0 && number < paramCount ? defaults()[(size_t) number] : 0.0f; }

    std::vector<float> wavePreview (const std::vector<std::uint8_t>& blob, const std::string& vendorPath, int i, int count)
    {
        if (count < 2 || i < 0 || i > 7)
            return {};
        const auto settings = readState (blob);
        if (! settings.valid)
            return {};
        const int s = selectorOf (settings.params[(size_t) (306 + i)]);
        if (s < 0)
            return {};
        std::shared_ptr<const BuiltinSpectra> spectra;
        const Spectrum* spectrum = &settings.customWaves[(size_t) i];
        if (s >= 1)
        {
            spectra = loadBuiltinSpectra (s == 1 ? std::string() : vendorPath);
            if (s > 1 && ! spectra->loaded)
                return {};
            spectrum = &spectra->spectra[(size_t) s];
        }
        std::vector<float> out ((size_t) count, 0.0f);
        constexpr double twoPi = 6.283185307179586;
        for (int h = 1; h <= 128; ++h)
        {
            const float a = (*spectrum)[(size_t) h - 1];
            if (a == 0.0f)
                continue;
            const double phase = (*spectrum)[(size_t) h + 127];
            for (int j = 0; j < count; ++j)
                out[(size_t) j] += (float) (a * std::sin (twoPi * (phase + (double) j * h / count)));
        }
        float top = 0.0f;
        for (float x : out)
            top = std::max (top, std::abs (x));
        if (top > 0.0f)
            for (auto& x : out)
                x /= top;
        return out;
    }

    const std::vector<natives::ParamSpec>& paramSpecs()
    {
        static const std::vector<natives::ParamSpec> specs = [] {
            std::vector<natives::ParamSpec> v;
            const auto add = [&] (int number, std::string name, float maximum = 1.0f, bool stepped = false, int first = 0, int last = 0) {
                natives::ParamSpec p;
                p.number = number;
                p.name = std::move (name);
                p.maximum = maximum;
                p.integer = stepped;
                p.stepFirst = first;
                p.stepLast = last;
                v.push_back (std::move (p));
            };
            for (int i = 0; i < 25; ++i)
                add (i, headNames[i]);
            for (int x = 0; x < 14; ++x)
                for (int n = 1; n <= 6; ++n)
                    add (25 + 6 * x + n - 1, "Osc " + std::to_string (n) + " " + oscNames[x], 1.0f, x == 0 || x == 4);
            for (int t = 1; t <= 6; ++t)
                for (int s = 1; s <= 6; ++s)
                    add (109 + 6 * (t - 1) + s - 1, "FM " + std::to_string (s) + " to " + std::to_string (t));
            for (int l = 1; l <= 2; ++l)
                for (int n = 1; n <= 6; ++n)
                    add (145 + 6 * (l - 1) + n - 1, "LFO " + std::to_string (l) + " to osc " + std::to_string (n));
            add (227, "EQ on", 1.0f, true);
            const char* const bands[8] = { "EQ 62", "EQ 125", "EQ 250", "EQ 500", "EQ 1k", "EQ 2k", "EQ 4k", "EQ 8k" };
            for (int k = 0; k < 8; ++k)
                add (228 + k, bands[k]);
            add (236, "FX 1 on", 1.0f, true);
            add (237, "FX 2 on", 1.0f, true);
            for (int x = 0; x < 28; ++x)
                for (int f = 1; f <= 2; ++f)
                    add (238 + 2 * x + f - 1, "FX " + std::to_string (f) + " " + fxNames[x], 1.0f, x == 5 || x == 6);
            add (295, "Bend range");
            const std::pair<const char*, float> settings[] = { { "LFO 1 sync", 9 }, { "LFO 1 free", 1 }, { "LFO 2 sync", 9 }, { "LFO 2 free", 1 },
                                                               { "Filter mode", 3 }, { "Polyphony", 32 }, { "Unison voices", 7 },
                                                               { "Glide mode", 3 }, { "FX 1 delay sync", 9 }, { "FX 2 delay sync", 9 } };
            for (int k = 0; k < 10; ++k)
                add (296 + k, settings[k].first, settings[k].second, true);
            for (int n = 1; n <= 6; ++n)
                add (305 + n, "Osc " + std::to_string (n) + " wave", 32.0f, true);
            add (312, "LFO 1 wave", 32.0f, true);
            add (313, "LFO 2 wave", 32.0f, true);
            add (314, "FX 1 type", 5.0f, true);
            add (315, "FX 2 type", 5.0f, true);
            const char* const seqFlags[5] = { "Seq play", "Seq swing", "Seq ping-pong", "Seq random", "Seq dual" };
            for (int k = 0; k < 5; ++k)
                add (157 + k, seqFlags[k], 1.0f, true);
            add (162, "Seq steps", 1.0f, false, 1, 64);
            for (int k = 1; k <= 64; ++k)
                add (162 + k, "Seq step " + std::to_string (k), 1.0f, false, -26, 24);
            for (int m = 1; m <= 8; ++m)
                add (315 + m, "Mod " + std::to_string (m) + " source", 134.0f, true);
            for (int m = 1; m <= 8; ++m)
                add (323 + m, "Mod " + std::to_string (m) + " destination", 294.0f, true);
            for (int m = 1; m <= 8; ++m)
                add (331 + m, "Mod " + std::to_string (m) + " amount", 1.0f, false, -100, 100);
            std::sort (v.begin(), v.end(), [] (const auto& a, const auto& b) { return a.number < b.number; });
            return v;
        }();
        return specs;
    }

    natives::NativeParams nativeParams()
    {
        natives::NativeParams entry;
        entry.specs = &paramSpecs();
        entry.read = [] (const ChannelDef& channel, const natives::ParamSpec& spec) -> std::optional<float> {
            const auto at = vexicParamOffset (channel.pluginState, spec.number);
            if (at == 0xFFFFFFFFu || (std::size_t) at + 4 > channel.pluginState.size())
                return std::nullopt;
            float value;
            std::memcpy (&value, channel.pluginState.data() + at, 4);
            return std::isfinite (value) ? value : 0.0f;
        };
        entry.write = [] (ChannelDef& channel, const natives::ParamSpec& spec, float value) {
            const auto at = vexicParamOffset (channel.pluginState, spec.number);
            if (at == 0xFFFFFFFFu || (std::size_t) at + 4 > channel.pluginState.size())
                return false;
            std::memcpy (channel.pluginState.data() + at, &value, 4);
            return true;
        };
        return entry;
    }

    std::string formatSeqStep (int value)
    {
        if (value < -25)
            return "---";
        if (value == -25)
            return "SUS";
        return std::to_string (value);
    }

    std::string modSourceName (int value)
    {
        static const char* const names[6] = { "---", "Velocity", "LFO 1", "LFO 2", "Aftertouch", "Pitch wheel" };
        if (value >= 0 && value <= 5)
            return names[value];
        if (value >= 7 && value <= 134)
            return "CC " + std::to_string (value - 7);
        return "---";
    }
} // namespace vexic

bool isDrVexicState (const std::vector<std::uint8_t>& blob) { return vexic::readState (blob).valid; }

bool vexicStateNeedsSpectra (const std::vector<std::uint8_t>& blob)
{
    const auto s = vexic::readState (blob);
    return s.valid && s.usesBuiltinSpectra();
}

std::uint32_t vexicParamOffset (const std::vector<std::uint8_t>& blob, int index)
{
    if (index < 0 || index >= vexic::paramCount || ! vexic::readState (blob).valid)
        return 0xFFFFFFFFu;
    return (std::uint32_t) (vexic::paramsOffset + 4 * (std::size_t) index);
}
} // namespace kelv
