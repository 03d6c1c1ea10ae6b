#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelv
{
struct ChannelDef;
}

namespace kelv::nfx
{
/** The seven note-effect kinds; a value above 6 is unknown. */
enum Kind : std::uint8_t
{
    keyMapper = 0,
    colorMapper = 1,
    envelope = 2,
    keyboardSplitter = 3,
    levelScaler = 4,
    sequencer = 5,
    scriptKind = 6
};

/** A note-effect channel's configuration, kept in its plugin-state blob ("KWFX" header). */
struct State
{
    Kind kind = keyMapper;
    std::int32_t port = 0; // the MIDI port of output 1
    std::vector<std::uint8_t> payload;
    std::uint32_t tag = 0; // 0: none
};

std::optional<State> decodeState (const std::vector<std::uint8_t>& blob);
std::vector<std::uint8_t> encodeState (const State& state);

/** Makes the channel a note-effect channel of the kind with default settings. */
void initChannel (ChannelDef& channel, Kind kind);
std::optional<Kind> channelKind (const ChannelDef& channel);

const char* kindName (Kind kind) noexcept;
/** The kind whose title matches the name, ignoring ASCII case. */
std::optional<Kind> kindFromName (std::string_view name) noexcept;
std::vector<std::uint8_t> defaultPayload (Kind kind);
int outputCount (Kind kind);
int shownOutputCount (Kind kind);
std::string outputName (Kind kind, int index);

// The Script kind's payload: a length word and the preset text.
std::optional<std::string> decodeScriptPayload (const std::vector<std::uint8_t>& payload);
std::vector<std::uint8_t> encodeScriptPayload (const std::string& presetText);
std::string defaultScriptPreset();
std::string scriptSource (const std::string& presetText);
void setScriptSource (std::string& presetText, const std::string& source);
std::vector<std::pair<std::string, std::string>> scriptParameters (const std::string& presetText);
void setScriptParameters (std::string& presetText, const std::vector<std::pair<std::string, std::string>>& parameters);
std::optional<size_t> findSurfaceSection (const std::string& presetText);
} // namespace kelv::nfx
