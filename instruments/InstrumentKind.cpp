#include "instruments/InstrumentKind.h"

#include <array>

namespace kelv
{
namespace
{
constexpr std::array<std::string_view, numInstrumentKinds> kindNames {
    "kick", "snare", "hat", "clap", "synth", "sampler", "audioClip", "plugin", "controller", "reroza",
    "rididod", "vuraduv", "ziruredid", "harmova", "ziveda", "vozude", "rur", "morvane", "zare", "vivurirer",
    "ri10", "zivero", "dazovuv", "zurikick", "dizavuzu", "vexic", "threeosc", "dodarar", "tranzirabass", "redizivo",
    "vesp", "plucked", "zevadez", "zezad", "drkeys", "zizuzuroza", "rezuvir", "vayler", "rurodidance", "verowave",
    "midiOut", "patcher", "soundfont", "layer", "dashboard", "voltage", "nfx", "videoplayer", "ziverooxu", "waverover"
};
} // namespace

std::string_view instrumentKindName (int kind) noexcept
{
    if (kind < 0 || kind >= numInstrumentKinds)
        return kindNames[(size_t) InstrumentKind::synth];
    return kindNames[(size_t) kind];
}

InstrumentKind instrumentKindFromName (std::string_view name) noexcept
{
    for (size_t i = 0; i < kindNames.size(); ++i)
        if (kindNames[i] == name)
            return (InstrumentKind) i;
    return InstrumentKind::synth;
}
} // namespace kelv
