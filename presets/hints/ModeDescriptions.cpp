#include "presets/hints/ModeDescriptions.h"

#include "fx/EffectDescriptors.h"
#include "fx/ParamText.h"
#include "fx/blocks/ParamMaps.h"

#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>

namespace kelv
{
namespace
{
    struct WordText
    {
        const char* word;
        const char* text;
    };

    const char* firstMatch (const std::string& s, std::initializer_list<WordText> list)
    {
        for (const auto& entry : list)
            if (s.find (entry.word) != std::string::npos)
                return entry.text;
        return nullptr;
    }

    const char* modeLabel (EffectKind kind)
    {
        switch (kind)
        {
            case EffectKind::apexLimiter:
            case EffectKind::ember:
            case EffectKind::crestCompressor:
            case EffectKind::sentryGate: return "Style";
            case EffectKind::epochVerb:
            case EffectKind::nebula:
            case EffectKind::vadovavo:
            case EffectKind::orbit: return "Mode";
            case EffectKind::atrium:
            case EffectKind::foilPlate: return "Type";
            case EffectKind::halo:
            case EffectKind::horizon: return "Reverb mode";
            case EffectKind::kilnChannel: return "Console";
            default: return nullptr;
        }
    }

    void describeReverb (EffectKind kind, const std::string& s, ModeDescription& d)
    {
        d.text = firstMatch (s, { { "cathedral", "a very large stone space: a long, dark tail" },
                                  { "nave", "a very large stone space: a long, dark tail" },
                                  { "hall", "a concert hall: a slow build-up and a long, smooth tail" },
                                  { "plate", "a plate: dense from the first moment, bright, no distinct early echoes" },
                                  { "chamber", "a chamber: a dense, warm tail with few distinct echoes" },
                                  { "room", "a room: early reflections close to the source and a short tail" },
                                  { "ambience", "mostly early reflections: room sound without a long tail" },
                                  { "gated", "a dense tail that stops abruptly" },
                                  { "freeze", "an almost endless tail that builds up slowly" },
                                  { "space", "a space larger than any real room: long, diffuse and moving" },
                                  { "mono", "a mono reverb: the tail stays in the middle" },
                                  { "stereo", "a stereo reverb; the bigger the space, the wider and slower the tail" } });
        d.variant = firstMatch (s, { { "bright", "brighter than the plain version" },
                                     { "dark", "darker than the plain version" },
                                     { "grit", "with the grain of early digital units" },
                                     { "smooth", "smoother, with no grain" },
                                     { "drift", "with a slowly drifting pitch" },
                                     { "chorus", "with a chorused tail" },
                                     { "random", "with randomly moving reflections" },
                                     { "vintage", "with the character of older digital units" },
                                     { "deep", "very large and far away" },
                                     { "vast", "very large and far away" },
                                     { "distant", "very large and far away" },
                                     { "dense", "denser than the plain version" },
                                     { "mirror", "with strong, mirror-like early reflections" } });
        if (d.text != nullptr)
            return;
        if (s.find ("wide") != std::string::npos)
            d.text = "a wide stereo reverb";
        else if (s.find ("dense") != std::string::npos)
        {
            d.text = "a dense, close reverb";
            d.variant = nullptr;
        }
        else if (s.find ("bright") != std::string::npos)
        {
            d.text = "a bright reverb";
            d.variant = nullptr;
        }
        else if (kind == EffectKind::foilPlate)
            d.text = "a plate of this metal: each has its own brightness, density and decay";
    }
} // namespace

int modeParamIndex (EffectKind kind)
{
    const char* label = modeLabel (kind);
    if (label == nullptr)
        return -1;
    const auto& params = describeNativeEffect (kind).params;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i].name != nullptr && std::strcmp (params[i].name, label) == 0)
            return (int) i;
    return -1;
}

