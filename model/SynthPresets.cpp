#include "model/SynthPresets.h"

#include <cstring>

namespace kelv
{
namespace
{
    struct OscRow
    {
        std::uint8_t wave;
        int octave;
        float cents;
        float level;
    };

    SynthPreset preset (const char* name, OscRow a, OscRow b, OscRow c, float attack, float decay, float sustain,
                        float release, float cutoff, float resonance)
    {
        SynthPreset p;
        p.name = name;
        const OscRow rows[3] = { a, b, c };
        for (int i = 0; i < 3; ++i)
        {
            auto& o = p.settings.osc[(size_t) i];
            o = SynthOsc {};
            o.wave = rows[i].wave;
            o.octave = rows[i].octave;
            o.cents = rows[i].cents;
            o.level = rows[i].level;
        }
        p.settings.attack = attack;
        p.settings.decay = decay;
        p.settings.sustain = sustain;
        p.settings.release = release;
        p.settings.cutoff = cutoff;
        p.settings.resonance = resonance;
        p.settings.filterType = 0;
        return p;
    }

    constexpr std::uint8_t sine = 0, triangle = 1, saw = 2, square = 3, noise = 4;
} // namespace

std::vector<SynthPreset> defaultSynthPatch()
{
    return {
        preset ("Default", { saw, 0, 0, 1.0f }, { saw, 0, 0, 0 }, { saw, 0, 0, 0 }, 0.005f, 0.3f, 1.0f, 0.25f, 2500.0f, 0.0f),
        preset ("808 Bass", { sine, -1, 0, 1.0f }, { triangle, 0, 0, 0.15f }, { saw, 0, 0, 0 }, 0.002f, 1.2f, 0.0f, 0.3f, 4000.0f, 0.0f),
        preset ("Reese Bass", { saw, -1, -12, 0.7f }, { saw, -1, 12, 0.7f }, { square, -2, 0, 0.3f }, 0.005f, 0.3f, 1.0f, 0.15f, 900.0f, 0.3f),
        preset ("Lead", { saw, 0, -7, 0.6f }, { saw, 0, 7, 0.6f }, { square, 1, 0, 0.2f }, 0.01f, 0.2f, 0.8f, 0.2f, 6000.0f, 0.2f),
        preset ("Supersaw", { saw, 0, -18, 0.6f }, { saw, 0, 0, 0.6f }, { saw, 0, 18, 0.6f }, 0.02f, 0.4f, 0.8f, 0.4f, 9000.0f, 0.1f),
        preset ("Pad", { saw, 0, -9, 0.5f }, { triangle, 1, 9, 0.5f }, { sine, -1, 0, 0.4f }, 0.8f, 1.0f, 0.7f, 1.5f, 2200.0f, 0.15f),
        preset ("Pluck", { square, 0, 0, 0.7f }, { saw, 1, 5, 0.3f }, { saw, 0, 0, 0 }, 0.001f, 0.25f, 0.0f, 0.2f, 3500.0f, 0.35f),
        preset ("Bell", { sine, 0, 0, 0.8f }, { sine, 2, 0, 0.35f }, { sine, 3, 3, 0.15f }, 0.001f, 1.5f, 0.0f, 1.2f, 20000.0f, 0.0f),
        preset ("Noise (risers)", { noise, 0, 0, 0.8f }, { saw, 0, 0, 0 }, { saw, 0, 0, 0 }, 0.5f, 0.5f, 0.8f, 0.6f, 3000.0f, 0.5f),
    };
}

ChannelDef makeSynthChannel (const char* name, const char* presetName, int insert, float volume)
{
    ChannelDef c;
    c.name = name != nullptr ? name : "";
    c.instrument = 4;
    if (presetName != nullptr)
        for (auto& p : defaultSynthPatch())
            if (p.name == presetName)
            {
                c.synthSettings = p.settings;
                break;
            }
    c.mixer = insert;
    c.volume = volume;
    return c;
}

SynthSettings channelNameFromSample (const std::string& name)
{
    std::string lowered = name;
    for (auto& ch : lowered)
        if (ch >= 'A' && ch <= 'Z')
            ch = (char) (ch - 'A' + 'a');

    struct Rule
    {
        std::vector<const char*> words;
        const char* preset;
    };
    static const Rule rules[] = {
        { { "808", "sub" }, "808 Bass" },
        { { "reese", "bass", "baixo" }, "Reese Bass" },
        { { "pad", "string", "choir", "atmos", "ambient" }, "Pad" },
        { { "pluck", "arp", "stab" }, "Pluck" },
        { { "bell", "key", "piano", "chord", "rhodes" }, "Bell" },
        { { "supersaw", "saw", "trance" }, "Supersaw" },
        { { "lead", "synth" }, "Lead" },
        { { "riser", "sweep", "noise", "fx", "uplifter", "downlifter" }, "Noise (risers)" },
    };
    for (auto& rule : rules)
        for (const char* word : rule.words)
            if (lowered.find (word) != std::string::npos)
            {
                for (auto& p : defaultSynthPatch())
                    if (p.name == rule.preset)
                        return p.settings;
                return SynthSettings {};
            }
    return SynthSettings {};
}
} // namespace kelv
