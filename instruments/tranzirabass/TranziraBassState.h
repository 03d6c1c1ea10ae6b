#pragma once

// The Darazadevo Zide channel's saved state (the DR plugin's own blob, kept byte for byte) and the
// wave lists read as data from the generator's engine file.
#include "presets/natives/NativeParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelv
{
struct DrpImportOptions;
}

namespace kelv::tranzirabass
{
constexpr int programCount = 128;
constexpr int stepCount = 32;
constexpr int soundValueCount = 100;
constexpr int soundParamCount = 42;

struct Step
{
    bool slide = false, gate = false, accent = false;
    std::int32_t note = 60;
    double unused = 0.5;
    float velocity = 0.5f;
};

/** Blob positions of one step's fields; 0 where the step has none. */
struct StepPositions
{
    std::uint32_t version = 0, slide = 0, note = 0, gate = 0, accent = 0, end = 0;
};

struct Pattern
{
    std::array<Step, stepCount> steps {};
    std::array<StepPositions, stepCount> positions {};
    std::uint32_t lengthPosition = 0;
    std::int32_t length = 16;
    double tempo = 125.0, swing = 0.0, gateLength = 0.66;
    bool tempoFlag = false;
};

struct Program
{
    std::int32_t soundIndex = 0, patternIndex = 0, noteOffset = 0;
};

struct DrState
{
    bool valid = false;
    std::int32_t version = 0, playingProgram = 0, editedProgram = 0;
    std::int32_t sequencerOn = 0; // 4 when on
    std::int32_t engineModel = 0, versionThreeWord = 4;
    bool editFollowsPlay = false;
    float transpose = 0.0f;
    std::array<Program, programCount> programs {};
    std::vector<float> soundValues = std::vector<float> ((size_t) programCount * soundValueCount, 0.0f);
    std::array<std::uint32_t, programCount> soundOffsets {};
    std::vector<Pattern> patterns = std::vector<Pattern> (programCount);
    std::uint32_t payloadPosition = 0, sequencerWordPosition = 0, programWordPosition = 0;

    const float* sound (int index) const noexcept { return soundValues.data() + (size_t) index * soundValueCount; }
    const Pattern& editedPattern() const noexcept { return patterns[(size_t) programs[(size_t) editedProgram].patternIndex]; }

    /** A sequencer parameter (100, 101, 110..189) of the edited program's pattern. */
    std::optional<float> sequencerParam (int number) const;
};


DrState parseDrState (const std::vector<std::uint8_t>& blob);
bool isValidDrState (const std::vector<std::uint8_t>& blob);

/** The 124 parameters sorted by number, built once: the 42 sound values, then the sequencer's. */
const std::vector<natives::ParamSpec>& paramSpecs();
const natives::ParamSpec* findParam (int number) noexcept;
/** The parameter access of the channel kind: reads and writes the channel's state blob. */
natives::NativeParams nativeParams();

std::optional<float> readParam (const std::vector<std::uint8_t>& blob, int number);
/** Writes one parameter into the blob; an accent on a step without an accent byte inserts it. */
bool writeParam (std::vector<std::uint8_t>& blob, int number, float value);
bool writeSequencerParam (std::vector<std::uint8_t>& blob, const DrState& state, int number, float value);
unsigned soundParamOffset (const std::vector<std::uint8_t>& blob, unsigned index);
bool selectProgram (std::vector<std::uint8_t>& blob, unsigned program);

struct PatternView
{
    struct Cell
    {
        std::int32_t note = 0;
        std::uint8_t gate = 0, slide = 0, accent = 0;
    };
    std::int32_t editedProgram = 0, noteOffset = 0, length = 0;
    bool sequencerOn = false;
    std::array<Cell, stepCount> steps {};
    bool valid = false;
};
PatternView readPatternView (const std::vector<std::uint8_t>& blob);
bool clearPattern (std::vector<std::uint8_t>& blob);
bool shiftPatternOctaves (std::vector<std::uint8_t>& blob, int octaves);

/** A single-cycle wave: `length` samples and a copy of the first after them. */
struct Wave
{
    std::vector<float> samples;
    std::int32_t length = 0;
};

struct DllData
{
    std::vector<Wave> first, second; // the tables of 57 and of 55 waves
};

/** Finds the table of `count` RIFF waves in the file's bytes and converts it; false when none is whole. */
bool extractWaves (const std::vector<std::uint8_t>& bytes, std::uint32_t count, std::vector<Wave>& list);

/** Both wave lists of an engine file's bytes; null when the bytes are no such file. */
std::shared_ptr<const DllData> dllDataFromBytes (const std::vector<std::uint8_t>& bytes);

/** The wave lists of the engine file at the path, shared while anyone holds them; null when the
    file is missing or holds no wave tables. */
std::shared_ptr<const DllData> loadDllData (const std::string& path);

/** The engine file's place in a DO Rodive installation (empty when none is known). */
std::string engineFilePath (const DrpImportOptions& folders);
} // namespace kelv::tranzirabass

namespace kelv
{
bool tranziraBassDataAvailable (const std::string& path);
}