ModeDescription describeModeOption (EffectKind kind, const float* params)
{
    if (kind == EffectKind::ember && params[72] > 0.5f)
    {
        static constexpr const char* classic[5] = { "a tape preamp: warm, rounded, the gentlest of the five",
                                                    "a vintage console channel: bright and forward",
                                                    "a transformer console input: thick, punchy mids",
                                                    "a triode valve: smooth, rich even harmonics",
                                                    "a pentode valve: the most aggressive, with an edge" };
        return { 73, classic[dsp::choiceFromParam5 (params[73])], nullptr };
    }
    const int i = modeParamIndex (kind);
    if (i < 0)
        return {};
    auto s = formatEffectParam (kind, (std::uint32_t) i, params[i], 120.0, params);
    for (auto& ch : s)
        ch = (char) std::tolower ((unsigned char) ch);

    ModeDescription d;
    d.paramIndex = i;
    switch (kind)
    {
        case EffectKind::apexLimiter:
            d.text = firstMatch (s, { { "clean", "the most transparent limiting, for small amounts" },
                                      { "glue", "gentle limiting that holds a mix together" },
                                      { "punch", "keeps the attack of drums and transients" },
                                      { "dynamic", "keeps as much of the dynamics as possible" },
                                      { "dense", "dense, even limiting for a full sound" },
                                      { "loud", "the loudest result, with audible density" },
                                      { "bus", "for groups and buses" },
                                      { "safe", "a safety limiter: only catches the overs" } });
            break;
        case EffectKind::ember:
            d.text = firstMatch (s, { { "tube", "tube saturation: soft, mostly even harmonics" },
                                      { "tape", "tape saturation: rounded peaks, odd harmonics" },
                                      { "transistor", "transistor saturation: a harder, brighter edge" },
                                      { "fuzz", "fuzz: heavy clipping" } });
            break;
        case EffectKind::vadovavo:
            d.text = firstMatch (s, { { "hi-fi", "a clean tape machine: full-range repeats with a little wow" },
                                      { "tape", "a tape echo: darker repeats with wow, flutter and saturation" },
                                      { "lo-fi", "a lo-fi echo: reduced bandwidth and bit depth" },
                                      { "bucket", "a bucket-brigade echo: each repeat darker and grainier" },
                                      { "analog", "an analog echo: warm repeats with a soft high cut" },
                                      { "digital", "a digital echo: precise repeats with a gentle filter" },
                                      { "clean", "clean repeats, unchanged" },
                                      { "phaser", "repeats through a phaser" },
                                      { "shifter", "each repeat is frequency-shifted" },
                                      { "pitch", "each repeat is pitch-shifted" },
                                      { "reverse", "the repeats play backwards" },
                                      { "detune", "slightly detuned repeats for width" } });
            break;
        case EffectKind::orbit:
            d.text = firstMatch (s, { { "zero", "a through-zero flanger: the sweep passes the dry signal for a deep jet sound" },
                                      { "rise", "a flanger whose sweep rises (and falls) like a barber-pole" },
                                      { "doubler", "a doubler: a second, slightly moving copy of the signal" },
                                      { "ensemble", "an ensemble: several chorus voices for a wide, lush sound" },
                                      { "symphonic", "an ensemble: several chorus voices for a wide, lush sound" },
                                      { "tri", "a multi-voice chorus" },
                                      { "octo", "a multi-voice chorus" } });
            break;
        case EffectKind::kilnChannel:
            d.text = firstMatch (s, { { "british e", "the classic British large-format desk: tight, forward mids" },
                                      { "british g", "the later British desk: cleaner, a little brighter" },
                                      { "american a", "the American desk: thick lows, a warm push" },
                                      { "british n", "the British boutique desk: silky top, rich harmonics" },
                                      { "y", "a modern desk with heavy colour and noise" },
                                      { "tube", "a tube desk: round, dark, the most noise" } });
            break;
        case EffectKind::nebula: d.text = "one of the delay networks: each has its own density, build-up and decay"; break;
        case EffectKind::crestCompressor: d.text = "the compressor's character: how it reacts to peaks and how it recovers"; break;
        case EffectKind::sentryGate: d.text = "how the gate opens and closes"; break;
        case EffectKind::epochVerb:
        case EffectKind::atrium:
        case EffectKind::foilPlate:
        case EffectKind::halo:
        case EffectKind::horizon: describeReverb (kind, s, d); break;
        default: break;
    }
    return d;
}
} // namespace kelv
