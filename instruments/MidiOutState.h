#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::midiout
{
/** One control of a MIDI Out channel: a controller it sends and the value range of its knob. */
struct Control
{
    std::string name;
    std::int32_t controller = -1; // MIDI controller number, -1 none
    std::int32_t min = 0;
    std::int32_t max = 127;
    std::int32_t value = 0;
    bool changed = false;

    bool operator== (const Control&) const = default;
};

/** The settings of a MIDI Out channel, kept as its plugin state blob. */
struct State
{
    static constexpr int numControls = 72;

    std::uint32_t version = 7;
    std::int32_t midiChannel = 0; // 0..15
    std::int32_t port = 0;        // 0..255
    bool mapNoteColour = false;   // "Map note color to MIDI channel"
    std::int32_t program = 0;     // 0..128
    std::array<Control, numControls> controls;

    /** Version 7, MIDI channel 0, and the twelve standard controls on their controller numbers. */
    State();

    bool operator== (const State&) const = default;

    /** n = 0: the program; n = 1..72: control n - 1; 0..1. */
    float controlValue01 (int n) const;
    /** Sets a value from its 0..1 form (a non-finite x counts as 0); false for any other n. */
    bool setControlValue01 (int n, float x);
};

/** Reads a MIDI Out channel's state blob; the defaults when the blob is unreadable. */
State decodeState (const std::vector<std::uint8_t>& bytes);

/** The blob of a state (u32 version 7 first, little-endian). Never fails. */
std::vector<std::uint8_t> encodeState (const State& state);

/** Where a MIDI Out channel sends: its MIDI channel, port, patch and bank select (-1 none). */
struct Routing
{
    std::int32_t channel = 0; // 0..15
    std::int32_t port = 0;    // 0..255
    std::int32_t patch = 0;   // 0..128
    std::int32_t bankMsb = -1;
    std::int32_t bankLsb = -1;

    bool operator== (const Routing&) const = default;
};

/** The routing of a state blob; channel 0, port 0, patch 0 and no banks when it is unreadable. */
Routing readRouting (const std::vector<std::uint8_t>& bytes);

/** The MIDI Out control index a controller number maps to; -1 for none. */
std::int32_t controlIndexForCc (std::int32_t controller);
} // namespace kelv::midiout
