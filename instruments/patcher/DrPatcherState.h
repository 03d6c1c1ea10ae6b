#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct DrPatcherModule
{
    std::string name;
    std::vector<std::uint8_t> state;
    bool isGenerator = false;
    std::int64_t id = 0;
    std::int32_t flags = 0; // bit 2: switched off
    std::string label;
    float x = 0.0f, y = 0.0f;
    bool hasPosition = false;
};

struct DrPatcherPort
{
    std::int64_t id = 0;
    std::int32_t module = -1; // -1 a port of the patcher itself
    bool isInput = false;
    std::int32_t index = 0;
    std::int32_t type = 0; // 0 audio, 1 MIDI, 2 control
    std::string name;
    std::int32_t flags = 0;
};

struct DrPatcherWire
{
    std::int64_t destination = 0;
    std::int64_t source = 0;
    float gain = 1.0f;
    std::int32_t type = 0;
    bool ignored = false;
};

struct DrPatcherLink
{
    std::int64_t port = 0;
    std::int32_t parameter = 0;
};

struct DrPatcherBranch
{
    std::vector<std::int32_t> modules;
    float gain = 1.0f;
    std::int32_t bus = 0;
};

/** Series-parallel form of a patcher's audio wiring. */
struct PatcherExpr
{
    static constexpr std::int32_t plainWire = 0, moduleLeaf = 1, inSeries = 2, inParallel = 3;

    std::int32_t kind = plainWire;
    std::int32_t module = -1;
    std::int32_t bus = -1;
    float gain = 1.0f;
    std::vector<PatcherExpr> children;
};

/** What a saved DR Patcher state holds, with analyses of its audio wiring. */
struct DrPatcherState
{
    std::vector<DrPatcherModule> modules;
    std::vector<std::int32_t> series;
    std::vector<DrPatcherBranch> branches;
    std::vector<std::int32_t> trunk;
    std::int32_t splitter = -1;
    std::int32_t generator = -1;
    std::optional<PatcherExpr> expression;
    std::vector<DrPatcherPort> ports;
    std::vector<DrPatcherWire> wires;
    std::vector<DrPatcherLink> links;
    std::array<float, 4> ioPositions {};
    bool hasIoPositions = false;
};

/** Reads a saved DR Patcher state; empty when the container does not read. Never reads past the end. */
std::optional<DrPatcherState> parsePatcher (const std::vector<std::uint8_t>& state);

/** The MIDI port a patcher port stands for: -1 the notes, -2 none. */
int drPatcherMidiPort (const DrPatcherPort& port);
} // namespace kelv
