#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct PatchNode; // model/PatchNode.h

/** A wire between two node pins of a patcher document; node -1 is the document's input
    terminal, -2 its output terminal, -3 its surface (a source of control wires only). */
struct PatchWire
{
    static constexpr std::uint8_t audio = 0, midi = 1, control = 2;
    /** Control source pins from here on read back a parameter of the source node. */
    static constexpr std::int32_t parameterPin = 0x100000;

    std::uint8_t kind = 0; // 0 audio, 1 MIDI, 2 control
    std::int32_t from = -1;
    std::int32_t fromPin = 0;
    std::int32_t to = -2;
    std::int32_t toPin = 0;
    float gain = 1.0f;
    std::uint8_t enabled = 1;
    std::vector<float> curve;

    bool operator== (const PatchWire&) const = default;
};

/** A node parameter published as a control of the patcher channel or effect slot. */
struct PatchPublished
{
    std::int32_t node = 0; // -1: an empty placeholder that keeps later indexes stable
    std::int32_t pin = 0;
    std::vector<float> curve;
    std::string name;

    bool operator== (const PatchPublished&) const = default;
};

/** A control of a document's surface; an X-Y pad (kind 4) has a second value. */
struct SurfaceControl
{
    static constexpr std::uint8_t xyPad = 4;

    static constexpr std::uint8_t noMidi = 255;

    std::uint8_t kind = 0; // 0 knob, 1 slider, 2 button, 3 check box, 4 X-Y pad
    std::string name;
    float value = 0.0f;
    float value2 = 0.0f;
    float x = 40.0f;
    float y = 40.0f;
    float size = 1.0f;                // 0.5..3
    std::uint8_t midiType = noMidi;   // 0 CC, 1 RPN, 2 NRPN, 3 channel pressure, 5 note
    std::int32_t midiNumber = 0;      // 0..16383
    std::int32_t midiLow = 0;
    std::int32_t midiHigh = 127;      // above 127: 14-bit messages

    bool operator== (const SurfaceControl& o) const
    {
        // only an X-Y pad has a second value
        return kind == o.kind && name == o.name && value == o.value && (kind != xyPad || value2 == o.value2)
               && x == o.x && y == o.y && size == o.size && midiType == o.midiType && midiNumber == o.midiNumber
               && midiLow == o.midiLow && midiHigh == o.midiHigh;
    }
};

/** The document of a patcher instrument or effect. Its nodes hold whole channels and effect
    slots, so the special members are defined where PatchNode is complete. */
struct PatcherDoc
{
    std::vector<PatchNode> nodes;
    std::vector<PatchWire> wires;
    std::vector<PatchPublished> published;
    std::array<float, 4> io { 30.0f, 150.0f, 560.0f, 150.0f }; // input box x, y; output box x, y
    std::vector<std::int32_t> outputTracks;                      // first: the insert a patcher slot feeds
    std::vector<std::int32_t> fromMidiPorts;
    std::vector<std::int32_t> toMidiPorts;
    bool fromNotesHidden = false;
    std::vector<SurfaceControl> surface;
    std::array<float, 2> surfaceAt { 30.0f, 30.0f };

    PatcherDoc();
    PatcherDoc (const PatcherDoc&);
    PatcherDoc (PatcherDoc&&) noexcept;
    PatcherDoc& operator= (const PatcherDoc&);
    PatcherDoc& operator= (PatcherDoc&&) noexcept;
    ~PatcherDoc();

    bool operator== (const PatcherDoc& other) const;

    /** Index of the published control for a node's parameter, appended when absent. */
    int publish (int node, int parameter, const std::string& name);

    // Editing operations. A node index out of range, a negative pin or a control index outside
    // the surface makes an operation a no-op with an empty result.
    int addNode (PatchNode node);
    /** Erases node n with its wires; its published entries become placeholders. */
    void removeNode (int n);
    std::vector<int> paramInsOf (int n) const;
    std::vector<int> paramOutsOf (int n) const;
    int publishedIndex (int node, int pin) const;
    void setParamPin (int n, int pin, bool on, const std::string& name);
    void setPinFlag (int n, int pin, bool on);
    void dropUnwiredParamPins (int n, bool inputs);
    bool nodeHasWires (int n) const;
    void removeWiresOf (int n);
    int addSurfaceControl (SurfaceControl control);
    /** Erases control i; wires from its surface values go, later values move down. */
    void removeSurfaceControl (int i);
    /** Appends a valid wire that is not there yet; false when refused. */
    bool addWire (const PatchWire& wire);
    std::vector<int> shownMidiInPorts() const;
    std::vector<int> shownMidiOutPorts() const;
    int midiOutPinCount (int n) const;
    bool showsNoteInput (bool showHidden) const;
    void pruneMidiPorts (bool inputs);
    /** Number of values the surface controls give (two for an X-Y pad). */
    int surfaceValueCount() const;
    /** Whether a graph built from this document can take the other by value updates alone. */
    bool sameStructure (const PatcherDoc& other) const;
};
} // namespace kelv
