#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelv
{
/** One program of a hosted plugin: its name and normalised parameter values, kept bit for bit. */
struct Vst2Program
{
    std::string name;
    std::vector<float> params;
};

/** A program (".fxp") or bank (".fxb") file of a hosted plugin in memory. */
struct Vst2Preset
{
    enum Type : std::int32_t
    {
        programParams = 0,
        programChunk = 1,
        bankParams = 2,
        bankChunk = 3
    };

    std::int32_t type = programParams;
    std::int32_t fxId = 0;
    std::int32_t fxVersion = 0;
    std::int32_t currentProgram = 0;
    std::int32_t numPrograms = 0;
    std::string name;
    std::vector<Vst2Program> programs;
    std::vector<std::uint8_t> chunk;
};

/** A cursor over bytes the caller keeps alive. A read past the end clears ok, yields nothing and
    leaves pos; once cleared, ok stays cleared. */
struct FxpReader
{
    const std::vector<std::uint8_t>& bytes;
    std::uint64_t pos = 0;
    bool ok = true;

    explicit FxpReader (const std::vector<std::uint8_t>& b) : bytes (b) {}

    std::uint64_t remaining() const noexcept { return pos <= bytes.size() ? bytes.size() - pos : 0; }
    std::uint32_t read32();
};

/** Reads one program record: kind 0 for parameter values, 1 for a chunk; nothing for a short or
    damaged record. Stores the record's plugin id and version into the preset. */
std::optional<std::pair<std::int32_t, Vst2Program>> readFxpProgram (FxpReader& reader, Vst2Preset& preset);

/** The next count bytes, or nothing (with ok cleared) when fewer remain. */
std::vector<std::uint8_t> readFxpBytes (FxpReader& reader, std::uint64_t count);

/** A whole program or bank file; nothing for a file that is short, damaged or of another kind. */
std::optional<Vst2Preset> readFxpPreset (const std::vector<std::uint8_t>& bytes);

/** The complete file for the preset's type; empty for an unknown type. */
std::vector<std::uint8_t> writeFxpPreset (const Vst2Preset& preset);

/** Appends one program record, in the chunk form or with the program's values. */
void writeFxpProgram (std::vector<std::uint8_t>& out, const Vst2Preset& preset, const Vst2Program& program, bool chunkForm);

void appendBigEndian32 (std::vector<std::uint8_t>& out, std::uint32_t value);
} // namespace kelv
