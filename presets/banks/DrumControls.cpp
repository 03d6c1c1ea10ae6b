#include "presets/banks/DrumControls.h"

#include "instruments/PluckedState.h"
#include "instruments/drgen/dizavuzu/DizaVuzuState.h"
#include "instruments/drgen/zurikick/ZuriKickState.h"
#include "instruments/rezuvir/RezuvirState.h"
#include "model/ChannelDef.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace kelv
{
int ziruRedidSlotOf (int key) noexcept
{
    if (key < 0 || key > 119)
        return -1;
    if (key >= 48 && key <= 71)
        return key - 48;
    return key < 48 ? key + 24 : key;
}

namespace drumcontrols
{
namespace
{
constexpr int ziruRedidSlotWidth = 38;
constexpr int ziruRedidSelectedKeyIndex = 120 * ziruRedidSlotWidth;
constexpr int rezuvirPadWidth = 44;
constexpr int rezuvirPads = 16;

const Control zuriKickControls[] = {
    { "Max freq", 0, -2400.0f, 3600.0f, true, false },
    { "Min freq", 1, -1200.0f, 1200.0f, true, false },
    { "Freq decay", 2, 0.0f, 256.0f, true, false },
    { "Amp decay", 3, 0.0f, 256.0f, true, false },
    { "Click", 4, 0.0f, 64.0f, true, false },
    { "Distortion", 5, 0.0f, 128.0f, true, false },
};
const Control dizaVuzuControls[] = {
    { "Output", 0, 0.0f, 1.0f, false, false },
    { "Sampling", 1, 0.0f, 1.0f, false, false },
    { "Duration", 2, 0.0f, 1.0f, false, false },
    { "Sub bass", 3, 0.0f, 1.0f, false, false },
    { "Drive", 4, 0.0f, 1.0f, false, false },
    { "Attack", 5, 0.0f, 1.0f, false, false },
    { "Base", 6, 0.0f, 1.0f, false, false },
    { "Peak", 7, 0.0f, 1.0f, false, false },
    { "Slide", 8, 0.0f, 1.0f, false, false },
    { "Var base", 9, 0.0f, 1.0f, false, false },
    { "Var peak", 10, 0.0f, 1.0f, false, false },
    { "Var slide", 11, 0.0f, 1.0f, false, false },
    { "Var phase", 12, 0.0f, 1.0f, false, false },
    { "Click cut", 13, 0.0f, 1.0f, false, false },
    { "Click freq", 14, 0.0f, 1.0f, false, false },
    { "Click level", 15, 0.0f, 1.0f, false, false },
    { "Noise A", 16, 0.0f, 1.0f, false, false },
    { "Noise D", 17, 0.0f, 1.0f, false, false },
    { "Noise S", 18, 0.0f, 1.0f, false, false },
    { "Noise start", 19, 0.0f, 1.0f, false, false },
    { "Noise pitch", 20, 0.0f, 1.0f, false, false },
    { "Noise mix", 21, 0.0f, 1.0f, false, false },
    { "Noise filter", 22, 0.0f, 1.0f, false, false },
};
const Control vaylerControls[] = {
    { "Strings", 0, 0.0f, 6.0f, true, false },
    { "Coils", 1, 0.0f, 2.0f, true, false },
    { "Pickup", 2, 0.0f, 65535.0f, true, false },
    { "Tone", 3, 0.0f, 65535.0f, true, false },
    { "Slap", 4, 0.0f, 65535.0f, true, false },
    { "Fret", 5, 0.0f, 65535.0f, true, false },
    { "Harmonic", 6, 0.0f, 65535.0f, true, false },
    { "Damp", 7, 0.0f, 65535.0f, true, false },
    { "Vel volume", 8, 0.0f, 65535.0f, true, false },
    { "Vel damp", 9, 0.0f, 65535.0f, true, false },
    { "Amp type", 12, 0.0f, 3.0f, true, false },
    { "Drive", 13, 0.0f, 65535.0f, true, false },
    { "Presence", 14, 0.0f, 65535.0f, true, false },
    { "Feedback", 15, 0.0f, 65535.0f, true, false },
    { "EQ low", 16, 0.0f, 65535.0f, true, false },
    { "EQ mid", 17, 0.0f, 65535.0f, true, false },
    { "EQ high", 18, 0.0f, 65535.0f, true, false },
    { "Cabinet", 19, 0.0f, 3.0f, true, false },
    { "Effect", 20, 0.0f, 15.0f, true, false },
    { "FX par 1", 21, 0.0f, 65535.0f, true, false },
    { "FX par 2", 22, 0.0f, 65535.0f, true, false },
    { "Mode", 24, 0.0f, 5.0f, true, false },
    { "Timing", 25, 0.0f, 65535.0f, true, false },
    { "Latch", 26, 0.0f, 1.0f, true, false },
    { "Glissando", 27, 0.0f, 1.0f, true, false },
    { "Pitchbend 2", 28, 0.0f, 127.0f, true, false },
};
const Control rididodControls[] = {
    { "Mallet retrig", 0, 0.0f, 1.0f, true, false },
    { "Mid retrig", 1, 0.0f, 1.0f, false, false },
    { "Mallet amp", 2, 0.0f, 1.0f, false, false },
    { "Mallet decay", 3, 0.0f, 1.0f, false, false },
    { "Mallet noise", 4, 0.0f, 1.0f, false, false },
    { "Mallet noise RP", 5, 0.0f, 1.0f, false, false },
    { "Membrane decay", 6, 0.0f, 1.0f, false, false },
    { "Membrane cutoff", 7, 0.0f, 1.0f, false, false },
    { "Membrane tension", 8, 0.0f, 1.0f, false, false },
    { "Membrane phase", 9, 0.0f, 1.0f, false, false },
    { "Membrane material", 10, 0.0f, 1.0f, false, false },
    { "Membrane size", 11, 0.0f, 1.0f, false, false },
    { "Membrane shape", 12, 0.0f, 1.0f, false, false },
    { "Low freq", 13, 0.0f, 1.0f, false, false },
    { "Low res", 14, 0.0f, 1.0f, false, false },
    { "SOF freq", 15, 0.0f, 1.0f, false, false },
    { "SOF decay", 16, 0.0f, 1.0f, false, false },
    { "SOF level", 17, 0.0f, 1.0f, false, false },
    { "Mid freq", 18, 0.0f, 1.0f, false, false },
    { "Mid level", 19, 0.0f, 1.0f, false, false },
    { "Mid res", 20, 0.0f, 1.0f, false, false },
    { "Mid freq mod", 21, 0.0f, 1.0f, false, false },
    { "Mid level mod", 22, 0.0f, 1.0f, false, false },
    { "Mid attack", 23, 0.0f, 1.0f, false, false },
    { "High freq", 24, 0.0f, 1.0f, false, false },
    { "High level", 25, 0.0f, 1.0f, false, false },
    { "High res", 26, 0.0f, 1.0f, false, false },
    { "Lo-fi", 27, 0.0f, 1.0f, false, false },
    { "Hold", 28, 0.0f, 1.0f, false, false },
    { "Pitch", 29, 0.0f, 1.0f, false, false },
    { "Vel mod 1 target", 30, 0.0f, 28.0f, true, false },
    { "Vel mod 2 target", 31, 0.0f, 28.0f, true, false },
    { "Vel mod 3 target", 32, 0.0f, 28.0f, true, false },
    { "Vel mod 4 target", 33, 0.0f, 28.0f, true, false },
    { "Vel mod 1 value", 34, 0.0f, 1.0f, false, false },
    { "Vel mod 2 value", 35, 0.0f, 1.0f, false, false },
    { "Vel mod 3 value", 36, 0.0f, 1.0f, false, false },
    { "Vel mod 4 value", 37, 0.0f, 1.0f, false, false },
};
const Control ziruRedidControls[] = {
    { "Level", 0, 0.0f, 128.0f, true, true },
    { "Pan", 1, -64.0f, 64.0f, true, true },
    { "Tone", 2, -50.0f, 50.0f, true, true },
    { "Osc1 harmonics", 3, -50.0f, 50.0f, true, true },
    { "Osc1 freq", 4, 0.0f, 1000.0f, true, true },
    { "Osc1 width", 5, 0.0f, 127.0f, true, true },
    { "Osc1 sweep", 6, 0.0f, 127.0f, true, true },
    { "Osc1 decay", 7, 0.0f, 127.0f, true, true },
    { "Osc1 level", 8, 0.0f, 127.0f, true, true },
    { "Osc2 shape", 9, 0.0f, 127.0f, true, true },
    { "Osc2 freq", 10, 0.0f, 1000.0f, true, true },
    { "Osc2 width", 11, 0.0f, 127.0f, true, true },
    { "Osc2 attack", 12, 0.0f, 127.0f, true, true },
    { "Osc2 decay", 13, 0.0f, 127.0f, true, true },
    { "Osc2 level", 14, 0.0f, 127.0f, true, true },
    { "Waveform", 15, -1.0f, 17.0f, true, true },
    { "Wave tune", 16, -50.0f, 50.0f, true, true },
    { "Wave mix", 17, 0.0f, 127.0f, true, true },
    { "Retrig count", 18, 0.0f, 100.0f, true, true },
    { "Retrig rate", 19, 0.0f, 127.0f, true, true },
    { "Retrig decay", 20, 0.0f, 127.0f, true, true },
    { "Release", 21, 0.0f, 127.0f, true, true },
    { "Osc1 invert", 22, 0.0f, 1.0f, true, true },
    { "Click", 23, 0.0f, 100.0f, true, true },
    { "Voice mode", 24, 0.0f, 5.0f, true, true },
    { "Vel > osc1 freq", 25, -50.0f, 50.0f, true, true },
    { "Vel > osc1 level", 26, -50.0f, 50.0f, true, true },
    { "Vel > osc2 freq", 27, -50.0f, 50.0f, true, true },
    { "Vel > osc2 level", 28, -50.0f, 50.0f, true, true },
    { "Vel > wave tune", 29, -50.0f, 50.0f, true, true },
    { "Vel > tone", 30, -50.0f, 50.0f, true, true },
    { "Vel > osc1 harm", 31, -50.0f, 50.0f, true, true },
    { "Osc1 noise", 32, 0.0f, 1.0f, true, true },
    { "Ring mod", 33, 0.0f, 127.0f, true, true },
    { "Send level", 35, 0.0f, 128.0f, true, true },
    { "Morph amount", 37, 0.0f, 128.0f, true, true },
};
const Control rerozaFixedControls[] = {
    { "Master", 0, 0.0f, 1.0f, false, false },
    { "Tune", 1, 0.0f, 1.0f, false, false },
    { "Amp attack", 2, 0.0f, 1.0f, false, false },
    { "Amp decay", 3, 0.0f, 1.0f, false, false },
    { "Amp sustain", 4, 0.0f, 1.0f, false, false },
    { "Amp release", 5, 0.0f, 1.0f, false, false },
    { "Str1 decay", 6, 0.0f, 1.0f, false, false },
    { "Str1 decay inv", 7, 0.0f, 1.0f, true, false },
    { "Str1 damp offset", 8, 0.0f, 1.0f, false, false },
    { "Str1 damp", 9, 0.0f, 1.0f, false, false },
    { "Str1 damp sharp", 10, 0.0f, 1.0f, false, false },
    { "Str2 decay", 11, 0.0f, 1.0f, false, false },
    { "Str2 decay inv", 12, 0.0f, 1.0f, true, false },
    { "Str2 damp offset", 13, 0.0f, 1.0f, false, false },
    { "Str2 damp", 14, 0.0f, 1.0f, false, false },
    { "Str2 damp sharp", 15, 0.0f, 1.0f, false, false },
    { "Saturation", 16, 0.0f, 1.0f, false, false },
    { "String mix", 17, 0.0f, 1.0f, false, false },
    { "Stereo sep", 18, 0.0f, 1.0f, false, false },
    { "Comb ratio", 19, 0.0f, 1.0f, false, false },
    { "Comb feedback", 20, 0.0f, 1.0f, false, false },
    { "Comb feedback inv", 21, 0.0f, 1.0f, true, false },
    { "Comb level", 22, 0.0f, 1.0f, false, false },
    { "Comb level inv", 23, 0.0f, 1.0f, true, false },
    { "Lo-cut", 24, 0.0f, 1.0f, false, false },
    { "Lo-cut res", 25, 0.0f, 1.0f, false, false },
    { "Hi-cut attack", 26, 0.0f, 1.0f, false, false },
    { "Hi-cut decay", 27, 0.0f, 1.0f, false, false },
    { "Hi-cut sustain", 28, 0.0f, 1.0f, false, false },
    { "Hi-cut", 29, 0.0f, 1.0f, false, false },
    { "Hi-cut res", 30, 0.0f, 1.0f, false, false },
    { "Noise level", 31, 0.0f, 1.0f, false, false },
    { "Noise rate", 32, 0.0f, 1.0f, false, false },
    { "Hi-cut drive", 33, 0.0f, 1.0f, false, false },
    { "EG attack", 34, 0.0f, 1.0f, false, false },
    { "EG decay", 35, 0.0f, 1.0f, false, false },
    { "EG sustain", 36, 0.0f, 1.0f, false, false },
    { "EG release", 37, 0.0f, 1.0f, false, false },
    { "LFO rate", 38, 0.0f, 1.0f, false, false },
    { "Delay on", 63, 0.0f, 1.0f, true, false },
    { "Delay time", 64, 0.0f, 1.0f, false, false },
    { "Delay feedback", 65, 0.0f, 1.0f, false, false },
    { "Delay speed", 66, 0.0f, 1.0f, false, false },
    { "Delay depth", 67, 0.0f, 1.0f, false, false },
    { "Delay blur", 68, 0.0f, 1.0f, false, false },
    { "Delay wet", 69, 0.0f, 1.0f, false, false },
    { "Chorus on", 70, 0.0f, 1.0f, true, false },
    { "Chorus rate", 71, 0.0f, 1.0f, false, false },
    { "Chorus depth", 72, 0.0f, 1.0f, false, false },
    { "Chorus wet", 73, 0.0f, 1.0f, false, false },
    { "Reverb on", 74, 0.0f, 1.0f, true, false },
    { "Reverb mix", 75, 0.0f, 1.0f, false, false },
    { "Reverb decay", 76, 0.0f, 1.0f, false, false },
    { "Reverb color", 77, 0.0f, 1.0f, false, false },
    { "Str2 ratio", 111, 0.0f, 6.0f, true, false },
    { "Delay sync", 112, 0.0f, 9.0f, true, false },
    { "Transpose", 113, 0.0f, 1.0f, false, false },
};

/** Whole numbers round halves away from zero. */
float roundHalfAway (float value)
{
    return std::round (value);
}

/** Zavuvov!: the five fields of the pluck state, all whole numbers. */
std::vector<Control> pluckedControls()
{
    std::vector<Control> list;
    for (int i = 0; i < plucked::fieldCount; ++i)
        list.push_back ({ plucked::fieldNames[i], i, (float) plucked::fieldMin[i], (float) plucked::fieldMax[i], true, false });
    return list;
}

/** Reroza: the fixed controls, then seven controls for each of its eight resonators and modulators. */
std::vector<Control> rerozaControls()
{
    static std::vector<std::string> names;
    std::vector<Control> list (std::begin (rerozaFixedControls), std::end (rerozaFixedControls));
    if (names.empty())
        for (int i = 1; i <= 8; ++i)
            for (const auto* pattern : { "Res %d freq", "Res %d feedback", "Res %d on", "Mod %d source", "Mod %d amount", "Mod %d negative", "Mod %d target" })
            {
                char buffer[32] {};
                std::snprintf (buffer, sizeof (buffer), pattern, i);
                names.emplace_back (buffer);
            }
    for (int i = 1; i <= 8; ++i)
    {
        const auto* base = &names[(size_t) (i - 1) * 7];
        list.push_back ({ base[0].c_str(), 38 + i, 0.0f, 1.0f, false, false });
        list.push_back ({ base[1].c_str(), 46 + i, 0.0f, 1.0f, false, false });
        list.push_back ({ base[2].c_str(), 54 + i, 0.0f, 1.0f, true, false });
        list.push_back ({ base[3].c_str(), 75 + 4 * i, 0.0f, 8.0f, true, false });
        list.push_back ({ base[4].c_str(), 76 + 4 * i, 0.0f, 1.0f, false, false });
        list.push_back ({ base[5].c_str(), 77 + 4 * i, 0.0f, 1.0f, true, false });
        list.push_back ({ base[6].c_str(), 78 + 4 * i, 0.0f, 14.0f, true, false });
    }
    return list;
}

/** Rezuvir: the Rididod voice per pad (numbers raised by 5), the pad mixer and the global controls. */
std::vector<Control> rezuvirControls()
{
    static std::vector<std::string> padNames;
    if (padNames.empty())
        for (int p = 1; p <= rezuvirPads; ++p)
            for (const auto* suffix : { "volume", "pan", "mute", "solo" })
                padNames.push_back ("Pad " + std::to_string (p) + " " + suffix);

    std::vector<Control> list;
    for (auto control : rididodControls)
    {
        control.number += 5;
        control.perPad = true;
        list.push_back (control);
    }
    for (int p = 0; p < rezuvirPads; ++p)
    {
        const auto base = rezuvirPadWidth * p;
        const auto* names = &padNames[(size_t) p * 4];
        list.push_back ({ names[0].c_str(), base, 0.0f, 1.0f, false, false });
        list.push_back ({ names[1].c_str(), base + 1, 0.0f, 1.0f, false, false });
        list.push_back ({ names[2].c_str(), base + 2, 0.0f, 1.0f, true, false });
        list.push_back ({ names[3].c_str(), base + 3, 0.0f, 1.0f, true, false });
    }
    list.push_back ({ "Master", 705, 0.0f, 1.0f, false, false });
    list.push_back ({ "EQ on", 707, 0.0f, 1.0f, true, false });
    static const char* const bandNames[] { "EQ band 1", "EQ band 2", "EQ band 3", "EQ band 4", "EQ band 5", "EQ band 6", "EQ band 7", "EQ band 8" };
    for (int b = 0; b < 8; ++b)
        list.push_back ({ bandNames[b], 708 + b, 0.0f, 1.0f, false, false });
    list.push_back ({ "Limiter on", 716, 0.0f, 1.0f, true, false });
    list.push_back ({ "Limiter gain", 717, 0.0f, 1.0f, false, false });
    list.push_back ({ "Limiter release", 718, 0.0f, 1.0f, false, false });
    return list;
}

const std::map<InstrumentKind, std::vector<Control>>& tables()
{
    static const std::map<InstrumentKind, std::vector<Control>> all {
        { InstrumentKind::zurikick, { std::begin (zuriKickControls), std::end (zuriKickControls) } },
        { InstrumentKind::plucked, pluckedControls() },
        { InstrumentKind::rididod, { std::begin (rididodControls), std::end (rididodControls) } },
        { InstrumentKind::rezuvir, rezuvirControls() },
        { InstrumentKind::dizavuzu, { std::begin (dizaVuzuControls), std::end (dizaVuzuControls) } },
        { InstrumentKind::ziruredid, { std::begin (ziruRedidControls), std::end (ziruRedidControls) } },
        { InstrumentKind::reroza, rerozaControls() },
        { InstrumentKind::vayler, { std::begin (vaylerControls), std::end (vaylerControls) } },
    };
    return all;
}

std::optional<float> finiteOrZero (float value)
{
    return std::isfinite (value) ? value : 0.0f;
}

bool keepsModelParams (InstrumentKind kind)
{
    return kind == InstrumentKind::reroza || kind == InstrumentKind::rididod || kind == InstrumentKind::ziruredid;
}

const char* const noteNames[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

const std::vector<Control>& controlsFor (InstrumentKind kind)
{
    static const std::vector<Control> none;
    const auto found = tables().find (kind);
    return found != tables().end() ? found->second : none;
}

const Control* findControl (InstrumentKind kind, const std::string& name)
{
    for (const auto& control : controlsFor (kind))
        if (name == control.name)
            return &control;
    return nullptr;
}

int selectedZiruRedidKey (const ChannelDef& channel)
{
    if ((InstrumentKind) channel.instrument != InstrumentKind::ziruredid)
        return 0;
    if (channel.modelParams.size() <= (size_t) ziruRedidSelectedKeyIndex)
        return 60;
    const auto stored = channel.modelParams[(size_t) ziruRedidSelectedKeyIndex];
    if (! std::isfinite (stored) || std::abs (stored) > 1.0e6f)
        return 60;
    const auto key = (int) stored;
    return ziruRedidSlotOf (key) < 0 ? 60 : key;
}

int valueIndex (InstrumentKind kind, const Control& control, int pad)
{
    if (! control.perPad)
        return control.number;
    if (kind == InstrumentKind::ziruredid)
    {
        const auto slot = ziruRedidSlotOf (pad);
        return slot < 0 ? -1 : ziruRedidSlotWidth * slot + control.number;
    }
    if (kind == InstrumentKind::rezuvir)
        return rezuvirPadWidth * std::clamp (pad, 0, rezuvirPads - 1) + control.number;
    return control.number;
}

std::optional<float> readControl (const ChannelDef& channel, const Control& control, int pad)
{
    const auto index = valueIndex ((InstrumentKind) channel.instrument, control, pad);
    return index < 0 ? std::nullopt : readValue (channel, index);
}

bool writeControl (ChannelDef& channel, const Control& control, float value, int pad)
{
    if (! std::isfinite (value))
        return false;
    value = std::clamp (value, control.minimum, control.maximum);
    if (control.stepped)
        value = roundHalfAway (value);
    const auto index = valueIndex ((InstrumentKind) channel.instrument, control, pad);
    return index >= 0 && writeValue (channel, index, value);
}

std::optional<float> readValue (const ChannelDef& channel, int index)
{
    if (index < 0)
        return std::nullopt;
    const auto kind = (InstrumentKind) channel.instrument;
    const auto& state = channel.pluginState;
    if (keepsModelParams (kind))
    {
        if ((size_t) index >= channel.modelParams.size())
            return std::nullopt;
        return finiteOrZero (channel.modelParams[(size_t) index]);
    }
    if (kind == InstrumentKind::plucked)
    {
        const auto value = plucked::readField (state, index);
        return value ? std::optional<float> ((float) *value) : std::nullopt;
    }
    if (kind == InstrumentKind::rezuvir)
    {
        const auto value = rezuvirParam (state, (unsigned) index);
        return std::isfinite (value) ? std::optional<float> (value) : std::nullopt;
    }
    if (kind == InstrumentKind::zurikick)
        return isZuriKickState (state) && index < 6 ? std::optional<float> ((float) zuriKickParam (state, index)) : std::nullopt;
    if (const int at = kind == InstrumentKind::dizavuzu ? dizaVuzuParamOffset (state, index) : -1; at >= 0)
    {
        float value;
        std::memcpy (&value, state.data() + at, 4);
        return std::isfinite (value) ? std::optional<float> (value) : std::nullopt;
    }
    // The DO Vidori state is read through its engine's state reader, which this program does
    // not have yet: its values read as absent.
    return std::nullopt;
}

bool writeValue (ChannelDef& channel, int index, float value)
{
    if (index < 0 || ! std::isfinite (value))
        return false;
    const auto kind = (InstrumentKind) channel.instrument;
    auto& state = channel.pluginState;
    if (keepsModelParams (kind))
    {
        if ((size_t) index >= channel.modelParams.size())
            return false;
        channel.modelParams[(size_t) index] = value;
        return true;
    }
    if (kind == InstrumentKind::plucked)
        return plucked::writeField (state, index, value);
    if (kind == InstrumentKind::rezuvir)
    {
        if (! std::isfinite (rezuvirParam (state, (unsigned) index)))
            return false;
        setRezuvirParam (state, (unsigned) index, value);
        return true;
    }
    if (kind == InstrumentKind::zurikick)
        return setZuriKickParam (state, (unsigned) index, (std::int32_t) std::clamp (std::round ((double) value), -2147483648.0, 2147483647.0));
    if (const int at = kind == InstrumentKind::dizavuzu ? dizaVuzuParamOffset (state, index) : -1; at >= 0)
    {
        std::memcpy (state.data() + at, &value, 4);
        return true;
    }
    return false;
}

const std::vector<natives::ParamSpec>& paramSpecs (InstrumentKind kind)
{
    static const auto lists = []
    {
        std::map<InstrumentKind, std::vector<natives::ParamSpec>> all;
        for (const auto k : { InstrumentKind::zurikick, InstrumentKind::plucked, InstrumentKind::rididod, InstrumentKind::rezuvir,
                              InstrumentKind::dizavuzu, InstrumentKind::ziruredid, InstrumentKind::reroza, InstrumentKind::vayler })
        {
            auto& specs = all[k];
            for (const auto& control : controlsFor (k))
            {
                const auto add = [&] (int number, std::string name)
                {
                    natives::ParamSpec spec;
                    spec.number = number;
                    spec.name = std::move (name);
                    spec.minimum = control.minimum;
                    spec.maximum = control.maximum;
                    spec.integer = control.stepped;
                    specs.push_back (std::move (spec));
                };
                if (! control.perPad)
                    add (control.number, control.name);
                else if (k == InstrumentKind::rezuvir)
                    for (int p = 1; p <= rezuvirPads; ++p)
                        add (rezuvirPadWidth * (p - 1) + control.number, "Pad " + std::to_string (p) + " " + control.name);
                else if (k == InstrumentKind::ziruredid)
                    for (int key = 0; key < 120; ++key)
                        add (ziruRedidSlotWidth * ziruRedidSlotOf (key) + control.number,
                             noteNames[key % 12] + std::to_string (key / 12) + " " + control.name);
            }
            std::stable_sort (specs.begin(), specs.end(), [] (const auto& a, const auto& b) { return a.number < b.number; });
        }
        return all;
    }();
    static const std::vector<natives::ParamSpec> none;
    const auto found = lists.find (kind);
    return found != lists.end() ? found->second : none;
}

natives::NativeParams nativeParams (InstrumentKind kind)
{
    natives::NativeParams entry;
    entry.specs = &paramSpecs (kind);
    entry.read = [] (const ChannelDef& channel, const natives::ParamSpec& spec) { return readValue (channel, spec.number); };
    entry.write = [] (ChannelDef& channel, const natives::ParamSpec& spec, float value) { return writeValue (channel, spec.number, value); };
    return entry;
}
} // namespace drumcontrols
} // namespace kelv
