#pragma once

#include <cstdint>
#include <memory>
#include <optional>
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
} // namespace kelv::nfx
