#pragma once

// The MIDI and audio preferences the settings pages edit and the engine applies.

#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <string>
#include <utility>
#include <vector>

namespace kelv
{
namespace prefs
{
struct MidiInputPrefs
{
    std::string name;
    bool enabled = true;
    std::int32_t channel = 0; // 0 any, 1..16 only that channel
    std::int32_t target = -1; // channel-deck channel, -1 the selected channels
    bool operator== (const MidiInputPrefs&) const = default;
};

struct MidiOutputPrefs
{
    std::string name;
    bool sendSync = false;
    std::string syncKind = "clock";
    std::int32_t offsetMs = 0;
    bool sendNotesOff = false;
    bool operator== (const MidiOutputPrefs&) const = default;
};
} // namespace prefs

/** The MIDI settings record behind "midi-settings.txt". */
struct MidiSettings
{
    std::vector<prefs::MidiInputPrefs> inputs;
    std::vector<prefs::MidiOutputPrefs> outputs;
    std::string clockInDevice;
    std::int32_t clockInOffsetMs = 0;
    std::vector<MidiLink> links;
    std::int32_t velocityCurve = 0; // 0 linear, 1 soft, 2 hard, 3 fixed
    bool pickup = false;
    std::int32_t songMarkerJump = 0;
    std::int32_t performanceChannel = 0;
};

namespace prefs
{
/** Reads the text of "midi-settings.txt"; an empty text gives the defaults. */
MidiSettings parseMidiSettings (const std::string& text);
/** The text of "midi-settings.txt" (LF line ends). */
std::string formatMidiSettings (const MidiSettings& settings);
/** The entry with that name, else the default entry for it. */
MidiInputPrefs findMidiInputPrefs (const MidiSettings& settings, const std::string& deviceName);
/** Replaces the entries of the same name; appends unless the entry is the default. */
void setInputPrefs (MidiSettings& settings, const MidiInputPrefs& entry);
void setOutputPrefs (MidiSettings& settings, const MidiOutputPrefs& entry);
/** Velocity 0..1 through a curve: 1 soft (v^0.6), 2 hard (v^1.7), 3 fixed (1), else linear; 0 stays 0. */
float velocityCurve (float velocity, int curve);

struct MidiInputPlan
{
    std::vector<std::string> enable, reopen, disable;
};
/** Which inputs to enable, re-open (wanted, enabled and new since the last look) and disable. */
MidiInputPlan resolveMidiInputs (const MidiSettings& settings, const std::vector<std::pair<std::string, std::string>>& available,
                                 const std::vector<std::string>& known, const std::vector<std::string>& enabled);

/** The first device buffer size: at least 512 frames up to 50 kHz, 1024 up to 100 kHz, 2048 above,
    where the device offers such a size. */
/** Controller pickup: whether a hardware value may move a control now. */
struct PickupState
{
    bool engaged = false;
    float lastHardware = -1.0f;
    float lastApplied = -1.0f;
};
bool pickupAllows (PickupState& state, float current, float hardware, float tolerance);

int chooseBufferSize (const juce::Array<int>& sizes, int current, double sampleRate);
int clampUndoLevels (int levels);
double samplesToMs (int samples, double sampleRate);
} // namespace prefs
} // namespace kelv
