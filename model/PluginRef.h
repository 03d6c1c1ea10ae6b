#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv
{
/** A hosted plugin as imported project data describes it (format, identifiers, file, state and
    the plugin wrapper's options). Format 0 means the record is empty. */
struct ForeignPlugin
{
    std::uint8_t format = 0; // 0 none, 1 VST2, 2 VST3, 3 CLAP, 4 other
    std::int32_t uniqueId = 0;
    std::array<std::uint8_t, 16> classId {};
    bool hasClassId = false;
    std::string pluginId;
    std::string name;
    std::string vendor;
    std::string file;
    std::vector<std::uint8_t> state;
    std::int32_t midiInPort = -1;
    std::int32_t midiOutPort = -1;
    std::uint32_t wrapperVersion = 0;
    std::uint32_t flags = 0;
    std::uint32_t flags2 = 0;
    std::uint32_t flags3 = 0;
    bool hasFlags = false;
    bool hasFlags3 = false;
    std::int32_t bendRange = -1;

    bool operator== (const ForeignPlugin&) const = default;
};

/** Reference to a hosted plugin held by a channel or an effect slot, with its hosting options. */
struct PluginRef
{
    std::string id;
    std::string name;
    std::string state; // base64 text of the plugin's own state
    ForeignPlugin foreign;
    bool fixedBuffers = false;
    bool separateProcess = false;
    bool maxSizeBuffers = false;
    bool threaded = true;
    bool allowIdleBypass = true;
    bool hostMaxBuffer = false;
    std::int32_t midiInPort = -1;
    std::int32_t midiOutPort = -1;
    bool notifyRender = true;
    float latencyMs = -1.0f; // negative: use the latency the plugin reports
    bool releaseVelocity = true;
    bool sendBendRange = false;
    std::int32_t bendRange = 12;
    bool modXAftertouch = false;
    bool allNotesOffOnStop = true;
    bool resetOnFlush = true;
    bool sendLoopPosition = true;

    /** Equal when the id, the state, the foreign part and every option agree; the display name
        is not compared. */
    bool operator== (const PluginRef& other) const;
};

/** The imported plugin a native channel or effect was converted from. */
struct DrOrigin
{
    std::string name;
    std::vector<std::uint8_t> state;
    std::uint64_t print = 0;

    bool operator== (const DrOrigin&) const = default;
};

/** Rendered audio that takes the place of a channel's or insert's live sound. */
struct StandIn
{
    std::uint64_t pattern = 0; // uid of the rendered pattern, 0 none
    bool loop = false;
    std::string path;
    std::string hash;
    std::int64_t length = 0;
    std::string plugin;
    std::string by;

    bool operator== (const StandIn&) const = default;
};
} // namespace kelv
