#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
struct PatchNode; // model/PatchNode.h

/** A wire between two node ports of a patcher document; node -1 is the document's input
    terminal, -2 its output terminal. */
struct PatchWire
{
    std::uint8_t kind = 0; // 0 audio, 1 notes
    std::int32_t fromNode = 0;
    std::int32_t fromPort = 0;
    std::int32_t toNode = 0;
    std::int32_t toPort = 0;
    float gain = 1.0f;
    std::uint8_t enabled = 1;
    std::vector<float> curve;

    bool operator== (const PatchWire&) const = default;
};

/** A node parameter published as a control of the patcher channel or effect slot. */
struct PatchPublished
{
    std::int32_t node = 0;
    std::int32_t parameter = 0;
    std::vector<float> values;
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
};
} // namespace kelv
