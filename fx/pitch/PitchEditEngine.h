#pragma once

#include "fx/Effect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelv
{
struct SampleData;
}

// The mixer effect of an edited or warped sample: the edit is rendered once when the rack is
// built, and each block adds the rendered sample to the insert at the place the song asks for.
namespace kelv::tonovofx
{
class Engine : public Effect
{
public:
    explicit Engine (std::shared_ptr<const SampleData> rendered = {});

    void prepare (double rate) noexcept override;
    void reset() noexcept override;
    void process (float* left, float* right, int count, const float* params, double tempo) noexcept override;
    void setPosition (double ticks) noexcept override { songTicks = ticks; }
    void setIntState (int value) noexcept override { playing = (value & 0xff) == 1; }

    const std::shared_ptr<const SampleData>& renderedSample() const noexcept { return sample; }

private:
    std::shared_ptr<const SampleData> sample;
    double sampleRate = 44100.0, songTicks = 0.0, expectedTicks = 0.0;
    std::int64_t playFrame = 0;
    bool playing = false, synced = false;
};

std::unique_ptr<Engine> createEngine();
std::unique_ptr<Engine> createEngineForSlot (std::shared_ptr<const SampleData> sample, const std::vector<std::uint8_t>& state);
/** The sample as the slot's state edits it: warped, pitch-edited, or unchanged; empty without one. */
std::shared_ptr<const SampleData> renderForSlot (std::shared_ptr<const SampleData> sample, const std::vector<std::uint8_t>& state);
std::string formatParam (int index, float value);
} // namespace kelv::tonovofx
