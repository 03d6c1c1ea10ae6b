#pragma once

#include "fx/classic4/RavizadState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelv::ziveda
{
struct Patch;
class Synth;
} // namespace kelv::ziveda

// The Ravizad's internal carrier: a chord of held notes played on the FM engine from the patch
// carried in the slot state. The chord starts when the carrier is prepared and never stops.
namespace kelv::ravizad
{
class Carrier
{
public:
    virtual ~Carrier() = default;
    virtual void prepare (double sampleRate) = 0;
    /** Interleaved stereo, any number of frames. */
    virtual void render (float* interleaved, int frames) noexcept = 0;
};

class ZivedaCarrier final : public Carrier
{
public:
    static constexpr int chunk = 512;

    ZivedaCarrier (std::shared_ptr<const ziveda::Patch> patch, std::vector<std::int32_t> notes);
    ~ZivedaCarrier() override;

    void prepare (double sampleRate) override;
    void render (float* out, int frames) noexcept override;
    void setTempo (double bpm) noexcept;

    /** How many times the player ran since prepare (the chunks of every render). */
    int playerRuns() const noexcept { return runs; }
    const std::vector<std::int32_t>& chord() const noexcept { return notes; }

private:
    std::shared_ptr<const ziveda::Patch> patch;
    std::vector<std::int32_t> notes;
    std::unique_ptr<ziveda::Synth> player;
    std::vector<float> left, right;
    int runs = 0;
};

/** The carrier of a state that asks for the internal synth, or none when the patch record is
    empty, the state lists no notes or the patch does not parse. */
std::unique_ptr<ZivedaCarrier> createZivedaCarrier (const RavizadState& state, const std::vector<std::uint8_t>& carrierPatch);
} // namespace kelv::ravizad
