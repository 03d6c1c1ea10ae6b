#pragma once

#include "presets/natives/NativeParams.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelv
{
struct ChannelDef;
}

namespace kelv::zizuzuroza
{
/** The decoded first 60 bytes of a state: twelve parameters and three choices. */
struct Settings
{
    std::array<int32_t, 12> params { 204, 50, 611, 611, 0, 180, 0, 0, 0, 0, 0, 228 };
    int32_t transientsSource = 0; // effective: "Key to" 3 with source 0 reads as 2
    int32_t keyTo = 0;
    int32_t tempoLock = 2; // 1 = locked, anything else = free
};

constexpr size_t stateSize = 428;
constexpr size_t envelopeOffset = 64;
constexpr size_t envelopeSize = 364;

int paramCount() noexcept;
/** Limits of parameter i (0..11); (0, 0) otherwise. */
std::pair<int32_t, int32_t> paramLimits (int i) noexcept;
std::optional<int32_t> param (const std::vector<uint8_t>& state, int i);
bool setParam (std::vector<uint8_t>& state, int i, int value);
/** 0 the effective transients source, 1 "Key to", 2 tempo locked (1 or 0). */
std::optional<int32_t> choice (const std::vector<uint8_t>& state, int which);
bool setChoice (std::vector<uint8_t>& state, int which, int value);
std::vector<uint8_t> defaultState();
bool isValidState (const std::vector<uint8_t>& state) noexcept;

/** Whether bytes look like a saved DR state of this generator (version 1..7). */
bool isDrState (const std::vector<uint8_t>& bytes) noexcept;
/** Decodes a DR state; the envelope bytes (364) are kept when the state carries them. */
bool readDrState (const std::vector<uint8_t>& bytes, Settings& out, std::vector<uint8_t>* envelope = nullptr);
/** The state made from a DR state; an envelope override of exactly 364 bytes wins. Empty when the
    bytes are not a DR state. */
std::vector<uint8_t> importDrState (const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& envelopeOverride);

/** The settings of a valid state (its tempo lock the byte at offset 60). */
std::optional<Settings> decodeState (const std::vector<uint8_t>& state);

struct ParamDescription
{
    int32_t number = 0;
    const char* name = "";
    float minimum = 0.0f, maximum = 0.0f;
    uint8_t stepped = 1;
};

/** The 15 descriptions (parameters 0..11, choices as 12..14), ordered by number. */
const std::vector<ParamDescription>& paramSpecs();
std::optional<float> readNativeParam (const ChannelDef& channel, int number);
bool writeNativeParam (ChannelDef& channel, int number, float x);
} // namespace kelv::zizuzuroza

namespace kelv::natives
{
/** The Rurodi Zizuzuroza parameters for the parameter registry. */
NativeParams zizuzurozaParams();
} // namespace kelv::natives
