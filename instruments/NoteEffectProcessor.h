#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kelv::nfx
{
/** A note processor placed before an instrument; the rack feeds it the channel's notes. */
class Processor
{
public:
    virtual ~Processor() = default;
    virtual int kind() const noexcept = 0;
    virtual void prepare (double sampleRate) = 0;
    virtual void loadState (const std::vector<std::uint8_t>& payload) = 0;
    virtual void setParameter (int index, float value) = 0;
    virtual void programChange (int program) = 0;
    virtual float readout (int index) = 0;
    virtual void setSecondValue (int value) = 0;
};

/** A decoded note-effect channel state. */
struct State
{
    int kind = 0;
    int firstValue = 0;
    std::vector<std::uint8_t> payload;
    int secondValue = 0;
};

/** Decodes a note-effect channel state; empty when it is short, has no header or names a kind
    no processor exists for. */
std::optional<State> decodeState (const std::vector<std::uint8_t>& bytes);

/** A new processor for a decoded state; null for a kind without one. */
std::unique_ptr<Processor> createProcessor (const State& state);

// ---- Kinds and events shared by note effects and patchers (NoteEffectKinds.cpp) -----------

enum class Kind : std::uint8_t
{
    keyMapper = 0,
    colorMapper = 1,
    envelope = 2,
    keyboardSplitter = 3,
    levelScaler = 4,
    sequencer = 5,
    script = 6
};

/** A note event passed between note effects and patcher nodes. */
struct Event
{
    std::uint8_t type = 0; // 0 note on, 1 note off, 2 per-key value, 3 program change
    std::int32_t time = 0;
    std::int32_t output = 0;
    std::int32_t voice = 0;
    std::int32_t key = 60;
    float velocity = 0.0f;
    float pan = 0.0f;
    float pitch = 0.0f;
    float modX = 0.5f, modY = 0.5f;
    float release = 0.5f;
    std::int32_t channel = 0;
    std::uint8_t flag = 0;
    std::uint8_t perKeyKind = 0;
    float value = 0.0f;
};

/** A block's events; a writer drops what does not fit. */
struct EventBuffer
{
    static constexpr int capacity = 1024;
    std::array<Event, capacity> events {};
    std::int32_t count = 0;
};

const char* kindName (Kind kind) noexcept;
/** The kind whose title matches the name, ignoring ASCII case. */
std::optional<Kind> kindFromName (std::string_view name) noexcept;
/** Key in the low 7 bits, MIDI channel in the next 4. */
constexpr int voiceKey (int key, int channel) noexcept { return ((channel << 7) & 0x7FF) | (key & 0x7F); }
Event makeProgramChange (int program, int time) noexcept;
/** Orders by time, note-offs first among equal times, otherwise keeping the order. */
void sortEvents (EventBuffer& buffer) noexcept;
} // namespace kelv::nfx
