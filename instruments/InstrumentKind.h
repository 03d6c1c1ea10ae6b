#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelv
{
/** The sound source a channel names; stored in a channel as a byte. */
enum class InstrumentKind : std::uint8_t
{
    kick = 0,
    snare = 1,
    hat = 2,
    clap = 3,
    synth = 4,
    sampler = 5,
    audioClip = 6,
    plugin = 7,
    controller = 8,
    reroza = 9,
    rididod = 10,
    vuraduv = 11,
    ziruredid = 12,
    harmova = 13,
    ziveda = 14,
    vozude = 15,
    rur = 16,
    morvane = 17,
    zare = 18,
    vivurirer = 19,
    ri10 = 20,
    zivero = 21,
    dazovuv = 22,
    zurikick = 23,
    dizavuzu = 24,
    vexic = 25,
    threeosc = 26,
    dodarar = 27,
    tranzirabass = 28,
    redizivo = 29,
    vesp = 30,
    plucked = 31,
    zevadez = 32,
    zezad = 33,
    drkeys = 34,
    zizuzuroza = 35,
    rezuvir = 36,
    vayler = 37,
    rurodidance = 38,
    verowave = 39,
    midiOut = 40,
    patcher = 41,
    soundfont = 42,
    layer = 43,
    dashboard = 44,
    voltage = 45,
    nfx = 46,
    videoplayer = 47,
    ziverooxu = 48,
    waverover = 49
};

constexpr int numInstrumentKinds = 50;

/** The project-file name of a kind; kinds above 49 are written as "synth". */
std::string_view instrumentKindName (int kind) noexcept;

/** The kind of a project-file name (exact match); "synth" (4) when no name matches. */
InstrumentKind instrumentKindFromName (std::string_view name) noexcept;
} // namespace kelv
