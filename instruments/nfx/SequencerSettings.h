#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelv::nfx
{
/** The Sequencer's bank: 128 step programs, up to 16 chains and the bank-wide values, stored as
    the chunked payload of the Sequencer kind. Bytes that hold values are signed. */
struct SequencerSettings
{
    struct Chain
    {
        std::vector<std::uint8_t> params { 0x00, 0xFF, 0xFF, 0xFF, 0xFF };
        std::array<std::int8_t, 8> sequence { -1, -1, -1, -1, -1, -1, -1, -1 };
        std::array<char, 48> name {};
    };

    struct Program
    {
        std::vector<std::uint8_t> values;
        std::array<char, 48> name {};
        std::array<std::array<std::int8_t, 64>, 6> lanes {};
        std::vector<std::vector<std::uint8_t>> extras; // whole sub-chunks kept as read
    };

    /** The factory bank. */
    SequencerSettings();
    /** Version 2 and the chunk-2 bytes, nothing else: where decoding starts. Not a usable bank. */
    static SequencerSettings bare();

    std::int32_t version = 2;
    std::uint32_t bankVersion = 1;
    std::vector<std::uint8_t> fixedValues, sharedValues;
    std::vector<Chain> chains;
    std::vector<Program> programs;
    std::vector<std::vector<std::uint8_t>> bankExtras;
    std::vector<std::uint8_t> extra2, extra3;

    int currentProgram() const noexcept;
    Program& program() { return programs[(size_t) currentProgram()]; }
    static int minimum (int id) noexcept;
    static int maximum (int id) noexcept;
    static bool isPerProgram (int id) noexcept;
    int value (int id) const noexcept { return value (id, currentProgram()); }
    int value (int id, int program) const noexcept;
    void setValue (int id, int v);
    std::string programName (int program) const;
    void setProgramName (int program, const std::string& text);
    void rotate (int steps);

};

std::optional<SequencerSettings> decodeSequencer (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeSequencer (const SequencerSettings& settings);
} // namespace kelv::nfx
