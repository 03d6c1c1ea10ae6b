#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::midiout
{
/** One of the 72 controls of a MIDI Out channel. */
struct Control
{
    std::int32_t number = -1; // -1 unassigned; controller, parameter number or note velocity
    bool active = false;      // only an active control sends
    std::int32_t type = 0;    // 0 CC, 1 RPN, 2 NRPN, 3 channel aftertouch, 4 note
    std::int32_t low = 0, high = 127; // high above 127: 14-bit values
    std::int32_t channelOverride = -1;
    std::int32_t noteOff = 0; // type 4: the value that means no note sounds
    std::string fullName, shortName;

    std::int32_t valueFromNormal (float x) const noexcept;
    float normalFromValue (std::int32_t v) const noexcept;
    bool operator== (const Control&) const = default;
};

/** resetOptions bits. */
enum ResetOption : std::int32_t
{
    sendPitch = 1,
    sendBendRange = 2,
    cutPlayingNotes = 4,
    sendPan = 8,
    sendVolume = 16,
    sendProgramChange = 32
};

/** The settings of a MIDI Out channel, kept as its plugin state blob. */
struct State
{
    static constexpr int numControls = 72;

    std::int32_t version = 7;
    std::int32_t channel = 0; // 0..15
    std::int32_t reserved = -1;
    std::int32_t bankMsb = -1, bankLsb = -1;
    std::int32_t page = 0;
    std::int32_t port = 0; // 0..255
    bool sendPanVolumePitch = true;
    bool noteColorToChannel = false;
    std::int32_t patch = 0; // 0 none, p: program p - 1
    std::array<std::int32_t, numControls> values {};
    std::array<Control, numControls> controls;
    std::array<std::string, 8> pageNames { "Page 1", "Page 2", "Page 3", "Page 4", "Page 5", "Page 6", "Page 7", "Page 8" };
    std::int32_t resetOptions = 63;

    bool operator== (const State&) const = default;
};

State defaultState();
/** The default state with the general MIDI controllers on their usual controls. */
State generalMidiState();
/** The parameter of the general MIDI control for a controller number, -1 for none. */
int parameterForController (int cc) noexcept;

std::vector<std::uint8_t> encodeState (const State& state);
/** Reads a blob of any version 0..64; empty when it does not read. */
std::optional<State> parseState (const std::vector<std::uint8_t>& bytes);
/** parseState, or the default state. */
State decodeState (const std::vector<std::uint8_t>& bytes);

/** Where a MIDI Out channel sends: its MIDI channel, port, patch and bank select (-1 none). */
struct Routing
{
    std::int32_t channel = 0;
    std::int32_t port = 0;
    std::int32_t patch = 0;
    std::int32_t bankMsb = -1;
    std::int32_t bankLsb = -1;

    bool operator== (const Routing&) const = default;
};

Routing readRouting (const std::vector<std::uint8_t>& bytes);
void updateState (std::vector<std::uint8_t>& blob, const Routing& routing);

/** Parameter 0 is the patch, 1..72 the controls. */
float parameterValue (const State& s, int index) noexcept;
std::optional<int> setParameterValue (State& s, int index, float value01) noexcept;

std::string typeName (int type);
std::string controlShortLabel (const Control& c);
std::string controlFullName (const Control& c);
int patchFromNormal (float x) noexcept;
float normalFromPatch (int p) noexcept;

// Packed messages: status in bits 0-7, first data byte in bits 8-14, second in bits 16-22.
int controlMessages (const State& s, int index, int value, int& soundingNote, std::int32_t* out);
int programChangeMessage (const State& s, std::int32_t* out);
std::int32_t resetAllControllersMessage (const State& s);
/** The send-all burst; soundingNotes holds the 72 notes the note controls hold. */
int sendAllMessages (const State& s, int pan, int volume, int bend, int* soundingNotes, std::int32_t* out);

int panToController (float pan) noexcept;
int volumeToController (float volume) noexcept;
int centsToBend (float cents) noexcept;
const char* controllerName (int cc) noexcept;

/** The state blob a preset file image carries (its first plugin-data event); empty for none. */
std::vector<std::uint8_t> drstPayload (const std::vector<std::uint8_t>& file);
/** A preset file image holding the state. */
std::vector<std::uint8_t> writeDrst (const State& state);
} // namespace kelv::midiout
